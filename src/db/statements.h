#pragma once

// Pieces that several writes build the same way: lists and CASE expressions
// over a set of rows, named locks that claim something on tables without row
// locks, and running a write again when the server ended it over a lock.

#include "db/connection.h"

#include <QStringList>

namespace kzo::db {

// The result of a read: the one the connection holds for exactly `sql`
// (prefetched with other reads of the same action), else read now.
StatementResult readOnce(Connection &c, const QString &sql);

// "1, 2, 3", the numbers of an IN (...) list.
template <typename Numbers> QString idList(const Numbers &ids)
{
    QStringList parts;
    for (const auto &id : ids)
        parts.append(QString::number(id));
    return parts.join(QStringLiteral(", "));
}

// One branch of a CASE: both sides are SQL already (literals from the
// quoting helper, formatted numbers).
struct WhenThen
{
    QString when;
    QString then;
};
// "CASE subject WHEN .. THEN .. ... END", with "ELSE otherwise" when given.
QString caseOf(const QString &subject, const QList<WhenThen> &branches, const QString &otherwise = {});

// The SQL name of a named lock that claims `what` (a cart, a reference) of
// one key in this database: programs on other shop databases of the same
// server do not wait for it.
QString lockName(const QString &what, const QString &key);

// Named locks (GET_LOCK) held for the length of one write. The statement
// that takes them goes in the write's first exchange and the one that gives
// them back in its last; a scope left without that (a failure) gives them
// back itself.
class NamedLocks
{
public:
    explicit NamedLocks(Connection &c, QStringList names = {}, int waitSeconds = 30);
    ~NamedLocks() { release(); }
    NamedLocks(const NamedLocks &) = delete;
    NamedLocks &operator=(const NamedLocks &) = delete;

    void add(const QString &name) { m_names.append(name); }
    bool isEmpty() const { return m_names.isEmpty(); }
    // The statement that takes every lock, each waiting up to the scope's
    // time; its one row holds 1 for each lock that was had.
    QString takeSql();
    // Whether the result of takeSql's statement got every lock.
    bool took(const StatementResult &taken) const;
    // An expression that is true only while this connection holds the first
    // lock: a guarded statement writes nothing when the lock was not had.
    QString heldCondition() const;
    // The statement that gives them back; call released() once it has run.
    QString releaseSql() const;
    void released() { m_asked = false; }
    // Gives them back now, unless released already; a broken connection has
    // given them back by itself.
    void release();

private:
    Connection &m_c;
    QStringList m_names;
    int m_wait;
    bool m_asked = false; // the take statement was sent and no release since
};

// The code of the error a write raises when a guarded statement found the
// rows it guards changed by another program meanwhile (on tables without row
// locks it then changed nothing): the write is run again, reading them anew.
constexpr int RowsChangedMeanwhile = -1213;

// Whether the server ended a statement over a lock: chosen as a deadlock
// victim (1213), or after waiting too long for a row lock (1205); or whether
// the write found its rows changed meanwhile (RowsChangedMeanwhile).
bool isLockConflict(const DbError &e);

// Runs write() and runs it again, `attempts` times in all, when it fails over
// a lock: the write's transaction scope has been rolled back by then. Never
// inside a caller's transaction, whose work the server's rollback took with it.
template <typename F> auto runRetryingOnLockConflict(Connection &c, F &&write, int attempts = 5) -> decltype(write())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return write();
        } catch (const DbError &e) {
            if (!isLockConflict(e) || attempt >= attempts || c.inTransaction())
                throw;
        }
    }
}

} // namespace kzo::db
