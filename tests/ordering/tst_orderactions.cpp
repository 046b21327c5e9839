// Ship, cancel, send again and staff comments on the shop database, the
// visibility rules of the two status buttons, and the two order dialogs.
#include "common/racethreads.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/transaction.h"
#include "ordering/orderactions.h"
#include "platform/answers.h"
#include "platform/launcher.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using kzo::db::Connection;
using kzo::db::DbError;
using orderactions::Outcome;

namespace {

// Fixture data for every test. Order 500 is pending with xmlverstuurd 1 and every text field
// filled. Order 501 is pending with xmlverstuurd 0. Order 502 is confirmed in region 3. Order 503
// is shipped and has no history rows. Order 500's lines hold 5 of product 10 and 3 of product 11,
// which is where the cancel results 105 and 53 come from. Product 20 shares SKU A-1 with product
// 10 but sits in region 3, so it shows whether stock is returned per product or per SKU.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (2, 'Belgium'), (3, 'Germany');
INSERT INTO jos_users (id, username, name, `function`, usertype) VALUES
  (7, 'anna', 'Anna Admin', 'Shop Administrator', 'Registered'),
  (8, 'bob', 'Bob Buyer', 'Shopper', 'Registered');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_in_stock, product_publish, active)
VALUES (10, 'A-1', 2, 'Apple', 100, 'Y', 1), (11, 'B-2', 2, 'Pear', 50, 'Y', 1), (20, 'A-1', 3, 'Apple', 7, 'Y', 1);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, emailversturen, xmlverstuurd, cdate,
                           customerref, customer_note, deliveryinstr, personalmsg, sendercomment, transport) VALUES
  (500, 8, 2, 'P', 0, 1, 1700000000, 'REF-500', 'to the warehouse', 'line one\rline two', 'Happy birthday', 'From us', NULL),
  (501, 8, 2, 'P', 1, 0, 1700000000, '', '', '', '', '', NULL),
  (502, 8, 3, 'C', 0, 1, 1700000000, '', '', '', '', '', 'ups'),
  (503, 8, 3, 'S', 0, 1, 1700000000, '', '', '', '', '', 'dpd');
INSERT INTO jos_vm_order_item (order_item_id, order_id, product_id, order_item_sku, product_quantity, order_status,
                               product_final_price) VALUES
  (1, 500, 10, 'A-1', 5, 'P', 0), (2, 500, 11, 'B-2', 3, 'P', 0), (3, 501, 10, 'A-1', 2, 'P', 0),
  (4, 502, 20, 'A-1', 4, 'C', 0);
INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, customer_notified, comments) VALUES
  (500, 'P', '2026-12-01 10:00:00', 0, 'Shopping App'),
  (502, 'P', '2026-12-01 10:00:00', 0, 'Shopping App'),
  (502, 'C', '2026-12-01 11:00:00', 1, 'Confirmed');
)SQL";

// Pinned as the clock in init, so the date_added written by ship, cancel and comments can be
// compared with this value exactly.
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 11, 12));

} // namespace

// Each test slot runs on a fresh shop database built by init and dropped by cleanup. m_shop and
// m_messages come from ShopFixture, and the helpers below read single values back from that
// database to check what the actions wrote.
class TestOrderActions : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    Connection &conn() { return m_shop->conn(); }
    // Returns the one value the query yields, via m_shop->scalar, as a 64-bit integer; num and
    // text are the base of every check below.
    qint64 num(const QString &sql) { return m_shop->scalar(sql).toLongLong(); }
    QString text(const QString &sql) { return m_shop->scalar(sql).toString(); }
    // Current stock of one product row, read straight from the table so it reflects writes made on
    // any connection.
    qint64 stock(int productId)
    {
        return num(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = %1").arg(productId));
    }
    // The order header's status letter, e.g. "P" pending, "S" after shipOrder, "X" after
    // cancelOrder.
    QString orderStatus(int orderId)
    {
        return text(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = %1").arg(orderId));
    }
    // The statuses of the order's lines in line order, e.g. "PP".
    QString lineStatuses(int orderId)
    {
        return text(QStringLiteral("SELECT GROUP_CONCAT(order_status ORDER BY order_item_id SEPARATOR '') FROM "
                                   "jos_vm_order_item WHERE order_id = %1")
                        .arg(orderId));
    }
    qint64 historyRows(int orderId)
    {
        // Counts every history row of the order, including the checkout row the fixture inserted,
        // so order 500 starts at 1 and order 503 at 0.
        return num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = %1").arg(orderId));
    }

    // A data module on the test database with the order standing in tblOrders,
    // its history in dbOrderStatus, and the user logged in.
    std::unique_ptr<TMainData> dataFor(int orderId, int userId)
    {
        auto data = std::make_unique<TMainData>();
        // Connects the data module to the same database the fixture created, found by its name.
        testdb::connect(*data->MyConnection, m_shop->name());
        // The user row decides staff rights in the dialog: user 7 has function 'Shop
        // Administrator' and is treated as staff, while user 8 is a 'Shopper' and is not.
        data->qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = %1").arg(userId));
        data->qryUsers->open();
        // Restricts both order datasets to the one order, so the dialog built next reads that
        // order as its current record.
        data->qryOrders->setFilterSQL(QStringLiteral("jos_vm_orders.order_id = %1").arg(orderId));
        data->qryOrders->open();
        data->dbOrderStatus->open();
        data->tblOrders->setFilterSQL(QStringLiteral("order_id = %1").arg(orderId));
        data->tblOrders->open();
        return data;
    }
    // The order detail dialog as the order list opens it for the data module's account.
    static std::unique_ptr<TdlgOrderDetail> orderDetails(TMainData &data)
    {
        // The session is built from the data module's logged-in user, which orderDetails takes
        // from qryUsers.
        const kzo::Session session(data);
        return createOrderDetails(nullptr, data, session);
    }

private Q_SLOTS:
    void init()
    {
        // Set before the fixture is built, so each test starts with the same pinned time.
        kzo::setClockForTesting(kNow);
        setUpShop(QStringLiteral("oa"), QString::fromLatin1(kFixture));
    }
    void cleanup()
    {
        // Drops the database, then clears the canned OpenDocument and dialog answers so one test's
        // answer can't reach the next test.
        tearDownShop();
        kzo::answers::set(kzo::answers::OpenDocument, {});
        kzo::answers::set(QStringLiteral("dlgOrderDetail"), {});
    }

    // ---- Who sees "Change status to Shipped" and "Cancel this order"

    void shipCancelVisibility_data()
    {
        // The inputs to shipCancelVisible. The expected column maps its optional<bool> result:
        // true becomes show, false becomes hide, and no value becomes keep, meaning the buttons
        // stay as they are.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("expected"); // show, hide, keep
        // Managers see the buttons only in the broltoshop edition and only for region 2. Region 3,
        // or the same region under tupashop, hides them.
        QTest::newRow("manager, broltoshop region 3") << "Manager"
                                                      << "broltoshop"
                                                      << "P" << 3 << "hide";
        QTest::newRow("manager, broltoshop region 2") << "Manager"
                                                      << "broltoshop"
                                                      << "P" << 2 << "show";
        QTest::newRow("warehouse admin, demo region 18") << "Warehouse Admin"
                                                         << "broltoshopdemo"
                                                         << "P" << 18 << "show";
        QTest::newRow("QOR employee, broltoshop region 11") << "QOR Employee"
                                                            << "broltoshop"
                                                            << "P" << 11 << "show";
        QTest::newRow("manager, other edition region 2") << "Manager"
                                                         << "tupashop"
                                                         << "P" << 2 << "hide";
        // A shop administrator sees the buttons in any edition and region, but only while the
        // status is "P".
        QTest::newRow("shop administrator, any region") << "Shop Administrator"
                                                        << "tupashop"
                                                        << "P" << 3 << "show";
        // Every status other than "P" hides the buttons, including lower-case "s", "S", "X" and an
        // empty status with region 0 (no order).
        QTest::newRow("shop administrator, confirmed") << "Shop Administrator"
                                                       << "broltoshop"
                                                       << "C" << 2 << "hide";
        QTest::newRow("shop administrator, emailing") << "Shop Administrator"
                                                      << "broltoshop"
                                                      << "s" << 2 << "hide";
        QTest::newRow("shop administrator, shipped") << "Shop Administrator"
                                                     << "broltoshop"
                                                     << "S" << 2 << "hide";
        QTest::newRow("shop administrator, cancelled") << "Shop Administrator"
                                                       << "broltoshop"
                                                       << "X" << 2 << "hide";
        QTest::newRow("shop administrator, no order") << "Shop Administrator"
                                                      << "broltoshop"
                                                      << "" << 0 << "hide";
        // Viewers and the two shopper roles get no answer at all, so the caller leaves the buttons
        // untouched.
        QTest::newRow("viewer") << "Viewer"
                                << "broltoshop"
                                << "P" << 2 << "keep";
        QTest::newRow("shopper") << "Shopper"
                                 << "broltoshop"
                                 << "P" << 2 << "keep";
        QTest::newRow("limited shopper") << "Limited Shopper"
                                         << "broltoshop"
                                         << "P" << 2 << "keep";
    }
    void shipCancelVisibility()
    {
        QFETCH(QString, role);
        QFETCH(QString, edition);
        QFETCH(QString, status);
        QFETCH(int, region);
        QFETCH(QString, expected);
        const std::optional<bool> v = orderactions::shipCancelVisible(role, edition, status, region);
        // Turns the three-way result into the same words as the expected column, so a failure
        // prints which of the three came back.
        QCOMPARE(v ? (*v ? QStringLiteral("show") : QStringLiteral("hide")) : QStringLiteral("keep"), expected);
    }

    // ---- Ship

    void shippingComment_data()
    {
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("expected");
        // Every comment starts with this fixed header, and its lines are separated by \r rather
        // than \n.
        const QString head = QStringLiteral("Order shipped from external warehouse\rShipping Information :\r");
        // A shipping text that is empty or only blanks becomes "Not available". The shipping part
        // always ends in \r. A blank comment is appended raw with no label, while a real comment
        // gets the "Extra comment :" label first.
        QTest::newRow("both empty") << ""
                                    << "" << head + "Not available\r";
        QTest::newRow("blank shipping, blank comment") << "  "
                                                       << " " << head + "Not available\r ";
        QTest::newRow("both given") << "UPS 1Z999"
                                    << "leave at door" << head + "UPS 1Z999\rExtra comment :\rleave at door";
        // A bar inside the shipping text is kept as typed and is not treated as a separator.
        QTest::newRow("a bar stays in the shipping text") << "DPD | 0521"
                                                          << "" << head + "DPD | 0521\r";
    }
    void shippingComment()
    {
        QFETCH(QString, shipping);
        QFETCH(QString, comment);
        QFETCH(QString, expected);
        QCOMPARE(orderactions::shippingComment(shipping, comment), expected);
    }

    void shipWritesOrderLinesAndHistory()
    {
        // Builds the comments text the way the ship flow does, so the test can check it is stored
        // unchanged.
        const QString comments = orderactions::shippingComment(QStringLiteral("UPS 1Z999"), QStringLiteral("door"));
        // Order 500 qualifies for shipping: it is pending and its xmlverstuurd is 1.
        QCOMPARE(orderactions::shipOrder(conn(), 500, comments), Outcome::Done);
        QCOMPARE(orderStatus(500), QStringLiteral("S"));
        // Both of the order's lines move to "S" along with the header.
        QCOMPARE(lineStatuses(500), QStringLiteral("SS"));
        QSqlQuery q =
            conn().exec(QStringLiteral("SELECT order_status_code, customer_notified, comments, date_added FROM "
                                       "jos_vm_order_history WHERE order_id = 500 ORDER BY "
                                       "order_status_history_id DESC LIMIT 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("S"));
        // A ship writes customer_notified 2, while a plain staff comment
        // (aCommentIsWrittenAsTyped) writes 0.
        QCOMPARE(q.value(1).toInt(), 2);
        QCOMPARE(q.value(2).toString(), comments);
        QCOMPARE(q.value(3).toDateTime(), kNow);
        QCOMPARE(stock(10), 100); // shipping leaves the stock alone
        QCOMPARE(stock(11), 50);
        // Order 501 also has a product 10 line, so this shows the line update is limited to order
        // 500.
        QCOMPARE(lineStatuses(501), QStringLiteral("P")); // other orders untouched
    }

    void shipIsRefusedUntilTheProcessorTookTheOrderOver()
    {
        // Order 501 is pending but has xmlverstuurd 0, and shipOrder refuses it with NotHandedOver
        // before writing anything.
        QCOMPARE(orderactions::shipOrder(conn(), 501, QStringLiteral("x")), Outcome::NotHandedOver);
        QCOMPARE(orderStatus(501), QStringLiteral("P"));
        QCOMPARE(lineStatuses(501), QStringLiteral("P"));
        // Not even a history row is added for the refused attempt, since the fixture gave 501
        // none.
        QCOMPARE(historyRows(501), 0);
    }

    void shipAndCancelWriteNothingOnAnOrderNoLongerPending_data()
    {
        QTest::addColumn<bool>("ship");
        QTest::addColumn<int>("order");
        // Confirmed, shipped and nonexistent orders all return NotPending from both actions. Order
        // 999 has no row, so orderStatus reads it as empty before and after.
        QTest::newRow("ship confirmed") << true << 502;
        QTest::newRow("ship shipped") << true << 503;
        QTest::newRow("ship missing") << true << 999;
        QTest::newRow("cancel confirmed") << false << 502;
        QTest::newRow("cancel shipped") << false << 503;
        QTest::newRow("cancel missing") << false << 999;
    }
    void shipAndCancelWriteNothingOnAnOrderNoLongerPending()
    {
        QFETCH(bool, ship);
        QFETCH(int, order);
        const QString before = orderStatus(order);
        const qint64 history = historyRows(order);
        const Outcome o = ship ? orderactions::shipOrder(conn(), order, QStringLiteral("x"))
                               : orderactions::cancelOrder(conn(), order);
        QCOMPARE(o, Outcome::NotPending);
        QCOMPARE(orderStatus(order), before);
        QCOMPARE(historyRows(order), history);
        // Product 20 and order 502's line belong to the confirmed region-3 order, so they would
        // change if cancel returned stock for a non-pending order.
        QCOMPARE(stock(20), 7);
        QCOMPARE(lineStatuses(502), QStringLiteral("C"));
    }

    // ---- Cancel

    void cancelReturnsTheStockOfEveryLine()
    {
        QCOMPARE(orderactions::cancelOrder(conn(), 500), Outcome::Done);
        // Each line's quantity goes back to its own product: 100 + 5 = 105 for product 10 and 50 +
        // 3 = 53 for product 11.
        QCOMPARE(stock(10), 105);
        QCOMPARE(stock(11), 53);
        QCOMPARE(stock(20), 7); // the same SKU in another region keeps its stock
        QCOMPARE(orderStatus(500), QStringLiteral("X"));
        QCOMPARE(lineStatuses(500), QStringLiteral("XX"));
        // Reads the history in insertion order: the fixture's checkout row first, then exactly one
        // new row.
        QSqlQuery q =
            conn().exec(QStringLiteral("SELECT order_status_code, customer_notified, comments, date_added FROM "
                                       "jos_vm_order_history WHERE order_id = 500 ORDER BY "
                                       "order_status_history_id"));
        QVERIFY(q.next()); // the checkout's row
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("X"));
        // A cancel is recorded with customer_notified 2, like a ship, and always with the same
        // fixed comment.
        QCOMPARE(q.value(1).toInt(), 2);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Order cancelled by external warehouse"));
        QCOMPARE(q.value(3).toDateTime(), kNow);
        QVERIFY(!q.next());
    }

    void cancelTwiceReturnsTheStockOnce()
    {
        QCOMPARE(orderactions::cancelOrder(conn(), 500), Outcome::Done);
        // The first cancel set the status to "X", so the second one no longer finds the order
        // pending and returns NotPending.
        QCOMPARE(orderactions::cancelOrder(conn(), 500), Outcome::NotPending);
        QCOMPARE(stock(10), 105);
        QCOMPARE(stock(11), 53);
        // Two rows: the checkout row plus a single cancel row, so the refused second cancel wrote
        // nothing.
        QCOMPARE(historyRows(500), 2);
    }

    void cancelReadsTheLinesAsTheyAreNow()
    {
        // A line changed since the list was read: the stock follows the table.
        m_shop->run(QStringLiteral("UPDATE jos_vm_order_item SET product_quantity = 9 WHERE order_item_id = 1"));
        QCOMPARE(orderactions::cancelOrder(conn(), 500), Outcome::Done);
        // Cancel reads the quantity from the table at the time of the cancel, so the changed
        // quantity counts: 100 + 9 = 109.
        QCOMPARE(stock(10), 109);
    }

    void aCancelThatFailsHalfwayChangesNothing()
    {
        // The trigger makes every history insert fail with SQLSTATE 45000, which is the last step
        // cancel needs in order to finish.
        m_shop->run(QStringLiteral("CREATE TRIGGER no_history BEFORE INSERT ON jos_vm_order_history FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'history is read-only';"));
        // The failure surfaces as a DbError rather than an Outcome value.
        QVERIFY_THROWS_EXCEPTION(DbError, orderactions::cancelOrder(conn(), 500));
        // The connection must not be left inside an open transaction after the throw.
        QVERIFY(!conn().inTransaction());
        // Whatever cancel wrote before the failed insert has been undone: stock, header and lines
        // are all back to their fixture values.
        QCOMPARE(stock(10), 100);
        QCOMPARE(stock(11), 50);
        QCOMPARE(orderStatus(500), QStringLiteral("P"));
        QCOMPARE(lineStatuses(500), QStringLiteral("PP"));
        // A retry once the fault is gone cancels it once.
        m_shop->run(QStringLiteral("DROP TRIGGER no_history;"));
        // Once the fault is gone the order is still pending, and the retry returns the stock
        // exactly once (105, not 110).
        QCOMPARE(orderactions::cancelOrder(conn(), 500), Outcome::Done);
        QCOMPARE(stock(10), 105);
    }

    void aShipThatFailsHalfwayChangesNothing()
    {
        m_shop->run(QStringLiteral("CREATE TRIGGER no_history BEFORE INSERT ON jos_vm_order_history FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'history is read-only';"));
        // Same setup for ship: the header and line updates are undone when its history insert
        // fails.
        QVERIFY_THROWS_EXCEPTION(DbError, orderactions::shipOrder(conn(), 500, QStringLiteral("x")));
        QCOMPARE(orderStatus(500), QStringLiteral("P"));
        QCOMPARE(lineStatuses(500), QStringLiteral("PP"));
    }

    void aFailedCancelWhoseUndoFailsNamesWhatIsLeft_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("ship") << "ship";
    }
    void aFailedCancelWhoseUndoFailsNamesWhatIsLeft()
    {
        QFETCH(QString, action);
        // Runs once for cancel and once for ship, with the same two faults set up for each.
        const bool cancel = action == QLatin1String("cancel");
        m_shop->run(QStringLiteral("CREATE TRIGGER no_history BEFORE INSERT ON jos_vm_order_history FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'history is read-only';"));
        // The second trigger makes any update that sets an order back to "P" fail, so the step
        // that would undo the header change fails too.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_orders"), QStringLiteral("UPDATE"),
                                  QStringLiteral("NEW.order_status = 'P'"));
        try {
            cancel ? orderactions::cancelOrder(conn(), 500) : orderactions::shipOrder(conn(), 500, QStringLiteral("x"));
            // Reached only if the action returned normally despite both triggers.
            QFAIL("the write should have failed");
        } catch (const DbError &e) {
            // In every case the message starts with the first fault, the refused history insert.
            QVERIFY2(e.message().startsWith(QLatin1String("history is read-only")), qPrintable(e.message()));
            // On databases that are not shopLike, a real transaction rolled the work back without
            // issuing the refused update, so the message is only the trigger text.
            if (!testdb::shopLike()) {
                // The transaction took everything back: nothing to name.
                QCOMPARE(e.message(), QStringLiteral("history is read-only"));
                QCOMPARE(orderStatus(500), QStringLiteral("P"));
                QCOMPARE(stock(10), 100);
                return;
            }
            // On shopLike databases the undo runs as separate statements and fails. The message
            // then names what may be left: for cancel the quantities of order 500 that were
            // returned (5 and 3), for ship a shipped order without history.
            const QString left = cancel
                ? QStringLiteral("Order 500 may stand as cancelled or pending, with stock given back "
                                 "(product 10: 5, product 11: 3); please check it.")
                : QStringLiteral("Order 500 may stand as shipped without its history; please "
                                 "check it.");
            // The undo's own failure must also appear in the message, through the "refused by
            // trigger" text.
            QVERIFY2(e.message().contains(left) && e.message().contains(QLatin1String("refused by trigger")),
                     qPrintable(e.message()));
        }
    }

    void twoConnectionsRacingToCancelReturnTheStockOnce()
    {
        // 30 pending orders of 2 lines each, on the two products in
        // alternating order; two clients cancel all of them at once.
        QString sql;
        // Builds 30 pending orders, numbered 1000 to 1029, in region 2.
        for (int i = 0; i < 30; ++i) {
            const int id = 1000 + i;
            sql +=
                QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, customer_note) "
                               "VALUES (%1, 8, 2, 'P', '');\n")
                    .arg(id);
            // Odd i puts product 10 first with quantity 1 and product 11 second with quantity 2;
            // even i swaps them. Over 30 orders each product therefore appears 15 times with
            // quantity 1 and 15 times with quantity 2.
            const int first = i % 2 ? 10 : 11;
            const int second = i % 2 ? 11 : 10;
            sql += QStringLiteral("INSERT INTO jos_vm_order_item (order_id, product_id, product_quantity, "
                                  "product_final_price) VALUES (%1, %2, 1, 0), (%1, %3, 2, 0);\n")
                       .arg(id)
                       .arg(first)
                       .arg(second);
        }
        m_shop->run(sql);

        // Counters shared by both threads. done counts Done results, lost counts any other
        // outcome, and errors counts DbError from connecting or cancelling.
        std::atomic<int> done{0};
        std::atomic<int> lost{0};
        std::atomic<int> errors{0};
        const QString db = m_shop->name();
        auto client = [&](int n, bool reverse) {
            // Each client uses its own named Connection, so the two cancels really run on separate
            // database sessions.
            Connection c(QStringLiteral("racer%1").arg(n));
            try {
                testdb::connect(c, db);
            } catch (const DbError &) {
                ++errors;
                return;
            }
            for (int i = 0; i < 30; ++i) {
                // Client 2 walks from 1029 down while client 1 walks up, so the two try every
                // order and cross in the middle.
                const int id = 1000 + (reverse ? 29 - i : i);
                try {
                    (orderactions::cancelOrder(c, id) == Outcome::Done ? done : lost)++;
                } catch (const DbError &) {
                    ++errors;
                }
            }
        };
        testrace::Threads threads;
        threads.start([&] { client(1, false); });
        threads.start([&] { client(2, true); });
        // The threads must finish with an empty list from join.
        QCOMPARE(threads.join(), QStringList());
        QCOMPARE(errors.load(), 0);
        // Every order is cancelled by exactly one client and refused for the other, so 30 + 30 =
        // 60 calls in total.
        QCOMPARE(done.load(), 30);
        QCOMPARE(lost.load(), 30);
        // Stock returned once per order: product 10 gets 100 + 15*1 + 15*2 = 145, product 11 gets
        // 50 + 15*2 + 15*1 = 95.
        QCOMPARE(stock(10), 100 + 15 * 1 + 15 * 2);
        QCOMPARE(stock(11), 50 + 15 * 2 + 15 * 1);
        // One history row per order: the losing cancel wrote none.
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id >= 1000")), 30);
        QCOMPARE(
            num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders WHERE order_id >= 1000 AND order_status = 'X'")),
            30);
    }

    void aCancelWaitsForAClaimInProgressAndThenLoses()
    {
        // Needs row locks held across an open transaction, which the skip message says shopLike
        // databases don't have.
        if (testdb::shopLike())
            QSKIP("MyISAM tables have no row locks and no open claims: a claim is one statement there");
        // Another client holds the claim of order 500 in an open transaction.
        Connection other(QStringLiteral("other"));
        testdb::connect(other, m_shop->name());
        // Opens a transaction on the second connection; the update below then holds order 500's
        // row until that transaction ends.
        kzo::db::Transaction otherTransaction(other);
        // The claim is a conditional update from "P" to "X" that touches exactly one row.
        QCOMPARE(other.execute(QStringLiteral("UPDATE jos_vm_orders SET order_status = 'X' WHERE order_id = 500 AND "
                                              "order_status = 'P'")),
                 qint64(1));
        // -1 means the cancel has not returned yet, 99 means it threw, and any other value is an
        // Outcome.
        std::atomic<int> outcome{-1};
        const QString db = m_shop->name();
        // Threads is built with a callback that rolls back otherTransaction.
        testrace::Threads threads([&] { otherTransaction.rollback(); });
        threads.start([&] {
            Connection c(QStringLiteral("waiting"));
            try {
                testdb::connect(c, db);
                outcome = int(orderactions::cancelOrder(c, 500));
            } catch (const DbError &) {
                outcome = 99;
            }
        });
        // After 300 ms the cancel must still be blocked on the claimed row.
        QTest::qWait(300);
        QCOMPARE(outcome.load(), -1); // still waiting for the row
        // Committing makes the "X" status final, so the waiting cancel then sees an order that is
        // no longer pending.
        otherTransaction.commit();
        QCOMPARE(threads.join(), QStringList());
        QCOMPARE(outcome.load(), int(Outcome::NotPending));
        // Neither side returned stock: the committed claim changed only the status, and the
        // waiting cancel lost.
        QCOMPARE(stock(10), 100);
    }

    // ---- Send again, comments

    void resendClearsTheSentFlag()
    {
        // Resend only clears xmlverstuurd on the given order; order 502's flag stays 1.
        orderactions::resendOrder(conn(), 500);
        QCOMPARE(num(QStringLiteral("SELECT xmlverstuurd FROM jos_vm_orders WHERE order_id = 500")), 0);
        QCOMPARE(num(QStringLiteral("SELECT xmlverstuurd FROM jos_vm_orders WHERE order_id = 502")), 1);
    }

    void aCommentIsWrittenAsTyped()
    {
        // The apostrophe and the \r must reach the table unchanged, with the status code stored as
        // passed and customer_notified 0.
        orderactions::addComment(conn(), 500, QStringLiteral("P"), QStringLiteral("O'Brien called\rtwice"));
        QSqlQuery q =
            conn().exec(QStringLiteral("SELECT order_status_code, customer_notified, comments, date_added FROM "
                                       "jos_vm_order_history WHERE order_id = 500 ORDER BY "
                                       "order_status_history_id DESC LIMIT 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("P"));
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toString(), QStringLiteral("O'Brien called\rtwice"));
        QCOMPARE(q.value(3).toDateTime(), kNow);
    }

    // ---- The order detail dialog

    void detailDialogShowsTheOrder()
    {
        // Order 500 opened as user 8, a shopper, so the staff-only parts below must be hidden.
        auto data = dataFor(500, 8);
        auto dlg = orderDetails(*data);
        QCOMPARE(testui::child<QLineEdit>(dlg, "edtCustomerRef")->text(), QStringLiteral("REF-500"));
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "memCustomerNote")->toPlainText(),
                 QStringLiteral("to the warehouse"));
        // The stored \r line break is shown as \n in the edit.
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "memDeliveryInstr")->toPlainText(),
                 QStringLiteral("line one\nline two"));
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "memPersonalMsg")->toPlainText(), QStringLiteral("Happy birthday"));
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "memSenderComment")->toPlainText(), QStringLiteral("From us"));
        auto *historyView = testui::child<QTableView>(dlg, "HistoryView");
        QAbstractItemModel *h = historyView->model();
        // Order 500 has only the fixture's checkout row.
        QCOMPARE(h->rowCount(), 1);
        QCOMPARE(h->headerData(0, Qt::Horizontal).toString(), QStringLiteral("date"));
        // The date and time stand on one line (the cell's text keeps a few
        // pixels of margin on either side).
        const QString added = h->data(h->index(0, 0)).toString();
        QVERIFY(added.contains(QStringLiteral("2026")));
        // The 8 pixels allow for the cell margin on both sides, so the date and time must fit the
        // first column without wrapping.
        QVERIFY2(historyView->fontMetrics().horizontalAdvance(added) + 8 <= historyView->columnWidth(0),
                 qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(added).arg(historyView->columnWidth(0))));
        // The status column shows the name "Pending" instead of the stored code "P".
        QCOMPARE(h->data(h->index(0, 1)).toString(), QStringLiteral("Pending"));
        QCOMPARE(h->data(h->index(0, 2)).toString(), QStringLiteral("Shopping App"));
        // Not staff: no comment field, nothing editable.
        QVERIFY(testui::child<QPlainTextEdit>(dlg, "cxMemo1")->isHidden());
        QVERIFY(testui::child<kzo::ThemedButton>(dlg, "btnComment")->isHidden());
        QVERIFY(testui::child<QPlainTextEdit>(dlg, "memDeliveryInstr")->isReadOnly());
        // Order 500's transport is NULL, so there is no carrier label and no tracking link.
        QVERIFY(testui::child<QLabel>(dlg, "lblShipped")->isHidden());
        QVERIFY(testui::child<QLabel>(dlg, "URLLabel")->isHidden());
    }

    void carrierAndTrackingLink_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("shipped"); // empty: hidden
        QTest::addColumn<bool>("link");
        // Transport "ups" gives the label "UPS" and the tracking link. Other carriers get only the
        // label. "ups " keeps its trailing blank in the label and loses the link. A blank or empty
        // transport hides the label.
        QTest::newRow("ups in lower case") << "ups"
                                           << "Shipped via : UPS" << true;
        QTest::newRow("other carrier") << "dpd"
                                       << "Shipped via : DPD" << false;
        QTest::newRow("ups with a blank") << "ups "
                                          << "Shipped via : UPS " << false;
        QTest::newRow("blank") << "  "
                               << "" << false;
        QTest::newRow("none") << ""
                              << "" << false;
    }
    void carrierAndTrackingLink()
    {
        QFETCH(QString, transport);
        QFETCH(QString, shipped);
        QFETCH(bool, link);
        QSqlQuery q(conn().database());
        // A bound value stores the blanks exactly as given, and it is written before dataFor so
        // the dialog reads the new transport.
        q.prepare(QStringLiteral("UPDATE jos_vm_orders SET transport = ? WHERE order_id = 502"));
        q.addBindValue(transport);
        QVERIFY(q.exec());
        auto data = dataFor(502, 8);
        auto dlg = orderDetails(*data);
        QCOMPARE(!testui::child<QLabel>(dlg, "lblShipped")->isHidden(), !shipped.isEmpty());
        if (!shipped.isEmpty())
            QCOMPARE(testui::child<QLabel>(dlg, "lblShipped")->text(), shipped);
        QCOMPARE(!testui::child<QLabel>(dlg, "URLLabel")->isHidden(), link);
    }

    void trackingLinkOpensTheCarriersPage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "www.ups.example"
                              << "https://www.ups.example/WebTracking/track?loc=nl_BE&WT.svl=PriNav";
        QTest::newRow("base address") << "http://track.example/"
                                      << "http://track.example/WebTracking/track?loc=nl_BE&WT.svl=PriNav";
    }
    void trackingLinkOpensTheCarriersPage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("kzo.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes a settings file with the tracking entry for ups, and KZO_INI points the program
        // at it before the dialog is built.
        f.write("[tracking]\nups=" + setting.toUtf8() + "\n");
        f.close();
        qputenv("KZO_INI", QFile::encodeName(ini));
        QStringList opened;
        // The canned OpenDocument answer records each URL instead of opening it, and reports
        // success.
        kzo::answers::set(kzo::answers::OpenDocument, kzo::answers::byText([&](const QString &u) {
                              opened << u;
                              return true;
                          }));
        auto data = dataFor(502, 8);
        auto dlg = orderDetails(*data);
        // Clicks the tracking link directly on order 502, whose transport "ups" makes the link
        // show.
        dlg->URLLabelClick();
        QCOMPARE(opened, QStringList{url});
        // A successful open shows no message to the user.
        QVERIFY(m_messages.isEmpty());
        qunsetenv("KZO_INI");
    }

    void trackingLinkWithoutHostSaysWhatIsMissing()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("kzo.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This settings file has no [tracking] section at all.
        f.write("[hosts]\nmain=localhost\n");
        f.close();
        qputenv("KZO_INI", QFile::encodeName(ini));
        bool launched = false;
        kzo::answers::set(kzo::answers::OpenDocument,
                          kzo::answers::byText([&](const QString &) { return launched = true; }));
        auto data = dataFor(502, 8);
        auto dlg = orderDetails(*data);
        dlg->URLLabelClick();
        QVERIFY(!launched);
        // Exactly one message, and it names both the missing section and the missing key.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QLatin1String("[tracking]")));
        QVERIFY(m_messages.first().contains(QLatin1String("ups")));
        qunsetenv("KZO_INI");
    }

    void staffComments_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("targetOrder"); // 0: nothing written
        QTest::addColumn<QString>("status");
        // Each row's expected status matches the order's own status in the fixture. For 500 and
        // 502 this is also their last history row; 503 has no history, so only its order status
        // applies.
        QTest::newRow("last history row pending") << 500 << "called the customer" << 500 << "P";
        QTest::newRow("last history row confirmed") << 502 << "picked" << 502 << "C";
        QTest::newRow("order without history") << 503 << "no history yet" << 503 << "S";
        // A comment of only blanks and newlines is refused with one message, and targetOrder 0
        // marks that nothing may be written.
        QTest::newRow("empty comment") << 500 << "  \n " << 0 << "";
    }
    void staffComments()
    {
        QFETCH(int, order);
        QFETCH(QString, typed);
        QFETCH(int, targetOrder);
        QFETCH(QString, status);
        // Opened as user 7, who counts as staff, so the comment field and its button must be
        // visible.
        auto data = dataFor(order, 7);
        const qint64 before = num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history"));
        auto dlg = orderDetails(*data);
        QVERIFY(!testui::child<QPlainTextEdit>(dlg, "cxMemo1")->isHidden());
        QVERIFY(!testui::child<kzo::ThemedButton>(dlg, "btnComment")->isHidden());
        // The history rows shown before adding, used to check that the grid refreshes after the
        // add.
        const int shown = testui::child<QTableView>(dlg, "HistoryView")->model()->rowCount();
        testui::child<QPlainTextEdit>(dlg, "cxMemo1")->setPlainText(typed);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnComment"), Qt::LeftButton);
        if (targetOrder == 0) {
            QCOMPARE(m_messages, QStringList{QStringLiteral("Empty comments will not be added.")});
            QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")), before);
            return;
        }
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")), before + 1);
        QSqlQuery q = conn().exec(QStringLiteral("SELECT order_id, order_status_code, customer_notified, comments FROM "
                                                 "jos_vm_order_history ORDER BY order_status_history_id DESC LIMIT 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), targetOrder);
        QCOMPARE(q.value(1).toString(), status);
        // A staff comment is always stored with customer_notified 0.
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toString(), typed);
        // After a successful add the field is emptied, ready for the next comment.
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "cxMemo1")->toPlainText(), QString());
        QCOMPARE(testui::child<QTableView>(dlg, "HistoryView")->model()->rowCount(), shown + 1); // shown at once
        // No history row may be written with order_id 0.
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = 0")), 0);
    }

    // "OK / Close" is the dialog's one button, default and cancel button at
    // once: Escape closes as it does and stores the delivery instructions
    // typed; a status comment typed and not added is dropped only when the
    // user says so.
    void escapeClosesAsOKDoes_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("comment");
        // Whether the answer to the "close without adding" question is yes, which drops the
        // comment.
        QTest::addColumn<bool>("dropComment"); // the answer to the question
        QTest::newRow("delivery instructions typed") << QStringLiteral("back door") << QString() << false;
        QTest::newRow("comment typed, kept") << QString() << QStringLiteral("call first") << false;
        QTest::newRow("comment typed, dropped") << QString() << QStringLiteral("call first") << true;
        QTest::newRow("both typed, comment kept") << QStringLiteral("back door") << QStringLiteral("call") << false;
    }
    void escapeClosesAsOKDoes()
    {
        QFETCH(QString, delivery);
        QFETCH(QString, comment);
        QFETCH(bool, dropComment);
        QStringList questions;
        // Records each question with the button that has focus, and answers with dropComment.
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([&](const QString &text, bool focusNo) {
                              questions << text + (focusNo ? QStringLiteral(" [No]") : QStringLiteral(" [Yes]"));
                              return dropComment;
                          }));
        // Order 501 is pending with xmlverstuurd 0, and user 7 is staff, so both the delivery
        // instructions and the comment field can be edited.
        auto data = dataFor(501, 7);
        const qint64 history = num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history"));
        auto dlg = orderDetails(*data);
        // Shown and made active so the clicks and Escape below go to real focus.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        auto typeInto = [&](const char *memo, const QString &typed) {
            auto *edit = testui::child<QPlainTextEdit>(dlg, memo);
            // Clicking the viewport gives the edit focus before typing, as a user would.
            QTest::mouseClick(edit->viewport(), Qt::LeftButton);
            QTest::keyClicks(edit, typed);
        };
        if (!delivery.isEmpty())
            typeInto("memDeliveryInstr", delivery);
        if (!comment.isEmpty())
            typeInto("cxMemo1", comment);
        // Escape goes to whichever widget holds focus at that moment, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        // The dialog stays open only when a comment was typed and the user chose to keep it.
        const bool kept = !comment.isEmpty() && !dropComment;
        // The question is asked only when a comment is pending, and with No as the focused button.
        QCOMPARE(questions,
                 comment.isEmpty() ? QStringList{}
                                   : QStringList{QStringLiteral("The new status comment has not been "
                                                                "added. Close without adding it ? [No]")});
        QCOMPARE(dlg->isVisible(), kept);
        // Escape never adds the pending comment to the history.
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")), history);
        if (kept) {
            // The text stays for "Add comment"; nothing is stored yet.
            QCOMPARE(testui::child<QPlainTextEdit>(dlg, "cxMemo1")->toPlainText(), comment);
            QCOMPARE(text(QStringLiteral("SELECT deliveryinstr FROM jos_vm_orders WHERE order_id = 501")), QString());
            // Clicking "Add comment" then stores it, and a second Escape closes the dialog without
            // asking again.
            QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnComment"), Qt::LeftButton);
            QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")), history + 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!dlg->isVisible());
        }
        // Closing with Escape still counts as Accepted, just as OK does.
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // orderChanged reports only the delivery instructions edit; a comment does not count.
        QCOMPARE(dlg->orderChanged(), !delivery.isEmpty());
        // Typed delivery instructions are stored on close, and the fixture's empty value stays
        // when nothing was typed.
        QCOMPARE(text(QStringLiteral("SELECT deliveryinstr FROM jos_vm_orders WHERE order_id = 501")), delivery);
    }

    void deliveryInstructionsEditableWhilePendingAndNotSent_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("editable");
        // Only staff (user 7) on order 501, which is pending and has xmlverstuurd 0, may edit;
        // every other order or user gets a read-only field.
        QTest::newRow("pending, not sent on: staff") << 501 << 7 << true;
        QTest::newRow("pending, not sent on: shopper") << 501 << 8 << false;
        QTest::newRow("pending, sent on") << 500 << 7 << false;
        QTest::newRow("confirmed") << 502 << 7 << false;
        QTest::newRow("shipped") << 503 << 7 << false;
    }
    void deliveryInstructionsEditableWhilePendingAndNotSent()
    {
        QFETCH(int, order);
        QFETCH(int, user);
        QFETCH(bool, editable);
        auto data = dataFor(order, user);
        auto dlg = orderDetails(*data);
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "memDeliveryInstr")->isReadOnly(), !editable);
    }

    void staffEditsOfTheDeliveryInstructionsAreStored()
    {
        {
            // OK stores it.
            auto data = dataFor(501, 7);
            auto dlg = orderDetails(*data);
            testui::child<QPlainTextEdit>(dlg, "memDeliveryInstr")
                ->setPlainText(QStringLiteral("line one\nline two\nback door"));
            testui::child<kzo::ThemedButton>(dlg, "btnOK")->click();
            QVERIFY(dlg->orderChanged());
            // Newlines from the edit are stored as \r, the same form the fixture uses.
            QCOMPARE(text(QStringLiteral("SELECT deliveryinstr FROM jos_vm_orders WHERE order_id = 501")),
                     QStringLiteral("line one\rline two\rback door"));
        }
        {
            // Sent on while the dialog was open: nothing is changed, and the user is told.
            auto data = dataFor(501, 7);
            auto dlg = orderDetails(*data);
            testui::child<QPlainTextEdit>(dlg, "memDeliveryInstr")->setPlainText(QStringLiteral("too late"));
            // Another write sets xmlverstuurd after the dialog was opened, so the check at OK time
            // must refuse the save.
            m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET xmlverstuurd = 1 WHERE order_id = 501"));
            // Clears the messages so the count below covers only this OK.
            m_messages.clear();
            testui::child<kzo::ThemedButton>(dlg, "btnOK")->click();
            QVERIFY(!dlg->orderChanged());
            QCOMPARE(m_messages.size(), 1);
            // The refused save leaves the text stored by the first block.
            QCOMPARE(text(QStringLiteral("SELECT deliveryinstr FROM jos_vm_orders WHERE order_id = 501")),
                     QStringLiteral("line one\rline two\rback door"));
        }

        // Unchanged text writes nothing.
        m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET deliveryinstr = 'a\\rb' WHERE order_id = 502"));
        auto data2 = dataFor(502, 7);
        auto dlg2 = orderDetails(*data2);
        QStringList sent;
        // Records every statement sent on the data module's connection from here on.
        data2->MyConnection->setStatementObserver([&](const QString &s) { sent << s; });
        dlg2->accept();
        QVERIFY(!dlg2->orderChanged());
        // Accepting without an edit sends no UPDATE at all.
        QVERIFY(sent.filter(QStringLiteral("UPDATE")).isEmpty());
    }

    // ---- The shipping confirmation dialog

    void shippingConfirmationAnswers()
    {
        // Built with no parent widget.
        auto dlg = createShippingConfirmation(nullptr);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Confirm Shipment, shipping information"));
        // Newlines typed in the shipping memo come back as \r, while the bar is kept as text.
        testui::child<QPlainTextEdit>(dlg, "ShipMemo")->setPlainText(QStringLiteral("UPS | 1Z\nsecond"));
        testui::child<QPlainTextEdit>(dlg, "CommentMemo")->setPlainText(QStringLiteral("note"));
        const ShippingConfirmation ok = dlg->answer(QDialog::Accepted);
        QVERIFY(ok.confirmed);
        QCOMPARE(ok.shippingText, QStringLiteral("UPS | 1Z\rsecond"));
        QCOMPARE(ok.comment, QStringLiteral("note"));
        // A Rejected answer is unconfirmed and carries no shipping text, even though the memo
        // still holds text.
        const ShippingConfirmation cancelled = dlg->answer(QDialog::Rejected);
        QVERIFY(!cancelled.confirmed);
        QVERIFY(cancelled.shippingText.isEmpty());
    }
};

// Creates the application object the dialog tests need and runs every slot of the class.
QTEST_MAIN(TestOrderActions)
#include "tst_orderactions.moc"
