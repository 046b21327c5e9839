// The checkout against a small shop: a normal order with every column it
// writes, the client reference rules, the stock dialog at ship time, the
// external warehouse, one-time and permanent addresses, the ship-to row of
// an address without company, two buyers taking the last units at once, a
// failing write that leaves nothing behind, and the checkout screen.
#include "checkoutaddresses.h"
#include "checkoutscreen.h"
#include "common/racethreads.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/datasetmodel.h"
#include "db/sqltext.h"
#include "db/transaction.h"
#include "ordering/checkout.h"
#include "ordering/insufficientstock.h"
#include "ordering/orders.h"
#include "platform/answers.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/settingssandbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <mutex>

#include <atomic>
#include <memory>

using checkout::OrderRequest;
using checkout::Outcome;
using kzo::db::Connection;
using kzo::db::DbError;

// Declaring Outcome as a metatype lets it be a QTest data column read with QFETCH and compared
// with QCOMPARE; initTestCase also registers it at run time.
Q_DECLARE_METATYPE(checkout::Outcome)

namespace {

// Anna (64) and Bob (65) shop in region 7; region 9 is an external
// warehouse whose delivery address is "wh9" (country_id -9). P-3 has no
// price row; region 9 has no row of P-3.
const char *kFixtureHead = R"SQL(
INSERT INTO jos_users (id, username, name, email, password, `function`, opties, country_id)
VALUES (64, 'anna', 'Anna', 'anna@shop.test', '', 'Shopper', '0100000000', 7),
       (65, 'bob', 'Bob', 'bob@shop.test', '', 'Shopper', '0100000000', 7);
INSERT INTO jos_country (country_id, country_name, external_stock) VALUES (7, 'Netherlands', 0), (8, 'Belgium', 0),
       (9, 'Venlo stock', 1);
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (7, 'J'), (8, 'J'), (9, 'J');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (50, 'P-1', 7, 'Pen', 'Y', 10, 1), (51, 'P-2', 7, 'Pad', 'Y', 5, 1), (52, 'P-3', 7, 'Pin', 'Y', 4, 1),
       (60, 'P-1', 9, 'Pen', 'Y', 1, 1), (61, 'P-2', 9, 'Pad', 'N', 0, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (50, 2.5), (51, 1.23456), (60, 2.5), (61, 1.23456);
)SQL";
// User 64's cart: 3 of P-1 and 2 of P-2. Its cart prices (2.4 and 1) differ from the product
// prices, so the tests can tell which price an order uses. init appends it after the address rows.
const char *kFixtureTail = R"SQL(
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price)
VALUES (64, 'P-1', 'Pen (cart)', 3, 2.4, 7.2), (64, 'P-2', 'Pad (cart)', 2, 1, 2);
)SQL";

// Fixed moment handed to setClockForTesting in init, so every time column an order writes is known
// in advance.
const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 20, 30));

// Reads kNow's date and time as UTC and converts them to epoch seconds. The tests expect cdate and
// mdate to hold this number whatever the machine's time zone.
qint64 nowSeconds()
{
    return QDateTime(kNow.date(), kNow.time(), Qt::UTC).toSecsSinceEpoch();
}

// A request for region 7 by user 64 from address st1 unless told otherwise. The e-mail follows the
// user id: any id other than 64 gets user 65's.
OrderRequest request(const QString &address = QStringLiteral("st1"), int user = 64)
{
    OrderRequest r;
    r.userId = user;
    r.userEmail = user == 64 ? QStringLiteral("anna@shop.test") : QStringLiteral("bob@shop.test");
    r.region = 7;
    r.userInfoId = address;
    return r;
}

// Expected columns of a row: the value's text, or an invalid QVariant for NULL.
using Columns = QList<QPair<QString, QVariant>>;

// A money value as stored: our schema keeps five decimals, the shop-like
// variant two (its prices are stored with two, so the sums differ too).
QString money(const char *exact, const char *shop)
{
    // Chooses by schema: money("2.50000", "2.50") expects 2.50000 in our schema and 2.50 in the
    // shop-like one.
    return QString::fromLatin1(testdb::shopLike() ? shop : exact);
}

} // namespace

// init builds a fresh shop database before every test function and cleanup drops it, so each test
// starts from the same fixture. That fixture has stock 10, 5 and 4 on rows 50 to 52 in region 7,
// stock 1 and 0 on the region-9 rows 60 and 61, and user 64's two cart lines.
class TestCheckout : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;
    // What the stock-dialog hook answers. init resets it to Cancel, and a test sets it before
    // checking out.
    int m_stockAnswer = stockcheck::Cancel;
    // Each time the hook is asked, the shortage list it saw is appended here. A test can then
    // check both how often the dialog came up and what it listed.
    QList<QList<stockcheck::Shortage>> m_shortagesShown;

    Connection &conn() { return m_shop->conn(); }
    // Reads one product row by id rather than by SKU, since several rows share a SKU (P-1 is rows
    // 50 and 60).
    qint64 stock(int productId)
    {
        return scalar(
                   QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = %1").arg(productId))
            .toLongLong();
    }
    // Lines as "sku=quantity" sorted by SKU, e.g. {"P-1=3", "P-2=2"} for the fixture; an empty
    // list when the user has no lines.
    QStringList cart(int user = 64)
    {
        QStringList lines;
        QSqlQuery q = conn().exec(
            QStringLiteral("SELECT sku, quantity FROM jos_kzo_shoppingcart WHERE user_id = %1 ORDER BY sku").arg(user));
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return lines;
    }
    // Nothing of an order exists.
    void checkNothingOrdered()
    {
        // Covers all four tables an order writes, so a refused or failed order is shown to have
        // left no part behind.
        QCOMPARE(count(QStringLiteral("jos_vm_orders")), 0);
        QCOMPARE(count(QStringLiteral("jos_vm_order_item")), 0);
        QCOMPARE(count(QStringLiteral("jos_vm_order_history")), 0);
        QCOMPARE(count(QStringLiteral("jos_vm_order_user_info")), 0);
    }
    // Reads only the first row of sql and compares each expected column by name, as text. A failed
    // query, a missing row, a missing column or an unexpected NULL fails with the query or column
    // in the message.
    void checkRow(const QString &sql, const Columns &expected)
    {
        QSqlQuery q = conn().newQuery();
        QVERIFY2(q.exec(sql), qPrintable(sql));
        QVERIFY2(q.next(), qPrintable(QStringLiteral("no row: ") + sql));
        const QSqlRecord rec = q.record();
        for (const auto &[column, value] : expected) {
            const int i = rec.indexOf(column);
            QVERIFY2(i >= 0, qPrintable(column));
            const QVariant got = q.value(i);
            if (!value.isValid()) {
                // A shop's column that takes no NULL gets an empty text instead.
                if (testdb::shopLike() && rec.field(i).requiredStatus() == QSqlField::Required) {
                    QCOMPARE(got.toString(), QString());
                    continue;
                }
                QVERIFY2(got.isNull(), qPrintable(column + QStringLiteral(" is ") + got.toString()));
                continue;
            }
            QVERIFY2(!got.isNull(), qPrintable(column + QStringLiteral(" is NULL")));
            // Date-time columns come back as QDateTime and are formatted into the text form the
            // expectations use. Every other type is compared through toString.
            const QString text = got.typeId() == QMetaType::QDateTime
                ? got.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                : got.toString();
            QCOMPARE(text, value.toString());
        }
    }
    // The trigger fires on every INSERT into table, since its condition is TRUE, and the tests
    // then expect the message "refused by trigger". failingLineInsert removes it again by the name
    // refuse.
    void addFailingTrigger(const QString &table)
    {
        m_shop->addFailingTrigger(table, QStringLiteral("INSERT"), QStringLiteral("TRUE"));
    }

    // Places the orders at the same moment, each from a thread with a
    // connection of its own: a third session holds `heldRow` until both are
    // under way and waiting for it.
    void orderAtOnce(const QList<OrderRequest> &requests, const QString &heldRow, checkout::Result *results)
    {
        // Each buyer thread opens its own connection to this same database.
        const QString db = m_shop->name();
        // Counts calls so the connection names buyer<i>_<round> never repeat, even when
        // lastUnitsAtOnce calls this three times in one test.
        static int round = 0;
        ++round;
        // The test's own connection locks heldRow inside a transaction with SELECT ... FOR UPDATE.
        // Each buyer then stops when its order reaches that row, so all are under way together.
        kzo::db::Transaction hold(conn());
        conn().exec(QStringLiteral("SELECT * FROM ") + heldRow + QStringLiteral(" FOR UPDATE"));
        std::atomic<int> started{0};
        // One entry per request, all empty; a buyer that throws writes its message into its own
        // slot.
        QStringList errors(requests.size());
        std::mutex errorsMutex;
        // The callback given to the threads rolls the holding transaction back, releasing the
        // lock.
        testrace::Threads threads([&] { hold.rollback(); });
        for (int i = 0; i < requests.size(); ++i) {
            // i is captured by value. Each thread writes only results[i], and errors is guarded by
            // the mutex.
            threads.start([&, i] {
                try {
                    Connection c(QStringLiteral("buyer%1_%2").arg(i).arg(round));
                    testdb::connect(c, db);
                    // Counted once the thread's connection is open and just before it places the
                    // order.
                    ++started;
                    results[i] = checkout::placeOrder(c, requests[i]);
                } catch (const DbError &e) {
                    std::lock_guard lock(errorsMutex);
                    errors[i] = e.message();
                }
            });
        }
        // Waits until every buyer is connected. The 300 ms that follow give them time to reach the
        // held row; that is a timing allowance, not a guarantee.
        QTRY_COMPARE(started.load(), int(requests.size()));
        QTest::qWait(300); // all are waiting for the held row now
        // Committing releases the row, and the waiting orders go on against each other.
        hold.commit();
        // join must report no failure of its own, and every entry of errors must still be empty
        // (QStringList(n) holds n empty strings).
        QCOMPARE(threads.join(), QStringList());
        QCOMPARE(errors, QStringList(requests.size()));
    }

    // A logged-in data module for Anna with the cart open, on a main window
    // (region 7) built without its start-up.
    void logIn()
    {
        // Logs in user 64 in region 7 with address st1 and builds the main window for region 7.
        QVERIFY(testcheckout::logIn(*m_data, QStringLiteral("anna"), 64, 7, QStringLiteral("st1")));
        openMainForm(QStringLiteral("broltoshop"), 7);
    }
    // The checkout on its tab after two other tabs, as the shop and the
    // address screen leave them.
    TfrmCheckOut *openCheckout()
    {
        // Opens three tabs first, so the checkout is the fourth; the screen tests count on four
        // tabs before shipping.
        return testcheckout::openCheckout(
            *m_form, *m_data, {QStringLiteral("Orders"), QStringLiteral("ShoppingCart"), QStringLiteral("Addresses")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isActive());
        // Registers Outcome at run time beside its compile-time declaration.
        qRegisterMetaType<checkout::Outcome>();
    }
    void init()
    {
        // The SQL runs as one script in the order head, addresses, tail, so the cart lines come
        // after the products and addresses they refer to.
        setUpShop(QStringLiteral("co"),
                  QString::fromLatin1(kFixtureHead) + QString::fromLatin1(kCheckoutAddresses)
                      + QString::fromLatin1(kFixtureTail));
        kzo::setClockForTesting(kNow);
        m_shortagesShown.clear();
        m_stockAnswer = stockcheck::Cancel;
        // The stock dialog is replaced by a hook. It records the shortages the data module lists
        // at the moment it is asked and returns the current m_stockAnswer as the button chosen.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), [this](const kzo::answers::Question &) {
            m_shortagesShown << stockcheck::outOfStock(*m_data);
            return QVariant(int(m_stockAnswer));
        });
    }
    void cleanup()
    {
        // Clearing the hook before the shop is torn down leaves no lambda holding this test object
        // for a later test.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), {});
        tearDownShop();
    }

    // ---- The order and every column it writes

    void normalOrder()
    {
        OrderRequest r = request();
        // Blanks around the reference are expected trimmed in customerref. The quote, the
        // backslash and the SQL-like message must come back exactly as typed.
        r.texts.reference = QStringLiteral("  O'Neil-1 ");
        r.texts.customerNote = QStringLiteral("Fragile: don't drop \\ ok");
        r.texts.delivery1 = QStringLiteral("Dock 1");
        r.texts.delivery3 = QStringLiteral("Gate 3");
        r.texts.senderComment = QStringLiteral("With love");
        r.texts.personalMessage = QStringLiteral("Congrats; DROP TABLE jos_users; --");
        // Called on the connection alone; unavailableProduct shows that this call returns
        // shortages as an outcome, while CheckOut in stockDialog goes through the dialog hook.
        const checkout::Result res = checkout::placeOrder(conn(), r);
        QCOMPARE(res.outcome, Outcome::Placed);
        QVERIFY(res.orderId > 0);
        QVERIFY(!res.externalWarehouse);
        const QString id = QString::number(res.orderId);
        // cdate and mdate are expected as epoch seconds of the fixed clock.
        const QString t = QString::number(nowSeconds());

        QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
        // The order number is expected as 32 lowercase hexadecimal characters.
        QVERIFY(scalar(QStringLiteral("SELECT order_number FROM jos_vm_orders"))
                    .toString()
                    .contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))));
        // In the shop-like schema the prices are stored as 2.50 and 1.23, so the lines are 7.50
        // and 2.46 and the total 9.96. deliveryinstr joins the three delivery lines with carriage
        // returns, so the empty second line leaves two in a row.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_orders WHERE order_id = ") + id,
                 {{"user_id", "64"},
                  {"vendor_id", "1"},
                  {"user_info_id", "st1"},
                  {"order_total", money("9.96910", "9.96")}, // 7.5 + 2.46912, rounded to four decimals
                  {"order_subtotal", money("9.96910", "9.96")},
                  {"order_tax", money("0.00000", "0.00")},
                  {"order_tax_details", "a:0:{}"},
                  {"order_shipping", money("0.00000", "0.00")},
                  {"order_shipping_tax", money("0.00000", "0.00")},
                  {"coupon_discount", money("0.00000", "0.00")},
                  {"order_discount", money("0.00000", "0.00")},
                  {"order_currency", "EUR"},
                  {"order_status", "P"},
                  {"cdate", t},
                  {"mdate", t},
                  {"ship_method_id", ""},
                  {"customer_note", "Fragile: don't drop \\ ok"},
                  {"ip_address", "unknown"},
                  {"country_id", "7"},
                  {"customerref", "O'Neil-1"},
                  {"deliveryinstr", "Dock 1\r\rGate 3"},
                  {"personalmsg", "Congrats; DROP TABLE jos_users; --"},
                  {"sendercomment", "With love"},
                  {"emailversturen", "1"},
                  {"xmlverstuurd", "0"},
                  {"xmldate", QVariant()},
                  {"transport", QVariant()}});

        // One line per cart line, at the product's current price (not the cart's).
        QCOMPARE(count(QStringLiteral("jos_vm_order_item")), 2);
        // Columns every line shares: the order id, the ship-to address, the fixed time and no
        // product attribute.
        const Columns lineCommon{{"order_id", id},      {"user_info_id", "st1"},
                                 {"vendor_id", "1"},    {"order_item_currency", "EUR"},
                                 {"order_status", "P"}, {"cdate", t},
                                 {"mdate", t},          {"product_attribute", QVariant()}};
        // The item name is the cart's description, the price is product 50's 2.5 rather than the
        // cart's 2.4, and the final price is 3 x 2.5 = 7.5.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_item WHERE order_item_sku = 'P-1'"),
                 lineCommon
                     + Columns{{"product_id", "50"},
                               {"order_item_name", "Pen (cart)"},
                               {"product_quantity", "3"},
                               {"product_item_price", money("2.50000", "2.50")},
                               {"product_final_price", money("7.50000", "7.50")}});
        // 2 x 1.23456 = 2.46912 in our schema; the shop-like one stores 1.23, giving 2.46.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_item WHERE order_item_sku = 'P-2'"),
                 lineCommon
                     + Columns{{"product_id", "51"},
                               {"order_item_name", "Pad (cart)"},
                               {"product_quantity", "2"},
                               {"product_item_price", money("1.23456", "1.23")},
                               {"product_final_price", money("2.46912", "2.46")}});

        QCOMPARE(count(QStringLiteral("jos_vm_order_history")), 1);
        // date_added comes back as a date-time, so checkRow compares the fixed clock in its
        // formatted text form.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_history"),
                 {{"order_id", id},
                  {"order_status_code", "P"},
                  {"date_added", "2024-05-06 10:20:30"},
                  {"customer_notified", "0"},
                  {"comments", "Shopping App"}});

        QCOMPARE(count(QStringLiteral("jos_vm_order_user_info")), 2);
        // The ship-to row copies the chosen address st1, and its empty columns stay NULL.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_user_info WHERE address_type = 'ST'"),
                 {{"order_id", id},
                  {"user_id", "64"},
                  {"address_type_name", QVariant()},
                  {"company", "ACME"},
                  {"title", "Mr"},
                  {"last_name", "Dijk"},
                  {"first_name", "Jan"},
                  {"middle_name", "van"},
                  {"phone_1", "010-1"},
                  {"phone_2", QVariant()},
                  {"fax", "010-2"},
                  {"address_1", "Street 1"},
                  {"address_2", "Floor 2"},
                  {"city", "Delft"},
                  {"state", QVariant()},
                  {"country", "NLD"},
                  {"zip", "2611 AA"},
                  {"user_email", "st@acme.test"},
                  {"extra_field_1", "NL001"},
                  {"extra_field_2", QVariant()},
                  {"extra_field_3", QVariant()},
                  {"extra_field_4", QVariant()},
                  {"extra_field_5", QVariant()}});
        // The bill-to row comes from user 64's sender address. Unlike the ship-to row, phone_2 and
        // the five extra fields hold a single blank.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_user_info WHERE address_type = 'BT'"),
                 {{"order_id", id},       {"user_id", "64"},      {"address_type_name", "-default-"},
                  {"company", "Anna BV"}, {"title", "Mrs"},       {"last_name", "Vries"},
                  {"first_name", "Anna"}, {"middle_name", "de"},  {"phone_1", "020-1"},
                  {"phone_2", " "},       {"fax", "020-2"},       {"address_1", "Main 1"},
                  {"address_2", "Box 5"}, {"city", "Amsterdam"},  {"state", QVariant()},
                  {"country", "NLD"},     {"zip", "1011"},        {"user_email", "anna@shop.test"},
                  {"extra_field_1", " "}, {"extra_field_2", " "}, {"extra_field_3", " "},
                  {"extra_field_4", " "}, {"extra_field_5", " "}});

        // Stock taken in the region only; the cart is empty; the address stays.
        QCOMPARE(stock(50), 7);
        // 5 - 2 = 3. Row 60 in region 9 keeps its 1 although it has the same SKU as row 50.
        QCOMPARE(stock(51), 3);
        QCOMPARE(stock(60), 1);
        QVERIFY(cart().isEmpty());
        // User 65's cart was empty and is not touched.
        QCOMPARE(cart(65), QStringList());
        // st1 is a permanent address, so placing the order leaves it in place (see
        // oneTimeAddress).
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = 'st1'")), 1);

        // The same request again finds nothing left to order.
        QCOMPARE(checkout::placeOrder(conn(), r).outcome, Outcome::EmptyCart);
        // The first order emptied the cart, so the repeat is EmptyCart and the order count stays
        // at one.
        QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
    }

    void unpricedLine()
    {
        // P-3 has no price row: the line names the product but carries no price.
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart; INSERT INTO jos_kzo_shoppingcart "
                                   "(user_id, sku, description, quantity, item_price, line_price) VALUES "
                                   "(64, 'P-3', 'Pin', 2, 1, 2), (64, 'P-1', 'Pen', 1, 2.5, 2.5)"));
        // The cart now holds an unpriced line of 2 x P-3 and one P-1 at 2.5.
        const checkout::Result res = checkout::placeOrder(conn(), request());
        if (testdb::shopLike()) {
            // The shop's line price takes no NULL: the product is named before anything is written.
            QCOMPARE(res.outcome, Outcome::Refused);
            QVERIFY2(res.message.startsWith(QLatin1String("There is no price for P-3 in this region")),
                     qPrintable(res.message));
            checkNothingOrdered();
            QCOMPARE(stock(52), 4);
            // Sorted by SKU, the cart is exactly as it was before the attempt.
            QCOMPARE(cart(), (QStringList{"P-1=1", "P-3=2"}));
            return;
        }
        // Our schema writes the line with NULL prices. The total is P-1's 1 x 2.5 alone, and P-3's
        // stock still drops from 4 to 2.
        QCOMPARE(res.outcome, Outcome::Placed);
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_item WHERE order_item_sku = 'P-3'"),
                 {{"product_id", "52"}, {"product_item_price", QVariant()}, {"product_final_price", QVariant()}});
        QCOMPARE(scalar(QStringLiteral("SELECT order_total FROM jos_vm_orders")).toString(), money("2.50000", "2.50"));
        QCOMPARE(stock(52), 2);
    }

    void billToWithoutSenderAddress()
    {
        // Bob has no sender address: the bill-to row takes his e-mail and
        // the blanks, and NULL for every column it would copy.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity) "
                                   "VALUES (65, 'P-1', 'Pen', 1)"));
        // User 65's only cart line, inserted without cart prices, is ordered to the same st1
        // address user 64 uses.
        const checkout::Result res = checkout::placeOrder(conn(), request(QStringLiteral("st1"), 65));
        QCOMPARE(res.outcome, Outcome::Placed);
        // The columns holding one blank are the same ones that hold a blank on user 64's bill-to
        // row, so they do not depend on the sender address.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_user_info WHERE address_type = 'BT'"),
                 {{"order_id", QString::number(res.orderId)},
                  {"user_id", "65"},
                  {"address_type_name", QVariant()},
                  {"company", QVariant()},
                  {"title", QVariant()},
                  {"last_name", QVariant()},
                  {"first_name", QVariant()},
                  {"middle_name", QVariant()},
                  {"address_1", QVariant()},
                  {"address_2", QVariant()},
                  {"city", QVariant()},
                  {"zip", QVariant()},
                  {"country", QVariant()},
                  {"phone_1", QVariant()},
                  {"fax", QVariant()},
                  {"user_email", "bob@shop.test"},
                  {"extra_field_1", " "},
                  {"phone_2", " "},
                  {"extra_field_2", " "},
                  {"extra_field_3", " "},
                  {"extra_field_4", " "},
                  {"extra_field_5", " "}});
        // The ship-to row is the delivery address as usual.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_user_info WHERE address_type = 'ST'"),
                 {{"user_id", "65"}, {"company", "ACME"}, {"user_email", "st@acme.test"}});
    }

    void processedText_data()
    {
        QTest::addColumn<int>("orderId");
        QTest::addColumn<QString>("tail"); // the text after "The QOR Order nr ="
        // After the "=" come one blank and then the number right-aligned in seven places, never
        // cut. Five digits get two more blanks, seven digits none, and eight digits run wider.
        QTest::newRow("five digits: three blanks") << 12345 << "   12345";
        QTest::newRow("seven digits: one blank") << 1234567 << " 1234567";
        QTest::newRow("eight digits: wider") << 12345678 << " 12345678";
    }
    void processedText()
    {
        QFETCH(int, orderId);
        QFETCH(QString, tail);
        QCOMPARE(checkout::processedText(orderId),
                 QStringLiteral("This order has been processed, and can now be traced in the orders screen. "
                                "The QOR Order nr =")
                     + tail);
    }

    // ---- The client reference

    void reference_data()
    {
        QTest::addColumn<QString>("existing"); // an order's reference already stored
        QTest::addColumn<int>("existingRegion");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("stored");
        // The typed text is trimmed before the check, so " REF-1 " clashes with REF-1 in region 7.
        // The check is per region and case-sensitive. An all-blank reference is stored empty
        // without clashing with the stored empty one. A hidden field's text is neither checked nor
        // stored, and a quote is compared like any other character.
        QTest::newRow("duplicate in the region")
            << "REF-1" << 7 << " REF-1 " << true << Outcome::ReferenceNotUnique << "";
        QTest::newRow("same reference, other region") << "REF-1" << 8 << "REF-1" << true << Outcome::Placed << "REF-1";
        QTest::newRow("letter case differs") << "ref-1" << 7 << "REF-1" << true << Outcome::Placed << "REF-1";
        QTest::newRow("blanks only") << "" << 7 << "   " << true << Outcome::Placed << "";
        QTest::newRow("field hidden") << "REF-1" << 7 << "REF-1" << false << Outcome::Placed << "";
        QTest::newRow("quote in it") << "it's" << 7 << "it's" << true << Outcome::ReferenceNotUnique << "";
    }
    void reference()
    {
        QFETCH(QString, existing);
        QFETCH(int, existingRegion);
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        QFETCH(Outcome, outcome);
        QFETCH(QString, stored);
        // The existing order (id 500, user 65) carries the reference in existingRegion, quoted by
        // the connection.
        m_shop->run(
            QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, country_id, customerref, customer_note) "
                           "VALUES (500, 65, %1, %2, '')")
                .arg(existingRegion)
                .arg(conn().quote(existing)));
        OrderRequest r = request();
        r.texts.referenceShown = shown;
        r.texts.reference = typed;
        const checkout::Result res = checkout::placeOrder(conn(), r);
        QCOMPARE(res.outcome, outcome);
        // A placed order stores the trimmed reference, or nothing when the field is hidden or
        // blank.
        if (outcome == Outcome::Placed) {
            QCOMPARE(
                scalar(QStringLiteral("SELECT customerref FROM jos_vm_orders WHERE order_id = %1").arg(res.orderId))
                    .toString(),
                stored);
        } else {
            // A clash leaves only order 500, no lines, P-1's stock of 10 and both cart lines.
            QCOMPARE(res.message,
                     QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering."));
            QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
            QCOMPARE(count(QStringLiteral("jos_vm_order_item")), 0);
            QCOMPARE(stock(50), 10);
            QCOMPARE(cart().size(), 2);
        }
    }

    // ---- The stock dialog at ship time

    void stockDialog_data()
    {
        QTest::addColumn<int>("p1InCart");
        QTest::addColumn<int>("answer");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("cartAfter");
        QTest::addColumn<QStringList>("ordered"); // sku=quantity
        QTest::addColumn<int>("p1Stock");
        // P-1 has 10 in stock in region 7. With 12 asked, DeleteShort drops the P-1 line and
        // orders only P-2, leaving the 10. LowerToAvailable orders the 10 available, leaving 0.
        // Cancel orders nothing and keeps the cart. Asking exactly 10 is not short, so the dialog
        // never comes up and its Cancel is never read.
        QTest::newRow("1 deletes the short line")
            << 12 << int(stockcheck::DeleteShort) << Outcome::Placed << QStringList{} << QStringList{"P-2=2"} << 10;
        QTest::newRow("4 lowers it to the stock") << 12 << int(stockcheck::LowerToAvailable) << Outcome::Placed
                                                  << QStringList{} << QStringList{"P-1=10", "P-2=2"} << 0;
        QTest::newRow("2 cancels") << 12 << int(stockcheck::Cancel) << Outcome::Cancelled
                                   << QStringList{"P-1=12", "P-2=2"} << QStringList{} << 10;
        QTest::newRow("equal to the stock is not short")
            << 10 << int(stockcheck::Cancel) << Outcome::Placed << QStringList{} << QStringList{"P-1=10", "P-2=2"} << 0;
    }
    void stockDialog()
    {
        QFETCH(int, p1InCart);
        QFETCH(int, answer);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, cartAfter);
        QFETCH(QStringList, ordered);
        QFETCH(int, p1Stock);
        // CheckOut goes through the logged-in data module. The hook stands in for the dialog, and
        // the screen's cart dataset is corrected too.
        logIn();
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = %1 WHERE sku = 'P-1'").arg(p1InCart));
        m_stockAnswer = answer;
        const checkout::Result res = checkout::CheckOut(*m_data, nullptr, request());
        QCOMPARE(res.outcome, outcome);
        // A Shortage holds the SKU, the quantity asked, the quantity available and the cart's
        // description.
        if (p1InCart > 10) {
            QCOMPARE(m_shortagesShown.size(), 1);
            QCOMPARE(
                m_shortagesShown.first(),
                (QList<stockcheck::Shortage>{{QStringLiteral("P-1"), p1InCart, 10, QStringLiteral("Pen (cart)")}}));
        } else {
            QVERIFY(m_shortagesShown.isEmpty());
        }
        QCOMPARE(cart(), cartAfter);
        QStringList lines;
        QSqlQuery q = conn().exec(
            QStringLiteral("SELECT order_item_sku, product_quantity FROM jos_vm_order_item ORDER BY order_item_sku"));
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        QCOMPARE(lines, ordered);
        QCOMPARE(stock(50), p1Stock);
        QCOMPARE(count(QStringLiteral("jos_vm_orders")), ordered.isEmpty() ? 0 : 1);
        // The cart the screen shows follows the correction.
        QCOMPARE(m_data->dbShoppingCart->recordCount(), answer == stockcheck::DeleteShort ? 1 : 2);
    }

    void unavailableProduct_data()
    {
        QTest::addColumn<QString>("change"); // what happens to P-2's row in region 7
        // Each row makes P-2's region-7 row unusable in a different way. The last changes only the
        // letter case of its SKU, so the SKU match is case-sensitive.
        QTest::newRow("unpublished") << "UPDATE jos_vm_product SET product_publish = 'N' WHERE product_id = 51";
        QTest::newRow("inactive") << "UPDATE jos_vm_product SET active = 0 WHERE product_id = 51";
        QTest::newRow("in another region only") << "UPDATE jos_vm_product SET country_id = 8 WHERE product_id = 51";
        QTest::newRow("letter case differs") << "UPDATE jos_vm_product SET product_sku = 'p-2' WHERE product_id = 51";
    }
    void unavailableProduct()
    {
        // A line without a published, active row of exactly its SKU in the
        // region counts as available 0 and is short.
        QFETCH(QString, change);
        m_shop->run(change);
        // placeOrder returns the shortage instead of asking, and writes nothing.
        const checkout::Result res = checkout::placeOrder(conn(), request());
        QCOMPARE(res.outcome, Outcome::Shortages);
        QCOMPARE(res.shortages,
                 (QList<stockcheck::Shortage>{{QStringLiteral("P-2"), 2, 0, QStringLiteral("Pad (cart)")}}));
        checkNothingOrdered();
        QCOMPARE(stock(50), 10);
        QCOMPARE(cart().size(), 2);
    }

    void stockComesFromTheLowestRowOfExactlyTheSku()
    {
        // Beside P-1's row 50 (10 in stock): a later row of P-1 and an
        // earlier row of "p-1", each with plenty. Only row 50 counts: a cart
        // of 12 is short by its figures, and an order of 3 takes from it alone.
        m_shop->run(
            QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, "
                           "product_publish, product_in_stock, active) VALUES (55, 'P-1', 7, 'Pen again', 'Y', "
                           "100, 1), (49, 'p-1', 7, 'small pen', 'Y', 100, 1);"
                           "INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (55, 9), (49, 9)"));
        // 12 of P-1 against row 50's 10.
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = 12 WHERE sku = 'P-1'"));
        checkout::Result res = checkout::placeOrder(conn(), request());
        QCOMPARE(res.outcome, Outcome::Shortages);
        QCOMPARE(res.shortages,
                 (QList<stockcheck::Shortage>{{QStringLiteral("P-1"), 12, 10, QStringLiteral("Pen (cart)")}}));
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = 3 WHERE sku = 'P-1'"));
        // With 3 asked, only row 50 loses stock and the order line points to it.
        res = checkout::placeOrder(conn(), request());
        QCOMPARE(res.outcome, Outcome::Placed);
        QCOMPARE(stock(50), 7);
        QCOMPARE(stock(55), 100);
        QCOMPARE(stock(49), 100);
        QCOMPARE(
            scalar(QStringLiteral("SELECT product_id FROM jos_vm_order_item WHERE order_item_sku = 'P-1'")).toInt(),
            50);
    }

    void stockDialogEmptiesCart()
    {
        // Every line short and deleted: a message, no order without lines.
        logIn();
        // Both cart lines are now short, and DeleteShort removes both.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 0 WHERE country_id = 7"));
        m_stockAnswer = stockcheck::DeleteShort;
        const checkout::Result res = checkout::CheckOut(*m_data, nullptr, request());
        QCOMPARE(res.outcome, Outcome::EmptyCart);
        QCOMPARE(res.message, QStringLiteral("Your shopping cart is empty, so no order has been placed."));
        // orderId stays 0 when nothing is placed.
        QCOMPARE(res.orderId, 0);
        QVERIFY(cart().isEmpty());
        checkNothingOrdered();
    }

    void stockTakenBetweenDialogAndOrder()
    {
        // Someone takes stock while the dialog is open: the next attempt
        // shows the dialog again with the fresh figures.
        logIn();
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = 12 WHERE sku = 'P-1'"));
        int asked = 0;
        // The callback stands in for the dialog and is asked again while shortages remain. Here it
        // is asked twice: first with 12 against 10, then with the lowered 10 against the 6 set
        // meanwhile.
        const checkout::Result res =
            checkout::placeOrderWithCorrections(conn(), request(), [&](const QList<stockcheck::Shortage> &s) {
                ++asked;
                if (asked == 1) {
                    m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 6 WHERE product_id = 50"));
                    return int(stockcheck::LowerToAvailable); // lowers to the 10 it was shown
                }
                // QCOMPARE returns from the function it sits in, which must return void. The
                // immediately called lambda gives it one, since the callback itself returns int.
                [&] {
                    QCOMPARE(
                        s, (QList<stockcheck::Shortage>{{QStringLiteral("P-1"), 10, 6, QStringLiteral("Pen (cart)")}}));
                }();
                return int(stockcheck::LowerToAvailable);
            });
        QCOMPARE(asked, 2);
        QCOMPARE(res.outcome, Outcome::Placed);
        // The second answer lowers the line to the 6 left, so 6 - 6 = 0.
        QCOMPARE(stock(50), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT product_quantity FROM jos_vm_order_item WHERE order_item_sku = 'P-1'"))
                     .toInt(),
                 6);
    }

    // ---- External warehouse

    void externalWarehouse()
    {
        // 4 of P-1 and 2 of P-2 go to the warehouse address wh9.
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = 4 WHERE sku = 'P-1'"));
        const checkout::Result res = checkout::placeOrder(conn(), request(QStringLiteral("wh9")));
        QCOMPARE(res.outcome, Outcome::Placed);
        QVERIFY(res.externalWarehouse);
        QCOMPARE(res.addressCompany, QStringLiteral("Warehouse Nine"));
        // Region 7 loses what is ordered (10 - 4, 5 - 2) and the warehouse's rows gain it (1 + 4,
        // 0 + 2), so the stock moves rather than leaving.
        QCOMPARE(stock(50), 6);
        QCOMPARE(stock(51), 3);
        QCOMPARE(stock(60), 5);
        QCOMPARE(stock(61), 2); // the warehouse's row, published or not
        // The message names the company the result carries from the warehouse address.
        QCOMPARE(checkout::warehouseChangedText(res.addressCompany),
                 QStringLiteral("The stock for Warehouse Nine has been changed immediately."));
        // The order still points at the warehouse address.
        QCOMPARE(scalar(QStringLiteral("SELECT user_info_id FROM jos_vm_orders")).toString(), QStringLiteral("wh9"));
    }

    void externalWarehouseWithoutRow()
    {
        // Region 9 has no row of P-3: the stock cannot be moved, nothing is
        // ordered (the stock of P-1 and P-2 taken before is given back). P-3
        // gets a price, which a shop's line price columns need.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity) "
                                   "VALUES (64, 'P-3', 'Pin', 1); "
                                   "INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (52, 1)"));
        // The order is refused with the missing SKU in the message.
        const checkout::Result res = checkout::placeOrder(conn(), request(QStringLiteral("wh9")));
        QCOMPARE(res.outcome, Outcome::WarehouseMismatch);
        QVERIFY(res.message.contains(QStringLiteral("P-3")));
        checkNothingOrdered();
        // Every stock figure is back at its fixture value, and the cart keeps all three lines.
        QCOMPARE(stock(50), 10);
        QCOMPARE(stock(51), 5);
        QCOMPARE(stock(52), 4);
        QCOMPARE(stock(60), 1);
        QCOMPARE(stock(61), 0);
        QCOMPARE(cart().size(), 3);
    }

    void totalAndAddressShowWhole()
    {
        // Puts a long total and a postcode and city into the labels, then checks that the total
        // fits its label on one line and that the city label starts at least 4 pixels after the
        // end of the postcode text.
        logIn();
        TfrmCheckOut *f = openCheckout();
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        testui::child<QLabel>(f, "lblValue")
            ->setText(QStringLiteral("Total value : ") + kzo::db::moneyText(QVariant(9999999.99)));
        auto *zip = f->findChild<QLabel *>(QStringLiteral("cxDBLabel5"));
        auto *city = f->findChild<QLabel *>(QStringLiteral("cxDBLabel6"));
        QVERIFY(zip && city);
        zip->setText(QStringLiteral("5615 PD"));
        city->setText(QStringLiteral("Eindhoven"));
        // processEvents lets the labels lay out for their new texts before they are measured.
        QCoreApplication::processEvents();
        const QFontMetrics fm(testui::child<QLabel>(f, "lblValue")->font());
        // The text's advance must fit the label's contents rect; a failure reports the label's
        // width.
        QVERIFY2(fm.horizontalAdvance(testui::child<QLabel>(f, "lblValue")->text())
                     <= testui::child<QLabel>(f, "lblValue")->contentsRect().width(),
                 qPrintable(QString::number(testui::child<QLabel>(f, "lblValue")->width())));
        QVERIFY(testui::child<QLabel>(f, "lblValue")->height() < 2 * fm.lineSpacing()); // one line, not wrapped
        const QFontMetrics zfm(zip->font());
        QVERIFY(zip->width() >= zfm.horizontalAdvance(zip->text()));
        QVERIFY(city->x() >= zip->x() + zfm.horizontalAdvance(zip->text()) + 4);
    }

    // ---- Addresses

    void oneTimeAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        // The address once is removed after its order, while st1 stays. bt64 and wh9 also stay
        // even though the test marks them one-time with extra_field_5 = 'Y'.
        QTest::newRow("one-time") << "once" << false;
        QTest::newRow("permanent") << "st1" << true;
        QTest::newRow("sender address marked one-time") << "bt64" << true;
        QTest::newRow("external warehouse marked one-time") << "wh9" << true;
    }
    void oneTimeAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        m_shop->run(
            QStringLiteral("UPDATE jos_vm_user_info SET extra_field_5 = 'Y' WHERE user_info_id IN ('bt64', 'wh9')"));
        QCOMPARE(checkout::placeOrder(conn(), request(address)).outcome, Outcome::Placed);
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = ") + conn().quote(address)), kept ? 1 : 0);
        // The order keeps the address id even when the address row itself is gone.
        QCOMPARE(scalar(QStringLiteral("SELECT user_info_id FROM jos_vm_orders")).toString(), address);
    }

    void missingAddress_data()
    {
        QTest::addColumn<QString>("address");
        // Either no address was chosen, or the chosen id no longer has a row.
        QTest::newRow("none chosen") << "";
        QTest::newRow("deleted meanwhile") << "gone";
    }
    void missingAddress()
    {
        QFETCH(QString, address);
        // Either way the outcome is NoAddress and nothing changes: no order, both cart lines kept,
        // and row 50 still at 10.
        const checkout::Result res = checkout::placeOrder(conn(), request(address));
        QCOMPARE(res.outcome, Outcome::NoAddress);
        checkNothingOrdered();
        QCOMPARE(cart().size(), 2);
        QCOMPARE(stock(50), 10);
    }

    void emptyCompany_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("company");
        // contactCompany joins the name parts with blanks. An empty middle name adds no extra
        // blank and an empty first name leaves no leading blank, while blanks inside the parts
        // stay, as the last row shows.
        QTest::newRow("first and last") << "Jan"
                                        << ""
                                        << "Dijk"
                                        << "Jan Dijk";
        QTest::newRow("with middle") << "Jan"
                                     << "van"
                                     << "Dijk"
                                     << "Jan van Dijk";
        QTest::newRow("middle only") << ""
                                     << "van"
                                     << "Dijk"
                                     << "van Dijk";
        QTest::newRow("blanks inside stay") << " Jan "
                                            << " van "
                                            << " Dijk "
                                            << "Jan   van  Dijk";
    }
    void emptyCompany()
    {
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, last);
        QFETCH(QString, company);
        // The helper is checked on its own first, then through an order to the address nocomp.
        QCOMPARE(checkout::contactCompany(first, middle, last), company);
        m_shop->run(QStringLiteral("UPDATE jos_vm_user_info SET first_name = %1, middle_name = %2, last_name = %3 "
                                   "WHERE user_info_id = 'nocomp'")
                        .arg(conn().quote(first), conn().quote(middle), conn().quote(last)));
        QCOMPARE(checkout::placeOrder(conn(), request(QStringLiteral("nocomp"))).outcome, Outcome::Placed);
        // The ship-to row takes the joined name as its company and leaves the three name columns
        // empty; the title is still written.
        checkRow(QStringLiteral("SELECT * FROM jos_vm_order_user_info WHERE address_type = 'ST'"),
                 {{"company", company}, {"first_name", ""}, {"middle_name", ""}, {"last_name", ""}, {"title", "Ms"}});
    }

    // ---- Two buyers at once

    void lastUnitsAtOnce_data()
    {
        // "two buyers" uses users 64 and 65; "one cart, two windows" places the same user's cart
        // twice from two connections.
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("two buyers") << false;
        QTest::newRow("one cart, two windows") << true;
    }
    void lastUnitsAtOnce()
    {
        QFETCH(bool, sameUser);
        // Three rounds give more chances for an unlucky interleaving to show. Each round resets
        // P-2's stock to 5 and both carts to 5 of P-2, and removes earlier orders.
        for (int round = 0; round < 3; ++round) {
            // Both carts ask the last 5 units of P-2.
            m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 5 WHERE product_id = 51; "
                                       "DELETE FROM jos_vm_orders; DELETE FROM jos_vm_order_item; "
                                       "DELETE FROM jos_kzo_shoppingcart; "
                                       "INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity) "
                                       "VALUES (64, 'P-2', 'Pad', 5), (65, 'P-2', 'Pad', 5)"));
            checkout::Result results[2];
            // Both requests stop at P-2's product row, the row whose stock both orders take.
            orderAtOnce({request(QStringLiteral("st1"), 64), request(QStringLiteral("st1"), sameUser ? 64 : 65)},
                        QStringLiteral("jos_vm_product WHERE product_id = 51"), results);
            // Exactly one order goes through.
            const int placed = (results[0].outcome == Outcome::Placed) + (results[1].outcome == Outcome::Placed);
            QCOMPARE(placed, 1);
            const checkout::Result &other = results[0].outcome == Outcome::Placed ? results[1] : results[0];
            // With one user, the winner emptied the shared cart, so the other finds nothing. With
            // two users, the other's line is short, with 0 left and its own description.
            if (sameUser) {
                QCOMPARE(other.outcome, Outcome::EmptyCart);
            } else {
                QCOMPARE(other.outcome, Outcome::Shortages);
                QCOMPARE(other.shortages,
                         (QList<stockcheck::Shortage>{{QStringLiteral("P-2"), 5, 0, QStringLiteral("Pad")}}));
            }
            // The winner took all 5, and only its single order with its single line exists.
            QCOMPARE(stock(51), 0);
            QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
            QCOMPARE(count(QStringLiteral("jos_vm_order_item")), 1);
        }
    }

    void sameReferenceAtOnce()
    {
        // Two buyers, different products, one reference: one order gets it.
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart; INSERT INTO jos_kzo_shoppingcart "
                                   "(user_id, sku, description, quantity) VALUES (64, 'P-1', 'Pen', 1), "
                                   "(65, 'P-2', 'Pad', 1)"));
        OrderRequest anna = request(QStringLiteral("st1"), 64);
        OrderRequest bob = request(QStringLiteral("st1"), 65);
        anna.texts.reference = bob.texts.reference = QStringLiteral("PO-1");
        checkout::Result results[2];
        // Both have checked the reference when they meet at the held address;
        // the server then picks one as a deadlock victim, whose repeated
        // attempt finds the other's order.
        orderAtOnce({anna, bob}, QStringLiteral("jos_vm_user_info WHERE user_info_id = 'st1'"), results);
        const int placed = (results[0].outcome == Outcome::Placed) + (results[1].outcome == Outcome::Placed);
        QCOMPARE(placed, 1);
        const checkout::Result &other = results[0].outcome == Outcome::Placed ? results[1] : results[0];
        QCOMPARE(other.outcome, Outcome::ReferenceNotUnique);
        QCOMPARE(count(QStringLiteral("jos_vm_orders WHERE customerref = 'PO-1'")), 1);
        // Stock of rows 50 and 51 starts at 10 + 5 = 15, so 14 means only the winner's single unit
        // was taken.
        QCOMPARE(stock(50) + stock(51), 14); // one unit taken
    }

    // ---- A failing write leaves nothing behind

    void failingLineInsert()
    {
        // Every insert of an order line fails.
        addFailingTrigger(QStringLiteral("jos_vm_order_item"));
        try {
            // The one-time address once is used so the test also sees that a failed order does not
            // remove it.
            checkout::placeOrder(conn(), request(QStringLiteral("once")));
            QFAIL("the order went through");
        } catch (const DbError &e) {
            // The trigger's message reaches the caller as the DbError's message.
            QCOMPARE(e.message(), QStringLiteral("refused by trigger"));
        }
        checkNothingOrdered();
        QCOMPARE(stock(50), 10);
        QCOMPARE(stock(51), 5);
        QCOMPARE(cart(), (QStringList{"P-1=3", "P-2=2"}));
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = 'once'")), 1);

        // Once the fault is gone, the retry places exactly one order.
        m_shop->run(QStringLiteral("DROP TRIGGER refuse"));
        QCOMPARE(checkout::placeOrder(conn(), request(QStringLiteral("once"))).outcome, Outcome::Placed);
        QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
        // 10 - 3 = 7: stock is taken once, by the attempt that succeeds.
        QCOMPARE(stock(50), 7);
    }

    void failureWhoseUndoFailsNamesWhatIsLeft()
    {
        // The lines are refused, and the undo's deletion of the order row as well.
        addFailingTrigger(QStringLiteral("jos_vm_order_item"));
        // A second trigger refuses deleting order rows, so the undo cannot remove the order row
        // written before the lines.
        m_shop->run(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON jos_vm_orders FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'orders are kept';"));
        try {
            checkout::placeOrder(conn(), request());
            QFAIL("the order went through");
        } catch (const DbError &e) {
            // In our schema the whole attempt is taken back and only the trigger's message is
            // reported. The shop-like schema is expected to leave the order row and say so.
            if (!testdb::shopLike()) {
                // The transaction took everything back.
                QCOMPARE(e.message(), QStringLiteral("refused by trigger"));
                checkNothingOrdered();
                QCOMPARE(stock(50), 10);
                return;
            }
            // The order left behind is the newest one.
            const QString id = scalar(QStringLiteral("SELECT MAX(order_id) FROM jos_vm_orders")).toString();
            // The message keeps the trigger's text first. It then names the order and the stock
            // not given back, here the whole cart: 3 x P-1 and 2 x P-2.
            QVERIFY2(e.message().startsWith(QLatin1String("refused by trigger"))
                         && e.message().contains(QStringLiteral("Order %1 was written in part and not handed to the "
                                                                "order processor. Stock taken and not given back: "
                                                                "3 x P-1, 2 x P-2.")
                                                     .arg(id)),
                     qPrintable(e.message()));
            // Never handed over: the order processor does not take it.
            QCOMPARE(count(QStringLiteral("jos_vm_orders WHERE emailversturen = 1")), 0);
        }
    }

    void typedTextTheColumnCannotHold_data()
    {
        QTest::addColumn<QString>("field"); // the text typed into it: "ok" and an emoji, or too long
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<QString>("caption"); // named in the refusal
        const char *fields[] = {"reference", "customerNote", "delivery2", "senderComment", "personalMessage"};
        const char *captions[] = {"Ref / Documentnr Client", "Comment to Warehouse", "Delivery Instruction",
                                  "Comment from sender to end customer", "Content Compliments card"};
        // Each of the five fields gets a row whose text holds a character outside the Basic
        // Multilingual Plane; two more rows use 251 characters.
        for (int i = 0; i < 5; ++i)
            QTest::newRow(fields[i]) << fields[i] << false << captions[i];
        QTest::newRow("reference too long") << "reference" << true << "Ref / Documentnr Client";
        QTest::newRow("delivery lines too long together") << "delivery2" << true << "Delivery Instruction";
    }
    void typedTextTheColumnCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(bool, tooLong);
        QFETCH(QString, caption);
        // 251 characters is one more than the reference's limit of 250 that
        // screenShowsOrderAndShips checks. In delivery2 the same text is expected to overflow the
        // delivery lines together.
        const QString text = tooLong ? QString(251, QLatin1Char('x')) : QStringLiteral("ok \U0001F600");
        OrderRequest r = request();
        // Any other name falls through to the personal message.
        QString *target = field == QLatin1String("reference") ? &r.texts.reference
            : field == QLatin1String("customerNote")          ? &r.texts.customerNote
            : field == QLatin1String("delivery2")             ? &r.texts.delivery2
            : field == QLatin1String("senderComment")         ? &r.texts.senderComment
                                                              : &r.texts.personalMessage;
        *target = text;
        const checkout::Result res = checkout::placeOrder(conn(), r);
        if (!tooLong && !testdb::shopLike()) {
            // utf8mb4 columns hold it.
            QCOMPARE(res.outcome, Outcome::Placed);
            return;
        }
        // Otherwise the order is refused before anything is written, and the message opens with
        // the field's caption in double quotes.
        QCOMPARE(res.outcome, Outcome::Refused);
        QVERIFY2(res.message.startsWith(QLatin1Char('"') + caption + QLatin1Char('"')), qPrintable(res.message));
        checkNothingOrdered();
        QCOMPARE(stock(50), 10);
        QCOMPARE(cart(), (QStringList{"P-1=3", "P-2=2"}));
    }

    // ---- The screen

    void screenShowsOrderAndShips()
    {
        logIn();
        TfrmCheckOut *f = openCheckout();
        QVERIFY(f);
        // Four tabs: the three opened before, plus the checkout.
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 4);
        // The address labels show st1, and the contact line joins the title and the first, middle
        // and last names.
        QCOMPARE(testui::child<QLabel>(f, "cxDBLabel1")->text(), QStringLiteral("ACME"));
        QCOMPARE(testui::child<QLabel>(f, "cxDBLabel7")->text(), QStringLiteral("NLD"));
        QCOMPARE(testui::child<QLabel>(f, "lblContact")->text(), QStringLiteral("Mr Jan van Dijk"));
        // SenderComment already holds a text before the user types anything.
        QCOMPARE(testui::child<QPlainTextEdit>(f, "SenderComment")->toPlainText(), QStringLiteral("With love"));
        QVERIFY(testui::child<QLineEdit>(f, "RefEdit")->isVisible());
        QVERIFY(testui::child<QLabel>(f, "lblValue")->isVisible());
        QVERIFY(testui::child<QLabel>(f, "lblValue")->text().startsWith(QStringLiteral("Total value : ")));
        // Column 3 of the cart is the price column that screenOptions hides.
        QVERIFY(!testui::child<QTableView>(f, "CartView")->isColumnHidden(3));
        QCOMPARE(testui::child<QTableView>(f, "CartView")->model()->rowCount(), 2);
        // Each delivery line takes 30 characters and the reference 250.
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(f, "DeliveryEdit1")), 30);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(f, "RefEdit")), 250);

        // A pasted reference longer than its column is refused and said, never cut.
        testui::child<QLineEdit>(f, "RefEdit")->setText(QStringLiteral("PO-7"));
        // end(false) moves the cursor to the end without selecting, so insert tries to append all
        // 300 characters. The whole paste is refused, and a tool tip says why.
        testui::child<QLineEdit>(f, "RefEdit")->end(false);
        testui::child<QLineEdit>(f, "RefEdit")->insert(QString(300, QLatin1Char('x')));
        QCOMPARE(testui::child<QLineEdit>(f, "RefEdit")->text(), QStringLiteral("PO-7"));
        QCOMPARE(QToolTip::text(), kzo::tooLongText(250));
        // A single typed character still fits.
        QTest::keyClicks(testui::child<QLineEdit>(f, "RefEdit"), QStringLiteral("7"));
        QCOMPARE(testui::child<QLineEdit>(f, "RefEdit")->text(), QStringLiteral("PO-77"));
        testui::child<QLineEdit>(f, "DeliveryEdit1")->setText(QString(31, QLatin1Char('d')));
        // The 31-character text is refused as a whole, leaving the field empty.
        QCOMPARE(testui::child<QLineEdit>(f, "DeliveryEdit1")->text(), QString());

        testui::child<QLineEdit>(f, "RefEdit")->setText(QStringLiteral("PO-77"));
        testui::child<QLineEdit>(f, "DeliveryEdit1")->setText(QStringLiteral("a"));
        testui::child<QLineEdit>(f, "DeliveryEdit2")->setText(QStringLiteral("b"));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        // lastResult holds the result of the most recent "Ship order".
        const int id = f->lastResult().orderId;
        QVERIFY(id > 0);
        // The only message shown is the processed text with the new order number.
        QCOMPARE(m_messages, QStringList{checkout::processedText(id)});
        QCOMPARE(m_messages.first(),
                 QStringLiteral("This order has been processed, and can now be traced in the orders screen. "
                                "The QOR Order nr = ")
                     + kzo::db::fmtInt(id, 7));
        QCOMPARE(scalar(QStringLiteral("SELECT customerref FROM jos_vm_orders")).toString(), QStringLiteral("PO-77"));
        // Lines a and b and an empty third, joined by carriage returns.
        QCOMPARE(scalar(QStringLiteral("SELECT deliveryinstr FROM jos_vm_orders")).toString(),
                 QStringLiteral("a\rb\r"));
        // The screen's cart dataset is empty after the order.
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 0);
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isEnabled());
        // Three tabs close: the checkout, the addresses and the shop.
        QTRY_COMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 1);
        QCOMPARE(m_form->tabTitle(0), QStringLiteral("Orders"));
    }

    // A placed order closes the checkout, address and shop tabs, and the user
    // lands on the order list, open before or opened now, with the new order
    // as its current row.
    void screenLandsOnTheOrderList_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("order list open before the shop") << true;
        QTest::newRow("order list not open") << false;
    }
    void screenLandsOnTheOrderList()
    {
        QFETCH(bool, openBefore);
        logIn();
        // The factory lets the order list be built on demand from the test's data module,
        // including when it is not yet open.
        TMainForm::registerScreen(QStringLiteral("Orders"),
                                  [this](TMainData &, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                      return new TfrmOrders(*m_data, session, parent);
                                  });
        // Two older orders with different times. Clicking row 1 moves the current row away from
        // row 0, so landing on the new order is a real move.
        if (openBefore) {
            // The user stands on another order than the newest.
            m_shop->run(QStringLiteral(
                "INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate, customerref, "
                "customer_note) VALUES (501, 64, 7, 'P', 1700000000, '', ''), (502, 64, 7, 'P', 1700000100, '', '');"
                "INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country) "
                "VALUES (501, 64, 'ST', 'Acme', 'Delft', 'NLD'), (502, 64, 'ST', 'Best', 'Gouda', 'NLD')"));
            TfrmKZOFrame *orders = m_form->OpenScreen(QStringLiteral("Orders"), QStringLiteral("Orders"));
            QVERIFY(orders);
            auto *list = testui::child<QTableView>(orders, "Orderview");
            QVERIFY(list->model()->rowCount() >= 2);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 0)).center());
            QCOMPARE(list->currentIndex().row(), 1);
        }
        // When the list is open, its own dataset gives the base count; without a list, the table's
        // count does.
        const int before = openBefore ? m_data->qryOrders->recordCount() : int(count(QStringLiteral("jos_vm_orders")));
        // QuickLists takes the Orders tab's place, so the order list appears only if it was opened
        // before or the checkout opens it.
        TfrmCheckOut *f = testcheckout::openCheckout(
            *m_form, *m_data,
            {QStringLiteral("QuickLists"), QStringLiteral("ShoppingCart"), QStringLiteral("Addresses")});
        QVERIFY(f);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        const int id = f->lastResult().orderId;
        QVERIFY(id > 0);
        auto *tabs = testui::child<QTabWidget>(m_form, "PageControl");
        // Left are QuickLists and Orders, with Orders current. QuickLists is second when the list
        // was opened first.
        QTRY_COMPARE(tabs->count(), 2);
        QCOMPARE(m_form->tabTitle(tabs->currentIndex()), QStringLiteral("Orders"));
        QCOMPARE(m_form->tabTitle(openBefore ? 1 : 0), QStringLiteral("QuickLists"));
        // The list has one more row, with the new order in row 0 and current.
        QCOMPARE(m_data->qryOrders->recordCount(), before + 1);
        auto *grid = testui::child<QTableView>(tabs->currentWidget(), "Orderview");
        QCOMPARE(grid->model()->index(0, 0).data().toInt(), id);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    // Two people: the address shown on the overview is changed from another
    // connection before "Ship order". The order is not written with values
    // the user was not shown: the user is told, the overview shows the row
    // as stored, and the next "Ship order" writes exactly that. A change of
    // a column the order does not take from the address ships at once.
    void screenAddressChangedMeanwhile_data()
    {
        // Each row gives an SQL assignment applied to st1 behind the screen's back, the label
        // showing that column, its text after the refusal, the ship-to column and the value the
        // order stores, and whether the first click is refused. Changing only mdate, which the
        // order does not copy, ships at once.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("company") << "company = 'ACME Two'"
                                 << "cxDBLabel1"
                                 << "ACME Two"
                                 << "company"
                                 << "ACME Two" << true;
        QTest::newRow("contact's first name") << "first_name = 'Piet'"
                                              << "lblContact"
                                              << "Mr Piet van Dijk"
                                              << "first_name"
                                              << "Piet" << true;
        QTest::newRow("street") << "address_1 = 'Other street 9'"
                                << "cxDBLabel3"
                                << "Other street 9"
                                << "address_1"
                                << "Other street 9" << true;
        QTest::newRow("only its change date") << "mdate = 12345"
                                              << "cxDBLabel1"
                                              << "ACME"
                                              << "company"
                                              << "ACME" << false;
    }
    void screenAddressChangedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(QString, label);
        QFETCH(QString, shownAfter);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        logIn();
        TfrmCheckOut *f = openCheckout();
        QVERIFY(f);
        // The overview shows st1 as loaded before the change.
        QCOMPARE(testui::child<QLabel>(f, "cxDBLabel1")->text(), QStringLiteral("ACME"));
        QCOMPARE(testui::child<QLabel>(f, "lblContact")->text(), QStringLiteral("Mr Jan van Dijk"));
        // The change goes straight to the table through the fixture, not through the screen.
        m_shop->run(QStringLiteral("UPDATE jos_vm_user_info SET %1 WHERE user_info_id = 'st1'").arg(change));
        auto *ship = testui::child<kzo::ThemedButton>(f, "btnShip");
        QTest::mouseClick(ship, Qt::LeftButton);
        if (refused) {
            QCOMPARE(m_messages,
                     QStringList{QStringLiteral(
                         "The delivery address was changed by someone else after it was shown here. The overview "
                         "now shows it as it is stored; nothing has been ordered. Please check the address and "
                         "press \"Ship order\" again.")});
            // Refused with nothing written: cart, stock and button are as before.
            checkNothingOrdered();
            QCOMPARE(cart().size(), 2);
            QCOMPARE(stock(50), 10);
            QVERIFY(ship->isEnabled());
            // The whole address block shows the one stored row.
            QCOMPARE(testui::child<QLabel>(f, qPrintable(label))->text(), shownAfter);
            // Another label of the same address block, also showing the stored row.
            QCOMPARE(testui::child<QLabel>(f, "cxDBLabel8")->text(), QStringLiteral("Main store"));
            m_messages.clear();
            // The second click ships the row as now shown.
            QTest::mouseClick(ship, Qt::LeftButton);
        }
        // For a refused row this is the second click's result.
        const int id = f->lastResult().orderId;
        QVERIFY(id > 0);
        QCOMPARE(m_messages, QStringList{checkout::processedText(id)});
        // The ship-to row holds the changed value that was shown after the refusal.
        QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM jos_vm_order_user_info WHERE order_id = %2 AND address_type = "
                                       "'ST'")
                            .arg(column)
                            .arg(id))
                     .toString(),
                 stored);
    }

    // Two people on one account: the cart the overview shows is changed
    // elsewhere before "Ship order". The order is not made of lines the user
    // was not shown: the user is told and the cart block shows the stored
    // cart, which the next "Ship order" orders. The user's own answer in the
    // stock dialog is no such change.
    void screenCartChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("stockAnswer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("ordered");
        // Changing a quantity, removing a line or adding one refuses the first click; the added
        // line also gets a price, which the shop-like schema needs to order it. The last row only
        // lowers the stock. The dialog's LowerToAvailable then changes the cart as the user's own
        // answer, so the order ships at once with 2 of P-1.
        QTest::newRow("quantity changed elsewhere")
            << "UPDATE jos_kzo_shoppingcart SET quantity = 4 WHERE user_id = 64 AND sku = 'P-1'"
            << int(stockcheck::Cancel) << true << QStringList{"P-1=4", "P-2=2"};
        QTest::newRow("line removed elsewhere") << "DELETE FROM jos_kzo_shoppingcart WHERE user_id = 64 AND sku = 'P-2'"
                                                << int(stockcheck::Cancel) << true << QStringList{"P-1=3"};
        QTest::newRow("line added elsewhere")
            << "INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price) "
               "VALUES (64, 'P-3', 'Pin', 1, 1, 1); INSERT INTO jos_vm_product_price (product_id, product_price) "
               "VALUES (52, 1)"
            << int(stockcheck::Cancel) << true << QStringList{"P-1=3", "P-2=2", "P-3=1"};
        QTest::newRow("stock lowered, the user lowers the line")
            << "UPDATE jos_vm_product SET product_in_stock = 2 WHERE product_id = 50"
            << int(stockcheck::LowerToAvailable) << false << QStringList{"P-1=2", "P-2=2"};
    }
    void screenCartChangedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(int, stockAnswer);
        QFETCH(bool, refused);
        QFETCH(QStringList, ordered);
        logIn();
        TfrmCheckOut *f = openCheckout();
        QVERIFY(f);
        auto *view = testui::child<QTableView>(f, "CartView");
        QCOMPARE(view->model()->rowCount(), 2);
        // Applied after the overview has shown two lines.
        m_shop->run(change);
        m_stockAnswer = stockAnswer;
        auto *ship = testui::child<kzo::ThemedButton>(f, "btnShip");
        QTest::mouseClick(ship, Qt::LeftButton);
        if (refused) {
            QCOMPARE(m_messages,
                     QStringList{QStringLiteral(
                         "The shopping cart was changed elsewhere after it was shown here. The overview now shows "
                         "it as it is stored; nothing has been ordered. Please check it and press \"Ship order\" "
                         "again.")});
            checkNothingOrdered();
            QCOMPARE(stock(50), 10);
            // The cart block shows the stored lines.
            QStringList shown;
            // Column 0 of the cart model holds the SKU and column 2 the quantity.
            for (int r = 0; r < view->model()->rowCount(); ++r)
                shown << view->model()->index(r, 0).data().toString() + QLatin1Char('=')
                        + view->model()->index(r, 2).data().toString();
            QCOMPARE(shown, ordered);
            m_messages.clear();
            // The second click orders what is now shown.
            QTest::mouseClick(ship, Qt::LeftButton);
        }
        const int id = f->lastResult().orderId;
        QVERIFY(id > 0);
        QCOMPARE(m_messages, QStringList{checkout::processedText(id)});
        QStringList lines;
        // Only this order's lines, as sku=quantity, are compared with what the overview showed.
        QSqlQuery q = conn().exec(QStringLiteral("SELECT order_item_sku, product_quantity FROM jos_vm_order_item "
                                                 "WHERE order_id = %1 ORDER BY order_item_sku")
                                      .arg(id));
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        QCOMPARE(lines, ordered);
    }

    void screenWarehouseMessage()
    {
        logIn();
        // Points the address dataset at region -9, the warehouse address's country_id, so the
        // overview shows the warehouse address.
        m_data->dbAddress->setParam(QStringLiteral("region"), -9);
        m_data->dbAddress->refresh();
        TfrmCheckOut *f = openCheckout();
        QCOMPARE(testui::child<QLabel>(f, "cxDBLabel1")->text(), QStringLiteral("Warehouse Nine"));
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        // Two messages in this order: the stock change, then the processed text.
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.at(0), QStringLiteral("The stock for Warehouse Nine has been changed immediately."));
        QCOMPARE(m_messages.at(1), checkout::processedText(f->lastResult().orderId));
        // Warehouse row 60 gains the 3 of P-1: 1 + 3 = 4.
        QCOMPARE(stock(60), 4);
    }

    // ToonCustomerRef 'N' hides the reference field and its label, while 'J' and NULL show it. The
    // opties string that differs from the default only in its sixth character hides the total and
    // the cart's price column.
    void screenOptions_data()
    {
        QTest::addColumn<QString>("toonCustomerRef");
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("refShown");
        QTest::addColumn<bool>("pricesShown");
        QTest::newRow("all shown") << "J"
                                   << "0100000000" << true << true;
        QTest::newRow("reference hidden") << "N"
                                          << "0100000000" << false << true;
        QTest::newRow("prices hidden") << "J"
                                       << "0100010000" << true << false;
        QTest::newRow("NULL shows the reference") << "NULL"
                                                  << "0100000000" << true << true;
    }
    void screenOptions()
    {
        QFETCH(QString, toonCustomerRef);
        QFETCH(QString, opties);
        QFETCH(bool, refShown);
        QFETCH(bool, pricesShown);
        // NULL is written unquoted so the column really holds NULL; every other value is quoted.
        m_shop->run(QStringLiteral("UPDATE jos_kzo_parameters SET ToonCustomerRef = %1 WHERE ID = 7; "
                                   "UPDATE jos_users SET opties = '%2' WHERE id = 64")
                        .arg(toonCustomerRef == QLatin1String("NULL")
                                 ? toonCustomerRef
                                 : QLatin1Char('\'') + toonCustomerRef + QLatin1Char('\''),
                             opties));
        logIn();
        TfrmCheckOut *f = openCheckout();
        QCOMPARE(testui::child<QLineEdit>(f, "RefEdit")->isVisible(), refShown);
        QCOMPARE(testui::child<QLabel>(f, "cxLabel3")->isVisible(), refShown);
        QCOMPARE(testui::child<QLabel>(f, "lblValue")->isVisible(), pricesShown);
        QCOMPARE(testui::child<QTableView>(f, "CartView")->isColumnHidden(3), !pricesShown);
        // Text typed into a hidden field is not stored, as the last comparison shows.
        testui::child<QLineEdit>(f, "RefEdit")->setText(QStringLiteral("typed anyway"));
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        // The order is priced whether the prices are shown or not.
        QCOMPARE(scalar(QStringLiteral("SELECT order_total FROM jos_vm_orders")).toString(), money("9.96910", "9.96"));
        QCOMPARE(scalar(QStringLiteral("SELECT customerref FROM jos_vm_orders")).toString(),
                 refShown ? QStringLiteral("typed anyway") : QString());
    }

    void screenRefusedReference()
    {
        // An existing order in region 7 already carries R1.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_orders (order_id, country_id, customerref, customer_note) "
                                   "VALUES (9, 7, 'R1', '')"));
        logIn();
        TfrmCheckOut *f = openCheckout();
        testui::child<QLineEdit>(f, "RefEdit")->setText(QStringLiteral("R1"));
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        // Refused: only the message is shown, the button stays enabled, no new order exists and
        // the tabs stay open.
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering.")});
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isEnabled());
        QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 4);
        // A new reference goes through.
        m_messages.clear();
        testui::child<QLineEdit>(f, "RefEdit")->setText(QStringLiteral("R2"));
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        QCOMPARE(m_messages, QStringList{checkout::processedText(f->lastResult().orderId)});
    }

    void screenFailureRollsBack()
    {
        // Inserting the order's address rows fails.
        addFailingTrigger(QStringLiteral("jos_vm_order_user_info"));
        logIn();
        TfrmCheckOut *f = openCheckout();
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        // The trigger's text is shown as the message. Both ship buttons stay enabled, nothing is
        // written, and the cart keeps its two lines both in the table and on the screen.
        QCOMPARE(m_messages, QStringList{QStringLiteral("refused by trigger")});
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isEnabled());
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShipExtra")->isEnabled());
        checkNothingOrdered();
        QCOMPARE(stock(50), 10);
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 2);
        QCOMPARE(cart().size(), 2);
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 4);
    }

    void screenInputs()
    {
        // The title gets blanks around it and the middle name is emptied.
        m_shop->run(
            QStringLiteral("UPDATE jos_vm_user_info SET title = ' Ms ', middle_name = '' WHERE user_info_id = 'st1'"));
        logIn();
        // The contact line drops the title's surrounding blanks.
        TfrmCheckOut *f = openCheckout();
        // An empty middle name leaves two blanks.
        QCOMPARE(testui::child<QLabel>(f, "lblContact")->text(), QStringLiteral("Ms Jan  Dijk"));
        // Texts longer than their columns are refused, never cut.
        testui::child<QPlainTextEdit>(f, "PersonalMSG")->setPlainText(QString(250, QLatin1Char('x')));
        // A 300-character text set over the 250 already there is refused, and the 250 stay.
        testui::child<QPlainTextEdit>(f, "PersonalMSG")->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(testui::child<QPlainTextEdit>(f, "PersonalMSG")->toPlainText().size(), 250);
        const QString comment = testui::child<QPlainTextEdit>(f, "SenderComment")->toPlainText();
        // 260 characters is refused for SenderComment too, which keeps its earlier text.
        testui::child<QPlainTextEdit>(f, "SenderComment")->setPlainText(QString(260, QLatin1Char('y')));
        QCOMPARE(testui::child<QPlainTextEdit>(f, "SenderComment")->toPlainText(), comment);
        // Enter in the first two delivery lines moves on.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        testui::child<QLineEdit>(f, "DeliveryEdit1")->setFocus();
        // Return and keypad Enter both move the focus on.
        QTest::keyClick(testui::child<QLineEdit>(f, "DeliveryEdit1"), Qt::Key_Return);
        QTRY_VERIFY(testui::child<QLineEdit>(f, "DeliveryEdit2")->hasFocus());
        QTest::keyClick(testui::child<QLineEdit>(f, "DeliveryEdit2"), Qt::Key_Enter);
        QTRY_VERIFY(testui::child<QLineEdit>(f, "DeliveryEdit3")->hasFocus());
    }

    void screenEmptyCart()
    {
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart"));
        logIn();
        TfrmCheckOut *f = openCheckout();
        testui::child<kzo::ThemedButton>(f, "btnShip")->click();
        // The empty-cart message is shown, nothing is written, and the tabs stay open.
        QCOMPARE(m_messages, QStringList{QStringLiteral("Your shopping cart is empty, so no order has been placed.")});
        checkNothingOrdered();
        QCOMPARE(testui::child<QTabWidget>(m_form, "PageControl")->count(), 4);
    }
};

// Creates the application object the widgets need and runs the private slots, with init and
// cleanup around each.
QTEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
