// The product screen's rules and writes against a small shop, without
// widgets: list conditions, roles, the status per region with the season
// figures, publish / hide, creation in a further region, the card and
// price save, pictures, new products and their abandonment.
#include "backoffice/productmaintenance.h"
#include "backoffice/reportlogic.h"
#include "common/shopfixture.h"
#include "db/clock.h"
#include "db/query.h"
#include "shell/maindata.h"

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using products::Account;
using products::CreateOutcome;

namespace {

// Regions 1-3 have categories (region 1's first by list_order is 10, not
// the lower id 9); region 4 has none. A-1 lives in regions 1 (published,
// season started) and 2 (hidden, two price rows, season next year); B-2 is
// inactive in region 1 without a price row; "O'Brien" has a quote in its name.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, `function`, country_id, more_country, view_country)
VALUES (7, 'Anna', 'Shop Administrator', 0, '0', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium'), (3, 'Venlo'), (4, 'Empty');
INSERT INTO jos_vm_category (category_id, category_name, list_order, country_id)
VALUES (9, 'Later', 2, 1), (10, 'First', 1, 1), (20, 'Only', 1, 2), (30, 'Venlo', 5, 3);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_s_desc, product_desc,
  product_thumb_image, product_full_image, product_publish, product_weight, product_length, product_width,
  product_height, product_in_stock, cdate, product_unit, product_packaging, active, ean, hs_code, location,
  minimum_stock, vrijveld1, vrijveld2, adminveld1, startseason, ordered, attribute, custom_attribute)
VALUES
 (100, 'A-1', 1, 'Alpha shirt', 'Soft', 'Long text', 't.jpg', 'f.jpg', 'Y', 0.2500, 10, 5, 2, 7, 1700000000, 'piece',
  12, 1, '871', '6109', '', 3, 'Red', NULL, 'batch 1', '2020-01-01', 50, 'x', 'y'),
 (101, 'A-1', 2, 'Alpha shirt', 'Soft', 'Long text', 't.jpg', 'f.jpg', 'N', 0.2500, 10, 5, 2, 4, 1700000100, 'piece',
  12, 1, '871', '6109', 'B7', 3, 'Red', NULL, 'batch 1', '2099-01-01', 30, 'x', 'y'),
 (102, 'B-2', 1, 'Beta cap', NULL, NULL, NULL, NULL, 'Y', 0, 0, 0, 0, 0, 1700000200, '', 1, 0, '', '', '-', 0,
  NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (103, 'C-3', 1, 'O''Brien mug', 'Mug', NULL, NULL, NULL, 'Y', 0, 0, 0, 0, 1, 1700000300, '', 1, 1, '', '', '-', 0,
  NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO jos_vm_product_price (product_price_id, product_id, product_price) VALUES (1, 100, 12.5), (2, 101, 12.5),
  (3, 101, 99), (4, 103, 3);
INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) VALUES (10, 100, 1), (20, 101, 1);
INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, `date`) VALUES ('A-1', 1, 12, 1600000000),
  ('A-1', 1, -5, 1600000000);
)SQL";

// Builds a solid-filled RGB32 picture of the given size. The picture tests feed it to
// pictureForStorage, so the only thing that varies between cases is the width and height, and the
// stored size can be checked exactly.
QImage image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    return img;
}

} // namespace

// Each private slot is one Qt Test case. init and cleanup give every case a fresh shop with the
// fixture rows, so no case sees another's writes. m_data, m_shop and scalar come from ShopFixture.
// conn() is the connection the product code uses. m_shop->run and m_shop->conn() go through the
// fixture's own connection, which the tests use as "another program" and to take snapshots.
class TestProductMaintenance : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    QStringList m_statements;

    // The connection under test. Exchange counts and the statement observer are read from it.
    kzo::db::Connection &conn() { return *m_data->MyConnection; }
    qint64 count(const QString &table, const QString &where)
    {
        // The where text is pasted in as is, so callers quote their own literals, as in "sku =
        // 'N''EW'".
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toLongLong();
    }
    void watchStatements()
    {
        m_statements.clear();
        // Replaces any earlier observer. From here on every statement the connection sends is
        // appended, so counts taken later cover only the code run after this call.
        conn().setStatementObserver([this](const QString &sql) { m_statements << sql; });
    }
    // The whole shop's product tables as text, to prove a failed write left nothing.
    QString productTables()
    {
        QString all;
        // Pictures are hashed with MD5 so that binary data compares as short text. Each table's
        // rows follow each other, and a newline closes each table. A string change anywhere shows
        // up in the comparison.
        for (const char *sql : {"SELECT * FROM jos_vm_product ORDER BY product_id",
                                "SELECT * FROM jos_vm_product_price ORDER BY product_price_id",
                                "SELECT * FROM jos_vm_product_category_xref ORDER BY product_id, category_id",
                                "SELECT sku, MD5(picture) FROM jos_kzo_pictures ORDER BY sku"}) {
            // Reads through the fixture's connection, so the snapshot does not depend on the state
            // of the connection under test.
            QSqlQuery q = m_shop->conn().exec(QString::fromLatin1(sql));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    all += q.value(i).toString() + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
        return all;
    }
    // The status rows after loading A-1 (or `sku`), by region id.
    void loadStatusOf(const QString &sku, kzo::db::Query &rows)
    {
        rows.setSQL(products::skuRowsSql());
        rows.setParam(QStringLiteral("sku"), sku);
        // The same Query is reused across calls. When it is already open it is refreshed, so a
        // second call picks up the new sku parameter and any rows written in between, instead of
        // opening twice.
        if (rows.isOpen())
            rows.refresh();
        else
            rows.open();
        // Fills PublishedTable, one row per region, from the SKU's rows in the query. The status
        // helper below reads it back.
        products::loadStatus(conn(), *m_data->PublishedTable, rows);
    }
    QVariant status(int region, const QString &field)
    {
        kzo::db::MemTable &t = *m_data->PublishedTable;
        // A missing region returns a text marker rather than the field of whatever record is
        // current. A comparison against an int, bool or null then fails instead of passing by
        // accident.
        if (!t.locate(QStringLiteral("CountryID"), region))
            return QStringLiteral("no status row");
        return t.value(field);
    }

private Q_SLOTS:
    void init()
    {
        // A fixed clock makes "season started" decisions and the cdate written from unixLocalNow
        // repeatable. Regions 1 and 2 of A-1 then fall on opposite sides of it.
        kzo::setClockForTesting(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        setUpShop(QStringLiteral("pm"), QString::fromLatin1(kFixture));
        // Logs in the fixture user, whose m_data state the product code reads.
        testshell::openUser(*m_data, QStringLiteral("Anna"));
    }
    // Drops the shop set up in init, so the next case starts from the fixture again.
    void cleanup() { tearDownShop(); }

    // ---- Account, roles and list conditions

    void buttonsFor_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("edition");
        // all, showInactive, edit, rename, recalculate, new, season columns
        QTest::addColumn<QString>("expected");
        // The expected string has one character per flag, in the order of the list in buttonsFor
        // below. For example "1110010" means showAllProducts, showInactive, edit and newProduct
        // are on, and rename, recalculate and season columns are off.
        QTest::newRow("shopper") << "Shopper"
                                 << "qorshop"
                                 << "0000000";
        QTest::newRow("viewer") << "Viewer"
                                << "qorshop"
                                << "0000000";
        QTest::newRow("limited shopper") << "Limited Shopper"
                                         << "qorshop"
                                         << "0000000";
        // The role is matched exactly. With a trailing blank it is no longer the plain shopper
        // role, and of all the flags only edit comes on.
        QTest::newRow("shopper with a trailing blank") << "Shopper "
                                                       << "qorshop"
                                                       << "0010000";
        QTest::newRow("warehouse admin") << "Warehouse Admin"
                                         << "qorshop"
                                         << "1100000";
        QTest::newRow("manager") << "Manager"
                                 << "qorshop"
                                 << "1110000";
        QTest::newRow("QOR employee") << "QOR Employee"
                                      << "qorshop"
                                      << "1110010";
        QTest::newRow("QOR management") << "QOR Management"
                                        << "qorshop"
                                        << "1111110";
        QTest::newRow("shop administrator") << "Shop Administrator"
                                            << "qorshop"
                                            << "1111110";
        // Letter case matters too. The lower-case administrator gets the same set as the manager,
        // not the administrator's.
        QTest::newRow("role in other letter case") << "shop administrator"
                                                   << "qorshop"
                                                   << "1110000";
        // The edition changes the newProduct and season-column flags independently of the role.
        QTest::newRow("shopper in the Brolto shop") << "Shopper"
                                                    << "broltoshop"
                                                    << "0000101";
        QTest::newRow("manager in the Brolto demo") << "Manager"
                                                    << "broltoshopdemo"
                                                    << "1110101";
    }
    void buttonsFor()
    {
        QFETCH(QString, role);
        QFETCH(QString, edition);
        QFETCH(QString, expected);
        const products::Buttons b = products::buttonsFor(role, edition);
        QString got;
        for (bool v :
             {b.showAllProducts, b.showInactive, b.edit, b.rename, b.recalculate, b.newProduct, b.seasonColumns})
            got += v ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, expected);
    }

    void listConditions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("search");
        // The expected texts are compared character for character, including the three blanks
        // after "=" and the blank before the closing bracket.
        QTest::newRow("viewer in region 5")
            << "Viewer" << 5 << "broltoshop" << 5 << "ab"
            << "product_publish = 'Y' and country_id in (5,0)"
            << "country_id =   5 and product_publish = 'Y' and (product_name like '%ab%' or product_sku like '%ab%' )";
        QTest::newRow("home region with all regions selected uses the user's regions")
            << "Manager" << 5 << "broltoshop" << 0 << ""
            << ""
            << "country_id in (5,0)";
        // A typed "%" is inserted as is, so it stays a wildcard inside the like pattern.
        QTest::newRow("administrator of all regions") << "Shop Administrator" << 0 << "broltoshop" << 0 << "x%y"
                                                      << ""
                                                      << "(product_name like '%x%y%' or product_sku like '%x%y%' )";
        QTest::newRow("qorshop customer selected") << "Manager" << 0 << "qorshop" << 3 << ""
                                                   << ""
                                                   << "country_id =   3";
        // Home region -1 stands for a user with several regions. The selection -1 then yields the
        // same condition as the user's region filter.
        QTest::newRow("several regions") << "Manager" << -1 << "broltoshop" << -1 << ""
                                         << ""
                                         << "country_id in (5,0)";
    }
    void listConditions()
    {
        QFETCH(QString, role);
        QFETCH(int, home);
        QFETCH(QString, edition);
        QFETCH(int, selected);
        QFETCH(QString, typed);
        QFETCH(QString, initial);
        QFETCH(QString, search);
        const Account account{role, home};
        // For home -1 the second argument is "5", otherwise "0". Together with the expectations
        // above, this is what puts 5 in "country_id in (5,0)".
        const QString filter = reports::regionListFilter(home, home == -1 ? QStringLiteral("5") : QStringLiteral("0"),
                                                         QStringLiteral("0"));
        // The initial condition is not checked for this one row. Only its search condition is
        // compared.
        if (QByteArray(QTest::currentDataTag()) != "qorshop customer selected")
            QCOMPARE(products::initialListCondition(account, edition, selected, filter), initial);
        // The all-products flag is taken from buttonsFor, so the search condition sees the same
        // permission the buttons would show.
        const bool all = products::buttonsFor(role, edition).showAllProducts;
        QCOMPARE(products::searchListCondition(conn(), account, edition, selected, filter, all, typed), search);
    }

    // The list itself: a typed quote is a character, % and _ stay wildcards;
    // the active parameter switches between active and inactive SKUs.
    void listFindsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QStringList>("skus");
        // The quote must be escaped by searchListCondition, which is given the connection for
        // that. Otherwise the filter would not parse.
        QTest::newRow("quote") << "O'Bri" << true << QStringList{"C-3"};
        // "_" matches any single character, so it matches the "-" in A-1.
        QTest::newRow("wildcard") << "A_1" << true << QStringList{"A-1"};
        // Characters no stored value contains must give an empty result, not an error.
        QTest::newRow("a character no column holds")
            << QString::fromUtf8("shirt \xF0\x9F\x91\x95") << true << QStringList{};
        QTest::newRow("by name") << "shirt" << true << QStringList{"A-1"};
        QTest::newRow("inactive") << "" << false << QStringList{"B-2"};
        // A-1 has active rows in two regions but is expected once in the list.
        QTest::newRow("everything active") << "" << true << QStringList{"A-1", "C-3"};
    }
    void listFindsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, active);
        QFETCH(QStringList, skus);
        kzo::db::Query &list = *m_data->dbMiniProduct;
        // With active false only B-2, the inactive SKU, is listed.
        list.setParam(QStringLiteral("active"), active);
        // A manager with no region selection, an empty region filter and all products allowed, so
        // only the typed text narrows the list.
        list.setFilterSQL(products::searchListCondition(conn(), Account{QStringLiteral("Manager")}, QStringLiteral("x"),
                                                        0, QString(), true, typed));
        list.open();
        QStringList got;
        // Collects the SKUs in the list's own order, so the comparison also checks that order.
        for (list.first(); !list.eof(); list.next())
            got << list.asString(QStringLiteral("product_sku"));
        QCOMPARE(got, skus);
    }

    void seasonEditingSwitch_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("startColumn");
        QTest::addColumn<bool>("switches");
        // The second argument to switchesSeasonEditing is true in every row. The administrator
        // switches only on the Start column, management on any column, and a manager never.
        QTest::newRow("administrator on Start") << "Shop Administrator" << true << true;
        QTest::newRow("administrator elsewhere") << "Shop Administrator" << false << false;
        QTest::newRow("management anywhere") << "QOR Management" << false << true;
        QTest::newRow("manager on Start") << "Manager" << true << false;
    }
    void seasonEditingSwitch()
    {
        QFETCH(QString, role);
        QFETCH(bool, startColumn);
        QFETCH(bool, switches);
        QCOMPARE(products::switchesSeasonEditing(role, true, startColumn), switches);
        // With the second argument false not even the administrator on Start switches.
        QVERIFY(!products::switchesSeasonEditing(QStringLiteral("Shop Administrator"), false, true));
    }

    // ---- Activity and publication

    void deactivateAndActivateEveryRegion()
    {
        // The lower-case SKU still reaches both A-1 rows, because the database compares the SKU
        // without regard to letter case.
        products::setActive(*m_data, QStringLiteral("a-1"), false); // the database's letter rule
        // Two rows: A-1 exists in regions 1 and 2, and both change together.
        QCOMPARE(count(QStringLiteral("jos_vm_product"), QStringLiteral("product_sku = 'A-1' AND active = 0")), 2);
        products::setActive(*m_data, QStringLiteral("A-1"), true);
        QCOMPARE(count(QStringLiteral("jos_vm_product"), QStringLiteral("product_sku = 'A-1' AND active = 1")), 2);
    }

    void publishAndHideOneRow()
    {
        // Publication is set per product id, so only that one row changes. 101 goes from N to Y
        // and 100 from Y to N, which gives "N,Y" in id order.
        products::setPublished(conn(), 101, true);
        products::setPublished(conn(), 100, false);
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(product_publish ORDER BY product_id) FROM jos_vm_product "
                                       "WHERE product_sku = 'A-1'"))
                     .toString(),
                 QStringLiteral("N,Y"));
    }

    // ---- Status per region

    void statusPerRegion()
    {
        // Three status rows, one per region read, including region 3, where A-1 has no row.
        products::fillStatus(*m_data->PublishedTable,
                             products::readRegions(conn(), QStringLiteral("country_id in (1,2,3)")));
        QCOMPARE(m_data->PublishedTable->recordCount(), 3);
        kzo::db::Query rows(&conn());
        watchStatements();
        // The exchange counter is read before the load, so the difference below counts only the
        // load.
        const qint64 exchanges = conn().exchanges();
        loadStatusOf(QStringLiteral("A-1"), rows);
        // The SKU's rows and one round trip for the season that has started.
        QCOMPARE(conn().exchanges() - exchanges, 2);
        // The call goes out exactly once, for region 1 only.
        QCOMPARE(m_statements.join(QLatin1Char('\n')).count(QStringLiteral("CALL QuerySaldoToReceive")), 1);

        QCOMPARE(status(1, "Check").toBool(), true);
        QCOMPARE(status(1, "Stock").toInt(), 7);
        // The cdate Unix seconds of row 100 are read back as a local date-time.
        QCOMPARE(status(1, "Created").toDateTime(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20)));
        QCOMPARE(status(1, "ProductID").toInt(), 100);
        QCOMPARE(status(1, "Ordered").toInt(), 50);
        // The -5 reservation is not subtracted from what arrived, so 50 − 12 = 38 rather than 50 −
        // 7.
        QCOMPARE(status(1, "SaldoToReceive").toInt(), 38); // 50 ordered, 12 arrived
        QCOMPARE(status(2, "Check").toBool(), false);
        QCOMPARE(status(2, "SaldoToReceive").toInt(), 30); // season not begun: the ordered quantity
        // Region 3 has no A-1 row, so its status row keeps defaults: unchecked, zero stock, no
        // creation time.
        QCOMPARE(status(3, "Check").toBool(), false);
        QCOMPARE(status(3, "Stock").toInt(), 0);
        QVERIFY(status(3, "Created").isNull());

        // Read again, the quantity to receive follows what arrived meanwhile.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, `date`) "
                                   "VALUES ('A-1', 1, 8, 1600000000)"));
        loadStatusOf(QStringLiteral("A-1"), rows);
        // The extra 8 arrived: 50 − 12 − 8 = 30. The reused, refreshed query sees the new
        // reservation.
        QCOMPARE(status(1, "SaldoToReceive").toInt(), 30);
        QCOMPARE(status(1, "Ordered").toInt(), 50);

        // Another SKU without a season empties the figures; an inactive row counts as a row.
        loadStatusOf(QStringLiteral("B-2"), rows);
        // B-2's row has no start season, so the figures are cleared. None of A-1's figures are
        // left over in the shared table.
        QVERIFY(status(1, "startseason").isNull());
        QVERIFY(status(1, "Ordered").isNull());
        QVERIFY(status(1, "SaldoToReceive").isNull());
        // B-2's active = 0 shows as NoLongerUsed, while the row still fills Created like any
        // other.
        QCOMPARE(status(1, "NoLongerUsed").toBool(), true);
        QVERIFY(!status(1, "Created").isNull());
    }

    void saldoOfSeveralRowsInOneRoundTrip()
    {
        // Gives row 101 a started season with 40 ordered. A-1 has reservations only in region 1,
        // so nothing arrived for it and its saldo is the full 40.
        m_shop->run(QStringLiteral(
            "UPDATE jos_vm_product SET startseason = '2020-01-01', ordered = 40 WHERE product_id = 101"));
        const qint64 exchanges = conn().exchanges();
        // Three ids in one request. 999 matches no row.
        const QHash<int, int> saldo = products::saldoToReceive(conn(), {100, 101, 999});
        // All ids go out in a single exchange, not one per id.
        QCOMPARE(conn().exchanges() - exchanges, 1);
        QCOMPARE(saldo.value(100), 38);
        QCOMPARE(saldo.value(101), 40);
        // QHash::value gives 0 for a missing key as well, so this holds whether 999 is absent or
        // stored as 0.
        QCOMPARE(saldo.value(999), 0);
        // The connection is usable afterwards.
        QCOMPARE(scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        QCOMPARE(m_shop->conn().exec(QStringLiteral("SELECT 2")).next(), true);
        QSqlQuery after = conn().exec(QStringLiteral("SELECT 3"));
        QVERIFY(after.next());
        QCOMPARE(after.value(0).toInt(), 3);
    }

    // A season figure is stored alone and only over the value shown: the
    // other figure keeps what is stored, a change made meanwhile stays.
    void seasonFiguresStored()
    {
        const auto stored = [this] {
            // Both figures of row 101 as "start/ordered", with "-" for NULL, so one comparison
            // covers both.
            return scalar(QStringLiteral("SELECT CONCAT_WS('/', IFNULL(startseason, '-'), IFNULL(ordered, '-')) FROM "
                                         "jos_vm_product WHERE product_id = 101"))
                .toString();
        };
        const auto store = [this](int region, const char *column, const QVariant &shown, const QVariant &typed) {
            // The SKU is always A-1. shown is what the screen displayed and typed is the new
            // value. The result is false when the store was refused.
            return products::storeSeasonFigure(conn(), region, QStringLiteral("A-1"), QLatin1String(column), shown,
                                               typed);
        };
        // Region 2 holds 2099-01-01 and 30.
        QVERIFY(store(2, "startseason", QDate(2099, 1, 1), QDate(2026, 3, 1)));
        // Each call writes only its own column: after both calls the row holds the typed start
        // season and 75.
        QVERIFY(store(2, "ordered", 30, 75));
        QCOMPARE(stored(), QStringLiteral("2026-03-01/75"));
        // Another program sets ordered to 60 behind the screen's back.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET ordered = 60 WHERE product_id = 101"));
        // Clearing the start season still works, because its shown value matches the stored one.
        // Ordered is not touched and keeps the 60.
        QVERIFY(store(2, "startseason", QDate(2026, 3, 1), QVariant()));
        QCOMPARE(stored(), QStringLiteral("-/60"));
        // Shown 75 but stored 60, so the write is refused and 60 stays.
        QVERIFY(!store(2, "ordered", 75, 80)); // changed meanwhile: refused
        QCOMPARE(stored(), QStringLiteral("-/60"));
        // Stored 60 already equals the typed 60, so it is accepted even though the shown 75 is
        // stale.
        QVERIFY(store(2, "ordered", 75, 60));        // meanwhile the value typed: nothing to refuse
        // Region 3 has no A-1 row: the result is true and nothing changes.
        QVERIFY(store(3, "ordered", QVariant(), 1)); // no row: nothing stored, no refusal
        QCOMPARE(stored(), QStringLiteral("-/60"));
    }

    // ---- Creation in a further region

    void createInRegionWritesTheRows()
    {
        int id = 0;
        const qint64 exchanges = conn().exchanges();
        // Copies source row 101 into region 3.
        QCOMPARE(products::createInRegion(conn(), 101, 1 + 2, &id), CreateOutcome::Created);
        // The region's category, the row, then its price and link with the commit.
        QCOMPARE(conn().exchanges() - exchanges, 3);
        // The new id lies past the fixture's highest, 103.
        QVERIFY(id > 103);
        const QString row = QStringLiteral("product_id = %1").arg(id);
        // The copy takes name, pictures, weight, packaging, location B7, free fields and hs_code
        // from row 101. It sets region 3, published, stock 0, vendor 1, special N and active, with
        // cdate at the fixed clock. The attribute fields and product_url are left empty rather
        // than copied.
        QCOMPARE(
            scalar(QStringLiteral("SELECT CONCAT_WS('|', product_sku, country_id, product_publish, product_in_stock, "
                                  "vendor_id, product_special, attribute, custom_attribute, product_name, "
                                  "product_thumb_image, product_full_image, product_weight, product_packaging, "
                                  "location, vrijveld1, adminveld1, hs_code, active, cdate, product_url) FROM "
                                  "jos_vm_product WHERE ")
                   + row)
                .toString(),
            QStringLiteral("A-1|3|Y|0|1|N|||Alpha shirt|t.jpg|f.jpg|0.2500|12.0000|B7|Red|batch 1|6109|1|%1|")
                .arg(kzo::unixLocalNow()));
        // Of 101's two price rows the copy gets 12.5, in EUR for shopper group 5. byVariant picks
        // the decimal text of the database kind in use.
        QCOMPARE(scalar(QStringLiteral("SELECT CONCAT_WS('|', product_price, product_currency, shopper_group_id, "
                                       "product_price_vdate, price_quantity_end) FROM jos_vm_product_price WHERE ")
                        + row)
                     .toString(),
                 testdb::byVariant("12.50000|EUR|5|0|0", "12.50|EUR|5|0|0"));
        // Region 3's only category, 30.
        QCOMPARE(
            scalar(QStringLiteral("SELECT GROUP_CONCAT(category_id) FROM jos_vm_product_category_xref WHERE ") + row)
                .toString(),
            QStringLiteral("30"));
        // An empty location becomes "-"; the first category is the lowest list_order.
        m_shop->run(QStringLiteral("DELETE FROM jos_vm_product WHERE product_id = 100"));
        // The source location B7 is not empty, so it is kept as is.
        QCOMPARE(products::createInRegion(conn(), 101, 1, &id), CreateOutcome::Created);
        QCOMPARE(scalar(QStringLiteral("SELECT location FROM jos_vm_product WHERE product_id = %1").arg(id)).toString(),
                 QStringLiteral("B7"));
        // Region 1's categories 9 and 10 have list_order 2 and 1, so 10 is chosen although 9 is
        // the lower id.
        QCOMPARE(
            scalar(QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref WHERE product_id = %1").arg(id))
                .toInt(),
            10);
    }

    void createInRegionRefusals_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("outcome");
        // Row 100 already holds A-1 in region 1.
        QTest::newRow("a row in the region already") << 101 << 1 << int(CreateOutcome::AlreadyThere);
        // B-2's only row is in region 1 and inactive. It still counts as present.
        QTest::newRow("an inactive row in the region") << 102 << 1 << int(CreateOutcome::AlreadyThere);
        // Region 4 has no category, so nothing can be linked there.
        QTest::newRow("a region without category") << 100 << 4 << int(CreateOutcome::NoCategory);
        // No product 555 exists, which stands in for a source row deleted before the call.
        QTest::newRow("a source row deleted meanwhile") << 555 << 3 << int(CreateOutcome::NoSource);
    }
    void createInRegionRefusals()
    {
        QFETCH(int, source);
        QFETCH(int, region);
        QFETCH(int, outcome);
        const QString before = productTables();
        // No id pointer is given here. Only the outcome is checked.
        QCOMPARE(int(products::createInRegion(conn(), source, region)), outcome);
        // The snapshot proves a refusal writes nothing to any product table.
        QCOMPARE(productTables(), before);
    }

    void createInRegionRolledBack_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("price") << "jos_vm_product_price";
        QTest::newRow("category link") << "jos_vm_product_category_xref";
    }
    void createInRegionRolledBack()
    {
        QFETCH(QString, table);
        // The condition "1" makes every insert into the chosen table fail with the trigger's
        // message.
        m_shop->addFailingTrigger(table, QStringLiteral("INSERT"), QStringLiteral("1"));
        const QString before = productTables();
        try {
            products::createInRegion(conn(), 100, 3);
            QFAIL("no error");
        } catch (const kzo::db::DbError &e) {
            // The error reaches the caller with the database's message unchanged.
            QCOMPARE(e.message(), QStringLiteral("refused by trigger"));
        }
        // The product row inserted before the failing price or link insert is gone too, so the
        // whole creation was undone.
        QCOMPARE(productTables(), before);
    }

    // ---- Card, price and picture

    // Every field the dialog edits reaches every row of the SKU, active or
    // not, in two exchanges; the stock, publication and other SKUs stay.
    void saveCardWritesEveryEditableField()
    {
        // Makes 101 inactive, so the save has to reach an inactive row as well.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET active = 0 WHERE product_id = 101"));
        const products::CardRows read = products::readCard(conn(), QStringLiteral("A-1"));
        // Two product rows (100, 101) and three price rows (one for 100, two for 101).
        QCOMPARE(read.products.size(), 2);
        QCOMPARE(read.prices.size(), 3);
        QVariantHash typed;
        int n = 0;
        // Gives each editable field a value distinct from every other: n.25 for decimals, n for
        // integers, and text with a quote and accented letters to exercise quoting and non-ASCII
        // storage.
        for (const products::CardField &f : products::cardFields()) {
            if (!f.editable)
                continue;
            ++n;
            if (f.column == products::PriceColumn)
                typed.insert(f.column, QStringLiteral("7.25"));
            else if (f.kind == products::FieldKind::Decimal)
                typed.insert(f.column, QStringLiteral("%1.25").arg(n));
            else if (f.kind == products::FieldKind::Integer)
                typed.insert(f.column, qlonglong(n));
            else
                typed.insert(f.column, QStringLiteral("v%1 l'été").arg(n));
        }
        // An emptied field must be stored as NULL. The check below uses <=>, which treats NULL
        // equal to NULL.
        typed.insert(QStringLiteral("product_width"), QVariant()); // emptied: NULL
        const qint64 exchanges = conn().exchanges();
        products::saveCard(conn(), read, typed, QStringLiteral("7.25"));
        QCOMPARE(conn().exchanges() - exchanges, 2);
        // For each typed column, counts A-1 rows whose stored value differs. The price is checked
        // over the join, so both of 101's price rows must hold 7.25 too.
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            const QString table = it.key() == products::PriceColumn
                ? QStringLiteral("jos_vm_product_price pp JOIN jos_vm_product p USING (product_id)")
                : QStringLiteral("jos_vm_product p");
            QVERIFY2(count(table,
                           QStringLiteral("p.product_sku = 'A-1' AND NOT (%1 <=> %2)")
                               .arg(it.key(), conn().literal(it.value())))
                         == 0,
                     qPrintable(it.key()));
        }
        // Publication, stock and active are not editable and stay as they were: Y|7|1 and N|4|0.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', product_publish, product_in_stock, active) "
                                       "ORDER BY product_id) FROM jos_vm_product WHERE product_sku = 'A-1'"))
                     .toString(),
                 QStringLiteral("Y|7|1,N|4|0"));
        // Another SKU keeps its name and price of 3.
        QCOMPARE(scalar(QStringLiteral("SELECT CONCAT(product_name, product_price) FROM jos_vm_product JOIN "
                                       "jos_vm_product_price USING (product_id) WHERE product_id = 103"))
                     .toString(),
                 testdb::byVariant("O'Brien mug3.00000", "O'Brien mug3.00"));
    }

    // A row of the SKU without a price row gets one, as a new product's, in
    // the same save; whether the price was typed anew or is the one shown.
    void saveCardPricesRowsWithoutPrice_data()
    {
        QTest::addColumn<bool>("priceTyped");
        QTest::newRow("price typed") << true;
        QTest::newRow("name typed, price as shown") << false;
    }
    void saveCardPricesRowsWithoutPrice()
    {
        QFETCH(bool, priceTyped);
        // Row 104 in region 3 has no price row.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name) "
                                   "VALUES (104, 'A-1', 3, 'Alpha shirt')"));
        const products::CardRows read = products::readCard(conn(), QStringLiteral("A-1"));
        const QVariantHash typed = priceTyped ? QVariantHash{{products::PriceColumn, QStringLiteral("8.5")}}
                                              : QVariantHash{{QStringLiteral("product_name"), QStringLiteral("Alpha")}};
        // The last argument is the price text passed along with the save, the typed 8.5 or the
        // 12.5 otherwise.
        products::saveCard(conn(), read, typed, priceTyped ? QStringLiteral("8.5") : QStringLiteral("12.5"));
        const QString price = priceTyped ? QStringLiteral("8.5") : QStringLiteral("12.5");
        QCOMPARE(count(QStringLiteral("jos_vm_product_price"), QStringLiteral("product_id = 104")), 1);
        // The new price row gets the price, EUR, zero valid dates, cdate and mdate at the fixed
        // clock, shopper group 5 and a zero quantity range. Each comparison yields 1 when true.
        QCOMPARE(scalar(QStringLiteral("SELECT CONCAT_WS('|', product_price = %1, product_currency, "
                                       "product_price_vdate, product_price_edate, cdate = %2, mdate = %2, "
                                       "shopper_group_id, price_quantity_start, price_quantity_end) FROM "
                                       "jos_vm_product_price WHERE product_id = 104")
                            .arg(price)
                            .arg(kzo::unixLocalNow()))
                     .toString(),
                 QStringLiteral("1|EUR|0|0|1|1|5|0|0"));
        // With the price typed, all three existing price rows become 8.5. Otherwise only the two
        // rows already at 12.5 match; row 3 keeps 99.
        QCOMPARE(count(QStringLiteral("jos_vm_product_price"),
                       QStringLiteral("product_id IN (100, 101) AND "
                                      "product_price = %1")
                           .arg(price)),
                 priceTyped ? 3 : 2);
    }

    // Two programs on one SKU: a save writes only the fields typed in it,
    // and only where they still hold what it read. Where another program
    // changed one of them meanwhile nothing of the save stays and the
    // refusal names the field and what it holds now.
    void saveCardWhileAnotherProgramWrites_data()
    {
        QTest::addColumn<QString>("other");  // what the other program does after the dialog read the rows
        QTest::addColumn<QString>("column"); // what this save changes (besides the name when it is not the name)
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // empty: saved
        // The other program changes a field this save does not touch. The save goes through and
        // location By-A stays on row 101.
        QTest::newRow("another field") << "UPDATE jos_vm_product SET location = 'By-A' WHERE product_id = 101"
                                       << "product_name"
                                       << "Name-by-B"
                                       << "";
        // A name changed on one row refuses the whole save. The message names the field's label
        // and what it holds now.
        QTest::newRow("the same field in one region")
            << "UPDATE jos_vm_product SET product_name = 'Name-by-A' WHERE product_id = 101"
            << "product_name"
            << "Name-by-B"
            << products::Text::changedMeanwhile(QStringLiteral("Product Name"), QStringLiteral("Name-by-A"));
        // A change only in letter case counts as a change, although the database compares SKUs
        // without regard to case.
        QTest::newRow("only the letter case")
            << "UPDATE jos_vm_product SET product_name = 'ALPHA SHIRT' WHERE product_id = 100"
            << "product_name"
            << "Name-by-B"
            << products::Text::changedMeanwhile(QStringLiteral("Product Name"), QStringLiteral("ALPHA SHIRT"));
        // A price row changed meanwhile refuses too. The value in the message uses the database's
        // decimal format.
        QTest::newRow("the price") << "UPDATE jos_vm_product_price SET product_price = 20 WHERE product_price_id = 3"
                                   << "product_price"
                                   << "5"
                                   << products::Text::changedMeanwhile(QStringLiteral("Price"),
                                                                       testdb::byVariant("20.00000", "20.00"));
        // All rows of the SKU are gone, which gets its own message naming the SKU.
        QTest::newRow("the rows removed") << "DELETE FROM jos_vm_product WHERE product_sku = 'A-1'"
                                          << "product_name"
                                          << "Name-by-B" << products::Text::goneMeanwhile(QStringLiteral("A-1"));
    }
    void saveCardWhileAnotherProgramWrites()
    {
        QFETCH(QString, other);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        const products::CardRows read = products::readCard(conn(), QStringLiteral("A-1"));
        // Applied after readCard, so the save works on rows read before the change.
        m_shop->run(other); // the fixture's own connection: another program
        // The snapshot is taken after the other program's change, so it measures only what the
        // save leaves behind.
        const QString before = productTables();
        // ean is always typed as well, so a refusal must also undo a field that was not in
        // conflict.
        QVariantHash typed{{column, value}, {QStringLiteral("ean"), QStringLiteral("999")}};
        try {
            products::saveCard(conn(), read, typed, QStringLiteral("12.5"));
            QVERIFY2(refusal.isEmpty(), "saved");
        } catch (const kzo::db::DbError &e) {
            QCOMPARE(e.message(), refusal);
            QCOMPARE(productTables(), before); // nothing of the save stays
            return;
        }
        // Row 100 keeps its empty fixture location and row 101 the other program's By-A. Both get
        // the saved name and ean.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', product_name, ean, location) ORDER BY "
                                       "product_id) FROM jos_vm_product WHERE product_sku = 'A-1'"))
                     .toString(),
                 QStringLiteral("Name-by-B|999|,Name-by-B|999|By-A"));
    }

    void saveCardRolledBack()
    {
        // Every update of a price row fails. The name change sent in the same save must be undone
        // with it.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_product_price"), QStringLiteral("UPDATE"),
                                  QStringLiteral("1"));
        const QString before = productTables();
        const products::CardRows read = products::readCard(conn(), QStringLiteral("A-1"));
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError,
                                 products::saveCard(conn(), read,
                                                    {{QStringLiteral("product_name"), QStringLiteral("New")},
                                                     {products::PriceColumn, QStringLiteral("1")}},
                                                    QStringLiteral("1")));
        QCOMPARE(productTables(), before);
    }

    void pictureForStorage_data()
    {
        QTest::addColumn<QSize>("loaded");
        QTest::addColumn<QSize>("stored");
        // The longer side is brought down to 200 with the aspect kept: 800×400 becomes 200×100 and
        // 300×600 becomes 100×200.
        QTest::newRow("wide") << QSize(800, 400) << QSize(200, 100);
        QTest::newRow("tall") << QSize(300, 600) << QSize(100, 200);
        // A picture already under the limit is not enlarged.
        QTest::newRow("small stays") << QSize(50, 40) << QSize(50, 40);
    }
    void pictureForStorage()
    {
        QFETCH(QSize, loaded);
        QFETCH(QSize, stored);
        const QByteArray bytes = products::pictureForStorage(image(loaded.width(), loaded.height()));
        // A JPEG starts with these three bytes.
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF")); // JPEG
        QCOMPARE(QImage::fromData(bytes, "JPG").size(), stored);
        // Quality 80: smaller than the same picture at 100.
        QByteArray best;
        QBuffer buffer(&best);
        buffer.open(QIODevice::WriteOnly);
        // Encodes the same scaled picture at full quality for comparison.
        QImage(image(loaded.width(), loaded.height())).scaled(stored).save(&buffer, "JPG", 100);
        QVERIFY(bytes.size() < best.size());
    }

    void storePictureAddsOrReplacesTheRow()
    {
        const QByteArray first = products::pictureForStorage(image(10, 10));
        // Two sizes make the stored bytes differ, so the second store is seen to replace the
        // first.
        const QByteArray second = products::pictureForStorage(image(20, 10));
        // Whether the fixture already holds a picture row for A-1 is read, not assumed.
        // storePicture returns true only when it added the row.
        const bool hadRow = count(QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku = 'A-1'")) > 0;
        const qint64 exchanges = conn().exchanges();
        QCOMPARE(products::storePicture(conn(), QStringLiteral("A-1"), first), !hadRow);
        QCOMPARE(conn().exchanges() - exchanges, 1); // the row and its picture, begin and commit included
        // A lower-case SKU finds the same row.
        QCOMPARE(products::readPicture(conn(), QStringLiteral("a-1")), first);
        // Replacing returns false and leaves a single row for the SKU.
        QVERIFY(!products::storePicture(conn(), QStringLiteral("A-1"), second));
        QCOMPARE(count(QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku = 'A-1'")), 1);
        QCOMPARE(products::readPicture(conn(), QStringLiteral("A-1")), second);
        // ensurePictureRow returns true only when it had to create the row. A row it creates has a
        // NULL picture.
        QVERIFY(!products::ensurePictureRow(conn(), QStringLiteral("A-1")));
        QVERIFY(products::ensurePictureRow(conn(), QStringLiteral("C-3")));
        QVERIFY(products::readPicture(conn(), QStringLiteral("C-3")).isNull());
    }

    // ---- New products

    // Refusals of a new SKU, before anything is written.
    void createRefusals_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("problem"); // empty: created
        QTest::newRow("free") << "NEW-1"
                              << "";
        // Three characters is the shortest SKU accepted.
        QTest::newRow("three characters") << "abc"
                                          << "";
        QTest::newRow("two characters") << "ab" << products::Text::MinimumLength;
        QTest::newRow("exists") << "A-1" << products::Text::SkuExists;
        // The existence check ignores letter case and also counts inactive rows.
        QTest::newRow("exists in other letters") << "a-1" << products::Text::SkuExists;
        QTest::newRow("exists only inactive") << "B-2" << products::Text::SkuExists;
        // A quote is accepted and stored.
        QTest::newRow("a quote") << "O'B"
                                 << "";
        QTest::newRow("too long") << QString(300, QLatin1Char('x'))
                                  << QStringLiteral(
                                         "\"Product SKU\" is 300 characters long; the shop database stores at "
                                         "most 64. Please shorten it; nothing has been saved.");
        // Only a database for which testdb::shopLike() is true refuses this character. Elsewhere
        // the SKU is created.
        QTest::newRow("an emoji") << QString::fromUtf8("CUP-\xF0\x9F\x8D\xB5")
                                  << (testdb::shopLike() ? QStringLiteral(
                                          "\"Product SKU\" contains a character that the shop database "
                                          "cannot store (such as an emoji). Please remove it; nothing has "
                                          "been saved.")
                                                         : QString());
    }
    void createRefusals()
    {
        QFETCH(QString, sku);
        QFETCH(QString, problem);
        const QString before = productTables();
        // One region, 3, whose only category is 30, created hidden.
        const products::Creation made = products::createProduct(conn(), sku, {{3, QStringLiteral("Venlo")}}, false);
        QCOMPARE(made.refusal, problem);
        if (!problem.isEmpty())
            QCOMPARE(productTables(), before);
        else
            QCOMPARE(made.created.productIds.size(), 1);
    }

    void createRefusedForRegionsWithoutCategoryOrNone()
    {
        const QString before = productTables();
        // One region without a category refuses the whole creation, naming that region, even
        // though region 3 alone would succeed.
        QCOMPARE(products::createProduct(conn(), QStringLiteral("NEW"),
                                         {{3, QStringLiteral("Venlo")}, {4, QStringLiteral("Empty")}}, true)
                     .refusal,
                 products::Text::noCategory(QStringLiteral("Empty")));
        // An empty region list is refused as well. The snapshot below shows neither attempt wrote
        // anything.
        QCOMPARE(products::createProduct(conn(), QStringLiteral("NEW"), {}, true).refusal,
                 products::Text::NoRegionTicked);
        QCOMPARE(productTables(), before);
    }

    void createProductWritesOneSetPerRegion_data()
    {
        QTest::addColumn<bool>("publish");
        QTest::newRow("hidden") << false;
        QTest::newRow("published") << true;
    }
    void createProductWritesOneSetPerRegion()
    {
        QFETCH(bool, publish);
        watchStatements();
        const qint64 exchanges = conn().exchanges();
        // The SKU contains a quote. It is created in regions 2 and 1.
        const products::NewProduct made =
            products::createProduct(conn(), QStringLiteral("N'EW"),
                                    {{2, QStringLiteral("Belgium")}, {1, QStringLiteral("Netherlands")}}, publish)
                .created;
        // The reads, then the writes in one transaction.
        QCOMPARE(conn().exchanges() - exchanges, 2);
        // Kept to compare with the one-region creation at the end.
        const int statements = int(m_statements.size());
        QCOMPARE(made.productIds.size(), 2);
        // The picture names are 40 characters long, end in ".jpg", and differ between thumbnail
        // and full picture.
        QCOMPARE(made.thumbImage.size(), 40);
        QVERIFY(made.thumbImage.endsWith(QLatin1String(".jpg")));
        QVERIFY(made.thumbImage != made.fullImage);
        const QString ours = QStringLiteral("product_sku = 'N''EW'");
        // Per row: region, publication as asked, active, zero stock, vendor 1, a blank short and
        // long description, packaging 1, location "-", empty attributes, special N and an empty
        // name. The last two "1"s show the picture names match. The lower product_id belongs to
        // region 2.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', country_id, product_publish, active, "
                                       "product_in_stock, vendor_id, product_s_desc, product_desc, product_packaging, "
                                       "location, attribute, custom_attribute, product_special, product_name, "
                                       "product_thumb_image = '%1', product_full_image = '%2') ORDER BY product_id) "
                                       "FROM jos_vm_product WHERE ")
                            .arg(made.thumbImage, made.fullImage)
                        + ours)
                     .toString(),
                 QStringLiteral("2|%1|1|0|1| | |1.0000|-|||N||1|1,1|%1|1|0|1| | |1.0000|-|||N||1|1")
                     .arg(publish ? QLatin1Char('Y') : QLatin1Char('N')));
        // Region 2 is linked to its only category, 20, and region 1 to 10, the lowest list_order.
        // Each row gets a zero EUR price for shopper group 5.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', x.category_id, pp.product_price, "
                                       "pp.product_currency, pp.shopper_group_id) ORDER BY p.product_id) FROM "
                                       "jos_vm_product p JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                                       "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id WHERE p.")
                        + ours)
                     .toString(),
                 testdb::byVariant("20|0.00000|EUR|5,10|0.00000|EUR|5", "20|0.00|EUR|5,10|0.00|EUR|5"));
        // New price rows are written without reading the price table first.
        QVERIFY(!m_statements.join(QLatin1Char('\n'))
                     .contains(QLatin1String("FROM jos_vm_product_price"), Qt::CaseInsensitive));
        // The edit dialog that follows finds the new SKU's empty picture row.
        QVERIFY(made.pictureRowCreated);
        // The picture row is created with a NULL picture.
        QCOMPARE(count(QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku = 'N''EW' AND picture IS NULL")), 1);

        // The number of statements does not grow with the regions.
        watchStatements();
        products::createProduct(conn(), QStringLiteral("ONE"), {{3, QStringLiteral("Venlo")}}, publish);
        // One region sends as many statements as two, so per-region rows go out together rather
        // than one statement set per region.
        QCOMPARE(int(m_statements.size()), statements);
    }

    void createProductRolledBack()
    {
        // Only region 1's category link, 10, fails. The rows for region 2 must be undone as well.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("INSERT"),
                                  QStringLiteral("NEW.category_id = 10"));
        const QString before = productTables();
        QVERIFY_THROWS_EXCEPTION(
            kzo::db::DbError,
            products::createProduct(conn(), QStringLiteral("NEW"),
                                    {{2, QStringLiteral("Belgium")}, {1, QStringLiteral("Netherlands")}}, true));
        QCOMPARE(productTables(), before);
    }

    void abandonDeletesExactlyWhatWasCreated()
    {
        // Created hidden in regions 1 and 2. The returned ids are what abandon deletes.
        const products::NewProduct made =
            products::createProduct(conn(), QStringLiteral("NEW"),
                                    {{1, QStringLiteral("Netherlands")}, {2, QStringLiteral("Belgium")}}, false)
                .created;
        // An older row that shares the SKU text (another letter case) stays.
        m_shop->run(
            QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id) VALUES (500, 'new', 3);"
                           "INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (500, 1);"
                           "INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (30, 500)"));
        // The two created ids as an IN list for the checks below.
        const QString ids = QStringLiteral("%1,%2").arg(made.productIds.at(0)).arg(made.productIds.at(1));
        const qint64 exchanges = conn().exchanges();
        products::abandonNewProduct(conn(), made);
        // All deletes go out in a single exchange.
        QCOMPARE(conn().exchanges() - exchanges, 1);
        // The SKU comparison ignores letter case, so the one row counted is 500's "new". Both
        // created rows are gone.
        QCOMPARE(count(QStringLiteral("jos_vm_product"), QStringLiteral("product_sku = 'NEW'")), 1);
        QCOMPARE(count(QStringLiteral("jos_vm_product_price"), QStringLiteral("product_id IN (%1)").arg(ids)), 0);
        QCOMPARE(count(QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("product_id IN (%1)").arg(ids)),
                 0);
        // Row 500's price and category link stay, because deletion goes by the created ids, not by
        // the SKU text.
        QCOMPARE(count(QStringLiteral("jos_vm_product_price"), QStringLiteral("product_id = 500")), 1);
        QCOMPARE(count(QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("product_id = 500")), 1);
        // The picture row created with the SKU is removed too. Row 500 never had one.
        QCOMPARE(count(QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku = 'NEW'")), 0);
    }

    void abandonRolledBack()
    {
        const products::NewProduct made =
            products::createProduct(conn(), QStringLiteral("NEW"),
                                    {{1, QStringLiteral("Netherlands")}, {2, QStringLiteral("Belgium")}}, false)
                .created;
        // Every delete from the product table fails, so abandon raises the error after any price,
        // link or picture deletes it may already have sent.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_product"), QStringLiteral("DELETE"), QStringLiteral("1"));
        const QString before = productTables();
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, products::abandonNewProduct(conn(), made));
        // Unchanged tables show those earlier deletes were undone as well.
        QCOMPARE(productTables(), before);
    }
};

// Runs the test slots without a widget application, matching tests that use no widgets.
QTEST_GUILESS_MAIN(TestProductMaintenance)
#include "tst_productmaintenance.moc"
