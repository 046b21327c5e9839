#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

// The private MariaDB server that scripts/test starts. Each test makes a
// fresh copy of the shop schema in a database of its own, loads a small
// fixture and drops the database at the end.
namespace testdb {

// The sql_mode of the server this run uses: empty for the strict default,
// "nobackslash" (NO_BACKSLASH_ESCAPES added) or "nonstrict" (sql_mode '').
QString serverMode();
QString host();
int port();
QString socket();
QString sqlDir();

// Runs SQL text (several statements, DELIMITER allowed) through the mariadb
// client as root in `database`; fails the test on an error.
void run(const QString &database, const QString &sql);
void runFile(const QString &database, const QString &path);

// Whether this run works on the shop-like variant of the schema (tables
// MyISAM and utf8mb3, stricter columns, no invented keys; scripts/shop-schema)
// instead of sql/schema.sql: set by the test's second registration.
bool shopLike();
// The text of stored values as this run's schema gives it: `exact` for ours
// (prices with five decimals), `shop` for the shop-like variant (two).
inline QString byVariant(const char *exact, const char *shop)
{
    return QString::fromLatin1(shopLike() ? shop : exact);
}

// A new database with the schema (or its shop-like variant) and
// procedures.sql loaded; its name.
QString createShop(const QString &prefix = QStringLiteral("t"));
// The same under a name of the caller's (an edition's own database),
// dropped first if it is there.
void createNamedShop(const QString &name);
// A new empty database; its name.
QString createEmpty(const QString &prefix = QStringLiteral("t"));
void drop(const QString &database);

// Points `c` at the test server and `database` as root and opens it as
// the program does: nothing sent yet, `firstReads` held for the first exchange.
void open(kzo::db::Connection &c, const QString &database, const QStringList &firstReads = {});

// open(), then its first exchange (the schema chosen and read) sent.
void connect(kzo::db::Connection &c, const QString &database);

// Scoped fresh shop database with an open connection.
class Shop
{
public:
    explicit Shop(const QString &prefix = QStringLiteral("t"), const QString &connectionName = {});
    ~Shop();
    QString name() const { return m_name; }
    kzo::db::Connection &conn() { return *m_conn; }
    void run(const QString &sql) { testdb::run(m_name, sql); }
    // The first column of the first row of a query.
    QVariant scalar(const QString &sql);
    // A trigger "refuse" that makes each `timing` (INSERT, UPDATE or DELETE)
    // on `table` fail with "refused by trigger" where `condition` holds.
    void addFailingTrigger(const QString &table, const QString &timing, const QString &condition)
    {
        run(QStringLiteral("DELIMITER //\nCREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW "
                           "IF %3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by trigger'; "
                           "END IF//\nDELIMITER ;\n")
                .arg(timing, table, condition));
    }

private:
    QString m_name;
    kzo::db::Connection *m_conn;
};

} // namespace testdb
