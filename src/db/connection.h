#pragma once

#include "db/dberror.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kzo::db {

// What the layer knows of a table it writes to.
struct TableInfo
{
    QString name;
    QStringList columns;          // as the server spells them
    QStringList primaryKey;       // columns of the primary key, in order
    QString autoIncrement;        // the auto-increment column, if any
    bool hasColumn(const QString &c) const { return columns.contains(c, Qt::CaseInsensitive); }
};

// What one statement of a batch gave: its rows (a SELECT), or the rows it
// changed and the auto-increment value it made (anything else).
struct StatementResult
{
    QString sql;
    bool isSelect = false;
    QSqlRecord record;       // the columns of a SELECT
    QList<QVariantList> rows;
    qint64 rowsAffected = -1;
    QVariant lastInsertId;
    // A value by row and column name (letter case ignored); invalid when absent.
    QVariant value(int row, const QString &column) const;
};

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

    // Opens the connection with the values set; throws DbError with the
    // client's message when it cannot. Opening an open connection closes it first.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Runs one statement; throws DbError with the server's message.
    QSqlQuery exec(const QString &sql);
    // Runs one statement and returns the number of rows it changed.
    qint64 execute(const QString &sql);
    // A fresh query object on this connection, decimals read at full precision.
    QSqlQuery newQuery() const;

    // The one quoting helper: a text value as an SQL literal, escaped by the
    // driver, so no value can change the statement it is written into.
    QString quote(const QString &text) const;
    // A LIKE pattern of a typed search text between '%': typed % and _ stay wildcards.
    QString quoteLike(const QString &typed) const;
    // Any value as an SQL literal: NULL, numbers, booleans as 1/0, dates
    // 'yyyy-MM-dd', date-times 'yyyy-MM-dd hh:mm:ss', bytes as hex, text quoted.
    QString literal(const QVariant &value) const;

    // Several statements in one exchange with the server (one round trip):
    // the driver sends them as one text and reads every result in order.
    // Throws DbError at the first statement that fails, naming it; the
    // statements before it have run (use a transaction where they must not).
    // No statement may contain a `;` outside quotes: each is one statement.
    QList<StatementResult> execBatch(const QStringList &statements);

    // Reads the results of `statements` in one exchange and holds them for
    // the layer's next reads of exactly those texts (a Query's open or
    // refresh), each served once without asking the server again. The
    // held results are dropped as soon as any other statement is sent, so
    // a later read never gets rows older than a write in between.
    void prefetch(const QStringList &statements);
    // The held result of exactly `sql`, taken out; false when none is held.
    bool takePrefetched(const QString &sql, StatementResult *result);
    void dropPrefetched() { m_prefetched.clear(); }

    // What this connection has sent since it was made: statements, and
    // exchanges with the server (round trips; a batch is one).
    qint64 statementsSent() const { return m_statements; }
    qint64 exchanges() const { return m_exchanges; }

    // Column and key information of a table, read once from the server.
    const TableInfo &tableInfo(const QString &table);
    void forgetTableInfo() { m_tables.clear(); }

    // Transactions. Transaction is the scoped form: rolls back unless committed.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    class Transaction
    {
    public:
        explicit Transaction(Connection &c) : m_c(c) { m_c.beginTransaction(); }
        ~Transaction()
        {
            if (!m_done) {
                try {
                    m_c.rollback();
                } catch (...) {
                }
            }
        }
        void commit()
        {
            m_c.commit();
            m_done = true;
        }
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Connection &m_c;
        bool m_done = false;
    };

    // Every statement the layer sends passes here first (tests, tracing);
    // a statement sent alone is one exchange with the server.
    using StatementObserver = std::function<void(const QString &sql)>;
    void setStatementObserver(StatementObserver o) { m_observer = std::move(o); }
    void notifyStatement(const QString &sql)
    {
        m_prefetched.clear();
        ++m_exchanges;
        countStatement(sql);
    }

    // Raises the DbError for a failed QSqlQuery and reports a lost link.
    [[noreturn]] void fail(const QSqlQuery &q, const QString &sql) const;

    // Reports an error that has no caller to catch it: a detail re-read set
    // off by its master's move, a page or a cell edit asked for by a view.
    // Such errors must not travel through Qt's signal and event handling;
    // the program shows them through errorReported.
    void reportError(const QString &message) const { Q_EMIT errorReported(message); }

Q_SIGNALS:
    void errorReported(const QString &message) const;
    // The server went away; the connection is not re-opened by itself.
    void connectionLost(const QString &message) const;

private:
    QString m_name;
    QString m_host = QStringLiteral("localhost");
    int m_port = 3306;
    QString m_database;
    QString m_user;
    QString m_password;
    int m_connectTimeout = 30;
    bool m_inTransaction = false;
    QHash<QString, TableInfo> m_tables;
    StatementObserver m_observer;
    qint64 m_statements = 0;
    qint64 m_exchanges = 0;
    QHash<QString, StatementResult> m_prefetched;
    void countStatement(const QString &sql)
    {
        ++m_statements;
        if (m_observer)
            m_observer(sql);
    }
};

} // namespace kzo::db
