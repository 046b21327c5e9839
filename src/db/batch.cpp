#include "db/batch.h"

#include "db/connection.h"

#include <QSet>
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

StatementResult StatementResult::read(QSqlQuery &q, const QString &sql)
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

void Batches::exec(const QStringList &statements, QList<StatementResult> &results)
{
    const QStringList ahead = m_c.aheadOfNext();
    if (statements.isEmpty() && ahead.isEmpty())
        return;
    if (!m_c.isOpen())
        throw DbError(QStringLiteral("The database connection is not open."), (ahead + statements).constFirst());
    // What goes ahead of the batch (see Connection::aheadOfNext) gives no
    // result to the caller.
    QSqlQuery q = m_c.sendExchange(statements);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        // The driver reports a failure of a later statement when its result is asked for.
        if (i > 0 && !q.nextResult())
            m_c.fail(q, statements.at(i));
        results.append(StatementResult::read(q, statements.at(i)));
    }
}

void Batches::prefetch(const QStringList &statements)
{
    hold(exec(statements));
}

void Batches::hold(QList<StatementResult> results, Until until)
{
    bool held = false;
    const bool forAction = until == Until::EventLoop && m_actions > 0;
    Held &target = forAction ? m_action : until == Until::EventLoop ? m_held : m_kept;
    QSet<QString> ofThisBatch;
    for (StatementResult &r : results) {
        if (r.isSelect) {
            QList<StatementResult> &same = target[r.sql];
            if (!ofThisBatch.contains(r.sql))
                same.clear();
            ofThisBatch.insert(r.sql);
            same.append(std::move(r));
            held = true;
        }
    }
    if (!held || until != Until::EventLoop || forAction)
        return;
    // Served within the step that asked for them: what is left when control
    // returns to the event loop is dropped.
    QTimer::singleShot(0, &m_c, [this] { m_held.clear(); });
}

bool Batches::takeHeld(const QString &sql, StatementResult *result)
{
    for (Held *held : {&m_held, &m_kept, &m_action}) {
        const auto it = held->find(sql);
        if (it != held->end() && !it.value().isEmpty()) {
            *result = it.value().takeFirst();
            if (it.value().isEmpty())
                held->erase(it);
            return true;
        }
    }
    return false;
}

QList<StatementResult> Batches::serve(const QStringList &statements)
{
    QList<StatementResult> results(statements.size());
    QStringList toRead;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!takeHeld(statements.at(i), &results[i])) {
            toRead << statements.at(i);
            at << i;
        }
    }
    if (toRead.isEmpty())
        return results;
    const QList<StatementResult> read = exec(toRead);
    for (qsizetype i = 0; i < at.size(); ++i)
        results[at.at(i)] = read.at(i);
    return results;
}

HeldForAction::HeldForAction(Connection &c) : m_c(c)
{
    ++m_c.batches().m_actions;
}

HeldForAction::~HeldForAction()
{
    Batches &b = m_c.batches();
    if (--b.m_actions == 0)
        b.m_action.clear();
}

Prefetched::Prefetched(Connection &c, const QStringList &statements) : m_c(c), m_forAction(c.batches().m_action.keys())
{
    // What an earlier exchange of the action holds already is not read again.
    QStringList toRead;
    for (const QString &s : statements)
        if (!m_c.batches().holds(s))
            toRead << s;
    if (!toRead.isEmpty())
        m_c.batches().prefetch(toRead);
}

Prefetched::~Prefetched()
{
    // A later step of the action still reads what the action held before
    // this step; what the step read ahead for itself goes.
    Batches &b = m_c.batches();
    b.m_held.clear();
    b.m_kept.clear();
    for (auto it = b.m_action.begin(); it != b.m_action.end();)
        it = m_forAction.contains(it.key()) ? std::next(it) : b.m_action.erase(it);
}

} // namespace kzo::db
