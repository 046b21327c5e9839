#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTableWidget>
#include <QVariant>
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
//   grid->addRow({.name = "GridPrice", .caption = "Price", .field = "product_price", .kind = PropertyGrid::Decimal,
//                 .decimals = 3});
//   grid->addRow("GridSize", "Size", {lengthField, widthField, heightField}); // side by side
//   grid->setValue("GridSKU", "A-1");   or   grid->setSource(model, row, resolver);
class PropertyGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum Kind {
        Text,    // free text; a NULL shows as empty text and stays NULL while empty
        Decimal, // a number with up to `decimals` decimals, as text; empty is NULL
        Integer, // a whole number; empty is NULL
        Choice,  // one of `choices` (shown text, stored value)
        Picture, // picture bytes (JPEG), `height` pixels high
    };

    struct Field
    {
        QString name = {};    // the line's object name (for the editor too)
        QString caption = {}; // shown on the left; empty: the field name
        QString field = {};   // the model column it shows (bound use)
        Kind kind = Text;
        bool editable = true;
        QString hint = {}; // tooltip of the line
        int maxLength = 0;
        int decimals = 4;
        QList<QPair<QString, QVariant>> choices = {};
        int height = 0; // picture lines
        // The text a read-only line shows for a value (default: the value as text).
        std::function<QString(const QVariant &)> format = {};
    };

    // Finds the model column of a field; -1 when the model has none.
    using ColumnResolver = std::function<int(const QString &field)>;

    explicit PropertyGrid(QWidget *parent = nullptr);

    void setHeaderWidth(int pixels);
    // The colours of the captions and category lines (invalid: the palette's).
    void setCaptionColors(const QColor &back, const QColor &text);
    // Enter in an editor moves the focus to the next line's editor.
    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }

    void addCategory(const QString &name, const QString &caption);
    void addRow(const Field &field);
    // One line with several fields side by side, each with its own caption.
    void addRow(const QString &name, const QString &caption, const QList<Field> &parts);

    bool hasField(const QString &name) const { return m_fields.contains(name); }
    // The line (table row) of a field or of a category; -1 if none.
    int lineOf(const QString &name) const;
    void setLineVisible(const QString &name, bool visible);
    bool isLineVisible(const QString &name) const;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        Field field;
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
    bool m_readOnly = false;
    bool m_enterMovesOn = false;
    bool m_loading = false;
    QPointer<QAbstractItemModel> m_model;
    int m_row = -1;
    ColumnResolver m_resolver;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace kzo
