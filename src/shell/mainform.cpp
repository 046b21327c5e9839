#include "shell/mainform.h"

#include "db/batch.h"
#include "db/sqltext.h"
#include "platform/bitmapbutton.h"
#include "platform/focusreturn.h"
#include "platform/installation.h"
#include "platform/launcher.h"
#include "platform/plainmessage.h"
#include "platform/report.h"
#include "platform/taborder.h"
#include "platform/themedwidgets.h"
#include "platform/updatecheck.h"
#include "platform/usersettings.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/editions.h"
#include "shell/kzoframe.h"
#include "shell/login.h"
#include "shell/maintenance.h"
#include "shell/options.h"
#include "shell/reconnect.h"
#include "shell/regiondialog.h"
#include "shell/regions.h"
#include "shell/splash.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

using kzo::db::DbError;

namespace {

TMainForm *g_mainForm = nullptr;
QMap<QString, TMainForm::ScreenFactory> &screenRegistry()
{
    static QMap<QString, TMainForm::ScreenFactory> registry;
    return registry;
}
TMainForm::ProductOptionChooser g_productOptionChooser;

const char *kConnectionFailed =
    "Connection can NOT be made.\rPlease check if you have access to the internet first.\rIf you have internet "
    "access, outside access to port 3306 is probably closed.\rPlease ask your IT department for help.\r\r"
    "Application closing.";

const char *kTitleProperty = "kzoTabTitle";

const char *kNoConnection = "No connection to the database server";
constexpr int kReconnectPauseMs = 5000;
constexpr int kReconnectTimeoutSeconds = 10;

// The program's message boxes: a key press or click there answers a message, it is no action.
bool isMessageBox(const QWidget *window)
{
    return qobject_cast<const TdlgMessage *>(window) || qobject_cast<const QMessageBox *>(window);
}

// A default picture per main button, drawn in code; the parameter table may replace it.
QPixmap defaultPicture(const QString &caption, int size, bool hot)
{
    return kzo::defaultButtonPicture(caption, QSize(size, size), QColor(0x00, 0x42, 0x37), hot);
}

} // namespace

TMainForm *MainForm()
{
    return g_mainForm;
}

void setMainForm(TMainForm *form)
{
    g_mainForm = form;
}

void TMainForm::registerScreen(const QString &tabName, ScreenFactory factory)
{
    screenRegistry().insert(tabName, std::move(factory));
}

bool TMainForm::hasScreen(const QString &tabName)
{
    return screenRegistry().contains(tabName);
}

QStringList TMainForm::registeredScreens()
{
    return screenRegistry().keys();
}

void TMainForm::setProductOptionChooser(ProductOptionChooser chooser)
{
    g_productOptionChooser = std::move(chooser);
}

// ---------------------------------------------------------------------------
// Construction

TMainForm::TMainForm(TMainData *data, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_args(arguments), m_session(new kzo::Session(*data, this))
{
    setObjectName(QStringLiteral("MainForm"));
    connect(m_session, &kzo::Session::actionRequested, this, [this](const QString &name) {
        if (QAction *a = findChild<QAction *>(name))
            a->trigger();
    });
    setWindowTitle(QStringLiteral(" 1.49.0 User  : "));

    Panel = new kzo::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    setCentralWidget(Panel);
    // The button screen: everything the tab host covers while a tab is open.
    // It is hidden then, so nothing behind a screen takes the focus or a key.
    ButtonScreen = new QWidget(Panel);
    ButtonScreen->setObjectName(QStringLiteral("ButtonScreen"));

    Programma = new QLabel(ButtonScreen);
    Programma->setObjectName(QStringLiteral("Programma"));
    Programma->hide();

    lblProgram = new QLabel(QStringLiteral("Brolto Shop"), ButtonScreen);
    lblProgram->setObjectName(QStringLiteral("lblProgram"));
    QFont f = lblProgram->font();
    f.setPixelSize(32);
    f.setBold(true);
    lblProgram->setFont(f);
    lblProgram->move(20, 10);
    lblProgram->resize(600, 50);

    RegionSelected = new QComboBox(ButtonScreen);
    RegionSelected->setObjectName(QStringLiteral("RegionSelected"));
    RegionSelected->setMaxVisibleItems(20);
    RegionSelected->setMinimumWidth(220);
    RegionSelected->setEditable(false); // picked, never typed: a typo cannot end the program
    RegionLabel =
        kzo::namedLabel(QStringLiteral("RegionLabel"), QStringLiteral("Region :"), ButtonScreen, RegionSelected);
    connect(RegionSelected, &QComboBox::activated, this, [this] { RegionSelectedChange(); });

    btnExitExtra = new kzo::ThemedButton(QStringLiteral("Exit"), ButtonScreen);
    btnExitExtra->setObjectName(QStringLiteral("btnExitExtra"));
    btnExitExtra->hide();
    connect(btnExitExtra, &QPushButton::clicked, this, [this] { Exit1->trigger(); });

    buildButtons();

    PageControl = new QTabWidget(Panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    PageControl->setAutoFillBackground(true); // nothing of the button screen shows beside the tabs
    PageControl->hide();                      // shown while at least one tab is open; it lies over the buttons
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { focusShownScreen(); });

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    buildMenu();

    statusBar()->setObjectName(QStringLiteral("RzStatusBar1"));
    auto *clock = new QLabel(statusBar());
    clock->setObjectName(QStringLiteral("StatusClock"));
    statusBar()->addWidget(clock);
    // Key states: Caps Lock, and insert or overwrite (the Insert key).
    StatusCapsLock = new QLabel(QStringLiteral("CAPS"), statusBar());
    StatusCapsLock->setObjectName(QStringLiteral("StatusCapsLock"));
    StatusInsert = new QLabel(QStringLiteral("INS"), statusBar());
    StatusInsert->setObjectName(QStringLiteral("StatusInsert"));
    for (QLabel *pane : {StatusCapsLock, StatusInsert}) {
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("CAPS")) + 16);
        statusBar()->addWidget(pane);
    }
    showKeyStates();
    // The field pane: empty, or the state of the database connection.
    StatusField = new QLabel(statusBar());
    StatusField->setTextFormat(Qt::PlainText);
    StatusField->setObjectName(QStringLiteral("StatusField"));
    statusBar()->addWidget(StatusField, 1);
    qApp->installEventFilter(this);
    // Tab goes round the open screen, or the button screen while none is open.
    kzo::installReadingOrderTabs([tabs = QPointer<QTabWidget>(PageControl)](QWidget *focused) -> QWidget * {
        return tabs && tabs->isVisible() && tabs->window() == focused->window() ? tabs->currentWidget() : nullptr;
    });
    // A closed dialog hands the keyboard back to the window it was opened from.
    kzo::installFocusReturn();
    auto *clockTimer = new QTimer(this);
    auto tick = [clock] { clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd-MMM-yy hh:mm"))); };
    connect(clockTimer, &QTimer::timeout, clock, tick);
    tick();
    clockTimer->start(1000);

    TimerKeepAlive = new QTimer(this);
    TimerKeepAlive->setObjectName(QStringLiteral("TimerKeepAlive"));
    TimerKeepAlive->setInterval(30000);
    connect(TimerKeepAlive, &QTimer::timeout, this, &TMainForm::TimerKeepAliveTimer);
    // Told once the statement that noticed it has returned.
    connect(data->MyConnection, &kzo::db::Connection::connectionLost, this, &TMainForm::ConnectionLost,
            Qt::QueuedConnection);

    resize(1264, 574 + 60);
    FormResize();
}

TMainForm::~TMainForm()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainForm::buildButtons()
{
    struct Def
    {
        kzo::BitmapButton **button;
        const char *name;
        const char *caption;
        int size;
    };
    const Def defs[] = {
        {&btnShop, "btnShop", "Shop", 200},
        {&btnProducts, "btnProducts", "Products", 200},
        {&btnOrders, "btnOrders", "Orders", 200},
        {&btnUsers, "btnUsers", "Users", 100},
        {&btnCategories, "btnCategories", "Categories", 100},
        {&btnHelp, "btnHelp", "Help", 100},
        {&btnExit, "btnExit", "Exit", 100},
        {&btnQuicklists, "btnQuicklists", "Quicklists", 97},
        {&btnAddresses, "btnAddresses", "Addresses", 97},
        {&btnOptions, "btnOptions", "Options", 97},
        {&btnPrinterSetup, "btnPrinterSetup", "Printer Setup", 97},
    };
    for (const Def &d : defs) {
        auto *b = new kzo::BitmapButton(ButtonScreen);
        b->setObjectName(QString::fromLatin1(d.name));
        const QString caption = QString::fromLatin1(d.caption);
        b->setNormalPicture(defaultPicture(caption, d.size, false));
        b->setHotPicture(defaultPicture(caption, d.size, true));
        b->resize(d.size, d.size);
        b->setToolTip(caption);
        b->setAccessibleName(caption);
        *d.button = b;
    }
    // Design places; FormResize moves the others around the window's centre.
    btnUsers->move(1100, 90);
    btnCategories->move(1100, 200);
    btnHelp->move(990, 0);
    btnExit->move(1100, 0);

    // Tab: the region, the block of the main buttons row by row, the column
    // at the right, then help and exit.
    kzo::setTabOrderFirst(ButtonScreen,
                          {RegionSelected, btnShop, btnProducts, btnOrders, btnQuicklists, btnPrinterSetup,
                           btnAddresses, btnOptions, btnUsers, btnCategories, btnHelp, btnExit});

    connect(btnShop, &QAbstractButton::clicked, this, [this] { Createnew1->trigger(); });
    connect(btnProducts, &QAbstractButton::clicked, this, &TMainForm::btnProductsClick);
    connect(btnOrders, &QAbstractButton::clicked, this, [this] { SearchOrders1->trigger(); });
    connect(btnQuicklists, &QAbstractButton::clicked, this, [this] { Quicklists1->trigger(); });
    connect(btnAddresses, &QAbstractButton::clicked, this, [this] { Addresses2->trigger(); });
    connect(btnCategories, &QAbstractButton::clicked, this,
            [this] { OpenScreen(QStringLiteral("Categories"), QStringLiteral("Categories")); });
    connect(btnUsers, &QAbstractButton::clicked, this,
            [this] { OpenScreen(QStringLiteral("Users"), QStringLiteral("Users")); });
    connect(btnOptions, &QAbstractButton::clicked, this, &TMainForm::Options1Click);
    connect(btnPrinterSetup, &QAbstractButton::clicked, this, &TMainForm::PrinterSetup1Click);
    connect(btnHelp, &QAbstractButton::clicked, this, &TMainForm::btnHelpClick);
    connect(btnExit, &QAbstractButton::clicked, this, [this] { Exit1->trigger(); });
}

void TMainForm::buildMenu()
{
    auto action = [this](QMenu *menu, const char *name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (menu)
            menu->addAction(a);
        return a;
    };
    // A screen's menu item opens its registered screen (or activates its tab).
    auto opens = [this](QAction *a, const QString &tab, const QString &title, bool colours = true) {
        connect(a, &QAction::triggered, this, [this, tab, title, colours] { OpenScreen(tab, title, colours); });
    };

    QMenu *general = MainMenu->addMenu(QStringLiteral("General"));
    Info1 = action(general, "Info1", QStringLiteral("Info"));
    PrinterSetup1 = action(general, "PrinterSetup1", QStringLiteral("Printer Setup"));
    Options1 = action(general, "Options1", QStringLiteral("Options"));
    Exit1 = action(general, "Exit1", QStringLiteral("Exit"));
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    addAction(Exit1);
    connect(PrinterSetup1, &QAction::triggered, this, &TMainForm::PrinterSetup1Click);
    connect(Options1, &QAction::triggered, this, &TMainForm::Options1Click);
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);

    QMenu *processing = MainMenu->addMenu(QStringLiteral("Processing"));
    Createnew1 = action(processing, "Createnew1", QStringLiteral("Shop"));
    SearchOrders1 = action(processing, "SearchOrders1", QStringLiteral("Search Orders"));
    Quicklists1 = action(processing, "Quicklists1", QStringLiteral("Quicklists"));
    CheckOut1 = action(processing, "CheckOut1", QStringLiteral("CheckOut"));
    CheckOut1->setVisible(false);
    connect(Createnew1, &QAction::triggered, this, &TMainForm::Createnew1Click);
    opens(SearchOrders1, QStringLiteral("Orders"), QStringLiteral("Orders"));
    opens(Quicklists1, QStringLiteral("QuickLists"), QStringLiteral("QuickLists"));
    opens(CheckOut1, QStringLiteral("Overview"), QStringLiteral("Overview"));

    QMenu *reports = MainMenu->addMenu(QStringLiteral("Reports"));
    Stocklist1 = action(reports, "Stocklist1", QStringLiteral("Stocklist"));
    Top10products1 = action(reports, "Top10products1", QStringLiteral("Product Ranking"));
    ProductOrderdetail1 = action(reports, "ProductOrderdetail1", QStringLiteral("Product-Order detail"));
    NewProductSKURequestsandstatuses1 =
        action(reports, "NewProductSKURequestsandstatuses1", QStringLiteral("New Product (SKU) Requests and statuses"));
    NewProductSKURequestsandstatuses1->setVisible(false);
    opens(Stocklist1, QStringLiteral("StockList"), QStringLiteral("StockList"));
    opens(Top10products1, QStringLiteral("Top10"), QStringLiteral("Top 10 Products"));
    opens(ProductOrderdetail1, QStringLiteral("ProductOrderDetail"), QStringLiteral("ProductOrderDetail"));
    connect(NewProductSKURequestsandstatuses1, &QAction::triggered, this, [this] {
        if (!hasScreen(QStringLiteral("ProductRequests")))
            return;
        if (!guardDb(this, [&] {
                data().dbProductRequests->isOpen() ? data().dbProductRequests->refresh()
                                                   : data().dbProductRequests->open();
            }))
            return;
        OpenScreen(QStringLiteral("ProductRequests"), QStringLiteral("ProductRequests"));
    });

    QMenu *dataMenu = MainMenu->addMenu(QStringLiteral("Data"));
    Addresses2 = action(dataMenu, "Addresses2", QStringLiteral("Addresses"));
    Categories1 = action(dataMenu, "Categories1", QStringLiteral("Categories"));
    Users1 = action(dataMenu, "Users1", QStringLiteral("Users"));
    Products1 = action(dataMenu, "Products1", QStringLiteral("Products"));
    N4 = dataMenu->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    SKUconversionlist1 = action(dataMenu, "SKUconversionlist1", QStringLiteral("SKU Conversion Table"));
    CustomerDetails1 = action(dataMenu, "CustomerDetails1", QStringLiteral("Customer Details"));
    RepopulateContacts1 = action(dataMenu, "RepopulateContacts1", QStringLiteral("Repair prices/contacts"));
    for (QAction *a : {N4, SKUconversionlist1, CustomerDetails1, RepopulateContacts1})
        a->setVisible(false);
    connect(Addresses2, &QAction::triggered, this, &TMainForm::Addresses2Click);
    opens(Categories1, QStringLiteral("Categories"), QStringLiteral("Categories"));
    opens(Users1, QStringLiteral("Users"), QStringLiteral("Users"));
    opens(Products1, QStringLiteral("Products"), QStringLiteral("Products"));
    opens(SKUconversionlist1, QStringLiteral("SKUConversion"), QStringLiteral("SKU Conversion Table"));
    opens(CustomerDetails1, QStringLiteral("Customer"), QStringLiteral("Customer"), false);
    connect(RepopulateContacts1, &QAction::triggered, this, &TMainForm::RepopulateContacts1Click);

    HelpF11 = action(nullptr, "HelpF11", QStringLiteral("Help (F1)"));
    MainMenu->addAction(HelpF11);
    connect(HelpF11, &QAction::triggered, this, &TMainForm::btnHelpClick);

    // F1 to F12: F1 help, F5 closes the active tab, the others go to the active screen.
    for (int n = 1; n <= 12; ++n) {
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("FK%1").arg(n));
        a->setShortcut(QKeySequence(Qt::Key(Qt::Key_F1 + n - 1)));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { functionKey(n); });
        FK.append(a);
    }
}

// ---------------------------------------------------------------------------
// Start-up

void TMainForm::FormCreate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().height() > 768 && windowState() == Qt::WindowNoState)
        setGeometry(0, 0, width(), 800);
    InitializeApplication();
}

void TMainForm::InitializeApplication()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1280, 1024);
    // Steps before the log-in window touch neither the database nor the
    // log-in window; an error there ends the program with a message instead
    // of leaving an empty main window.
    try {
        applyEdition(screenSize);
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
    m_logInWindow = splash;
    splash->show();
    QCoreApplication::processEvents();

    kzo::db::Connection &conn = *data().MyConnection;
    try {
        connectToShop(*splash);
        // Connected and logged in to the server: nothing is sent until the
        // log-in, whose exchange also chooses the schema, reads its tables
        // and makes the selection table.
        if (!conn.isOpen())
            throw DbError(QStringLiteral("The database connection is not open."));

        splash->setConnectionState(
            edition() == QLatin1String("broltoshopdemo")
                ? QStringLiteral("A connection to the demonstration database has been succesfully established...")
                : QStringLiteral("A live connection to the database has been succesfully established..."));
        if (screenSize.height() < 720) {
            kzo::themeButton(btnExitExtra, kzo::theme());
            btnExitExtra->show();
        }
        TimerKeepAlive->start();
        QCoreApplication::processEvents();

        waitForLogIn(*splash);
    } catch (const kzo::InstallationError &e) {
        TimerKeepAlive->stop();
        kzo::plainMessage(this, e.message());
        setWindowTitle(QStringLiteral("exit"));
        splash->close();
    } catch (const DbError &e) {
        // The server's own word once connected; the "port closed" text only
        // for a connection that really failed.
        TimerKeepAlive->stop();
        kzo::plainMessage(
            this, conn.isOpen() && !conn.causedByLoss(e) ? e.message() : QString::fromLatin1(kConnectionFailed));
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

    // A Login that connected again after a loss has left nothing lost to show.
    if (!data().MyConnection->isLost())
        StatusField->clear();
    try {
        // The selection table of this connection, made in the log-in's exchange.
        openUserSelection(data());
        SetUpAccount();
    } catch (const DbError &e) {
        // The account cannot be set up (the connection broke): end like a failed start.
        TimerKeepAlive->stop();
        kzo::plainMessage(this, e.message());
        setWindowTitle(QStringLiteral("exit"));
    }
}

// The edition named by the program's name, its theme and the update check;
// throws when the installation lacks what they need.
void TMainForm::applyEdition(const QSize &screenSize)
{
    if (screenSize.width() < 1150) {
        // The region selector's narrow-screen places are kept by FormResize.
        m_narrowScreen = true;
        for (QWidget *b :
             {static_cast<QWidget *>(btnUsers), static_cast<QWidget *>(btnCategories), static_cast<QWidget *>(btnExit)})
            b->move(900, b->y());
    }
    const QString argv0 = m_args.isEmpty() ? QString() : m_args.first();
    setEdition(editions::nameFromPath(argv0));
    setWindowTitle(editions::windowCaption(edition()));

    // Theme: defaults, edition, DPI, per-user overrides, derived values.
    kzo::setTheme(editions::buildTheme(edition()));
    const kzo::TTheme &t = kzo::theme();
    if (edition() == QLatin1String("qorshop")) {
        RegionLabel->setText(QStringLiteral("Customer :"));
        m_regionLabelShift = -20;
    }
    FormResize();
    Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    QFont font = this->font();
    font.setFamily(t.ShopFont);
    setFont(font);
    // The menus open as windows of their own: they take the font the menu bar has.
    for (QMenu *menu : MainMenu->findChildren<QMenu *>())
        menu->setFont(MainMenu->font());
    QFont lf = lblProgram->font();
    lf.setFamily(t.ShopFont);
    lblProgram->setFont(lf);
    QPalette lp = lblProgram->palette();
    lp.setColor(QPalette::WindowText,
                kzo::readableTextColor(kzo::toQColor(t.ColorButtonHotText), kzo::toQColor(t.ColorGradientStart),
                                       kzo::toQColor(t.ColorGradientStop)));
    lblProgram->setPalette(lp);
    // The panes' text reads on the status gradient.
    const QColor statusStart = kzo::toQColor(t.ColorStatusStart);
    const QColor statusStop = kzo::toQColor(t.ColorStatusStop);
    const QColor statusText =
        kzo::readableTextColor(statusBar()->palette().color(QPalette::WindowText), statusStart, statusStop);
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                              "stop:0 %1, stop:1 %2); } QStatusBar QLabel { color: %3; }")
                                   .arg(statusStart.name(), statusStop.name(), statusText.name()));

    // Update check, unless the first parameter says NOUPDATE.
    if (firstParameter().toUpper() != QLatin1String("NOUPDATE"))
        kzo::runUpdateCheck(editions::updateFeedUrl(edition()));
}

// Opens the connection of the edition's block, with one fallback port; a
// refused connection leaves it closed.
void TMainForm::connectToShop(TSplashForm &splash)
{
    kzo::db::Connection &conn = *data().MyConnection;
    try {
        try {
            if (firstParameter().toUpper() == QLatin1String("WEB"))
                splash.HideRememberBoxes();
            // The values stored with the data module, for an edition without a block.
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
                    conn.open(userSelectionStatements(data()));
                }
                if (!b.label.isEmpty())
                    lblProgram->setText(b.label);
            }
            conn.close();
            conn.open(userSelectionStatements(data()));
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
            conn.open(userSelectionStatements(data()));
        }
    } catch (const kzo::InstallationError &) {
        throw;
    } catch (const std::exception &) { }
}

// Sets up the selection table, shows the log-in fields and waits for
// "Check" or "exit".
void TMainForm::waitForLogIn(TSplashForm &splash)
{
    // A window closed while connecting has left already: its "exit"
    // stands, with no log-in fields to show and none to wait for.
    if (splash.continueSignal() == QLatin1String("exit"))
        return;
    if (PageControl->count() > 0)
        PageControl->setCurrentIndex(0);

    splash.Grow();
    splash.FillFromStoredCredentials();

    // Wait for the log-in window: "Check" or "exit".
    QEventLoop wait;
    connect(&splash, &TSplashForm::continueChanged, &wait, [&wait](const QString &s) {
        if (!s.isEmpty())
            wait.quit();
    });
    if (splash.autoLogin())
        splash.btnLoginClick();
    if (splash.continueSignal().isEmpty())
        wait.exec();
}

// ---------------------------------------------------------------------------
// Account set-up after the log-in

void TMainForm::loadButtonPictures(const QString &normalColumn, const QString &hotColumn, kzo::BitmapButton *button)
{
    // An empty column or one that holds no picture keeps the button's picture.
    kzo::db::Query &p = *data().dbParameters;
    if (!p.isOpen() || p.recNo() < 0)
        return;
    if (p.hasField(normalColumn))
        button->loadNormalPicture(p.asBytes(normalColumn));
    if (p.hasField(hotColumn))
        button->loadHotPicture(p.asBytes(hotColumn));
}

void TMainForm::applyRoleGates(const QString &role)
{
    // Exact text compare, letter case included.
    if (role == QLatin1String("Shop Administrator")) {
        for (QAction *a : {SKUconversionlist1, CustomerDetails1, RepopulateContacts1, N4})
            a->setVisible(true);
    }
    if (role == QLatin1String("Viewer")) {
        btnCategories->hide();
        btnUsers->hide();
        for (QWidget *b : {static_cast<QWidget *>(btnShop), static_cast<QWidget *>(btnQuicklists),
                           static_cast<QWidget *>(btnAddresses)})
            b->setEnabled(false);
        for (QAction *a : {Createnew1, Quicklists1, CheckOut1, Addresses2, Categories1, Users1})
            a->setEnabled(false);
    }
    if (role == QLatin1String("Shopper") || role == QLatin1String("Limited Shopper")
        || role == QLatin1String("Warehouse Admin")) {
        btnCategories->hide();
        btnUsers->hide();
        Categories1->setVisible(false);
        Users1->setEnabled(false);
    }
}

void TMainForm::fillRegionSelector()
{
    kzo::db::Query &countries = *data().dbCountry;
    countries.setFilterSQL(QString());
    if (!countries.isOpen())
        countries.open();
    const bool qorshop = edition() == QLatin1String("qorshop");
    const regions::AccountRegions r = regions::forAccount(
        countries, m_session->homeRegion(), kzo::db::Dataset::toText(m_session->moreCountries()), qorshop);
    RegionSelected->clear();
    for (const regions::Item &item : r.items)
        RegionSelected->addItem(item.name, item.pseudo ? QVariant() : QVariant(item.id));
    RegionSelected->setCurrentIndex(0);
    m_regionIndex = 0;
    setRegion(r.region);
    countries.setFilterSQL(r.countryFilter);
}

void TMainForm::SetUpAccount()
{
    kzo::db::Query &user = *data().qryUsers;
    const bool qorshop = edition() == QLatin1String("qorshop");
    TimerKeepAlive->start();
    setWindowTitle(windowTitle() + user.asString(QStringLiteral("name")));

    // A blocked account ends the program at once.
    if (user.asString(QStringLiteral("block")).trimmed() == QLatin1String("1")) {
        kzo::plainMessage(this,
                          QStringLiteral("Sorry your useraccount seems to be blocked,                please "
                                         "contact your office for more information."));
        // A remembered auto-login would refuse itself at every start: forget it.
        kzo::UserSettings(edition()).remove(QStringLiteral("AutoLogin"));
        TimerKeepAlive->stop();
        m_exitCode = 1;
        return;
    }

    // Read in the log-in's exchange, or else here in one.
    const bool readAhead = holdAccountReadsAhead(data());
    const kzo::db::Prefetched read(*data().MyConnection, readAhead ? QStringList{} : accountStatements(data()));
    kzo::db::Query &params = *data().dbParameters;
    params.isOpen() ? params.refresh() : params.open();
    params.first();
    loadButtonPictures(QStringLiteral("OrderButtonPicture"), QStringLiteral("HotProductsButton"), btnProducts);
    if (qorshop) {
        setRegion(int(user.asInt(QStringLiteral("country_id"))));
        if (Region() > 0 && params.locate(QStringLiteral("ID"), Region()))
            loadButtonPictures(QStringLiteral("ProductsButtonPicture"), QStringLiteral("HotProductsButton"),
                               btnProducts);
    }
    static const QStringList fullSet = {QStringLiteral("pelkshop"),      QStringLiteral("broltoshop"),
                                        QStringLiteral("kantrushop"),    QStringLiteral("wembyshop"),
                                        QStringLiteral("torvashop"),     QStringLiteral("tirondoshop"),
                                        QStringLiteral("felunodraxshop")};
    if (fullSet.contains(edition())) {
        const struct
        {
            const char *normal;
            const char *hot;
            kzo::BitmapButton *button;
        } pictures[] = {
            {"ExitButtonPicture", "HotExitButton", btnExit},
            {"HelpButtonPicture", "HotHelpButton", btnHelp},
            {"QuicklistButtonPicture", "HotQuicklistButton", btnQuicklists},
            {"PrinterButtonPicture", "HotPrinterButton", btnPrinterSetup},
            {"AddressButtonPicture", "HotAddressButton", btnAddresses},
            {"CategoriesButtonPicture", "HotCategoriesButton", btnCategories},
            {"OrdersButtonPicture", "HotOrdersButton", btnOrders},
            {"OptionsButtonPicture", "HotOptionsButton", btnOptions},
            {"UserButtonPicture", "HotUserButton", btnUsers},
            {"ShopButtonPicture", "HotShopButton", btnShop},
            {"ProductsButtonPicture", "HotProductsButton", btnProducts},
        };
        for (const auto &p : pictures)
            loadButtonPictures(QString::fromLatin1(p.normal), QString::fromLatin1(p.hot), p.button);
    }
    if (edition() == QLatin1String("pelkshop"))
        lblProgram->move(350, lblProgram->y());
    setWindowTitle(windowTitle() + QStringLiteral("      function : ") + user.asString(QStringLiteral("function")));

    applyRoleGates(user.asString(QStringLiteral("function")));

    if (edition() == QLatin1String("broltoshopdemo"))
        setWindowTitle(windowTitle() + QStringLiteral(" -   Demonstration-database    - "));

    if (params.recordCount() == 0)
        params.refresh();
    if (!params.isOpen())
        kzo::plainMessage(this, QStringLiteral("Niet actief...."));

    fillRegionSelector();
    setWindowTitle(windowTitle() + (qorshop ? QStringLiteral("      customer : ") : QStringLiteral("        region : "))
                   + RegionSelected->currentText());
    placeParameters();

    kzo::db::Query &lists = *data().dbQuickLists;
    lists.isOpen() ? lists.refresh() : lists.open();
    // The items of the current list are read by the screens that show them.
    if (data().dbQuickListItems->isOpen())
        data().dbQuickListItems->refresh();

    // The options string: NULL is stored as "0100000000"; a short one is read padded.
    const QVariant stored = user.value(QStringLiteral("opties"));
    const QString opties = normalizedOptions(stored);
    if (stored.isNull()) {
        user.edit();
        user.setValue(QStringLiteral("opties"), opties);
        user.post();
    }
    ShowMenuBar(opties.at(0) != QLatin1Char('1'));
    ShowTabs(opties.at(1) != QLatin1Char('1'));
}

// ---------------------------------------------------------------------------
// Region selector

namespace {

// Reads the region list once with `condition` (a refresh when it is the current one).
void readCountries(kzo::db::Query &countries, const QString &condition)
{
    if (countries.isOpen() && condition.trimmed() == countries.filterSQL().trimmed())
        countries.refresh();
    else
        countries.setFilterSQL(condition);
    if (!countries.isOpen())
        countries.open();
}

} // namespace

void TMainForm::RegionSelectedChange()
{
    const int index = RegionSelected->currentIndex();
    if (index < 0)
        return;
    const QString text = RegionSelected->currentText();
    const QVariant id = RegionSelected->itemData(index);
    const bool qorshop = edition().toUpper() == QLatin1String("QORSHOP");
    kzo::db::Query &countries = *data().dbCountry;
    const QString previousFilter = countries.filterSQL();
    guardDb(this, [&] {
        // The region list is read once, afresh (a region may have gone since
        // the last look): whole after a pseudo entry, else narrowed at once
        // to the chosen region, whose row shows that it still exists.
        const bool pseudo = !id.isValid() && regions::isPseudo(text);
        readCountries(countries, id.isValid() ? regions::countryCondition(id.toInt(), 3) : QString());
        if (pseudo) {
            setRegion(0);
            placeParameters();
            setWindowTitle(
                regions::captionWithRegion(windowTitle(), qorshop ? QStringLiteral("All Customers") : text, qorshop));
            m_regionIndex = index;
            return;
        }
        // Each entry carries its region id, so two regions of one name are told apart.
        const bool found =
            id.isValid() ? countries.recordCount() > 0 : countries.locate(QStringLiteral("country_name"), text);
        if (!found) {
            // The region disappeared since the log-in: keep the previous choice
            // instead of ending the program.
            ShowMessageDialog(this,
                              qorshop ? QStringLiteral("Selected Customer not found, please contact support")
                                      : QStringLiteral("Selected Country not found, please contact support"));
            RegionSelected->setCurrentIndex(m_regionIndex);
            countries.setFilterSQL(previousFilter);
            return;
        }
        setRegion(int(countries.asInt(QStringLiteral("country_id"))));
        setWindowTitle(regions::captionWithRegion(windowTitle(), text, qorshop));
        if (!id.isValid())
            countries.setFilterSQL(regions::countryCondition(Region(), 3));
        m_regionIndex = index;
        if (placeParameters() && qorshop)
            loadButtonPictures(QStringLiteral("ProductsButtonPicture"), QStringLiteral("HotProductsButton"),
                               btnProducts);
    });
}

bool TMainForm::placeParameters()
{
    // The parameter list stands on the selected region's row, in every
    // edition; with all regions selected, on its first row as the log-in left it.
    kzo::db::Query &params = *data().dbParameters;
    if (!params.isOpen())
        return false;
    if (Region() > 0)
        return params.locate(QStringLiteral("ID"), Region());
    params.first();
    return false;
}

void TMainForm::selectRegionByName(const QString &name)
{
    int index = -1;
    for (int i = 0; i < RegionSelected->count() && index < 0; ++i)
        if (RegionSelected->itemText(i) == name && RegionSelected->itemData(i).isValid())
            index = i;
    if (index < 0)
        index = RegionSelected->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    RegionSelected->setCurrentIndex(index);
    RegionSelectedChange();
}

void TMainForm::SelectRegion()
{
    QList<regions::Item> items;
    for (int i = 0; i < RegionSelected->count(); ++i) {
        const QVariant id = RegionSelected->itemData(i);
        items.append({RegionSelected->itemText(i), id.toInt(), !id.isValid()});
    }
    const int chosen = ChooseRegion(this, items);
    if (chosen != 0)
        selectRegionById(chosen);
}

void TMainForm::selectRegionById(int id)
{
    const int index = RegionSelected->findData(id);
    if (index < 0)
        return;
    RegionSelected->setCurrentIndex(index);
    RegionSelectedChange();
}

void TMainForm::Createnew1Click()
{
    if (Region() < 1) {
        if (RegionSelected->count() == 2) {
            RegionSelected->setCurrentIndex(1);
            RegionSelectedChange();
        } else {
            SelectRegion();
        }
    }
    if (Region() > 0)
        OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart"));
}

void TMainForm::Addresses2Click()
{
    if (Region() < 1)
        SelectRegion();
    if (Region() > 0)
        OpenScreen(QStringLiteral("Addresses"), QStringLiteral("Addresses"));
}

// ---------------------------------------------------------------------------
// Tab host

bool TMainForm::ExistTab(const QString &tabName)
{
    for (int i = 0; i < PageControl->count(); ++i) {
        if (PageControl->widget(i)->objectName() == tabName) {
            PageControl->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString TMainForm::tabTitle(int index) const
{
    QWidget *sheet = PageControl->widget(index);
    return sheet ? sheet->property(kTitleProperty).toString() : QString();
}

void TMainForm::TabUnique(const QString &title, const QString &tabName, TfrmKZOFrame *frame)
{
    showTabHost(true);
    auto *sheet = new QWidget;
    sheet->setObjectName(tabName);
    sheet->setProperty(kTitleProperty, title);
    auto *lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    frame->setParent(sheet);
    lay->addWidget(frame);
    const int index = PageControl->addTab(sheet, QStringLiteral("&%1 %2").arg(PageControl->count() + 1).arg(title));
    PageControl->setCurrentIndex(index);
}

TfrmKZOFrame *TMainForm::OpenScreen(const QString &tabName, const QString &title, bool setPanelColours)
{
    if (ExistTab(tabName))
        return activeFrame();
    const auto it = screenRegistry().constFind(tabName);
    if (it == screenRegistry().constEnd())
        return nullptr; // the screen is not part of this program yet
    TfrmKZOFrame *frame = nullptr;
    guardDb(this, [&] {
        frame = it.value()(data(), session(), nullptr);
        if (!frame)
            return;
        frame->setObjectName(frame->objectName().isEmpty() ? tabName : frame->objectName());
        TabUnique(title, tabName, frame);
        if (tabName == QLatin1String("ShoppingCart")) {
            // The shop's card view: the background behind the cards.
            if (auto *cards = frame->findChild<QAbstractScrollArea *>(QStringLiteral("SelectionView"))) {
                QPalette p = cards->viewport()->palette();
                p.setColor(QPalette::Base, kzo::toQColor(kzo::theme().ColorBack));
                cards->viewport()->setPalette(p);
            }
        }
        // Every screen's buttons are themed buttons, "Back (F5)" included, except
        // on the product requests screen, whose buttons do nothing.
        const bool themedBack = tabName != QLatin1String("ProductRequests");
        frame->applyTheme(kzo::theme(), setPanelColours, themedBack);
        // The new screen's first control has the focus unless the screen
        // gives it to another one.
        kzo::focusFirstStop(PageControl->currentWidget());
        frame->Initialize();
    });
    focusShownScreen();
    return frame;
}

TfrmKZOFrame *TMainForm::activeFrame() const
{
    QWidget *sheet = PageControl->currentWidget();
    return sheet ? sheet->findChild<TfrmKZOFrame *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TMainForm::Fk5Execute()
{
    const int index = PageControl->currentIndex();
    if (index < 0)
        return;
    QWidget *sheet = PageControl->widget(index);
    bool allow = true;
    if (TfrmKZOFrame *frame = activeFrame())
        frame->TabSheetClosing(this, allow);
    if (!allow)
        return;
    if (index != 0)
        PageControl->setCurrentIndex(index - 1);
    PageControl->removeTab(index);
    sheet->hide();
    sheet->deleteLater();
    if (PageControl->count() == 0) {
        showTabHost(false);
        return;
    }
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->setTabText(i, QStringLiteral("&%1 %2").arg(i + 1).arg(tabTitle(i)));
}

void TMainForm::functionKey(int n)
{
    if (n == 1) {
        btnHelpClick();
        return;
    }
    if (n == 5) {
        Fk5Execute();
        return;
    }
    TfrmKZOFrame *frame = activeFrame();
    if (!frame)
        return;
    QObject *sender = FK.value(n - 1);
    switch (n) {
    case 2: frame->ActionFk2(sender); break;
    case 3: frame->ActionFk3(sender); break;
    case 4: frame->ActionFk4(sender); break;
    case 6: frame->ActionFk6(sender); break;
    case 7: frame->ActionFk7(sender); break;
    case 8: frame->ActionFk8(sender); break;
    case 9: frame->ActionFk9(sender); break;
    case 10: frame->ActionFk10(sender); break;
    case 11: frame->ActionFk11(sender); break;
    case 12: frame->ActionFk12(sender); break;
    default: break;
    }
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == kzo::CloseTabEvent::EventType) {
        const QString name = static_cast<kzo::CloseTabEvent *>(event)->tabName();
        if (name.isEmpty() || ExistTab(name))
            Fk5Execute();
        return true;
    }
    if (event->type() == kzo::ShowTabEvent::EventType) {
        const QString name = static_cast<kzo::ShowTabEvent *>(event)->tabName();
        OpenScreen(name, name);
        return true;
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Actions

void TMainForm::Exit1Click()
{
    if (m_session->userId() != 0 && m_session->userOptions().at(3) == QLatin1Char('1') && cartLinesOfUser() >= 1) {
        if (!AskYesNo(this, QStringLiteral("There are still items in your shoppingcart, do you still wish to exit ?"),
                      true))
            return;
    }
    for (;;) {
        if (PageControl->count() == 0) {
            TimerKeepAlive->stop();
            data().MyConnection->close();
            close();
            return;
        }
        const int before = PageControl->count();
        Fk5Execute();
        if (PageControl->count() == before)
            return;
    }
}

int TMainForm::cartLinesOfUser()
{
    // The cart as the shop screen holds it, or, when no screen read it in
    // this run, as the database holds it (a cart left from an earlier run).
    kzo::db::Query &cart = *data().dbShoppingCart;
    if (cart.isOpen())
        return cart.recordCount();
    try {
        return maintenance::storedCartLines(*data().MyConnection, m_session->userId());
    } catch (const DbError &) {
        return 0; // the exit goes on: an unreadable cart does not keep the program open
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Refused while a screen is open; the program ends with the window.
    if (PageControl->count() > 0) {
        event->ignore();
        return;
    }
    TimerKeepAlive->stop();
    if (data().MyConnection->isOpen())
        data().MyConnection->close();
    event->accept();
    QMainWindow::closeEvent(event);
}

void TMainForm::btnHelpClick()
{
    const QString manual = QStringLiteral("./") + edition() + QStringLiteral(".PDF");
    if (QFileInfo::exists(manual))
        kzo::openDocument(manual);
    else
        ShowMessageDialog(this, QStringLiteral("Sorry, manual could not be found."));
}

void TMainForm::btnProductsClick()
{
    if (m_session->userRole() == QLatin1String("Limited Shopper")) {
        ShowMessageDialog(this, QStringLiteral("Sorry, restricted area."));
        return;
    }
    if (!g_productOptionChooser)
        return;
    switch (g_productOptionChooser(this)) {
    case 1: Products1->trigger(); break;
    case 2: Stocklist1->trigger(); break;
    case 3: Top10products1->trigger(); break;
    case 4: ProductOrderdetail1->trigger(); break;
    case 5: NewProductSKURequestsandstatuses1->trigger(); break;
    default: break;
    }
}

void TMainForm::PrinterSetup1Click()
{
    kzo::printerSetup(this);
}

void TMainForm::Options1Click()
{
    ShowOptions(this, session(), [this](TdlgOptions &dialog) {
        connect(&dialog, &TdlgOptions::menuBarHidden, this, [this](bool hidden) { ShowMenuBar(!hidden); });
        connect(&dialog, &TdlgOptions::tabsHidden, this, [this](bool hidden) { ShowTabs(!hidden); });
    });
}

void TMainForm::RepopulateContacts1Click()
{
    guardDb(this, [&] {
        const int added = maintenance::repopulateContacts(data());
        if (added != 0)
            kzo::plainMessage(this, QString::number(added) + QStringLiteral(" prijzen toegevoegd...."));
        kzo::plainMessage(this, QStringLiteral("Contacts are repopulated"));
    });
}

void TMainForm::TimerKeepAliveTimer()
{
    if (data().MyConnection->isLost()) {
        if (!m_logInWindow)
            Reconnect();
        return;
    }
    try {
        data().MYSQLKeepAlive->execute();
        m_keepAliveReported = false;
    } catch (const DbError &e) {
        if (data().MyConnection->causedByLoss(e)) {
            m_lossByKeepAlive = true;
            return; // told by ConnectionLost
        }
        // Reported once, not a new box every 30 seconds.
        if (!m_keepAliveReported) {
            m_keepAliveReported = true;
            kzo::plainMessage(this, e.message());
        }
    }
}

// ---------------------------------------------------------------------------
// A lost connection

void TMainForm::ConnectionLost()
{
    const bool byKeepAlive = std::exchange(m_lossByKeepAlive, false);
    if (data().MyConnection->isLost())
        StatusField->setText(QString::fromLatin1(kNoConnection));
    if (byKeepAlive && m_lossToldWhileIdle) {
        m_quietLoss = true;
        return;
    }
    // Told even when a click has connected again since: the action that
    // noticed the loss did not happen.
    m_quietLoss = false;
    m_lossToldWhileIdle = true;
    ShowConnectionLost(this);
}

bool TMainForm::Reconnect(bool userAction)
{
    kzo::db::Connection &conn = *data().MyConnection;
    if (!conn.isLost())
        return true;
    // A click or key press tries at most every few seconds, so a server that
    // is still away does not hold up every action.
    if (userAction && m_reconnectTried.isValid() && m_reconnectTried.elapsed() < kReconnectPauseMs)
        return false;
    m_reconnectTried.start();
    const int timeout = conn.connectTimeout();
    conn.setConnectTimeout(std::min(timeout, kReconnectTimeoutSeconds));
    try {
        conn.open();
    } catch (const DbError &) {
        conn.setConnectTimeout(timeout);
        return false;
    }
    conn.setConnectTimeout(timeout);
    m_reconnectTried.invalidate();
    RestoreSession();
    return true;
}

void TMainForm::RestoreSession()
{
    QList<TfrmKZOFrame *> frames;
    for (int i = 0; i < PageControl->count(); ++i)
        if (auto *frame = PageControl->widget(i)->findChild<TfrmKZOFrame *>(QString(), Qt::FindDirectChildrenOnly))
            frames << frame;
    // The connection's own selection table went with the old session; what
    // the screens hold of it (the quantities typed in the shop) comes back.
    QStringList statements;
    for (const TfrmKZOFrame *frame : frames)
        statements << frame->RestoringStatements();
    QStringList failures = reconnect::restoreSession(data(), statements);
    // The open screens fill their own lists again.
    for (TfrmKZOFrame *frame : frames) {
        try {
            frame->ConnectionRestored();
        } catch (const DbError &e) {
            failures << e.message();
        }
    }
    StatusField->clear();
    if (std::exchange(m_quietLoss, false) && failures.isEmpty())
        return;
    const QString failure = failures.value(0);
    // Told after the click or key press that reconnected has done its work.
    QTimer::singleShot(0, this, [this, failure] { ShowConnectionBack(this, failure); });
}

namespace {

// Whether `key` is an F2 that edits the current cell of the grid `watched`.
bool editsOnF2(QObject *watched, const QKeyEvent &key)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(watched);
    return view && key.key() == Qt::Key_F2 && key.modifiers() == Qt::NoModifier
        && view->editTriggers().testFlag(QAbstractItemView::EditKeyPressed)
        && view->currentIndex().flags().testFlag(Qt::ItemIsEditable);
}

} // namespace

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // F2 edits the current cell of the grid that has the focus, as in
        // any grid: the window's F2 (which no screen uses there) leaves it.
        if (editsOnF2(watched, *static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A key press that no widget takes passes up to its parents: count it once.
        const auto *target = qobject_cast<QWidget *>(watched);
        const bool seen = key == m_lastKey && target && m_lastKeyTarget && target->isAncestorOf(m_lastKeyTarget);
        m_lastKey = key;
        m_lastKeyTarget = const_cast<QWidget *>(target);
        if (!seen && !key->isAutoRepeat() && watched->isWidgetType()) {
            if (key->key() == Qt::Key_Insert)
                m_overwrite = !m_overwrite;
            else if (key->key() == Qt::Key_CapsLock)
                m_capsLock = !m_capsLock;
            else if (QGuiApplication::platformName() == QLatin1String("xcb"))
                m_capsLock = key->nativeModifiers() & 0x2; // the X server's lock modifier
            showKeyStates();
        }
        [[fallthrough]];
    }
    case QEvent::MouseButtonPress:
        // The user's next action after a loss tries the connection first;
        // closing a message is no action.
        if (watched->isWidgetType() && !isMessageBox(static_cast<QWidget *>(watched)->window())) {
            m_lossToldWhileIdle = false;
            if (!m_logInWindow && data().MyConnection->isLost() && !Reconnect(true)
                && std::exchange(m_quietLoss, false))
                // A loss not told while the user was idle is told to the action that meets it.
                QTimer::singleShot(0, this, [this] {
                    m_lossToldWhileIdle = true;
                    ShowConnectionLost(this);
                });
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showKeyStates()
{
    // Shown only while Caps Lock is on: a greyed "CAPS" on the status bar's
    // colour could not be told from a lit one.
    StatusCapsLock->setEnabled(m_capsLock);
    StatusCapsLock->setText(m_capsLock ? QStringLiteral("CAPS") : QString());
    StatusInsert->setText(m_overwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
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

void TMainForm::ShowMenuBar(bool shown)
{
    MainMenu->setVisible(shown);
}

void TMainForm::ShowTabs(bool shown)
{
    PageControl->tabBar()->setVisible(shown);
}

// ---------------------------------------------------------------------------
// Layout

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    // The bitmap buttons sit around the window's centre.
    const int W = width() / 2;
    const int H = height() / 2;
    btnShop->move(W - 250, H - 231);
    btnProducts->move(W - 44, H - 231);
    btnOrders->move(W - 250, H - 25);
    btnQuicklists->move(W - 44, H - 25);
    btnPrinterSetup->move(W + 59, H - 25);
    btnAddresses->move(W - 44, H + 78);
    btnOptions->move(W + 59, H + 78);
    btnHelp->move(btnHelp->x(), H + 75);
    btnExit->move(btnExit->x(), H + 75);
    if (edition().toUpper() == QLatin1String("PELKSHOP"))
        lblProgram->move(W - 250, lblProgram->y());
    // The region selector at the top right (at its fixed places on a narrow
    // screen); the tab host covers the panel.
    RegionLabel->adjustSize();
    if (m_narrowScreen) {
        RegionSelected->move(865, 15);
        RegionLabel->move(815 + m_regionLabelShift, 18);
        btnExitExtra->move(865, 50);
    } else {
        const int right = Panel->width() > 0 ? Panel->width() : width();
        RegionSelected->move(right - RegionSelected->width() - 20, 15);
        RegionLabel->move(RegionSelected->x() - RegionLabel->width() - 8 + m_regionLabelShift, 18);
        btnExitExtra->move(RegionSelected->x(), 50);
    }
    ButtonScreen->setGeometry(Panel->rect());
    if (PageControl)
        PageControl->setGeometry(Panel->rect());
}

void TMainForm::showTabHost(bool shown)
{
    // One of the two at a time: the tab host over the panel, or the button
    // screen with the region selector.
    ButtonScreen->setVisible(!shown);
    PageControl->setVisible(shown);
    if (shown)
        PageControl->raise();
    focusShownScreen();
}

void TMainForm::focusShownScreen()
{
    // The control that had the focus may have gone with the screen it was on:
    // the screen shown now takes it, so no key reaches a hidden control.
    kzo::focusFirstStopUnlessShown(PageControl->isVisible() ? PageControl->currentWidget() : ButtonScreen);
}
