// The log-in window driven as a user would: heights, pictures, filling from
// the remembered log-in, logging in, Exit, and a database error.
#include "common/contrast.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "platform/answers.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "settingssandbox.h"
#include "shell/editions.h"
#include "shell/login.h"
#include "shell/maindata.h"
#include "shell/splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using kzo::UserSettings;

namespace {

// The edition under test: the key for its stored log-in in UserSettings and the name passed to
// most splash windows; init clears what is stored under it, so every test starts with no
// remembered name, password or auto-login.
const QString kEdition = QStringLiteral("splashshop");

// A shop with one account "Anna" / "annapw", the data module connected to it.
struct LoginShop
{
    // Declared before data, so the shop exists when the constructor connects to it and outlives
    // the data module, which is destroyed first.
    testdb::Shop shop{QStringLiteral("splash")};
    TMainData data;
    LoginShop()
    {
        // The stored password is the MD5 of the password followed by the salt "abcd", then a colon
        // and that salt; loginButton expects "annapw" to match it and "annapx" not to.
        shop.run(QStringLiteral("INSERT INTO jos_users (id, username, password) VALUES "
                                "(1, 'Anna', CONCAT(MD5('annapwabcd'), ':abcd'))"));
        // Points the data module's connection at this shop's database, so a log-in through data
        // queries jos_users here.
        testdb::connect(*data.MyConnection, shop.name());
    }
};

// Wipes the remembered credentials of one edition; init runs it before each test so the rows of
// fillFromStoredCredentials only see what they store themselves.
void clearStored(const QString &edition)
{
    UserSettings settings(edition);
    forgetCredentials(settings);
}

// A log-in window at full height, shown and active.
bool openFull(TSplashForm &splash)
{
    splash.Grow();
    splash.show();
    splash.activateWindow();
    return QTest::qWaitForWindowActive(&splash);
}

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_sandbox is a member, so it is built with the test object before any slot runs; the whole
    // run stops here if it could not take over the settings.
    void initTestCase() { QVERIFY(m_sandbox.isActive()); }
    void init()
    {
        // Back to the default theme, so a DPI set by heights or an edition theme set by
        // failureTextReads does not reach the next test.
        kzo::setTheme(kzo::TTheme());
        clearStored(kEdition);
    }
    // Drops the message hook that databaseErrorShowsServerMessage installs, so later tests get no
    // captured messages.
    void cleanup() { kzo::answers::set(kzo::answers::PlainMessage, {}); }

    void heights_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("shortHeight");
        QTest::addColumn<int>("fullHeight");
        // Heights grow with DPI at the 96 DPI base: 300 * 120 / 96 = 375 and 572 * 120 / 96 = 715,
        // while the width stays 482 at both.
        QTest::newRow("96 DPI") << 96 << 300 << 572;
        QTest::newRow("120 DPI") << 120 << 375 << 715;
    }
    void heights()
    {
        QFETCH(int, dpi);
        QFETCH(int, shortHeight);
        QFETCH(int, fullHeight);
        kzo::TTheme t;
        t.DPISize = dpi;
        kzo::setTheme(t);
        TMainData data;
        TSplashForm splash(QStringLiteral("broltoshop"), data, {QStringLiteral("broltoshop")});

        // Before Grow the window is short: only the connection state label shows, none of the
        // log-in controls.
        QCOMPARE(splash.height(), shortHeight);
        QCOMPARE(splash.width(), 482);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 testui::child<QLineEdit>(splash, "UserNameEdit"), testui::child<QLineEdit>(splash, "PasswordEdit"),
                 testui::child<kzo::ThemedButton>(splash, "btnLogin"),
                 testui::child<kzo::ThemedButton>(splash, "btnExit"), testui::child<QCheckBox>(splash, "chkUserName")})
            QVERIFY2(!w->isVisibleTo(&splash), qPrintable(w->objectName()));
        QVERIFY(testui::child<QLabel>(splash, "cxLabel2")->isVisibleTo(&splash));

        // Grow brings out the log-in controls, including the two remember boxes and auto-login,
        // but not the failure text, which waits for a wrong attempt.
        splash.Grow();
        QCOMPARE(splash.height(), fullHeight);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 testui::child<QLineEdit>(splash, "UserNameEdit"), testui::child<QLineEdit>(splash, "PasswordEdit"),
                 testui::child<kzo::ThemedButton>(splash, "btnLogin"),
                 testui::child<kzo::ThemedButton>(splash, "btnExit"), testui::child<QCheckBox>(splash, "chkUserName"),
                 testui::child<QCheckBox>(splash, "chkPassword"), testui::child<QCheckBox>(splash, "chkAutoLogin")})
            QVERIFY2(w->isVisibleTo(&splash), qPrintable(w->objectName()));
        QVERIFY(!testui::child<QLabel>(splash, "lblLoginStatus")->isVisibleTo(&splash));
    }

    void controls()
    {
        TMainData data;
        TSplashForm splash(kEdition, data, {kEdition});
        splash.Grow();
        // The labels' buddies tie them to the fields, so a label's shortcut moves focus to its
        // field.
        QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("cxLabel1"))->buddy(),
                 testui::child<QLineEdit>(splash, "UserNameEdit"));
        QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("cxLabel3"))->buddy(),
                 testui::child<QLineEdit>(splash, "PasswordEdit"));
        QCOMPARE(testui::child<QLineEdit>(splash, "PasswordEdit")->echoMode(), QLineEdit::Password);
        QVERIFY(qobject_cast<kzo::ThemedButton *>(splash.findChild<QWidget *>(QStringLiteral("btnLogin"))));
        QVERIFY(qobject_cast<kzo::ThemedButton *>(splash.findChild<QWidget *>(QStringLiteral("btnExit"))));
        QCOMPARE(testui::child<QCheckBox>(splash, "chkAutoLogin")->text(),
                 QStringLiteral("Auto-Login (don't show this screen)"));
        QCOMPARE(testui::child<QLabel>(splash, "lblLoginStatus")->text(),
                 QStringLiteral("Username or password incorrect ...."));
        // Exactly one lblContinue must exist; findChild would not tell a duplicate apart.
        QCOMPARE(splash.findChildren<QLabel *>(QStringLiteral("lblContinue")).size(), 1);
        QVERIFY(!splash.findChild<QLabel *>(QStringLiteral("lblContinue"))->isVisibleTo(&splash));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    }

    void webHidesRememberBoxes()
    {
        TMainData data;
        TSplashForm splash(kEdition, data, {kEdition, QStringLiteral("web")});
        // A "web" entry in the list does not hide the remember boxes by itself here; the test
        // calls HideRememberBoxes and checks that the name field still shows.
        splash.HideRememberBoxes();
        splash.Grow();
        QVERIFY(testui::child<QLineEdit>(splash, "UserNameEdit")->isVisibleTo(&splash));
        QVERIFY(!testui::child<QCheckBox>(splash, "chkUserName")->isVisibleTo(&splash));
        QVERIFY(!testui::child<QCheckBox>(splash, "chkPassword")->isVisibleTo(&splash));
        QVERIFY(!testui::child<QCheckBox>(splash, "chkAutoLogin")->isVisibleTo(&splash));
        // Screen size only for exactly "WEB".
        QVERIFY(testui::child<QLabel>(splash, "lblWidth")->text().isEmpty());

        // A second window on the same data module, differing only in the upper-case "WEB" entry.
        TSplashForm upper(kEdition, data, {kEdition, QStringLiteral("WEB")});
        // Four characters for each label assume the test screen's width and height both have four
        // digits.
        QCOMPARE(testui::child<QLabel>(upper, "lblWidth")->text().size(), 4);
        QCOMPARE(testui::child<QLabel>(upper, "lblHeight")->text().size(), 4);
    }

    void editionPresentation_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("state");
        const QString live = QStringLiteral("A live connection to the database is being established....");
        // Each row names the single picture label expected visible for that edition, its caption
        // and its connection state; only the demo edition has a state of its own.
        QTest::newRow("broltoshop") << "broltoshop" << QStringList{"cxImage1"} << "BroltoShop" << live;
        QTest::newRow("broltoshopdemo") << "broltoshopdemo" << QStringList{"cxImage1"} << "BroltoShop"
                                        << "A connection to the demonstration database is being established...";
        QTest::newRow("kantrushop") << "kantrushop" << QStringList{"KantruImage"} << "KantruShop" << live;
        QTest::newRow("felunodraxshop") << "felunodraxshop" << QStringList{"Odrexaneimage"} << "Felun/OdraxShop"
                                        << live;
        // An edition with no entry of its own shows none of the pictures, yet still gets a caption
        // and the live-connection state.
        QTest::newRow("no entry") << "someshop" << QStringList{} << "SomeShop" << live;
    }
    void editionPresentation()
    {
        QFETCH(QString, edition);
        QFETCH(QStringList, pictures);
        QFETCH(QString, caption);
        QFETCH(QString, state);
        TMainData data;
        TSplashForm splash(edition, data, {edition});

        // Every edition's picture is there with its image; the edition's own shows.
        static const char *const everyPicture[] = {"cxImage1",      "WelbrisenImage", "PelkImage",    "SolveraImage",
                                                   "QORImage",      "KantruImage",    "TirondoImage", "WembyImage",
                                                   "Odrexaneimage", "ParvelImage",    "TorvaImage"};
        QStringList visible;
        // Every picture label must hold a loaded pixmap whatever the edition; only the visible
        // ones are collected, in the array's order, for the comparison with the row's list.
        for (const char *name : everyPicture) {
            const QLabel *picture = testui::child<QLabel>(splash, name);
            QVERIFY(!picture->pixmap().isNull());
            if (picture->isVisibleTo(&splash))
                visible << picture->objectName();
        }
        QCOMPARE(visible, pictures);
        QCOMPARE(testui::child<QLabel>(splash, "Prog")->text(), caption);
        QCOMPARE(testui::child<QLabel>(splash, "cxLabel2")->text(), state);
    }

    void fillFromStoredCredentials_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("focus");
        // The focus follows what is stored: a password puts it on the log-in button, a name
        // without one on the password field, otherwise on the name field; auto-login alone moves
        // nothing.
        QTest::newRow("nothing stored") << false << false << false << "UserNameEdit";
        QTest::newRow("user name") << true << false << false << "PasswordEdit";
        QTest::newRow("user name and password") << true << true << false << "btnLogin";
        QTest::newRow("all three") << true << true << true << "btnLogin";
        QTest::newRow("password only") << false << true << false << "btnLogin";
        QTest::newRow("auto-login only") << false << false << true << "UserNameEdit";
    }
    void fillFromStoredCredentials()
    {
        QFETCH(bool, user);
        QFETCH(bool, password);
        QFETCH(bool, autoLogin);
        QFETCH(QString, focus);
        UserSettings settings(kEdition);
        if (user)
            settings.setString(QStringLiteral("UserName"), QStringLiteral("Anna"));
        if (password)
            settings.setString(QStringLiteral("Password"), QStringLiteral("annapw"));
        if (autoLogin)
            settings.setInteger(QStringLiteral("AutoLogin"), 1);

        TMainData data;
        TSplashForm splash(kEdition, data, {kEdition});
        QVERIFY(openFull(splash));
        // The spy is created before the fill, to count the one continueChanged that clears the
        // continue signal.
        QSignalSpy signal(&splash, &TSplashForm::continueChanged);
        splash.FillFromStoredCredentials();

        QCOMPARE(testui::child<QLineEdit>(splash, "UserNameEdit")->text(), user ? QStringLiteral("Anna") : QString());
        QCOMPARE(testui::child<QLineEdit>(splash, "PasswordEdit")->text(),
                 password ? QStringLiteral("annapw") : QString());
        QCOMPARE(testui::child<QCheckBox>(splash, "chkUserName")->isChecked(), user);
        QCOMPARE(testui::child<QCheckBox>(splash, "chkPassword")->isChecked(), password);
        QCOMPARE(testui::child<QCheckBox>(splash, "chkAutoLogin")->isChecked(), autoLogin);
        QVERIFY(splash.focusWidget());
        QCOMPARE(splash.focusWidget()->objectName(), focus);
        // The start-up waits for the signal once it is cleared.
        QCOMPARE(splash.continueSignal(), QString());
        QCOMPARE(signal.size(), 1);
    }

    void loginButton_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("focus");
        // A wrong password keeps focus on the button; a name that does not match exactly, letter
        // case included, sends it back to the name field.
        QTest::newRow("right password") << "Anna"
                                        << "annapw" << true << "btnLogin";
        QTest::newRow("wrong password: focus stays") << "Anna"
                                                     << "annapx" << false << "btnLogin";
        QTest::newRow("wrong letter case: back to the name") << "anna"
                                                             << "annapw" << false << "UserNameEdit";
        QTest::newRow("unknown name: back to the name") << "bob"
                                                        << "annapw" << false << "UserNameEdit";
    }
    void loginButton()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QString, focus);
        LoginShop db;
        UserSettings settings(kEdition);
        // A name stored before the attempt: it must be replaced only by a successful log-in with
        // the name box ticked.
        settings.setString(QStringLiteral("UserName"), QStringLiteral("earlier"));

        TSplashForm splash(kEdition, db.data, {kEdition});
        QVERIFY(openFull(splash));
        splash.FillFromStoredCredentials();
        testui::child<QLineEdit>(splash, "UserNameEdit")->setText(user);
        testui::child<QLineEdit>(splash, "PasswordEdit")->setText(password);
        // Ticked so that a successful log-in saves the typed name over "earlier".
        testui::child<QCheckBox>(splash, "chkUserName")->setChecked(true);
        // Focus is put on the button first, so the wrong-password row can show that it stays
        // there.
        testui::child<kzo::ThemedButton>(splash, "btnLogin")->setFocus();
        QSignalSpy signal(&splash, &TSplashForm::continueChanged);

        QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::LeftButton);

        QCOMPARE(testui::child<QLabel>(splash, "lblLoginStatus")->isVisible(), !accepted);
        QCOMPARE(splash.focusWidget()->objectName(), focus);
        if (accepted) {
            QCOMPARE(splash.continueSignal(), QStringLiteral("Check"));
            QCOMPARE(signal.size(), 1);
            QCOMPARE(signal.at(0).at(0).toString(), QStringLiteral("Check"));
            // After a good log-in the users query stands on Anna's row, id 1.
            QCOMPARE(db.data.qryUsers->asInt(QStringLiteral("id")), 1);
            QCOMPARE(settings.string(QStringLiteral("UserName")), user);
        } else {
            QCOMPARE(splash.continueSignal(), QString());
            QCOMPARE(signal.size(), 0);
            // Nothing remembered after a failed attempt.
            QCOMPARE(settings.string(QStringLiteral("UserName")), QStringLiteral("earlier"));
        }
    }

    void failedThenRightHidesStatus()
    {
        LoginShop db;
        TSplashForm splash(kEdition, db.data, {kEdition});
        QVERIFY(openFull(splash));
        testui::child<QLineEdit>(splash, "UserNameEdit")->setText(QStringLiteral("Anna"));
        testui::child<QLineEdit>(splash, "PasswordEdit")->setText(QStringLiteral("wrong"));
        // btnLoginClick is called directly, without a mouse click; the second, right attempt must
        // hide the failure text shown by the first.
        splash.btnLoginClick();
        QVERIFY(testui::child<QLabel>(splash, "lblLoginStatus")->isVisible());
        testui::child<QLineEdit>(splash, "PasswordEdit")->setText(QStringLiteral("annapw"));
        splash.btnLoginClick();
        QVERIFY(!testui::child<QLabel>(splash, "lblLoginStatus")->isVisible());
        QCOMPARE(splash.continueSignal(), QStringLiteral("Check"));
    }

    // The failure text stays red, in a shade that reads on the log-in
    // window's colour of each theme (green, white, the window colour, black).
    void failureTextReads_data()
    {
        QTest::addColumn<QString>("edition");
        // Four editions whose themes give the log-in window different colours; "nosuchshop" has no
        // entry and takes whatever buildTheme falls back to.
        for (const char *e : {"broltoshopdemo", "kantrushop", "umboshop", "nosuchshop"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }
    void failureTextReads()
    {
        QFETCH(QString, edition);
        kzo::setTheme(editions::buildTheme(edition));
        // The window itself is always the test edition; only the theme set above changes its
        // colours.
        LoginShop db;
        TSplashForm splash(kEdition, db.data, {kEdition});
        QVERIFY(openFull(splash));
        QTest::keyClicks(testui::child<QLineEdit>(splash, "UserNameEdit"), QStringLiteral("Anna"));
        QTest::keyClicks(testui::child<QLineEdit>(splash, "PasswordEdit"), QStringLiteral("wrong"));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::LeftButton);
        auto *status = testui::child<QLabel>(splash, "lblLoginStatus");
        QVERIFY(status->isVisible());
        const QColor text = status->palette().color(QPalette::WindowText);
        const QColor back = testui::paintedUnder(status);
        // 4.5 is the WCAG contrast ratio for normal text.
        QVERIFY2(testui::contrast(text, back) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2").arg(text.name(), back.name())));
        // Red must be more than twice the larger of green and blue: #C00000 passes, while #C06060
        // fails, as 192 is not more than 2 * 96.
        QVERIFY2(text.red() > 2 * std::max(text.green(), text.blue()), qPrintable(text.name()));
    }

    void keyboardLogin()
    {
        LoginShop db;
        TSplashForm splash(kEdition, db.data, {kEdition});
        QVERIFY(openFull(splash));
        splash.FillFromStoredCredentials();
        // All three boxes are ticked before typing, so the log-in stores name, password and
        // auto-login, read back at the end.
        testui::child<QCheckBox>(splash, "chkUserName")->setChecked(true);
        testui::child<QCheckBox>(splash, "chkPassword")->setChecked(true);
        testui::child<QCheckBox>(splash, "chkAutoLogin")->setChecked(true);
        QSignalSpy signal(&splash, &TSplashForm::continueChanged);

        QCOMPARE(splash.focusWidget(), testui::child<QLineEdit>(splash, "UserNameEdit"));
        QTest::keyClicks(testui::child<QLineEdit>(splash, "UserNameEdit"), QStringLiteral("Anna"));
        // Return in the name field only moves focus to the password; Return there moves it to the
        // log-in button without logging in, which the empty spy confirms; only Return on the
        // button logs in.
        QTest::keyClick(testui::child<QLineEdit>(splash, "UserNameEdit"), Qt::Key_Return);
        QCOMPARE(splash.focusWidget(), testui::child<QLineEdit>(splash, "PasswordEdit"));
        QTest::keyClicks(testui::child<QLineEdit>(splash, "PasswordEdit"), QStringLiteral("annapw"));
        QTest::keyClick(testui::child<QLineEdit>(splash, "PasswordEdit"), Qt::Key_Return);
        QCOMPARE(splash.focusWidget(), testui::child<kzo::ThemedButton>(splash, "btnLogin"));
        QCOMPARE(signal.size(), 0);
        QTest::keyClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::Key_Return);

        QCOMPARE(signal.size(), 1);
        QCOMPARE(splash.continueSignal(), QStringLiteral("Check"));
        UserSettings settings(kEdition);
        // Each stored field is optional: an unstored name or password reads as no value, not as an
        // empty string.
        const StoredCredentials stored = readStoredCredentials(settings);
        QCOMPARE(stored.userName, std::optional<QString>(QStringLiteral("Anna")));
        QCOMPARE(stored.password, std::optional<QString>(QStringLiteral("annapw")));
        QVERIFY(stored.autoLogin);
    }

    void exitButton()
    {
        TMainData data;
        TSplashForm splash(kEdition, data, {kEdition});
        QVERIFY(openFull(splash));
        splash.FillFromStoredCredentials();
        testui::child<QLineEdit>(splash, "PasswordEdit")->setText(QStringLiteral("secret"));
        QSignalSpy signal(&splash, &TSplashForm::continueChanged);

        QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnExit"), Qt::LeftButton);

        // Exit overwrites the password field with six dashes instead of leaving the typed "secret"
        // in it.
        QCOMPARE(testui::child<QLineEdit>(splash, "PasswordEdit")->text(), QStringLiteral("------"));
        QCOMPARE(splash.continueSignal(), QStringLiteral("exit"));
        QCOMPARE(signal.size(), 1);
        QCOMPARE(signal.at(0).at(0).toString(), QStringLiteral("exit"));
    }

    // A table gone after the connection read the shop's tables: the
    // server's message, and the window stays. One the shop lacks when the
    // log-in's exchange reads them: what is missing is named, and the start ends.
    void databaseErrorShowsServerMessage_data()
    {
        // false: the table disappears after the connection is set up; true: the connection is
        // opened anew and finds it missing on the log-in's first query.
        QTest::addColumn<bool>("lacking");
        QTest::newRow("gone after the tables were read") << false;
        QTest::newRow("lacking when the log-in reads them") << true;
    }
    void databaseErrorShowsServerMessage()
    {
        QFETCH(bool, lacking);
        LoginShop db;
        // Dropped after LoginShop connected, so the connection set-up has already happened without
        // an error.
        db.shop.run(QStringLiteral("DROP TABLE jos_users"));
        if (lacking)
            db.data.MyConnection->open(); // as the start-up leaves it: nothing sent yet
        QStringList shown;
        // Messages meant for the user are collected in shown instead of being displayed; cleanup
        // removes the hook.
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([&shown](const QString &text) { shown << text; }));
        TSplashForm splash(kEdition, db.data, {kEdition});
        QVERIFY(openFull(splash));
        splash.FillFromStoredCredentials();
        testui::child<QLineEdit>(splash, "UserNameEdit")->setText(QStringLiteral("Anna"));
        testui::child<QLineEdit>(splash, "PasswordEdit")->setText(QStringLiteral("annapw"));

        QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::LeftButton);

        // Either way exactly one message is shown, and it names jos_users.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).contains(QStringLiteral("jos_users")), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(0).startsWith(QLatin1String("The shop database lacks tables or columns")), lacking);
        // Only the lacking case sets the continue signal to "exit"; the other leaves it empty and
        // the window stays up.
        QCOMPARE(splash.continueSignal(), lacking ? QStringLiteral("exit") : QString());
        if (lacking)
            return;
        QVERIFY(splash.isVisible());
        // Called directly (as the automatic log-in does), the error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, splash.btnLoginClick());
    }

private:
    // Lives as long as the test object, so the settings written by every test go into the sandbox
    // and not the user's own.
    SettingsSandbox m_sandbox;
};

// QTEST_MAIN builds the QApplication the widgets need and runs the slots in declaration order.
QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
