/*
 * Presents a Dataset as a flat Qt table. Each grid column names a dataset field, and resolve maps
 * those names to dataset column positions in m_fieldCols, which cell, flags and setData read. The
 * constructor turns the dataset's reset, insert, remove, append and change signals into the
 * model's begin/end notifications, so views stay in step without the model holding rows of its
 * own. Reads format stored values by column kind. Writes either collect into the row the dataset
 * holds in insert mode, or post a stored row at once after the row check, reporting any DbError
 * through report rather than throwing.
 */
#include "db/datasetmodel.h"

#include "db/typedtext.h"

#include <cmath>

#include <QLocale>
#include <QMetaMethod>

namespace kzo::db {

DatasetModel::DatasetModel(Dataset *dataset, const QList<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_ds(dataset), m_columns(columns)
{
    // Resolved before any view asks for data, so m_fieldCols has one entry per column from the
    // start.
    resolve();
    connect(m_ds, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    // A reset can move fields, for instance when a query is reopened, so positions are resolved
    // again before endResetModel lets views read.
    connect(m_ds, &Dataset::reset, this, [this] {
        resolve();
        endResetModel();
    });
    // Each begin call here relies on the dataset sending the matching end signal next; the parent
    // is invalid because the table is flat.
    connect(m_ds, &Dataset::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(m_ds, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connect(m_ds, &Dataset::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(m_ds, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(m_ds, &Dataset::aboutToAppendRows, this, [this](int f, int l) { beginInsertRows({}, f, l); });
    connect(m_ds, &Dataset::rowsAppended, this, [this](int, int) { endInsertRows(); });
    // A negative row or an empty column list would give invalid indexes, so no notification is
    // sent; otherwise the whole row, from column 0 to the last, is marked changed.
    connect(m_ds, &Dataset::rowChanged, this, [this](int r) {
        if (r >= 0 && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
    });
}

void DatasetModel::setColumns(const QList<Column> &columns)
{
    // A reset rather than column inserts, because the column count and the meaning of every column
    // may change at once.
    beginResetModel();
    m_columns = columns;
    resolve();
    endResetModel();
}

void DatasetModel::resolve()
{
    // Kept the same length as m_columns: entry i is the dataset column of grid column i, or -1
    // when there is no dataset or the field is not found, which leaves that cell empty and
    // read-only.
    m_fieldCols.clear();
    for (const Column &c : m_columns)
        m_fieldCols.append(m_ds ? m_ds->fieldIndex(c.field) : -1);
}

int DatasetModel::columnOfField(const QString &field) const
{
    // Case-insensitive, and the first match wins: with columns "Name" and "name", looking up
    // "NAME" returns 0.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Cells never have children; once the dataset is destroyed the QPointer clears and the grid
    // shows no rows.
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::cell(int row, int column) const
{
    // value() with a default gives -1 for a column past the end of m_fieldCols instead of reading
    // beyond the list.
    const int fc = m_fieldCols.value(column, -1);
    if (!m_ds || fc < 0)
        return QVariant();
    return m_ds->valueAt(row, fc);
}

QString DatasetModel::displayText(int row, int column) const
{
    const QVariant v = cell(row, column);
    // NULL reads as blank for every kind, before the kind switch could turn it into 0 or an
    // invalid date.
    if (v.isNull())
        return QString();
    switch (m_columns.at(column).kind) {
    case Column::Integer: return wholeNumberText(Dataset::toInt(v));
    // Always two decimals in the user's locale: 3.14159 shows as 3.14, or 3,14 with a comma
    // decimal point.
    case Column::Float: return QLocale().toString(Dataset::toFloat(v), 'f', 2);
    case Column::Money: return moneyText(v);
    // A Date column may hold a date-time value; only its date part is shown.
    case Column::Date: return dateText(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    case Column::DateTime: return dateTimeText(v.toDateTime());
    // These kinds show no text: a check cell's state comes through CheckStateRole in data.
    case Column::Check:
    case Column::Picture: return QString();
    case Column::Text: break;
    }
    return Dataset::toText(v);
}

QVariant DatasetModel::typedWholeNumber(const QString &typed)
{
    // A whole number typed as text is stored as that number; any other text
    // stays as typed, for the row's checks to refuse by the field's name.
    const QString n = numberText(typed);
    // numberText normalises the typed text first, so " 42 " becomes 42 and "2,350" becomes 2350
    // where the locale groups with commas; "4.5" fails toLongLong and stays as typed.
    bool ok = false;
    const qlonglong whole = n.toLongLong(&ok);
    return ok ? QVariant(whole) : QVariant(typed);
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // A column past the list would make m_columns.at fail, so it gets no data.
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const Column &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    // Check cells show no text, so screen readers get Yes or No instead of silence.
    case Qt::AccessibleTextRole:
        if (c.kind == Column::Check)
            return Dataset::toBool(cell(index.row(), index.column())) ? tr("Yes") : tr("No");
        return displayText(index.row(), index.column());
    // Editors start from the stored value, not the formatted text, so a cell showing 1,234 opens
    // as 1234.
    case Qt::EditRole: return cell(index.row(), index.column());
    case Qt::CheckStateRole:
        if (c.kind == Column::Check)
            return Dataset::toBool(cell(index.row(), index.column())) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        // Number kinds are right-aligned, so their digits line up in the column.
        if (c.kind == Column::Integer || c.kind == Column::Float || c.kind == Column::Money)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default: return QVariant();
    }
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags allows writing only when the column is editable and its field resolved; the role
    // decides below which kind of write this is.
    if (!index.isValid() || !m_ds || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int fc = m_fieldCols.value(index.column(), -1);
    if (fc < 0)
        return false;
    QVariant v = value;
    // The check state becomes a bool: Qt::Checked gives true, any other state false.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    else if (m_columns.at(index.column()).kind == Column::Integer && v.typeId() == QMetaType::QString)
        v = typedWholeNumber(v.toString());
    // An appended row collects its values until it is posted as a whole.
    if (m_ds->state() == Dataset::Insert && index.row() == m_ds->recNo()) {
        // An editor closed without typing is no value: the row stays untouched.
        const QVariant old = m_ds->valueAt(index.row(), fc);
        // An equal value, or empty text over an empty value, returns success without touching the
        // row, so a blank cell opened and closed in a new row leaves it unmodified and
        // postAppended can still drop it.
        if (old == v || (Dataset::toText(old).isEmpty() && Dataset::toText(v).isEmpty()))
            return true;
        try {
            // In insert mode the value only goes into the buffered row; the row check and the post
            // wait for postAppended.
            m_ds->setValue(fc, v);
        } catch (const DbError &e) {
            report(e.message());
            return false;
        }
        return true;
    }
    // Editing another row first posts a pending appended row; if that is refused, this edit is
    // refused too and the appended row keeps its values.
    if (hasAppended() && !postAppended())
        return false;
    // Errors must not travel through the view's event handling: they are
    // reported through writeFailed and the row is left as it was.
    try {
        // The order is fixed: move to the row, enter edit mode, set, check, post. A throw at any
        // step reaches cancel, which drops the edit so the stored row stays as it was.
        m_ds->setRecNo(index.row());
        m_ds->edit();
        m_ds->setValue(fc, v);
        // The check sees the row with the new value already set.
        const QString refusal = m_rowCheck ? m_rowCheck(*m_ds) : QString();
        if (!refusal.isEmpty())
            throw DbError(refusal);
        m_ds->post();
    } catch (const DbError &e) {
        m_ds->cancel();
        report(e.message());
        return false;
    }
    return true;
}

void DatasetModel::report(const QString &message)
{
    // A screen that listens shows it its own way; otherwise the dataset reports it.
    if (isSignalConnected(QMetaMethod::fromSignal(&DatasetModel::writeFailed)))
        Q_EMIT writeFailed(message);
    else if (m_ds)
        m_ds->reportError(message);
}

bool DatasetModel::hasAppended() const
{
    // True whenever the dataset is in insert mode, whoever put it there.
    return m_ds && m_ds->state() == Dataset::Insert;
}

bool DatasetModel::postAppended()
{
    if (!hasAppended())
        return true;
    // A row nothing was typed into is cancelled rather than posted, and that counts as success.
    if (!m_ds->isModified()) {
        m_ds->cancel();
        return true;
    }
    // A refusal comes before any post; the row stays in insert mode with its values so the user
    // can correct it.
    const QString refusal = m_rowCheck ? m_rowCheck(*m_ds) : QString();
    if (!refusal.isEmpty()) {
        report(refusal);
        return false;
    }
    try {
        m_ds->post();
    } catch (const DbError &e) {
        report(e.message());
        return false;
    }
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column &c = m_columns.at(index.column());
    // A check column becomes user-checkable, any other kind editable; a column whose field did not
    // resolve gets neither.
    if (c.editable && m_fieldCols.value(index.column(), -1) >= 0)
        f |= c.kind == Column::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles come from the columns; every other case falls back to the
    // base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_ds && m_ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_ds)
        return;
    // Asked for by a view while it lays out or scrolls: report, never throw.
    try {
        m_ds->fetchMore();
    } catch (const DbError &e) {
        m_ds->reportError(e.message());
    }
}

} // namespace kzo::db
