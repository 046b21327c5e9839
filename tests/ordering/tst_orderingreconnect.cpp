// The ordering screens after a lost connection: each open screen shows its
// lists again once the program has connected anew, with the user's search,
// focused row and typed shop quantities kept.
#include "common/reconnectcheck.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "ordering/cardview.h"
#include "ordering/screens.h"
#include "ordering/shoppingcart.h"
#include "shell/settingssandbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using kzo::db::Query;

namespace {

// Anna (7), a shop administrator of region 7: products, a category, two cart
// lines, two quick lists, three addresses and three orders of the region.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, password, `function`, usertype, opties, country_id, more_country)
VALUES (7, 'anna', 'Anna', '', 'Shop Administrator', 'Registered', '0100000000', 7, '0');
INSERT INTO jos_country (country_id, country_name) VALUES (7, 'Netherlands'), (8, 'Belgium');
INSERT INTO jos_vm_country (country_name, country_3_code, country_2_code) VALUES ('The Netherlands', 'NLD', 'NL');
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (7, 'J'), (8, 'J');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 7, 'Alpha', 'Y', 5, 1), (11, 'B-2', 7, 'Beta', 'Y', 3, 1), (12, 'C-3', 7, 'Gamma', 'Y', 8, 1),
       (13, 'D-4', 7, 'Delta', 'Y', 4, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1), (11, 2), (12, 3), (13, 4);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order) VALUES (1, 'Fruit', 7, 1);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (1, 11), (1, 12), (1, 13);
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price)
VALUES (7, 'A-1', 'Alpha', 1, 1, 1), (7, 'B-2', 'Beta', 2, 2, 4);
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) VALUES (1, 7, 'Keep', 'Y'), (2, 7, 'Once', 'N');
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, first_name, last_name, city, zip,
  country, country_id)
VALUES ('a1', 7, 'ST', 'Acme', 'Jan', 'Dijk', 'Delft', '2611', 'NLD', 7),
       ('a2', 7, 'ST', 'Best', 'Eva', 'Smit', 'Gouda', '2801', 'NLD', 7),
       ('a3', 7, 'ST', 'Core', 'Kees', 'Boer', 'Venlo', '5900', 'NLD', 7);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate, customerref, customer_note)
VALUES (101, 7, 7, 'P', 1700000000, '', ''), (102, 7, 7, 'S', 1700000100, '', ''), (103, 7, 7, 'P', 1700000200, '', '');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country)
VALUES (101, 7, 'ST', 'Acme', 'Delft', 'NLD'), (102, 7, 'ST', 'Best', 'Gouda', 'NLD'), (103, 7, 'ST', 'Core', 'Venlo', 'NLD');
)SQL";

} // namespace

// Each test gets a new shop from init and loses it in cleanup. The members used here without a
// declaration (m_data, m_form, m_shop, m_messages) come from the ShopFixture base, and QObject
// supplies the slots that QtTest runs.
class TestOrderingReconnect : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;

    // The main window after Anna's log-in, on region 7, with the screen of
    // that tab open.
    TfrmKZOFrame *openScreen(const QString &tab)
    {
        // The lambda runs with the main form before the tab's screen is returned. It opens the
        // user selection and points the quick lists and the cart at user 7, the only user in the
        // fixture, so every list has rows to lose and get back.
        return ShopFixture::openScreen(QStringLiteral("anna"), 7, tab, [this, tab](TMainForm &form) {
            m_data->dbUserSelection->open();
            m_data->dbQuickLists->setParam(QStringLiteral("user"), 7);
            m_data->dbShoppingCart->setParam(QStringLiteral("user"), 7);
            // Only the Overview tab needs an address first; every other tab opens straight away.
            if (tab == QLatin1String("Overview")) {
                // The checkout comes after an address was chosen.
                form.OpenScreen(QStringLiteral("Addresses"), QStringLiteral("Addresses"));
                // Address a2 (Best, Gouda) is the middle one of three, so a list that came back on
                // its first row would not pass as keeping the same focus.
                m_data->dbAddress->locate(QStringLiteral("user_info_id"), QStringLiteral("a2"));
            }
        });
    }

    // The program session's typed quantities, "SKU quantity" by SKU.
    QStringList typedInSelection()
    {
        QStringList typed;
        // The read goes over the program's own connection, the one the tests kill, so after a
        // reconnect it shows what the new session holds. Rows with quantity 0 are left out, and
        // the SKU order makes the list comparable; for example, Beta typed as 1 gives "B-2 1".
        QSqlQuery q = m_data->MyConnection->exec(
            QStringLiteral("SELECT sku, quantity FROM userselection WHERE quantity <> 0 ORDER BY sku"));
        while (q.next())
            typed << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return typed;
    }

private Q_SLOTS:
    // QtTest calls this once, before the first test function.
    void initTestCase() { registerOrderingScreens(); }
    // Runs before every test function and every data row, so each starts from the kFixture rows.
    // The teardown in cleanup keeps a killed session or a typed quantity from reaching the next
    // test.
    void init() { setUpShop(QStringLiteral("orc"), QString::fromLatin1(kFixture)); }
    void cleanup() { tearDownShop(); }

    void listsComeBack_data()
    {
        // Each pair is a tab and the object name of the view on its screen that must fill again.
        // CartView appears twice because the Overview screen has one as well.
        const QList<QPair<const char *, const char *>> screens{
            {"ShoppingCart", "SelectionView"}, {"ShoppingCart", "CartView"}, {"QuickLists", "QuicklistView"},
            {"Addresses", "GridDBTableView1"}, {"Orders", "Orderview"},      {"Overview", "CartView"},
            {"Customer", "cxGrid1"},
        };
        // addScreenRows turns the pairs into the rows whose tab, view and failedRead columns
        // listsComeBack fetches.
        testshell::addScreenRows(screens);
    }
    void listsComeBack()
    {
        QFETCH(QString, tab);
        QFETCH(QString, view);
        QFETCH(bool, failedRead);
        TfrmKZOFrame *frame = openScreen(tab);
        QVERIFY(frame);
        // The view is found by object name; if it is renamed, the row fails at the QVERIFY below
        // instead of crashing.
        auto *v = frame->findChild<QAbstractItemView *>(view);
        QVERIFY(v);
        Query *list = testshell::queryOfView(v);
        // A card view shows its rows through a TCardModel, so the query to watch is the model's
        // dataset, not the one queryOfView found.
        if (auto *cards = qobject_cast<TCardModel *>(v->model()))
            list = qobject_cast<Query *>(cards->dataset());
        // The shared check gets the program's side (form and data), the server connection used to
        // kill the session, the view with its query, and whether a read is also made to fail.
        testshell::checkListComesBack(*m_form, *m_data, m_shop->conn(), v, list, failedRead, m_messages);
    }

    void theShopKeepsItsSearchAndTypedQuantities()
    {
        auto *shop = qobject_cast<TfrmShoppingCart *>(openScreen(QStringLiteral("ShoppingCart")));
        QVERIFY(shop);
        // "ta" matches only Beta and Delta (not Alpha or Gamma), so card 0 is Beta and card 1 is
        // Delta.
        testui::child<QLineEdit>(shop, "SearchEdit")->setText(QStringLiteral("ta"));
        shop->TimerSlowSearchTimer();
        QCOMPARE(shop->cardModel()->rowCount(), 2); // Beta, Delta
        // Delta gets 2 while the server is still there, so that write reaches the first session
        // and the total reads "2".
        shop->SelectionViewQuantityPropertiesValidate(1, QStringLiteral("2"));
        QCOMPARE(shop->selectedQuantityText(), QStringLiteral("2"));
        // The session is killed from the server side through the shop's own connection, so the
        // program does not yet know it is gone.
        testshell::killSession(*m_data->MyConnection, m_shop->conn());
        // The next typed quantity sends nothing; the keep-alive finds the
        // server gone, and the card keeps what was typed.
        shop->SelectionViewQuantityPropertiesValidate(0, QStringLiteral("1"));
        // The keep-alive is run by hand so the loss is found at a known moment; it throws, and the
        // connection is marked lost.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, m_data->MYSQLKeepAlive->execute());
        QVERIFY(m_data->MyConnection->isLost());
        QCOMPARE(shop->cardModel()->quantity(0), qint64(1));
        // A click on the main window's Panel is what connects again here; the next line checks
        // that the connection is no longer lost.
        QTest::mouseClick(testui::child<kzo::GradientPanel>(m_form, "Panel"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        QCOMPARE(testui::child<QLineEdit>(shop, "SearchEdit")->text(), QStringLiteral("ta"));
        QCOMPARE(shop->cardModel()->rowCount(), 2);
        QCOMPARE(shop->cardModel()->quantity(1), qint64(2));
        QCOMPARE(shop->cardModel()->quantity(0), qint64(1)); // written with the new session
        // 1 on Beta plus 2 on Delta gives the total "3".
        QCOMPARE(shop->selectedQuantityText(), QStringLiteral("3"));
        // Both typed quantities are in the new session's selection: Delta's from before the loss
        // and Beta's typed while the server was away.
        QCOMPARE(typedInSelection(), (QStringList{QStringLiteral("B-2 1"), QStringLiteral("D-4 2")}));
        // The two messages may arrive through the event loop, so the test waits for them before
        // comparing their exact order.
        QTRY_VERIFY(m_messages.size() >= 2);
        QCOMPARE(m_messages, (QStringList{testshell::kConnectionLostText, testshell::kConnectionBackText}));
    }

    // Typed quantities whose writes went with an exchange that found the
    // server gone (a search): the user is told once, the cards and the
    // total keep them, and the next click's new session holds them.
    void typedQuantitiesWhoseExchangeFailedAreNotLost()
    {
        auto *shop = qobject_cast<TfrmShoppingCart *>(openScreen(QStringLiteral("ShoppingCart")));
        QVERIFY(shop);
        // Drops any message left from opening the screen, so the single loss message below is
        // counted alone.
        m_messages.clear();
        testshell::killSession(*m_data->MyConnection, m_shop->conn());
        // With no search, the cards are in SKU order: card 3 is D-4 and card 0 is A-1.
        shop->SelectionViewQuantityPropertiesValidate(3, QStringLiteral("2"));
        shop->SelectionViewQuantityPropertiesValidate(0, QStringLiteral("4"));
        // The search needs an exchange with the server, and that exchange finds it gone; the two
        // typed writes are then held instead of dropped.
        testui::child<QLineEdit>(shop, "SearchEdit")->setText(QStringLiteral("a"));
        shop->TimerSlowSearchTimer();
        QVERIFY(m_data->MyConnection->isLost());
        QCOMPARE(m_data->MyConnection->heldForNext().size(), 2);
        // 2 on D-4 plus 4 on A-1 gives "6", and the total keeps it while the server is away.
        QCOMPARE(shop->selectedQuantityText(), QStringLiteral("6"));
        // Lets the queued message arrive, so the next check shows that several failed writes still
        // produced only one loss message.
        QCoreApplication::processEvents();
        QCOMPARE(m_messages, QStringList{testshell::kConnectionLostText});

        QTest::mouseClick(testui::child<kzo::GradientPanel>(m_form, "Panel"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        // The held writes went out with the new session: A-1 4 and D-4 2, in SKU order.
        QCOMPARE(typedInSelection(), (QStringList{QStringLiteral("A-1 4"), QStringLiteral("D-4 2")}));
        QCOMPARE(shop->selectedQuantityText(), QStringLiteral("6"));
        // The earlier search "a" runs again. Every product name contains an "a", so A-1 comes
        // first and shows the kept 4.
        shop->TimerSlowSearchTimer();
        QCOMPARE(shop->cardModel()->sku(0), QStringLiteral("A-1"));
        QCOMPARE(shop->cardModel()->quantity(0), qint64(4));
        QTRY_VERIFY(m_messages.size() >= 2);
        QCOMPARE(m_messages, (QStringList{testshell::kConnectionLostText, testshell::kConnectionBackText}));
    }

    // Quantities typed before and while the server was away, the "Add to
    // Cart" click that connects again carts them all; also when a read that
    // failed meanwhile took the cards off the screen.
    void addToCartAfterTheLossCartsEveryTypedQuantity_data()
    {
        QTest::addColumn<QString>("whileAway");
        QTest::addColumn<bool>("failedRead");
        QTest::addColumn<QStringList>("cart");
        const QStringList typedBoth{QStringLiteral("A-1 1"), QStringLiteral("B-2 3"), QStringLiteral("D-4 2")};
        // Each row expects B-2 at 3 (the 2 already in the cart plus the 1 typed or added while
        // away), D-4 at the 2 typed before the loss, and A-1 untouched at its cart quantity of 1.
        QTest::newRow("typed") << QStringLiteral("typed") << false << typedBoth;
        QTest::newRow("typed, a read failed") << QStringLiteral("typed") << true << typedBoth;
        QTest::newRow("plus") << QStringLiteral("plus") << false << typedBoth;
        // With nothing typed while away, only D-4 2 is added, and B-2 keeps its cart quantity of
        // 2.
        QTest::newRow("nothing, a read failed")
            << QString() << true
            << QStringList{QStringLiteral("A-1 1"), QStringLiteral("B-2 2"), QStringLiteral("D-4 2")};
    }
    void addToCartAfterTheLossCartsEveryTypedQuantity()
    {
        QFETCH(QString, whileAway);
        QFETCH(bool, failedRead);
        QFETCH(QStringList, cart);
        auto *shop = qobject_cast<TfrmShoppingCart *>(openScreen(QStringLiteral("ShoppingCart")));
        QVERIFY(shop);
        // These two checks pin the card rows used below: card 1 is B-2 and card 3 is D-4.
        QCOMPARE(shop->cardModel()->sku(1), QStringLiteral("B-2"));
        QCOMPARE(shop->cardModel()->sku(3), QStringLiteral("D-4"));
        // D-4 is typed while the server is still reachable.
        shop->SelectionViewQuantityPropertiesValidate(3, QStringLiteral("2"));
        testshell::killSession(*m_data->MyConnection, m_shop->conn());
        // The keep-alive finds the killed session, so any later typing happens with the connection
        // already known to be lost.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, m_data->MYSQLKeepAlive->execute());
        if (whileAway == QLatin1String("typed"))
            shop->SelectionViewQuantityPropertiesValidate(1, QStringLiteral("1"));
        else if (whileAway == QLatin1String("plus"))
            shop->SelectionViewQuantityPropertiesButtonClick(1, 0);
        // Typing 1 and one click on the plus button must both leave card 1 (B-2) at 1.
        if (!whileAway.isEmpty())
            QCOMPARE(shop->cardModel()->quantity(1), qint64(1));
        if (failedRead) {
            // The failed read empties the cards, so the add has to cart quantities that are no
            // longer on screen.
            testshell::failRead(*m_data->dbCartSelection);
            QCOMPARE(shop->cardModel()->rowCount(), 0);
        }

        // The Add to Cart click both connects again and carts every typed quantity.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(shop, "btnAddtoCart"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        QCOMPARE(column(QStringLiteral("SELECT CONCAT(sku, ' ', quantity) FROM jos_kzo_shoppingcart WHERE user_id = 7 "
                                       "ORDER BY sku")),
                 cart);
        // After carting, the selection holds no typed quantity and the total reads "0".
        QCOMPARE(typedInSelection(), QStringList());
        QCOMPARE(shop->selectedQuantityText(), QStringLiteral("0"));
        QTRY_VERIFY(m_messages.size() >= 2);
        QCOMPARE(m_messages, (QStringList{testshell::kConnectionLostText, testshell::kConnectionBackText}));
    }
};

QTEST_MAIN(TestOrderingReconnect)
#include "tst_orderingreconnect.moc"
