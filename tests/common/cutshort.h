#pragma once

// A write cut short: the program's session is ended on the server while one
// of its statements waits in a trigger, as a server killed at that moment
// would leave it. Header only.

#include "common/racethreads.h"
#include "common/testdb.h"

#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <thread>

namespace testcut {

// A trigger "held" that keeps each `timing` (INSERT, UPDATE or DELETE) on
// `table` waiting for five seconds, so the statement can be cut in the middle:
// BEFORE the row is written, or AFTER it (the row written, the statement not
// done).
inline void holdStatements(testdb::Shop &shop, const QString &table, const QString &timing,
                           const QString &when = QStringLiteral("BEFORE"))
{
    shop.run(QStringLiteral("DELIMITER //\nCREATE TRIGGER held %3 %1 ON %2 FOR EACH ROW DO SLEEP(5)//\nDELIMITER ;\n")
                 .arg(timing, table, when));
}

inline void releaseStatements(testdb::Shop &shop)
{
    // A session cut in the trigger may still be ending: the drop can be
    // chosen as a deadlock's victim meanwhile, and is tried again.
    kzo::db::Connection c(QStringLiteral("release"));
    testdb::connect(c, shop.name());
    for (int attempt = 1;; ++attempt) {
        try {
            c.exec(QStringLiteral("DROP TRIGGER held"));
            return;
        } catch (const kzo::db::DbError &e) {
            if (attempt == 50)
                qFatal("the trigger was not dropped: %s", qPrintable(e.message()));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// Starts a thread that ends the session of `program` from a connection of its
// own as soon as that session waits in the trigger.
inline void cutWhenHeld(testrace::Threads &threads, kzo::db::Connection &program, const QString &database)
{
    QSqlQuery q = program.exec(QStringLiteral("SELECT CONNECTION_ID()"));
    const QString session = q.next() ? q.value(0).toString() : QStringLiteral("0");
    threads.start([database, session] {
        kzo::db::Connection killer(QStringLiteral("killer"));
        testdb::connect(killer, database);
        for (int i = 0; i < 400; ++i) {
            QSqlQuery held =
                killer.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = "
                                           "%1 AND STATE = 'User sleep'")
                                .arg(session));
            if (held.next() && held.value(0).toInt() > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        killer.execute(QStringLiteral("KILL ") + session);
    });
}

// Clicks `button` as the user does while each `timing` statement on `table`
// is held (`when` the row is written: BEFORE or AFTER), and ends the
// program's session there. True when the cut went as planned.
inline bool clickCutShort(testdb::Shop &shop, kzo::db::Connection &program, QWidget *button, const QString &table,
                          const QString &timing, const QString &when = QStringLiteral("BEFORE"))
{
    holdStatements(shop, table, timing, when);
    testrace::Threads threads;
    cutWhenHeld(threads, program, shop.name());
    QTest::mouseClick(button, Qt::LeftButton);
    const bool cut = threads.join().isEmpty();
    releaseStatements(shop);
    return cut;
}

// Clicks `button` as the user does while each `timing` statement on `table`
// ends the program's own session on the server (`when` the row is written:
// BEFORE or AFTER). The server then answers the statement with its own
// "Connection was killed" before it closes the connection, as it may for a
// session ended from elsewhere.
inline void clickEndedAtStatement(testdb::Shop &shop, QWidget *button, const QString &table, const QString &timing,
                                  const QString &when = QStringLiteral("BEFORE"))
{
    shop.run(
        QStringLiteral("CREATE TRIGGER held %3 %1 ON %2 FOR EACH ROW KILL CONNECTION_ID()").arg(timing, table, when));
    QTest::mouseClick(button, Qt::LeftButton);
    releaseStatements(shop);
}

// Clicks `button` as the user does and ends the program's session while the
// COMMIT of its write waits: commits are held server-wide by a backup lock
// taken from a connection of the test's own, and let go again once the
// session is ended. For tables with transactions (the lock holds writes to
// the others). True when the cut went as planned.
inline bool clickCutAtCommit(testdb::Shop &shop, kzo::db::Connection &program, QWidget *button)
{
    kzo::db::Connection locker(QStringLiteral("commitlocker"));
    testdb::connect(locker, shop.name());
    for (const char *stage : {"START", "FLUSH", "BLOCK_DDL", "BLOCK_COMMIT"})
        locker.execute(QStringLiteral("BACKUP STAGE ") + QLatin1String(stage));
    QSqlQuery q = program.exec(QStringLiteral("SELECT CONNECTION_ID()"));
    const QString session = q.next() ? q.value(0).toString() : QStringLiteral("0");
    bool cut = false;
    {
        testrace::Threads threads([&locker] { locker.execute(QStringLiteral("BACKUP STAGE END")); });
        threads.start([database = shop.name(), session, &cut] {
            kzo::db::Connection killer(QStringLiteral("killer"));
            testdb::connect(killer, database);
            for (int i = 0; i < 400 && !cut; ++i) {
                QSqlQuery waiting = killer.exec(
                    QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = "
                                   "'Waiting for backup lock'")
                        .arg(session));
                cut = waiting.next() && waiting.value(0).toInt() > 0;
                if (!cut)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            killer.execute(QStringLiteral("KILL ") + session);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        cut = threads.join().isEmpty() && cut;
    }
    locker.execute(QStringLiteral("BACKUP STAGE END"));
    return cut;
}

} // namespace testcut
