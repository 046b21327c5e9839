#pragma once

#include "db/batch.h"
#include "db/dberror.h"
#include "db/schemafacts.h"
#include "db/sqltext.h"

#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kzo::db {

class Transaction;

// The one connection to the shop database (MySQL protocol, compressed,
// 30 s connect time-out, never reconnecting by itself: a silent reconnect
// would lose the session's temporary table).
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(const QString &connectionName = QStringLiteral("kzo"), QObject *parent = nullptr);
    ~Connection() override;

    QString host() const { return m_host; }
    void setHost(const QString &h) { m_host = h; }
    int port() const { return m_port; }
    void setPort(int p) { m_port = p; }
    QString databaseName() const { return m_database; }
    void setDatabaseName(const QString &d) { m_database = d; }
    QString userName() const { return m_user; }
    void setUserName(const QString &u) { m_user = u; }
    QString password() const { return m_password; }
    void setPassword(const QString &p) { m_password = p; }
    int connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // Opens the connection with the values set (the connect and the log-in
    // to the server, nothing more); throws DbError with the client's message
    // when it cannot. Opening an open connection closes it first.
    // The layer's own first statements (the character set, the schema, the
    // session's sql_mode, the schema's tables) wait for the connection's
    // first exchange, whatever that is, and go ahead of it: opening costs no
    // exchange of its own. A schema that cannot be chosen fails that
    // exchange, and every one after it, with the server's message.
    // `firstReads` (statements without text literals) go in the same
    // exchange, after the layer's own; their results are held until taken
    // or until a statement that may write is sent. One that fails fails that
    // exchange and is dropped: its reader meets the error again when it reads.
    void open(const QStringList &firstReads = {});
    // Sends what waits for the connection's first exchange, if anything
    // still does, in an exchange of its own: for what needs the server's
    // answer to it before anything else is sent.
    void completeOpening();
    // Whether the server has answered the layer's own first statements
    // since the connection opened: its schema chosen, sql_mode and tables known.
    bool isSetUp() const { return isOpen() && m_ownFirst == 0; }
    void close();
    bool isOpen() const;
    // Set when the server went away, until the connection is opened again.
    bool isLost() const { return m_lost; }
    // The one rule for "the connection was lost": whether `error` is a
    // failure the loss caused, by the client's code for a broken link or,
    // while the connection is lost, by the words the loss produced (a failure
    // known only by its text). What the action added to it does not count.
    // The loss is told once, not again by every action that failed with it.
    bool causedByLoss(const DbError &error) const;

    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Runs one statement; throws DbError with the server's message.
    QSqlQuery exec(const QString &sql);
    // Sends one statement as exec does, without first asking whether the
    // connection is open: the driver's own failure tells. The layer's
    // datasets read through it.
    QSqlQuery send(const QString &sql);
    // Runs one statement and returns the number of rows it changed.
    qint64 execute(const QString &sql);
    // A fresh query object on this connection, decimals read at full precision.
    QSqlQuery newQuery() const;

    // The one quoting helper: a text value as an SQL literal, escaped as
    // the server reads literals in this session's sql_mode (a backslash
    // escapes, or under NO_BACKSLASH_ESCAPES is itself), so every value is
    // stored as typed and none can change the statement it is written into.
    QString quote(const QString &text) const;
    // A LIKE pattern of a typed search text between '%': typed % and _ stay
    // wildcards, a typed backslash matches itself. To follow "LIKE".
    QString quoteLike(const QString &typed) const;
    // A LIKE pattern as it is, with `\` as its escape character whatever the
    // server's mode. To follow "LIKE".
    QString quoteLikePattern(const QString &pattern) const;
    // How this session's server reads a backslash in a literal (its
    // sql_mode, read with the connection's first exchange: asked for first
    // when that has not gone yet).
    Backslash backslash() const;
    // How the server reads the backslashes of `text`: as backslash() says;
    // a text without one reads alike either way, and asks nothing.
    Backslash backslashIn(const QString &text) const;
    // Any value as an SQL literal: NULL, numbers, booleans as 1/0, dates
    // 'yyyy-MM-dd', date-times 'yyyy-MM-dd hh:mm:ss', bytes as hex, text quoted.
    QString literal(const QVariant &value) const;

    // Batches of statements sent in one exchange, and the results read
    // ahead for the datasets (db/batch.h).
    Batches &batches() { return m_batches; }
    // What the layer knows of the schema's tables (db/schemafacts.h).
    SchemaFacts &schema() { return m_schema; }

    // Holds a write to go ahead of the connection's next exchange, whatever
    // that is (exec, a batch, a prefetch, a dataset's read, a transaction's
    // first exchange, ahead of its START TRANSACTION), instead of costing an
    // exchange of its own: for writes to what only this session reads (its
    // temporary tables), so that no read sees the table without them. A
    // later statement under the same key replaces the held one. A held
    // statement the server refuses fails the exchange that carried it and is
    // dropped; one a lost connection cut off stays held. Held statements
    // belong to the session: opening or closing the
    // connection drops them (the session's temporary tables go with it, and
    // whoever put them back puts back what they wrote). Not for use inside
    // a transaction scope: there they would be part of its rollback.
    void sendWithNext(const QString &key, const QString &statement);
    // The statements held for the next exchange, in the order they go.
    QStringList heldForNext() const;

    // What this connection has sent since it was made: statements, and
    // exchanges with the server (round trips; a batch is one).
    qint64 statementsSent() const { return m_statements; }
    qint64 exchanges() const { return m_exchanges; }

    // Whether a transaction scope (see db/transaction.h) is open.
    bool inTransaction() const { return m_depth > 0; }
    // Whether the last rollback (of a transaction or a savepoint) left changes
    // of non-transactional tables in place.
    bool lastRollbackIncomplete() const { return m_rollbackIncomplete; }

    // Every statement the layer sends passes here first (tests, tracing).
    using StatementObserver = std::function<void(const QString &sql)>;
    void setStatementObserver(StatementObserver o) { m_observer = std::move(o); }
    // Whether a statement only reads (SELECT, SHOW): it leaves held results valid.
    static bool isReadOnlyStatement(const QString &sql);

    // Raises the DbError for a failed QSqlQuery and reports a lost link.
    [[noreturn]] void fail(const QSqlQuery &q, const QString &sql) const;

    // Reports an error that has no caller to catch it: a detail re-read set
    // off by its master's move, a page or a cell edit asked for by a view.
    // Such errors must not travel through Qt's signal and event handling;
    // the program shows them through errorReported. An error that came of a
    // lost connection is not reported: the loss is told once, by itself, and
    // by the time a queued report arrives the link may be back already.
    void reportError(const QString &message) const
    {
        if (!m_lost)
            Q_EMIT errorReported(message);
    }

Q_SIGNALS:
    void errorReported(const QString &message) const;
    // The server went away; the connection is not re-opened by itself.
    // Signalled once per loss: statements that fail after it are not news.
    void connectionLost(const QString &message) const;

private:
    QString m_name;
    QString m_host = QStringLiteral("localhost");
    int m_port = 3306;
    QString m_database;
    QString m_user;
    QString m_password;
    int m_connectTimeout = 30;
    Backslash m_backslash = Backslash::Escapes;
    friend class Transaction;
    friend class Batches;
    int m_depth = 0; // open transaction scopes (1 = the transaction, more = savepoints)
    bool m_rollbackIncomplete = false;
    // The opening statements of scopes that go ahead of the next statement.
    QStringList m_pendingOpen;
    mutable bool m_lost = false;
    mutable QSet<QString> m_lossMessages; // the texts of failures the loss caused
    Batches m_batches{*this};
    SchemaFacts m_schema{*this};
    // What waits for the connection's first exchange: the layer's own first
    // statements (the first m_ownFirst of them), then the first reads.
    QStringList m_firstExchange;
    qsizetype m_ownFirst = 0;
    void takeOwnAnswers(const QList<StatementResult> &answers);
    // Drops what belonged to the server session: open scopes, held writes,
    // what waited for the first exchange.
    void forgetSession();
    // Writes held for the next exchange (sendWithNext), by key, in order.
    QList<QPair<QString, QString>> m_withNext;

    // The one place an exchange leaves for the server (exec, the batches,
    // the datasets' reads): what waits for the first exchange, the held
    // writes, then the openings of transaction scopes not sent yet, then
    // `statements`, as one text.
    // Counts the exchange, shows every statement to the observer and drops
    // the held results when any statement may write. Returns the query on
    // the result of the first of `statements` (on the last statement sent
    // ahead when there are none); the next ones are reached by nextResult,
    // a failure there raised by fail(). Throws at the first statement before
    // it that fails.
    QSqlQuery sendExchange(const QStringList &statements);
    // What goes ahead of the next exchange: what waits for the first
    // exchange, the held writes, then the openings of transaction scopes
    // not sent yet.
    QStringList aheadOfNext() const { return m_firstExchange + heldForNext() + m_pendingOpen; }

    StatementObserver m_observer;
    qint64 m_statements = 0;
    qint64 m_exchanges = 0;
};

// Whether values of the type are numbers: written into a statement as the
// number they hold, and typed into a grid's cell as a number.
bool isNumberType(int typeId);

} // namespace kzo::db
