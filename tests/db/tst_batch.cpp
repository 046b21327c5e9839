// Several statements in one exchange with the server: their results in
// order, a failure named by its statement, the counters of statements and
// exchanges, and results held for the datasets (prefetch) that never
// outlive a write; a transaction that opens with its first batch and
// commits with its last, and the one helper for writes that stand or fall
// together, on tables with and without transactions.
#include "common/testdb.h"
#include "db/query.h"
#include "db/transaction.h"

#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace kzo::db;

class TestBatch : public QObject
{
    Q_OBJECT

    testdb::Shop *m_shop = nullptr;

    Connection &conn() { return m_shop->conn(); }
    // The quantity of item 1 as another session sees it (committed rows only).
    int committedQty()
    {
        Connection other(QStringLiteral("batch_other"));
        testdb::connect(other, m_shop->name());
        QSqlQuery q = other.exec(QStringLiteral("SELECT qty FROM item WHERE id = 1"));
        return q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void init()
    {
        m_shop = new testdb::Shop(QStringLiteral("batch"));
        m_shop->run(QStringLiteral("CREATE TABLE item (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20), qty INT);"
                                   "INSERT INTO item (name, qty) VALUES ('a', 1), ('b', 2), ('c', 3);"));
    }
    void cleanup()
    {
        delete m_shop;
        m_shop = nullptr;
    }

    void resultsInOrderInOneExchange()
    {
        const qint64 exchanges = conn().exchanges();
        const qint64 statements = conn().statementsSent();
        const QList<StatementResult> r = conn().batches().exec({
            QStringLiteral("UPDATE item SET qty = qty + 10 WHERE id <= 2"),
            QStringLiteral("SELECT name, qty FROM item ORDER BY id"),
            QStringLiteral("INSERT INTO item (name, qty) VALUES ('d; e', 4);"),
            QStringLiteral("SELECT SUM(qty) AS total FROM item WHERE name = 'nothing'"),
        });
        QCOMPARE(conn().exchanges() - exchanges, qint64(1));
        QCOMPARE(conn().statementsSent() - statements, qint64(4));
        QCOMPARE(r.size(), 4);
        QVERIFY(!r[0].isSelect);
        QCOMPARE(r[0].rowsAffected, qint64(2));
        QVERIFY(r[1].isSelect);
        QCOMPARE(r[1].rows.size(), 3);
        QCOMPARE(r[1].value(0, QStringLiteral("QTY")).toInt(), 11); // column names ignore letter case
        QCOMPARE(r[1].value(2, QStringLiteral("name")).toString(), QStringLiteral("c"));
        QVERIFY(!r[1].value(3, QStringLiteral("name")).isValid());
        QCOMPARE(r[2].rowsAffected, qint64(1));
        QCOMPARE(r[2].lastInsertId.toInt(), 4);
        QCOMPARE(r[3].rows.size(), 1);
        QVERIFY(r[3].value(0, QStringLiteral("total")).isNull());
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT name FROM item WHERE id = 4")).toString(),
                 QStringLiteral("d; e"));
    }

    void failureNamesItsStatement_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }
    void failureNamesItsStatement()
    {
        QFETCH(int, failing);
        QStringList statements{QStringLiteral("UPDATE item SET qty = 100 WHERE id = 1"),
                               QStringLiteral("SELECT qty FROM item WHERE id = 1"),
                               QStringLiteral("UPDATE item SET qty = 300 WHERE id = 3")};
        statements[failing] = QStringLiteral("SELECT nosuchcolumn FROM item");
        QList<StatementResult> ran;
        try {
            conn().batches().exec(statements, ran);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.sql(), statements[failing]);
            QVERIFY2(e.message().contains(QStringLiteral("nosuchcolumn")), qPrintable(e.message()));
        }
        // The results of those that ran are there.
        QCOMPARE(ran.size(), failing);
        if (failing > 0)
            QCOMPARE(ran[0].rowsAffected, qint64(1));
        if (failing > 1)
            QCOMPARE(ran[1].value(0, QStringLiteral("qty")).toInt(), 100);
        // The statements before the failing one ran, none after it; the
        // connection is in step for the next statement.
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), failing > 0 ? 100 : 1);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), 3);
        QSqlQuery q = conn().exec(QStringLiteral("SELECT COUNT(*) FROM item"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    void prefetchServesDatasetsOnce()
    {
        Query items(&conn());
        items.setSQL(QStringLiteral("SELECT * FROM item WHERE qty >= :least ORDER BY id"));
        items.setParam(QStringLiteral("least"), 2);
        Query paged(&conn());
        paged.setSQL(QStringLiteral("SELECT id FROM item ORDER BY id"));
        paged.setFetchRows(2);
        const qint64 exchanges = conn().exchanges();
        conn().batches().prefetch({items.openingStatement(), paged.openingStatement()});
        items.open();
        paged.open();
        QCOMPARE(conn().exchanges() - exchanges, qint64(1));
        QCOMPARE(items.recordCount(), 2);
        QCOMPARE(items.asString(QStringLiteral("name")), QStringLiteral("b"));
        QCOMPARE(paged.recordCount(), 2);
        QVERIFY(paged.canFetchMore());
        // Served once: the next read asks the server.
        items.close();
        items.open();
        QCOMPARE(conn().exchanges() - exchanges, qint64(2));
    }

    // Two readers of one text (a dialog's list and its screen's) in one
    // batch are served one each; a later batch of the text replaces what
    // was held of it, however many.
    void aTextReadTwiceIsServedTwice()
    {
        const QString a = QStringLiteral("SELECT qty FROM item WHERE id = 1");
        Batches &batches = conn().batches();
        const HeldForAction action(conn());
        batches.hold(batches.exec({a, a}));
        const qint64 before = conn().exchanges();
        QCOMPARE(batches.serve({a}).value(0).rows.value(0).value(0).toInt(), 1);
        QCOMPARE(batches.serve({a}).value(0).rows.value(0).value(0).toInt(), 1);
        QCOMPARE(conn().exchanges() - before, qint64(0));
        QVERIFY(!batches.holds(a));

        batches.hold(batches.exec({a, a}));
        m_shop->run(QStringLiteral("UPDATE item SET qty = 70 WHERE id = 1;"));
        batches.hold(batches.exec({a}));
        const qint64 again = conn().exchanges();
        QCOMPARE(batches.serve({a}).value(0).rows.value(0).value(0).toInt(), 70);
        QVERIFY(!batches.holds(a));
        QCOMPARE(conn().exchanges() - again, qint64(0));
    }

    void readTogetherInOneExchange()
    {
        // An open list on its second row, a closed one, a detail of the
        // first, a list in the middle of an edit, and a failing one.
        Query items(&conn());
        items.setSQL(QStringLiteral("SELECT * FROM item ORDER BY name"));
        items.open();
        items.setRecNo(1);
        Query closed(&conn());
        closed.setSQL(QStringLiteral("SELECT name FROM item WHERE qty >= :least"));
        closed.setParam(QStringLiteral("least"), 2);
        closed.setFilterSQL(QStringLiteral("name <> 'c'"));
        Query detail(&conn());
        detail.setSQL(QStringLiteral("SELECT id, qty FROM item"));
        detail.setMaster(&items, QStringLiteral("id"));
        detail.open();
        Query editing(&conn());
        editing.setSQL(QStringLiteral("SELECT * FROM item ORDER BY id"));
        editing.open();
        editing.edit();
        editing.setValue(QStringLiteral("name"), QStringLiteral("typed"));
        m_shop->run(
            QStringLiteral("INSERT INTO item (name, qty) VALUES ('ab', 9); UPDATE item SET qty = 20 WHERE id = 2;"));

        conn().schema().tableInfo(QStringLiteral("item")); // made after the connection read the schema
        const qint64 exchanges = conn().exchanges();
        Query::readTogether({&items, &closed, &detail, &editing});
        QCOMPARE(conn().exchanges() - exchanges, qint64(1));
        QCOMPARE(items.recordCount(), 4);
        QCOMPARE(items.asString(QStringLiteral("name")), QStringLiteral("b")); // the same row, now third
        QCOMPARE(closed.recordCount(), 2); // b and ab: its parameter and condition kept
        QCOMPARE(detail.recordCount(), 1);
        QCOMPARE(detail.asInt(QStringLiteral("qty")), qint64(20));
        QVERIFY(editing.isEditing());
        QCOMPARE(editing.asString(QStringLiteral("name")), QStringLiteral("typed"));
        QCOMPARE(editing.recordCount(), 3);

        // A failure is thrown after the others were read.
        Query broken(&conn());
        broken.setSQL(QStringLiteral("SELECT nosuchcolumn FROM item"));
        m_shop->run(QStringLiteral("DELETE FROM item WHERE name = 'ab';"));
        QVERIFY_THROWS_EXCEPTION(DbError, Query::readTogether({&broken, &items}));
        QCOMPARE(items.recordCount(), 3);
        // Only the closed ones of a list.
        items.close();
        detail.close();
        const qint64 before = conn().exchanges();
        Query::openClosed({&items, &closed});
        QCOMPARE(conn().exchanges() - before, qint64(1));
        QVERIFY(items.isOpen());
    }

    void writeDropsPrefetchedResults()
    {
        Query items(&conn());
        items.setSQL(QStringLiteral("SELECT qty FROM item WHERE id = 1"));
        conn().batches().prefetch({items.openingStatement()});
        conn().execute(QStringLiteral("UPDATE item SET qty = 42 WHERE id = 1"));
        items.open();
        QCOMPARE(items.asInt(QStringLiteral("qty")), qint64(42));
    }

    // What an action read with its commit is served to its later steps: a
    // step's own prefetch in between leaves it held, a read of it and of
    // something not held costs one exchange for the latter only, and a
    // write or the action's end drops it.
    void heldForAnActionOutlivesAStepsPrefetch()
    {
        const QString a = QStringLiteral("SELECT qty FROM item WHERE id = 1");
        const QString b = QStringLiteral("SELECT qty FROM item WHERE id = 2");
        const QString c = QStringLiteral("SELECT qty FROM item WHERE id = 3");
        Batches &batches = conn().batches();
        {
            const HeldForAction action(conn());
            batches.hold(batches.exec({a, b}));
            {
                const Prefetched step(conn(), {c});
            }
            m_shop->run(QStringLiteral("UPDATE item SET qty = 50 WHERE id IN (1, 3);"));
            const qint64 before = conn().exchanges();
            const QList<StatementResult> r = batches.serve({a, c});
            QCOMPARE(conn().exchanges() - before, qint64(1));
            QCOMPARE(r.size(), 2);
            QCOMPARE(r.at(0).rows.value(0).value(0).toInt(), 1); // as read with the action
            QCOMPARE(r.at(1).rows.value(0).value(0).toInt(), 50);
            QVERIFY(batches.holds(b));
            QCOMPARE(batches.serve({}).size(), 0);
            QCOMPARE(conn().exchanges() - before, qint64(1));
        }
        QVERIFY(!batches.holds(b));
        {
            const HeldForAction action(conn());
            batches.hold(batches.exec({a}));
            conn().execute(QStringLiteral("UPDATE item SET qty = 60 WHERE id = 1"));
            QVERIFY(!batches.holds(a));
            QCOMPARE(batches.serve({a}).value(0).rows.value(0).value(0).toInt(), 60);
        }
    }

    // Writes held for the next exchange go ahead of it, whatever it is, in
    // the order they were held (a later one under a key in place of the
    // earlier), before a transaction's opening: they cost no exchange of
    // their own, and the exchange's reads see them.
    void heldWritesGoAheadOfTheNextExchange_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<qint64>("exchanges");
        QTest::newRow("a statement") << QStringLiteral("exec") << qint64(1);
        QTest::newRow("a batch") << QStringLiteral("batch") << qint64(1);
        QTest::newRow("reads held ahead") << QStringLiteral("prefetch") << qint64(1);
        QTest::newRow("a dataset's open") << QStringLiteral("open") << qint64(1);
        // (and its COMMIT)
        QTest::newRow("a transaction's first batch") << QStringLiteral("transaction") << qint64(2);
        // (its opening in an exchange of its own, as without held writes)
        QTest::newRow("a transaction's first statement sent alone")
            << QStringLiteral("transaction, alone") << qint64(3);
    }
    void heldWritesGoAheadOfTheNextExchange()
    {
        QFETCH(QString, next);
        QFETCH(qint64, exchanges);
        const QString read = QStringLiteral("SELECT GROUP_CONCAT(qty ORDER BY id) AS qty FROM item");
        Query items(&conn());
        items.setSQL(read);
        items.open();
        items.refresh();                                       // (the table's key read for the refresh)
        conn().batches().prefetch({items.openingStatement()}); // read before: not served once a write is held
        const qint64 before = conn().exchanges();
        conn().sendWithNext(QStringLiteral("1"), QStringLiteral("UPDATE item SET qty = 5 WHERE id = 1"));
        conn().sendWithNext(QStringLiteral("2"), QStringLiteral("UPDATE item SET qty = 6 WHERE id = 2"));
        conn().sendWithNext(QStringLiteral("1"), QStringLiteral("UPDATE item SET qty = 7 WHERE id = 1"));
        QCOMPARE(conn().exchanges(), before);
        QStringList sent;
        conn().setStatementObserver([&](const QString &sql) { sent << sql; });
        QString seen;
        if (next == QLatin1String("exec")) {
            QSqlQuery q = conn().exec(read);
            QVERIFY(q.next());
            seen = q.value(0).toString();
        } else if (next == QLatin1String("batch")) {
            seen = conn().batches().exec({read}).first().value(0, QStringLiteral("qty")).toString();
        } else if (next == QLatin1String("prefetch")) {
            conn().batches().prefetch({items.openingStatement()});
            items.refresh();
            seen = items.asString(QStringLiteral("qty"));
        } else if (next == QLatin1String("open")) {
            items.refresh();
            seen = items.asString(QStringLiteral("qty"));
        } else {
            Transaction t(conn());
            if (next == QLatin1String("transaction")) {
                seen = conn().batches().exec({read}).first().value(0, QStringLiteral("qty")).toString();
            } else {
                QSqlQuery q = conn().exec(read);
                QVERIFY(q.next());
                seen = q.value(0).toString();
            }
            t.commit();
        }
        conn().setStatementObserver({});
        QCOMPARE(seen, QStringLiteral("7,6,3"));
        QCOMPARE(conn().exchanges() - before, exchanges);
        QCOMPARE(sent.mid(0, 2),
                 (QStringList{QStringLiteral("UPDATE item SET qty = 7 WHERE id = 1"),
                              QStringLiteral("UPDATE item SET qty = 6 WHERE id = 2")}));
        if (next.startsWith(QLatin1String("transaction")))
            QCOMPARE(sent.value(2), QStringLiteral("START TRANSACTION"));
        QCOMPARE(conn().heldForNext(), QStringList());
        // Sent once: the next exchange is the caller's own.
        sent.clear();
        conn().setStatementObserver([&](const QString &sql) { sent << sql; });
        conn().execute(QStringLiteral("UPDATE item SET qty = 1 WHERE id = 1"));
        conn().setStatementObserver({});
        QCOMPARE(sent, QStringList{QStringLiteral("UPDATE item SET qty = 1 WHERE id = 1")});
    }

    // A held write the server refuses fails its exchange with its error,
    // running nothing after it, and is dropped: the exchanges after it run.
    // One that ran is not sent again when a statement after it fails. A lost
    // connection keeps them until it is opened again: they belonged to the
    // old session.
    void aHeldWriteIsSentOnceItRan_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("stillHeld");
        QTest::addColumn<QString>("qty");
        QTest::newRow("the held write fails")
            << QStringLiteral("UPDATE nothing SET qty = 5") << QStringLiteral("UPDATE item SET qty = 8 WHERE id = 3")
            << false << QStringLiteral("1,2,3");
        QTest::newRow("a statement after it fails")
            << QStringLiteral("UPDATE item SET qty = 5 WHERE id = 1") << QStringLiteral("UPDATE nothing SET qty = 8")
            << false << QStringLiteral("5,2,3");
        QTest::newRow("the connection is gone") << QStringLiteral("UPDATE item SET qty = 5 WHERE id = 1")
                                                << QStringLiteral("KILL") << true << QStringLiteral("1,2,3");
    }
    void aHeldWriteIsSentOnceItRan()
    {
        QFETCH(QString, held);
        QFETCH(QString, next);
        QFETCH(bool, stillHeld);
        QFETCH(QString, qty);
        Connection c(QStringLiteral("batch_held"));
        testdb::connect(c, m_shop->name());
        c.sendWithNext(QStringLiteral("held"), held);
        if (next == QLatin1String("KILL")) {
            QSqlQuery id = c.exec(QStringLiteral("SELECT CONNECTION_ID()")); // sends the held write: hold it again
            QVERIFY(id.next());
            c.sendWithNext(QStringLiteral("held"), held);
            conn().execute(QStringLiteral("UPDATE item SET qty = 1 WHERE id = 1"));
            conn().execute(QStringLiteral("KILL ") + id.value(0).toString());
            QTest::qWait(50);
            next = QStringLiteral("SELECT 1");
        }
        try {
            c.batches().exec({next});
            QFAIL("the exchange did not fail");
        } catch (const DbError &) { }
        QCOMPARE(c.heldForNext(), stillHeld ? QStringList{held} : QStringList());
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT GROUP_CONCAT(qty ORDER BY id) FROM item")).toString(), qty);
        if (c.isLost()) {
            testdb::connect(c, m_shop->name());
            QCOMPARE(c.heldForNext(), QStringList());
        }
        // Nothing left behind fails the next exchange.
        const qint64 before = c.statementsSent();
        QCOMPARE(c.batches().exec({QStringLiteral("SELECT 1")}).constFirst().rows.size(), 1);
        QCOMPARE(c.statementsSent() - before, qint64(1));
    }

    void transactionInItsBatches_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("firstAlone"); // the first statement sent alone, not in a batch
        QTest::addColumn<qint64>("exchanges");
        QTest::newRow("begun with a batch, committed with the last writes") << true << false << qint64(2);
        QTest::newRow("begun with a batch, rolled back") << false << false << qint64(3);
        QTest::newRow("begun with a statement sent alone, committed") << true << true << qint64(3);
    }
    void transactionInItsBatches()
    {
        QFETCH(bool, commit);
        QFETCH(bool, firstAlone);
        QFETCH(qint64, exchanges);
        const qint64 before = conn().exchanges();
        {
            Transaction t(conn());
            QVERIFY(conn().inTransaction());
            QCOMPARE(conn().exchanges(), before); // nothing sent yet
            const QString read = QStringLiteral("SELECT qty FROM item WHERE id = 1 FOR UPDATE");
            const int qty = firstAlone ? [&] {
                QSqlQuery q = conn().exec(read);
                return q.next() ? q.value(0).toInt() : -1;
            }()
                                       : conn().batches().exec({read}).first().value(0, QStringLiteral("qty")).toInt();
            QCOMPARE(qty, 1);
            const QStringList writes{QStringLiteral("UPDATE item SET qty = 7 WHERE id = 1"),
                                     QStringLiteral("INSERT INTO item (name, qty) VALUES ('x', 9)")};
            if (commit) {
                QList<StatementResult> w;
                t.commit(writes, {}, w);
                QCOMPARE(w.size(), 2);
                QCOMPARE(w[0].rowsAffected, qint64(1));
                QCOMPARE(w[1].lastInsertId.toInt(), 4);
                QVERIFY(!conn().inTransaction());
                QVERIFY(t.committed());
                t.commit(); // committed already: sends nothing
            } else {
                conn().batches().exec(writes);
                QCOMPARE(committedQty(), 1);
            } // not committed: rolled back here
        }
        QCOMPARE(conn().exchanges() - before, exchanges);
        QVERIFY(!conn().inTransaction());
        QCOMPARE(committedQty(), commit ? 7 : 1);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), commit ? 4 : 3);
        // The next transaction commits as usual.
        Transaction next(conn());
        conn().execute(QStringLiteral("UPDATE item SET qty = 8 WHERE id = 1"));
        next.commit();
        QCOMPARE(committedQty(), 8);
    }

    // A scope in which nothing was sent sends nothing to close, however
    // deep, and the next statement opens no transaction of its own.
    void aScopeThatSentNothingCostsNothing()
    {
        const qint64 before = conn().exchanges();
        {
            Transaction outer(conn());
            {
                Transaction inner(conn());
                QVERIFY(inner.joined());
                inner.commit();
            }
            Transaction rolledBack(conn());
            QVERIFY(rolledBack.rollback());
            outer.commit();
        }
        {
            Transaction dropped(conn());
        }
        QCOMPARE(conn().exchanges(), before);
        QVERIFY(!conn().inTransaction());
        QCOMPARE(
            conn().batches().exec({QStringLiteral("SELECT @@in_transaction")}).first().rows.value(0).value(0).toInt(),
            0);
    }

    void aFailedCommitBatchLeavesTheTransactionOpen()
    {
        Transaction t(conn());
        QList<StatementResult> ran;
        try {
            t.commit({QStringLiteral("UPDATE item SET qty = 5 WHERE id = 1"),
                      QStringLiteral("INSERT INTO nowhere VALUES (1)"),
                      QStringLiteral("UPDATE item SET qty = 6 WHERE id = 2")},
                     {}, ran);
            QFAIL("the batch went through");
        } catch (const DbError &e) {
            QCOMPARE(e.sql(), QStringLiteral("INSERT INTO nowhere VALUES (1)"));
        }
        // What ran before the failure, without the transaction's own start.
        QCOMPARE(ran.size(), 1);
        QCOMPARE(ran[0].rowsAffected, qint64(1));
        QVERIFY(conn().inTransaction());
        QVERIFY(!t.committed());
        QVERIFY(t.rollback());
        QCOMPARE(committedQty(), 1);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), 1);
    }

    void aJoinedScopeCommitsItsSavepointAndLeavesTheCommitToTheOuter()
    {
        Transaction outer(conn());
        {
            Transaction inner(conn());
            QVERIFY(inner.joined());
            QList<StatementResult> results;
            const qint64 before = conn().exchanges();
            // The outer scope's start, the savepoint, the write and its release.
            inner.commit({QStringLiteral("UPDATE item SET qty = 5 WHERE id = 1")}, {}, results);
            QCOMPARE(conn().exchanges() - before, qint64(1));
            QCOMPARE(results.size(), 1);
            QVERIFY(conn().inTransaction());
        }
        QCOMPARE(committedQty(), 1);
        QVERIFY(outer.rollback());
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), 1);
    }

    // Writes as one transaction scope and reads after it, in one exchange:
    // a refused write takes back every write (by the undo where the table
    // keeps each statement; only the scope's own inside a transaction of
    // the caller's), a refused read leaves the writes standing, and the
    // reads of a run that succeeded are held for the datasets.
    void writesInOneExchange_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("failing"); // -1: none; 0, 1: a write; 2: the read after
        for (const QString &engine : {QStringLiteral("InnoDB"), QStringLiteral("MyISAM")}) {
            for (const bool nested : {false, true}) {
                const QString scope = nested ? QStringLiteral(", inside a transaction") : QString();
                QTest::addRow("%s%s, all written", qPrintable(engine), qPrintable(scope)) << engine << nested << -1;
                QTest::addRow("%s%s, first write refused", qPrintable(engine), qPrintable(scope))
                    << engine << nested << 0;
                QTest::addRow("%s%s, second write refused", qPrintable(engine), qPrintable(scope))
                    << engine << nested << 1;
                QTest::addRow("%s%s, the read after refused", qPrintable(engine), qPrintable(scope))
                    << engine << nested << 2;
            }
        }
    }
    void writesInOneExchange()
    {
        QFETCH(QString, engine);
        QFETCH(bool, nested);
        QFETCH(int, failing);
        m_shop->run(QStringLiteral("ALTER TABLE item ENGINE = ") + engine);
        QStringList writes{QStringLiteral("UPDATE item SET qty = 100 WHERE id = 1"),
                           QStringLiteral("UPDATE item SET qty = 300 WHERE id = 3")};
        QStringList after{QStringLiteral("SELECT qty FROM item WHERE id = 1")};
        if (failing >= 0 && failing < 2)
            writes[failing] = QStringLiteral("UPDATE item SET nosuchcolumn = 1");
        else if (failing == 2)
            after[0] = QStringLiteral("SELECT nosuchcolumn FROM item");
        bool undone = false;
        Compensation c;
        c.tables = {QStringLiteral("item")};
        c.undo = [&] {
            undone = true;
            conn().execute(QStringLiteral("UPDATE item SET qty = 1 WHERE id = 1"));
        };
        std::optional<Transaction> outer;
        if (nested) {
            outer.emplace(conn());
            conn().execute(QStringLiteral("UPDATE item SET qty = 7 WHERE id = 2"));
        }
        const qint64 exchanges = conn().exchanges();
        QList<StatementResult> results;
        bool threw = false;
        try {
            writeAllOrNothing(conn(), writes, c, after, results);
        } catch (const DbError &) {
            threw = true;
        }
        const bool written = failing < 0 || failing == 2;
        const bool keeps = engine == QLatin1String("MyISAM");
        QCOMPARE(threw, failing >= 0);
        // Undone by statements where the rollback left changes: those of the
        // first write, or the caller's own before it (the server tells no
        // more than that the transaction holds some).
        QCOMPARE(undone, keeps && (failing == 1 || (nested && failing == 0)));
        // One exchange; a refused write adds the rollback (and the undo).
        QCOMPARE(conn().exchanges() - exchanges, qint64(written ? 1 : undone ? 3 : 2));
        QCOMPARE(results.size(), failing < 0 ? 3 : failing == 2 ? 2 : failing);
        if (failing < 0) {
            Query q(&conn());
            q.setSQL(after[0]);
            const qint64 before = conn().exchanges();
            q.open();
            QCOMPARE(conn().exchanges(), before);
            QCOMPARE(q.asInt(QStringLiteral("qty")), qint64(100));
        }
        QCOMPARE(conn().inTransaction(), nested);
        if (outer)
            outer->commit();
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), written ? 100 : 1);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), written ? 300 : 3);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 2")).toInt(), nested ? 7 : 2);
    }

    // A write whose last statements depend on what it read: the read opens
    // the transaction and the last writes go with the commit, two exchanges.
    // A refusal in either leaves nothing (rolled back, or undone by
    // statements where the table keeps each one); inside a caller's
    // transaction only the write's own work goes, and the caller commits.
    void writeInSteps_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("failing"); // -1: none; 0: in the first exchange; 1: in the last
        for (const QString &engine : {QStringLiteral("InnoDB"), QStringLiteral("MyISAM")})
            for (const bool nested : {false, true})
                for (const int failing : {-1, 0, 1})
                    QTest::addRow("%s%s, %s", qPrintable(engine), nested ? ", inside a transaction" : "",
                                  failing < 0        ? "all written"
                                      : failing == 0 ? "first exchange refused"
                                                     : "last refused")
                        << engine << nested << failing;
    }
    void writeInSteps()
    {
        QFETCH(QString, engine);
        QFETCH(bool, nested);
        QFETCH(int, failing);
        m_shop->run(QStringLiteral("ALTER TABLE item ENGINE = ") + engine);
        bool undone = false;
        Compensation c;
        c.tables = {QStringLiteral("item")};
        c.undo = [&] {
            undone = true;
            conn().batches().exec({QStringLiteral("DELETE FROM item WHERE name IN ('n', 'm')"),
                                   QStringLiteral("UPDATE item SET qty = 2 WHERE id = 2")});
        };
        std::optional<Transaction> outer;
        if (nested) {
            outer.emplace(conn());
            conn().execute(QStringLiteral("UPDATE item SET qty = 7 WHERE id = 3"));
        }
        const qint64 exchanges = conn().exchanges();
        bool threw = false;
        try {
            const qint64 total = writeAllOrNothing(conn(), c, [&](Transaction &t) {
                const QList<StatementResult> first = conn().batches().exec(
                    {QStringLiteral("INSERT INTO item (name, qty) VALUES ('n', 5)"),
                     failing == 0 ? QStringLiteral("SELECT nosuchcolumn FROM item")
                                  : QStringLiteral("SELECT SUM(qty) AS total FROM item WHERE id <= 2")});
                const qint64 newId = first.at(0).lastInsertId.toLongLong();
                const qint64 sum = first.at(1).value(0, QStringLiteral("total")).toLongLong();
                QList<StatementResult> last;
                t.commit({QStringLiteral("UPDATE item SET qty = %1 WHERE id = 2").arg(sum),
                          failing == 1 ? QStringLiteral("UPDATE item SET nosuchcolumn = 1")
                                       : QStringLiteral("UPDATE item SET name = 'm' WHERE id = %1").arg(newId)},
                         {}, last);
                return sum;
            });
            QCOMPARE(total, qint64(3));
        } catch (const DbError &) {
            threw = true;
        }
        const bool keeps = engine == QLatin1String("MyISAM");
        QCOMPARE(threw, failing >= 0);
        QCOMPARE(undone, keeps && failing >= 0);
        QCOMPARE(conn().exchanges() - exchanges,
                 qint64(failing < 0 ? 2 : 2 + (failing == 1 ? 1 : 0) + (undone ? 1 : 0)));
        QCOMPARE(conn().inTransaction(), nested);
        if (outer)
            outer->commit();
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), failing < 0 ? 4 : 3);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 2")).toInt(), failing < 0 ? 3 : 2);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), nested ? 7 : 3);
    }
};

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
