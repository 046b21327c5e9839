/*
 * Implements Query, a Dataset that builds a SELECT from its SQL text, an added condition, the
 * values of a master's current row and named parameters. It reads the result whole or in pages
 * through the Connection, and writes edited rows back to one table by key. statementWith assembles
 * the text. execute reads it and swaps the rows in only after every read has succeeded. fetchMore
 * and fetchAll read further pages of m_lastStatement, using m_fetched as the offset. writeRow and
 * removeRow set m_writtenHere, so later pages drop rows that are already held. readTogether
 * prefetches several queries' opening statements in one batch and then refreshes each query.
 */
#include "db/query.h"

#include "db/sqltext.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>

#include <limits>
#include <optional>

namespace kzo::db {

namespace {

// Turns the driver's column descriptions into Fields. A length the driver reports as zero or
// unknown (negative) is stored as 0.
QList<Field> fieldsOf(const QSqlRecord &rec)
{
    QList<Field> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        fields.append(
            Field{f.name(), QMetaType::Type(f.metaType().id()), f.length() > 0 ? int(f.length()) : 0, f.tableName()});
    }
    return fields;
}

} // namespace

Query::Query(Connection *connection, QObject *parent) : Dataset(parent), m_conn(connection)
{
    // Forwards every error this dataset reports to the connection's reportError.
    if (m_conn)
        connect(this, &Dataset::errorReported, m_conn, [c = m_conn](const QString &m) { c->reportError(m); });
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Names are stored in lower case, so ':Region' and ':region' set the same value. param and
    // statementWith look names up the same way.
    m_params.insert(name.toLower(), value);
}

QVariant Query::param(const QString &name) const
{
    return m_params.value(name.toLower());
}

QStringList Query::paramNames() const
{
    QStringList names;
    // The names come from the SQL text only, in order of first appearance. A name that appears
    // again in another letter case is listed once, as first written.
    for (const SqlParam &p : findParams(sqlText(), m_conn->backslashIn(sqlText())))
        if (!names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    return names;
}

void Query::setFilterSQL(const QString &condition)
{
    // An equal text changes nothing, unless the last re-open failed: a
    // dataset that a refused condition left closed opens again.
    if (condition.trimmed() == m_filter.trimmed() && !m_reopenFailed)
        return;
    m_filter = condition;
    // A closed query that did not fail only stores the condition, and its next open uses it.
    if (isOpen() || m_reopenFailed) {
        Dataset::close();
        // The flag is set before open(). If open throws, the flag stays true, so the next call
        // with the same text still opens again. Only a successful open clears it, and execute
        // clears it as well.
        m_reopenFailed = true;
        open();
        m_reopenFailed = false;
    }
}

void Query::readWith(const QString &condition)
{
    // An unchanged condition on an open query is refreshed, which keeps the current row.
    // setFilterSQL would do nothing in this case.
    if (isOpen() && condition.trimmed() == m_filter.trimmed()) {
        refresh();
        return;
    }
    setFilterSQL(condition);
    // setFilterSQL reopens only an open or failed query, so a closed query is opened here.
    if (!isOpen())
        open();
}

void Query::setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields)
{
    // Drops every connection from the previous master to this query, so the query no longer
    // follows it.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = masterFields;
    // An empty detail list means the detail columns have the same names as the master's columns.
    m_detailFields = detailFields.isEmpty() ? masterFields : detailFields;
    // Clearing the remembered key makes the next master move re-read, even when the values are
    // equal.
    m_lastLinkKey.clear();
    if (m_master) {
        connect(m_master, &Dataset::currentChanged, this, &Query::masterMoved);
        connect(m_master, &Dataset::rowChanged, this, [this](int row) {
            // A change to the master's current row counts as a move only once it is no longer
            // being edited, so the detail is not re-read on every keystroke of the edit.
            if (m_master && row == m_master->recNo() && !m_master->isEditing())
                masterMoved();
        });
    }
}

QStringList Query::linkValuesKey() const
{
    QStringList key;
    // The key is empty when there is no master row, so it differs from the key of any real row.
    if (!m_master || !m_master->isOpen() || m_master->recNo() < 0)
        return key;
    for (const QString &f : m_masterFields) {
        const QVariant v = m_master->value(f);
        // A NULL value becomes a marker that starts with a control character, so NULL and the
        // empty string give different keys.
        key.append(v.isNull() ? QStringLiteral("\x01null") : Dataset::toText(v));
    }
    return key;
}

void Query::masterMoved()
{
    // Runs inside the master's signals (a view's selection handler, a
    // locate, a post): nothing may be thrown from here. A failure is
    // reported and the next move of the master tries again.
    if (!isOpen())
        return;
    const QStringList key = linkValuesKey();
    // Equal link values mean the rows shown already belong to this master row. This also stops
    // repeated signals from re-reading.
    if (key == m_lastLinkKey)
        return;
    try {
        checkBrowseMode(); // an edit of the detail is posted before it follows
    } catch (const DbError &e) {
        // The edit stays, so nothing typed is lost; the detail follows at the next move.
        m_lastLinkKey.clear();
        reportError(e.message());
        return;
    }
    try {
        // With keepRow 0 and no key to keep, the detail starts at its first row for each master
        // row.
        execute(0, false);
    } catch (const DbError &e) {
        // Rows of another master row must not stay on show.
        m_lastLinkKey.clear();
        m_more = false;
        m_fetched = 0;
        // replaceRows is called only when rows are on show.
        if (!isEmpty())
            replaceRows({});
        reportError(e.message());
    }
}

QString Query::statement() const
{
    return statementWith(m_filter);
}

QString Query::statementWith(const QString &condition) const
{
    QString text = sqlText();
    const QString filter = condition.trimmed();
    // The backslash mode is judged on the text together with the filter, because the filter is
    // pasted into the text.
    if (!filter.isEmpty())
        text = addCondition(text, filter, m_conn->backslashIn(text + filter));

    // values is a copy, so link values given as parameters never change m_params.
    QHash<QString, QVariant> values = m_params;
    if (m_master) {
        const bool hasMasterRow = m_master->isOpen() && m_master->recNo() >= 0;
        const QStringList params = paramNames();
        const FromTable from = firstFromTable(text, m_conn->backslashIn(text));
        QStringList conditions;
        for (int i = 0; i < m_detailFields.size(); ++i) {
            // Without a master row, every link value is a null QVariant.
            const QVariant v = hasMasterRow ? m_master->value(m_masterFields.value(i)) : QVariant();
            // For example, with master field 'id' and detail field 'order_id' that is not a
            // parameter, and a first table aliased 'o', this adds o.order_id = followed by the
            // literal of the master's id.
            if (params.contains(m_detailFields[i], Qt::CaseInsensitive))
                values.insert(m_detailFields[i].toLower(), v);
            else
                conditions.append(from.alias + QLatin1Char('.') + m_detailFields[i] + QStringLiteral(" = ")
                                  + m_conn->literal(v));
        }
        if (!conditions.isEmpty())
            text = addCondition(text, conditions.join(QStringLiteral(" AND ")), m_conn->backslashIn(text));
    }
    // Parameters are substituted last, so a parameter named in the filter condition is filled in
    // as well.
    return substituteParams(
        text, [&](const QString &name) { return m_conn->literal(values.value(name.toLower())); },
        m_conn->backslashIn(text));
}

QString Query::openingStatement(const QString &filter) const
{
    const QString stmt = statementWith(filter);
    // Paging is added only when the statement has no top-level LIMIT of its own. This matches
    // execute's choice, so a batched result can be matched by its exact text.
    const bool paged = m_fetchRows > 0 && !hasTopLevelClause(stmt, QStringLiteral("LIMIT"), m_conn->backslashIn(stmt));
    return paged ? pagedStatement(stmt, 0) : stmt;
}

QString Query::pagedStatement(const QString &statement, int offset, qint64 rows) const
{
    QString text = statement;
    // Trailing semicolons and blanks are stripped so that the LIMIT joins the statement itself.
    // For example, 'SELECT * FROM t;' with 50 rows per page at offset 100 becomes 'SELECT * FROM
    // t\nLIMIT 50 OFFSET 100'.
    while (text.endsWith(QLatin1Char(';')) || (!text.isEmpty() && text.back().isSpace()))
        text.chop(1);
    // A row count of 0 or less asks for one page of m_fetchRows rows.
    return text + QStringLiteral("\nLIMIT %1 OFFSET %2").arg(rows > 0 ? rows : m_fetchRows).arg(offset);
}

QList<Row> Query::readRows(const QString &sent, QList<Field> *fields)
{
    StatementResult held;
    // A result held by the connection's batches for exactly this text is used instead of sending
    // the statement.
    if (m_conn->batches().takeHeld(sent, &held)) {
        if (fields)
            *fields = fieldsOf(held.record);
        return held.rows;
    }
    QSqlQuery q = m_conn->send(sent);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    if (fields)
        *fields = fieldsOf(rec);
    QList<Row> rows;
    // size() is -1 when the driver cannot tell the count, so rows are reserved only for a known
    // count.
    if (q.size() > 0)
        rows.reserve(q.size());
    while (q.next()) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r.append(q.value(i));
        rows.append(std::move(r));
    }
    return rows;
}

void Query::dropHeldRows(QList<Row> &rows) const
{
    // Without a write since the last read, the server's offsets still match the rows held, so
    // nothing is dropped.
    if (!m_writtenHere || rows.isEmpty())
        return;
    QList<int> keyCols;
    try {
        for (const QString &k : keyColumns())
            keyCols.append(fieldIndex(k));
    } catch (const DbError &) {
        return;
    }
    // A key column missing from the fields makes keys impossible to compare, so every row is kept.
    if (keyCols.isEmpty() || keyCols.contains(-1))
        return;
    const auto keyOf = [&](const Row &r) {
        QStringList parts;
        for (int c : keyCols)
            parts.append(r.at(c).isNull() ? QStringLiteral("\x01null") : toText(r.at(c)));
        // Key parts are joined with the unit separator, so the parts ('a','bc') and ('ab','c')
        // give different texts.
        return parts.join(QChar(0x1f));
    };
    QSet<QString> held;
    for (int i = 0; i < recordCount(); ++i)
        held.insert(keyOf(rowAt(i)));
    // Only rows read before this page are compared, so a row repeated within the page itself
    // stays.
    rows.removeIf([&](const Row &r) { return held.contains(keyOf(r)); });
}

void Query::execute(int keepRow, bool keepByKey)
{
    if (!m_conn || !m_conn->isOpen())
        throw DbError(QStringLiteral("The database connection is not open."), sqlText(),
                      m_conn && m_conn->isLost() ? 2006 : 0);

    // Remember the current row's key so a refresh can come back to it.
    QStringList keepNames;
    QVariantList keepValues;
    if (keepByKey && isOpen() && recNo() >= 0) {
        try {
            // This call is made only for its checks: it throws when the key is missing or NULL,
            // and then the row is not looked for by key.
            keyCondition(rowAt(recNo())); // throws when the row has no usable key
            for (const QString &k : keyColumns()) {
                keepNames.append(k);
                keepValues.append(rowAt(recNo()).at(fieldIndex(k)));
            }
        } catch (const DbError &) {
            keepNames.clear();
            keepValues.clear();
        }
    }

    // Nothing of the dataset changes until every statement has run: a
    // failure leaves the rows, their statement and their pages as they were.
    const QString stmt = statement();
    const QStringList linkKey = linkValuesKey();
    // A master without a current row means the detail must be empty.
    const bool masterless = m_master && (!m_master->isOpen() || m_master->recNo() < 0);
    const bool paged = m_fetchRows > 0 && !hasTopLevelClause(stmt, QStringLiteral("LIMIT"), m_conn->backslashIn(stmt));
    // How far the reader had paged before, so that a refresh can read back that far to find the
    // current row.
    const int heldBefore = isOpen() ? m_fetched : 0;

    QList<Row> rows;
    QList<Field> fields;
    bool haveFields = false;
    bool more = false;
    if (masterless && isOpen()) {
        // No master row: the detail is empty without asking the server.
    } else {
        // A first open with no master row still runs the statement once, so the fields become
        // known, and then discards the rows.
        rows = readRows(paged ? pagedStatement(stmt, 0) : stmt, &fields);
        haveFields = true;
        if (masterless)
            rows.clear();
        // A full page means more rows may follow. For example, with fetchRows 50, a page of 50
        // rows sets more, while 49 rows does not.
        more = paged && rows.size() == m_fetchRows;
    }
    int fetched = int(rows.size());

    int current = keepRow;
    if (!keepValues.isEmpty()) {
        QList<int> keyCols;
        for (const QString &k : keepNames) {
            int c = -1;
            // Key columns are looked up in the newly read fields, because the statement may have
            // changed the column order.
            if (haveFields) {
                for (int i = 0; i < fields.size() && c < 0; ++i)
                    if (fields[i].name.compare(k, Qt::CaseInsensitive) == 0)
                        c = i;
            } else {
                c = fieldIndex(k);
            }
            keyCols.append(c);
        }
        const auto find = [&](int from) {
            for (int r = from; r < rows.size(); ++r) {
                bool same = true;
                for (int i = 0; i < keyCols.size() && same; ++i)
                    same = keyCols[i] >= 0 && rows[r].value(keyCols[i]) == keepValues[i];
                if (same)
                    return r;
            }
            return -1;
        };
        int found = find(0);
        if (found < 0 && more && heldBefore > fetched) {
            // The row was further on: read on, in one statement, as far as
            // the rows held before went (whole pages).
            const qint64 upTo = (qint64(heldBefore) + m_fetchRows - 1) / m_fetchRows * m_fetchRows;
            const qint64 want = upTo - fetched;
            QList<Row> further = readRows(pagedStatement(stmt, fetched, want), nullptr);
            // Fewer rows than wanted means the result has ended.
            more = further.size() == want;
            const int from = int(rows.size());
            fetched += int(further.size());
            rows.append(std::move(further));
            found = find(from);
        }
        // When the row is not found, the row number passed as keepRow is used.
        if (found >= 0)
            current = found;
    }

    // Only from here on is the dataset's state changed.
    m_lastStatement = stmt;
    m_lastLinkKey = linkKey;
    m_more = more;
    m_fetched = fetched;
    m_writtenHere = false;
    m_reopenFailed = false;
    if (haveFields)
        setFields(fields);
    const bool wasOpen = isOpen();
    setState(Browse);
    replaceRows(std::move(rows), current);
    // opened is emitted only when the dataset goes from closed to open, never on a refresh.
    if (!wasOpen)
        Q_EMIT opened();
}

void Query::open()
{
    if (isOpen())
        return;
    execute(0, false);
}

void Query::close()
{
    // Paging and link state are reset, so a later open starts at the first page and re-reads at
    // the next master move.
    m_reopenFailed = false;
    m_more = false;
    m_fetched = 0;
    m_writtenHere = false;
    m_lastLinkKey.clear();
    Dataset::close();
}

void Query::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    // A pending edit is settled first, and any exception it throws leaves the rows untouched.
    // execute then finds the current row again by its key.
    checkBrowseMode();
    execute(recNo(), true);
}

void Query::readTogether(const QList<Query *> &queries)
{
    QList<Query *> todo;
    QStringList statements;
    for (Query *q : queries) {
        // Queries that are being edited, listed twice, without a connection or with an empty text
        // are skipped.
        if (!q || q->isEditing() || todo.contains(q) || !q->m_conn || q->sqlText().trimmed().isEmpty())
            continue;
        todo.append(q);
        if (q->isOpen() && q->recNo() >= 0) {
            // What the refresh needs to find its row again is read now, not
            // between the held results (any statement sent drops them).
            try {
                q->keyColumns();
            } catch (const DbError &) { }
        }
        const QString s = q->openingStatement();
        // Identical statements are batched once. A text containing a semicolon is left out of the
        // batch and is read on its own by refresh.
        if (!statements.contains(s) && !s.contains(QLatin1Char(';')))
            statements.append(s);
    }
    if (todo.isEmpty())
        return;
    // A batch is sent only for two or more distinct statements.
    if (statements.size() > 1) {
        try {
            todo.first()->m_conn->batches().prefetch(statements);
        } catch (const DbError &e) {
            if (todo.first()->m_conn->causedByLoss(e))
                throw;
            // Each query reads on its own below and reports its own failure.
        }
    }
    std::optional<DbError> first;
    for (Query *q : todo) {
        try {
            // refresh opens a closed query or re-reads an open one, taking a held result whose
            // text matches.
            q->refresh();
        } catch (const DbError &e) {
            if (!first)
                first = e;
            // After a lost connection, the remaining queries are not tried.
            if (q->m_conn->causedByLoss(e))
                break;
        }
    }
    if (!todo.isEmpty())
        todo.first()->m_conn->batches().dropHeld();
    if (first)
        throw *first;
}

void Query::openClosed(const QList<Query *> &queries)
{
    QList<Query *> closed;
    for (Query *q : queries)
        if (q && !q->isOpen())
            closed.append(q);
    readTogether(closed);
}

bool Query::fetchMore()
{
    // The loop goes on while pages come back empty, which happens when dropHeldRows removes every
    // row of a page.
    while (canFetchMore()) {
        QList<Row> rows = readRows(pagedStatement(m_lastStatement, m_fetched), nullptr);
        m_more = rows.size() == m_fetchRows;
        // The offset advances by the rows the server returned, not by the rows kept.
        m_fetched += int(rows.size());
        dropHeldRows(rows);
        if (!rows.isEmpty()) {
            appendFetched(std::move(rows));
            return true;
        }
    }
    return false;
}

void Query::fetchAll()
{
    if (!canFetchMore())
        return;
    // Deep pages cost the server the whole offset each time: read the rest at once.
    QList<Row> rows = readRows(pagedStatement(m_lastStatement, m_fetched, std::numeric_limits<qint64>::max()), nullptr);
    m_more = false;
    m_fetched += int(rows.size());
    dropHeldRows(rows);
    appendFetched(std::move(rows));
}

QString Query::updatingTable() const
{
    if (!m_updatingTable.isEmpty())
        return m_updatingTable;
    // Without a table set explicitly, edits go to the first table of the FROM clause of the SQL
    // text.
    return firstFromTable(sqlText(), m_conn->backslashIn(sqlText())).table;
}

const TableInfo &Query::writeTable()
{
    const QString table = updatingTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("The query has no table to write to"), sqlText());
    return m_conn->schema().tableInfo(table);
}

QStringList Query::keyColumns() const
{
    // The table's own primary key where it has one and the rows carry it; the
    // declared key only stands in for a table without one.
    const QStringList primary = const_cast<Query *>(this)->writeTable().primaryKey;
    bool carried = !primary.isEmpty();
    for (const QString &k : primary)
        carried = carried && fieldIndex(k) >= 0;
    // With no declared key, the primary key is returned even when the rows do not carry it, and
    // keyCondition then reports the missing column.
    if (carried || m_keyFields.isEmpty())
        return primary;
    return m_keyFields;
}

bool Query::keyIsDeclared() const
{
    // True only when writes actually go by the declared key, which may not be unique.
    return !m_keyFields.isEmpty() && keyColumns() == m_keyFields;
}

void Query::checkOneRowMatches(const Row &row)
{
    // A declared key need not be unique in the table: a write by it would
    // change every row that shares the key, so it is refused unless the key
    // picks out this one row.
    if (!keyIsDeclared())
        return;
    const TableInfo &t = writeTable();
    QSqlQuery q = m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE %2").arg(t.name, keyCondition(row)));
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    // A count of 0 or 1 lets the write go ahead. A row that is already gone is left to the write
    // itself.
    if (n <= 1)
        return;
    if (m_sharedKeyWording) {
        // The rows that share the key, in the words of the screen.
        const QList<int> columns = tableColumns(t, QList<bool>(m_fields.size(), true));
        QStringList names;
        for (int c : columns)
            names.append(QLatin1Char('`') + m_fields.at(c).name + QLatin1Char('`'));
        // At most 20 of the rows that share the key are read for the message.
        QSqlQuery sharing = m_conn->exec(QStringLiteral("SELECT %1 FROM `%2` WHERE %3 LIMIT 20")
                                             .arg(names.join(QStringLiteral(", ")), t.name, keyCondition(row)));
        QList<QVariantHash> rows;
        while (sharing.next()) {
            QVariantHash shared;
            for (int i = 0; i < columns.size(); ++i)
                shared.insert(m_fields.at(columns.at(i)).name, sharing.value(i));
            rows.append(shared);
        }
        QVariantHash read;
        for (int c : columns)
            read.insert(m_fields.at(c).name, row.at(c));
        throw DbError(m_sharedKeyWording(read, rows));
    }
    QStringList shown;
    for (const QString &k : m_keyFields)
        shown.append(k + QStringLiteral(" ") + toText(row.at(fieldIndex(k))));
    throw DbError(QStringLiteral("%1 rows of %2 have %3, and this row cannot be told apart from the others: "
                                 "nothing was written.")
                      .arg(QString::number(n), t.name, shown.join(QStringLiteral(", "))));
}

QString Query::keyCondition(const Row &row, const QString &qualifier) const
{
    const TableInfo &t = const_cast<Query *>(this)->writeTable();
    const QStringList key = keyColumns();
    // Writing without a key could change every row of the table, so this is refused.
    if (key.isEmpty())
        throw DbError(QStringLiteral("Table '%1' has no primary key; the row cannot be written").arg(t.name));
    QStringList parts;
    for (const QString &k : key) {
        const int c = fieldIndex(k);
        if (c < 0)
            throw DbError(QStringLiteral("The key column '%1' of table '%2' is not in the query").arg(k, t.name));
        const QVariant v = row.at(c);
        if (v.isNull())
            throw DbError(QStringLiteral("The key column '%1' of the row is empty").arg(k));
        const QString prefix = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
        parts.append(prefix + QLatin1Char('`') + k + QStringLiteral("` = ") + m_conn->literal(v));
    }
    return parts.join(QStringLiteral(" AND "));
}

QList<int> Query::tableColumns(const TableInfo &t, const QList<bool> &chosen) const
{
    const QString alias = firstFromTable(sqlText(), m_conn->backslashIn(sqlText())).alias;
    QList<int> out;
    for (int c = 0; c < m_fields.size(); ++c) {
        const Field &f = m_fields.at(c);
        // A field outside the range of chosen counts as not chosen.
        if (!chosen.value(c) || !t.hasColumn(f.name))
            continue;
        // A field counts when the driver reports it from this table, from its alias or from no
        // table. So a joined table's column 'name' is left out, even when the table written has a
        // column 'name' too.
        if (f.table.isEmpty() || f.table.compare(t.name, Qt::CaseInsensitive) == 0
            || f.table.compare(alias, Qt::CaseInsensitive) == 0)
            out.append(c);
    }
    return out;
}

void Query::writeRow(bool inserting, const Row &oldRow, Row &row, const QList<bool> &modified)
{
    const TableInfo &t = writeTable();
    // Only the modified fields that belong to the table are written.
    const QList<int> written = tableColumns(t, modified);
    if (m_typedEdits)
        checkTypedValues(t, row, written);
    QStringList cols;
    QStringList vals;
    for (int c : written) {
        cols.append(QLatin1Char('`') + m_fields[c].name + QLatin1Char('`'));
        vals.append(m_conn->literal(row.at(c)));
    }
    QString sql;
    if (inserting) {
        sql = QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                  .arg(t.name, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    } else {
        // An update that changes no column of the table sends nothing.
        if (cols.isEmpty())
            return;
        QStringList sets;
        for (int i = 0; i < cols.size(); ++i)
            sets.append(cols[i] + QStringLiteral(" = ") + vals[i]);
        sql = QStringLiteral("UPDATE `%1` SET %2 WHERE %3")
                  .arg(t.name, sets.join(QStringLiteral(", ")), keyCondition(oldRow));
        if (m_guardedWrites)
            sql += QStringLiteral(" AND ") + unchangedCondition(t, oldRow, written);
        // The shared-key check runs after the statement is built and before it is sent.
        checkOneRowMatches(oldRow);
    }
    QSqlQuery q = m_conn->exec(sql);
    m_writtenHere = true;
    // With guarded writes, an update that affected no row is handed to settleUnchangedUpdate,
    // which looks at the row as it is now.
    if (m_guardedWrites && !inserting && q.numRowsAffected() == 0)
        settleUnchangedUpdate(t, oldRow, row, written);
    if (inserting)
        m_lastInsertId = q.lastInsertId();
    // The generated id goes into the row only when the auto-increment column is among the fields
    // and was left NULL.
    if (inserting && !t.autoIncrement.isEmpty()) {
        const int c = fieldIndex(t.autoIncrement);
        if (c >= 0 && row.at(c).isNull()) {
            const QVariant id = q.lastInsertId();
            if (id.isValid())
                row[c] = id.toLongLong();
        }
    }
}

void Query::removeRow(const Row &row)
{
    const TableInfo &t = writeTable();
    QString sql = QStringLiteral("DELETE FROM `%1` WHERE %2").arg(t.name, keyCondition(row));
    // Rows typed into are deleted only as they were read.
    const QList<int> read = m_guardedWrites ? tableColumns(t, QList<bool>(m_fields.size(), true)) : QList<int>();
    if (m_guardedWrites)
        sql += QStringLiteral(" AND ") + unchangedCondition(t, row, read);
    checkOneRowMatches(row);
    QSqlQuery q = m_conn->exec(sql);
    if (m_guardedWrites && q.numRowsAffected() == 0)
        settleUnchangedDelete(t, row, read);
    // The row was among those read: later pages start one row earlier.
    if (m_fetched > 0)
        --m_fetched;
    // Marks the held rows as out of step with the server's offsets, so dropHeldRows filters later
    // pages.
    m_writtenHere = true;
}

void Query::refreshRecord()
{
    if (!isOpen() || recNo() < 0)
        return;
    checkBrowseMode();
    // Qualified with the first table: the query may join others.
    const QString cond = keyCondition(rowAt(recNo()), firstFromTable(sqlText(), m_conn->backslashIn(sqlText())).alias);
    // Adding the key condition to the current statement reads just this row with the same columns.
    QString text = statement();
    text = addCondition(text, cond, m_conn->backslashIn(text + cond));
    QSqlQuery q = m_conn->send(text);
    const int n = q.record().count();
    if (!q.next())
        throw DbError(QStringLiteral("Refresh failed. Found 0 records."), text);
    Row r;
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(q.value(i));
    // The values are taken only when the column count matches the held fields; otherwise the row
    // stays as it was.
    if (n == fieldCount())
        setRowValues(recNo(), r);
}

} // namespace kzo::db
