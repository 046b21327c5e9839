#pragma once

#include "db/datasetmodel.h"
#include "platform/xlsx.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QStyledItemDelegate>

class QTableView;
namespace kzo {
class PropertyGrid;
}
namespace kzo::db {
class Dataset;
class DatasetModel;
} // namespace kzo::db

// Keeps a read-only grid over `ds` and the dataset on the same current row,
// both ways. A failure to move the dataset is shown in the message box.
void followDataset(QTableView *view, kzo::db::Dataset *ds);

// Keeps an editable grid and its model's dataset on the same current row,
// both ways. Leaving a row appended in the grid posts it (the model's
// postAppended); when that is refused or fails, the grid stays on the row.
void editInGrid(QTableView *view, kzo::db::DatasetModel *model);

// A cell edit that was refused or not written: once the message is closed
// the cell opens again with what was typed, to be put right or dropped (Escape).
void reopenWithTyped(QAbstractItemView *view, const QModelIndex &index, const QString &typed);

// A grid's model whose cell edits that were refused or not written come back
// in their cell (reopenWithTyped), once the view is set.
class RetypingModel : public kzo::db::DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    void setView(QAbstractItemView *view) { m_view = view; }
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QPointer<QAbstractItemView> m_view;
};

// Sets each column of the grid to its design width.
void setColumnWidths(QTableView *view, const QList<kzo::db::Column> &columns);

// A grid over a dataset model: whole rows selected one at a time, no row
// numbers, the last column stretched, each column at its design width,
// edited on the given triggers (none: read-only).
QTableView *datasetGrid(const QString &name, kzo::db::DatasetModel *model, QWidget *parent,
                        QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers);
// The edit triggers of an editable grid: a double click, F2 or typing.
constexpr QAbstractItemView::EditTriggers TypingEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// How a spreadsheet writes the values of a grid column of `kind`: numbers,
// money and dates as such, check boxes and pictures as text, texts by the
// value's own type.
kzo::XlsxKind xlsxKindOf(kzo::db::Column::Kind kind);
// A spreadsheet column of `kind`: a date or date-time column shows its
// cells in the program's one date or date-time format.
kzo::XlsxColumn sheetColumn(const QString &title, kzo::XlsxKind kind);

namespace kzo {

// A grid delegate that edits number cells (a cell whose value is a number,
// kzo::db::isNumberType) in a typedNumberEdit and hands the typed text,
// trimmed, to the model (an emptied cell as NULL). Other cells are edited as
// QStyledItemDelegate does.
class TypedNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Whether a cell's value is a number this delegate edits as text.
    static bool isNumber(const QVariant &value);
};

// A vertical grid over the current row of a dataset: each line shows the
// value of its field (a Picture line the bytes, others the value as text),
// and without a current row no line shows. What the user changes in a line
// goes into the row; with `postAtOnce` each change is posted, otherwise the
// row stays in edit until the screen posts the dataset. A write that fails
// is cancelled and reported through writeFailed, and the typing stays in its
// line: ending the edit there again writes it again.
class RecordBinding : public QObject
{
    Q_OBJECT
public:
    RecordBinding(PropertyGrid *grid, db::Dataset *dataset, bool postAtOnce);

    // Writes `value` into the field of line `name` as an edit there does;
    // false when the line is read-only, there is no row, or the write failed.
    bool write(const QString &name, const QVariant &value);
    // Drops what was typed and not stored (the dataset's pending edit and
    // the typing in the lines): the lines show the row as stored.
    void revert();

Q_SIGNALS:
    void writeFailed(const QString &message);

private:
    bool hasRow() const;
    QVariant current(const QString &name) const;
    void reload();

    PropertyGrid *m_grid;
    QPointer<db::Dataset> m_ds;
    bool m_postAtOnce;
};

} // namespace kzo
