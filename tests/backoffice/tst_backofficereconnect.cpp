// The back-office screens after a lost connection: each open screen shows
// its lists again once the program has connected anew, on the focused row,
// with what the user marked kept.
#include "backoffice/categoriesframe.h"
#include "backoffice/screens.h"
#include "common/reconnectcheck.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "shell/settingssandbox.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

using kzo::db::Query;

namespace {

// Quinn (5), QOR Management of region 7: three products of the region in a
// category each, shipped lines of the week before 10 December 2026 for A-1
// and B-2, two SKU conversions and two product requests.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, password, `function`, usertype, opties, country_id, more_country, view_country)
VALUES (5, 'quinn', 'Quinn', '', 'QOR Management', 'Registered', '0100000000', 7, '0', '0'),
       (6, 'sam', 'Sam', '', 'Shopper', 'Registered', '0100000000', 7, '0', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (7, 'Netherlands'), (8, 'Belgium');
INSERT INTO jos_kzo_parameters (ID) VALUES (7), (8);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 7, 'Alpha', 'Y', 5, 1), (11, 'B-2', 7, 'Beta', 'Y', 3, 1), (12, 'C-3', 7, 'Gamma', 'Y', 8, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1), (11, 2), (12, 3);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order)
VALUES (1, 'Fruit', 7, 1), (2, 'Sale', 7, 2), (3, 'Misc', 7, 3);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (2, 11), (3, 12);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate, customer_note)
VALUES (101, 6, 7, 'S', TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-09 12:00:00'), ''),
       (102, 6, 7, 'S', TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-08 12:00:00'), '');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country)
VALUES (101, 6, 'ST', 'Acme', 'Delft', 'NLD'), (102, 6, 'ST', 'Best', 'Gouda', 'NLD');
INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, order_item_name, product_quantity,
  product_item_price, product_final_price, order_status, cdate)
VALUES (101, 10, 'A-1', 'Alpha', 2, 1, 2, 'S', TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-09 12:00:00')),
       (102, 10, 'A-1', 'Alpha', 1, 1, 1, 'S', TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-08 12:00:00')),
       (102, 11, 'B-2', 'Beta', 4, 2, 8, 'S', TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-08 12:00:00'));
INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('A-1', 'NA-1'), ('B-2', 'NB-2');
INSERT INTO jos_kzo_productrequests (product_sku, product_name, request_user, request_status)
VALUES ('N-1', 'New one', 'quinn', 'Requested'), ('N-2', 'New two', 'quinn', 'Requested');
)SQL";

} // namespace

// Each test starts from the fixture's shop with the clock fixed, and opens the main window with
// one back-office tab before cutting the program's database session.
class TestBackofficeReconnect : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;

    // The main window after Quinn's log-in, on region 7, with the screen of
    // that tab open.
    TfrmKZOFrame *openScreen(const QString &tab)
    {
        // Logs in as the fixture's user 5 on region 7. The callback runs on the main form before
        // the tab opens.
        return ShopFixture::openScreen(QStringLiteral("quinn"), 7, tab, [this](TMainForm &) {
            m_data->dbProductRequests->open(); // read by the menu item before the tab opens
        });
    }

private Q_SLOTS:
    // Registers the back-office screens once, so openScreen can open any of their tabs by name.
    void initTestCase() { registerBackofficeScreens(); }
    void init()
    {
        setUpShop(QStringLiteral("brc"), QString::fromLatin1(kFixture));
        // A fixed clock keeps the fixture's shipped lines inside the period the screens read,
        // whatever day the tests run.
        kzo::setClockForTesting(QDateTime(QDate(2026, 12, 10), QTime(12, 0)));
    }
    void cleanup() { tearDownShop(); }

    void listsComeBack_data()
    {
        // Each pair is a tab and the object name of a list view on it. Categories appears twice to
        // cover both of its grids. testshell::addScreenRows builds the rows, including the
        // failedRead column fetched below.
        const QList<QPair<const char *, const char *>> screens{
            {"Products", "ProductView"}, {"Categories", "ProductView"}, {"Categories", "CategoryView"},
            {"StockList", "StockView"},  {"Top10", "Top10View"},        {"ProductOrderDetail", "ProductView"},
            {"Users", "UserGrid"},       {"SKUConversion", "Grid"},     {"ProductRequests", "cxGrid1"},
        };
        testshell::addScreenRows(screens);
    }
    void listsComeBack()
    {
        QFETCH(QString, tab);
        QFETCH(QString, view);
        QFETCH(bool, failedRead);
        TfrmKZOFrame *frame = openScreen(tab);
        QVERIFY(frame);
        // The view is looked up by object name under the opened frame, and testshell::queryOfView
        // finds the query behind it.
        auto *v = frame->findChild<QAbstractItemView *>(view);
        QVERIFY(v);
        // Both connections are passed: the program's own, which is cut, and the shop's second
        // connection, which the check uses from outside.
        testshell::checkListComesBack(*m_form, *m_data, m_shop->conn(), v, testshell::queryOfView(v), failedRead,
                                      m_messages);
    }

    // A choice made on a screen while the server is away: the read it sends
    // fails with the loss, and the user hears of the loss once, not of the
    // screen's failure as well.
    void aReadWhileAwayTellsTheLossOnce_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("box");
        QTest::newRow("top 10 period") << QStringLiteral("Top10") << QStringLiteral("PeriodEdit");
        QTest::newRow("stock list region") << QStringLiteral("StockList") << QStringLiteral("RegionBox");
        QTest::newRow("order detail SKU") << QStringLiteral("ProductOrderDetail") << QStringLiteral("SKUEdit");
        QTest::newRow("categories region") << QStringLiteral("Categories") << QStringLiteral("RegionEdit");
        QTest::newRow("categories filter") << QStringLiteral("Categories") << QStringLiteral("CategoryFilter");
    }
    void aReadWhileAwayTellsTheLossOnce()
    {
        QFETCH(QString, tab);
        QFETCH(QString, box);
        TfrmKZOFrame *frame = openScreen(tab);
        QVERIFY(frame);
        auto *combo = frame->findChild<QComboBox *>(box);
        QVERIFY(combo);
        // The wait lets the screen finish its opening reads, so the messages cleared next are only
        // those from after the cut.
        QTest::qWait(100);
        m_messages.clear();
        // Ends the program's session from the shop's second connection, so the next read fails
        // with the loss.
        testshell::killSession(*m_data->MyConnection, m_shop->conn());
        // Chosen in code, not by a click: a click would connect again first.
        const int other = combo->count() > 1 ? (combo->currentIndex() + 1) % combo->count() : 0;
        combo->setCurrentIndex(other);
        // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice,
        // so it is emitted by hand to run the screen's handler.
        Q_EMIT combo->activated(other);
        QVERIFY(m_data->MyConnection->isLost());
        QTest::qWait(100);
        // Exactly one message, the loss text, and nothing from the screen's own failed read.
        QCOMPARE(m_messages, QStringList{testshell::kConnectionLostText});
    }

    void theCategoriesKeepWhatTheUserMarked()
    {
        // qobject_cast gives null if the tab is not the categories screen, and the QVERIFY catches
        // that.
        auto *frame = qobject_cast<TfrmCategories *>(openScreen(QStringLiteral("Categories")));
        QVERIFY(frame);
        QItemSelectionModel *products = testui::child<QTableView>(frame, "ProductView")->selectionModel();
        QItemSelectionModel *categories = testui::child<QTableView>(frame, "CategoryView")->selectionModel();
        // The selection spans every column of row r, as a row selection made by the user does.
        const auto rowOf = [](QTableView *v, int r) {
            return QItemSelection(v->model()->index(r, 0), v->model()->index(r, v->model()->columnCount() - 1));
        };
        products->select(rowOf(testui::child<QTableView>(frame, "ProductView"), 0),
                         QItemSelectionModel::ClearAndSelect);
        // Select adds row 2 to row 0, so products 10 and 12 are marked.
        products->select(rowOf(testui::child<QTableView>(frame, "ProductView"), 2), QItemSelectionModel::Select);
        // Choosing products starts the marking of their linked categories. After the wait, the
        // category marks are replaced by row 1 only.
        QTest::qWait(400); // the linked categories are marked
        categories->select(rowOf(testui::child<QTableView>(frame, "CategoryView"), 1),
                           QItemSelectionModel::ClearAndSelect);
        const QList<int> markedProducts = frame->selectedProductIds();
        const QList<int> markedCategories = frame->selectedCategoryIds();
        QCOMPARE(markedProducts, (QList<int>{10, 12}));
        QCOMPARE(markedCategories, QList<int>{2});
        testshell::killSession(*m_data->MyConnection, m_shop->conn());
        // The keep-alive query meets the ended session and throws, which marks the connection as
        // lost.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, m_data->MYSQLKeepAlive->execute());
        // A click on the main window's panel makes the program connect again.
        QTest::mouseClick(testui::child<kzo::GradientPanel>(m_form, "Panel"), Qt::LeftButton);
        QVERIFY(!m_data->MyConnection->isLost());
        // The wait lets the open screens read their lists again before the marks are compared.
        QTest::qWait(400);
        QCOMPARE(frame->selectedProductIds(), markedProducts);
        QCOMPARE(frame->selectedCategoryIds(), markedCategories);
    }
};

QTEST_MAIN(TestBackofficeReconnect)
#include "tst_backofficereconnect.moc"
