// The connection's own rules against the real server: transactions joined by
// savepoints, rollbacks that non-transactional tables survive, the schema
// read once when connecting, typed text checked against the real columns.
#include "common/testdb.h"
#include "db/query.h"
#include "db/transaction.h"
#include "db/typedtext.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace kzo::db;

namespace {

// Each test gets this schema fresh in init. ledger is transactional and plain is not, so rollbacks
// can be told apart. narrow has no primary key and two rows, Anna and Bert, and its name column is
// ten utf8mb3 characters. figures has one column for each kind of number check.
const char *kFixture = R"SQL(
CREATE TABLE ledger (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(20)) ENGINE=InnoDB;
CREATE TABLE plain (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(20)) ENGINE=MyISAM;
CREATE TABLE narrow (name VARCHAR(10) CHARACTER SET utf8mb3 NOT NULL, note TEXT CHARACTER SET utf8mb3 NULL,
                     wide VARCHAR(10) CHARACTER SET utf8mb4 NULL) ENGINE=MyISAM;
INSERT INTO narrow (name, note, wide) VALUES ('Anna', 'x', 'y'), ('Bert', 'x', 'y');
CREATE TABLE figures (price DECIMAL(8,2) NULL, stock INT UNSIGNED NULL, flag TINYINT NULL, ratio DOUBLE NULL,
                      code VARCHAR(10) NULL) ENGINE=MyISAM;
)SQL";

} // namespace

// Each slot runs against a database created in init and dropped in cleanup, so rows written by one
// test never reach the next.
class TestConnection : public QObject
{
    Q_OBJECT

    QString m_name;
    // Owned by the test: created in init and deleted in cleanup.
    Connection *m_conn = nullptr;
    // Every statement the observer reports. It is cleared before connecting, so it also holds the
    // statements sent while connecting.
    QStringList m_sent;

    // The commands the server's general log holds of one connection, each
    // with its text ("Query\tSELECT ...").
    static QStringList loggedCommands(const QString &logFile, qint64 connectionId)
    {
        // An unreadable log gives one line naming the file, not an empty list, so the caller's
        // count check fails instead of seeing no commands.
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read ") + logFile};
        // Group 1 is the connection id and group 2 the command with its text; the date and time in
        // front are optional.
        static const QRegularExpression entry(QStringLiteral("^(?:\\d{6}\\s+\\d{1,2}:\\d{2}:\\d{2})?\\s+(\\d+) (.*)$"));
        QStringList commands;
        // Lines that match no entry belong to the last entry line, so they inherit this flag.
        bool ours = false;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) {
                // Every entry line resets the flag, so another connection's entry stops lines
                // being added to ours.
                ours = m.captured(1).toLongLong() == connectionId;
                if (ours)
                    commands << m.captured(2);
            } else if (ours && !commands.isEmpty()) {
                commands.last() += QLatin1Char('\n') + line; // a statement of several lines
            }
        }
        return commands;
    }

    // Counts through m_conn, so it sees what that connection sees, including rows of a transaction
    // it still holds open.
    qint64 count(const QString &table)
    {
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) always returns one row, so the result of next() is not checked.
        q.next();
        return q.value(0).toLongLong();
    }

private Q_SLOTS:
    // The database and fixture must exist before the Connection, since the schema is read while
    // connecting. The observer is set before connecting so that statements sent during connecting
    // are recorded.
    void init()
    {
        m_name = testdb::createEmpty(QStringLiteral("c"));
        testdb::run(m_name, QString::fromLatin1(kFixture));
        m_conn = new Connection(m_name);
        m_sent.clear();
        m_conn->setStatementObserver([this](const QString &s) { m_sent << s; });
        testdb::connect(*m_conn, m_name);
    }
    // The connection is closed before its database is dropped.
    void cleanup()
    {
        delete m_conn;
        m_conn = nullptr;
        testdb::drop(m_name);
    }

    void innerScopeFailsAndTheOuterStandsAsAWhole_data()
    {
        QTest::addColumn<bool>("outerCommits");
        QTest::newRow("outer commits") << true;
        QTest::newRow("outer rolls back") << false;
    }
    // The inner scope fails on the missing table and is unwound without a commit, so only 'inner'
    // is lost while the outer transaction stays open. With a commit the ledger reads "outer
    // before|outer after|inner kept"; without one it reads nothing.
    void innerScopeFailsAndTheOuterStandsAsAWhole()
    {
        QFETCH(bool, outerCommits);
        {
            kzo::db::Transaction outer(*m_conn);
            QVERIFY(!outer.joined());
            m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('outer before')"));
            try {
                kzo::db::Transaction inner(*m_conn);
                QVERIFY(inner.joined());
                m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('inner')"));
                // The table nowhere does not exist, so this throws DbError and the inner commit is
                // never reached.
                m_conn->execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
                inner.commit();
                QFAIL("the inner scope should have failed");
            } catch (const DbError &) { }
            QVERIFY(m_conn->inTransaction());
            m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('outer after')"));
            {
                // A scope joined after the failure still works, but its rows stand or fall with
                // the outer scope.
                kzo::db::Transaction committedInner(*m_conn);
                m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('inner kept')"));
                committedInner.commit();
            }
            // Leaving the scope without this commit must undo every row, as the final comparison
            // expects.
            if (outerCommits)
                outer.commit();
        }
        QVERIFY(!m_conn->inTransaction());
        // GROUP_CONCAT over no rows gives NULL, which reads as a null QString and so matches
        // QString() in the rollback row.
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT GROUP_CONCAT(what ORDER BY id SEPARATOR '|') FROM ledger"));
        q.next();
        QCOMPARE(q.value(0).toString(),
                 outerCommits ? QStringLiteral("outer before|outer after|inner kept") : QString());
    }

    // A joined scope's commit is no commit: the outer rollback removes both 'first' and 'second',
    // leaving 0 rows.
    void aScopeOpenedInAnOpenTransactionCommitsNothing()
    {
        kzo::db::Transaction outer(*m_conn);
        m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('first')"));
        {
            kzo::db::Transaction second(*m_conn);
            QVERIFY(second.joined());
            m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('second')"));
            second.commit();
        }
        // Nothing was committed by the second scope: the outer one still decides.
        QVERIFY(outer.rollback());
        QCOMPARE(count(QStringLiteral("ledger")), 0);
    }

    void rollbackSaysWhatNonTransactionalTablesKept_data()
    {
        QTest::addColumn<bool>("plainTable");
        QTest::addColumn<bool>("savepoint");
        QTest::newRow("InnoDB only") << false << false;
        QTest::newRow("MyISAM written") << true << false;
        QTest::newRow("MyISAM written in a savepoint") << true << true;
    }
    // The InnoDB row is always undone. A MyISAM row survives, and then rollback() returns false
    // and lastRollbackIncomplete() is true.
    void rollbackSaysWhatNonTransactionalTablesKept()
    {
        QFETCH(bool, plainTable);
        QFETCH(bool, savepoint);
        kzo::db::Transaction outer(*m_conn);
        // Optional, so the inner scope exists only in savepoint rows. It is emplaced after outer
        // so that it joins it, and it is destroyed before outer.
        std::optional<kzo::db::Transaction> inner;
        if (savepoint)
            inner.emplace(*m_conn);
        m_conn->execute(QStringLiteral("INSERT INTO ledger (what) VALUES ('a')"));
        if (plainTable)
            m_conn->execute(QStringLiteral("INSERT INTO plain (what) VALUES ('a')"));
        // Rolls back the innermost scope; in savepoint rows the outer transaction stays open until
        // the function ends.
        const bool complete = savepoint ? inner->rollback() : outer.rollback();
        QCOMPARE(complete, !plainTable);
        QCOMPARE(m_conn->lastRollbackIncomplete(), plainTable);
        // In savepoint rows this count runs while the outer transaction is open. The MyISAM row
        // counts as 1 either way, since no rollback touches it.
        QCOMPARE(count(QStringLiteral("plain")), plainTable ? 1 : 0);
    }

    void theSchemaIsReadOnceWhenConnecting()
    {
        // Connecting in init cost exactly one exchange, and the schema was read in it once.
        QCOMPARE(m_conn->exchanges(), 1);
        QCOMPARE(m_sent.filter(QStringLiteral("information_schema.COLUMNS")).size(), 1);
        // A snapshot; if any lookup below sent a statement, m_sent would grow past it.
        const qsizetype sent = m_sent.size();
        // "LEDGER" finds ledger, so table lookup ignores case.
        QCOMPARE(m_conn->schema().tableInfo(QStringLiteral("LEDGER")).engine, QStringLiteral("InnoDB"));
        QVERIFY(m_conn->schema().transactional({QStringLiteral("ledger")}));
        // One MyISAM table makes the whole set non-transactional.
        QVERIFY(!m_conn->schema().transactional({QStringLiteral("ledger"), QStringLiteral("plain")}));
        const TableInfo &n = m_conn->schema().tableInfo(QStringLiteral("narrow"));
        QVERIFY(n.primaryKey.isEmpty());
        QCOMPARE(n.column(QStringLiteral("name"))->charset, QStringLiteral("utf8mb3"));
        // 10 is the character count from VARCHAR(10), not a byte count.
        QCOMPARE(n.column(QStringLiteral("name"))->maxChars, 10);
        QVERIFY(!n.column(QStringLiteral("name"))->nullable);
        QVERIFY(m_conn->schema().hasTable(QStringLiteral("plain")));
        QCOMPARE(m_sent.size(), sent);
        QVERIFY(!m_conn->schema().hasTable(QStringLiteral("absent")));
    }

    // Opening costs the connect and nothing more: the layer's own first
    // statements and the caller's first reads go ahead of the connection's
    // first exchange, whatever it is. The server's general log shows them
    // and that exchange's own statement as one text, with no character set
    // or prepared statement of the driver's own before it. The first reads'
    // results wait for their readers past the event loop, until a write.
    void openingSendsNothingAndTheFirstExchangeCarriesTheFirstReads()
    {
        // Opened on init's database but not connected through testdb::connect. The reads are
        // handed to open so that they travel with the first exchange.
        Connection c(QStringLiteral("first"));
        const QStringList reads{QStringLiteral("SELECT name FROM narrow ORDER BY name"),
                                QStringLiteral("SELECT COUNT(*) AS n FROM plain")};
        testdb::open(c, m_name, reads);
        QCOMPARE(c.exchanges(), 0);
        QVERIFY(!c.isSetUp());
        // Neither quoting nor the fits check starts an exchange, as the count after them shows.
        QCOMPARE(c.quote(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'")); // the same in every mode
        QVERIFY(fits(c, QStringLiteral("narrow"), QStringLiteral("name"), QStringLiteral("Anna")));
        QCOMPARE(c.exchanges(), 0);

        // Column 0 is the connection id, 1 and 2 say whether and where the general log is kept,
        // and 3 and 4 show the character sets that setup chose.
        QSqlQuery q = c.exec(QStringLiteral("SELECT CONNECTION_ID(), @@general_log, @@general_log_file, "
                                            "@@character_set_client, @@character_set_results"));
        QCOMPARE(c.exchanges(), 1);
        QVERIFY(c.isSetUp());
        QVERIFY(q.next());
        // Both are utf8mb4, so the setup took effect within this same single exchange.
        QCOMPARE(q.value(3).toString(), QStringLiteral("utf8mb4"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("utf8mb4"));
        // The schema came in that same exchange, since the count is still 1.
        QCOMPARE(c.schema().tableInfo(QStringLiteral("narrow")).columns.size(), 3);
        // Runs the event loop once; the held read results must survive it.
        QTest::qWait(0);
        Query names(&c);
        names.setSQL({reads.first()});
        // Served from the held results: the count stays at 1 and both Anna and Bert come back.
        names.open();
        QCOMPARE(c.exchanges(), 1);
        QCOMPARE(names.recordCount(), 2);
        QVERIFY(c.batches().holds(reads.last()));
        // A write discards the read results still held.
        c.execute(QStringLiteral("INSERT INTO plain (what) VALUES ('a')"));
        QVERIFY(!c.batches().holds(reads.last()));

        // The checks above run even without a log; only the log checks are skipped.
        if (q.value(1).toInt() != 1)
            QSKIP("The server keeps no general log");
        const QStringList commands = loggedCommands(q.value(2).toString(), q.value(0).toLongLong());
        // Three commands: the connect; one query text with SET NAMES, the held read and this
        // exchange's select; and then the insert.
        QCOMPARE(commands.size(), 3);
        QVERIFY2(commands.at(0).startsWith(QLatin1String("Connect")), qPrintable(commands.join('\n')));
        QVERIFY2(commands.at(1).startsWith(QLatin1String("Query\tSET NAMES utf8mb4;")), qPrintable(commands.at(1)));
        QVERIFY(commands.at(1).contains(reads.last()));
        QVERIFY(commands.at(1).contains(QLatin1String("CONNECTION_ID()")));
        QVERIFY(commands.at(2).contains(QLatin1String("INSERT INTO plain")));
    }

    // What the first exchange carries can fail it: a first read the server
    // refuses fails that exchange once and is dropped (its reader meets the
    // error again); a schema that cannot be chosen fails it and every one
    // after it with the server's message, nothing else known.
    void theFirstExchangeFailsWithWhatItCarries()
    {
        Connection d(QStringLiteral("failing"));
        // The first read names a missing table, so the server refuses it; the second is valid.
        testdb::open(d, m_name, {QStringLiteral("SELECT nothing FROM absent"), QStringLiteral("SELECT 2")});
        QVERIFY(d.isOpen());
        // The refused read fails this first exchange, yet setup and the schema read completed in
        // it.
        QVERIFY_THROWS_EXCEPTION(DbError, d.exec(QStringLiteral("SELECT 1")));
        QVERIFY(d.isSetUp());
        QCOMPARE(d.schema().tableInfo(QStringLiteral("narrow")).columns.size(), 3);
        // The valid read was dropped too, not kept for a later reader.
        QVERIFY(!d.batches().holds(QStringLiteral("SELECT 2")));
        const qint64 sent = d.statementsSent();
        QSqlQuery one = d.exec(QStringLiteral("SELECT 1"));
        // The next exchange sends exactly one statement: nothing from the failed exchange is sent
        // again.
        QCOMPARE(d.statementsSent() - sent, 1);
        QVERIFY(one.next());

        Connection other(QStringLiteral("noschema"));
        // Opening a missing database still succeeds, because opening sends nothing.
        testdb::open(other, m_name + QStringLiteral("_absent"));
        QVERIFY(other.isOpen());
        // Two attempts show that the failure repeats and that setup never completes.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                other.exec(QStringLiteral("SELECT 1"));
                QFAIL("an exchange without a schema went through");
            } catch (const DbError &e) {
                QVERIFY2(e.message().contains(m_name + QStringLiteral("_absent")), qPrintable(e.message()));
            }
            QVERIFY(!other.isSetUp());
        }
    }

    void typedTextIsCheckedAgainstTheColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // a part of the message; empty: accepted
        // "Zoë Müller" is 10 characters but 12 UTF-8 bytes, and it fits because the limit counts
        // characters.
        QTest::newRow("fits") << "name" << QStringLiteral("Zoë Müller") << "";
        // The emoji takes 4 bytes in UTF-8, which utf8mb3 cannot store.
        QTest::newRow("4-byte character on utf8mb3") << "name" << QStringLiteral("Hi \U0001F600") << "cannot store";
        QTest::newRow("4-byte character on utf8mb4") << "wide" << QStringLiteral("Hi \U0001F600") << "";
        // 11 characters against a limit of 10.
        QTest::newRow("one character too long") << "name" << QStringLiteral("abcdefghijk") << "at most 10";
        // A TEXT column's limit is in bytes, 65535 of them, and 70000 single-byte characters pass
        // it.
        QTest::newRow("text column in bytes") << "note" << QString(70000, QLatin1Char('x')) << "too long";
    }
    // refusal gives the reason as text, empty when accepted, and checkText throws DbError for the
    // same input. An accepted text is also inserted to show the server takes it.
    void typedTextIsCheckedAgainstTheColumn()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const QString why =
            kzo::db::refusal(*m_conn, QStringLiteral("narrow"), column, text, QStringLiteral("Client name"));
        if (refusal.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            // name is NOT NULL, so it always gets 'ok'; in the name row the text goes to note
            // instead.
            m_conn->execute(
                QStringLiteral("INSERT INTO narrow (name, %1) VALUES ('ok', %2)")
                    .arg(column == QLatin1String("name") ? QStringLiteral("note") : column, m_conn->quote(text)));
            return;
        }
        QVERIFY2(why.contains(refusal) && why.contains(QLatin1String("\"Client name\"")), qPrintable(why));
        QVERIFY_THROWS_EXCEPTION(
            DbError, kzo::db::checkText(*m_conn, QStringLiteral("narrow"), column, text, QStringLiteral("x")));
    }

    void typedNumbersAreCheckedAgainstTheColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("notNegative");
        QTest::addColumn<QString>("stored");  // what the column then holds; empty: refused
        QTest::addColumn<QString>("refusal"); // a part of the message
        // Spaces are trimmed, and DECIMAL(8,2) stores two decimals: 12.5 becomes 12.50.
        QTest::newRow("decimal as typed") << "price" << QVariant(QStringLiteral(" 12.5 ")) << false << "12.50"
                                          << "";
        QTest::newRow("decimal comma") << "price" << QVariant(QStringLiteral("12,5")) << false << "12.50"
                                       << "";
        // 3.1000 has trailing zeros beyond two decimals but is not refused; it is stored as 3.10.
        QTest::newRow("trailing zeros are no decimals")
            << "price" << QVariant(QStringLiteral("3.1000")) << false << "3.10"
            << "";
        // The inexact double 0.1 passes and is stored as 0.10.
        QTest::newRow("a double as it is") << "price" << QVariant(0.1) << false << "0.10"
                                           << "";
        QTest::newRow("largest decimal") << "price" << QVariant(QStringLiteral("999999.99")) << false << "999999.99"
                                         << "";
        // DECIMAL(8,2) leaves six digits before the point, so 999999.99 is the largest and 1000000
        // is refused.
        QTest::newRow("decimal too large") << "price" << QVariant(QStringLiteral("1000000")) << false << ""
                                           << "between -999999.99 and 999999.99";
        QTest::newRow("too many decimals") << "price" << QVariant(QStringLiteral("1.005")) << false << ""
                                           << "at most 2";
        // Sign::NotNegative refuses -1 even though price is a signed column.
        QTest::newRow("negative price") << "price" << QVariant(QStringLiteral("-1")) << true << ""
                                        << "negative";
        QTest::newRow("not a number") << "price" << QVariant(QStringLiteral("abc")) << false << ""
                                      << "\"abc\"";
        QTest::newRow("empty") << "price" << QVariant(QString()) << false << ""
                               << "needs a number";
        // An unsigned column refuses a negative even with Sign::Any.
        QTest::newRow("unsigned column") << "stock" << QVariant(QStringLiteral("-3")) << false << ""
                                         << "negative";
        QTest::newRow("integer column, fraction") << "stock" << QVariant(QStringLiteral("2.5")) << false << ""
                                                  << "whole number";
        // 4294967295 is 2^32 - 1, the largest INT UNSIGNED.
        QTest::newRow("unsigned int at its end")
            << "stock" << QVariant(QStringLiteral("4294967295")) << false << "4294967295"
            << "";
        QTest::newRow("unsigned int past its end") << "stock" << QVariant(QStringLiteral("4294967296")) << false << ""
                                                   << "between 0 and 4294967295";
        // 200 is passed as an int, not text, and is still checked against the signed TINYINT
        // range.
        QTest::newRow("tinyint range") << "flag" << QVariant(200) << false << ""
                                       << "between -128 and 127";
        QTest::newRow("double") << "ratio" << QVariant(QStringLiteral("-0.25")) << false << "-0.25"
                                << "";
        // Text columns take no number check at all.
        QTest::newRow("number in a text column") << "code" << QVariant(QStringLiteral("1e3")) << false << ""
                                                 << "must be a number";
    }
    void typedNumbersAreCheckedAgainstTheColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, notNegative);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        const Sign sign = notNegative ? Sign::NotNegative : Sign::Any;
        const QString why =
            kzo::db::numberRefusal(*m_conn, QStringLiteral("figures"), column, value, QStringLiteral("Price"), sign);
        if (stored.isEmpty()) {
            QVERIFY2(why.contains(refusal) && why.contains(QLatin1String("\"Price\"")), qPrintable(why));
            QVERIFY_THROWS_EXCEPTION(
                DbError,
                kzo::db::checkNumber(*m_conn, QStringLiteral("figures"), column, value, QStringLiteral("Price"), sign));
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The accepted value is written through numberText and read back, so the server's own
        // rendering is compared with stored.
        m_conn->execute(QStringLiteral("INSERT INTO figures (%1) VALUES (%2)").arg(column, numberText(value)));
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT %1 FROM figures").arg(column));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }

    // An emoji cannot equal anything in a utf8mb3 column. These literals must make the query find
    // no row rather than raise a server error, for both = and LIKE.
    void comparingUnstorableTextFindsNothingWithoutAnError()
    {
        const QString emoji = QStringLiteral("Anna\U0001F600");
        QSqlQuery q = m_conn->exec(
            QStringLiteral("SELECT COUNT(*) FROM narrow WHERE name = %1 OR name LIKE %2")
                .arg(kzo::db::quoteFor(*m_conn, QStringLiteral("narrow"), QStringLiteral("name"), emoji),
                     kzo::db::quoteLikeFor(*m_conn, QStringLiteral("narrow"), QStringLiteral("name"), emoji)));
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
        QSqlQuery found = m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM narrow WHERE name LIKE %1")
                                           .arg(kzo::db::quoteLikeFor(*m_conn, QStringLiteral("narrow"),
                                                                      QStringLiteral("name"), QStringLiteral("nn"))));
        found.next();
        QCOMPARE(found.value(0).toInt(), 1);
    }

    void aDeclaredKeyWritesATableWithoutOne()
    {
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT name, note FROM narrow ORDER BY name"));
        q.open();
        // Edits the first row in name order, Anna.
        q.edit();
        q.setValue(QStringLiteral("note"), QStringLiteral("changed"));
        // narrow has no primary key, so the update has nothing to find its row by and is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        // Drops the refused edit so it can be made again once a key is declared.
        q.cancel();
        q.setKeyFields({QStringLiteral("name")});
        q.edit();
        q.setValue(QStringLiteral("note"), QStringLiteral("changed"));
        q.post();
        QSqlQuery r = m_conn->exec(QStringLiteral("SELECT GROUP_CONCAT(note ORDER BY name) FROM narrow"));
        r.next();
        // Only Anna's note changed; Bert's keeps x.
        QCOMPARE(r.value(0).toString(), QStringLiteral("changed,x"));
    }
};

// Runs without a GUI application object. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
