// Rows a user types into (Query::setTypedEdits): the checks before a row is
// written, and an edit written only where the row still holds what was read.
#include "db/query.h"
#include "db/typedtext.h"

#include <QCryptographicHash>

namespace kzo::db {

namespace {

bool isIntegerType(const QString &type)
{
    return type == QLatin1String("tinyint") || type == QLatin1String("smallint") || type == QLatin1String("mediumint")
        || type == QLatin1String("int") || type == QLatin1String("integer") || type == QLatin1String("bigint")
        || type == QLatin1String("year");
}

bool isNumberType(const QString &type)
{
    return isIntegerType(type) || type == QLatin1String("decimal") || type == QLatin1String("numeric")
        || type == QLatin1String("float") || type == QLatin1String("double") || type == QLatin1String("real");
}

bool isTextValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A typed number that passed the column's check, as the number it reads as
// ("12.5", "12,5" or in the user's locale): stored as that number, never as
// a text the server would read its own way. Decimals keep their digits.
QVariant typedNumber(const ColumnInfo &column, const QVariant &typed)
{
    const QString n = numberText(typed);
    if (isIntegerType(column.dataType))
        return n.startsWith(QLatin1Char('-')) ? QVariant(n.toLongLong()) : QVariant(n.toULongLong());
    if (column.dataType == QLatin1String("decimal") || column.dataType == QLatin1String("numeric"))
        return n;
    return n.toDouble();
}

// Whether two values of a column are the same value.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) {
        bool okA = false;
        bool okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    return Dataset::toText(a) == Dataset::toText(b);
}

// A value as a message shows it.
QString shownValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull() || Dataset::toText(v).isEmpty())
        return QStringLiteral("(empty)");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("another picture or file");
    return QLatin1Char('"') + Dataset::toText(v) + QLatin1Char('"');
}

} // namespace

void Query::setTypedEdits(const QHash<QString, QString> &captions)
{
    m_typedEdits = true;
    setGuardedWrites(captions);
}

void Query::setGuardedWrites(const QHash<QString, QString> &captions)
{
    m_guardedWrites = true;
    m_captions.clear();
    for (auto it = captions.begin(); it != captions.end(); ++it)
        m_captions.insert(it.key().toLower(), it.value());
}

QString Query::captionOf(const QString &field) const
{
    return m_captions.value(field.toLower(), field);
}

void Query::checkTypedValues(const TableInfo &t, Row &row, const QList<int> &columns) const
{
    for (int c : columns) {
        const ColumnInfo *column = t.column(m_fields.at(c).name);
        if (!column)
            continue;
        const QString caption = captionOf(m_fields.at(c).name);
        QVariant &v = row[c];
        if (isNumberType(column->dataType)) {
            // An emptied number is no number: NULL where the column takes it.
            if (isTextValue(v) && v.toString().trimmed().isEmpty() && column->nullable) {
                v = QVariant();
                continue;
            }
            if (v.isNull())
                continue;
            const QString why = numberRefusal(*column, v, caption);
            if (!why.isEmpty())
                throw DbError(why);
            if (isTextValue(v))
                v = typedNumber(*column, v);
        } else if (isTextValue(v)) {
            // Typed rows are edited in grid cells and line edits: one line each.
            const QString why = textRefusal(*column, v.toString(), caption, Lines::One);
            if (!why.isEmpty())
                throw DbError(why);
        }
    }
}

QString Query::unchangedCondition(const TableInfo &t, const Row &oldRow, const QList<int> &columns) const
{
    QStringList parts;
    for (int c : columns) {
        const QString name = m_fields.at(c).name;
        const QString col = QLatin1Char('`') + name + QLatin1Char('`');
        const QVariant &old = oldRow.at(c);
        const ColumnInfo *column = t.column(name);
        if (old.isNull() || !old.isValid()) {
            parts.append(col + QStringLiteral(" IS NULL"));
        } else if (old.typeId() == QMetaType::QByteArray) {
            // A picture is compared by its digest, not sent back whole.
            parts.append(QStringLiteral("MD5(%1) = '%2'")
                             .arg(col,
                                  QString::fromLatin1(
                                      QCryptographicHash::hash(old.toByteArray(), QCryptographicHash::Md5).toHex())));
        } else if (column && !column->charset.isEmpty() && column->charset != QLatin1String("binary")) {
            // Exactly the text read: letter case and trailing blanks count,
            // which the column's collation would ignore.
            parts.append(QStringLiteral("BINARY %1 = BINARY CONVERT(%2 USING %3)")
                             .arg(col, m_conn->literal(Dataset::toText(old)), column->charset));
        } else {
            parts.append(col + QStringLiteral(" <=> ") + m_conn->literal(old));
        }
    }
    return parts.isEmpty() ? QStringLiteral("TRUE")
                           : QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

bool Query::readNow(const TableInfo &t, const Row &keyRow, const QList<int> &columns, QList<QVariant> &now)
{
    QStringList names;
    for (int c : columns)
        names.append(QLatin1Char('`') + m_fields.at(c).name + QLatin1Char('`'));
    const QString sql = QStringLiteral("SELECT %1 FROM `%2` WHERE %3")
                            .arg(names.join(QStringLiteral(", ")), t.name, keyCondition(keyRow));
    QSqlQuery q = m_conn->exec(sql);
    if (!q.next())
        return false;
    now.clear();
    for (int i = 0; i < columns.size(); ++i)
        now.append(q.value(i));
    return true;
}

void Query::throwChanged(const QList<int> &columns, const QList<QVariant> &now, int changed, const QString &outcome)
{
    // What the others wrote is what this row holds from now on; the edit
    // stays, to be saved over it once the user has seen it.
    if (recNo() >= 0 && recNo() < m_rows.size())
        for (int i = 0; i < columns.size(); ++i)
            m_rows[recNo()][columns.at(i)] = now.at(i);
    const QString field = m_fields.at(columns.at(changed)).name;
    throw WriteConflict(QStringLiteral("Someone else changed \"%1\" meanwhile: it now holds %2. %3")
                            .arg(captionOf(field), shownValue(now.at(changed)), outcome),
                        field, now.at(changed));
}

void Query::settleUnchangedUpdate(const TableInfo &t, const Row &oldRow, const Row &row, const QList<int> &columns)
{
    // The update matched no row, or the row already held the new values:
    // the row as it is now tells which.
    QList<QVariant> now;
    if (!readNow(t, oldRow, columns, now))
        throw WriteConflict(QStringLiteral("This row was deleted by someone else meanwhile; nothing has been saved."),
                            QString(), QVariant());
    int changed = -1;
    for (int i = 0; i < columns.size() && changed < 0; ++i)
        if (!sameValue(now.at(i), oldRow.at(columns.at(i))))
            changed = i;
    if (changed < 0) {
        for (int i = 0; i < columns.size() && changed < 0; ++i)
            if (!sameValue(now.at(i), row.at(columns.at(i))))
                changed = i;
        if (changed < 0)
            return; // it held the new values already
    }
    throwChanged(columns, now, changed,
                 QStringLiteral("Nothing has been saved; save again to store your input over it."));
}

void Query::settleUnchangedDelete(const TableInfo &t, const Row &row, const QList<int> &columns)
{
    // Gone already, as wanted; or changed since it was read, and kept.
    QList<QVariant> now;
    if (!readNow(t, row, columns, now))
        return;
    for (int i = 0; i < columns.size(); ++i) {
        if (sameValue(now.at(i), row.at(columns.at(i))))
            continue;
        if (recNo() >= 0 && recNo() < m_rows.size()) { // shown at once: the row is not being edited
            Row held = m_rows.at(recNo());
            for (int j = 0; j < columns.size(); ++j)
                held[columns.at(j)] = now.at(j);
            setRowValues(recNo(), held);
        }
        throwChanged(columns, now, i,
                     QStringLiteral("Nothing has been deleted; the row shows what is stored now, delete it again "
                                    "to delete it anyway."));
    }
    throw DbError(QStringLiteral("The row could not be found as it was read; nothing has been deleted."));
}

} // namespace kzo::db
