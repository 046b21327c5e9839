// Ship and cancel on orders of 1 and of 30 lines: the rows they write, and
// what they cost in statements and exchanges with the server, which must
// not grow with the number of lines; the shipping confirmation when the
// database refuses what was typed.
#include "common/racethreads.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/transaction.h"
#include "ordering/orderrules.h"
#include "ordering/orders.h"

#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <memory>

using kzo::db::Connection;
using orderactions::Outcome;

namespace {

const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 11, 12));
constexpr int kFirstProduct = 100;
constexpr int kProducts = 30;
// Order ids, in rising order; ordersBefore lists them the same way and orders() sorts by order_id,
// so 600 is row 0 and 601 is row 1 of orders(). Order 613 has no constant of its own: it is
// written kNotHandedOver + 10.
constexpr int kOneLine = 600;
constexpr int kThirtyLines = 601;
constexpr int kOther = 602; // another pending order on the same products
// Orders 603 and 613 differ from the first three only in their emailversturen and xmlverstuurd
// flags. The cost test expects shipping either of them to give NotHandedOver.
constexpr int kNotHandedOver = 603;

// Each product starts at 1000 plus its id, e.g. 1104 for product 104. No two products start alike,
// so a quantity returned to the wrong product shows up when every product's stock is compared.
int initialStock(int product)
{
    return 1000 + product;
}

// One order line of the fixture. The same list feeds the inserted rows, the expected stock and
// lineCount, so the three agree by construction.
struct Line
{
    int order;
    int product;
    int quantity;
};

// The 30-line order names product 100 twice (lines 1 and 30), and its
// lines are not in product order.
QList<Line> fixtureLines()
{
    // The 1-line order: product 104, quantity 3.
    QList<Line> lines{{kOneLine, kFirstProduct + 4, 3}};
    // k runs from 0 to 28, and (k * 7) % 29 visits each residue 0..28 once because 7 and 29 share
    // no factor. Products 100..128 therefore each appear once, out of product order, with
    // quantities 1..29. For example, k = 1 gives product 107 and k = 5 gives 35 % 29 = 6, product
    // 106. Product 129 is not on this order.
    for (int k = 0; k < kProducts - 1; ++k)
        lines.append({kThirtyLines, kFirstProduct + (k * 7) % (kProducts - 1), k + 1});
    // The thirtieth line names product 100 again; k = 0 already put it on the order with quantity
    // 1. A cancel must return 1 + 11 = 12 units for it.
    lines.append({kThirtyLines, kFirstProduct, 11});
    // Order 602 holds products 100 and 104, the two rows whose locks the deadlock test crosses. A
    // cancel of 602 gives back 2 and 5 units.
    lines.append({kOther, kFirstProduct, 2});
    lines.append({kOther, kFirstProduct + 4, 5});
    // One line on product 101 each for orders 603 and 613. fixtureSql adds 29 more lines to 603,
    // so that order names product 101 twice.
    for (int o = 0; o < 2; ++o)
        lines.append({kNotHandedOver + o * 10, kFirstProduct + 1, 1});
    return lines;
}

QString fixtureSql()
{
    // Two users: 7 is the one the screen tests log in as, and 8 owns every order.
    QString sql = QStringLiteral(
        "INSERT INTO jos_country (country_id, country_name) VALUES (2, 'Belgium');\n"
        "INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (2, 'N');\n"
        "INSERT INTO jos_users (id, username, name, `function`, usertype, country_id, more_country) VALUES "
        "(7, 'anna', 'Anna Admin', 'Shop Administrator', 'Registered', 0, '0'), "
        "(8, 'bob', 'Bob Buyer', 'Shopper', 'Registered', 2, '0');\n");
    QStringList products;
    // One published, active row per product in country 2, with its stock taken from initialStock.
    for (int p = kFirstProduct; p < kFirstProduct + kProducts; ++p)
        products << QStringLiteral("(%1, 'S-%1', 2, 'Product %1', %2, 'Y', 1)").arg(p).arg(initialStock(p));
    sql += QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, "
                          "product_in_stock, product_publish, active) VALUES ")
        + products.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    // 613: the 1-line order not yet taken over, 603 its 30-line twin.
    sql += QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, emailversturen, "
                          "xmlverstuurd, cdate, customer_note) VALUES (%1, 8, 2, 'P', 0, 1, 1700000000, ''), "
                          "(%2, 8, 2, 'P', 0, 1, 1700000000, ''), (%3, 8, 2, 'P', 0, 1, 1700000000, ''), "
                          "(%4, 8, 2, 'P', 1, 0, 1700000000, ''), (%5, 8, 2, 'P', 1, 0, 1700000000, '');\n")
               .arg(kOneLine)
               .arg(kThirtyLines)
               .arg(kOther)
               .arg(kNotHandedOver)
               .arg(kNotHandedOver + 10);
    // Every line starts pending ('P') at price 0. Insertion order sets order_item_id, which
    // orders() and lines() sort by.
    QStringList items;
    for (const Line &l : fixtureLines())
        items << QStringLiteral("(%1, %2, 'S-%2', %3, 'P', 0)").arg(l.order).arg(l.product).arg(l.quantity);
    sql += QStringLiteral("INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, product_quantity, "
                          "order_status, product_final_price) VALUES ")
        + items.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    // 29 lines more for the twin not handed over: 30 in all.
    QStringList more;
    // Starting k at 1 gives products 101..129 at quantity 1, for order 603 only. lineCount adds
    // these same 29 lines.
    for (int k = 1; k < kProducts; ++k)
        more << QStringLiteral("(%1, %2, 'S-%2', 1, 'P', 0)").arg(kNotHandedOver).arg(kFirstProduct + k);
    sql += QStringLiteral("INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, product_quantity, "
                          "order_status, product_final_price) VALUES ")
        + more.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    // Only orders 600 and 601 start with a history row. Order 602 has none, so the deadlock test
    // can expect exactly one afterwards.
    sql += QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                          "customer_notified, comments) VALUES (%1, 'P', '2026-12-01 10:00:00', 0, 'Shopping App'), "
                          "(%2, 'P', '2026-12-01 10:00:00', 0, 'Shopping App');\n")
               .arg(kOneLine)
               .arg(kThirtyLines);
    return sql;
}

// Passed to shipOrder as the comment and expected verbatim in the history row, carriage returns
// included.
const QString kShipComment = QStringLiteral("Order shipped from external warehouse\rShipping Information :\rUPS 1Z\r");
const QString kCancelComment = QStringLiteral("Order cancelled by external warehouse");

} // namespace

// Each test function and each data row runs on a shop rebuilt from fixtureSql. The helpers read
// the tables back as sorted strings, so a whole table can be compared at once.
class TestShipCancel : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    Connection &conn() { return m_shop->conn(); }

    // Returns the first column of every result row as text, in the query's order. The comparisons
    // rely on each query's ORDER BY.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = conn().exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Every product's stock, "id:stock".
    QStringList stock()
    {
        return rows(QStringLiteral("SELECT CONCAT(product_id, ':', product_in_stock) FROM jos_vm_product ORDER BY "
                                   "product_id"));
    }
    // Every order with the statuses of its lines in line order, "id:P:PPP".
    QStringList orders()
    {
        // The correlated GROUP_CONCAT strings the line statuses together in order_item_id order,
        // e.g. 600:S:S. IFNULL turns an order without lines into id:P: rather than a NULL that
        // would blank the whole CONCAT.
        return rows(QStringLiteral("SELECT CONCAT(o.order_id, ':', o.order_status, ':', IFNULL((SELECT "
                                   "GROUP_CONCAT(i.order_status ORDER BY i.order_item_id SEPARATOR '') FROM "
                                   "jos_vm_order_item i WHERE i.order_id = o.order_id), '')) FROM jos_vm_orders o "
                                   "ORDER BY o.order_id"));
    }
    // Every history row, "order:code:notified:date:comments".
    QStringList history()
    {
        // CONCAT_WS joins the fields with colons. The time prints with dots so that its own
        // separators don't read as field boundaries.
        return rows(QStringLiteral("SELECT CONCAT_WS(':', order_id, order_status_code, customer_notified, "
                                   "DATE_FORMAT(date_added, '%Y-%m-%d %H.%i.%s'), comments) FROM jos_vm_order_history "
                                   "ORDER BY order_status_history_id"));
    }
    // The lines of one order, "product:quantity" in line order.
    QStringList lines()
    {
        // Covers every line of every order as order:product:sku:quantity, not just one order.
        // rowsWritten compares it before and after to show that an action leaves products and
        // quantities untouched.
        return rows(QStringLiteral("SELECT CONCAT_WS(':', order_id, product_id, order_item_sku, product_quantity) FROM "
                                   "jos_vm_order_item ORDER BY order_item_id"));
    }

    // Counts fixtureLines for the order and adds the 29 extra lines only 603 has. So 600 gives 1,
    // 601 gives 30, 602 gives 2, 603 gives 30 and 613 gives 1.
    static int lineCount(int order)
    {
        int n = order == kNotHandedOver ? kProducts - 1 : 0;
        for (const Line &l : fixtureLines())
            n += l.order == order ? 1 : 0;
        return n;
    }
    // An order standing at `status` with all its lines.
    static QString orderRow(int order, QChar status)
    {
        // For example, orderRow(601, 'S') is 601:S followed by thirty S characters: the order and
        // every one of its lines at that status.
        return QStringLiteral("%1:%2:%3").arg(order).arg(status).arg(QString(lineCount(order), status));
    }
    // All five orders pending, in the order_id order that orders() returns.
    static QStringList ordersBefore()
    {
        QStringList out;
        for (int o : {kOneLine, kThirtyLines, kOther, kNotHandedOver, kNotHandedOver + 10})
            out << orderRow(o, QLatin1Char('P'));
        return out;
    }

    // Any action other than ship is taken as a cancel.
    Outcome act(const QString &action, int order)
    {
        if (action == QLatin1String("ship")) {
            // As the orders screen does it: the state read first, then the action.
            orderactions::readOrderState(conn(), order);
            return orderactions::shipOrder(conn(), order, kShipComment);
        }
        return orderactions::cancelOrder(conn(), order);
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test function and data row: a fresh shop from fixtureSql, with the
        // clock fixed so that history dates can be compared exactly.
        setUpShop(QStringLiteral("sc"), fixtureSql());
        kzo::setClockForTesting(kNow);
    }
    void cleanup()
    {
        // Clears every dialog answer before the shop goes; some answers capture locals of the test
        // that set them.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        tearDownShop();
    }

    // ---- The rows written

    void rowsWritten_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("order");
        QTest::newRow("ship, 1 line") << "ship" << kOneLine;
        QTest::newRow("ship, 30 lines") << "ship" << kThirtyLines;
        QTest::newRow("cancel, 1 line") << "cancel" << kOneLine;
        QTest::newRow("cancel, 30 lines, one product on two lines") << "cancel" << kThirtyLines;
    }
    void rowsWritten()
    {
        QFETCH(QString, action);
        QFETCH(int, order);
        const bool ship = action == QLatin1String("ship");
        const QStringList linesBefore = lines();
        const QStringList historyBefore = history();
        // Confirms the starting state, so that a leftover from another row can't pass as this
        // action's effect.
        QCOMPARE(orders(), ordersBefore());

        QCOMPARE(act(action, order), Outcome::Done);

        // Stock: shipping leaves it; a cancel gives back each line's quantity.
        QHash<int, int> expectedStock;
        for (int p = kFirstProduct; p < kFirstProduct + kProducts; ++p)
            expectedStock.insert(p, initialStock(p));
        // Only a cancel moves stock. For order 601, product 100 goes from 1100 to 1112 (1 + 11
        // from its two lines). For order 600, product 104 goes from 1104 to 1107.
        if (!ship)
            for (const Line &l : fixtureLines())
                if (l.order == order)
                    expectedStock[l.product] += l.quantity;
        QStringList expected;
        // Every product is listed, so a return written to a product that isn't on the order also
        // fails.
        for (int p = kFirstProduct; p < kFirstProduct + kProducts; ++p)
            expected << QStringLiteral("%1:%2").arg(p).arg(expectedStock.value(p));
        QCOMPARE(stock(), expected);

        // The order and its lines read the new status; other orders keep theirs.
        QStringList expectedOrders = ordersBefore();
        // Only 600 and 601 are acted on here; they are rows 0 and 1 of orders().
        const int at = order == kOneLine ? 0 : 1;
        // Shipping gives S and cancelling gives X, to the order and to every one of its lines.
        expectedOrders[at] = orderRow(order, ship ? QLatin1Char('S') : QLatin1Char('X'));
        QCOMPARE(orders(), expectedOrders);
        // Product, SKU and quantity of every line stay as they were; only statuses change.
        QCOMPARE(lines(), linesBefore);

        // One history row.
        QCOMPARE(history(),
                 historyBefore
                     + QStringList{QStringLiteral("%1:%2:2:2026-12-12 10.11.12:%3")
                                       .arg(order)
                                       .arg(ship ? QStringLiteral("S") : QStringLiteral("X"),
                                            ship ? kShipComment : kCancelComment)});

        // Done once: a second time writes nothing.
        const QStringList stockAfter = stock();
        // The new history row expected just above carries notified flag 2, the action's code and
        // its comment. The second call must find the order no longer pending, return NotPending,
        // and leave stock, orders and history exactly as snapshotted here.
        const QStringList historyAfter = history();
        QCOMPARE(act(action, order), Outcome::NotPending);
        QCOMPARE(stock(), stockAfter);
        QCOMPARE(orders(), expectedOrders);
        QCOMPARE(history(), historyAfter);
    }

    void aCancelEndedByADeadlockIsRunAgain()
    {
        // Skipped on shopLike databases, where whole-table locks leave no row deadlock to provoke.
        if (testdb::shopLike())
            QSKIP("MyISAM tables lock whole tables: no deadlocks between rows");
        // Another client, with much written already, holds product 104 and
        // then asks for product 100, which the cancel of order 602 (products
        // 100 and 104) holds while it waits for 104: the server ends the
        // cancel, the lighter of the two.
        Connection other(QStringLiteral("other"));
        // A second connection to the same shop database, separate from the test's own.
        testdb::connect(other, m_shop->name());
        // Its transaction keeps every row it writes locked until commit or rollback.
        kzo::db::Transaction otherTransaction(other);
        // 2000 history rows make this transaction the one with much more written. Per the comment
        // above, that is why the server ends the cancel rather than this transaction.
        other.execute(QStringLiteral("INSERT INTO jos_vm_order_history (order_id, comments) SELECT 9999, 'load' FROM "
                                     "seq_1_to_2000"));
        // Takes the lock on product 104's row before the cancel starts.
        other.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + 1 WHERE "
                                     "product_id = 104"));
        // -1 means the cancel has not returned yet. 99 marks a DbError, whose message is kept for
        // the failure text.
        std::atomic<int> outcome{-1};
        QString error;
        const QString db = m_shop->name();
        testrace::Threads threads([&] { otherTransaction.rollback(); });
        threads.start([&] {
            // The connection is created and connected inside the thread that uses it.
            Connection c(QStringLiteral("cancelling"));
            try {
                testdb::connect(c, db);
                // Cancelling order 602 needs rows 100 and 104: it gets 100, then blocks on 104.
                outcome = int(orderactions::cancelOrder(c, kOther));
            } catch (const kzo::db::DbError &e) {
                error = e.message();
                outcome = 99;
            }
        });
        // After 400 ms the cancel must still be blocked behind the lock on 104.
        QTest::qWait(400);
        QCOMPARE(outcome.load(), -1); // waiting for product 104
        // Now the other client waits on 100, which the cancel holds, while the cancel waits on
        // 104: a deadlock. The server breaks it by ending the cancel's transaction, so Done can
        // only come from the cancel running again.
        other.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + 1 WHERE "
                                     "product_id = 100"));
        QTest::qWait(200);
        // The commit releases 104, so the repeated cancel can finish.
        otherTransaction.commit();
        // join is expected to report nothing.
        QCOMPARE(threads.join(), QStringList());
        QVERIFY2(outcome.load() == int(Outcome::Done), qPrintable(error));
        // Product 100: 1100 + 1 from the other client + 2 from the cancel = 1103. Product 104:
        // 1104 + 1 + 5 = 1110. Both writers' changes survive, and the cancel's quantities count
        // once.
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = 100"))
                     .toInt(),
                 initialStock(100) + 1 + 2);
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = 104"))
                     .toInt(),
                 initialStock(104) + 1 + 5);
        // Exactly one history row for 602, which started with none: the ended attempt left nothing
        // behind.
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = %1").arg(kOther))
                .toInt(),
            1);
    }

    // ---- The shipping confirmation

    void aRefusedShipmentKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("serverRefuses"); // a trigger refuses the comment as too long
        QTest::addColumn<QString>("field");      // the field named; empty: shipped
        // 70000 characters, more than either field takes.
        const QString tooLong(70000, QLatin1Char('x'));
        // Holds a character above U+FFFF, four bytes in UTF-8. On shopLike databases it is refused
        // and the field is named; elsewhere the order ships.
        const QString emoji = QStringLiteral("Leave at the door \U0001F4E6");
        QTest::newRow("shipping text too long") << tooLong << "" << false << "Shipping information";
        QTest::newRow("extra comment too long") << "UPS 1Z" << tooLong << false << "Extra comments";
        QTest::newRow("a 4-byte character in the shipping text")
            << emoji << "" << false << (testdb::shopLike() ? "Shipping information" : "");
        QTest::newRow("a 4-byte character in the extra comment")
            << "UPS 1Z" << emoji << false << (testdb::shopLike() ? "Extra comments" : "");
        // A short text; the trigger created below refuses every history insert as too long.
        QTest::newRow("refused by the server") << "UPS 1Z"
                                               << "door" << true << "Shipping information";
    }
    void aRefusedShipmentKeepsTheDialogOpen()
    {
        QFETCH(QString, shipping);
        QFETCH(QString, comment);
        QFETCH(bool, serverRefuses);
        QFETCH(QString, field);
        // SQLSTATE 22001 with error 1406 is the server's own data-too-long error. The trigger
        // raises it on any history insert, so the refusal comes from the database, not from the
        // dialog.
        if (serverRefuses)
            m_shop->run(QStringLiteral("CREATE TRIGGER too_long BEFORE INSERT ON jos_vm_order_history FOR EACH ROW "
                                       "SIGNAL SQLSTATE '22001' SET MESSAGE_TEXT = 'Data too long for column "
                                       "''comments'' at row 1', MYSQL_ERRNO = 1406"));
        // Logs in as user 7 and builds the orders screen on the data module, as the program does.
        TMainForm &form = openMainForm(QStringLiteral("broltoshop"), 0);
        m_data->qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = 7"));
        m_data->qryUsers->open();
        m_data->dbParameters->open();
        TfrmOrders screen(*m_data, form.session());
        screen.Initialize();
        // Makes order 601 the current row, the one the ship button acts on.
        QVERIFY(m_data->qryOrders->locate(QStringLiteral("order_id"), kThirtyLines));
        QVERIFY(!testui::child<kzo::ThemedButton>(screen, "btnShip")->isHidden());

        bool stayedOpen = false;
        QString kept;
        // Answers the shipping confirmation: it types both texts and clicks confirm. A non-zero
        // result means the dialog closed, and that result is returned. Zero means it stayed open;
        // the texts still shown are then kept and the dialog is cancelled.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgShippingconfirmation *>(d);
                              testui::child<QPlainTextEdit>(dlg, "ShipMemo")->setPlainText(shipping);
                              testui::child<QPlainTextEdit>(dlg, "CommentMemo")->setPlainText(comment);
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnConfirm"), Qt::LeftButton);
                              if (dlg->result() != 0)
                                  return dlg->result();
                              stayedOpen = true;
                              kept = testui::child<QPlainTextEdit>(dlg, "ShipMemo")->toPlainText() + QLatin1Char('|')
                                  + testui::child<QPlainTextEdit>(dlg, "CommentMemo")->toPlainText();
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnCancel"), Qt::LeftButton);
                              return dlg->result();
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(screen, "btnShip"), Qt::LeftButton);

        // An empty field means the order should ship with no message. Its history comment must
        // equal what shippingComment builds from the two texts.
        if (field.isEmpty()) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            QVERIFY(!stayedOpen);
            QCOMPARE(orders().at(1), orderRow(kThirtyLines, QLatin1Char('S')));
            QCOMPARE(scalar(QStringLiteral("SELECT comments FROM jos_vm_order_history WHERE order_id = %1 AND "
                                           "order_status_code = 'S'")
                                .arg(kThirtyLines))
                         .toString(),
                     orderactions::shippingComment(shipping, comment));
            return;
        }
        // Refused: the dialog stayed open with both texts as typed and exactly one message. The
        // message starts with the quoted field name and shows neither the column name nor any
        // table name.
        QVERIFY(stayedOpen);
        QCOMPARE(kept, shipping + QLatin1Char('|') + comment);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QLatin1Char('"') + field + QLatin1Char('"')),
                 qPrintable(m_messages.first()));
        QVERIFY2(!m_messages.first().contains(QLatin1String("'comments'"))
                     && !m_messages.first().contains(QLatin1String("jos_")),
                 qPrintable(m_messages.first()));
        // Nothing was written, and the order can still be shipped.
        QCOMPARE(orders(), ordersBefore());
        // Order 601 still has only its fixture history row.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = %1").arg(kThirtyLines))
                .toInt(),
            1);
        // The order is still pending, so the ship button stays shown.
        QVERIFY(!testui::child<kzo::ThemedButton>(screen, "btnShip")->isHidden());
    }

    // ---- What they cost

    // Through the orders screen, from the click to the list and the order's
    // lines read again: ship in two exchanges (the state read first, then
    // the write with the commit and the reads), cancel in one; the list
    // shows the new status.
    void throughTheScreen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("exchanges");
        QTest::addColumn<QString>("status");
        // Ship costs two exchanges and cancel one, as the comment above explains.
        QTest::newRow("ship") << "btnShip" << qint64(2) << "S";
        QTest::newRow("cancel") << "btnCancel" << qint64(1) << "X";
    }
    void throughTheScreen()
    {
        QFETCH(QString, button);
        QFETCH(qint64, exchanges);
        QFETCH(QString, status);
        // The screen works through the data module's connection, not the fixture's, so that is the
        // one whose exchanges are counted.
        const auto c = [this]() -> Connection & { return *m_data->MyConnection; };
        TMainForm &form = openMainForm(QStringLiteral("broltoshop"), 0);
        m_data->qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = 7"));
        m_data->qryUsers->open();
        m_data->dbParameters->open();
        TfrmOrders screen(*m_data, form.session());
        screen.resize(1200, 700);
        // Shown at a fixed size before Initialize, as it would be on screen.
        screen.show();
        screen.Initialize();
        QVERIFY(m_data->qryOrders->locate(QStringLiteral("order_id"), kThirtyLines));
        // Lets pending events run now, so they don't fall into the measured click.
        QCoreApplication::processEvents();
        // Every dialog the click raises is confirmed.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnConfirm"), Qt::LeftButton);
                              return d->result();
                          }));
        recordQuestions();
        QStringList sent;
        // Statements are collected only to print them if the count is off.
        c().setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const qint64 before = c().exchanges();
        // The count covers everything the click does, the confirmation and the rereads included.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(screen, qPrintable(button)), Qt::LeftButton);
        const qint64 took = c().exchanges() - before;
        c().setStatementObserver({});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QVERIFY2(took == exchanges, qPrintable(sent.join(QLatin1Char('\n'))));
        // The status is read back from the table. The screen's query must show the same order
        // current, with the new status and all 30 of its lines reread.
        QCOMPARE(orders().at(1), orderRow(kThirtyLines, status.at(0)));
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), qint64(kThirtyLines));
        QCOMPARE(m_data->qryOrders->asString(QStringLiteral("order_status")), status);
        QCOMPARE(m_data->QryOrderLines->recordCount(), kProducts);
    }

    void costDoesNotGrowWithTheLines_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("again"); // measured the second time, after it was done once
        QTest::addColumn<int>("oneLine");
        QTest::addColumn<int>("thirtyLines");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("most"); // exchanges: the state read first (ship), then one with begin and commit
        // Each row measures a 1-line and a 30-line order. The NotHandedOver row uses 613 (1 line)
        // and 603 (30 lines).
        QTest::newRow("ship") << "ship" << false << kOneLine << kThirtyLines << Outcome::Done << 2;
        QTest::newRow("cancel") << "cancel" << false << kOneLine << kThirtyLines << Outcome::Done << 1;
        QTest::newRow("ship, not taken over yet")
            << "ship" << false << kNotHandedOver + 10 << kNotHandedOver << Outcome::NotHandedOver << 2;
        // With again set, the action runs once unmeasured first, so the measured call meets an
        // order that is already done.
        QTest::newRow("ship twice") << "ship" << true << kOneLine << kThirtyLines << Outcome::NotPending << 2;
        QTest::newRow("cancel twice") << "cancel" << true << kOneLine << kThirtyLines << Outcome::NotPending << 1;
    }
    void costDoesNotGrowWithTheLines()
    {
        QFETCH(QString, action);
        QFETCH(bool, again);
        QFETCH(int, oneLine);
        QFETCH(int, thirtyLines);
        QFETCH(Outcome, outcome);
        QFETCH(int, most);
        struct Cost
        {
            qint64 statements = 0;
            qint64 exchanges = 0;
            QStringList sent;
        };
        // Counts the statements and exchanges of one act call and collects the statements for the
        // failure text. The observer is removed before returning.
        const auto measure = [&](int order) {
            // The result of this first run isn't checked; only the measured call is.
            if (again)
                act(action, order);
            Cost cost;
            conn().setStatementObserver([&](const QString &sql) { cost.sent << sql; });
            const qint64 s0 = conn().statementsSent();
            const qint64 e0 = conn().exchanges();
            const Outcome o = act(action, order);
            cost.statements = conn().statementsSent() - s0;
            cost.exchanges = conn().exchanges() - e0;
            conn().setStatementObserver({});
            // An unexpected outcome is flagged with -1 exchanges. The check below then reports it,
            // instead of comparing costs of different paths.
            if (o != outcome)
                cost.exchanges = -1;
            return cost;
        };
        const Cost one = measure(oneLine);
        const Cost thirty = measure(thirtyLines);
        const QString sent = one.sent.join(QStringLiteral("\n  ")) + QStringLiteral("\n--- 30 lines:\n  ")
            + thirty.sent.join(QStringLiteral("\n  "));
        QVERIFY2(one.exchanges >= 0 && thirty.exchanges >= 0, "the action had another outcome");
        // Equal counts for 1 and 30 lines: no statement or exchange is spent per line.
        QVERIFY2(one.statements == thirty.statements && one.exchanges == thirty.exchanges, qPrintable(sent));
        // The 30-line order also stays within the row's limit on exchanges.
        QVERIFY2(thirty.exchanges <= most, qPrintable(sent));
    }
};

QTEST_MAIN(TestShipCancel)
#include "platform/answers.h"
#include "tst_shipcancel.moc"
