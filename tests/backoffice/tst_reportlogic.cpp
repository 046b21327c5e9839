// The report queries and conditions against a real server in the shop's
// own modes (ONLY_FULL_GROUP_BY, a time zone other than UTC), and the
// report names and date ranges.

#include "backoffice/reportlogic.h"
#include "backoffice/reportnames.h"
#include "common/testdb.h"
#include "db/query.h"

#include <QTest>

using namespace reports;
using kzo::db::Query;

namespace {

// Ids, regions and prices chosen so each condition leaves a different set.
// SKU-A: rows in regions 5 (10 pcs) and 7 (5 pcs), price 2.00; region 5's
//        row has a second price row, which must not count twice.
// SKU-B: published in region 5 only, no stock there; hidden in 7 with 3.
// ABC-9: name "Gadget ab", one row in region 9, 4 pcs at 1.50, inactive twin.
const char *kFixture = R"SQL(
ALTER TABLE jos_kzo_pictures DROP PRIMARY KEY;
INSERT INTO jos_country (country_id, country_name) VALUES (5, 'Holland'), (7, 'St. Maarten/Sint'), (9, 'Belgium'), (150, 'Zanzibar');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active) VALUES
  (1, 'SKU-A', 5, 'Alpha', 'Y', 10, 1),
  (2, 'SKU-A', 7, 'Alpha long', 'Y', 5, 1),
  (3, 'SKU-B', 5, 'Beta', 'Y', 0, 1),
  (4, 'SKU-B', 7, 'Beta', 'N', 3, 1),
  (5, 'ABC-9', 9, 'Gadget ab', 'Y', 4, 1),
  (6, 'ABC-9', 5, 'Gadget ab', 'Y', 100, 0),
  (7, 'SKU-Z', 150, 'Zed', 'Y', 2, 1);
INSERT INTO jos_vm_product_price (product_price_id, product_id, product_price) VALUES
  (11, 1, 2.00), (12, 1, 9.00), (13, 2, 2.00), (14, 3, 1.00), (15, 4, 1.00), (16, 5, 1.50), (17, 6, 1.50), (18, 7, 3.00);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('SKU-A', X'FFD8FF01'), ('SKU-A', X'FFD8FF02');
)SQL";

// One stock-list row as read back, compared in the tests as "sku:stock:total" text.
struct StockRow
{
    QString sku;
    qint64 stock = 0;
    // Stock times price summed over the SKU's rows; SKU-A gives 10 × 2.00 + 5 × 2.00 = 30, and its
    // second 9.00 price row must not add to it.
    double total = 0;
};

} // namespace

// Qt Test runs the private slots in declaration order on one shared database, so rows a test
// inserts stay for the tests after it; later fixtures use order ids, SKUs and parameter ids that
// keep them apart from earlier data.
class TestReportLogic : public QObject
{
    Q_OBJECT

    std::unique_ptr<testdb::Shop> m_shop;

    // The connection whose session modes initTestCase sets, so each Query built on it runs under
    // ONLY_FULL_GROUP_BY and the +05:00 zone.
    kzo::db::Connection &conn() { return m_shop->conn(); }

    // Opens the stock-list statement with the given text as its filter, reads SKU, stock and total
    // per row, and returns the rows sorted by SKU.
    QList<StockRow> stockRows(const QString &condition)
    {
        Query q(&conn());
        q.setSQL(stockListSql());
        q.setFilterSQL(condition);
        q.open();
        QList<StockRow> rows;
        for (q.first(); !q.eof(); q.next())
            rows.append({q.asString(QStringLiteral("product_sku")), q.asInt(QStringLiteral("stock")),
                         q.asFloat(QStringLiteral("total"))});
        // Sorting makes the comparison independent of the order in which the grouped rows come
        // back from the server.
        std::sort(rows.begin(), rows.end(), [](const StockRow &a, const StockRow &b) { return a.sku < b.sku; });
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_shop = std::make_unique<testdb::Shop>(QStringLiteral("replogic"));
        // The fixture drops the picture table's primary key so SKU-A can hold two picture rows,
        // which the picture tests rely on.
        m_shop->run(QString::fromUtf8(kFixture));
        // The shop server's modes: full GROUP BY checks and a zone other than UTC.
        conn().exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
        // With the session five hours off UTC, any conversion between local time and UTC would
        // move the stamps in the ranking and order-detail tests across their bounds.
        conn().exec(QStringLiteral("SET SESSION time_zone = '+05:00'"));
        // Checks that the mode was really added; without it the grouped queries would pass even if
        // they broke the full GROUP BY rule.
        QVERIFY(m_shop->scalar(QStringLiteral("SELECT @@session.sql_mode"))
                    .toString()
                    .contains(QLatin1String("ONLY_FULL_GROUP_BY")));
    }

    // Each row gives a home region, the stored further list, the view list and the exact condition
    // text expected from regionListFilter.
    void regionFilter_data()
    {
        QTest::addColumn<qint64>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("filter");
        // Home region 0 stands for every region and yields an empty condition, even though the
        // other lists name regions.
        QTest::newRow("all regions") << qint64(0) << "7"
                                     << "9"
                                     << "";
        // With a home region, a zero in the lists is kept as an id, giving "in (5,0)".
        QTest::newRow("home with zero lists") << qint64(5) << "0"
                                              << "0"
                                              << "country_id in (5,0)";
        QTest::newRow("several, no home") << qint64(-1) << "3,4"
                                          << ""
                                          << "country_id in (3,4)";
        // No home region and only a zero yields a condition that matches nothing, not an empty one
        // that would list every region.
        QTest::newRow("no region at all") << qint64(-1) << "0"
                                          << ""
                                          << "1 = 0";
        // An empty further list adds nothing, so only the home id remains.
        QTest::newRow("a NULL further list (empty text)") << qint64(5) << ""
                                                          << ""
                                                          << "country_id in (5)";
        // Ids are not capped, so 150 passes through unchanged.
        QTest::newRow("ids above 100 kept") << qint64(150) << "0"
                                            << ""
                                            << "country_id in (150)";
        // The list is split on commas and an item that is not a plain number is dropped whole, so
        // "1) or (1=1" goes and 5 and 7 remain.
        QTest::newRow("junk in the stored list") << qint64(5) << "7,1) or (1=1"
                                                 << ""
                                                 << "country_id in (5,7)";
        // Items are trimmed, and the ids come in the order home, further list, view list: 2, then
        // 3 and 4, then 5.
        QTest::newRow("home, more with blanks and view") << qint64(2) << "3, 4"
                                                         << "5"
                                                         << "country_id in (2,3,4,5)";
        // When every item is dropped and there is no home region, the result is the MatchesNothing
        // text.
        QTest::newRow("only junk matches nothing") << qint64(-1) << "3) or (1=1"
                                                   << "" << MatchesNothing;
    }
    // Besides comparing the text, the test runs each non-empty condition against jos_country, so a
    // condition that is not valid SQL fails here.
    void regionFilter()
    {
        QFETCH(qint64, home);
        QFETCH(QString, more);
        QFETCH(QString, view);
        QFETCH(QString, filter);
        const QString f = regionListFilter(home, more, view);
        QCOMPARE(f, filter);
        // An empty condition is skipped because a bare "WHERE " would not parse.
        if (!f.isEmpty()) // the condition runs
            conn().exec(QStringLiteral("SELECT COUNT(*) FROM jos_country WHERE ") + f);
    }

    // Builds the region box from the names readRegions finds for a filter, then checks the items
    // and the region piece each one yields.
    void regionBox()
    {
        // Home region 0: "All Regions" and every name, in name order.
        QList<RegionItem> items = regionBoxItems(0, readRegions(conn(), regionListFilter(0, "0", "")));
        QStringList names;
        for (const RegionItem &i : items)
            names << i.name;
        QCOMPARE(names, QStringList({"All Regions", "Belgium", "Holland", "St. Maarten/Sint", "Zanzibar"}));
        // The "All Regions" entry carries value 0, the same value that means every region in
        // regionListFilter.
        QCOMPARE(items.first().value(), qint64(0));
        // One listed region: that name only, its id as the region value.
        items = regionBoxItems(5, readRegions(conn(), regionListFilter(5, "0", "")));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().value(), qint64(5));
        // For a single region the piece compares on its id, and the empty filter passed in is not
        // used.
        QCOMPARE(regionPiece(items.first(), QString()), QStringLiteral("country_id = 5"));
        // Further regions: "Multiple Regions" first, standing for the list.
        const QString filter = regionListFilter(5, "150", "");
        items = regionBoxItems(5, readRegions(conn(), filter));
        QCOMPARE(items.size(), 3);
        // The "Multiple Regions" entry has value -1, and its region piece is the list filter
        // handed in.
        QCOMPARE(items.first().value(), qint64(-1));
        QCOMPARE(regionPiece(items.first(), filter), filter);
        // Zanzibar sorts after Holland by name, so region 150 ends the list.
        QCOMPARE(items.last().value(), qint64(150)); // not clamped at 100
    }

    // Each row sets the four StockListChoice fields and lists the expected sorted rows as
    // "sku:stock:total".
    void stockList_data()
    {
        QTest::addColumn<bool>("publishedOnly");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("inStockOnly");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected"); // sku:stock:total
        // SKU-B's only published row has no stock, so it shows 0:0. ABC-9's inactive twin with 100
        // pcs is left out, leaving 4 × 1.50 = 6.
        QTest::newRow("published, all regions")
            << true << "" << false << "" << QStringList{"ABC-9:4:6", "SKU-A:15:30", "SKU-B:0:0", "SKU-Z:2:6"};
        // Counting unpublished rows adds SKU-B's hidden 3 pcs at 1.00, while ABC-9's inactive row
        // still stays out.
        QTest::newRow("unpublished counted")
            << false << "" << false << "" << QStringList{"ABC-9:4:6", "SKU-A:15:30", "SKU-B:3:3", "SKU-Z:2:6"};
        // In region 5 SKU-A has 10 × 2.00 = 20, SKU-B has 0, and ABC-9's region-5 row is inactive,
        // so it is absent.
        QTest::newRow("one region") << true << "country_id = 5" << false << ""
                                    << QStringList{"SKU-A:10:20", "SKU-B:0:0"};
        // The stock check applies per row: SKU-B's empty row in region 5 drops out and its hidden
        // row in 7 with 3 pcs remains.
        QTest::newRow("region list, in stock")
            << false << "country_id in (5,7)" << true << "" << QStringList{"SKU-A:15:30", "SKU-B:3:3"};
        // ABC-9 is reached through its name "Gadget ab". No other SKU starts with "ab" and no
        // other name contains it.
        QTest::newRow("search: SKU from its start, names anywhere")
            << true << "" << false << "ab" << QStringList{"ABC-9:4:6"};
        QTest::newRow("search: SKU prefix")
            << true << "" << false << "SKU-" << QStringList{"SKU-A:15:30", "SKU-B:0:0", "SKU-Z:2:6"};
        // The quote is matched as literal text, so no SKU or name matches and the list is empty.
        QTest::newRow("search: a quote stays in the text") << true << "" << false << "a' or '1'='1" << QStringList{};
        // The typed underscore still acts as like's single-character wildcard, so "S_U-A" finds
        // SKU-A.
        QTest::newRow("search: typed wildcard") << true << "" << false << "S_U-A" << QStringList{"SKU-A:15:30"};
    }
    void stockList()
    {
        QFETCH(bool, publishedOnly);
        QFETCH(QString, region);
        QFETCH(bool, inStockOnly);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        StockListChoice choice;
        choice.publishedOnly = publishedOnly;
        choice.regionPiece = region;
        choice.inStockOnly = inStockOnly;
        choice.search = search;
        QStringList got;
        for (const StockRow &r : stockRows(stockListCondition(conn(), choice)))
            got << QStringLiteral("%1:%2:%3").arg(r.sku).arg(r.stock).arg(r.total);
        QCOMPARE(got, expected);
    }

    // Checks the exact text: publishedOnly keeps its default here and still adds the publish test,
    // the pieces are joined with "and", and the search alternatives are parenthesised so their
    // "or" stays inside.
    void stockListCondition_texts()
    {
        StockListChoice choice;
        choice.regionPiece = QStringLiteral("country_id = 5");
        choice.inStockOnly = true;
        choice.search = QStringLiteral("ab");
        QCOMPARE(stockListCondition(conn(), choice),
                 QStringLiteral("product_publish = 'Y' and country_id = 5 and product_in_stock > 0 and "
                                "(product_sku like 'ab%' or product_name like '%ab%')"));
    }

    void stockList_picturesApart()
    {
        // The list reads no pictures.
        Query q(&conn());
        q.setSQL(stockListSql());
        q.setFilterSQL(QStringLiteral("product_sku = 'SKU-A'"));
        q.open();
        // SKU-A's two region rows and its extra price row collapse to one record. A stock of 15
        // shows the extra price row did not count region 5's 10 pcs twice, which would give 25.
        QCOMPARE(q.recordCount(), 1);
        QVERIFY(!q.hasField(QStringLiteral("picture")));
        QCOMPARE(q.asInt(QStringLiteral("stock")), qint64(15));

        // The pictures of several SKUs in one statement: one each (SKU-A has
        // two rows, no key on the table), matched as the server compares
        // SKUs; a SKU without one is left out; a quote is only text.
        QStringList sent;
        // The observer collects the text of each statement sent, so the test can count how many
        // statements the picture lookup takes.
        conn().setStatementObserver([&sent](const QString &sql) { sent << sql; });
        // The request repeats SKU-A, spells it once in lower case with a trailing space, and
        // includes a SKU without a picture and a quoted text.
        const QHash<QString, QByteArray> pictures =
            picturesOfSkus(conn(),
                           {QStringLiteral("SKU-A"), QStringLiteral("sku-a "), QStringLiteral("SKU-B"),
                            QStringLiteral("x' or '1'='1"), QStringLiteral("SKU-A")});
        // All requested SKUs are fetched in a single statement.
        QCOMPARE(sent.size(), 1);
        QStringList keys = pictures.keys();
        keys.sort();
        // The result is keyed by the texts as asked: both spellings of SKU-A come back, while
        // SKU-B, which has no picture, and the quoted text do not.
        QCOMPARE(keys, QStringList({"SKU-A", "sku-a "}));
        QVERIFY(pictures.value(QStringLiteral("SKU-A")).startsWith(QByteArray::fromHex("FFD8FF")));
        // Both spellings map to the same picture bytes, even though SKU-A has two picture rows.
        QCOMPARE(pictures.value(QStringLiteral("sku-a ")), pictures.value(QStringLiteral("SKU-A")));
        // Nothing asked, nothing sent.
        sent.clear();
        QVERIFY(picturesOfSkus(conn(), {}).isEmpty());
        // An empty request returns an empty hash without sending any statement.
        QVERIFY(sent.isEmpty());
        // The observer captures the local list by reference, so it is cleared before that list
        // goes out of scope.
        conn().setStatementObserver({});
    }

    void lookups()
    {
        // SKU-A's published rows are products 1 and 2, and the lookup yields 1.
        QCOMPARE(publishedProductId(conn(), QStringLiteral("SKU-A")), std::optional<qint64>(1));
        // Quoted text finds no product, giving an empty optional.
        QCOMPARE(publishedProductId(conn(), QStringLiteral("nope' or '1'='1")), std::optional<qint64>());
        QVERIFY(pictureOfSku(conn(), QStringLiteral("SKU-A")).startsWith(QByteArray::fromHex("FFD8FF")));
        // SKU-B has no picture row, so the result is an empty byte array.
        QVERIFY(pictureOfSku(conn(), QStringLiteral("SKU-B")).isEmpty());
        // Parameter rows are keyed by region id. Region 5's row has an empty address, region 7's
        // has one.
        m_shop->run(QStringLiteral(
            "INSERT INTO jos_kzo_parameters (ID, QOROrderEmail) VALUES (5, ''), (7, 'reports@seven.example')"));
        // Region 5's empty address is passed over in favour of region 7's.
        QCOMPARE(reportSenderAddress(conn(), {5, 7}), QStringLiteral("reports@seven.example"));
        // No region of its own with an address: the first parameter row that has one.
        QCOMPARE(reportSenderAddress(conn(), {0, -1, 5}), QStringLiteral("reports@seven.example"));
        m_shop->run(
            QStringLiteral("INSERT INTO jos_kzo_parameters (ID, QOROrderEmail) VALUES (2, 'first@two.example')"));
        // Region 2's row, inserted later, now comes first among rows with an address and becomes
        // the fallback.
        QCOMPARE(reportSenderAddress(conn(), {0, 5}), QStringLiteral("first@two.example"));
        // Region 9 has no row, but region 7 has its own address, which wins over the fallback row.
        QCOMPARE(reportSenderAddress(conn(), {9, 7}), QStringLiteral("reports@seven.example"));
    }

    // ---- Ranking ----

    void ranking()
    {
        // U(10 December 2026 15:30) and the lines around the 30-day bounds.
        const QDateTime now(QDate(2026, 12, 10), QTime(15, 30));
        // The period starts at the start of the day 30 days back, taken as UTC, so the time 15:30
        // is dropped.
        const qint64 begin = periodBegin(now, 30);
        QCOMPARE(begin, unixDay(QDate(2026, 11, 10)));
        QCOMPARE(periodBegin(now, 365), unixDay(QDate(2025, 12, 10)));
        // The end is the current wall-clock time read as UTC, matching how the stamps store local
        // time.
        const qint64 end = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
        // Lines sit exactly on both bounds, one second before the start and one second after the
        // end. Order 3 and the ABC-9 lines carry statuses X and P.
        m_shop->run(QStringLiteral(R"SQL(
INSERT INTO jos_vm_orders (order_id, user_id, order_status, cdate, country_id) VALUES
  (1, 1, 'S', 0, 5), (2, 1, 'S', 0, 7), (3, 1, 'X', 0, 5);
INSERT INTO jos_vm_order_item (order_id, order_item_sku, order_item_name, product_quantity, product_item_price, order_status, cdate) VALUES
  (1, 'SKU-A', 'Alpha', 2, 2.00, 'S', %1),
  (2, 'SKU-A', 'Alpha long', 3, 2.00, 's', %2),
  (1, 'SKU-B', 'Beta', 10, 1.00, 'S', %2),
  (1, 'SKU-B', 'Beta', 50, 1.00, 'S', %3),
  (1, 'SKU-B', 'Beta', 70, 1.00, 'S', %4),
  (3, 'ABC-9', 'Gadget', 99, 1.00, 'X', %2),
  (1, 'ABC-9', 'Gadget', 98, 1.00, 'P', %2);
)SQL")
                        .arg(begin)
                        .arg(end)
                        .arg(begin - 1)
                        .arg(end + 1));
        Query q(&conn());
        q.setSQL(top10Sql());
        q.setParam(QStringLiteral("BEGIN"), begin);
        q.setParam(QStringLiteral("END"), end);
        q.open();
        // Only SKU-A and SKU-B remain; ABC-9's X and P lines are not counted.
        QCOMPARE(q.recordCount(), 2);
        q.first();
        QCOMPARE(q.asString(QStringLiteral("order_item_sku")), QStringLiteral("SKU-B")); // highest quantity first
        // Of SKU-B's lines, only the 10 pcs at the end bound falls inside; the 50 and 70 lie one
        // second outside.
        QCOMPARE(q.asInt(QStringLiteral("quantity")), qint64(10));
        q.next();
        QCOMPARE(q.asString(QStringLiteral("order_item_sku")), QStringLiteral("SKU-A"));
        QCOMPARE(q.asInt(QStringLiteral("orders")), qint64(2)); // 'S' and 's', both bounds included
        QCOMPARE(q.asInt(QStringLiteral("quantity")), qint64(5));
        // Total is quantity times price: 2 × 2.00 + 3 × 2.00 = 10.
        QCOMPARE(q.asFloat(QStringLiteral("total")), 10.0);
        // The two lines carry different names, and under ONLY_FULL_GROUP_BY the query has to pick
        // one per SKU; here it yields "Alpha long".
        QCOMPARE(q.asString(QStringLiteral("name")), QStringLiteral("Alpha long"));
        // Setting a filter on the open query takes effect without another open call. Only order 2
        // is in region 7, giving SKU-A with 3 pcs.
        q.setFilterSQL(QStringLiteral("country_id = 7"));
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.asInt(QStringLiteral("quantity")), qint64(3));

        // Column captions map to a sort field and direction: SKU sorts ascending, value sold
        // descending, and an empty caption maps to nothing.
        QCOMPARE(rankingSort(QStringLiteral("SKU"))->field, QStringLiteral("order_item_sku"));
        QVERIFY(!rankingSort(QStringLiteral("SKU"))->descending);
        QCOMPARE(rankingSort(QStringLiteral("Value sold"))->field, QStringLiteral("total"));
        QVERIFY(rankingSort(QStringLiteral("Value sold"))->descending);
        QVERIFY(!rankingSort(QString()));
        // The period caption gives its day count.
        QCOMPARE(periodDays(QStringLiteral("Last 90 days")), 90);
    }

    // ---- Product-order detail ----

    void dateRanges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("this month") << "this" << QDate(2026, 6, 15) << QDate(2026, 6, 1) << QDate(2026, 6, 30);
        // On 31 March the previous month is February, ending on its real last day, the 28th.
        QTest::newRow("last month on 31 March")
            << "last" << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("last month on 1 March")
            << "last" << QDate(2027, 3, 1) << QDate(2027, 2, 1) << QDate(2027, 2, 28);
        // In January the previous month is December of the year before.
        QTest::newRow("last month in January")
            << "last" << QDate(2027, 1, 10) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("this year") << "year" << QDate(2026, 6, 15) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("last year") << "lastyear" << QDate(2026, 6, 15) << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    // Any button text other than the three named ones falls through to lastYear.
    void dateRanges()
    {
        QFETCH(QString, button);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const DateRange r = button == "this" ? thisMonth(today)
            : button == "last"               ? lastMonth(today)
            : button == "year"               ? thisYear(today)
                                             : lastYear(today);
        QCOMPARE(r.start, start);
        QCOMPARE(r.end, end);
    }

    void orderDetail()
    {
        // Lines stamped (local time counted as UTC) around 1 and 31 December 2026.
        const qint64 dec1 = unixDay(QDate(2026, 12, 1));
        const qint64 jan1 = unixDay(QDate(2027, 1, 1));
        // Order 31 is cancelled (X) with ship-to and bill-to rows, user 99 has no account row,
        // order 33's line is one second before 1 December and order 34's is at the start of 1
        // January.
        m_shop->run(QStringLiteral(R"SQL(
INSERT INTO jos_users (id, name, username) VALUES (21, 'Ann Orderer', 'ann');
INSERT INTO jos_vm_orders (order_id, user_id, order_status, cdate, country_id) VALUES
  (31, 21, 'X', 0, 5), (32, 99, 'S', 0, 7), (33, 21, 'S', 0, 5), (34, 21, 'S', 0, 5);
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country) VALUES
  (31, 21, 'ST', 'Shop One', 'Utrecht', 'NLD'), (31, 21, 'BT', 'Sender', 'X', 'NLD'),
  (32, 99, 'ST', 'Shop Two', 'Philipsburg', 'SXM'), (33, 21, 'ST', 'Shop Three', 'Breda', 'NLD'),
  (34, 21, 'ST', 'Shop Four', 'Gouda', 'NLD');
INSERT INTO jos_vm_order_item (order_id, order_item_sku, product_quantity, order_status, cdate) VALUES
  (31, 'POD-1', 4, 'X', %1),
  (32, 'POD-1', 6, 'S', %2),
  (33, 'POD-1', 8, 'S', %3),
  (34, 'POD-1', 9, 'S', %4),
  (33, 'POD-2', 1, 'S', %1);
)SQL")
                        .arg(dec1)
                        .arg(jan1 - 1)
                        .arg(dec1 - 1)
                        .arg(jan1));
        Query q(&conn());
        q.setSQL(orderDetailSql());
        q.setParam(QStringLiteral("SKU"), QStringLiteral("POD-1"));
        // The SKU parameter keeps the POD-2 line out, and the range covers 1 to 31 December with
        // no region piece.
        q.setFilterSQL(orderDetailCondition({QDate(2026, 12, 1), QDate(2026, 12, 31)}, QString()));
        q.open();
        // The start of 1 December and the last second of 31 December are in;
        // a cancelled line and a deleted account's line are listed.
        QCOMPARE(q.recordCount(), 2);
        q.first();
        QCOMPARE(q.asInt(QStringLiteral("order_id")), qint64(31));
        // The stamp reads back as written, with no five-hour shift from the session zone.
        QCOMPARE(q.asDateTime(QStringLiteral("date")), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        QCOMPARE(q.asString(QStringLiteral("name")), QStringLiteral("Ann Orderer"));
        // The company comes from the ship-to row, not from the bill-to row of the same order.
        QCOMPARE(q.asString(QStringLiteral("company")), QStringLiteral("Shop One"));
        q.next();
        QCOMPARE(q.asInt(QStringLiteral("order_id")), qint64(32));
        QCOMPARE(q.asDateTime(QStringLiteral("date")), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        // The line whose user has no account row is still listed, with a null name.
        QVERIFY(q.isNull(QStringLiteral("name")));
        QCOMPARE(q.asString(QStringLiteral("country")), QStringLiteral("SXM"));

        // Region piece on the order's region; open sides.
        q.setFilterSQL(
            orderDetailCondition({QDate(2026, 12, 1), QDate()}, QStringLiteral("jos_vm_orders.country_id = 5")));
        // With no end date, order 34 at 1 January counts. The region piece on the order keeps 31
        // and 34 and drops 32 in region 7.
        QCOMPARE(q.recordCount(), 2); // 31 and 34
        q.setFilterSQL(orderDetailCondition({}, QString()));
        // No dates and no region give no condition at all, so all four POD-1 lines appear.
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(orderDetailCondition({}, QString()), QString());
    }

    // ---- Names ----

    void names()
    {
        const QDateTime t(QDate(2026, 12, 10), QTime(15, 30, 45));
        // The stamp is day-month-year, then hours, minutes and seconds with no separators.
        QCOMPARE(timeStamp(t), QStringLiteral("10-12-2026 153045"));
        QCOMPARE(stockListSaveName(t, QStringLiteral("All Regions")),
                 QStringLiteral("StockReport 10-12-2026 153045 - All Regions.xlsx"));
        // A "/" never makes a folder, a "." never cuts the name.
        QCOMPARE(stockListSaveName(t, QStringLiteral("St. Maarten/Sint")),
                 QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten-Sint.xlsx"));
        const ReportMail m = stockListMail(ReportFile::Xlsx, t, QStringLiteral("St. Maarten/Sint"));
        // The file stem uses the cleaned region name while the subject keeps the "/" as given.
        QCOMPARE(m.fileStem, QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten-Sint"));
        QCOMPARE(m.subject, QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten/Sint"));
        // The mail text follows the file type: Excel for Xlsx, PDF for Pdf.
        QCOMPARE(m.text, QStringLiteral("Attached your Excel stockreport."));
        QVERIFY(m.title.startsWith(QStringLiteral("StockReport ")));
        QCOMPARE(stockListMail(ReportFile::Pdf, t, "X").text, QStringLiteral("Attached your PDF stockreport."));

        QCOMPARE(orderDetailSaveName(QStringLiteral("A/B"), QStringLiteral("Holland")),
                 QStringLiteral("OrderDetail Report SKU A-B - Holland.xlsx"));
        QCOMPARE(orderDetailPdfTitle(QStringLiteral("X1"), QStringLiteral("Holland")),
                 QStringLiteral("Order Detail Report SKU X1 - Holland"));
        // The last argument selects between the two subject texts checked here.
        QCOMPARE(orderDetailMail(ReportFile::Pdf, "X1", "Holland", false).subject,
                 QStringLiteral("Order Detial Report - SKU X1 - Holland"));
        QCOMPARE(orderDetailMail(ReportFile::Pdf, "X1", "Holland", true).subject,
                 QStringLiteral("Order Detail Report - SKU X1 - Holland"));
        QCOMPARE(orderDetailMail(ReportFile::Xlsx, "X1", "Holland", false).text,
                 QStringLiteral("Attached your Excel Order detail Report."));
        // With the flag set, the PDF's file stem matches the subject text.
        QCOMPARE(orderDetailMail(ReportFile::Pdf, "X1", "Holland", true).fileStem,
                 QStringLiteral("Order Detail Report - SKU X1 - Holland"));
    }
};

// Runs the tests without a GUI application, and the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestReportLogic)
#include "tst_reportlogic.moc"
