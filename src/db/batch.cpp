#include "db/batch.h"

#include "db/connection.h"

#include <QSqlQuery>
#include <QTimer>

namespace kzo::db {

QVariant StatementResult::value(int row, const QString &column) const
{
    const int c = record.indexOf(column);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows.at(row).value(c);
}

QList<StatementResult> Batches::exec(const QStringList &statements)
{
    QList<StatementResult> results;
    exec(statements, results);
    return results;
}

namespace {

// The result the query stands on.
StatementResult resultOf(QSqlQuery &q, const QString &sql)
{
    StatementResult r;
    r.sql = sql;
    r.isSelect = q.isSelect();
    if (r.isSelect) {
        r.record = q.record();
        const int n = r.record.count();
        while (q.next()) {
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row.append(q.value(c));
            r.rows.append(std::move(row));
        }
    } else {
        r.rowsAffected = q.numRowsAffected();
        r.lastInsertId = q.lastInsertId();
    }
    return r;
}

} // namespace

void Batches::exec(const QStringList &statements, QList<StatementResult> &results)
{
    const QStringList ahead = m_c.aheadOfNext();
    if (statements.isEmpty() && ahead.isEmpty())
        return;
    if (!m_c.isOpen())
        throw DbError(QStringLiteral("The database connection is not open."), (ahead + statements).constFirst());
    // What goes ahead of the batch (held writes, the openings of scopes)
    // gives no result to the caller.
    QSqlQuery q = m_c.sendExchange(statements);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        // The driver reports a failure of a later statement when its result is asked for.
        if (i > 0 && !q.nextResult())
            m_c.fail(q, statements.at(i));
        results.append(resultOf(q, statements.at(i)));
    }
}

void Batches::prefetch(const QStringList &statements)
{
    hold(exec(statements));
}

void Batches::hold(QList<StatementResult> results)
{
    bool held = false;
    for (StatementResult &r : results) {
        if (r.isSelect) {
            m_held.insert(r.sql, std::move(r));
            held = true;
        }
    }
    if (!held)
        return;
    // Served within the step that asked for them: what is left when control
    // returns to the event loop is dropped.
    QTimer::singleShot(0, &m_c, [this] { m_held.clear(); });
}

bool Batches::takeHeld(const QString &sql, StatementResult *result)
{
    const auto it = m_held.find(sql);
    if (it == m_held.end())
        return false;
    *result = std::move(it.value());
    m_held.erase(it);
    return true;
}

Prefetched::Prefetched(Connection &c, const QStringList &statements) : m_c(c)
{
    m_c.batches().prefetch(statements);
}

Prefetched::~Prefetched()
{
    m_c.batches().dropHeld();
}

} // namespace kzo::db
