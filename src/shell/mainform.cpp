#include "shell/mainform.h"

#include "platform/installation.h"
#include "platform/plainmessage.h"
#include "platform/themedwidgets.h"
#include "platform/updatecheck.h"
#include "shell/editions.h"
#include "shell/splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

using kzo::db::DbError;

namespace {
TMainForm *g_mainForm = nullptr;

const char *kConnectionFailed =
    "Connection can NOT be made.\rPlease check if you have access to the internet first.\rIf you have internet "
    "access, outside access to port 3306 is probably closed.\rPlease ask your IT department for help.\r\r"
    "Application closing.";
} // namespace

TMainForm *MainForm()
{
    return g_mainForm;
}

void setMainForm(TMainForm *form)
{
    g_mainForm = form;
}

TMainForm::TMainForm(TMainData *data, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_args(arguments)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brolto Shop"));
    resize(1264, 574 + 60);

    Panel = new kzo::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    setCentralWidget(Panel);
    auto *layout = new QVBoxLayout(Panel);

    Programma = new QLabel(Panel);
    Programma->setObjectName(QStringLiteral("Programma"));
    Programma->hide();

    lblProgram = new QLabel(QStringLiteral("Brolto Shop"), Panel);
    lblProgram->setObjectName(QStringLiteral("lblProgram"));
    QFont f = lblProgram->font();
    f.setPixelSize(28);
    f.setBold(true);
    lblProgram->setFont(f);
    layout->addWidget(lblProgram);

    RegionLabel = new QLabel(QStringLiteral("Region :"), Panel);
    RegionLabel->setObjectName(QStringLiteral("RegionLabel"));
    layout->addWidget(RegionLabel);

    PageControl = new QTabWidget(Panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->hide(); // shown while at least one tab is open
    layout->addWidget(PageControl, 1);
    layout->addStretch();

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    TimerKeepAlive = new QTimer(this);
    TimerKeepAlive->setObjectName(QStringLiteral("TimerKeepAlive"));
    TimerKeepAlive->setInterval(30000);
    connect(TimerKeepAlive, &QTimer::timeout, this, &TMainForm::TimerKeepAliveTimer);
}

TMainForm::~TMainForm()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainForm::FormCreate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().height() > 768 && windowState() == Qt::WindowNoState)
        setGeometry(0, 0, width(), 800);
    InitializeApplication();
}

void TMainForm::InitializeApplication()
{
    // Steps 1-5 touch neither the database nor the log-in window; an error
    // there ends the program with a message instead of an empty window.
    try {
        // Edition and caption.
        const QString argv0 = m_args.isEmpty() ? QString() : m_args.first();
        setEdition(editions::nameFromPath(argv0));
        setWindowTitle(editions::windowCaption(edition()));

        // Theme: defaults, edition, DPI, per-user overrides, derived values.
        kzo::setTheme(editions::buildTheme(edition()));
        const kzo::TTheme &t = kzo::theme();
        Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
        QFont font = this->font();
        font.setFamily(t.ShopFont);
        setFont(font);
        QPalette lp = lblProgram->palette();
        lp.setColor(QPalette::WindowText, kzo::toQColor(t.ColorButtonHotText));
        lblProgram->setPalette(lp);
        statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                  "stop:0 %1, stop:1 %2); }")
                                       .arg(kzo::toQColor(t.ColorStatusStart).name(),
                                            kzo::toQColor(t.ColorStatusStop).name()));
        if (edition() == QLatin1String("qorshop")) {
            RegionLabel->setText(QStringLiteral("Customer :"));
        }

        // Update check, unless the first parameter says NOUPDATE.
        if (firstParameter().toUpper() != QLatin1String("NOUPDATE"))
            kzo::runUpdateCheck(editions::updateFeedUrl(edition()));
    } catch (const kzo::InstallationError &e) {
        kzo::plainMessage(this, e.message());
        setWindowTitle(QStringLiteral("exit"));
        return;
    } catch (const std::exception &e) {
        kzo::plainMessage(this, QString::fromUtf8(e.what()));
        setWindowTitle(QStringLiteral("exit"));
        return;
    }

    // The log-in window, at its short height while connecting.
    auto *splash = new TSplashForm(edition(), data(), m_args, this);
    splash->show();
    QCoreApplication::processEvents();

    kzo::db::Connection &conn = *data().MyConnection;
    try {
        try {
            try {
                if (firstParameter().toUpper() == QLatin1String("WEB"))
                    splash->HideRememberBoxes();
                // The values stored with the data module, used by an edition without a block.
                conn.setHost(editions::hostName(editions::HostRole::Main));
                conn.setPassword(editions::password(QStringLiteral("default")));
                m_protocolPort = 3306;
                conn.setPort(editions::realPort(3306));
                for (const editions::ConnectionBlock &b : editions::connectionBlocks()) {
                    if (b.edition != edition())
                        continue;
                    conn.setHost(editions::hostName(b.host));
                    conn.setDatabaseName(b.database);
                    conn.setUserName(b.account);
                    conn.setPassword(editions::password(b.edition));
                    m_protocolPort = b.port;
                    conn.setPort(editions::realPort(b.port));
                    if (b.connectsInBlock) {
                        conn.close();
                        conn.open();
                    }
                    if (!b.label.isEmpty())
                        lblProgram->setText(b.label);
                }
                conn.close();
                conn.open();
            } catch (const kzo::InstallationError &) {
                throw;
            } catch (const std::exception &) {
                // A refused connection shows nothing here; the fallback follows.
            }
            // One fallback attempt: 443 -> 3306 on the same host, otherwise
            // 3306 -> 443 on the port-443 host.
            if (!conn.isOpen()) {
                if (m_protocolPort == 443) {
                    m_protocolPort = 3306;
                    conn.setPort(editions::realPort(3306));
                } else {
                    m_protocolPort = 443;
                    conn.setPort(editions::realPort(443));
                    conn.setHost(editions::port443Host());
                }
                conn.open();
            }
        } catch (const kzo::InstallationError &) {
            throw;
        } catch (const std::exception &) {
        }

        if (QLabel *state = splash->findChild<QLabel *>(QStringLiteral("cxLabel2")))
            state->setText(edition() == QLatin1String("broltoshopdemo")
                               ? QStringLiteral("A connection to the demonstration database has been succesfully "
                                                "established...")
                               : QStringLiteral("A live connection to the database has been succesfully established..."));
        TimerKeepAlive->start();
        QCoreApplication::processEvents();

        // The selection table of this connection.
        data().MYSQLCreateSelection->execute();
        data().MYSQLFillSelection->execute();
        data().MySQLZeroSelection->execute();
        data().dbUserSelection->open();
        data().qryTotalQuantityUSerSelection->open();
        data().dbPictures->open();
        if (PageControl->count() > 0)
            PageControl->setCurrentIndex(0);

        splash->Grow();
        splash->FillFromStoredCredentials();

        // Wait for the log-in window: "Check" or "exit".
        QEventLoop wait;
        connect(splash, &TSplashForm::continueChanged, &wait, [&wait](const QString &s) {
            if (!s.isEmpty())
                wait.quit();
        });
        const QCheckBox *autoLogin = splash->findChild<QCheckBox *>(QStringLiteral("chkAutoLogin"));
        if (autoLogin && autoLogin->isChecked())
            splash->btnLoginClick();
        if (splash->continueSignal().isEmpty())
            wait.exec();
    } catch (const kzo::InstallationError &e) {
        TimerKeepAlive->stop();
        kzo::plainMessage(this, e.message());
        setWindowTitle(QStringLiteral("exit"));
        splash->close();
    } catch (const std::exception &) {
        TimerKeepAlive->stop();
        kzo::plainMessage(this, QString::fromLatin1(kConnectionFailed));
        setWindowTitle(QStringLiteral("exit"));
        splash->close();
    }
    const QString signal = splash->continueSignal();
    delete splash;
    if (signal == QLatin1String("exit"))
        setWindowTitle(QStringLiteral("exit"));
    if (windowTitle() == QLatin1String("exit"))
        return;

    // The account is logged in.
    TimerKeepAlive->start();
    setWindowTitle(windowTitle() + data().qryUsers->asString(QStringLiteral("name")));
}

void TMainForm::TimerKeepAliveTimer()
{
    try {
        data().MYSQLKeepAlive->execute();
        m_keepAliveReported = false;
    } catch (const DbError &e) {
        // Reported once, not a new box every 30 seconds.
        if (!m_keepAliveReported) {
            m_keepAliveReported = true;
            kzo::plainMessage(this, e.message());
        }
    }
}

void TMainForm::FormActivate()
{
    if (windowTitle() == QLatin1String("exit"))
        Exit1Click();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::Exit1Click()
{
    TimerKeepAlive->stop();
    data().MyConnection->close();
    m_closing = true;
    close();
    QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
}

void TMainForm::ShowMenuBar(bool shown)
{
    MainMenu->setVisible(shown);
}

void TMainForm::ShowTabs(bool shown)
{
    PageControl->tabBar()->setVisible(shown);
}
