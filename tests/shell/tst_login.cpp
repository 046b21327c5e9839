// The log-in check against jos_users and the remembered log-in values.
#include "common/testdb.h"
#include "settingssandbox.h"
#include "shell/login.h"
#include "shell/maindata.h"

#include <QTest>

#include <memory>

using kzo::UserSettings;

// Registers LoginResult as a metatype so it can be a column type in checkLogin_data and be read
// back by QFETCH.
Q_DECLARE_METATYPE(LoginResult)

namespace {

// Accounts with passwords made the way the shop stores them: the server's
// MD5 of password + salt, ":" and the salt.
const char *const kAccounts = R"sql(
INSERT INTO jos_users (id, username, password) VALUES
  (1, 'Anna',    CONCAT(MD5('annapw0123456789abcdef'), ':0123456789abcdef')),
  (2, 'anna',    CONCAT(MD5('lowerpwfedcba9876543210'), ':fedcba9876543210')),
  (3, 'four',    CONCAT(MD5('pw4ab12'), ':ab12')),
  (4, 'long',    CONCAT(MD5('pwlong0123456789012345678901234567890123456789'),
                        ':0123456789012345678901234567890123456789')),
  (5, 'long32',  CONCAT(MD5('pwlong01234567890123456789012345678901'),
                        ':0123456789012345678901234567890123456789')),
  (6, 'd''Arcy', CONCAT(MD5('darcypwsalt'), ':salt')),
  (7, 'plain',   MD5('plainpw')),
  (8, 'emptypw', '');
)sql";

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails at once if the settings sandbox is not active, since rememberCredentials and
        // forgetCredentialsKeepsTheme write user settings.
        QVERIFY(m_sandbox.isActive());
        // The check only reads: one shop serves every row of the table.
        m_shop = std::make_unique<testdb::Shop>(QStringLiteral("login"));
        // QString::fromLatin1 is enough for kAccounts, whose text is all ASCII; the account with a
        // non-ASCII password is added below over m_data's connection instead.
        m_shop->run(QString::fromLatin1(kAccounts));
        // Connects the program's connection to this shop before the insert below, which runs over
        // it.
        testdb::connect(*m_data.MyConnection, m_shop->name());
        // A password beyond ASCII, digested by the server over the program's own connection.
        m_data.MyConnection->execute(QStringLiteral("INSERT INTO jos_users (id, username, password) VALUES "
                                                    "(9, 'accent', CONCAT(MD5('wachtwoörd€ñsalt'), ':salt'))"));
    }
    void cleanupTestCase()
    {
        // Closes the connection while the shop still exists, and only then destroys the shop.
        m_data.MyConnection->close();
        m_shop.reset();
    }

    void checkLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<LoginResult>("result");
        QTest::addColumn<int>("id"); // the row qryUsers stays on after a success

        using R = LoginResult;
        // Failed rows carry id 0, which checkLogin reads only for Accepted rows.
        QTest::newRow("right password") << "Anna"
                                        << "annapw" << R::Accepted << 1;
        // One trailing blank in the password is enough to fail: the password is compared as typed,
        // not trimmed.
        QTest::newRow("wrong password") << "Anna"
                                        << "annapw " << R::WrongPassword << 0;
        // Anna and anna are two rows, and each password is accepted only with its own name, so the
        // name match is case-sensitive; ANNA below matches neither row.
        QTest::newRow("second account, own password") << "anna"
                                                      << "lowerpw" << R::Accepted << 2;
        QTest::newRow("first name, second password") << "Anna"
                                                     << "lowerpw" << R::WrongPassword << 0;
        QTest::newRow("second name, first password") << "anna"
                                                     << "annapw" << R::WrongPassword << 0;
        QTest::newRow("no account in this case") << "ANNA"
                                                 << "annapw" << R::UnknownUser << 0;
        // A blank after the name is not trimmed either, so no account is found.
        QTest::newRow("trailing blank") << "Anna "
                                        << "annapw" << R::UnknownUser << 0;
        QTest::newRow("unknown name") << "bob"
                                      << "annapw" << R::UnknownUser << 0;
        QTest::newRow("empty name") << ""
                                    << "" << R::UnknownUser << 0;
        // The salt is whatever follows the colon, so a four-character one works as well as
        // sixteen.
        QTest::newRow("four-character salt") << "four"
                                             << "pw4" << R::Accepted << 3;
        // Both long-salt rows fail, whether the stored digest covers the whole 40-character salt
        // or only its first 32 characters.
        QTest::newRow("salt over 32 characters") << "long"
                                                 << "pwlong" << R::WrongPassword << 0;
        QTest::newRow("salt over 32, digest of 32") << "long32"
                                                    << "pwlong" << R::WrongPassword << 0;
        // A quote inside a name is matched as part of the name; the injection text below finds no
        // account instead of matching every row.
        QTest::newRow("quote in a name") << "d'Arcy"
                                         << "darcypw" << R::Accepted << 6;
        QTest::newRow("quote, no account") << "O'Brien"
                                           << "x" << R::UnknownUser << 0;
        QTest::newRow("quote, injection") << "x' OR '1'='1"
                                          << "x" << R::UnknownUser << 0;
        // The digest of the password alone, stored with no colon and salt, is refused.
        QTest::newRow("stored without colon") << "plain"
                                              << "plainpw" << R::WrongPassword << 0;
        // An empty stored password does not let an empty password in.
        QTest::newRow("empty stored password") << "emptypw"
                                               << "" << R::WrongPassword << 0;
        // A single accent less in a non-ASCII password is enough to be refused.
        QTest::newRow("password beyond ASCII") << "accent"
                                               << "wachtwoörd€ñ" << R::Accepted << 9;
        QTest::newRow("password beyond ASCII, other accent") << "accent"
                                                             << "wachtwoord€ñ" << R::WrongPassword << 0;
    }
    void checkLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(LoginResult, result);
        QFETCH(int, id);

        // Checks both entry points: the enum form, and the bool form, which is true exactly when
        // the enum is Accepted.
        QCOMPARE(::checkLogin(m_data, user, password), result);
        QCOMPARE(CheckLogin(m_data, user, password), result == LoginResult::Accepted);
        // On success qryUsers stays on the matched row, whose username equals the typed name
        // exactly.
        if (result == LoginResult::Accepted) {
            QCOMPARE(m_data.qryUsers->asInt(QStringLiteral("id")), id);
            QCOMPARE(m_data.qryUsers->asString(QStringLiteral("username")), user);
        }
    }

    void rememberCredentials_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("autoLogin");
        // Bit 4 is the user box, bit 2 the password box and bit 1 the auto log-in box: boxes = 5
        // gives user 1, password 0, auto 1, and the loop covers all eight combinations.
        for (int boxes = 0; boxes < 8; ++boxes) {
            const bool u = boxes & 4, p = boxes & 2, a = boxes & 1;
            QTest::addRow("user %d password %d auto %d", u, p, a) << u << p << a;
        }
    }
    void rememberCredentials()
    {
        QFETCH(bool, user);
        QFETCH(bool, password);
        QFETCH(bool, autoLogin);

        UserSettings settings(QStringLiteral("remembershop"));
        // Earlier values are stored first, so an unticked box must remove its key rather than
        // merely not write it; ColorStart is an unrelated key that must survive.
        settings.setString(QStringLiteral("UserName"), QStringLiteral("old"));
        settings.setString(QStringLiteral("Password"), QStringLiteral("oldpw"));
        settings.setInteger(QStringLiteral("AutoLogin"), 1);
        settings.setInteger(QStringLiteral("ColorStart"), 0x46C6A3);

        ::rememberCredentials(settings, QStringLiteral("Anna"), QStringLiteral("pw, with comma"), user, password,
                              autoLogin);

        QCOMPARE(settings.contains(QStringLiteral("UserName")), user);
        if (user)
            QCOMPARE(settings.string(QStringLiteral("UserName")), QStringLiteral("Anna"));
        // The password is kept only together with the user name, and auto log-in only with both:
        // boxes = 3 (password and auto, no user) leaves none of the three keys.
        QCOMPARE(settings.contains(QStringLiteral("Password")), user && password);
        // The comma in the password comes back whole, not split into a list.
        if (user && password)
            QCOMPARE(settings.string(QStringLiteral("Password")), QStringLiteral("pw, with comma"));
        QCOMPARE(settings.contains(QStringLiteral("AutoLogin")), user && password && autoLogin);
        if (user && password && autoLogin)
            QCOMPARE(settings.integer(QStringLiteral("AutoLogin")), std::optional<qint64>(1));
        QCOMPARE(settings.integer(QStringLiteral("ColorStart")), std::optional<qint64>(0x46C6A3));

        // What is read back at the next start.
        const StoredCredentials stored = readStoredCredentials(settings);
        // readStoredCredentials follows the same rules, so what the next start sees matches the
        // keys just checked.
        QCOMPARE(stored.userName.has_value(), user);
        QCOMPARE(stored.password.has_value(), user && password);
        QCOMPARE(stored.autoLogin, user && password && autoLogin);
    }

    void forgetCredentialsKeepsTheme()
    {
        UserSettings settings(QStringLiteral("forgetshop"));
        ::rememberCredentials(settings, QStringLiteral("Anna"), QStringLiteral("annapw"), true, true, true);
        // Written after the credentials, and must survive their removal.
        settings.setString(QStringLiteral("ShopFont"), QStringLiteral("Arial"));

        // Removes the user name, password and auto log-in keys.
        forgetCredentials(settings);

        const StoredCredentials stored = readStoredCredentials(settings);
        QVERIFY(!stored.userName && !stored.password && !stored.autoLogin);
        QCOMPARE(settings.string(QStringLiteral("ShopFont")), QStringLiteral("Arial"));
        forgetCredentials(settings); // nothing left to remove: no error
    }

private:
    // Declared first, so it is constructed before m_shop and m_data and destroyed after them.
    SettingsSandbox m_sandbox;
    std::unique_ptr<testdb::Shop> m_shop;
    // Destroyed before m_shop, the reverse of declaration order.
    TMainData m_data;
};

// No windows are made here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
