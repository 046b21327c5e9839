/*
 * Keeps rows in memory with a current row, BOF/EOF flags and an edit buffer, and leaves storage to
 * subclasses through open, writeRow, removeRow and the paging pair canFetchMore/fetchMore. Every
 * move first goes through checkBrowseMode, which posts a pending edit. edit and append fill
 * m_buffer; post passes it to writeRow and stores it only if that does not throw. Each change to
 * the rows is wrapped in an about-to signal and a done signal, so views can follow. MemTable
 * declares its fields ahead of open, converts posted values to each field's type and re-sorts by
 * its index fields after every post.
 */
#include "db/dataset.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kzo::db {

Dataset::Dataset(QObject *parent) : QObject(parent) { }

Dataset::~Dataset() = default;

void Dataset::setState(State s)
{
    // Without this check, stateChanged would also fire when the state is set to the one it already
    // has.
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Cancelling an insert removes the appended row, with its own remove signals, before the
    // reset.
    if (isEditing())
        cancel();
    Q_EMIT aboutToReset();
    m_rows.clear();
    m_fields.clear();
    m_fieldIndex.clear();
    m_current = -1;
    m_bof = m_eof = true;
    // The state goes to Inactive before reset is emitted, so slots that run on reset already see
    // recordCount() as 0.
    setState(Inactive);
    Q_EMIT reset();
    Q_EMIT closed();
    Q_EMIT currentChanged(-1);
}

void Dataset::setFields(const QList<Field> &fields)
{
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields[i].name.toLower();
        // Only the first of several fields whose names differ only in letter case is found by
        // name.
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, i);
    }
}

int Dataset::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

int Dataset::columnOf(const QString &fieldName) const
{
    const int c = fieldIndex(fieldName);
    // fieldIndex answers -1 for an unknown name; columnOf throws instead, so the callers that need
    // a field never index with -1.
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return c;
}

const Field &Dataset::field(const QString &name) const
{
    return m_fields.at(columnOf(name));
}

void Dataset::replaceRows(QList<Row> rows, int current)
{
    Q_EMIT aboutToReset();
    m_rows = std::move(rows);
    // For example, five rows with current 9 give current 4; no rows give -1.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(current, 0, int(m_rows.size()) - 1);
    // bof is set after every replace; eof is set only when there are no rows.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

void Dataset::appendFetched(QList<Row> rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    const int last = first + int(rows.size()) - 1;
    Q_EMIT aboutToAppendRows(first, last);
    m_rows.append(std::move(rows));
    // The current row moves only when the dataset held no rows before, and no currentChanged is
    // emitted for it.
    if (m_current < 0) {
        m_current = 0;
        m_eof = false;
    }
    Q_EMIT rowsAppended(first, last);
}

void Dataset::setRowValues(int row, const Row &values)
{
    m_rows[row] = values;
    Q_EMIT rowChanged(row);
}

void Dataset::setCurrentSilently(int row)
{
    // No signal is emitted here: callers emit currentChanged later through emitCurrent, after the
    // rows are in place.
    m_current = row;
}

void Dataset::emitCurrent()
{
    Q_EMIT currentChanged(m_current);
}

void Dataset::checkBrowseMode()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // If the post throws, the move does not happen and the row stays in edit.
    if (isEditing())
        post();
}

bool Dataset::setRecNo(int row)
{
    checkBrowseMode();
    // Pages are read until the row is held or no page is left; a row past the real end returns
    // false once every page has been read.
    while (row >= m_rows.size() && canFetchMore())
        fetchMore();
    return moveTo(row);
}

bool Dataset::moveTo(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // Both flags are cleared even when the row was already current.
    m_bof = m_eof = false;
    if (m_current != row) {
        m_current = row;
        Q_EMIT currentChanged(row);
    }
    return true;
}

void Dataset::first()
{
    checkBrowseMode();
    // bof is set even when row 0 was already current; on an empty dataset eof is set too.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (!m_rows.isEmpty() && m_current != 0) {
        m_current = 0;
        Q_EMIT currentChanged(0);
    }
}

void Dataset::last()
{
    checkBrowseMode();
    // Every page is read first, so the current row becomes the true last row and not just the last
    // one fetched.
    fetchAll();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    const int lastRow = int(m_rows.size()) - 1;
    if (lastRow >= 0 && m_current != lastRow) {
        m_current = lastRow;
        Q_EMIT currentChanged(lastRow);
    }
}

void Dataset::next()
{
    checkBrowseMode();
    // A page is fetched only when the step would leave the rows held; at the real end the current
    // row stays put and eof is set.
    if (m_current + 1 >= m_rows.size() && canFetchMore())
        fetchMore();
    if (!moveTo(m_current + 1))
        m_eof = true;
}

void Dataset::prior()
{
    checkBrowseMode();
    // On row 0, moveTo(-1) fails: the current row stays 0 and bof is set.
    if (!moveTo(m_current - 1))
        m_bof = true;
}

void Dataset::fetchAll()
{
    // The loop also stops when a page adds nothing, even if canFetchMore still says yes.
    while (canFetchMore())
        if (!fetchMore())
            break;
}

bool Dataset::locate(const QStringList &fieldNames, const QVariantList &values)
{
    checkBrowseMode();
    if (fieldNames.size() != values.size())
        throw DbError(QStringLiteral("Locate needs one value per field"));
    // An unknown field name throws before any row is compared.
    QList<int> cols;
    for (const QString &f : fieldNames)
        cols.append(columnOf(f));
    auto matches = [&](const Row &r) {
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant &a = r.at(cols[i]);
            const QVariant &b = values.at(i);
            // A null matches only a null.
            if (a.isNull() || b.isNull()) {
                if (a.isNull() != b.isNull())
                    return false;
                continue;
            }
            const QMetaType::Type t = m_fields.at(cols[i]).type;
            // Numeric fields, Bool among them, are compared as doubles through toFloat: the text
            // "10.50" matches 10.5, and true matches 1.
            const bool numeric = t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong
                || t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Short
                || t == QMetaType::UShort || t == QMetaType::Char || t == QMetaType::UChar || t == QMetaType::SChar
                || t == QMetaType::Bool;
            if (numeric) {
                if (toFloat(a) != toFloat(b))
                    return false;
            } else if (a.typeId() == QMetaType::QByteArray) {
                if (a.toByteArray() != b.toByteArray())
                    return false;
            } else if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime) {
                // Dates match when the variants are equal or when their text forms are.
                if (a != b && a.toString() != b.toString())
                    return false;
            } else if (a.toString().compare(b.toString(), Qt::CaseSensitive) != 0) {
                return false;
            }
        }
        return true;
    };
    // The held rows are searched first; after that, every remaining page is read and only the
    // newly fetched rows are searched.
    int from = 0;
    for (;;) {
        for (int r = from; r < m_rows.size(); ++r) {
            if (matches(m_rows.at(r))) {
                m_bof = m_eof = false;
                if (m_current != r) {
                    m_current = r;
                    Q_EMIT currentChanged(r);
                }
                return true;
            }
        }
        from = int(m_rows.size());
        if (!canFetchMore())
            return false;
        fetchAll();
        // When no new rows arrived, the loop ends here and does not search again.
        if (m_rows.size() == from)
            return false;
    }
}

QVariant Dataset::value(int column) const
{
    if (column < 0 || column >= m_fields.size())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(column));
    // While editing, the buffer answers, including for a row just appended.
    if (isEditing())
        return m_buffer.at(column);
    // When there is no current row, a null variant is returned instead of throwing.
    if (m_current < 0 || m_current >= m_rows.size())
        return QVariant();
    return m_rows.at(m_current).at(column);
}

QVariant Dataset::value(const QString &fieldName) const
{
    return value(columnOf(fieldName));
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Only the current row reads from the buffer; value() gives a null variant for a column the
    // row does not have.
    if (isEditing() && row == m_current)
        return m_buffer.value(column);
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows.at(row).value(column);
}

QString Dataset::toText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qint64 Dataset::toInt(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    // An integer is tried first, then a double rounded by qRound64: "12.6" gives 13, and text that
    // is not a number gives 0.
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    return ok ? qRound64(d) : 0;
}

namespace {

// A number written in plain ASCII ("1234.50000", "-2", "1e3"), read without
// QString::toDouble, which takes some thirty times as long: decimal columns
// come as text and a report's footer sums thousands of them before its
// first paint. Anything else (spaces, a sign "+", other digits, a number
// out of range) is left to QString::toDouble.
std::optional<double> plainNumber(const QString &s)
{
    // Texts longer than 64 characters go to the slower path.
    char text[64];
    const qsizetype n = s.size();
    if (n == 0 || n > qsizetype(sizeof text))
        return std::nullopt;
    const QChar *c = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        // Only ASCII characters are copied, so narrowing each one to char keeps it exact.
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'e' || u == u'E'))
            return std::nullopt;
        text[i] = char(u);
    }
    double d = 0;
    // from_chars must use up the whole text: for "1-2" it stops early, and a value out of range
    // sets an error. Both cases fall back.
    const auto [end, error] = std::from_chars(text, text + n, d);
    if (error != std::errc() || end != text + n)
        return std::nullopt;
    return d;
}

} // namespace

double Dataset::toFloat(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    // Only QString variants take the fast path; reading constData avoids copying the string.
    if (v.typeId() == QMetaType::QString)
        if (const std::optional<double> d = plainNumber(*static_cast<const QString *>(v.constData())))
            return *d;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool Dataset::toBool(const QVariant &v)
{
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: {
        // Trimmed, lower-cased text: "true", "y", "j" and "yes" are true. Otherwise numeric text
        // is true when it is not zero, so "2" is true while "0.0" and "no" are false.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("y") || s == QLatin1String("j")
            || s == QLatin1String("yes"))
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    // Any other type is true when its number is not zero.
    default: return toFloat(v) != 0.0;
    }
}

QString Dataset::asString(const QString &f) const
{
    return toText(value(f));
}
qint64 Dataset::asInt(const QString &f) const
{
    return toInt(value(f));
}
double Dataset::asFloat(const QString &f) const
{
    return toFloat(value(f));
}
bool Dataset::asBool(const QString &f) const
{
    return toBool(value(f));
}
bool Dataset::isNull(const QString &f) const
{
    return value(f).isNull();
}

QByteArray Dataset::asBytes(const QString &f) const
{
    const QVariant v = value(f);
    // A value that is not bytes is returned as its text in UTF-8.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

QDate Dataset::asDate(const QString &f) const
{
    const QVariant v = value(f);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QDateTime Dataset::asDateTime(const QString &f) const
{
    const QVariant v = value(f);
    // A date alone becomes that day at midnight.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

void Dataset::edit()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot edit a closed dataset"));
    // Calling edit while already editing keeps the buffer and the modified flags.
    if (isEditing())
        return;
    if (m_current < 0 || m_current >= m_rows.size())
        throw DbError(QStringLiteral("Cannot edit: the dataset has no current row"));
    m_buffer = m_rows.at(m_current);
    // The flags record which columns setValue touched; post hands them to writeRow.
    m_modified = QList<bool>(m_fields.size(), false);
    setState(Edit);
}

void Dataset::append()
{
    checkBrowseMode();
    // The buffer holds a typed null for each field. The row is added to m_rows at once so views
    // show it, and cancel takes it out again.
    m_buffer = Row(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = QVariant(QMetaType(m_fields[i].type));
    m_modified = QList<bool>(m_fields.size(), false);
    const int row = int(m_rows.size());
    Q_EMIT aboutToInsertRow(row);
    m_rows.append(m_buffer);
    m_current = row;
    m_bof = m_eof = false;
    setState(Insert);
    Q_EMIT rowInserted(row);
    Q_EMIT currentChanged(row);
}

void Dataset::setValue(int column, const QVariant &v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= m_fields.size())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(column));
    m_buffer[column] = v;
    // A column is marked modified even when the value set is the one it already held.
    m_modified[column] = true;
    Q_EMIT rowChanged(m_current);
}

void Dataset::setValue(const QString &fieldName, const QVariant &v)
{
    setValue(columnOf(fieldName), v);
}

void Dataset::post()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == Insert;
    // writeRow may fill in `row`, such as an assigned key. If it throws, the buffer, the flags and
    // the Edit state stay as they were.
    Row row = m_buffer;
    const Row old = inserting ? Row() : m_rows.at(m_current);
    writeRow(inserting, old, row, m_modified); // throws: the row stays in edit
    m_rows[m_current] = row;
    m_buffer.clear();
    m_modified.clear();
    setState(Browse);
    Q_EMIT rowChanged(m_current);
    // rowPosted runs after the state is Browse again, so a subclass can rearrange the rows.
    rowPosted(m_current);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == Insert;
    m_buffer.clear();
    m_modified.clear();
    setState(Browse);
    // Cancelling an insert removes the placeholder row; cancelling an edit only re-announces the
    // row, because m_rows was never changed.
    if (inserting)
        dropCurrentRow();
    else
        Q_EMIT rowChanged(m_current);
}

void Dataset::deleteRecord()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot delete from a closed dataset"));
    // Deleting during an insert only discards the unposted row: removeRow is not called.
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_state == Edit)
        cancel();
    if (m_current < 0 || m_current >= m_rows.size())
        throw DbError(QStringLiteral("Cannot delete: the dataset has no current row"));
    // removeRow runs first; if it throws, the row stays held.
    removeRow(m_rows.at(m_current));
    dropCurrentRow();
}

void Dataset::dropCurrentRow()
{
    const int row = m_current;
    Q_EMIT aboutToRemoveRow(row);
    m_rows.removeAt(row);
    // The index is kept, so the next row becomes current. Deleting the last of three rows makes
    // row 1 current; deleting the only row gives -1.
    m_current = std::min(row, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_current);
}

// ---- MemTable --------------------------------------------------------------

MemTable::MemTable(QObject *parent) : Dataset(parent) { }

void MemTable::addField(const QString &name, QMetaType::Type type, int size)
{
    // Declared fields take effect at the next open, which copies them with setFields.
    m_declared.append(Field{name, type, size, QString()});
}

void MemTable::clearFields()
{
    close();
    m_declared.clear();
}

void MemTable::setIndexFieldNames(const QString &names)
{
    // For example, "name;;id" gives ["name","id"]. A closed table is sorted only after a later
    // post.
    m_index = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (isOpen())
        sortRows();
}

void MemTable::open()
{
    if (isOpen())
        return;
    setFields(m_declared);
    // The state is Browse before replaceRows runs, so the reset already reports an open dataset.
    setState(Browse);
    replaceRows({});
    Q_EMIT opened();
}

void MemTable::emptyTable()
{
    if (!isOpen()) {
        open();
        return;
    }
    if (isEditing())
        cancel();
    replaceRows({});
}

void MemTable::writeRow(bool, const Row &, Row &row, const QList<bool> &)
{
    // Values are stored as the field's type, as a typed in-memory table would.
    for (int i = 0; i < m_fields.size() && i < row.size(); ++i) {
        // Nulls stay as they are; a value that fails to convert keeps its original form.
        if (row[i].isNull())
            continue;
        QVariant v = row[i];
        if (v.convert(QMetaType(m_fields[i].type)))
            row[i] = v;
        // Text fields with a size are cut after conversion: with size 3, "abcdef" becomes "abc".
        if (m_fields[i].type == QMetaType::QString && m_fields[i].size > 0)
            row[i] = row[i].toString().left(m_fields[i].size);
    }
}

void MemTable::rowPosted(int)
{
    if (!m_index.isEmpty())
        sortRows();
}

void MemTable::sortRows()
{
    QList<int> cols;
    // Index names that match no field are skipped; when none match, the rows are not reordered.
    for (const QString &f : m_index)
        if (fieldIndex(f) >= 0)
            cols.append(fieldIndex(f));
    if (cols.isEmpty())
        return;
    QList<int> order(m_rows.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted, not rows. Ties and unordered comparisons fall through to the next
    // column, and rows that tie on every column keep their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const Row &a = m_rows.at(ia);
        const Row &b = m_rows.at(ib);
        for (int c : cols) {
            const QPartialOrdering o = QVariant::compare(a.at(c), b.at(c));
            if (o == QPartialOrdering::Less)
                return true;
            if (o == QPartialOrdering::Greater)
                return false;
        }
        return false;
    });
    Q_EMIT aboutToReset();
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    // The old current index is matched against each sorted row's old position, before m_rows is
    // replaced.
    int current = recNo();
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(m_rows.at(order[i]));
        if (order[i] == recNo())
            current = i;
    }
    m_rows = std::move(sorted);
    // The current row is set silently and announced only after reset, so views get the new rows
    // before the current row moves.
    setCurrentSilently(current);
    Q_EMIT reset();
    emitCurrent();
}

} // namespace kzo::db
