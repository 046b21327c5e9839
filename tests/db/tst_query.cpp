// The data-access layer against the real server: FilterSQL, parameters,
// master/detail, writing rows, locate, quoting, errors, paging and the
// connection's own rules. Each test has a fresh database with a small
// fixture of its own.
#include "common/testdb.h"
#include "db/command.h"
#include "db/datasetmodel.h"
#include "db/query.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace kzo::db;

namespace {

// Heads 1 and 2 differ only in the case of their name. Head 4 has a price with eleven integer
// digits and five decimals, and head 5 has a NULL price. Lines exist for heads 1, 3 and 4, and
// labels for heads 1 and 3. No fixture insert sets flag, so it takes the server default.
const char *kFixture = R"SQL(
CREATE TABLE head (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), grp INT,
                   price DECIMAL(20,5), flag CHAR(1) NOT NULL DEFAULT 'N') ENGINE=InnoDB;
CREATE TABLE line (line_id INT AUTO_INCREMENT PRIMARY KEY, head_id INT, sku VARCHAR(64), qty INT) ENGINE=InnoDB;
CREATE TABLE label (head_id INT PRIMARY KEY, label VARCHAR(40)) ENGINE=InnoDB;
INSERT INTO head (id, name, grp, price) VALUES
  (1, 'Apple', 1, 1.50), (2, 'apple', 1, 2.25), (3, 'Banana', 2, 3.00), (4, 'Cherry', 2, 12345678901.12345),
  (5, 'Date', 3, NULL);
INSERT INTO line (head_id, sku, qty) VALUES (1, 'A-1', 1), (1, 'A-2', 2), (3, 'B-1', 5), (4, 'C-1', 7);
INSERT INTO label VALUES (1, 'red'), (3, 'yellow');
)SQL";

// Collects one column of every held row as integers, in the dataset's current row order. A closed
// dataset gives an empty list, because recordCount is 0 then.
QList<qint64> ids(Dataset &d, const QString &field = QStringLiteral("id"))
{
    QList<qint64> out;
    for (int r = 0; r < d.recordCount(); ++r)
        out << Dataset::toInt(d.valueAt(r, d.fieldIndex(field)));
    return out;
}

} // namespace

class TestQuery : public QObject
{
    Q_OBJECT

    QStringList m_sent;

private Q_SLOTS:
    // Every test gets a new database with the fixture and a connection of its own. The observer
    // records every statement that connection sends, so tests can count statements or read their
    // text.
    void init()
    {
        const QString name = testdb::createEmpty(QStringLiteral("q"));
        testdb::run(name, QString::fromLatin1(kFixture));

        m_name = name;
        m_conn = new Connection(name);
        testdb::connect(*m_conn, name);
        m_sent.clear();
        m_conn->setStatementObserver([this](const QString &s) { m_sent << s; });
    }
    void cleanup()
    {
        // The connection goes before the database is dropped, and m_conn is reset so no later use
        // reaches a deleted object.
        delete m_conn;
        m_conn = nullptr;
        testdb::drop(m_name);
    }

    void filterPlacement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<qint64>>("expected");
        using L = QList<qint64>;
        // The rows check where the filter lands in the statement: as a new WHERE, after an
        // existing where, or before ORDER BY and GROUP BY, across line breaks too.
        QTest::newRow("no where") << "SELECT * FROM head"
                                  << "grp = 2" << L{3, 4};
        QTest::newRow("where") << "SELECT * FROM head where grp < 3"
                               << "name like 'a%'" << L{1, 2};
        // The filter must be bracketed and ANDed. Unbracketed, grp = 1 or grp = 2 and id > 2 would
        // return heads 1 to 4, while the expected result is only 3 and 4.
        QTest::newRow("where with or") << "SELECT * FROM head where grp = 1 or grp = 2"
                                       << "id > 2" << L{3, 4};
        QTest::newRow("order by") << "SELECT * FROM head order by id desc"
                                  << "grp = 1" << L{2, 1};
        // The filter must go before GROUP BY. Prices above 2 belong to heads 2, 3 and 4, so only
        // groups 1 and 2 remain, and the NULL price of head 5 drops group 3.
        QTest::newRow("group by") << "SELECT grp AS id, count(*) AS n FROM head group by grp order by grp"
                                  << "price > 2" << L{1, 2};
        // Heads outside grp 3 that have a label are 1 and 3, and the filter has to be placed ahead
        // of the ORDER BY on the following line.
        QTest::newRow("join, where, order")
            << "SELECT head.id, label FROM head\nleft join label on (head.id = label.head_id)\n"
               "where grp <> 3\norder by head.id"
            << "label is not null" << L{1, 3};
    }
    void filterPlacement()
    {
        QFETCH(QString, sql);
        QFETCH(QString, filter);
        QFETCH(QList<qint64>, expected);
        Query q(m_conn);
        q.setSQL(sql);
        q.setFilterSQL(filter);
        q.open();
        QCOMPARE(ids(q), expected);
        // Removing the condition brings every row back.
        q.setFilterSQL(QString());
        // Clearing the filter on an open query re-runs it at once, so more rows come back than the
        // filtered count.
        QVERIFY(q.recordCount() > expected.size());
    }

    void filterOnlyChangesWhenTextDiffers()
    {
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head"));
        q.setFilterSQL(QStringLiteral("grp = 1")); // closed: only stored
        QVERIFY(m_sent.isEmpty());
        QVERIFY(!q.isOpen());
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(m_sent.size(), 1);
        q.setFilterSQL(QStringLiteral("  grp = 1 ")); // equal but for blanks
        QCOMPARE(m_sent.size(), 1);
        q.setFilterSQL(QStringLiteral("grp = 2")); // differs: re-runs
        QCOMPARE(m_sent.size(), 2);
        QCOMPARE(ids(q), (QList<qint64>{3, 4}));
        // The sent text shows the condition joined in brackets after WHERE.
        QVERIFY(m_sent.last().contains(QStringLiteral("WHERE (grp = 2)")));
    }

    void refusedConditionLeavesItReopenable_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QList<qint64>>("rows");
        QTest::newRow("an empty condition") << QString() << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("another condition") << QStringLiteral("grp = 2") << QList<qint64>{3, 4};
    }
    void refusedConditionLeavesItReopenable()
    {
        QFETCH(QString, next);
        QFETCH(QList<qint64>, rows);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head ORDER BY id"));
        q.open();
        // A condition the server refuses throws and leaves the query closed rather than open on
        // stale rows.
        QVERIFY_THROWS_EXCEPTION(DbError, q.setFilterSQL(QStringLiteral("no_such_column = 1")));
        QVERIFY(!q.isOpen());
        // The same refused text asks the server again rather than doing nothing.
        const qsizetype sent = m_sent.size();
        QVERIFY_THROWS_EXCEPTION(DbError, q.setFilterSQL(QStringLiteral("no_such_column = 1")));
        QCOMPARE(m_sent.size(), sent + 1);
        // Whatever condition comes next, even an empty one, opens the query again.
        q.setFilterSQL(next);
        QVERIFY(q.isOpen());
        QCOMPARE(ids(q), rows);
    }

    void parametersAndReplacedText()
    {
        Query q(m_conn);
        // The lines of the list are joined into one statement. Parameter names match regardless of
        // case: GRP binds :grp and name binds :Name.
        q.setSQL(
            QStringList{QStringLiteral("SELECT * FROM head"), QStringLiteral("where grp = :grp and name <> :Name")});
        q.setParam(QStringLiteral("GRP"), 1);
        q.setParam(QStringLiteral("name"), QStringLiteral("x"));
        q.open();
        QCOMPARE(ids(q), (QList<qint64>{1, 2}));
        // A new text takes effect at the next refresh; parameters stay.
        q.clearSQL();
        q.addSQL(QStringLiteral("SELECT * FROM head where grp = :grp + 1"));
        // The old rows are still held, because setting a new text did not re-run the query.
        QCOMPARE(q.recordCount(), 2);
        q.refresh();
        // :grp keeps its value 1 across the new text, so grp = 1 + 1 returns heads 3 and 4.
        QCOMPARE(ids(q), (QList<qint64>{3, 4}));
        // An unset parameter is NULL.
        q.setSQL(QStringLiteral("SELECT * FROM head where price <=> :nothing"));
        q.refresh();
        QCOMPARE(ids(q), (QList<qint64>{5}));
    }

    void closedDatasetHasNoRows()
    {
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head"));
        QCOMPARE(q.recordCount(), 0);
        q.open();
        QCOMPARE(q.recordCount(), 5);
        q.close();
        // Closing drops the held rows, and the count goes back to 0.
        QCOMPARE(q.recordCount(), 0);
    }

    void masterDetail()
    {
        Query master(m_conn);
        master.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        Query byCondition(m_conn);
        byCondition.setSQL(QStringLiteral("SELECT * FROM line order by line_id"));
        // The same link is set up in two ways. byCondition's text never mentions head_id, while
        // byParam names it as a parameter. Both must return the same rows at every move.
        byCondition.setMaster(&master, {QStringLiteral("id")}, {QStringLiteral("head_id")});
        Query byParam(m_conn);
        byParam.setSQL(QStringLiteral("SELECT * FROM line where head_id = :head_id"));
        byParam.setMaster(&master, {QStringLiteral("id")}, {QStringLiteral("head_id")});

        // Before the master has a row both details are empty.
        byCondition.open();
        byParam.open();
        QCOMPARE(byCondition.recordCount(), 0);
        QCOMPARE(byParam.recordCount(), 0);

        master.open();
        QCOMPARE(byCondition.recordCount(), 2);
        QCOMPARE(byParam.recordCount(), 2);
        master.next(); // id 2: no lines
        QCOMPARE(byCondition.recordCount(), 0);
        QCOMPARE(byParam.recordCount(), 0);
        QVERIFY(master.locate(QStringLiteral("id"), 4));
        QCOMPARE(byCondition.asString(QStringLiteral("sku")), QStringLiteral("C-1"));
        QCOMPARE(byParam.asString(QStringLiteral("sku")), QStringLiteral("C-1"));
        // The last statement sent carries the master's current key, 4.
        QVERIFY(m_sent.last().contains(QStringLiteral("head_id = 4")));

        // A master without a current row empties the detail without a statement.
        master.setFilterSQL(QStringLiteral("id > 100"));
        // The count is taken after the master has re-run, so the check below sees any statement
        // the details might send.
        const int sent = m_sent.size();
        QCOMPARE(master.recordCount(), 0);
        QCOMPARE(byCondition.recordCount(), 0);
        QCOMPARE(byParam.recordCount(), 0);
        QCOMPARE(m_sent.size(), sent);
    }

    // A detail whose re-read fails while its master moves: the failure is
    // reported, never thrown through the master's signal, the detail holds
    // no rows of another master row, and the master's other followers still
    // follow.
    void detailFailureIsReportedNotThrown_data()
    {
        QTest::addColumn<QString>("move");
        // Each row moves the master in a different way that makes the details re-read.
        QTest::newRow("next") << "next";
        QTest::newRow("locate") << "locate";
        QTest::newRow("setRecNo") << "setRecNo";
        QTest::newRow("posted link value") << "post";
        QTest::newRow("master refresh") << "refresh";
    }
    void detailFailureIsReportedNotThrown()
    {
        QFETCH(QString, move);
        Query master(m_conn);
        master.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        Query failing(m_conn);
        failing.setSQL(QStringLiteral("SELECT * FROM line order by line_id"));
        failing.setMaster(&master, {QStringLiteral("id")}, {QStringLiteral("head_id")});
        Query following(m_conn);
        following.setSQL(QStringLiteral("SELECT * FROM line where head_id = :head_id"));
        following.setMaster(&master, {QStringLiteral("id")}, {QStringLiteral("head_id")});
        master.open();
        failing.open();
        following.open();
        QCOMPARE(failing.recordCount(), 2); // the lines of head 1
        // errorReported carries failures that no caller can catch, and the spy counts them.
        QSignalSpy reported(m_conn, &Connection::errorReported);

        // Setting the text does not re-run the open detail, so the failure comes at the next
        // follow.
        failing.setSQL(QStringLiteral("SELECT * FROM gone order by line_id")); // the next re-read fails
        try {
            if (move == QLatin1String("next")) {
                master.next();
            } else if (move == QLatin1String("locate")) {
                QVERIFY(master.locate(QStringLiteral("id"), 3));
            } else if (move == QLatin1String("setRecNo")) {
                QVERIFY(master.setRecNo(2));
            } else if (move == QLatin1String("post")) {
                // Posting a new id for the current head changes the link value itself, so the
                // details re-read for id 6.
                master.edit();
                master.setValue(QStringLiteral("id"), 6);
                master.post();
            } else {
                // Head 1 is renumbered on the server behind the query, so the refresh lands on a
                // different first row.
                m_conn->execute(QStringLiteral("UPDATE head SET id = 6 WHERE id = 1"));
                master.refresh(); // head 1 is gone: the first row is now head 2
            }
        } catch (const DbError &e) {
            QFAIL(qPrintable(QStringLiteral("thrown through the master's signal: ") + e.message()));
        }
        // Exactly one report arrives, whichever move triggered it.
        QCOMPARE(reported.count(), 1);
        QVERIFY2(reported.first().first().toString().contains(QStringLiteral("gone")),
                 qPrintable(reported.first().first().toString()));
        QVERIFY(failing.isOpen());
        QCOMPARE(failing.recordCount(), 0); // no lines of head 1 shown for another head
        const qint64 head = master.asInt(QStringLiteral("id"));
        // following still followed: its count equals the lines stored for whichever head is
        // current after the move.
        QCOMPARE(following.recordCount(),
                 int(m_db_scalar(qPrintable(QStringLiteral("SELECT COUNT(*) FROM line WHERE head_id = %1").arg(head)))
                         .toInt()));

        // Once its text is sound again the detail follows at the next move.
        failing.setSQL(QStringLiteral("SELECT * FROM line order by line_id"));
        // Every move below re-reads the now-sound detail, and no further report arrives.
        master.first();
        master.next();
        QVERIFY(master.locate(QStringLiteral("id"), 4));
        QCOMPARE(failing.asString(QStringLiteral("sku")), QStringLiteral("C-1"));
        QCOMPARE(reported.count(), 1);
    }

    // A detail being edited when its master moves is posted first, then
    // follows the master.
    void detailInEditIsPostedBeforeFollowing()
    {
        Query master(m_conn);
        master.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        Query detail(m_conn);
        detail.setSQL(QStringLiteral("SELECT * FROM line order by line_id"));
        detail.setMaster(&master, {QStringLiteral("id")}, {QStringLiteral("head_id")});
        master.open();
        detail.open();
        // The detail is left in edit holding an unsaved qty for line A-1.
        detail.edit();
        detail.setValue(QStringLiteral("qty"), 11);
        // Moving the master first posts the pending qty, then re-reads the detail for head 3.
        QVERIFY(master.locate(QStringLiteral("id"), 3));
        QCOMPARE(m_db_scalar("SELECT qty FROM line WHERE sku = 'A-1'").toInt(), 11);
        QCOMPARE(detail.state(), Dataset::Browse);
        QCOMPARE(detail.asString(QStringLiteral("sku")), QStringLiteral("B-1"));
    }

    void appendCarriesServerKey()
    {
        Query q(m_conn);
        // No head has grp 9, so the query opens empty and the appended row becomes its only row.
        q.setSQL(QStringLiteral("SELECT * FROM head where grp = :g"));
        q.setParam(QStringLiteral("g"), 9);
        q.open();
        QCOMPARE(q.recordCount(), 0);
        q.append();
        q.setValue(QStringLiteral("name"), QStringLiteral("Elder"));
        q.setValue(QStringLiteral("grp"), 9);
        q.post();
        // After post, the row holds the key the server assigned, which is the table's highest id.
        const qint64 id = q.asInt(QStringLiteral("id"));
        QCOMPARE(id, m_db_scalar("SELECT MAX(id) FROM head").toLongLong());
        QVERIFY(id > 5);
        // Only the assigned columns were written; the default arrives with RefreshRecord.
        QVERIFY(q.isNull(QStringLiteral("flag")));
        q.refreshRecord();
        QCOMPARE(q.asString(QStringLiteral("flag")), QStringLiteral("N"));
        QCOMPARE(q.recordCount(), 1);
    }

    void postWritesOnlyTheFirstTable()
    {
        Query q(m_conn);
        // head.* comes from the first table, label from a joined table, and shout is computed.
        // Only head's own columns may be written.
        q.setSQL(QStringLiteral("SELECT head.*, label.label, concat(name, '!') AS shout FROM head "
                                "left join label on (head.id = label.head_id) order by head.id"));
        q.open();
        QVERIFY(q.locate(QStringLiteral("id"), 3));
        m_sent.clear();
        q.edit();
        q.setValue(QStringLiteral("name"), QStringLiteral("Plantain"));
        q.setValue(QStringLiteral("label"), QStringLiteral("green"));
        q.setValue(QStringLiteral("shout"), QStringLiteral("x"));
        q.post();
        // Only write statements are kept, so any SELECT the query sends around the post is
        // ignored.
        const QStringList writes = m_sent.filter(QRegularExpression(QStringLiteral("^(UPDATE|INSERT|DELETE)")));
        // The UPDATE names just the changed head column and finds the row by its key.
        QCOMPARE(writes, QStringList{QStringLiteral("UPDATE `head` SET `name` = 'Plantain' WHERE `id` = 3")});
        QCOMPARE(m_db_scalar("SELECT name FROM head WHERE id = 3").toString(), QStringLiteral("Plantain"));
        // The joined table's label keeps its stored value.
        QCOMPARE(m_db_scalar("SELECT label FROM label WHERE head_id = 3").toString(), QStringLiteral("yellow"));

        // Delete goes by the key as well.
        q.deleteRecord();
        QCOMPARE(m_sent.last(), QStringLiteral("DELETE FROM `head` WHERE `id` = 3"));
        QCOMPARE(m_db_scalar("SELECT COUNT(*) FROM head").toInt(), 4);
        // The deleted row is also gone from the held rows.
        QCOMPARE(q.recordCount(), 4);
    }

    void locateComparesExactly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expectedId"); // 0: not found
        QTest::newRow("case counts, upper") << "name" << QVariant("Apple") << 1;
        QTest::newRow("case counts, lower") << "name" << QVariant("apple") << 2;
        // Unlike the case-insensitive LIKE in likeKeepsTypedWildcards, locate needs the whole
        // value: no prefix, no extra blank.
        QTest::newRow("no prefix match") << "name" << QVariant("App") << 0;
        QTest::newRow("no trailing blank") << "name" << QVariant("Apple ") << 0;
        // The text 2 finds the integer grp 2, and its first row is head 3.
        QTest::newRow("number as text") << "grp" << QVariant("2") << 3;
        QTest::newRow("decimal") << "price" << QVariant(2.25) << 2;
        // An invalid QVariant finds the NULL price of head 5.
        QTest::newRow("null") << "price" << QVariant() << 5;
        QTest::newRow("field name any case") << "NAME" << QVariant("Cherry") << 4;
    }
    void locateComparesExactly()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, expectedId);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        q.open();
        // The search starts from the last row. A miss leaves that row current, which is why 5 is
        // expected when nothing is found. A hit on head 1 shows the search runs from the top, not
        // from the current row.
        q.last();
        const bool found = q.locate(field, value);
        QCOMPARE(found, expectedId != 0);
        QCOMPARE(q.asInt(QStringLiteral("id")), qint64(expectedId ? expectedId : 5));
    }

    void quotingKeepsStatementsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("backslash") << "C:\\temp\\";
        QTest::newRow("backslash quote") << "a\\'b";
        // These texts would end the statement early and run another one if they reached the SQL
        // unquoted.
        QTest::newRow("injection") << "x'; DROP TABLE line; SELECT '";
        QTest::newRow("injection with backslash") << "x\\'; DELETE FROM head; -- ";
        QTest::newRow("double quote and semicolon") << "\"; DELETE FROM head; \"";
        QTest::newRow("unicode") << QString::fromUtf8("Zoë ½ ☃");
    }
    void quotingKeepsStatementsWhole()
    {
        QFETCH(QString, text);
        // As a bound parameter.
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT :t AS v"));
        q.setParam(QStringLiteral("t"), text);
        q.open();
        // The bound value comes back exactly as given.
        QCOMPARE(q.asString(QStringLiteral("v")), text);
        // As a literal in text built by hand.
        m_conn->execute(QStringLiteral("UPDATE head SET name = ") + m_conn->quote(text)
                        + QStringLiteral(" WHERE id = 5"));
        QCOMPARE(m_db_scalar("SELECT name FROM head WHERE id = 5").toString(), text);
        // As a typed search in a LIKE pattern through FilterSQL.
        Query s(m_conn);
        s.setSQL(QStringLiteral("SELECT * FROM head"));
        s.setFilterSQL(QStringLiteral("name like ") + m_conn->quoteLike(text));
        s.open();
        // A text containing % would match by wildcard, so the count is pinned only when none is
        // present. In that case only head 5, which now holds the text, matches.
        QCOMPARE(s.recordCount(), text.contains(QLatin1Char('%')) ? s.recordCount() : 1);
        // Nothing else ran: both tables are whole.
        QCOMPARE(m_db_scalar("SELECT COUNT(*) FROM head").toInt(), 5);
        QCOMPARE(m_db_scalar("SELECT COUNT(*) FROM line").toInt(), 4);
    }

    void likeKeepsTypedWildcards()
    {
        Query s(m_conn);
        s.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        // quoteLike keeps % and _ as wildcards, so a%e matches every name starting with a and
        // ending with e.
        s.setFilterSQL(QStringLiteral("name like ") + m_conn->quoteLike(QStringLiteral("a%e")));
        s.open();
        QCOMPARE(ids(s), (QList<qint64>{1, 2, 5})); // Apple, apple, Date (case-insensitive collation)
        s.setFilterSQL(QStringLiteral("name like ") + m_conn->quoteLike(QStringLiteral("B_nana")));
        // _ stands for exactly one character, so B_nana finds only Banana.
        QCOMPARE(ids(s), (QList<qint64>{3}));
    }

    void decimalsAtFullPrecision()
    {
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT price FROM head where id = 4"));
        q.open();
        // The DECIMAL(20,5) value keeps all sixteen digits as text, where a double could round the
        // last ones.
        QCOMPARE(q.asString(QStringLiteral("price")), QStringLiteral("12345678901.12345"));
        // Written back unchanged.
        q.setSQL(QStringLiteral("SELECT * FROM head where id = 4"));
        q.refresh();
        q.edit();
        // Setting the value to itself and posting writes back the text as it was read.
        q.setValue(QStringLiteral("price"), q.value(QStringLiteral("price")));
        q.post();
        QCOMPARE(m_db_scalar("SELECT price FROM head WHERE id = 4").toString(), QStringLiteral("12345678901.12345"));
    }

    void serverErrorsReachTheCaller()
    {
        Query bad(m_conn);
        bad.setSQL(QStringLiteral("SELECT * FROM nothere"));
        try {
            bad.open();
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("nothere")) && e.message().contains(QStringLiteral("exist")),
                     qPrintable(e.message()));
            // The server's native error code is passed on together with the message.
            QCOMPARE(e.nativeCode(), 1146);
        }
        QVERIFY(!bad.isOpen());

        // A failed post keeps the row in edit, nothing half-written.
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM label"));
        q.open();
        q.append();
        q.setValue(QStringLiteral("head_id"), 1); // duplicate key
        q.setValue(QStringLiteral("label"), QStringLiteral("again"));
        try {
            q.post();
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Duplicate")), qPrintable(e.message()));
        }
        // The failed insert stays in Insert state, so the caller can correct it or cancel it.
        // Cancel drops the row and leaves the two stored labels.
        QCOMPARE(q.state(), Dataset::Insert);
        q.cancel();
        QCOMPARE(q.recordCount(), 2);

        Command c(m_conn);
        c.setSQL(QStringLiteral("UPDATE head SET nocolumn = 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, c.execute());
    }

    void scriptStopsAtTheFailingStatement()
    {
        // Statements run one at a time in order. The first one's change stays, the second fails,
        // and the third never runs.
        Script s(m_conn);
        s.setSQL(QStringList{QStringLiteral("UPDATE head SET grp = 7 WHERE id = 1;"),
                             QStringLiteral("UPDATE head SET nocolumn = 1;"),
                             QStringLiteral("UPDATE head SET grp = 7 WHERE id = 2")});
        QVERIFY_THROWS_EXCEPTION(DbError, s.execute());
        QCOMPARE(m_db_scalar("SELECT grp FROM head WHERE id = 1").toInt(), 7);
        QCOMPARE(m_db_scalar("SELECT grp FROM head WHERE id = 2").toInt(), 1);
    }

    void pagesOfRows()
    {
        QString values;
        for (int i = 0; i < 250; ++i)
            values += QStringLiteral("%1(%2, 'sku%2', %2)").arg(i ? QStringLiteral(",") : QString()).arg(i + 1);
        m_conn->execute(QStringLiteral("INSERT INTO line (head_id, sku, qty) VALUES ") + values);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM line where qty > 0 order by line_id"));
        // Rows are read 100 at a time, with LIMIT and OFFSET added to the statement.
        q.setFetchRows(100);
        DatasetModel model(&q, {Column{QStringLiteral("SKU"), QStringLiteral("sku")}});
        m_sent.clear();
        q.open();
        QCOMPARE(q.recordCount(), 100);
        QCOMPARE(model.rowCount(), 100);
        QVERIFY(m_sent.last().endsWith(QStringLiteral("LIMIT 100 OFFSET 0")));
        // The model offers more rows while unread pages remain.
        QVERIFY(model.canFetchMore({}));
        q.setRecNo(99);
        q.next(); // crosses the page
        QCOMPARE(q.recordCount(), 200);
        QCOMPARE(model.rowCount(), 200);
        QVERIFY(q.locate(QStringLiteral("sku"), QStringLiteral("sku240")));
        // Finding sku240 reads on to the end: 4 fixture lines plus 250 gives 254 rows, and no page
        // is left.
        QCOMPARE(q.recordCount(), 254);
        QVERIFY(!q.canFetchMore());
        // Refresh starts again from the first page and reads on to the same row.
        q.refresh();
        QCOMPARE(q.asString(QStringLiteral("sku")), QStringLiteral("sku240"));
        // sku240 is the 244th row in line_id order, so the re-read needs three pages.
        QVERIFY(q.recordCount() >= 240);
        QCOMPARE(model.rowCount(), q.recordCount());
        // A row on the first page: the first page is enough.
        q.first();
        q.refresh();
        QCOMPARE(q.recordCount(), 100);
        QCOMPARE(q.recNo(), 0);
    }

    // Rows deleted or appended in a dataset read in pages: the pages read
    // afterwards neither skip nor repeat a row.
    void pagesAfterLocalWrites_data()
    {
        QTest::addColumn<QString>("writes");
        // Each entry is a comma-separated list of writes. delete N deletes held row N, delete last
        // deletes the last held row, and append posts a new row.
        QTest::newRow("delete first") << "delete 0";
        QTest::newRow("delete two") << "delete 5,delete 5";
        QTest::newRow("append") << "append";
        QTest::newRow("append, delete") << "append,delete 0";
        QTest::newRow("delete the appended row") << "append,delete last";
    }
    void pagesAfterLocalWrites()
    {
        QFETCH(QString, writes);
        QString values;
        for (int i = 0; i < 30; ++i)
            values += QStringLiteral("%1(%2, 'sku%2', %2)").arg(i ? QStringLiteral(",") : QString()).arg(i + 1);
        m_conn->execute(QStringLiteral("INSERT INTO line (head_id, sku, qty) VALUES ") + values);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM line"));
        // Pages of ten over 34 stored lines, so further pages are read after the writes have
        // changed what the first page held.
        q.setFetchRows(10);
        q.open();
        for (const QString &w : writes.split(QLatin1Char(','))) {
            if (w == QLatin1String("append")) {
                q.append();
                q.setValue(QStringLiteral("sku"), QStringLiteral("new"));
                q.post();
            } else if (w == QLatin1String("delete last")) {
                q.setRecNo(q.recordCount() - 1);
                q.deleteRecord();
            } else {
                q.setRecNo(w.section(QLatin1Char(' '), 1).toInt());
                q.deleteRecord();
            }
        }
        // fetchAll reads every remaining page. The held ids are sorted because the statement has
        // no ORDER BY.
        q.fetchAll();
        QList<qint64> held = ids(q, QStringLiteral("line_id"));
        std::sort(held.begin(), held.end());
        QList<qint64> stored;
        QSqlQuery all = m_conn->exec(QStringLiteral("SELECT line_id FROM line ORDER BY line_id"));
        while (all.next())
            stored << all.value(0).toLongLong();
        // Held rows must equal the stored rows: a skipped row would be missing and a repeated row
        // would appear twice.
        QCOMPARE(held, stored);
    }

    // A refresh that fails leaves the rows as they were, and further pages
    // still come from the statement that read them.
    void failedRefreshKeepsRowsAndPages()
    {
        QString values;
        for (int i = 0; i < 30; ++i)
            values += QStringLiteral("%1(%2, 'sku%2', %2)").arg(i ? QStringLiteral(",") : QString()).arg(i + 1);
        m_conn->execute(QStringLiteral("INSERT INTO line (head_id, sku, qty) VALUES ") + values);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM line order by line_id"));
        q.setFetchRows(10);
        q.open();
        // The new text orders by a missing column, so the refresh fails.
        q.setSQL(QStringLiteral("SELECT * FROM line order by nocolumn"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.refresh());
        // The first page of ten from the old statement is still held.
        QCOMPARE(q.recordCount(), 10);
        q.fetchMore();
        QCOMPARE(q.recordCount(), 20);
        // The old statement is still the one in use, and the next page continues its order up to
        // line_id 20.
        QCOMPARE(q.lastStatement(), QStringLiteral("SELECT * FROM line order by line_id"));
        QCOMPARE(ids(q, QStringLiteral("line_id")).last(), qint64(20));
    }

    // A view asking for the next page must not receive an exception: the
    // failure is reported.
    void modelReportsFailures()
    {
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        // Pages of two rows, so after opening the model still has rows to fetch.
        q.setFetchRows(2);
        DatasetModel model(&q, {Column{QStringLiteral("Name"), QStringLiteral("name"), 80, true}});
        q.open();
        QSignalSpy reported(m_conn, &Connection::errorReported);
        // Renaming the table makes both the next page and any write to head fail.
        m_conn->execute(QStringLiteral("ALTER TABLE head RENAME TO head_gone"));
        QVERIFY(model.canFetchMore({}));
        try {
            model.fetchMore({});
        } catch (const DbError &) {
            QFAIL("fetchMore threw into the view");
        }
        QCOMPARE(reported.count(), 1);
        // The model keeps the two rows it already had.
        QCOMPARE(model.rowCount(), 2);

        // A cell edit that cannot be written is reported too, when nobody
        // listens to writeFailed; the cell keeps its value.
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("Quince")));
        QCOMPARE(reported.count(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Apple"));
        // With a listener, the listener gets it instead.
        QSignalSpy failed(&model, &DatasetModel::writeFailed);
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("Quince")));
        QCOMPARE(failed.count(), 1);
        // The listener took the failure, and errorReported got nothing new.
        QCOMPARE(reported.count(), 2);
    }

    // Typed values that are not numbers never reach the text unquoted.
    void literalsOfOddValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // NaN and infinity have no SQL literal, so both become NULL.
        QTest::newRow("nan") << QVariant(qQNaN()) << "NULL";
        QTest::newRow("infinity") << QVariant(qInf()) << "NULL";
        // A char is written as its character code, 59 for ';', so the semicolon never appears in
        // the text.
        QTest::newRow("char") << QVariant(char(';')) << "59";
        // A QChar is quoted as text, and the single quote is doubled inside the quotes, giving
        // four quote marks.
        QTest::newRow("qchar") << QVariant(QChar(u'\'')) << "''''";
        // Invalid dates and date-times have no value to write, so they become NULL.
        QTest::newRow("invalid date") << QVariant(QDate()) << "NULL";
        QTest::newRow("invalid date-time") << QVariant(QDateTime()) << "NULL";
    }
    void literalsOfOddValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(m_conn->literal(value), expected);
    }

    void refreshKeepsTheCurrentRow()
    {
        Query q(m_conn);
        // With rows ordered by name, the new row AAA sorts first and shifts every position. The
        // refresh must still land on id 4 by its key, not by its old position.
        q.setSQL(QStringLiteral("SELECT * FROM head order by name"));
        q.open();
        QVERIFY(q.locate(QStringLiteral("id"), 4));
        m_conn->execute(QStringLiteral("INSERT INTO head (name) VALUES ('AAA')"));
        q.refresh();
        QCOMPARE(q.asInt(QStringLiteral("id")), qint64(4));
        QCOMPARE(q.recordCount(), 6);
    }

    void connectionNeverReconnects()
    {
        // A temporary table lives only in this session, so a silent reconnect would lose it. The
        // test checks that the connection fails instead.
        m_conn->execute(QStringLiteral("CREATE TEMPORARY TABLE sel (sku VARCHAR(64) PRIMARY KEY)"));
        const QString id = m_db_scalar("SELECT CONNECTION_ID()").toString();
        Connection killer(QStringLiteral("killer"));
        testdb::connect(killer, m_name);
        // A second connection ends this connection's session on the server.
        killer.execute(QStringLiteral("KILL ") + id);
        QSignalSpy lost(m_conn, &Connection::connectionLost);
        // The wait gives the kill time to take effect before the next statement.
        QTest::qWait(100);
        try {
            m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM sel"));
            QFAIL("the statement ran on a killed connection");
        } catch (const DbError &e) {
            // The error is marked as a lost connection, whatever its native code.
            QVERIFY2(e.isConnectionLost(), qPrintable(QString::number(e.nativeCode()) + e.message()));
        }
        // connectionLost fires once, on the first failed statement.
        QCOMPARE(lost.count(), 1);
        // Still no silent reconnect on the next statement.
        QVERIFY_THROWS_EXCEPTION(DbError, m_conn->exec(QStringLiteral("SELECT 1")));
        // A read nobody can catch (a view's next page, a picture) that fails
        // for the loss is not reported on its own: the loss is told once, and
        // a queued report would arrive after the link is back, as a second,
        // raw message.
        QSignalSpy reported(m_conn, &Connection::errorReported);
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM head order by id"));
        try {
            q.open();
        } catch (const DbError &e) {
            // reportError is the path used by code that has no caller to catch for it. After the
            // loss it must report nothing.
            q.reportError(e.message());
        }
        QCOMPARE(reported.count(), 0);
    }

    void temporaryTableIsPrivate()
    {
        m_conn->execute(QStringLiteral("CREATE TEMPORARY TABLE userselection (sku VARCHAR(64) NOT NULL PRIMARY KEY, "
                                       "quantity bigint NOT NULL)"));
        m_conn->execute(QStringLiteral("INSERT INTO userselection VALUES ('A-1', 3)"));
        // A second session on the same database.
        Connection other(QStringLiteral("other"));
        testdb::connect(other, m_name);
        try {
            other.exec(QStringLiteral("SELECT * FROM userselection"));
            QFAIL("another connection sees the temporary table");
        } catch (const DbError &e) {
            // The other session gets the same error code as for a table that never existed.
            QCOMPARE(e.nativeCode(), 1146);
        }
        // Rows of the temporary table are edited like any other.
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM userselection"));
        q.open();
        QVERIFY(q.locate(QStringLiteral("sku"), QStringLiteral("A-1")));
        q.edit();
        q.setValue(QStringLiteral("quantity"), 7);
        q.post();
        QCOMPARE(m_db_scalar("SELECT quantity FROM userselection").toInt(), 7);
    }

    void memTable()
    {
        MemTable t;
        // SKU holds at most four characters, and longer text is cut when written.
        t.addField(QStringLiteral("SKU"), QMetaType::QString, 4);
        t.addField(QStringLiteral("Requested"), QMetaType::Int);
        // The rows are kept sorted by Requested.
        t.setIndexFieldNames(QStringLiteral("Requested"));
        QCOMPARE(t.recordCount(), 0);
        t.open();
        for (const auto &[sku, n] : {std::pair{"ABCDEF", "5"}, {"X", "2"}, {"Y", "9"}}) {
            t.append();
            t.setValue(QStringLiteral("sku"), QString::fromLatin1(sku));
            // Requested is given as text and stored as an int, as the type check below confirms.
            t.setValue(QStringLiteral("requested"), QString::fromLatin1(n));
            t.post();
        }
        QCOMPARE(t.recordCount(), 3);
        // Requested read in index order gives 2, 5, 9, not the order of insertion.
        QCOMPARE(ids(t, QStringLiteral("Requested")), (QList<qint64>{2, 5, 9}));
        QVERIFY(t.locate(QStringLiteral("SKU"), QStringLiteral("ABCD"))); // cut to the field's size
        QCOMPARE(t.value(QStringLiteral("Requested")).typeId(), int(QMetaType::Int));
        // A new index keeps the current row.
        QVERIFY(t.locate(QStringLiteral("SKU"), QStringLiteral("X")));
        // X has Requested 2, so it is the first row under the Requested index.
        QCOMPARE(t.recNo(), 0);
        t.setIndexFieldNames(QStringLiteral("SKU"));
        QCOMPARE(t.asString(QStringLiteral("SKU")), QStringLiteral("X"));
        // Under the SKU index ABCD sorts before X, so X moves to row 1 and stays current.
        QCOMPARE(t.recNo(), 1);
        t.setRecNo(0);
        QCOMPARE(t.asString(QStringLiteral("SKU")), QStringLiteral("ABCD"));
        // emptyTable removes the rows but leaves the table open.
        t.emptyTable();
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.isOpen());
    }

    // Numbers read from the text a decimal or money column holds (as the
    // server sends it with high precision) and from texts that are no plain
    // number: what footers and totals sum.
    void numbersReadFromText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("number");
        // These values arrive the way the server sends DECIMAL text, with trailing zeros included.
        QTest::newRow("money") << QVariant(QStringLiteral("1234.50000")) << 1234.5;
        QTest::newRow("negative") << QVariant(QStringLiteral("-0.25000")) << -0.25;
        QTest::newRow("whole") << QVariant(QStringLiteral("42")) << 42.0;
        QTest::newRow("exponent") << QVariant(QStringLiteral("1.5e3")) << 1500.0;
        QTest::newRow("no leading digit") << QVariant(QStringLiteral(".5")) << 0.5;
        QTest::newRow("long decimal") << QVariant(QStringLiteral("12345678901234567890.12345"))
                                      << 12345678901234567890.12345;
        // Blanks around the number, a leading plus, an exponent and a missing leading digit are
        // all accepted.
        QTest::newRow("spaces around") << QVariant(QStringLiteral(" 7.5 ")) << 7.5;
        QTest::newRow("plus sign") << QVariant(QStringLiteral("+3")) << 3.0;
        // Text that is not a plain number gives 0 rather than a partial parse. That covers a
        // decimal comma, trailing letters, a lone sign or exponent, an out-of-range exponent,
        // empty text and NULL.
        QTest::newRow("decimal comma") << QVariant(QStringLiteral("1,5")) << 0.0;
        QTest::newRow("letters") << QVariant(QStringLiteral("12abc")) << 0.0;
        QTest::newRow("sign alone") << QVariant(QStringLiteral("-")) << 0.0;
        QTest::newRow("exponent alone") << QVariant(QStringLiteral("1e")) << 0.0;
        // 1e999 does not fit in a double, and the result is 0 rather than infinity.
        QTest::newRow("out of range") << QVariant(QStringLiteral("1e999")) << 0.0;
        QTest::newRow("empty") << QVariant(QString()) << 0.0;
        QTest::newRow("null") << QVariant() << 0.0;
        // A value that is already a number is converted directly.
        QTest::newRow("integer") << QVariant(qint64(-17)) << -17.0;
        // 71 integer digits plus a decimal are still read. The result is 1e70, and the .5 is lost
        // in the double.
        QTest::newRow("more than 64 digits")
            << QVariant(QStringLiteral("1") + QString(70, QLatin1Char('0')) + QStringLiteral(".5")) << 1e70;
    }
    void numbersReadFromText()
    {
        QFETCH(QVariant, value);
        QFETCH(double, number);
        // QCOMPARE on doubles compares fuzzily, so the long decimals match within double
        // precision.
        QCOMPARE(kzo::db::Dataset::toFloat(value), number);
    }

private:
    QString m_name;
    Connection *m_conn = nullptr;
    // Runs a statement on the test's connection and returns the first column of the first row, or
    // an invalid QVariant when no row comes back.
    QVariant m_db_scalar(const char *sql)
    {
        QSqlQuery q = m_conn->exec(QString::fromLatin1(sql));
        return q.next() ? q.value(0) : QVariant();
    }
};

// QTEST_GUILESS_MAIN still provides an event loop, which qWait and the signal spies rely on.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
