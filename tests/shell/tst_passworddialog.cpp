// The password dialog against the real server: the stored format, the
// length rule, blanks at the ends refused, the digest made in the program
// and agreeing with the server's and the log-in's, a fresh salt per save, Save without an account and
// a failing save.
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/query.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/login.h"
#include "shell/maindata.h"
#include "shell/passworddialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

namespace {

// Two accounts whose password texts are short fixed strings, so storedOf shows at once whether a
// row was rewritten; account 1 is the one init makes current.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, name, username, email, password, usertype, block, params, registerDate,
                       `function`, country_id, more_country, view_country, opties) VALUES
  (1, 'Anna Smith', 'anna', 'anna@example.com', 'old:salt', 'Registered', '0', ' ', NOW(), 'Shopper', 0, '0', '0', '0100000000'),
  (2, 'Bert Jones', 'bert', 'bert@example.com', 'bert:salt', 'Registered', '0', ' ', NOW(), 'Manager', 0, '0', '0', '0100000000');
)SQL";

} // namespace

// Each case gets its own database from init, dropped again in cleanup, so the triggers and updates
// of one case do not reach the next.
class TestPasswordDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void save_data();
    void save();
    void everySaveMakesANewSalt();
    void cancelChangesNothing();
    void saveNeedsAnAccount_data();
    void saveNeedsAnAccount();
    void databaseErrorKeepsTheOldPassword();
    void passwordChangedMeanwhile();
    void shownForTheCurrentAccount();

private:
    // Reads through the data module's connection; an empty QString when no row has the id.
    QString storedOf(int id);
    // Whether `password` is what the stored text of `id` was made from.
    bool serverAccepts(int id, const QString &password);

    QString m_db;
    std::unique_ptr<TMainData> m_data;
    QStringList m_messages;
};

// Every dialog in these cases works on the record dbUsers stands on, which init sets to account 1
// unless a case moves it.
void TestPasswordDialog::init()
{
    m_db = testdb::createShop(QStringLiteral("pw"));
    testdb::run(m_db, QString::fromLatin1(kFixture));
    m_data = std::make_unique<TMainData>();
    testdb::connect(*m_data->MyConnection, m_db);
    m_data->dbUsers->open();
    QVERIFY(m_data->dbUsers->locate(QStringLiteral("username"), QStringLiteral("anna")));
    m_messages.clear();
    // Messages are collected instead of shown, so cases can compare their exact text and count.
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([this](const QString &text) { m_messages << text; }));
}

// The hook is cleared and the data module destroyed before the database it is connected to is
// dropped.
void TestPasswordDialog::cleanup()
{
    kzo::answers::set(kzo::answers::Message, {});
    m_data.reset();
    testdb::drop(m_db);
}

QString TestPasswordDialog::storedOf(int id)
{
    QSqlQuery q = m_data->MyConnection->exec(QStringLiteral("SELECT password FROM jos_users WHERE id = %1").arg(id));
    return q.next() ? q.value(0).toString() : QString();
}

// The stored text is 32 hex digits, a colon, then the salt from character 34 on (SUBSTRING counts
// from 1). The server computes MD5 of the password followed by the salt and compares it with the
// first 32 characters. The password passes through the connection's quote so backslashes and
// quotes arrive intact. A missing row or a false or NULL comparison returns false.
bool TestPasswordDialog::serverAccepts(int id, const QString &password)
{
    QSqlQuery q = m_data->MyConnection->exec(
        QStringLiteral(
            "SELECT MD5(CONCAT(%1, SUBSTRING(password, 34))) = LEFT(password, 32) FROM jos_users WHERE id = %2")
            .arg(m_data->MyConnection->quote(password))
            .arg(id));
    return q.next() && q.value(0).toInt() == 1;
}

void TestPasswordDialog::save_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: stored as typed

    // "  abc" expects only the length message: five characters in all, so the length rule is
    // reported even though the text also begins with blanks.
    const QString tooShort = QStringLiteral("Password should be at least 6 characters");
    const QString blanks = QStringLiteral("The password begins or ends with a blank. Please remove it: at log-in the "
                                          "password is taken exactly as typed.");
    // Five characters are refused and six accepted: six is the minimum.
    QTest::newRow("five characters") << "12345" << tooShort;
    QTest::newRow("six characters") << "123456"
                                    << "";
    QTest::newRow("trailing blank") << "secret99 " << blanks;
    QTest::newRow("leading tab") << "\tsecret99" << blanks;
    QTest::newRow("short with blanks") << "  abc" << tooShort;
    // Blanks inside, backslashes, both kinds of quote and non-ASCII letters are all kept as typed.
    QTest::newRow("blank inside kept") << "my pass"
                                       << "";
    QTest::newRow("backslash and quote") << "a\\b'c\"d"
                                         << "";
    QTest::newRow("accents") << QString::fromUtf8("g\xC3\xA9h\xC3\xA9im!") << "";
}

void TestPasswordDialog::save()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);

    QStringList sent;
    // The observer records only while the Save click runs.
    m_data->MyConnection->setStatementObserver([&sent](const QString &sql) { sent << sql; });
    auto dlg = createPasswordDialog(nullptr, *m_data);
    testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(typed);
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    m_data->MyConnection->setStatementObserver({});

    if (!refusal.isEmpty()) {
        QCOMPARE(m_messages, QStringList{refusal});
        // Result 0 means the dialog was neither accepted nor rejected; the text stays in the edit,
        // no statement went out and row 1 keeps its old text.
        QCOMPARE(dlg->result(), 0); // stays open
        QCOMPARE(testui::child<QLineEdit>(dlg, "cxTextEdit1")->text(), typed);
        QVERIFY(sent.isEmpty());
        QCOMPARE(storedOf(1), QStringLiteral("old:salt"));
        return;
    }
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
    QCOMPARE(dlg->result(), 1);
    const QString text = storedOf(1);
    // 32 lowercase hex digits, a colon, 16 lowercase hex digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}:[0-9a-f]{16}$")).match(text).hasMatch(),
             qPrintable(text));
    // The server's own MD5 agrees with the digest, and the log-in takes
    // exactly what was typed.
    QVERIFY(serverAccepts(1, typed));
    QCOMPARE(checkLogin(*m_data, QStringLiteral("anna"), typed), LoginResult::Accepted);
    // Log-in compares exactly: one blank appended makes it fail.
    QCOMPARE(checkLogin(*m_data, QStringLiteral("anna"), typed + QLatin1Char(' ')), LoginResult::WrongPassword);
    // dbUsers already holds the new text, without being reopened.
    QCOMPARE(m_data->dbUsers->asString(QStringLiteral("password")), text);
    QCOMPARE(storedOf(2), QStringLiteral("bert:salt")); // only the current account
    // The digest is made here: no statement carries the typed password.
    QVERIFY(!sent.isEmpty());
    // Neither the plain nor the quoted password may appear in any statement sent during the save.
    for (const QString &sql : sent)
        QVERIFY2(!sql.contains(typed) && !sql.contains(m_data->MyConnection->quote(typed)), qPrintable(sql));
}

// Saving the same password twice gives two texts that both verify but differ, and their salts
// after the colon differ too, so the difference lies not only in the digest.
void TestPasswordDialog::everySaveMakesANewSalt()
{
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
        auto dlg = createPasswordDialog(nullptr, *m_data);
        testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(QStringLiteral("samepassword"));
        testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
        QCOMPARE(dlg->result(), 1);
        texts << storedOf(1);
        QVERIFY(serverAccepts(1, QStringLiteral("samepassword")));
    }
    QVERIFY(texts.at(0) != texts.at(1));
    QVERIFY(texts.at(0).section(QLatin1Char(':'), 1) != texts.at(1).section(QLatin1Char(':'), 1));
}

void TestPasswordDialog::cancelChangesNothing()
{
    auto dlg = createPasswordDialog(nullptr, *m_data);
    testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(QStringLiteral("newpassword"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton2")->click();
    // Result 2 is what the cancel button leaves; the stored text stays as it was.
    QCOMPARE(dlg->result(), 2);
    QCOMPARE(storedOf(1), QStringLiteral("old:salt"));
}

// Two ways to leave dbUsers without a current record: closed, or filtered to no rows. Both give
// recNo -1.
void TestPasswordDialog::saveNeedsAnAccount_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("users closed") << true;
    QTest::newRow("no users listed") << false;
}

void TestPasswordDialog::saveNeedsAnAccount()
{
    QFETCH(bool, closed);
    if (closed)
        m_data->dbUsers->close();
    else
        m_data->dbUsers->setFilterSQL(QStringLiteral("username = 'nobody'"));
    QCOMPARE(m_data->dbUsers->recNo(), -1);

    // A dialog made without a current record has Save disabled and an empty user label; clicking
    // then does nothing, not even a message.
    auto dlg = createPasswordDialog(nullptr, *m_data);
    QVERIFY(!testui::child<kzo::ThemedButton>(dlg, "cxButton1")->isEnabled());
    QCOMPARE(testui::child<QLabel>(dlg, "lblUsername")->text(), QString());
    testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(QStringLiteral("newpassword"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    QCOMPARE(dlg->result(), 0);
    QVERIFY(m_messages.isEmpty());

    // Once the list stands on an account again, Save follows.
    if (closed)
        m_data->dbUsers->open();
    else
        m_data->dbUsers->setFilterSQL(QString());
    // The same dialog follows dbUsers to account 2 after its creation: Save becomes enabled, the
    // label changes, and the save writes account 2 alone.
    QVERIFY(m_data->dbUsers->locate(QStringLiteral("username"), QStringLiteral("bert")));
    QVERIFY(testui::child<kzo::ThemedButton>(dlg, "cxButton1")->isEnabled());
    QCOMPARE(testui::child<QLabel>(dlg, "lblUsername")->text(), QStringLiteral("bert : Bert Jones"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    QCOMPARE(dlg->result(), 1);
    QVERIFY(serverAccepts(2, QStringLiteral("newpassword")));
    QCOMPARE(storedOf(1), QStringLiteral("old:salt"));
}

void TestPasswordDialog::databaseErrorKeepsTheOldPassword()
{
    // The trigger makes the server refuse every UPDATE of jos_users with its own message.
    testdb::run(m_db,
                QStringLiteral("CREATE TRIGGER users_frozen BEFORE UPDATE ON jos_users FOR EACH ROW "
                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Accounts are frozen'"));
    auto dlg = createPasswordDialog(nullptr, *m_data);
    testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(QStringLiteral("newpassword"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();

    // One message, carrying the server's text, and the dialog stays open.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("Accounts are frozen")), qPrintable(m_messages.first()));
    QCOMPARE(dlg->result(), 0); // stays open
    QCOMPARE(storedOf(1), QStringLiteral("old:salt"));
    // No edit is left open on dbUsers, and its copy still holds the old text.
    QVERIFY(!m_data->dbUsers->isEditing());
    QCOMPARE(m_data->dbUsers->asString(QStringLiteral("password")), QStringLiteral("old:salt"));

    // The next attempt works once the server lets it.
    testdb::run(m_db, QStringLiteral("DROP TRIGGER users_frozen"));
    // The same dialog saves once the trigger is gone, so the failure left nothing in the way of a
    // retry.
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    QCOMPARE(dlg->result(), 1);
    QVERIFY(serverAccepts(1, QStringLiteral("newpassword")));
}

// Another program set the password after the users screen read the account:
// this save writes nothing until the user saves again.
void TestPasswordDialog::passwordChangedMeanwhile()
{
    m_data->dbUsers->setTypedEdits({{QStringLiteral("password"), QStringLiteral("Password")}});
    // The row is changed behind dbUsers, whose copy still holds "old:salt". The first Save reports
    // the change and writes nothing; a second Save then goes through.
    testdb::run(m_db, QStringLiteral("UPDATE jos_users SET password = 'other:salt' WHERE id = 1"));
    auto dlg = createPasswordDialog(nullptr, *m_data);
    testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(QStringLiteral("newpassword"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("Someone else changed the password of this account meanwhile. "
                                        "Nothing has been saved; Save again to set yours.")});
    QCOMPARE(dlg->result(), 0);
    // The other program's text stays on the server after the refused save.
    QCOMPARE(storedOf(1), QStringLiteral("other:salt"));
    testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
    QCOMPARE(dlg->result(), 1);
    QVERIFY(serverAccepts(1, QStringLiteral("newpassword")));
}

void TestPasswordDialog::shownForTheCurrentAccount()
{
    // The theme is set only for the creation of the dialog and restored before any check, so a
    // failing check cannot leave it changed for later cases; the checks show what the dialog took
    // at creation.
    kzo::TTheme t;
    t.ShopFont = QStringLiteral("Arial");
    t.ColorButton = 0x374200;
    t.ColorButtonHot = 0x46C6A3;
    t.ColorButtonText = 0xFFFFFF;
    t.ColorButtonHotText = 0x404337;
    const kzo::TTheme saved = kzo::theme();
    kzo::setTheme(t);
    auto dlg = createPasswordDialog(nullptr, *m_data);
    kzo::setTheme(saved);

    QCOMPARE(testui::child<QLabel>(dlg, "lblUsername")->text(), QStringLiteral("anna : Anna Smith"));
    // The names show as typed, never as markup.
    QCOMPARE(testui::child<QLabel>(dlg, "lblUsername")->textFormat(), Qt::PlainText);
    // Normal echo: the password is shown as typed, not masked.
    QCOMPARE(testui::child<QLineEdit>(dlg, "cxTextEdit1")->echoMode(), QLineEdit::Normal);
    // The label's buddy is the edit, so its shortcut moves focus there.
    QCOMPARE(testui::child<QLabel>(dlg, "cxLabel2")->buddy(), testui::child<QLineEdit>(dlg, "cxTextEdit1"));
    QCOMPARE(testui::child<kzo::GradientPanel>(dlg, "RzPanel1")->gradientStart(),
             kzo::ColorValue(0x00FFFF)); // yellow, whatever the theme
    QCOMPARE(testui::child<kzo::GradientPanel>(dlg, "RzPanel1")->gradientStop(), kzo::ColorValue(0x000080)); // maroon
    // Every label, the edit and both buttons take the theme's font.
    for (const QWidget *w : std::initializer_list<const QWidget *>{
             testui::child<QLabel>(dlg, "cxLabel1"), testui::child<QLabel>(dlg, "cxLabel2"),
             testui::child<QLabel>(dlg, "cxLabel3"), testui::child<QLabel>(dlg, "lblUsername"),
             testui::child<QLineEdit>(dlg, "cxTextEdit1"), testui::child<kzo::ThemedButton>(dlg, "cxButton1"),
             testui::child<kzo::ThemedButton>(dlg, "cxButton2")})
        QCOMPARE(w->font().family(), QStringLiteral("Arial"));
    for (const kzo::ThemedButton *b :
         {testui::child<kzo::ThemedButton>(dlg, "cxButton1"), testui::child<kzo::ThemedButton>(dlg, "cxButton2")}) {
        QCOMPARE(b->hotTextColor(), t.ColorButtonHotText);
        QCOMPARE(b->normalColor(), kzo::clDefault); // only hot text and font are themed
    }
    // Frameless, and opened at 545 × 233.
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg->size(), QSize(545, 233));
}

QTEST_MAIN(TestPasswordDialog)
#include "tst_passworddialog.moc"
