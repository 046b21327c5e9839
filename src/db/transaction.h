#pragma once

// Writes that stand or fall together. Every write of the program goes
// through writeAllOrNothing: a transaction whose START TRANSACTION goes with
// its first exchange and whose COMMIT goes with its last, so that writes
// known in advance cost one exchange with the server, BEGIN and COMMIT
// included. Tables without transactions (MyISAM) keep each statement at
// once: there the write's Compensation takes back by statements what a
// failure left, and the write orders its statements so that what others act
// on comes last.

#include "db/connection.h"

#include <QStringList>

#include <functional>
#include <type_traits>

namespace kzo::db {

// A write that tables without transactions may keep half-done: how to
// take back what it wrote, and what to tell when that fails too.
struct Compensation
{
    QStringList tables;                  // the tables the write changes
    std::function<void()> undo;          // statements that take back what was written, by the ids written
    std::function<QString()> whatIsLeft; // what stays written when the undo fails too
};

// A transaction scope: the transaction, or inside an open one a savepoint,
// so that an inner scope that fails undoes only its own work and the outer
// one still commits or rolls back as a whole. Its opening statement is not
// sent at once but ahead of the next statement on the connection, in the
// same exchange when that is a batch; commit() sends the closing statement
// with the scope's last statements. Rolls back (to its savepoint) unless
// committed.
class Transaction
{
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits: nothing is sent when nothing was sent in the scope.
    void commit();
    // `last`, the closing statement (COMMIT, or the savepoint's release) and
    // `after`, in one exchange; `results` gets those of `last` and `after`
    // in order, as far as the exchange got (as Batches::exec). The
    // SELECT results of `after` are held for the datasets as prefetch holds
    // them. A failure before the scope closed leaves it open (to be rolled
    // back); one in `after` leaves it committed.
    void commit(const QStringList &last, const QStringList &after, QList<StatementResult> &results);
    // Rolls back now; false when tables without transactions kept changes
    // (warning 1196): the caller takes those back by statements.
    bool rollback();

    bool joined() const { return !m_savepoint.isEmpty(); }
    bool committed() const { return m_committed; }
    Connection &connection() const { return m_c; }

private:
    bool unsent() const;
    void close();

    Connection &m_c;
    int m_level;         // the connection's scope depth with this one open
    QString m_savepoint; // empty for the outermost scope
    bool m_done = false;
    bool m_committed = false;
};

namespace detail {
// Rolls the scope back after `e`; where tables without transactions kept
// changes, runs the undo. Throws the error being handled again, or one that
// names what is left when the undo fails too.
[[noreturn]] void compensate(Transaction &t, const DbError &e, const Compensation &c);
} // namespace detail

// Runs write() in a transaction scope (joining an open one) and commits.
// write may take the scope (Transaction &) to send its last statements with
// the commit. On a DbError before the commit the scope rolls back, and where
// tables without transactions kept changes the undo runs; the error is then
// thrown again, naming what is left when the undo fails too. An error after
// the commit (a read sent with it) is thrown as it is, the writes standing.
template <typename F> auto writeAllOrNothing(Connection &c, const Compensation &undo, F &&write)
{
    constexpr bool takesScope = std::is_invocable_v<F &, Transaction &>;
    using Result = std::conditional_t<takesScope, std::invoke_result<F &, Transaction &>, std::invoke_result<F &>>;
    Transaction t(c);
    const auto run = [&]() -> typename Result::type {
        if constexpr (takesScope)
            return write(t);
        else
            return write();
    };
    try {
        if constexpr (std::is_void_v<typename Result::type>) {
            run();
            t.commit();
        } else {
            auto result = run();
            t.commit();
            return result;
        }
    } catch (const DbError &e) {
        if (t.committed())
            throw;
        detail::compensate(t, e, undo);
    }
}

// writeAllOrNothing for writes known in advance, in one exchange with the
// server: the scope's opening statement, `writes`, its closing one, then
// `after` (see Transaction::commit). `results` gets those of `writes` and
// `after`, in order, as far as the exchange got: the undo may look at them.
void writeAllOrNothing(Connection &c, const QStringList &writes, const Compensation &undo, const QStringList &after,
                       QList<StatementResult> &results);

} // namespace kzo::db
