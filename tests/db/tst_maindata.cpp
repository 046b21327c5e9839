// The data module against the shop schema: every component's SQL runs on
// the real tables, the links and the stored procedures behave as the
// screens rely on them.
#include "common/shopfixture.h"
#include "shell/maindata.h"

#include <QSqlQuery>
#include <QTest>

using namespace kzo::db;

namespace {
// Fixture rows: SKU A-1 exists in both regions, with one price row in region 1 (product 10) and
// two in region 2 (product 11). B-2 has no price row, and C-3 is unpublished with no stock. Order
// 100 has two lines and one history row, and order 101 has one line and no history.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_in_stock, product_publish, active)
VALUES (10, 'A-1', 1, 'Apple', 5, 'Y', 1), (11, 'A-1', 2, 'Apple', 7, 'Y', 1),
       (12, 'B-2', 1, 'Pear', 3, 'Y', 1), (13, 'C-3', 1, 'Plum', 0, 'N', 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1.50), (11, 1.75), (11, 1.80);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order) VALUES (1, 'Fruit', 1, 1);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (1, 12);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate) VALUES
  (100, 7, 1, 'P', 1700000000), (101, 7, 1, 'S', 1700000100);
INSERT INTO jos_vm_order_item (order_id, order_item_sku, product_quantity) VALUES (100, 'A-1', 2), (100, 'B-2', 1), (101, 'A-1', 4);
INSERT INTO jos_vm_order_history (order_id, order_status_code, comments) VALUES (100, 'P', 'Shopping App');
)SQL";
}

class TestMainData : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a shop seeded with the fixture under the name md, and cleanup removes
    // it, so no test sees another test's writes.
    void init() { setUpShop(QStringLiteral("md"), QString::fromLatin1(kFixture)); }
    void cleanup() { tearDownShop(); }

    void everyComponentRunsOnTheSchema()
    {
        TMainData &d = *m_data;
        testshell::createUserSelection(d);
        // Giving qryUsers a text means the loop below opens it too. Components without SQL text
        // are skipped there.
        d.qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = :username"));
        // Opens every Query child of the data module against the real tables. Each parameter gets
        // a value: sku gets A-1, and every other parameter gets 1. A statement that does not fit
        // the schema fails the test, and the failure names the component.
        for (Query *q : d.findChildren<Query *>()) {
            if (q->sqlText().isEmpty())
                continue;
            for (const QString &p : q->paramNames())
                q->setParam(p, p == QLatin1String("sku") ? QVariant(QStringLiteral("A-1")) : QVariant(1));
            try {
                q->open();
            } catch (const DbError &e) {
                QFAIL(qPrintable(q->objectName() + QStringLiteral(": ") + e.message()));
            }
        }
        // A-1, B-2 (published and active) in the table; none typed, none read back.
        QCOMPARE(d.dbUserSelection->recordCount(), 0);
        // The total over an empty selection comes back as 0 rather than NULL.
        QCOMPARE(d.qryTotalQuantityUSerSelection->asInt(QStringLiteral("Total")), qint64(0));
        QCOMPARE(d.dbCartSelection->recordCount(), 2);
        QCOMPARE(d.qryOrders->asInt(QStringLiteral("order_id")), qint64(101)); // newest first
        // Both commands get the same two parameters, and the test only needs execute to throw
        // nothing on the schema.
        for (Command *c : {d.MYSQLKeepAlive, d.DeActivateProduct}) {
            c->setParam(QStringLiteral("active"), true);
            c->setParam(QStringLiteral("sku"), QStringLiteral("A-1"));
            c->execute();
        }
        d.RepopulateContactScript1->execute();
        d.RepopulateContactScript2->execute();
        // 36 is the length of a UUID in its hyphenated text form: 32 hex digits and four hyphens.
        QCOMPARE(d.NewUUID().size(), 36);
        // The digest comes back as 32 lowercase hex characters.
        QCOMPARE(d.MD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void detailsFollowTheirMasters()
    {
        TMainData &d = *m_data;
        d.dbProducts->open();
        d.dbProductPrice->open();
        // Locating by SKU and region moves the product master, and the price detail re-reads for
        // that product. A-1 in region 2 is product 11, which has two price rows.
        QVERIFY(d.dbProducts->locate({QStringLiteral("product_sku"), QStringLiteral("country_id")},
                                     {QStringLiteral("A-1"), 2}));
        QCOMPARE(d.dbProductPrice->recordCount(), 2);
        // B-2 in region 1 is product 12, which has no price row.
        QVERIFY(d.dbProducts->locate({QStringLiteral("product_sku"), QStringLiteral("country_id")},
                                     {QStringLiteral("B-2"), 1}));
        QCOMPARE(d.dbProductPrice->recordCount(), 0); // no price row: empty

        d.dbOrderStatus->open();
        d.QryOrderLines->open();
        QCOMPARE(d.QryOrderLines->recordCount(), 0); // no current order yet
        // qryOrders lists the newest first, so opening it makes order 101 current, and both
        // details follow at once.
        d.qryOrders->open();
        QCOMPARE(d.QryOrderLines->recordCount(), 1); // order 101
        // Order 101 has no history row, so the status detail is empty.
        QCOMPARE(d.dbOrderStatus->recordCount(), 0);
        d.qryOrders->next();
        QCOMPARE(d.QryOrderLines->recordCount(), 2);
        QCOMPARE(d.dbOrderStatus->asString(QStringLiteral("comments")), QStringLiteral("Shopping App"));
        // A filter that matches no order leaves the master without a current row, and both details
        // become empty with it.
        d.qryOrders->setFilterSQL(QStringLiteral("jos_vm_orders.order_id = 0"));
        QCOMPARE(d.QryOrderLines->recordCount(), 0);
        QCOMPARE(d.dbOrderStatus->recordCount(), 0);
    }

    // A detail that cannot follow its master (here: the order lines while
    // the order list moves) is shown in the message box once the moving
    // code has returned; the move itself throws nothing.
    void detailFailureIsShown()
    {
        TMainData &d = *m_data;
        d.qryOrders->open();
        d.QryOrderLines->open();
        d.dbOrderStatus->open();
        // The detail now names a missing table, so its next re-read fails while the master moves.
        d.QryOrderLines->setSQL(QStringLiteral("SELECT * FROM jos_vm_order_item_gone"));
        try {
            d.qryOrders->next();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(m_messages.isEmpty()); // not inside the move
        // QTRY_COMPARE runs the event loop until the message arrives, which shows the report is
        // delivered later and not raised during next().
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("jos_vm_order_item_gone")), qPrintable(m_messages.first()));
        // The failed detail is left empty rather than still holding order 101's line, while
        // dbOrderStatus did follow to order 100.
        QCOMPARE(d.QryOrderLines->recordCount(), 0);
        QCOMPARE(d.dbOrderStatus->asString(QStringLiteral("comments")), QStringLiteral("Shopping App")); // order 100
    }

    void fullProductKeepsOnlyPricedRows()
    {
        TMainData &d = *m_data;
        // With active set, the query lists the rows of the SKU that have a price. A-1 yields one
        // row per price row: one in region 1 and two in region 2.
        d.dbFullProduct->setParam(QStringLiteral("sku"), QStringLiteral("A-1"));
        d.dbFullProduct->setParam(QStringLiteral("active"), true);
        d.dbFullProduct->open();
        QCOMPARE(d.dbFullProduct->recordCount(), 3); // region 2 has two price rows
        d.dbFullProduct->setParam(QStringLiteral("sku"), QStringLiteral("B-2"));
        // refresh re-runs the statement with the new sku parameter, and B-2 drops out because it
        // has no price row.
        d.dbFullProduct->refresh();
        QCOMPARE(d.dbFullProduct->recordCount(), 0); // no price row, not listed
    }

    void orderTableIsReadInPages()
    {
        TMainData &d = *m_data;
        // seq_1_to_250 is a MariaDB sequence table that yields 250 rows. Together with the two
        // fixture orders, the table then holds 252 rows.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_orders (user_id, country_id, order_status) "
                                   "SELECT 7, 1, 'P' FROM seq_1_to_250"));
        QStringList sent;
        // The observer collects every statement sent, so the paging clause of the last one can be
        // checked.
        d.MyConnection->setStatementObserver([&](const QString &s) { sent << s; });
        d.tblOrders->open();
        // tblOrders reads pages of 100 rows, so only the first page is held after open.
        QCOMPARE(d.tblOrders->recordCount(), 100);
        QVERIFY(sent.last().endsWith(QStringLiteral("LIMIT 100 OFFSET 0")));
        d.qryOrders->open();
        QCOMPARE(d.qryOrders->recordCount(), 100);
        // locate finds order 101 among the rows already read, and last() below then reads every
        // remaining page.
        QVERIFY(d.tblOrders->locate(QStringLiteral("order_id"), 101));
        d.tblOrders->last();
        // All 252 rows are held after last(): the 250 inserted orders and the two from the
        // fixture.
        QCOMPARE(d.tblOrders->recordCount(), 252);
    }

    void storedProcedures()
    {
        TMainData &d = *m_data;
        StoredProc &upd = *d.spUpdateProductSeasonOrdered;
        // Region 2 with SKU A-1 is product 11, the only row this call should change.
        upd.setParam(QStringLiteral("pCountryID"), 2);
        upd.setParam(QStringLiteral("pSKU"), QStringLiteral("A-1"));
        upd.setParam(QStringLiteral("pStartSeason"), QDate(2026, 3, 1));
        upd.setParam(QStringLiteral("pOrdered"), 40);
        upd.execute();
        // CONCAT returns the stored season start and the ordered count as one string, so a single
        // comparison checks both columns.
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT CONCAT(startseason, '/', ordered) FROM jos_vm_product "
                                             "WHERE product_id = 11"))
                     .toString(),
                 QStringLiteral("2026-03-01/40"));
        // A region where the SKU has no row: no error, nothing changed.
        upd.setParam(QStringLiteral("pCountryID"), 9);
        upd.execute();
        // Only product 11 has a non-NULL ordered value, which shows the call for region 9 changed
        // no row.
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE ordered IS NOT NULL")).toInt(), 1);

        // Received since the season start: 15 of the 40.
        m_shop->run(QStringLiteral(
            "INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, `date`, xml_versturen, user_id) "
            "VALUES "
            "('A-1', 2, 10, UNIX_TIMESTAMP('2026-03-02') + 0, 1, 7), ('A-1', 2, 5, 1772409600 + 86400 * 3, 1, 7), "
            "('A-1', 2, -3, 1772409600 + 86400 * 4, 1, 7), ('A-1', 2, 99, 1700000000, 1, 7), "
            "('A-1', 1, 50, 1772409600 + 86400 * 4, 1, 7)"));
        // The saldo procedure uses the season start and ordered count that were set above for
        // product 11.
        StoredProc &saldo = *d.spQuerySaldoToReceive;
        saldo.setParam(QStringLiteral("pProductID"), 11);
        saldo.execute();
        // The expected received total is computed from the table rather than fixed. It counts
        // positive quantities of A-1 in region 2 from a fixed timestamp on. That leaves out the
        // negative row, the row with the smaller timestamp and the region-1 row.
        const int received =
            m_shop
                ->scalar(QStringLiteral(
                    "SELECT SUM(quantity) FROM jos_kzo_reservations WHERE product_sku = 'A-1' AND country_id = 2 "
                    "AND quantity > 0 AND `date` >= 1772323200"))
                .toInt();
        QCOMPARE(saldo.output(QStringLiteral("Saldo")).toInt(), 40 - received);
        saldo.setParam(QStringLiteral("pProductID"), 10); // no season
        saldo.execute();
        // Product 10 never got a season start or ordered count, so the saldo is 0. The output is
        // read here as @Saldo and above as Saldo, so both spellings must give the value.
        QCOMPARE(saldo.output(QStringLiteral("@Saldo")).toInt(), 0);
    }

    void outOfStockIsAnEmptyMemoryTable()
    {
        // OutOfStock is a memory table on the data module. Opened with no rows added, it must be
        // empty and have exactly these four fields in this order.
        MemTable &t = *m_data->OutOfStock;
        t.open();
        QCOMPARE(t.recordCount(), 0);
        QStringList names;
        for (const Field &f : t.fields())
            names << f.name;
        // The extra parentheses keep the braced list's commas from splitting the macro arguments.
        QCOMPARE(names, (QStringList{"SKU", "Requested", "Available", "Description"}));
    }
};

// QTEST_GUILESS_MAIN still provides an event loop, which QTRY_COMPARE needs to receive the queued
// message in detailFailureIsShown.
QTEST_GUILESS_MAIN(TestMainData)
#include "tst_maindata.moc"
