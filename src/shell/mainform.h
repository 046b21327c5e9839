#pragma once

#include "platform/theme.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>

class TSplashForm;
class TfrmKZOFrame;
class QMenuBar;
namespace kzo {
class GradientPanel;
class BitmapButton;
class ThemedButton;
} // namespace kzo

// The main window: holds the state of the log-in that every screen reads
// (edition, theme, selected region, logged-in user through the data
// module), runs the start-up, and hosts the screens as tabs.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window's widgets only; FormCreate runs the start-up.
    explicit TMainForm(TMainData *data, const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMainData &data() const { return *m_data; }
    // The edition name (the invisible label "Programma").
    QString edition() const { return Programma->text(); }
    void setEdition(const QString &e)
    {
        Programma->setText(e);
        m_session->setEdition(e);
    }
    // What the screens are handed of the log-in (edition, region, account).
    kzo::Session &session() const { return *m_session; }
    QStringList arguments() const { return m_args; }
    // The first command-line parameter, or empty.
    QString firstParameter() const { return m_args.size() > 1 ? m_args.at(1) : QString(); }

    // The selected region: a country_id, 0 for all regions, -1 for several.
    int Region() const { return m_session->region(); }
    void setRegion(int region) { m_session->setRegion(region); }

    // Set when the program must end at once with this exit code (a blocked
    // account); -1 otherwise.
    int exitCode() const { return m_exitCode; }

    // Creation handler: sizes the window and runs the start-up.
    void FormCreate();
    // The account set-up after a log-in (also run by the start-up).
    void SetUpAccount();

    // Options string effects: the menu bar and the tabs of the tab host.
    void ShowMenuBar(bool shown);
    void ShowTabs(bool shown);

    // ---- Tab host
    using ScreenFactory = std::function<TfrmKZOFrame *(TMainData &data, kzo::Session &session, QWidget *parent)>;
    // Screens join the main window by tab name ("ShoppingCart", "Orders", ...).
    static void registerScreen(const QString &tabName, ScreenFactory factory);
    // A screen made as Frame(data, session, parent).
    template <typename Frame> static void registerScreen(const QString &tabName)
    {
        registerScreen(tabName, [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
            return new Frame(data, session, parent);
        });
    }
    static bool hasScreen(const QString &tabName);
    // The tab names of every registered screen.
    static QStringList registeredScreens();
    // Activates the tab of that name; false when none is open.
    bool ExistTab(const QString &tabName);
    // Adds the frame as a new last tab, numbered, and activates it.
    void TabUnique(const QString &title, const QString &tabName, TfrmKZOFrame *frame);
    // Opens a registered screen (or activates its tab); the frame or null.
    TfrmKZOFrame *OpenScreen(const QString &tabName, const QString &title, bool setPanelColours = true);
    // Closes the active tab after asking its screen.
    void Fk5Execute();
    // The frame on the active tab, or null.
    TfrmKZOFrame *activeFrame() const;
    // The title of a tab (without its "&n " number).
    QString tabTitle(int index) const;

    // ---- Actions
    void Exit1Click();
    void btnHelpClick();
    void btnProductsClick();
    void PrinterSetup1Click();
    void RepopulateContacts1Click();
    void Options1Click();

    // ---- Region selector
    // Applies the selector's current entry (the change handler).
    void RegionSelectedChange();
    // Makes the entry of that name the selector's choice and applies it.
    void selectRegionByName(const QString &name);
    // Asks for one region in the region dialog; a confirmed row becomes the
    // selector's choice, a cancelled dialog changes nothing.
    void SelectRegion();
    // Makes the entry of that region id the selector's choice and applies it.
    void selectRegionById(int id);

    // ---- The connection
    // A lost connection is told once; the status bar's field pane says so
    // until the connection is back.
    void ConnectionLost();
    // Opens the connection again after a loss (at the user's next action or
    // the next keep-alive) and restores the session; true when connected.
    bool Reconnect(bool userAction = false);

    // The product option dialog of the Products button (1 products,
    // 2 stock list, 3 ranking, 4 product-order detail); set by the shop.
    using ProductOptionChooser = std::function<int(QWidget *owner)>;
    static void setProductOptionChooser(ProductOptionChooser chooser);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *Programma;
    QLabel *lblProgram;
    QLabel *RegionLabel;
    QComboBox *RegionSelected;
    kzo::ThemedButton *btnExitExtra;
    QTimer *TimerKeepAlive;
    QTabWidget *PageControl;
    kzo::GradientPanel *Panel;
    QWidget *ButtonScreen; // the buttons and the region selector, hidden while a tab is open
    QMenuBar *MainMenu;
    QLabel *StatusCapsLock;
    QLabel *StatusInsert;
    QLabel *StatusField;

    kzo::BitmapButton *btnShop;
    kzo::BitmapButton *btnProducts;
    kzo::BitmapButton *btnOrders;
    kzo::BitmapButton *btnUsers;
    kzo::BitmapButton *btnCategories;
    kzo::BitmapButton *btnHelp;
    kzo::BitmapButton *btnExit;
    kzo::BitmapButton *btnQuicklists;
    kzo::BitmapButton *btnAddresses;
    kzo::BitmapButton *btnOptions;
    kzo::BitmapButton *btnPrinterSetup;

    QAction *Info1;
    QAction *PrinterSetup1;
    QAction *Options1;
    QAction *Exit1;
    QAction *Createnew1;
    QAction *SearchOrders1;
    QAction *Quicklists1;
    QAction *CheckOut1;
    QAction *Stocklist1;
    QAction *Top10products1;
    QAction *ProductOrderdetail1;
    QAction *NewProductSKURequestsandstatuses1;
    QAction *Addresses2;
    QAction *Categories1;
    QAction *Users1;
    QAction *Products1;
    QAction *N4;
    QAction *SKUconversionlist1;
    QAction *CustomerDetails1;
    QAction *RepopulateContacts1;
    QAction *HelpF11;
    QList<QAction *> FK; // FK1 .. FK12 (index 0 is FK1)

    void buildMenu();
    void buildButtons();
    void InitializeApplication();
    void applyEdition(const QSize &screenSize);
    void connectToShop(TSplashForm &splash);
    void waitForLogIn(TSplashForm &splash);
    void TimerKeepAliveTimer();
    void FormActivate();
    void FormResize();
    // Shows the tab host (a tab is open) or the button screen (none is).
    void showTabHost(bool shown);
    void focusShownScreen();
    void functionKey(int n);
    void Createnew1Click();
    void Addresses2Click();
    void loadButtonPictures(const QString &normalColumn, const QString &hotColumn, kzo::BitmapButton *button);
    void applyRoleGates(const QString &role);
    void fillRegionSelector();
    void RestoreSession();
    // The logged-in user's cart lines (the open cart, or counted in the database).
    int cartLinesOfUser();
    // Locates dbParameters on the selected region's row; true when it has one.
    bool placeParameters();
    void showKeyStates();

    TMainData *m_data;
    QStringList m_args;
    kzo::Session *m_session;
    int m_exitCode = -1;
    bool m_keepAliveReported = false;
    // While the log-in window is up, a lost connection is its Login's to open
    // again (with the selection table the log-in makes).
    QPointer<QWidget> m_logInWindow;
    // While the user does nothing, one loss is told: the keep-alive's later
    // ones (a server that comes and goes) wait for the user's next action.
    bool m_lossToldWhileIdle = false; // a loss told, and no key press or click since
    bool m_lossByKeepAlive = false;   // the loss being told was met by the keep-alive
    bool m_quietLoss = false;         // a loss not told: its return is not told either
    int m_protocolPort = 3306;        // 3306 or 443 as the edition table says; the real port may differ
    int m_regionIndex = 0;            // the selector's last applied entry
    bool m_narrowScreen = false;
    int m_regionLabelShift = 0;
    bool m_capsLock = false;
    bool m_overwrite = false;
    const QEvent *m_lastKey = nullptr;
    QPointer<QWidget> m_lastKeyTarget;
    QElapsedTimer m_reconnectTried;
};

// The one main window of the running program.
TMainForm *MainForm();
void setMainForm(TMainForm *form);
