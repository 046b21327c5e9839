// Typed text on its way into statements, on each server mode the tests run
// against (registered for the strict default, NO_BACKSLASH_ESCAPES and a
// server that refuses nothing): stored, found and compared exactly as typed,
// and refused by the layer's own check, never cut or replaced by the server.
#include "common/testdb.h"
#include "db/command.h"
#include "db/query.h"
#include "db/typedtext.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTest>

using namespace kzo::db;

namespace {

const char *kFixture = R"SQL(
CREATE TABLE item (id INT PRIMARY KEY, name VARCHAR(40) CHARACTER SET utf8mb4, note VARCHAR(40)) ENGINE=InnoDB;
CREATE TABLE narrow (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10) CHARACTER SET utf8mb3 NOT NULL,
                     memo TINYTEXT CHARACTER SET utf8mb3) ENGINE=MyISAM;
INSERT INTO item (id, name, note) VALUES (1, 'one', 'n1'), (2, 'two', 'n2'), (3, 'three', 'n3');
)SQL";

} // namespace

class TestQuoting : public QObject
{
    Q_OBJECT

    QString m_name;
    Connection *m_conn = nullptr;

    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = m_conn->exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    bool serverHasNoBackslashEscapes()
    {
        return scalar(QStringLiteral("SELECT @@SESSION.sql_mode"))
            .toString()
            .contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
    }

private Q_SLOTS:
    void init()
    {
        m_name = testdb::createEmpty(QStringLiteral("q"));
        testdb::run(m_name, QString::fromLatin1(kFixture));
        m_conn = new Connection(m_name);
        testdb::connect(*m_conn, m_name);
    }
    void cleanup()
    {
        delete m_conn;
        m_conn = nullptr;
        testdb::drop(m_name);
    }

    // The mode is read in the exchange that reads the schema, and it is the
    // mode the registration asked for.
    void theConnectionReadsTheServersMode()
    {
        QCOMPARE(m_conn->exchanges(), 1);
        const bool plain = serverHasNoBackslashEscapes();
        QCOMPARE(m_conn->backslash() == Backslash::Plain, plain);
        QCOMPARE(plain, testdb::serverMode() == QLatin1String("nobackslash"));
        const QString mode = scalar(QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
        QCOMPARE(mode.isEmpty(), testdb::serverMode() == QLatin1String("nonstrict"));
    }

    // Before the connection's first exchange its mode is not known: a text
    // without a backslash is written alike in every mode and asks nothing;
    // one with a backslash asks for the mode first and reads back as typed.
    void quotingBeforeTheFirstExchange()
    {
        Connection c(QStringLiteral("fresh"));
        testdb::open(c, m_name);
        QCOMPARE(c.quote(QStringLiteral("it's")), QStringLiteral("'it''s'"));
        QCOMPARE(c.exchanges(), 0);
        const QString typed = QStringLiteral("C:\\temp\\it's");
        const QString literal = c.quote(typed);
        QCOMPARE(c.exchanges(), 1);
        QSqlQuery q = c.exec(QStringLiteral("SELECT ") + literal);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), typed);
    }

    void typedTextGoesThroughAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("backslash") << QStringLiteral("C:\\temp\\file");
        QTest::newRow("trailing backslash") << QStringLiteral("dir\\");
        QTest::newRow("two backslashes") << QStringLiteral("a\\\\b");
        QTest::newRow("backslash quote") << QStringLiteral("a\\'b");
        QTest::newRow("quote backslash") << QStringLiteral("a'\\");
        QTest::newRow("backslash n") << QStringLiteral("line\\nend");
        QTest::newRow("wildcards and backslash") << QStringLiteral("50%_\\%");
        QTest::newRow("injection with backslash") << QStringLiteral("x\\'; DELETE FROM item; -- ");
        QTest::newRow("injection ending in backslash") << QStringLiteral("x\\");
        QTest::newRow("double quotes") << QStringLiteral("\"; DELETE FROM item; \"");
        QTest::newRow("colon word") << QStringLiteral("\\:note");
    }
    // Stored by a hand-built statement, by a parameter of a script of two
    // statements (where a literal's end decides where the next begins) and
    // of a query; found again by =, by LIKE, and through a dataset's added
    // condition in front of its ORDER BY.
    void typedTextGoesThroughAsTyped()
    {
        QFETCH(QString, text);
        m_conn->execute(QStringLiteral("UPDATE item SET name = %1 WHERE id = 1").arg(m_conn->quote(text)));
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM item WHERE id = 1")).toString(), text);

        Script script(m_conn);
        script.setSQL(QStringList{QStringLiteral("UPDATE item SET name = :name WHERE id = 2;"),
                                  QStringLiteral("UPDATE item SET note = :note WHERE id = 2")});
        script.setParam(QStringLiteral("name"), text);
        script.setParam(QStringLiteral("note"), text + QStringLiteral("!"));
        QCOMPARE(script.execute(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM item WHERE id = 2")).toString(), text);
        QCOMPARE(scalar(QStringLiteral("SELECT note FROM item WHERE id = 2")).toString(), text + QStringLiteral("!"));

        Query param(m_conn);
        param.setSQL(QStringLiteral("SELECT :t AS v, :u AS w"));
        param.setParam(QStringLiteral("t"), text);
        param.setParam(QStringLiteral("u"), QStringLiteral("after"));
        param.open();
        QCOMPARE(param.asString(QStringLiteral("v")), text);
        QCOMPARE(param.asString(QStringLiteral("w")), QStringLiteral("after"));

        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM item WHERE name = %1").arg(m_conn->quote(text))).toInt(),
                 2);
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM item WHERE name LIKE %1").arg(m_conn->quoteLike(text))).toInt(),
            2);
        Query filtered(m_conn);
        filtered.setSQL(QStringLiteral("SELECT id FROM item ORDER BY id DESC"));
        filtered.setFilterSQL(QStringLiteral("name = %1 OR note = %2")
                                  .arg(m_conn->quote(text), m_conn->quote(text + QStringLiteral("!"))));
        filtered.open();
        QCOMPARE(filtered.recordCount(), 2);
        QCOMPARE(filtered.asInt(QStringLiteral("id")), 2); // the ORDER BY stayed an ORDER BY
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 3);
    }

    // A typed backslash in a LIKE search matches a backslash, not what
    // follows it; typed % and _ stay wildcards; a pattern escaped by hand
    // reads its backslash as the escape character on every mode.
    void likeReadsBackslashesAlikeOnEveryMode()
    {
        m_conn->execute(
            QStringLiteral("UPDATE item SET name = %1 WHERE id = 1").arg(m_conn->quote(QStringLiteral("a\\b"))));
        m_conn->execute(QStringLiteral("UPDATE item SET name = 'ab' WHERE id = 2"));
        m_conn->execute(QStringLiteral("UPDATE item SET name = 'a%b' WHERE id = 3"));
        const auto count = [&](const QString &like) {
            return scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM item WHERE name LIKE ") + like)
                .toString();
        };
        QCOMPARE(count(m_conn->quoteLike(QStringLiteral("a\\b"))), QStringLiteral("1"));
        QCOMPARE(count(m_conn->quoteLike(QStringLiteral("a%b"))), QStringLiteral("1,2,3"));
        QCOMPARE(count(m_conn->quoteLikePattern(QStringLiteral("a\\%%"))), QStringLiteral("3"));
        QCOMPARE(count(m_conn->quoteLikePattern(QStringLiteral("a\\\\%"))), QStringLiteral("1"));
    }

    // The server computes password digests: a password with a backslash or a
    // quote must give the digest of exactly what was typed.
    void digestsOfTypedPasswords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("backslash") << QStringLiteral("se\\cret99");
        QTest::newRow("trailing backslash") << QStringLiteral("secret99\\");
        QTest::newRow("quote and backslash") << QStringLiteral("it's\\'99");
        QTest::newRow("umlaut") << QStringLiteral("Grüße99");
    }
    void digestsOfTypedPasswords()
    {
        QFETCH(QString, password);
        const QString salt = QStringLiteral("0123456789abcdef");
        Query q(m_conn);
        q.setSQL(QStringLiteral("SELECT MD5(:password) AS RESULTAAT"));
        q.setParam(QStringLiteral("password"), password + salt);
        q.open();
        const QByteArray expected =
            QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex();
        QCOMPARE(q.asString(QStringLiteral("resultaat")), QString::fromLatin1(expected));
    }

    // What a column cannot hold is refused by the layer's check, with the
    // caption, whatever the server would do with it: a strict server
    // refuses it too, one with sql_mode '' cuts it or stores '?' unseen.
    void unstorableTextIsRefusedWhateverTheServerDoes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one character too long") << "name" << QStringLiteral("abcdefghijk") << "at most 10";
        QTest::newRow("emoji in utf8mb3") << "name" << QStringLiteral("Hi \U0001F600") << "cannot store";
        QTest::newRow("over-long text column") << "memo" << QString(256, QLatin1Char('x')) << "at most 255 bytes";
        QTest::newRow("text column counts bytes") << "memo" << QString(128, QChar(0x00e9)) << "at most 255 bytes";
    }
    void unstorableTextIsRefusedWhateverTheServerDoes()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        try {
            kzo::db::checkText(*m_conn, QStringLiteral("narrow"), column, text, QStringLiteral("Customer name"));
            QFAIL("the text should have been refused");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("\"Customer name\"")), qPrintable(e.message()));
        }
        // What the server itself does with it: the reason the check may not
        // rely on it.
        const QString insert = QStringLiteral("INSERT INTO narrow (name, memo) VALUES (%1, %2)")
                                   .arg(column == QLatin1String("name") ? m_conn->quote(text) : QStringLiteral("'n'"),
                                        column == QLatin1String("memo") ? m_conn->quote(text) : QStringLiteral("NULL"));
        if (testdb::serverMode() == QLatin1String("nonstrict")) {
            m_conn->execute(insert);
            const QString stored = scalar(QStringLiteral("SELECT %1 FROM narrow").arg(column)).toString();
            QVERIFY(stored != text);
        } else {
            QVERIFY_THROWS_EXCEPTION(DbError, m_conn->execute(insert));
        }
    }
    void storableTextIsNotRefused()
    {
        QCOMPARE(kzo::db::refusal(*m_conn, QStringLiteral("narrow"), QStringLiteral("name"),
                                  QStringLiteral("Zoë \\ 'x'"), QStringLiteral("Customer name")),
                 QString());
        QCOMPARE(kzo::db::refusal(*m_conn, QStringLiteral("narrow"), QStringLiteral("memo"),
                                  QString(255, QLatin1Char('x')), QStringLiteral("Memo")),
                 QString());
    }
};

QTEST_GUILESS_MAIN(TestQuoting)
#include "tst_quoting.moc"
