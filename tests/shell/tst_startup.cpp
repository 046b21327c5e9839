// The start-up: the connection with its one fallback attempt, the failure
// message, the selection table and the wait for the log-in window.
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "platform/answers.h"
#include "settingssandbox.h"
#include "shell/login.h"
#include "shell/mainform.h"
#include "shell/splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A TCP port that accepts connections and drops them at once, counting them:
// the database client fails at the handshake without waiting for a time-out.
class DroppingListener
{
public:
    // Binds the address at the given port, where port 0 lets the kernel pick a free one, then
    // starts the accept thread at once, so connections are counted from construction on. A failed
    // bind or listen ends the whole test run through qFatal rather than letting a test run against
    // a port nobody counts.
    DroppingListener(const char *address, int port = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // htons puts the port in network byte order; with 0 the real port is only known after
        // bind, read back below.
        a.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0)
            qFatal("cannot listen on %s:%d", address, port);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        // m_port holds the port actually bound, so callers that passed 0 learn the kernel's choice
        // through port().
        m_port = ntohs(a.sin_port);
        // Each accepted connection is counted and closed at once, so the client sees its peer
        // close during the handshake instead of waiting for a time-out.
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                // accept fails once the destructor has shut the socket down; m_stop is checked
                // after accept returns, so a connection that arrives during teardown is not
                // counted.
                if (c < 0 || m_stop)
                    break;
                ++m_count;
                ::close(c);
            }
        });
    }
    // The order matters: m_stop first, then shutdown, which wakes the accept blocked in the
    // thread, so join can return instead of waiting forever.
    ~DroppingListener()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    // Connections accepted so far; the tests read it after FormCreate has returned, when every
    // attempt has been made.
    int count() const { return m_count; }

private:
    int m_fd = -1;
    int m_port = 0;
    // Atomic because the accept thread writes it while the test thread reads it.
    std::atomic<int> m_count{0};
    // Set by the destructor on the test thread, read by the accept thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The exact text expected as the only plain message when every connection attempt fails; its lines
// are separated by '\r', as the other expected messages here are.
const QString kConnectionMessage = QStringLiteral(
    "Connection can NOT be made.\rPlease check if you have access to the internet first.\rIf you have internet "
    "access, outside access to port 3306 is probably closed.\rPlease ask your IT department for help.\r\r"
    "Application closing.");

// The account "anna" (password "pw1234") of region 1, Netherlands, with its parameter row.
const char *kAnna = R"SQL(
INSERT INTO jos_users (id, username, name, password, block, `function`, opties, country_id, more_country, view_country)
VALUES (7, 'anna', 'Anna Tester', CONCAT(MD5('pw1234abcd'), ':abcd'), '0', 'Shopper', '0100000000', 1, '0', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands');
INSERT INTO jos_kzo_parameters (ID) VALUES (1);
)SQL";

} // namespace

// Each test writes an ini into m_dir, points KZO_INI at it and drives TMainForm::FormCreate, which
// returns only when the start-up has ended; message boxes are captured through kzo::answers into
// m_messages and m_themed instead of being shown.
class TestStartup : public QObject
{
    Q_OBJECT

    SettingsSandbox m_sandbox;
    // Lives as long as the test object, so the ini path stays valid across every test function.
    QTemporaryDir m_dir;
    // Texts of the plain message boxes, appended by the handler installed in initTestCase and
    // emptied before each test by init.
    QStringList m_messages;
    QStringList m_themed; // the themed message boxes
    // The tupashop edition's settings, whose remembered log-in startAndLogIn forgets before each
    // start.
    kzo::UserSettings m_settings{QStringLiteral("tupashop")};

    // main fills the main, second, internal and external hosts; port443Host fills only port443.
    // The file is truncated, so each call replaces what an earlier test wrote.
    void writeIni(const QString &main, const QString &port443Host, int port3306, int port443,
                  const QString &password = QStringLiteral("secret"))
    {
        const QString path = m_dir.filePath(QStringLiteral("kzo.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[hosts]\nmain=%1\nsecond=%1\nport443=%2\ninternal=%1\nexternal=%1\n"
                               "internal_prefix=10.99.99.\n[ports]\n3306=%3\n443=%4\n[passwords]\ndefault=%5\n"
                               "tupashop=%5\nkantrushop=%5\nbroltoshop=%5\n[update]\ndefault=http://127.0.0.1:9\n")
                    .arg(main, port443Host)
                    .arg(port3306)
                    .arg(port443)
                    .arg(password)
                    .toUtf8());
        // Set only after the file is fully written, so the program reads the complete file.
        qputenv("KZO_INI", path.toLocal8Bit());
    }

    // Starts the program without a remembered log-in and, once the log-in
    // window shows its fields, hands it to `atLogIn` (inside the start-up's
    // wait). A start-up still waiting 30 s later is ended through Exit, so the
    // test fails rather than hangs. Returns when the start-up has returned.
    void startAndLogIn(TMainForm &form, const std::function<void(TSplashForm *)> &atLogIn)
    {
        // Without a remembered log-in the window waits for typed input instead of logging in by
        // itself.
        forgetCredentials(m_settings);
        TSplashForm *seen = nullptr;
        // FormCreate blocks while it waits for the log-in, so the checks run from this timer,
        // whose ticks are delivered inside that wait.
        QTimer poll;
        poll.setInterval(50);
        QElapsedTimer waited;
        // Takes the last top-level TSplashForm found; ticks do nothing until its user name field
        // is visible, which is when the start-up waits for input.
        connect(&poll, &QTimer::timeout, this, [&] {
            TSplashForm *splash = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<TSplashForm *>(w))
                    splash = s;
            if (!splash || !testui::child<QLineEdit>(splash, "UserNameEdit")->isVisible())
                return;
            if (seen) {
                if (waited.elapsed() > 30000) {
                    poll.stop();
                    splash->cxButton1Click();
                }
                return;
            }
            // Set before atLogIn runs, because atLogIn may spin the event loop (qWait,
            // processEvents) and let this timer fire again; those ticks then only watch the time
            // limit instead of calling atLogIn a second time.
            seen = splash;
            waited.start();
            atLogIn(splash);
        });
        poll.start();
        // Returns only when the start-up has ended, whether logged in, exited or failed.
        form.FormCreate();
        poll.stop();
        // seen stays null when the fields never became visible, for instance when the connection
        // failed before the window was ready.
        QVERIFY2(seen, "the log-in window was never shown");
    }

    // Types the user name and password and clicks Login.
    static void typeAndLogIn(TSplashForm *splash, const QString &user, const QString &password)
    {
        // field is compared by content through QByteArray, so the user name goes to the first
        // field and the password to the second.
        for (const char *field : {"UserNameEdit", "PasswordEdit"}) {
            auto *edit = testui::child<QLineEdit>(splash, field);
            // Cleared first so text typed in an earlier attempt is not appended to.
            edit->clear();
            QTest::keyClicks(edit, field == QByteArray("UserNameEdit") ? user : password);
        }
        QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::LeftButton);
    }

    // The tupashop edition connects to qorlog_tupa as qortupa: the tests own that database.
    static void makeTupaShop()
    {
        // Runs at server level (no database named); dropping and recreating means every test
        // starts from the bare schema with no rows.
        testdb::run({},
                    QStringLiteral("DROP DATABASE IF EXISTS qorlog_tupa; CREATE DATABASE qorlog_tupa "
                                   "CHARACTER SET utf8mb4; "
                                   "CREATE USER IF NOT EXISTS 'qortupa'@'127.0.0.1' IDENTIFIED BY 'secret'; "
                                   "GRANT ALL ON qorlog_tupa.* TO 'qortupa'@'127.0.0.1';"));
        // Loads the schema into the fresh database; its tables start empty.
        testdb::runFile(QStringLiteral("qorlog_tupa"), testdb::sqlDir() + QStringLiteral("/schema.sql"));
    }

private Q_SLOTS:
    // The run does not start unless the settings sandbox reports active. The plain-message handler
    // is installed once for the whole run and appends each text to m_messages.
    void initTestCase()
    {
        QVERIFY(m_sandbox.isActive());
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([this](const QString &text) { m_messages << text; }));
    }
    // Runs before every test and data row: empties both lists and installs the themed-message
    // handler again, which appends to m_themed.
    void init()
    {
        m_messages.clear();
        m_themed.clear();
        kzo::answers::set(kzo::answers::Message,
                          kzo::answers::seeing([this](const QString &text) { m_themed << text; }));
    }

    // Each row gives the expected connection count per listener. For kantrushop: the port-443 host
    // on port "443" first (host443 counts 1), then one fallback to port "3306" on the same host
    // (host443on3306 counts 1), and the main host is never tried (0).
    void fallbackIsOneAttempt_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("mainFirst");     // attempts on main host, port "3306"
        QTest::addColumn<int>("port443On443");  // attempts on the port-443 host, port "443"
        QTest::addColumn<int>("port443On3306"); // attempts on the port-443 host, port "3306"
        QTest::newRow("3306 falls back to 443 on the port-443 host") << "broltoshop" << 1 << 1 << 0;
        QTest::newRow("unknown edition likewise") << "clovyshop" << 1 << 1 << 0;
        QTest::newRow("443 falls back to 3306 on the same host") << "kantrushop" << 0 << 1 << 1;
    }
    void fallbackIsOneAttempt()
    {
        QFETCH(QString, edition);
        QFETCH(int, mainFirst);
        QFETCH(int, port443On443);
        QFETCH(int, port443On3306);
        DroppingListener main("127.0.0.1");
        DroppingListener host443("127.0.0.2");
        DroppingListener host443on3306("127.0.0.2", main.port());
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), main.port(), host443.port());

        TMainData data;
        // The edition is given here as the last part of a path; the other tests give it bare.
        TMainForm form(&data, {QStringLiteral("/opt/kzo/") + edition, QStringLiteral("noupdate")});
        form.FormCreate();
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(m_messages, QStringList{kConnectionMessage});
        QCOMPARE(main.count(), mainFirst);
        QCOMPARE(host443.count(), port443On443);
        QCOMPARE(host443on3306.count(), port443On3306);
        // A start-up whose connection failed leaves the keep-alive timer stopped.
        QVERIFY(!testui::child<QTimer>(form, "TimerKeepAlive")->isActive());
    }

    // qorshop's label is 20 left of broltoshop's: 815 - 20 = 795.
    void narrowScreenPlacesSurviveAResize_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("labelLeft");
        QTest::newRow("broltoshop") << "broltoshop" << 815;
        QTest::newRow("qorshop: the label 20 to the left") << "qorshop" << 795;
    }
    void narrowScreenPlacesSurviveAResize()
    {
        QFETCH(QString, edition);
        QFETCH(int, labelLeft);
        // The expected places hold only on a screen narrower than 1150; on a wider one the test
        // fails here instead of comparing wrong numbers.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().width() < 1150); // the test screen is narrow
        DroppingListener main("127.0.0.1");
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), main.port(), main.port());
        TMainData data;
        TMainForm form(&data, {edition, QStringLiteral("NOUPDATE")});
        form.FormCreate(); // the connection fails; the places are set before it
        // The places are checked after each of two resizes, so neither resize moves them.
        for (const QSize size : {QSize(1000, 700), QSize(1100, 760)}) {
            form.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(testui::child<QComboBox>(form, "RegionSelected")->x(), 865);
            QCOMPARE(testui::child<QLabel>(form, "RegionLabel")->x(), labelLeft);
            QCOMPARE(testui::child<kzo::ThemedButton>(form, "btnExitExtra")->x(), 865);
        }
    }

    // The menus that open from the menu bar read in the bar's own font.
    void menusTakeTheMenuBarsFont()
    {
        // The connection fails, yet the menu bar has already been built by then, so its fonts can
        // be checked.
        DroppingListener main("127.0.0.1");
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), main.port(), main.port());
        TMainData data;
        TMainForm form(&data, {QStringLiteral("kantrushop"), QStringLiteral("NOUPDATE")});
        form.FormCreate();
        auto *bar = form.findChild<QMenuBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->font().family(), QStringLiteral("Arial"));
        const QList<QMenu *> menus = bar->findChildren<QMenu *>();
        // At least four menus must be found, so the loop below cannot pass on an empty list.
        QVERIFY(menus.size() >= 4);
        for (QMenu *menu : menus)
            QVERIFY2(menu->font() == bar->font(),
                     qPrintable(menu->title() + QStringLiteral(": ") + menu->font().toString()));
    }

    // KZO_INI names a file never written in m_dir; the one message must contain that file's name.
    void missingInstallationValueIsNamed()
    {
        qputenv("KZO_INI", m_dir.filePath(QStringLiteral("absent.ini")).toLocal8Bit());
        TMainData data;
        TMainForm form(&data, {QStringLiteral("broltoshop"), QStringLiteral("NOUPDATE")});
        form.FormCreate();
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("absent.ini")), qPrintable(m_messages.first()));
    }

    // Products: A-1 has rows for countries 1 and 2, B-2 is published and active, C-3 is
    // unpublished ('N') and D-4 inactive (0). The selection must hold A-1 once and B-2, and
    // neither C-3 nor D-4.
    void autoLoginFillsTheSelection()
    {
        makeTupaShop();
        testdb::run(QStringLiteral("qorlog_tupa"), QString::fromLatin1(kAnna) + QStringLiteral(R"SQL(
INSERT INTO jos_vm_product (product_sku, country_id, product_name, product_in_stock, product_publish, active) VALUES
 ('A-1', 1, 'A', 5, 'Y', 1), ('A-1', 2, 'A', 8, 'Y', 1), ('B-2', 1, 'B', 3, 'Y', 1),
 ('C-3', 1, 'C', 9, 'N', 1), ('D-4', 1, 'D', 9, 'Y', 0);
)SQL"));
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), testdb::port(), testdb::port());
        // A remembered name, password and AutoLogin 1 make the start-up log in without the window;
        // pw1234 matches the hash and salt that kAnna stores.
        kzo::UserSettings settings(QStringLiteral("tupashop"));
        settings.setString(QStringLiteral("UserName"), QStringLiteral("anna"));
        settings.setString(QStringLiteral("Password"), QStringLiteral("pw1234"));
        settings.setInteger(QStringLiteral("AutoLogin"), 1);

        TMainData data;
        TMainForm form(&data, {QStringLiteral("tupashop"), QStringLiteral("NOUPDATE")});
        form.FormCreate();
        // The failure output joins any messages with '|'.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        // The start and the log-in to the main window: one exchange after
        // the connect (the schema, the selection table, the account).
        QCOMPARE(data.MyConnection->exchanges(), 1);
        // The title is built from the version, Anna's name and function, and the name of her
        // country row.
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Tupashop 1.49.0 User  : Anna Tester      function : Shopper"
                                "        region : Netherlands"));
        // The logged-in row is Anna's, id 7.
        QCOMPARE(data.qryUsers->asInt(QStringLiteral("id")), qint64(7));
        QVERIFY(testui::child<QTimer>(form, "TimerKeepAlive")->isActive());
        // The keep-alive runs every 30000 ms once logged in.
        QCOMPARE(testui::child<QTimer>(form, "TimerKeepAlive")->interval(), 30000);
        // One row per published, active SKU, each at 0 — on this connection only.
        QSqlQuery q = data.MyConnection->exec(QStringLiteral("SELECT GROUP_CONCAT(sku ORDER BY sku), SUM(quantity) "
                                                             "FROM userselection"));
        QVERIFY(q.next());
        // A-1 appears once although it has rows for two countries; C-3 and D-4 are left out.
        QCOMPARE(q.value(0).toString(), QStringLiteral("A-1,B-2"));
        // Every selection row starts at quantity 0.
        QCOMPARE(q.value(1).toInt(), 0);
        QVERIFY(data.dbUserSelection->isOpen());
        QCOMPARE(data.dbUserSelection->recordCount(), 0); // only typed rows are read back
        QVERIFY(data.qryTotalQuantityUSerSelection->isOpen());
        // No picture is read for no SKU (the product dialogs read theirs).
        QVERIFY(!data.dbPictures->isOpen());
        // The program's session is closed before the database is dropped.
        data.MyConnection->close();
        testdb::run({}, QStringLiteral("DROP DATABASE qorlog_tupa"));
    }

    // Named when the log-in's exchange (the connection's first) reads the
    // shop's tables; here the remembered automatic log-in sends it.
    void aSchemaWithoutWhatTheProgramUsesIsNamed()
    {
        // Removes one column and one table the program reads; the message must list both.
        makeTupaShop();
        testdb::run(QStringLiteral("qorlog_tupa"),
                    QStringLiteral("ALTER TABLE jos_vm_product DROP COLUMN active; DROP TABLE jos_kzo_quicklists;"));
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), testdb::port(), testdb::port());
        kzo::UserSettings settings(QStringLiteral("tupashop"));
        settings.setString(QStringLiteral("UserName"), QStringLiteral("anna"));
        settings.setString(QStringLiteral("Password"), QStringLiteral("pw1234"));
        settings.setInteger(QStringLiteral("AutoLogin"), 1);
        TMainData data;
        TMainForm form(&data, {QStringLiteral("tupashop"), QStringLiteral("NOUPDATE")});
        form.FormCreate();
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(m_messages.size(), 1);
        // Missing items are listed comma-separated, the list ending with '\r'.
        QVERIFY2(m_messages.first().startsWith(QLatin1String("The shop database lacks tables or columns"))
                     && m_messages.first().contains(QLatin1String("jos_vm_product.active, jos_kzo_quicklists\r")),
                 qPrintable(m_messages.first()));
        // The keep-alive stays stopped when the log-in ends the start-up.
        QVERIFY(!testui::child<QTimer>(form, "TimerKeepAlive")->isActive());
        data.MyConnection->close();
        testdb::run({}, QStringLiteral("DROP DATABASE qorlog_tupa"));
    }

    // The way out of the log-in window: the Exit button, or the window
    // closed by a window manager, also while it is still connecting (then
    // the log-in fields never show and a remembered auto log-in is not
    // tried).
    void exitButtonEndsTheWait_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::addColumn<bool>("whileConnecting");
        QTest::newRow("Exit button") << false << false;
        QTest::newRow("window closed by the window manager") << true << false;
        QTest::newRow("window closed while connecting") << true << true;
    }
    // In the whileConnecting row the poll interval is 0, so the first tick comes as early as
    // possible, before the fields show; the user row and AutoLogin set there make it visible if an
    // auto log-in is tried after the window is closed.
    void exitButtonEndsTheWait()
    {
        QFETCH(bool, closeWindow);
        QFETCH(bool, whileConnecting);
        makeTupaShop();
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), testdb::port(), testdb::port());
        kzo::UserSettings settings(QStringLiteral("tupashop"));
        // Without AutoLogin the window waits for input; only the whileConnecting row sets it
        // again.
        settings.remove(QStringLiteral("AutoLogin"));
        if (whileConnecting) {
            testdb::run(
                QStringLiteral("qorlog_tupa"),
                QStringLiteral("INSERT INTO jos_users (id, username, name, password, block, `function`, opties, "
                               "country_id) VALUES (7, 'anna', 'Anna', CONCAT(MD5('pwab'), ':ab'), '0', "
                               "'Shopper', '0100000000', 1)"));
            settings.setString(QStringLiteral("UserName"), QStringLiteral("anna"));
            settings.setString(QStringLiteral("Password"), QStringLiteral("pw"));
            settings.setInteger(QStringLiteral("AutoLogin"), 1);
        }

        TMainData data;
        TMainForm form(&data, {QStringLiteral("tupashop"), QStringLiteral("NOUPDATE")});
        TSplashForm *seen = nullptr;
        // Once the start-up waits for the log-in (connected, selection read,
        // the fields shown), however long the connection took on a busy
        // machine, or at the first look while connecting. A start-up that
        // waits on after that is ended after a while, so the test fails
        // rather than hangs.
        QTimer poll;
        // A zero interval fires at the first event-loop pass; afterwards the interval goes back to
        // 50 ms.
        poll.setInterval(whileConnecting ? 0 : 50);
        QElapsedTimer waited;
        bool stillWaiting = false;
        connect(&poll, &QTimer::timeout, this, [&] {
            TSplashForm *splash = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<TSplashForm *>(w))
                    splash = s;
            if (!splash)
                return;
            if (seen) {
                if (waited.elapsed() > 30000) {
                    stillWaiting = true;
                    poll.stop();
                    splash->cxButton1Click();
                }
                return;
            }
            // The other rows wait for the fields; the whileConnecting row acts on the first
            // sighting.
            if (!whileConnecting && !testui::child<QLineEdit>(splash, "UserNameEdit")->isVisible())
                return;
            seen = splash;
            waited.start();
            // From here on only the 30 s limit is watched, so 50 ms is enough.
            poll.setInterval(50);
            // The fields are visible exactly in the rows that waited for them.
            QCOMPARE(testui::child<QLineEdit>(splash, "UserNameEdit")->isVisible(), !whileConnecting);
            if (closeWindow)
                seen->close();
            else
                QTest::mouseClick(testui::child<kzo::ThemedButton>(seen, "btnExit"), Qt::LeftButton);
        });
        poll.start();
        form.FormCreate();
        poll.stop();
        QVERIFY2(seen, "the log-in window was never shown");
        // stillWaiting is set only when the start-up outlived 30 s after the window was left.
        QVERIFY2(!stillWaiting, "the start-up waited on after the log-in window was left");
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        QVERIFY(m_messages.isEmpty());
        // Either no users query was opened or it read no row.
        QVERIFY(data.qryUsers->isEmpty() || !data.qryUsers->isOpen()); // no log-in tried
        // No exchange went to the server while the window waited.
        QCOMPARE(data.MyConnection->exchanges(), 0);                   // the window waited with nothing sent
        data.MyConnection->close();
        testdb::run({}, QStringLiteral("DROP DATABASE qorlog_tupa"));
    }

    // The server restarted while the log-in window waited: Login connects
    // again and logs in without a word; with the server still away it says
    // once to press Login again, and the next Login goes through.
    void aLogInAfterTheServerWentAway_data()
    {
        QTest::addColumn<bool>("serverAway");
        QTest::newRow("server back at once") << false;
        QTest::newRow("server still away at the first Login") << true;
    }
    // The program's session is killed while the window waits; in the serverAway row the port is
    // set to 1 so the first reconnect at Login fails, then the real port is restored and Login is
    // clicked again.
    void aLogInAfterTheServerWentAway()
    {
        QFETCH(bool, serverAway);
        makeTupaShop();
        testdb::run(QStringLiteral("qorlog_tupa"),
                    QString::fromLatin1(kAnna)
                        + QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_name, "
                                         "product_publish, active) VALUES ('A-1', 1, 'A', 'Y', 1);"));
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), testdb::port(), testdb::port());
        TMainData data;
        TMainForm form(&data, {QStringLiteral("tupashop"), QStringLiteral("NOUPDATE")});
        QStringList afterFirstLogin;
        startAndLogIn(form, [&](TSplashForm *splash) {
            // As a server restart does: the window's session ends.
            testdb::run({}, QStringLiteral("KILL CONNECTION USER 'qortupa'"));
            // Lets the kill take effect before Login is clicked.
            QTest::qWait(50);
            // Kept so the real port can be restored after the failing attempt.
            const int port = data.MyConnection->port();
            if (serverAway)
                data.MyConnection->setPort(1);
            typeAndLogIn(splash, QStringLiteral("anna"), QStringLiteral("pw1234"));
            QCoreApplication::processEvents();
            // Records every message the first Login produced, themed and plain.
            afterFirstLogin = m_themed + m_messages;
            if (serverAway) {
                // After the failed Login continueSignal() is still empty.
                QCOMPARE(splash->continueSignal(), QString());
                data.MyConnection->setPort(port);
                QTest::mouseClick(testui::child<kzo::ThemedButton>(splash, "btnLogin"), Qt::LeftButton);
            }
        });
        QCoreApplication::processEvents();
        // One themed message when the server was still away, none when it was back.
        QCOMPARE(afterFirstLogin,
                 serverAway ? QStringList{QStringLiteral("The connection to the database server was lost.\r"
                                                         "Please press Login again.")}
                            : QStringList{});
        // The second Login adds no message of any kind.
        QCOMPARE(m_themed + m_messages, afterFirstLogin);
        QVERIFY2(form.windowTitle().startsWith(QLatin1String("Tupashop 1.49.0 User  : Anna Tester")),
                 qPrintable(form.windowTitle()));
        // Connected: the status bar says nothing of a lost connection.
        QCOMPARE(testui::child<QLabel>(form, "StatusField")->text(), QString());
        // The new session has its selection table.
        QSqlQuery q = data.MyConnection->exec(QStringLiteral("SELECT COUNT(*) FROM userselection"));
        QVERIFY(q.next());
        // One row, for the one product A-1.
        QCOMPARE(q.value(0).toInt(), 1);
        data.MyConnection->close();
        testdb::run({}, QStringLiteral("DROP DATABASE qorlog_tupa"));
    }

    // A shop database the server lacks, or does not open to the program's
    // account, is told at Login in the user's words, with the server's text
    // as a detail, and the program ends.
    void aDatabaseMissingOrClosedIsToldInPlainWords_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("server");
        QTest::newRow("missing") << QStringLiteral("DROP DATABASE qorlog_tupa")
                                 << QStringLiteral("The shop database \"qorlog_tupa\" does not exist on the "
                                                   "database server 127.0.0.1.")
                                 << QStringLiteral("Unknown database 'qorlog_tupa'");
        QTest::newRow("not open to the account")
            << QStringLiteral("REVOKE ALL ON qorlog_tupa.* FROM 'qortupa'@'127.0.0.1'")
            << QStringLiteral("The shop database \"qorlog_tupa\" on the database server 127.0.0.1 is not open to "
                              "this program's account \"qortupa\".")
            << QStringLiteral("Access denied for user 'qortupa'@'127.0.0.1' to database 'qorlog_tupa'");
    }
    // The row's SQL is run at server level after the database is made; the typed log-in then fails
    // before any account is read, and exactly one plain message is expected, with no themed one.
    void aDatabaseMissingOrClosedIsToldInPlainWords()
    {
        QFETCH(QString, sql);
        QFETCH(QString, told);
        QFETCH(QString, server);
        makeTupaShop();
        testdb::run({}, sql);
        writeIni(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), testdb::port(), testdb::port());
        TMainData data;
        TMainForm form(&data, {QStringLiteral("tupashop"), QStringLiteral("NOUPDATE")});
        startAndLogIn(
            form, [&](TSplashForm *splash) { typeAndLogIn(splash, QStringLiteral("anna"), QStringLiteral("pw1234")); });
        QCOMPARE(m_themed, QStringList{});
        QCOMPARE(m_messages.size(), 1);
        // Lines are split on '\r'; value() gives an empty string for a missing line, so a short
        // message fails the comparison instead of reading past the end.
        const QStringList lines = m_messages.first().split(QLatin1Char('\r'));
        QCOMPARE(lines.value(0), told);
        QCOMPARE(lines.value(1), QStringLiteral("Please ask your IT department for help."));
        QVERIFY2(lines.contains(QStringLiteral("The server's words: ") + server), qPrintable(m_messages.first()));
        // Application closing is the last line; the server's text sits somewhere between.
        QCOMPARE(lines.last(), QStringLiteral("Application closing."));
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        data.MyConnection->close();
        // The rights are granted again before the drop; IF EXISTS covers the row that has already
        // dropped the database.
        testdb::run({},
                    QStringLiteral("GRANT ALL ON qorlog_tupa.* TO 'qortupa'@'127.0.0.1'; "
                                   "DROP DATABASE IF EXISTS qorlog_tupa"));
    }
};

// QTEST_MAIN creates the QApplication that FormCreate and the message boxes need, then runs every
// private slot in order.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
