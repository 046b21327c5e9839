#pragma once

// Several statements in one exchange with the server, and reads held for
// the datasets: the connection's batches (Connection::batches()), what one
// statement of a batch gave, and the scope within which held reads are
// served.

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace kzo::db {

class Connection;

// What one statement of a batch gave: its rows (a SELECT), or the rows it
// changed and the auto-increment value it made (anything else).
struct StatementResult
{
    QString sql;
    bool isSelect = false;
    QSqlRecord record; // the columns of a SELECT
    QList<QVariantList> rows;
    qint64 rowsAffected = -1;
    QVariant lastInsertId;
    // A value by row and column name (letter case ignored); invalid when absent.
    QVariant value(int row, const QString &column) const;
    // The result `q` stands on, read whole: what `sql` gave.
    static StatementResult read(QSqlQuery &q, const QString &sql);
};

// The batches of one connection, owned by it, and the results read ahead
// for its datasets.
class Batches
{
public:
    explicit Batches(Connection &c) : m_c(c) { }
    Batches(const Batches &) = delete;
    Batches &operator=(const Batches &) = delete;

    // Several statements in one exchange with the server (one round trip):
    // the driver sends them as one text and reads every result in order.
    // Throws DbError at the first statement that fails, naming it; the
    // statements before it have run (use a transaction where they must not).
    // No statement may contain a `;` outside quotes: each is one statement.
    QList<StatementResult> exec(const QStringList &statements);
    // The same, appending each statement's result to `results` as it is
    // read: after a failure, `results` holds those of the statements that
    // ran before it (the server runs none after a failed one).
    void exec(const QStringList &statements, QList<StatementResult> &results);

    // Reads the results of `statements` in one exchange and holds them for
    // the layer's next reads of exactly those texts (a Query's open or
    // refresh), each served once without asking the server again. The
    // held results are dropped as soon as a statement that may write is
    // sent, so a later read never gets rows older than a write in between,
    // and when control returns to the event loop.
    // (The scoped form: Prefetched, below.)
    void prefetch(const QStringList &statements);
    // How long held results are served: until control returns to the
    // event loop (what one step read ahead for itself), or until taken (what
    // the connection's first exchange read for a later step). A statement
    // that may write drops both.
    enum class Until {
        EventLoop,
        TakenOrWritten
    };
    // Holds results read before (by exec) as prefetch holds its own: those
    // of SELECTs, the others are passed over. A text that the batch read more
    // than once is served as many times; what was held of it before goes.
    void hold(QList<StatementResult> results, Until until = Until::EventLoop);
    // The held result of exactly `sql`, taken out; false when none is held.
    bool takeHeld(const QString &sql, StatementResult *result);
    // The results of `statements` (reads), in order: each held one taken
    // out, the others read in one exchange (none when all are held).
    QList<StatementResult> serve(const QStringList &statements);
    // Whether a result of exactly `sql` is held.
    bool holds(const QString &sql) const
    {
        return m_held.contains(sql) || m_kept.contains(sql) || m_action.contains(sql);
    }
    void dropHeld()
    {
        m_held.clear();
        m_kept.clear();
        m_action.clear();
    }

private:
    friend class HeldForAction;
    friend class Prefetched;
    Connection &m_c;
    // Each statement's results, as many as its batch read of it (two
    // readers of one text in one action are served one each).
    using Held = QHash<QString, QList<StatementResult>>;
    Held m_held;       // until the event loop
    Held m_kept;       // until taken
    Held m_action;     // until the action ends (HeldForAction)
    int m_actions = 0; // open HeldForAction scopes
};

// One user action whose write and the reads sent with it happen inside a
// modal dialog it opens, the screen reading them once the dialog has
// closed: while the scope is open, what would be held until the event loop
// (whose turn the dialog's own loop takes) is held until the scope ends,
// or until taken or a write is sent.
class HeldForAction
{
public:
    explicit HeldForAction(Connection &c);
    ~HeldForAction();
    HeldForAction(const HeldForAction &) = delete;
    HeldForAction &operator=(const HeldForAction &) = delete;

private:
    Connection &m_c;
};

// The scoped form of Batches::prefetch: what a step prefetched is served
// within it only. Statements whose results are held already are not sent.
// What an open HeldForAction held for later steps of its action before the
// step stays.
class Prefetched
{
public:
    Prefetched(Connection &c, const QStringList &statements);
    ~Prefetched();
    Prefetched(const Prefetched &) = delete;
    Prefetched &operator=(const Prefetched &) = delete;

private:
    Connection &m_c;
    QStringList m_forAction; // held for the action when the step began
};

} // namespace kzo::db
