#include "db/transaction.h"

#include <QSqlQuery>

namespace kzo::db {

Transaction::Transaction(Connection &c) : m_c(c), m_level(c.m_depth + 1)
{
    // Reads held from before the transaction are not read under it.
    m_c.batches().dropHeld();
    if (m_level > 1)
        m_savepoint = QStringLiteral("kzo_sp%1").arg(m_level - 1);
    m_c.m_pendingOpen.append(m_savepoint.isEmpty() ? QStringLiteral("START TRANSACTION")
                                                   : QStringLiteral("SAVEPOINT ") + m_savepoint);
    m_c.m_depth = m_level;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) { }
    }
}

bool Transaction::unsent() const
{
    // Scopes close innermost first, and the openings not sent yet are those
    // of the innermost scopes.
    return m_c.m_depth == m_level && !m_c.m_pendingOpen.isEmpty();
}

void Transaction::close()
{
    m_done = true;
    // A connection opened again since knows no scope of before.
    if (m_c.m_depth >= m_level)
        m_c.m_depth = m_level - 1;
}

void Transaction::commit()
{
    QList<StatementResult> none;
    commit({}, {}, none);
}

void Transaction::commit(const QStringList &last, const QStringList &after, QList<StatementResult> &results)
{
    if (m_done) {
        if (!last.isEmpty() || !after.isEmpty())
            throw DbError(QStringLiteral("The transaction is closed already."), (last + after).first());
        return;
    }
    if (m_c.m_depth < m_level) { // the connection was opened again meanwhile
        close();
        throw DbError(QStringLiteral("The connection was opened again; the transaction is gone."), {}, 2006);
    }
    if (last.isEmpty() && unsent()) {
        // Nothing was sent in it: there is nothing to commit.
        m_c.m_pendingOpen.removeLast();
        close();
        m_committed = true;
        if (after.isEmpty())
            return; // (an outer scope's opening waits for its next statement)
        const qsizetype before = results.size();
        m_c.batches().exec(after, results);
        m_c.batches().hold(results.mid(before));
        return;
    }
    const QString closing =
        m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint;
    const qsizetype before = results.size();
    const qsizetype closedAt = before + last.size();
    try {
        m_c.batches().exec(last + QStringList{closing} + after, results);
    } catch (const DbError &) {
        // Closed when its closing statement ran; otherwise still open, to be
        // rolled back.
        if (results.size() > closedAt) {
            results.removeAt(closedAt);
            close();
            m_committed = true;
        }
        throw;
    }
    results.removeAt(closedAt);
    close();
    m_committed = true;
    m_c.batches().hold(results.mid(closedAt));
}

bool Transaction::rollback()
{
    if (m_done)
        return true;
    if (m_c.m_depth < m_level) { // the connection was opened again meanwhile
        close();
        return true;
    }
    if (unsent()) {
        m_c.m_pendingOpen.removeLast();
        close();
        m_c.m_rollbackIncomplete = false;
        return true;
    }
    close();
    if (!m_c.isOpen())
        return true;
    // The statement and the question whether it left anything, in one round trip.
    QSqlQuery q = m_c.exec(
        (m_savepoint.isEmpty() ? QStringLiteral("ROLLBACK") : QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint)
        + QStringLiteral("; SHOW WARNINGS"));
    bool incomplete = false;
    if (q.nextResult())
        while (q.next())
            if (q.value(1).toInt() == 1196) // "Some non-transactional changed tables couldn't be rolled back"
                incomplete = true;
    m_c.m_rollbackIncomplete = incomplete;
    return !incomplete;
}

namespace detail {

void compensate(Transaction &t, const DbError &e, const Compensation &c)
{
    const auto withWhatIsLeft = [&](const QString &why) {
        return e.withAddition(why + QStringLiteral("\r") + (c.whatIsLeft ? c.whatIsLeft() : QString()));
    };
    bool complete = true;
    try {
        complete = t.rollback();
    } catch (const DbError &) {
        // Whatever was written stays where tables do not take part.
        bool allTransactional = true;
        try {
            allTransactional = t.connection().schema().transactional(c.tables);
        } catch (const DbError &) {
            allTransactional = false;
        }
        if (allTransactional)
            throw e;
        throw withWhatIsLeft(QStringLiteral("The connection failed before what was written could be taken back."));
    }
    // The error itself goes on as thrown (a caller may catch its own kind).
    if (complete || !c.undo)
        throw;
    try {
        c.undo();
    } catch (const DbError &u) {
        throw withWhatIsLeft(QStringLiteral("Taking back what was written failed as well (") + u.message()
                             + QStringLiteral(")."));
    }
    throw;
}

} // namespace detail

void writeAllOrNothing(Connection &c, const QStringList &writes, const Compensation &undo, const QStringList &after,
                       QList<StatementResult> &results)
{
    results.clear();
    writeAllOrNothing(c, undo, [&](Transaction &t) { t.commit(writes, after, results); });
}

} // namespace kzo::db
