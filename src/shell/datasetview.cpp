/*
 * Ties dataset-backed Qt grids and a PropertyGrid to a kzo::db::Dataset's current row.
 * showCurrentRow moves a grid's selection to the dataset's recNo, and editInGrid and followDataset
 * connect both directions: the dataset's currentChanged moves the selection, and the selection's
 * currentRowChanged moves the dataset through guardDb, which shows a DbError instead of letting it
 * escape the signal. TypedNumberDelegate and RetypingModel handle cell edits: numbers are typed as
 * plain text, and a refused edit reopens its cell with the typing. RecordBinding reloads every
 * line of a PropertyGrid when the dataset resets, moves or changes the shown row, and writes
 * edited lines back through edit, setValue and, optionally, post.
 */
#include "shell/datasetview.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/displayformats.h"
#include "platform/gridstyles.h"
#include "platform/propertygrid.h"
#include "platform/typednumber.h"
#include "shell/dialogs.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <algorithm>

using kzo::db::Dataset;
using kzo::db::DbError;

namespace {

// Puts the grid's current row on the dataset's, in `column` (by default the
// current cell's).
void showCurrentRow(QTableView *view, Dataset *ds, int column = -1)
{
    QItemSelectionModel *sel = view->selectionModel();
    if (!sel || !view->model())
        return;
    // A recNo below 0 or past the model's rows means there is no row to show, so the selection is
    // cleared rather than left on a stale row.
    const int row = ds->recNo();
    if (row < 0 || row >= view->model()->rowCount()) {
        sel->clear();
        return;
    }
    // With no current cell, currentIndex().column() is -1, and max turns it into column 0.
    if (column < 0)
        column = std::max(0, sel->currentIndex().column());
    // The selection moves only when it differs from the target. When it does move, the resulting
    // currentRowChanged finds the row equal to recNo and returns, so the two connections never
    // feed each other.
    if (sel->currentIndex().row() != row || sel->currentIndex().column() != column)
        sel->setCurrentIndex(view->model()->index(row, column),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void editInGrid(QTableView *view, kzo::db::DatasetModel *model)
{
    Dataset *ds = model->dataset();
    QObject::connect(ds, &Dataset::currentChanged, view, [view, ds] { showCurrentRow(view, ds); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, model, ds](const QModelIndex &current, const QModelIndex &previous) {
                         // An invalid index, or a row the dataset is already on, such as one just
                         // set by showCurrentRow, needs no move.
                         if (!current.isValid() || current.row() == ds->recNo())
                             return;
                         // The row left was appended here: it is posted now, or the grid goes back to it,
                         // to the cell it left (where the typing goes on).
                         if (model->hasAppended() && !model->postAppended()) {
                             // The grid may be destroyed before the queued call runs; the QPointer
                             // is null then and the call does nothing.
                             QPointer<QTableView> v(view);
                             const int column = previous.isValid() ? previous.column() : -1;
                             // The move back is queued with a zero timer, so it runs after this
                             // selection change has been handled, not inside it.
                             QTimer::singleShot(0, view, [v, ds, column] {
                                 if (v)
                                     showCurrentRow(v, ds, column);
                             });
                             return;
                         }
                         // The capture by reference is fine here because guardDb runs the action
                         // before returning.
                         guardDb(view, [&] { ds->setRecNo(current.row()); });
                     });
}

void followDataset(QTableView *view, Dataset *ds)
{
    QObject::connect(ds, &Dataset::currentChanged, view, [view, ds] { showCurrentRow(view, ds); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, ds](const QModelIndex &current) {
                         // While the dataset is in edit, a row change in the grid does not move
                         // the dataset.
                         if (!current.isValid() || current.row() == ds->recNo() || ds->isEditing())
                             return;
                         guardDb(view, [&] { ds->setRecNo(current.row()); });
                     });
}

void reopenWithTyped(QAbstractItemView *view, const QModelIndex &index, const QString &typed)
{
    // A persistent index follows the cell through row inserts and removals until the queued call
    // runs, and becomes invalid if its row goes.
    const QPersistentModelIndex cell(index);
    // The call is deferred to the event loop, so the edit that just ended has closed its editor
    // before the cell opens again.
    QTimer::singleShot(0, view, [view, cell, typed] {
        if (!cell.isValid() || !view->isEnabled())
            return;
        view->setCurrentIndex(cell);
        view->edit(cell);
        // The editor opened by edit() is found among the view's QLineEdit children; each one
        // visible in the view gets the typed text.
        for (QLineEdit *editor : view->findChildren<QLineEdit *>())
            if (editor->isVisibleTo(view))
                editor->setText(typed);
    });
}

bool RetypingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only a write the base model refuses or fails (false) reopens the cell.
    if (DatasetModel::setData(index, value, role))
        return true;
    // Only EditRole writes carry typed text; until setView is called, nothing reopens.
    if (role == Qt::EditRole && m_view)
        reopenWithTyped(m_view, index, value.toString());
    return false;
}

QTableView *datasetGrid(const QString &name, kzo::db::DatasetModel *model, QWidget *parent,
                        QAbstractItemView::EditTriggers triggers)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(triggers);
    view->setWordWrap(false);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setModel(model);
    view->setItemDelegate(new kzo::TypedNumberDelegate(view)); // a number cell takes every key typed
    setColumnWidths(view, model->columns());
    kzo::applyGridStyles(view);
    return view;
}

void setColumnWidths(QTableView *view, const QList<kzo::db::Column> &columns)
{
    // Columns match the view by position; view columns beyond the list keep their default width.
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, columns.at(i).width);
}

kzo::XlsxKind xlsxKindOf(kzo::db::Column::Kind kind)
{
    using kzo::db::Column;
    switch (kind) {
    case Column::Integer: return kzo::XlsxKind::Integer;
    case Column::Float: return kzo::XlsxKind::Number;
    case Column::Money: return kzo::XlsxKind::Money;
    case Column::Date: return kzo::XlsxKind::Date;
    case Column::DateTime: return kzo::XlsxKind::DateTime;
    case Column::Check:
    case Column::Picture: return kzo::XlsxKind::Text;
    // Text leaves the switch and returns Auto, so a text column's cells are written by each
    // value's own type.
    case Column::Text: break;
    }
    return kzo::XlsxKind::Auto;
}

kzo::XlsxColumn sheetColumn(const QString &title, kzo::XlsxKind kind)
{
    kzo::XlsxColumn column;
    column.title = title;
    column.kind = kind;
    // The program's Qt date patterns travel in the column, and the sheet writer turns them into
    // spreadsheet formats. Other kinds keep an empty pattern.
    if (kind == kzo::XlsxKind::Date)
        column.pattern = kzo::db::dateFormat();
    else if (kind == kzo::XlsxKind::DateTime)
        column.pattern = kzo::db::dateTimeFormat();
    return column;
}

namespace kzo {

bool TypedNumberDelegate::isNumber(const QVariant &value)
{
    return db::isNumberType(value.typeId());
}

QWidget *TypedNumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // While a row appended in the grid waits to be completed, a cell of
    // another row does not open: the grid goes back to that row (editInGrid).
    const auto *model = qobject_cast<const db::DatasetModel *>(index.model());
    // Returning nullptr opens no editor at all.
    if (model && model->hasAppended() && index.row() != model->dataset()->recNo())
        return nullptr;
    if (!isNumber(index.data(Qt::EditRole)))
        return QStyledItemDelegate::createEditor(parent, option, index);
    QLineEdit *edit = typedNumberEdit(parent);
    edit->setFrame(false);
    return edit;
}

void TypedNumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !isNumber(v)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The plain number, without the grid's group separators.
    edit->setText(v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                      ? QString::number(v.toDouble(), 'g', 15)
                      : v.toString());
}

void TypedNumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !isNumber(index.data(Qt::EditRole))) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString typed = edit->text().trimmed();
    // The trimmed text, not a parsed number, goes to the model, so the model does the converting.
    // An emptied cell becomes a null QVariant.
    model->setData(index, typed.isEmpty() ? QVariant() : QVariant(typed), Qt::EditRole);
}

RecordBinding::RecordBinding(PropertyGrid *grid, Dataset *dataset, bool postAtOnce)
    : QObject(grid), m_grid(grid), m_ds(dataset), m_postAtOnce(postAtOnce)
{
    connect(dataset, &Dataset::reset, this, &RecordBinding::reload);
    connect(dataset, &Dataset::currentChanged, this, &RecordBinding::reload);
    // rowChanged for any row other than the shown one is ignored.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (m_ds && row == m_ds->recNo())
            reload();
    });
    connect(grid, &PropertyGrid::valueEdited, this, &RecordBinding::write);
    reload();
}

bool RecordBinding::hasRow() const
{
    // m_ds is a QPointer, so once the dataset is destroyed hasRow is false and the lines are
    // hidden.
    return m_ds && m_ds->isOpen() && m_ds->recNo() >= 0;
}

// The value of a line's field in the current row, as the line shows it.
QVariant RecordBinding::current(const QString &name) const
{
    const GridField f = m_grid->field(name);
    // A line whose field the dataset lacks shows empty, just as it does without a row.
    if (!hasRow() || !m_ds->hasField(f.field))
        return {};
    if (f.kind == GridField::Picture)
        return m_ds->asBytes(f.field);
    const QVariant v = m_ds->value(f.field);
    // NULL stays a null QVariant, so the line shows empty; any other value becomes its text
    // through Dataset::toText.
    return v.isNull() ? QVariant() : QVariant(Dataset::toText(v));
}

void RecordBinding::reload()
{
    // Every line is set from the stored row, which drops any typing still in the lines.
    m_grid->setRecordShown(hasRow());
    for (const QString &name : m_grid->fieldNames())
        m_grid->setValue(name, current(name));
}

void RecordBinding::revert()
{
    if (m_ds)
        m_ds->cancel();
    reload();
}

bool RecordBinding::write(const QString &name, const QVariant &value)
{
    const GridField f = m_grid->field(name);
    if (!hasRow() || !f.editable)
        return false;
    // The value is put in the same form current() returns (bytes for a Picture line, text
    // otherwise), so the comparison below matches like with like.
    const QVariant stored = f.kind == GridField::Picture ? QVariant(value.toByteArray()) : QVariant(value.toString());
    const QVariant now = current(name);
    // An unchanged value returns true without calling edit, so the dataset is neither put in edit
    // nor posted.
    if (f.kind == GridField::Picture ? now.toByteArray() == stored.toByteArray() : now.toString() == stored.toString())
        return true;
    try {
        // The order is edit, then setValue, then post when posting at once. A DbError from any
        // step cancels the dataset's whole pending edit, including other lines' unposted changes.
        m_ds->edit();
        m_ds->setValue(f.field, stored);
        if (m_postAtOnce)
            m_ds->post();
    } catch (const DbError &e) {
        m_ds->cancel();
        Q_EMIT writeFailed(e.message());
        // The typed value goes back into the line and its QLineEdit is marked modified, so ending
        // the edit there again sends the write once more.
        m_grid->setValue(name, value);
        if (auto *edit = qobject_cast<QLineEdit *>(m_grid->editor(name)))
            edit->setModified(true);
        return false;
    }
    return true;
}

} // namespace kzo
