#pragma once

#include "platform/gridfield.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableWidget>

#include <functional>

class QAbstractItemModel;

namespace kzo {

// A vertical grid: one line per field, its caption on the left and its value
// on the right, with category lines between groups. It shows and edits
// either values set one by one (setValue / value) or one row of a model
// (setSource), where an edit is written through the model's setData. Each
// line is editable or read-only on its own; hidden lines keep their values.
//
//   grid->addCategory("catDetails", "Product details");
//   grid->addRow({.name = "GridSKU", .caption = "Product SKU", .field = "product_sku", .editable = false});
//   grid->addRow({.name = "GridPrice", .caption = "Price", .field = "product_price", .kind = GridField::Decimal,
//                 .decimals = 3});
//   grid->addRow("GridSize", "Size", {lengthField, widthField, heightField}); // side by side
//   grid->setValue("GridSKU", "A-1");   or   grid->setSource(model, row, resolver);
class PropertyGrid : public QTableWidget
{
    Q_OBJECT
public:
    // Finds the model column of a field; -1 when the model has none.
    using ColumnResolver = std::function<int(const QString &field)>;

    explicit PropertyGrid(QWidget *parent = nullptr);

    void setHeaderWidth(int pixels);
    // The colours of the captions and category lines (invalid: the palette's).
    void setCaptionColors(const QColor &back, const QColor &text);
    // Enter in an editor moves the focus to the next line's editor.
    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }

    void addCategory(const QString &name, const QString &caption);
    void addRow(const GridField &field);
    // One line with several fields side by side, each with its own caption.
    void addRow(const QString &name, const QString &caption, const QList<GridField> &parts);

    bool hasField(const QString &name) const { return m_fields.contains(name); }
    // The description a line was added with (its caption and editability as set since).
    GridField field(const QString &name) const;
    // The line (table row) of a field or of a category; -1 if none.
    int lineOf(const QString &name) const;
    void setLineVisible(const QString &name, bool visible);
    bool isLineVisible(const QString &name) const;
    // With no record to show no line shows; lines hidden on their own stay
    // hidden once the record is back.
    void setRecordShown(bool shown);
    void setCaption(const QString &name, const QString &caption);
    QString caption(const QString &name) const;
    // The editor of a field (QLineEdit, QComboBox or TPictureView).
    QWidget *editor(const QString &name) const;
    void setEditable(const QString &name, bool editable);
    bool isEditable(const QString &name) const;
    // Every field read-only (a card view) or back to each field's own setting.
    void setReadOnly(bool readOnly);

    // Values of the fields by name, as described at Kind.
    void setValue(const QString &name, const QVariant &value);
    QVariant value(const QString &name) const;
    // The text a field shows.
    QString text(const QString &name) const;
    void clearValues();
    QStringList fieldNames() const;

    // Bound use: the fields show row `row` of `model`; edits go back through
    // setData. Without a resolver, a field's column is the one whose
    // horizontal header reads the field name (letter case ignored).
    void setSource(QAbstractItemModel *model, int row, ColumnResolver resolver = {});
    void setSourceRow(int row);
    // Reads the source row again (also done on the model's own changes).
    void reload();

Q_SIGNALS:
    // A field's value was changed by the user (after the edit ended).
    void valueEdited(const QString &name, const QVariant &value);
    // A picture line was double-clicked (to load another picture).
    void pictureActivated(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        GridField field;
        int line = -1;
        QWidget *editor = nullptr;
        bool null = true;
        QVariant stored; // Picture / Choice values
    };
    QWidget *makeEditor(Entry &e, QWidget *parent);
    void showValue(Entry &e, const QVariant &value);
    QVariant editorValue(const Entry &e) const;
    void applyEditable(Entry &e);
    void userEdited(const QString &name);
    int addLine(const QString &name, const QString &caption, QWidget *valueWidget);
    void paintCaption(int line);
    QColor m_captionBack;
    QColor m_captionText;

    QHash<QString, Entry> m_fields;
    QStringList m_order;
    QHash<QString, int> m_lines; // name -> line (fields and categories)
    QSet<int> m_hiddenLines;     // hidden by setLineVisible
    bool m_recordShown = true;
    bool m_readOnly = false;
    bool m_enterMovesOn = false;
    bool m_loading = false;
    QPointer<QAbstractItemModel> m_model;
    int m_row = -1;
    ColumnResolver m_resolver;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace kzo
