#pragma once

#include "db/dberror.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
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

    // Every statement the layer sends passes here first (tests, tracing).
    using StatementObserver = std::function<void(const QString &sql)>;
    void setStatementObserver(StatementObserver o) { m_observer = std::move(o); }
    void notifyStatement(const QString &sql) const
    {
        if (m_observer)
            m_observer(sql);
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
};

} // namespace kzo::db
