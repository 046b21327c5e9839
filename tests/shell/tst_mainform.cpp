// The main window after a log-in: the account set-up (role gates, region
// selector, blocked accounts), the region change, the tab host and the exit.
#include "common/reconnectcheck.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/dataset.h"
#include "platform/answers.h"
#include "platform/bitmapbutton.h"
#include "platform/themedwidgets.h"
#include "settingssandbox.h"
#include "shell/dialogs.h"
#include "shell/kzoframe.h"
#include "shell/mainform.h"
#include "shell/reconnect.h"
#include "shell/regiondialog.h"
#include "shell/regions.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Every tab name registered in initTestCase opens one of these. It counts its Initialize and
// ConnectionRestored calls, returns whatever a test puts in statements as its restoring
// statements, and carries a card list named like the shop's card view and a button whose click
// reads dbCountry inside guardDb.
class Screen : public TfrmKZOFrame
{
public:
    // data is captured by reference in the button's lambda, so the TMainData passed in must
    // outlive the screen.
    explicit Screen(TMainData &data, QWidget *parent) : TfrmKZOFrame(parent)
    {
        // Like the shop's card view, so the main window can find it.
        auto *cards = new QListView(Panel);
        cards->setObjectName(QStringLiteral("SelectionView"));
        contentLayout()->addWidget(cards);
        // An action that reads, as a screen's button does.
        auto *read = new QPushButton(QStringLiteral("Read"), Panel);
        read->setObjectName(QStringLiteral("btnRead"));
        contentLayout()->addWidget(read);
        QObject::connect(read, &QPushButton::clicked, this, [this, &data] {
            // Refreshes dbCountry when it is open and opens it otherwise, so the click reads from
            // the server in either state; okOnTheLostBoxIsNoAction uses it first to fail against a
            // killed connection and then to reconnect.
            guardDb(this, [&data] { data.dbCountry->isOpen() ? data.dbCountry->refresh() : data.dbCountry->open(); });
        });
    }
    // Counts each Initialize call; tabsOpenOnceAndRenumber expects 1 after a second OpenScreen of
    // the same name.
    void Initialize() override { ++initialized; }
    // Counts each ConnectionRestored call; the keep-alive test expects exactly one after
    // reconnecting.
    void ConnectionRestored() override { ++restored; }
    // Empty unless a test fills statements.
    QStringList RestoringStatements() const override { return statements; }
    int initialized = 0;
    int restored = 0;
    QStringList statements;
};

// Five regions; parameter rows only for ids 3 and 12, so Austria (40) has none; user 1 with home
// region 7; product 51 without a price row; two address rows with empty contacts and blank-padded
// names for the repair to fill.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES
  (3, 'Cyprus'), (12, 'Latvia'), (40, 'Austria'), (5, 'Belgium'), (7, 'Netherlands');
INSERT INTO jos_kzo_parameters (ID) VALUES (3), (12);
INSERT INTO jos_users (id, username, name, password, block, `function`, opties, country_id, more_country, view_country)
VALUES (1, 'u', 'User One', 'x:y', '0', 'Shopper', '0100000000', 7, '0', '0');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name) VALUES (50, 'P-1', 7, 'P'), (51, 'P-2', 7, 'Q');
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (50, 2.5);
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, first_name, middle_name, last_name, kontakt, country_id)
VALUES ('a1', 1, 'ST', ' Jan ', 'van', ' Dijk ', '', 7), ('a2', 1, 'ST', 'Piet', '', 'Jansen', '', 7);
)SQL";

} // namespace

// ShopFixture supplies m_shop, m_form, m_data, m_messages, m_questions and m_answer, set up in
// init by setUpShop, recordQuestions and buildMainForm.
class TestMainForm : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_sandbox;
    // The texts of plain messages, filled by the answer set in init and cleared there before each
    // test.
    QStringList m_plain;

    // A logged-in main window for the account with these values.
    void logIn(const QString &edition, const QString &role, int home, const QVariant &more,
               const QString &opties = QStringLiteral("0100000000"), const QString &block = QStringLiteral("0"))
    {
        // Writes straight into the shop's table over the fixture's connection, then makes the form
        // read the row back through qryUsers.
        QSqlQuery q(m_shop->conn().database());
        q.prepare(QStringLiteral("UPDATE jos_users SET `function` = ?, country_id = ?, more_country = ?, opties = ?, "
                                 "block = ? WHERE id = 1"));
        q.addBindValue(role);
        q.addBindValue(home);
        q.addBindValue(more);
        // A null opties binds a NULL of string type, so QString() stores SQL NULL rather than an
        // empty text; optionsStringApplied relies on this.
        q.addBindValue(opties.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(opties));
        q.addBindValue(block);
        QVERIFY(q.exec());
        m_form->setEdition(edition);
        // The title is reset before each set-up, ending in a blank: roleGates expects the user's
        // name appended right after it.
        m_form->setWindowTitle(QStringLiteral("Caption "));
        m_data->qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = 1"));
        // A second logIn in one test refreshes the already open query instead of opening it again.
        m_data->qryUsers->isOpen() ? m_data->qryUsers->refresh() : m_data->qryUsers->open();
        m_form->SetUpAccount();
    }

    QStringList selectorItems() const
    {
        QStringList items;
        // Reads the selector's entries in order, the first, pseudo entry included.
        for (int i = 0; i < testui::child<QComboBox>(m_form, "RegionSelected")->count(); ++i)
            items << testui::child<QComboBox>(m_form, "RegionSelected")->itemText(i);
        return items;
    }

    // Kills the main connection on the server, as a server restart would.
    void killMainConnection() { testshell::killSession(*m_data->MyConnection, m_shop->conn()); }

    // The themed message boxes on screen.
    static QList<QDialog *> shownBoxes()
    {
        // Only visible top-level widgets named dlgMessage count, so hidden or closed boxes drop
        // out of the list.
        QList<QDialog *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgMessage") && w->isVisible())
                boxes << static_cast<QDialog *>(w);
        return boxes;
    }

    // The user before the real message boxes: every few milliseconds, notes
    // how many boxes show at once and each text they come to show, and hands
    // the text of the box on top to `answer`, which closes the boxes (with a
    // click on "OK") by returning true.
    struct BoxWatch
    {
        // Owned by the watch, so the polling ends when the BoxWatch goes out of scope at the end
        // of a test.
        QTimer timer;
        // The largest number of boxes seen showing together; the tests expect 1.
        int most = 0;
        // Each text in order of appearance; a text equal to the last one is not added again, so a
        // box polled many times counts once.
        QStringList seen;

        explicit BoxWatch(std::function<bool(const QString &text)> answer)
        {
            // Polls every 2 ms, whenever a test lets the event loop run in QTRY_VERIFY or qWait.
            timer.setInterval(2);
            QObject::connect(&timer, &QTimer::timeout, [this, answer = std::move(answer)] {
                const QList<QDialog *> boxes = shownBoxes();
                most = std::max(most, int(boxes.size()));
                if (boxes.isEmpty())
                    return;
                // The box shows the text's "\r" line breaks as "\n".
                QString text = testui::child<QLabel>(boxes.last(), "lblDisplay")->text();
                // Turned back into carriage returns so entries of seen compare equal to
                // kConnectionLostText and kConnectionBackText.
                text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
                if (seen.isEmpty() || seen.last() != text)
                    seen << text;
                // A true answer clicks OK on every box shown, not only the top one.
                if (answer(text))
                    for (QDialog *box : boxes)
                        QTest::mouseClick(testui::child<kzo::ThemedButton>(box, "RzButton1"), Qt::LeftButton);
            });
            timer.start();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for all tests: every tab name the tests open gets a factory that makes a
        // Screen, so OpenScreen has a screen for each.
        for (const char *tab :
             {"Orders", "QuickLists", "ShoppingCart", "Addresses", "Users", "Products", "StockList", "Top10",
              "ProductOrderDetail", "Categories", "SKUConversion", "Customer", "ProductRequests"})
            TMainForm::registerScreen(QString::fromLatin1(tab),
                                      [](TMainData &d, kzo::Session &, QWidget *p) { return new Screen(d, p); });
    }
    void init()
    {
        m_plain.clear();
        // Each test gets a fresh shop loaded with kFixture; the answers are set before
        // buildMainForm, so a message the form shows while being built is caught too.
        setUpShop(QStringLiteral("mf"), QString::fromLatin1(kFixture));
        recordQuestions();
        kzo::answers::set(kzo::answers::PlainMessage, kzo::answers::seeing([this](const QString &t) { m_plain << t; }));
        buildMainForm();
    }
    // Removes the shop made in init, so no test sees another's rows.
    void cleanup() { tearDownShop(); }

    void roleGates_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("adminItems");
        QTest::addColumn<bool>("catUsersButtons"); // visible
        QTest::addColumn<bool>("shopEnabled");     // btnShop / Createnew1
        QTest::addColumn<bool>("categoriesItem");  // visible
        QTest::addColumn<bool>("usersItem");       // enabled
        QTest::newRow("Shop Administrator") << "Shop Administrator" << true << true << true << true << true;
        QTest::newRow("Viewer") << "Viewer" << false << false << false << true << false;
        QTest::newRow("Shopper") << "Shopper" << false << false << true << false << false;
        QTest::newRow("Limited Shopper") << "Limited Shopper" << false << false << true << false << false;
        QTest::newRow("Warehouse Admin") << "Warehouse Admin" << false << false << true << false << false;
        QTest::newRow("Manager") << "Manager" << false << true << true << true << true;
        QTest::newRow("QOR Employee") << "QOR Employee" << false << true << true << true << true;
        // The role match is case-sensitive: viewer in lower case gets the same items as Manager.
        QTest::newRow("viewer in lower case passes no gate") << "viewer" << false << true << true << true << true;
    }
    void roleGates()
    {
        QFETCH(QString, role);
        QFETCH(bool, adminItems);
        QFETCH(bool, catUsersButtons);
        QFETCH(bool, shopEnabled);
        QFETCH(bool, categoriesItem);
        QFETCH(bool, usersItem);
        // Home region 7 is Netherlands, the name the title ends with.
        logIn(QStringLiteral("broltoshop"), role, 7, QStringLiteral("0"));
        // Four administrator items, visible only in the Shop Administrator row.
        for (QAction *a :
             {testui::child<QAction>(m_form, "SKUconversionlist1"), testui::child<QAction>(m_form, "CustomerDetails1"),
              testui::child<QAction>(m_form, "RepopulateContacts1"), testui::child<QAction>(m_form, "N4")})
            QCOMPARE(a->isVisible(), adminItems);
        QCOMPARE(testui::child<kzo::BitmapButton>(m_form, "btnCategories")->isVisibleTo(m_form.get()), catUsersButtons);
        QCOMPARE(testui::child<kzo::BitmapButton>(m_form, "btnUsers")->isVisibleTo(m_form.get()), catUsersButtons);
        QCOMPARE(testui::child<kzo::BitmapButton>(m_form, "btnShop")->isEnabled(), shopEnabled);
        QCOMPARE(testui::child<QAction>(m_form, "Createnew1")->isEnabled(), shopEnabled);
        QCOMPARE(testui::child<QAction>(m_form, "Addresses2")->isEnabled(), shopEnabled);
        QCOMPARE(testui::child<QAction>(m_form, "Categories1")->isVisible(), categoriesItem);
        QCOMPARE(testui::child<QAction>(m_form, "Users1")->isEnabled(), usersItem);
        // Hidden for every role.
        QVERIFY(!testui::child<QAction>(m_form, "CheckOut1")->isVisible());
        QVERIFY(!testui::child<QAction>(m_form, "NewProductSKURequestsandstatuses1")->isVisible());
        // The title is the prefix set in logIn, the user's name, six blanks, "function : ", the
        // role, eight blanks, "region : " and the region's name.
        QCOMPARE(m_form->windowTitle(),
                 QStringLiteral("Caption User One      function : ") + role
                     + QStringLiteral("        region : Netherlands"));
    }

    void regionSelector_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("home");
        QTest::addColumn<QVariant>("more");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("filter");
        // The home region comes first, then the further ids in name order with the repeated 12
        // left out: Latvia, then Austria (40) and Cyprus (3). After the log-in the filter writes
        // the id right-aligned in five characters, so 12 follows three blanks.
        QTest::newRow("home 12, more 3,12,40")
            << "broltoshop" << 12 << QVariant("3,12,40") << QStringList{"Latvia", "Austria", "Cyprus"} << 12
            << "country_id =   12";
        // A home of -1 with no further regions gives only the Multiple Regions entry, and the
        // filter keeps -1.
        QTest::newRow("home -1, more 0") << "broltoshop" << -1 << QVariant("0") << QStringList{"Multiple Regions"} << -1
                                         << "country_id =   -1";
        // Home 0 gives the whole-range entry, then every region in name order, and no filter; the
        // next row's edition names that entry All Customers.
        QTest::newRow("home 0") << "broltoshop" << 0 << QVariant("0")
                                << QStringList{"All Regions", "Austria", "Belgium", "Cyprus", "Latvia", "Netherlands"}
                                << 0 << "";
        QTest::newRow("home 0 in qorshop")
            << "qorshop" << 0 << QVariant("0")
            << QStringList{"All Customers", "Austria", "Belgium", "Cyprus", "Latvia", "Netherlands"} << 0 << "";
        // A NULL list of further regions acts as "0": only the home region, Belgium.
        QTest::newRow("NULL more counts as 0")
            << "broltoshop" << 5 << QVariant() << QStringList{"Belgium"} << 5 << "country_id =    5";
        // A home id with no country row is still offered, as "Region" followed by the id.
        QTest::newRow("unknown home region")
            << "broltoshop" << 99 << QVariant("0") << QStringList{"Region 99"} << 99 << "country_id =   99";
        // The list is split at commas only, so " 40" with its blank matches no id and only Cyprus
        // is added after the home region.
        QTest::newRow("ids with blanks do not match")
            << "broltoshop" << 7 << QVariant("3, 40") << QStringList{"Netherlands", "Cyprus"} << 7
            << "country_id =    7";
    }
    void regionSelector()
    {
        QFETCH(QString, edition);
        QFETCH(int, home);
        QFETCH(QVariant, more);
        QFETCH(QStringList, items);
        QFETCH(int, region);
        QFETCH(QString, filter);
        logIn(edition, QStringLiteral("Manager"), home, more);
        QCOMPARE(selectorItems(), items);
        // Region() is the home id in every row, even when that id names no known region.
        QCOMPARE(m_form->Region(), region);
        QCOMPARE(m_data->dbCountry->filterSQL(), filter);
        // The title ends with the selector's first entry, after a label that depends on the
        // edition.
        QVERIFY(
            m_form->windowTitle().endsWith((edition == QLatin1String("qorshop") ? QStringLiteral("      customer : ")
                                                                                : QStringLiteral("        region : "))
                                           + items.first()));
    }

    void regionChange()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), 0, QStringLiteral("0"));
        // Counts regionChanged on the session the screens were handed.
        QSignalSpy regionSignals(&m_form->session(), &kzo::Session::regionChanged);
        // Each choice reads the region list once.
        QStringList countryReads;
        // Records each statement touching jos_country sent over the program's connection.
        m_data->MyConnection->setStatementObserver([&countryReads](const QString &sql) {
            if (sql.contains(QLatin1String("jos_country")))
                countryReads << sql;
        });
        m_form->selectRegionByName(QStringLiteral("Latvia"));
        QCOMPARE(countryReads.size(), 1);
        QCOMPARE(m_form->Region(), 12);
        // Screens follow the choice through the session they were handed.
        QCOMPARE(m_form->session().region(), 12);
        QCOMPARE(regionSignals.size(), 1);
        QCOMPARE(m_form->session().edition(), QStringLiteral("broltoshop"));
        QCOMPARE(m_form->session().userRole(), QStringLiteral("Manager"));
        // A choice writes the id in four characters after "country_id =", so 12 follows two
        // blanks, and only Latvia's row remains.
        QCOMPARE(m_data->dbCountry->filterSQL(), QStringLiteral("country_id =  12"));
        QCOMPARE(m_data->dbCountry->recordCount(), 1);
        QVERIFY(m_form->windowTitle().endsWith(QStringLiteral("region : Latvia")));
        // Choosing the entry already chosen still reads again: these two calls take the count from
        // 1 to 3.
        m_form->selectRegionByName(QStringLiteral("All Regions"));
        m_form->selectRegionByName(QStringLiteral("All Regions"));
        // The observer is cleared before the counts are checked, so later statements are not
        // recorded.
        m_data->MyConnection->setStatementObserver({});
        QCOMPARE(countryReads.size(), 3);
        QCOMPARE(m_form->Region(), 0);
        // With All Regions the filter is lifted and all five regions are read.
        QCOMPARE(m_data->dbCountry->recordCount(), 5);
        QVERIFY(m_form->windowTitle().endsWith(QStringLiteral("region : All Regions")));

        // A region deleted since the log-in: a message, the previous choice stays.
        m_shop->run(QStringLiteral("DELETE FROM jos_country WHERE country_id = 3"));
        m_form->selectRegionByName(QStringLiteral("Cyprus"));
        // This message is the only one shown, and neither Region() nor the selector's text
        // changes.
        QCOMPARE(m_messages, QStringList{QStringLiteral("Selected Country not found, please contact support")});
        QCOMPARE(m_form->Region(), 0);
        QCOMPARE(testui::child<QComboBox>(m_form, "RegionSelected")->currentText(), QStringLiteral("All Regions"));
    }

    // Screens take the logged-in account from the session: before a log-in
    // it has none (the default options), after it the user row's values as
    // stored, a NULL list of further regions staying NULL.
    void sessionHoldsTheLoggedInAccount_data()
    {
        QTest::addColumn<QVariant>("more");
        QTest::addColumn<QString>("opties");
        QTest::addColumn<QString>("options");
        QTest::newRow("further regions, short options")
            << QVariant(QStringLiteral("3,12")) << QStringLiteral("000001") << QStringLiteral("0000010000");
        QTest::newRow("no further regions, no options")
            << QVariant(QMetaType(QMetaType::QString)) << QString() << QStringLiteral("0100000000");
    }
    void sessionHoldsTheLoggedInAccount()
    {
        QFETCH(QVariant, more);
        QFETCH(QString, opties);
        QFETCH(QString, options);
        // Held by reference: the same session is read before and after the log-in.
        const kzo::Session &s = m_form->session();
        // Before any SetUpAccount the session holds no account.
        QCOMPARE(s.userId(), 0);
        QVERIFY(s.userEmail().isEmpty());
        QVERIFY(s.moreCountries().isNull());
        QVERIFY(s.viewCountries().isEmpty());
        QCOMPARE(s.userOptions(), QStringLiteral("0100000000"));

        // usertype, email and view_country are written here, since logIn does not set them.
        m_shop->run(QStringLiteral(
            "UPDATE jos_users SET usertype = 'Viewer', email = 'v@shop.test', view_country = '5,40' WHERE id = 1"));
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), 12, more, opties);
        QCOMPARE(s.userId(), 1);
        QCOMPARE(s.userRole(), QStringLiteral("Manager"));
        QCOMPARE(s.homeRegion(), 12);
        QCOMPARE(s.userType(), QStringLiteral("Viewer"));
        QCOMPARE(s.userEmail(), QStringLiteral("v@shop.test"));
        // NULL stays NULL; otherwise the stored text comes back unchanged.
        QCOMPARE(s.moreCountries().isNull(), more.isNull());
        QCOMPARE(kzo::db::Dataset::toText(s.moreCountries()), more.toString());
        QCOMPARE(s.viewCountries(), QStringLiteral("5,40"));
        QCOMPARE(s.userOptions(), options);
    }

    void parameterRowFollowsTheRegion_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::newRow("broltoshop") << "broltoshop";
        QTest::newRow("qorshop") << "qorshop";
    }
    void parameterRowFollowsTheRegion()
    {
        QFETCH(QString, edition);
        logIn(edition, QStringLiteral("Manager"), 0, QStringLiteral("0"));
        kzo::db::Query &params = *m_data->dbParameters;
        const QString all =
            edition == QLatin1String("qorshop") ? QStringLiteral("All Customers") : QStringLiteral("All Regions");
        struct Step
        {
            const char *region;
            int id;  // the region's id
            int row; // the ID of the parameter row that applies; -1: none
        };
        // Austria has no parameter row, so parameterRow gives a negative index; choosing Latvia
        // afterwards finds row 12 again, so a miss leaves nothing behind.
        for (const Step &step :
             {Step{"Latvia", 12, 12}, Step{"Cyprus", 3, 3}, Step{"Austria", 40, -1}, Step{"Latvia", 12, 12}}) {
            m_form->selectRegionByName(QString::fromLatin1(step.region));
            QCOMPARE(m_form->Region(), step.id);
            const int row = regions::parameterRow(params, m_form->Region());
            // The ID is read only when a row was found.
            QCOMPARE(row < 0 ? -1 : int(params.asInt(QStringLiteral("ID"))), step.row);
        }
        m_form->selectRegionByName(all);
        QCOMPARE(params.recNo(), 0); // all regions: the first row, as the log-in leaves it
    }

    void shopAsksForARegion()
    {
        // Home -1 with further regions 3 and 12: a new cart needs one region, so the region dialog
        // is asked.
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), -1, QStringLiteral("3,12"));
        QStringList offered;
        // Answers the dialog with Latvia's index among the offered choices.
        kzo::answers::set(QStringLiteral("dlgRegion"), [&](const kzo::answers::Question &q) {
            offered = q.choices;
            return QVariant(int(q.choices.indexOf(QStringLiteral("Latvia"))));
        });
        testui::child<QAction>(m_form, "Createnew1")->trigger();
        // Cleared right after the trigger so this answer cannot reply to a later question in the
        // test.
        kzo::answers::set(QStringLiteral("dlgRegion"), {});
        QCOMPARE(offered, (QStringList{"Cyprus", "Latvia"})); // no leading pseudo entry
        // The answer sets the region, and the cart opens as the first tab.
        QCOMPARE(m_form->Region(), 12);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 1);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->tabText(0), QStringLiteral("&1 ShoppingCart"));
    }

    void blockedAccount()
    {
        // AutoLogin is stored before the blocked log-in so its removal can be checked.
        kzo::UserSettings(QStringLiteral("broltoshop")).setInteger(QStringLiteral("AutoLogin"), 1);
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"),
              QStringLiteral("0100000000"), QStringLiteral("1"));
        // A blocked account ends the run with exit code 1 after one plain message.
        QCOMPARE(m_form->exitCode(), 1);
        QCOMPARE(m_plain,
                 QStringList{QStringLiteral("Sorry your useraccount seems to be blocked,                please "
                                            "contact your office for more information.")});
        QVERIFY(!kzo::UserSettings(QStringLiteral("broltoshop")).contains(QStringLiteral("AutoLogin")));
    }

    void optionsStringApplied()
    {
        // A NULL options value: the default is written back to the row, the menu shows and the tab
        // bar stays hidden.
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"), QString());
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT opties FROM jos_users WHERE id = 1")).toString(),
                 QStringLiteral("0100000000"));
        QVERIFY(testui::child<QMenuBar>(m_form, "MainMenu")->isVisibleTo(m_form.get()));
        QVERIFY(!testui::child<QTabWidget>(m_form, "PageControl")
                     ->tabBar()
                     ->isVisibleTo(testui::child<QTabWidget>(m_form, "PageControl")));
        // With "10" the menu hides and the tab bar shows, and the row keeps "10".
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"), QStringLiteral("10"));
        QVERIFY(!testui::child<QMenuBar>(m_form, "MainMenu")->isVisibleTo(m_form.get()));
        QVERIFY(testui::child<QTabWidget>(m_form, "PageControl")
                    ->tabBar()
                    ->isVisibleTo(testui::child<QTabWidget>(m_form, "PageControl")));
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT opties FROM jos_users WHERE id = 1")).toString(),
                 QStringLiteral("10")); // only NULL is written
    }

    void tabsOpenOnceAndRenumber()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), 7, QStringLiteral("0"));
        const QStringList tabs = {"Orders",       "QuickLists", "ShoppingCart", "Addresses",          "Users",
                                  "Products",     "StockList",  "Top10",        "ProductOrderDetail", "Categories",
                                  "SKUConversion"};
        for (const QString &t : tabs)
            QVERIFY(m_form->OpenScreen(t, t + QStringLiteral(" title")));
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 11);
        // Visibility can only be required once the form itself is shown.
        QVERIFY(testui::child<QTabWidget>(m_form, "PageControl")->isVisible() || !m_form->isVisible());
        // Opening an open screen activates its tab only.
        auto *orders = static_cast<Screen *>(m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("x")));
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 11);
        // The reopened Orders tab is made current, and its screen is not initialised a second
        // time.
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->currentIndex(), 0);
        QCOMPARE(orders->initialized, 1);
        // Closing the first activates the new first tab and renumbers 1 to 10.
        m_form->Fk5Execute();
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 10);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->currentIndex(), 0);
        // After Orders closes, QuickLists moves to index 0 as "&1 QuickLists title", and so on up
        // to "&10 SKUConversion title".
        for (int i = 0; i < 10; ++i)
            QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->tabText(i),
                     QStringLiteral("&%1 %2 title").arg(i + 1).arg(tabs[i + 1]));
        // A middle one activates its left neighbour.
        testui::child<QTabWidget>(m_form, "PageControl")->setCurrentIndex(4);
        // Index 4 holds Products; it closes, Users at 3 becomes current, and StockList moves into
        // index 4 as number 5.
        m_form->Fk5Execute();
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->currentIndex(), 3);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->tabText(4), QStringLiteral("&5 StockList title"));
        // Three posted closes close three tabs in turn, after the asking handler returned.
        testui::child<QTabWidget>(m_form, "PageControl")
            ->setCurrentIndex(testui::child<QTabWidget>(m_form, "PageControl")->count() - 1);
        // Posting does not close: the count stays 9 until the events are processed.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(m_form.get(), new kzo::CloseTabEvent);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 9);
        QCoreApplication::processEvents();
        // Starting from the last tab, SKUConversion, Categories and ProductOrderDetail close in
        // turn, each time its left neighbour becoming current, and Top10 ends last as number 6.
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 6);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->tabText(5), QStringLiteral("&6 Top10 title"));
        // F5 with no tab does nothing.
        while (testui::child<QTabWidget>(m_form, "PageControl")->count())
            m_form->Fk5Execute();
        // One more F5 on an empty host does nothing, and the host is hidden.
        m_form->Fk5Execute();
        QVERIFY(!testui::child<QTabWidget>(m_form, "PageControl")->isVisibleTo(m_form.get()));

        // A screen asks for an action through its session, by the action's name.
        m_form->session().requestAction(QStringLiteral("SearchOrders1"));
        // SearchOrders1 opens one tab; an unknown name is ignored without error.
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 1);
        m_form->session().requestAction(QStringLiteral("NoSuchAction"));
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 1);
    }

    void shopCardsTakeTheBackColour()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), 7, QStringLiteral("0"));
        // The theme is changed only while the two screens open, and is restored before the check.
        const kzo::TTheme saved = kzo::theme();
        kzo::TTheme t = saved;
        t.ColorBack = 0x00FFEE;
        kzo::setTheme(t);
        TfrmKZOFrame *shop = m_form->OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart"));
        TfrmKZOFrame *orders = m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
        kzo::setTheme(saved);
        const auto background = [](TfrmKZOFrame *f) {
            return f->findChild<QListView *>(QStringLiteral("SelectionView"))
                ->viewport()
                ->palette()
                .color(QPalette::Base);
        };
        // The shop screen keeps the colour in force when it opened, though the theme was restored
        // since.
        QCOMPARE(background(shop), kzo::toQColor(0x00FFEE));
        QVERIFY(background(orders) != kzo::toQColor(0x00FFEE)); // only the shop screen
    }

    void exitAsksAboutTheCart_data()
    {
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("cartRead");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // These rows differ only in the fourth character of opties.
        QTest::newRow("option 4 on, yes") << "0101000000" << true << true << true << true;
        QTest::newRow("option 4 on, no") << "0101000000" << true << false << true << false;
        QTest::newRow("option 4 off") << "0100000000" << true << false << false << true;
        // The cart dataset is never opened, yet the question is still asked, so the cart row is
        // found in the database; No keeps the window open.
        QTest::newRow("cart never read this run: counted in the database")
            << "0101000000" << false << false << true << false;
    }
    void exitAsksAboutTheCart()
    {
        QFETCH(QString, opties);
        QFETCH(bool, cartRead);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        // One cart row for user 1, written before the log-in.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, quantity) VALUES (1, 'P-1', 2)"));
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"), opties);
        if (cartRead) {
            m_data->dbShoppingCart->setParam(QStringLiteral("user"), 1);
            m_data->dbShoppingCart->open();
        }
        m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
        m_form->show();
        m_answer = answer;
        m_form->Exit1Click();
        QCOMPARE(!m_questions.isEmpty(), asked);
        if (asked)
            QCOMPARE(m_questions.first(),
                     QStringLiteral("There are still items in your shoppingcart, do you still wish to exit ?")
                         + " [No]");
        // A closed exit leaves no tab, a closed connection and a hidden form; a refused one leaves
        // the tab, the connection and the form as they were.
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), closed ? 0 : 1);
        QCOMPARE(m_data->MyConnection->isOpen(), !closed);
        QCOMPARE(m_form->isVisible(), !closed);
    }

    void windowCloseRefusedWhileTabsOpen()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        m_form->show();
        m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
        // close() is refused while a tab is open, and the connection stays open.
        QVERIFY(!m_form->close());
        QVERIFY(m_data->MyConnection->isOpen());
        m_form->Fk5Execute();
        // With no tab left, closing succeeds and closes the connection.
        QVERIFY(m_form->close());
        QVERIFY(!m_data->MyConnection->isOpen());
    }

    void repair()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shop Administrator"), 7, QStringLiteral("0"));
        // The first run adds a zero price for product 51, the only product without one, and fills
        // the empty contacts.
        testui::child<QAction>(m_form, "RepopulateContacts1")->trigger();
        QCOMPARE(m_plain, (QStringList{"1 prijzen toegevoegd....", "Contacts are repopulated"}));
        // CONCAT gives the row count, a slash and whether the price sum is 0: "1/1" means one row,
        // priced 0.
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT CONCAT(COUNT(*), '/', SUM(product_price) = 0) FROM "
                                             "jos_vm_product_price WHERE product_id = 51"))
                     .toString(),
                 QStringLiteral("1/1"));
        // Each contact joins first, middle and last names trimmed of outer blanks, with no double
        // blank where the middle name is empty.
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT GROUP_CONCAT(kontakt ORDER BY user_info_id SEPARATOR '|') "
                                             "FROM jos_vm_user_info"))
                     .toString(),
                 QStringLiteral("Jan van Dijk|Piet Jansen"));
        m_plain.clear();
        // A second run finds no product without a price and shows only the contacts message.
        testui::child<QAction>(m_form, "RepopulateContacts1")->trigger();
        QCOMPARE(m_plain, QStringList{QStringLiteral("Contacts are repopulated")});
    }

    // The repair sends its price rows and the contacts together: the
    // exchanges with the server do not grow with the rows lacking a price.
    void repairExchangesDoNotGrowWithRows_data()
    {
        QTest::addColumn<int>("priceless");
        QTest::newRow("one product row without a price") << 1;
        QTest::newRow("four") << 4;
    }
    void repairExchangesDoNotGrowWithRows()
    {
        QFETCH(int, priceless);
        // Adds ids 52 up to 50 + priceless: none for 1, and 52, 53, 54 for 4, which with product
        // 51 make four products without a price.
        for (int id = 52; id < 51 + priceless; ++id)
            m_shop->run(QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name) "
                                       "VALUES (%1, 'P-%1', 7, 'R')")
                            .arg(id));
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shop Administrator"), 7, QStringLiteral("0"));
        kzo::db::Connection &c = *m_data->MyConnection;
        // Exchanges are counted from after the log-in, so only the repair's own are compared.
        const qint64 before = c.exchanges();
        testui::child<QAction>(m_form, "RepopulateContacts1")->trigger();
        QCOMPARE(c.exchanges() - before, 2); // the rows lacking a price; the writes with their commit
        QCOMPARE(m_plain,
                 (QStringList{QStringLiteral("%1 prijzen toegevoegd....").arg(priceless), "Contacts are repopulated"}));
        // No product is left without a price row, and exactly priceless rows carry price 0.
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product p WHERE NOT EXISTS (SELECT 1 "
                                             "FROM jos_vm_product_price r WHERE r.product_id = p.product_id)"))
                     .toInt(),
                 0);
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price WHERE product_price = 0")).toInt(),
            priceless);
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT GROUP_CONCAT(kontakt ORDER BY user_info_id SEPARATOR '|') "
                                             "FROM jos_vm_user_info"))
                     .toString(),
                 QStringLiteral("Jan van Dijk|Piet Jansen"));
    }

    void backButtonThemedExceptOnProductRequests()
    {
        // The button colour is set before the log-in and is not restored in this test.
        kzo::TTheme t = kzo::theme();
        t.ColorButton = 0x374200;
        kzo::setTheme(t);
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shop Administrator"), 7, QStringLiteral("0"));
        for (const char *tab : {"Orders", "Customer", "SKUConversion"}) {
            const QString name = QString::fromLatin1(tab);
            // Each of these three screens takes the theme's button colour; ProductRequests below
            // keeps clDefault.
            TfrmKZOFrame *frame = m_form->OpenScreen(name, name, name != QLatin1String("Customer"));
            QCOMPARE(testui::child<kzo::ThemedButton>(frame, "btnSluiten")->normalColor(), kzo::ColorValue(0x374200));
        }
        TfrmKZOFrame *requests = m_form->OpenScreen(QStringLiteral("ProductRequests"), QStringLiteral("Requests"));
        QCOMPARE(testui::child<kzo::ThemedButton>(requests, "btnSluiten")->normalColor(), kzo::clDefault);
    }

    void repairStandsOrFallsAsAWhole_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("timing");
        QTest::newRow("price rows refused") << "jos_vm_product_price"
                                            << "INSERT";
        QTest::newRow("contacts refused after the price rows") << "jos_vm_user_info"
                                                               << "UPDATE";
    }
    void repairStandsOrFallsAsAWhole()
    {
        QFETCH(QString, table);
        QFETCH(QString, timing);
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shop Administrator"), 7, QStringLiteral("0"));
        // In the first row the INSERT into the price table is refused; in the second the UPDATE of
        // the address table, after the price rows went in.
        m_shop->addFailingTrigger(table, timing, QStringLiteral("TRUE"));
        testui::child<QAction>(m_form, "RepopulateContacts1")->trigger();
        // One message carrying the trigger's text, and no plain message of success.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("refused by trigger")), qPrintable(m_messages.first()));
        QVERIFY(m_plain.isEmpty());
        // Nothing of the repair is left, whether the tables roll back or not.
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE kontakt <> ''")).toInt(),
                 0);
        // Whichever step failed, only the fixture's price row for product 50 remains and no
        // contact was written.
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price")).toInt(), 1);
    }

    void helpAndRestrictedProducts()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Limited Shopper"), 7, QStringLiteral("0"));
        testui::child<QAction>(m_form, "HelpF11")->trigger();
        testui::child<kzo::BitmapButton>(m_form, "btnProducts")->click();
        // The missing manual and the restricted products are told in that order.
        QCOMPARE(m_messages, (QStringList{"Sorry, manual could not be found.", "Sorry, restricted area."}));
    }

    void regionDialogHandsBackTheId_data()
    {
        QTest::addColumn<int>("occurrence"); // which of the two "Latvia" rows is picked
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
    }
    void regionDialogHandsBackTheId()
    {
        QFETCH(int, occurrence);
        // Two regions of one name: the pick is told apart by its id.
        m_shop->run(QStringLiteral("INSERT INTO jos_country (country_id, country_name) VALUES (9, 'Latvia')"));
        // Home -1 with further regions 3, 12 and 9.
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), -1, QStringLiteral("3,12,9"));
        int picked = -1;
        kzo::answers::set(QStringLiteral("dlgRegion"), [&](const kzo::answers::Question &q) {
            // Picks the first or the last Latvia among the choices.
            picked = occurrence == 0 ? int(q.choices.indexOf(QStringLiteral("Latvia")))
                                     : int(q.choices.lastIndexOf(QStringLiteral("Latvia")));
            return QVariant(picked);
        });
        testui::child<QAction>(m_form, "Createnew1")->trigger();
        kzo::answers::set(QStringLiteral("dlgRegion"), {});
        QVERIFY(picked >= 0);
        // The selector holds "Multiple Regions" before the listed entries.
        const int expected = testui::child<QComboBox>(m_form, "RegionSelected")->itemData(picked + 1).toInt();
        QCOMPARE(m_form->Region(), expected);
        // dbCountry is left on the chosen region's row.
        QCOMPARE(m_data->dbCountry->asInt(QStringLiteral("country_id")), qint64(expected));
        QCOMPARE(testui::child<QComboBox>(m_form, "RegionSelected")->currentIndex(), picked + 1);

        // The dialog itself keeps each row's id.
        const QList<regions::Item> items = {{QStringLiteral("Multiple Regions"), -1, true},
                                            {QStringLiteral("Latvia"), 12, false},
                                            {QStringLiteral("Latvia"), 9, false}};
        auto dlg = createRegionDialog(m_form.get(), items);
        // Of the three items the dialog lists only two, leaving out the Multiple Regions item.
        QCOMPARE(testui::child<QListWidget>(dlg, "Regions")->count(), 2);
        // With nothing chosen the id is 0; choosing row 1 gives 9, the second Latvia, not 12.
        QCOMPARE(dlg->chosenId(), 0);
        testui::child<QListWidget>(dlg, "Regions")->setCurrentRow(1);
        QCOMPARE(dlg->chosenId(), 9);
    }

    // The row that merely holds the focus does not look chosen: OK would
    // take nothing. The chosen row wears the hot colour.
    void regionDialogShowsOnlyTheChosenRowAsChosen()
    {
        const QList<regions::Item> items{{QStringLiteral("Belgium"), 7}, {QStringLiteral("Netherlands"), 9}};
        auto dlg = createRegionDialog(m_form.get(), items);
        auto *list = dlg->findChild<QListWidget *>(QStringLiteral("Regions"));
        QVERIFY(list);
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // NoUpdate moves the current row without selecting it, so chosenId stays 0.
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        QCOMPARE(dlg->chosenId(), 0);
        const QColor hot = kzo::toQColor(kzo::theme().ColorButtonHot);
        // Samples the viewport 20 pixels in from the row's right edge, at the row's vertical
        // centre.
        auto middleOfRow = [&](int row) {
            const QRect r = list->visualItemRect(list->item(row));
            return list->viewport()->grab().toImage().pixelColor(r.right() - 20, r.center().y());
        };
        // The focused but unchosen row does not show the hot colour.
        QVERIFY(middleOfRow(0) != hot);
        list->setCurrentRow(1);
        QCOMPARE(dlg->chosenId(), 9);
        // Choosing row 1 paints it hot and leaves row 0 as it was.
        QCOMPARE(middleOfRow(1), hot);
        QVERIFY(middleOfRow(0) != hot);
    }

    // Enter on the row that holds the focus chooses it, as a double click
    // does: a keyboard user can choose a region without a mouse.
    void regionDialogEnterChoosesTheFocusedRow()
    {
        const QList<regions::Item> items{{QStringLiteral("Belgium"), 7}, {QStringLiteral("Netherlands"), 9}};
        auto dlg = createRegionDialog(m_form.get(), items);
        auto *list = testui::child<QListWidget>(dlg, "Regions");
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        list->setFocus();
        // Row 1 gets the focus without being chosen; Return then chooses it and accepts the
        // dialog, result 1.
        list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        QCOMPARE(dlg->chosenId(), 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(dlg->chosenId(), 9);
    }

    void regionLabelsReadableOnTheirPanel()
    {
        // A theme that writes the labels in the panel's own colour.
        kzo::TTheme t = kzo::theme();
        const kzo::TTheme saved = t;
        // White text on a white-to-light-grey gradient: used as given, its contrast against the
        // white end would be 1.
        t.ColorButtonHotText = 0xFFFFFF;
        t.ColorGradientStart = 0xFFFFFF;
        t.ColorGradientStop = 0xF0F0F0;
        kzo::setTheme(t);
        auto dlg = createRegionDialog(m_form.get(), {});
        // Restored straight after creation: the labels keep the colours chosen when the dialog was
        // built.
        kzo::setTheme(saved);
        // Each label must reach a contrast ratio of at least 3 against both ends of the gradient.
        for (QLabel *label : {testui::child<QLabel>(dlg, "cxLabel1"), testui::child<QLabel>(dlg, "cxLabel2")})
            for (const QColor back : {QColor(Qt::white), QColor(0xF0, 0xF0, 0xF0)})
                QVERIFY2(kzo::contrastRatio(label->palette().color(QPalette::WindowText), back) >= 3,
                         qPrintable(label->objectName()));
    }

    void tabHostCoversTheRegionSelector()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Manager"), 0, QStringLiteral("0"));
        // A wide window leaves the tab strip an empty part to the right of the one tab.
        m_form->resize(1400, 800);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
        QCoreApplication::processEvents();
        // The selector lies under the tab strip's empty part: the panel shows the tab host's background there.
        const QRect box(testui::child<QComboBox>(m_form, "RegionSelected")
                            ->mapTo(testui::child<kzo::GradientPanel>(m_form, "Panel"), QPoint(0, 0)),
                        testui::child<QComboBox>(m_form, "RegionSelected")->size());
        // The selector's rectangle, in Panel coordinates, lies inside the tab host's geometry.
        QVERIFY(testui::child<QTabWidget>(m_form, "PageControl")->geometry().contains(box));
        // The selector's place looks like the tab host beside it.
        const QImage shot = testui::child<kzo::GradientPanel>(m_form, "Panel")->grab().toImage();
        const int y = box.top() + 2;
        // The comparison pixel, 40 pixels left of the selector, still lies right of the tab bar,
        // so it is background, not a tab.
        QVERIFY(box.left() - 40 > testui::child<QTabWidget>(m_form, "PageControl")->tabBar()->geometry().right());
        // Two pixels below the selector's top, its centre must match that background pixel.
        QCOMPARE(shot.pixelColor(box.center().x(), y), shot.pixelColor(box.left() - 40, y));
    }

    void statusBarPanes()
    {
        QStatusBar *bar = m_form->statusBar();
        auto *clock = bar->findChild<QLabel *>(QStringLiteral("StatusClock"));
        QVERIFY(clock && testui::child<QLabel>(m_form, "StatusCapsLock")
                && testui::child<QLabel>(m_form, "StatusInsert") && testui::child<QLabel>(m_form, "StatusField"));
        // Before the form is shown: a clock text, an empty field pane, INS, and a disabled, empty
        // caps pane.
        QVERIFY(!clock->text().isEmpty());
        QCOMPARE(testui::child<QLabel>(m_form, "StatusField")->text(), QString());
        QCOMPARE(testui::child<QLabel>(m_form, "StatusInsert")->text(), QStringLiteral("INS"));
        QVERIFY(!testui::child<QLabel>(m_form, "StatusCapsLock")->isEnabled());
        QCOMPARE(testui::child<QLabel>(m_form, "StatusCapsLock")->text(), QString());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Left to right: clock, the two key states, the field pane.
        QVERIFY(clock->x() < testui::child<QLabel>(m_form, "StatusCapsLock")->x());
        QVERIFY(testui::child<QLabel>(m_form, "StatusCapsLock")->x()
                < testui::child<QLabel>(m_form, "StatusInsert")->x());
        QVERIFY(testui::child<QLabel>(m_form, "StatusInsert")->x() < testui::child<QLabel>(m_form, "StatusField")->x());
        // Insert toggles the pane between OVR and INS; Caps Lock enables the caps pane and shows
        // CAPS.
        QTest::keyClick(testui::child<QComboBox>(m_form, "RegionSelected"), Qt::Key_Insert);
        QCOMPARE(testui::child<QLabel>(m_form, "StatusInsert")->text(), QStringLiteral("OVR"));
        QTest::keyClick(testui::child<QComboBox>(m_form, "RegionSelected"), Qt::Key_Insert);
        QCOMPARE(testui::child<QLabel>(m_form, "StatusInsert")->text(), QStringLiteral("INS"));
        QTest::keyClick(testui::child<QComboBox>(m_form, "RegionSelected"), Qt::Key_CapsLock);
        QVERIFY(testui::child<QLabel>(m_form, "StatusCapsLock")->isEnabled());
        QCOMPARE(testui::child<QLabel>(m_form, "StatusCapsLock")->text(), QStringLiteral("CAPS"));
    }

    void lostConnectionToldOnceAndRestoredByTheKeepAlive()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        // Publishes and activates both products before the user selection is made.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_publish = 'Y', active = 1"));
        testshell::createUserSelection(*m_data);
        m_data->dbUserSelection->open();
        auto *screen = static_cast<Screen *>(m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders")));
        QVERIFY(screen);
        // What the screen puts back: a quantity typed in the shop.
        screen->statements = {reconnect::quantitiesStatement(*m_data->MyConnection, {{QStringLiteral("P-2"), 3}})};
        m_messages.clear();
        const int port = m_data->MyConnection->port();
        killMainConnection();
        // Port 1 makes every reconnect attempt fail until the real port is put back.
        m_data->MyConnection->setPort(1); // the server stays away for now

        // An action, and the keep-alive several times: one message, in plain words.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, m_data->dbUserSelection->refresh());
        QVERIFY(m_data->MyConnection->isLost());
        // At 5 ms the keep-alive runs many times during the 60 ms wait, and each run fails.
        testui::child<QTimer>(m_form, "TimerKeepAlive")->setInterval(5);
        testui::child<QTimer>(m_form, "TimerKeepAlive")->start();
        QTest::qWait(60);
        // A screen that shows the failure's own text shows nothing of it.
        try {
            m_data->dbCountry->refresh();
            QFAIL("no failure");
        } catch (const kzo::db::DbError &e) {
            ShowMessageDialog(m_form.get(), e.message());
        }
        QCoreApplication::processEvents();
        // All of this yields one message, the lost-connection text, and no plain one; the status
        // pane shows something while the connection is lost.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("The connection to the database server was lost.")),
                 qPrintable(m_messages.first()));
        QVERIFY(m_plain.isEmpty());
        QVERIFY(!testui::child<QLabel>(m_form, "StatusField")->text().isEmpty());

        // The server is back: the next keep-alive reconnects and rebuilds the
        // session, the typed quantity with it.
        m_data->MyConnection->setPort(port);
        QTRY_VERIFY(!m_data->MyConnection->isLost());
        testui::child<QTimer>(m_form, "TimerKeepAlive")->stop();
        // The second message says the connection is back, and the status pane is cleared.
        QTRY_COMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last(), testshell::kConnectionBackText);
        QCOMPARE(testui::child<QLabel>(m_form, "StatusField")->text(), QString());
        // The screen is told once of the restored connection.
        QCOMPARE(screen->restored, 1);
        // Two rows count: P-1, whose quantity adds nothing to the sum, and P-2 with the restored
        // 3; the sum is 3 and the highest sku is P-2.
        QSqlQuery q = m_data->MyConnection->exec(QStringLiteral(
            "SELECT COUNT(*), SUM(quantity), MAX(sku) FROM userselection WHERE quantity > 0 OR sku = 'P-1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 3);
        QCOMPARE(q.value(2).toString(), QStringLiteral("P-2"));
        QCOMPARE(m_data->dbUserSelection->recordCount(), 1); // the typed row
        // dbCountry reads again without throwing.
        m_data->dbCountry->refresh();
    }

    void lostConnectionRestoredAtTheNextClick()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        testshell::createUserSelection(*m_data);
        killMainConnection();
        // The keep-alive statement fails against the killed session and marks the connection lost.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, m_data->MYSQLKeepAlive->execute());
        QVERIFY(m_data->MyConnection->isLost());
        // A click on the panel is enough to reconnect.
        QTest::mouseClick(testui::child<kzo::GradientPanel>(m_form, "Panel"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        m_data->MyConnection->exec(QStringLiteral("SELECT COUNT(*) FROM userselection"));
        QTRY_COMPARE(m_messages.size(), 2); // lost, back
    }

    // Left alone with the server away and then back: one box says the
    // connection was lost, the keep-alive's failed attempts add none, and
    // the same box says that it is back.
    void lostAndBackShareOneBox()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        testshell::createUserSelection(*m_data);
        QVERIFY(m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders")));
        // Clearing the Message answer lets the real boxes show, for BoxWatch to read and click.
        kzo::answers::set(kzo::answers::Message, {}); // the real boxes
        const int port = m_data->MyConnection->port();
        int lostTicks = 0;
        BoxWatch user([&](const QString &text) {
            // After 30 polls that see the lost text, the real port is put back so the keep-alive
            // can reconnect; only the back text is answered with OK.
            if (text == testshell::kConnectionLostText && ++lostTicks == 30)
                m_data->MyConnection->setPort(port); // the server is back
            return text == testshell::kConnectionBackText;
        });
        killMainConnection();
        m_data->MyConnection->setPort(1); // the server stays away for now
        auto *keepAlive = testui::child<QTimer>(m_form, "TimerKeepAlive");
        keepAlive->setInterval(5);
        keepAlive->start();
        // Waits until both texts were seen and no box is left, then 50 ms more for any late box.
        QTRY_VERIFY(user.seen.size() >= 2 && shownBoxes().isEmpty());
        QTest::qWait(50);
        keepAlive->stop();
        QVERIFY(!m_data->MyConnection->isLost());
        // Never more than one box at once, and exactly the two texts, in order.
        QCOMPARE(user.most, 1);
        QCOMPARE(user.seen, (QStringList{testshell::kConnectionLostText, testshell::kConnectionBackText}));
    }

    // The server restarted, then one action: it fails and says the
    // connection was lost; "OK" on that box is no action and does not
    // connect again; the next click does, and the back box comes alone.
    void okOnTheLostBoxIsNoAction()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        testshell::createUserSelection(*m_data);
        // Clears the filter and reads dbCountry before the kill, so btnRead refreshes an open
        // dataset.
        m_data->dbCountry->setFilterSQL(QString());
        m_data->dbCountry->isOpen() ? m_data->dbCountry->refresh() : m_data->dbCountry->open();
        QWidget *screen = m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
        QVERIFY(screen);
        kzo::answers::set(kzo::answers::Message, {}); // the real boxes
        // OK is clicked on every box as soon as it appears.
        BoxWatch user([](const QString &) { return true; });
        killMainConnection();
        QTest::mouseClick(testui::child<QPushButton>(screen, "btnRead"), Qt::LeftButton);
        QTRY_VERIFY(!user.seen.isEmpty() && shownBoxes().isEmpty());
        // 20 ms more show that OK brought no back box and no reconnect.
        QTest::qWait(20);
        QCOMPARE(user.seen, QStringList{testshell::kConnectionLostText});
        QVERIFY(m_data->MyConnection->isLost());

        // The second click does reconnect.
        QTest::mouseClick(testui::child<QPushButton>(screen, "btnRead"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        QTRY_VERIFY(user.seen.size() >= 2 && shownBoxes().isEmpty());
        QTest::qWait(20);
        QCOMPARE(user.most, 1);
        QCOMPARE(user.seen, (QStringList{testshell::kConnectionLostText, testshell::kConnectionBackText}));
    }

    // While the user does nothing, the keep-alive tells one loss and its
    // return; a server that goes and comes again meanwhile is not told
    // again. After the user's next click a new loss is told again.
    void whileIdleOneLossIsTold()
    {
        logIn(QStringLiteral("broltoshop"), QStringLiteral("Shopper"), 7, QStringLiteral("0"));
        testshell::createUserSelection(*m_data);
        // Counts every loss the connection signals, whether the user is told or not.
        QSignalSpy losses(m_data->MyConnection, &kzo::db::Connection::connectionLost);
        auto *keepAlive = testui::child<QTimer>(m_form, "TimerKeepAlive");
        keepAlive->setInterval(5);
        keepAlive->start();
        const QStringList lostAndBack{testshell::kConnectionLostText, testshell::kConnectionBackText};
        m_messages.clear();
        // Losses 1 and 2 come while idle: after both, the messages are still one lost and one
        // back. Loss 3 follows a click on the panel, so it is told again and the list doubles.
        for (int loss = 1; loss <= 3; ++loss) {
            if (loss == 3)
                QTest::mouseClick(testui::child<kzo::GradientPanel>(m_form, "Panel"), Qt::LeftButton);
            killMainConnection();
            // Waits for the keep-alive to notice the loss, then to reconnect.
            QTRY_COMPARE(losses.size(), loss);
            QTRY_VERIFY(!m_data->MyConnection->isLost());
            // 30 ms more lets any late message arrive before the list is compared.
            QTest::qWait(30);
            QCOMPARE(m_messages, loss < 3 ? lostAndBack : lostAndBack + lostAndBack);
        }
        keepAlive->stop();
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
