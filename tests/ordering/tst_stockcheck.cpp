// The stock check: requests against stock (enough, short, none, negative
// stock, a SKU asked twice), the cart read against the live stock of the
// region, the three answers of the insufficient-stock dialog and what each
// leaves in the cart, and the dialog itself over OutOfStock.
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "db/productrules.h"
#include "ordering/cart.h"
#include "ordering/insufficientstock.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "shell/maindata.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using kzo::db::Connection;
using stockcheck::Request;
using stockcheck::Shortage;

// Registers the three list types with Qt's meta-type system, so that QTest::addColumn and QFETCH
// can carry them as data-driven columns. The declarations sit at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(QList<Request>)
Q_DECLARE_METATYPE(QList<Shortage>)
Q_DECLARE_METATYPE(QList<productrules::ProductRowFacts>)

namespace {

// Region 1 stock: A-1 5, B-2 3 (in two categories), C-3 0, D-4 -2,
// E-5 10 (two price rows), F-6 not published, G-7 inactive; region 2: H-8 9.
// Anna (7) has a cart line of each. The stock of a SKU is that of its row
// with the lowest product_id, letter case counting: A-1's second row (19)
// and the row of "e-5" (9, lower than E-5's) hold no stock of A-1 or E-5.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username) VALUES (7, 'Anna');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 1, 'Alpha', 'Y', 5, 1), (11, 'B-2', 1, 'Beta', 'Y', 3, 1), (12, 'C-3', 1, 'Gamma', 'Y', 0, 1),
       (13, 'D-4', 1, 'Delta', 'Y', -2, 1), (14, 'E-5', 1, 'Epsilon', 'Y', 10, 1), (15, 'F-6', 1, 'Zeta', 'N', 50, 1),
       (16, 'G-7', 1, 'Eta', 'Y', 50, 0), (17, 'H-8', 2, 'Theta', 'Y', 9, 1), (18, 'A-1', 2, 'Alpha', 'Y', 99, 1),
       (19, 'A-1', 1, 'Alpha again', 'Y', 77, 1), (9, 'e-5', 1, 'small epsilon', 'Y', 1, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1), (11, 2), (12, 3), (13, 4), (14, 5), (14, 6);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order) VALUES (1, 'Fruit', 1, 1), (2, 'Sale', 1, 2);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (1, 11), (2, 11), (1, 14);
)SQL";

// Builds one VALUES tuple for user 7 in the column order setCart inserts: user_id, sku,
// description, quantity, item_price, line_price. The description is always "Line " plus the SKU,
// and line_price is quantity times price, so cartRow("B-2", 10, 2) gives (7, 'B-2', 'Line B-2',
// 10, 2, 20).
QString cartRow(const QString &sku, int quantity, double price)
{
    return QStringLiteral("(7, '%1', 'Line %1', %2, %3, %4)").arg(sku).arg(quantity).arg(price).arg(quantity * price);
}

} // namespace

// Runs every test function against a shop database built from kFixture. init builds it before each
// function and each data row, and cleanup tears it down, so a cart written by setCart never
// carries over. m_shop and m_data are not declared here and are used as the fixture base's
// members.
class TestStockCheck : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    void setCart(const QStringList &rows)
    {
        // Deletes the cart rows of every user before inserting, so the cart holds exactly the rows
        // passed. The rows are joined into one multi-row INSERT, so callers pass at least one row.
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart; INSERT INTO jos_kzo_shoppingcart (user_id, sku, "
                                   "description, quantity, item_price, line_price) VALUES ")
                    + rows.join(QLatin1Char(',')) + QLatin1Char(';'));
    }
    // "sku quantity line_price" per cart line, by SKU.
    QStringList cart()
    {
        QStringList out;
        QSqlQuery q = m_shop->conn().exec(QStringLiteral(
            "SELECT sku, quantity, line_price FROM jos_kzo_shoppingcart WHERE user_id = 7 ORDER BY sku"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.value(0).toString())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toDouble());
        return out;
    }

private Q_SLOTS:
    // The shop name "sc" and the kFixture data are the same for every test; each expected value
    // below relies on that stock.
    void init() { setUpShop(QStringLiteral("sc"), QString::fromLatin1(kFixture)); }
    void cleanup()
    {
        // Clears the stock dialog's answer. The hooks set in checkCart and checkCartExchanges
        // capture that test's locals by reference, and without this they would answer a later
        // test.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), {});
        tearDownShop();
    }

    void findShortages_data()
    {
        QTest::addColumn<QList<Request>>("requests");
        QTest::addColumn<QList<Shortage>>("expected");
        // Each Request is {sku, quantity, available, description}. A quantity equal to the stock
        // (5 of 5) is not a shortage; only a quantity above the available stock is.
        QTest::newRow("enough") << QList<Request>{{"A-1", 5, 5, "Alpha"}} << QList<Shortage>{};
        QTest::newRow("short") << QList<Request>{{"A-1", 7, 4, "Alpha"}} << QList<Shortage>{{"A-1", 7, 4, "Alpha"}};
        QTest::newRow("none in stock") << QList<Request>{{"C-3", 1, 0, "Gamma"}}
                                       << QList<Shortage>{{"C-3", 1, 0, "Gamma"}};
        // Any request against stock below zero is short, since 1 > -2. The shortage keeps -2 as
        // its available value rather than clamping it to zero.
        QTest::newRow("negative stock") << QList<Request>{{"D-4", 1, -2, "Delta"}}
                                        << QList<Shortage>{{"D-4", 1, -2, "Delta"}};
        // Requests for one SKU are added up before the comparison. B-2 asks 2 + 2 = 4 against 3
        // and is reported once with 4, although neither request alone exceeds 3. A-1 (1 of 5)
        // drops out.
        QTest::newRow("one SKU asked twice, summed")
            << QList<Request>{{"B-2", 2, 3, "Beta"}, {"A-1", 1, 5, "Alpha"}, {"B-2", 2, 3, "Beta"}}
            << QList<Shortage>{{"B-2", 4, 3, "Beta"}};
        // Shortages come back in the order their SKUs first appear in the requests, not sorted, so
        // B-2 stays before A-1.
        QTest::newRow("order kept") << QList<Request>{{"B-2", 9, 3, "Beta"}, {"A-1", 9, 5, "Alpha"}}
                                    << QList<Shortage>{{"B-2", 9, 3, "Beta"}, {"A-1", 9, 5, "Alpha"}};
    }
    void findShortages()
    {
        QFETCH(QList<Request>, requests);
        QFETCH(QList<Shortage>, expected);
        // Compares whole lists, so both the set of short SKUs and every field must match,
        // including the summed quantity and the description.
        QCOMPARE(stockcheck::findShortages(requests), expected);
    }

    void quantityAfterAnswer_data()
    {
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("left");
        // LowerToAvailable leaves the available stock (7 asked, 4 in stock gives 4), but never
        // less than zero: a stock of -2 leaves 0.
        QTest::newRow("lower to stock") << qint64(7) << qint64(4) << int(stockcheck::LowerToAvailable) << qint64(4);
        QTest::newRow("lower to 0") << qint64(7) << qint64(0) << int(stockcheck::LowerToAvailable) << qint64(0);
        QTest::newRow("negative stock lowers to 0")
            << qint64(1) << qint64(-2) << int(stockcheck::LowerToAvailable) << qint64(0);
        // DeleteShort leaves 0 whatever the stock is, and Cancel leaves the requested 7 untouched.
        QTest::newRow("delete") << qint64(7) << qint64(4) << int(stockcheck::DeleteShort) << qint64(0);
        QTest::newRow("cancel keeps") << qint64(7) << qint64(4) << int(stockcheck::Cancel) << qint64(7);
    }
    void quantityAfterAnswer()
    {
        QFETCH(qint64, requested);
        QFETCH(qint64, available);
        QFETCH(int, answer);
        QFETCH(qint64, left);
        // Only the quantities vary between rows; the SKU "X" and the empty description stay the
        // same in every row.
        const Shortage s{QStringLiteral("X"), requested, available, QString()};
        QCOMPARE(stockcheck::quantityAfterAnswer(s, answer), left);
        // A SKU that was not short keeps its quantity whatever the answer.
        QCOMPARE(stockcheck::quantityAfterAnswer(QStringLiteral("Y"), 3, {s}, answer), qint64(3));
    }

    // The row that holds a SKU's stock in a region, chosen among rows read whole.
    void stockRows_data()
    {
        using Row = productrules::ProductRowFacts;
        // Each ProductRowFacts is {id, sku, country, publish flag, active}. stockRows is always
        // asked for region 1 below.
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("chosen"); // "sku id", by SKU
        QTest::newRow("one row") << QList<Row>{{10, "A-1", 1, "Y", true}} << QStringList{"A-1 10"};
        // The rows come unsorted; whatever position it holds, id 10 wins over 12 and 19.
        QTest::newRow("lowest id of two, in any order")
            << QList<Row>{{19, "A-1", 1, "Y", true}, {10, "A-1", 1, "Y", true}, {12, "A-1", 1, "Y", true}}
            << QStringList{"A-1 10"};
        // SKUs compare case-sensitively, so "E-5" and "e-5" are separate keys, each with its own
        // row. The lower id 9 does not take E-5's stock.
        QTest::newRow("letter case counts")
            << QList<Row>{{14, "E-5", 1, "Y", true}, {9, "e-5", 1, "Y", true}} << QStringList{"E-5 14", "e-5 9"};
        // The chosen string joins sku and id with a space. The SKU "E-5 " therefore shows as "E-5
        // 8" with two spaces, and it sorts before "E-5 14" because a space orders before a digit.
        QTest::newRow("a trailing blank is another SKU")
            << QList<Row>{{14, "E-5", 1, "Y", true}, {8, "E-5 ", 1, "Y", true}} << QStringList{"E-5  8", "E-5 14"};
        // Only a row of region 1 that is published ("Y") and active can be chosen. Id 5 is in
        // region 2, 6 is unpublished and 7 is inactive, so 11 wins although it is the highest id.
        QTest::newRow("other region, unpublished and inactive rows hold none") << QList<Row>{{5, "A-1", 2, "Y", true},
                                                                                             {6, "A-1", 1, "N", true},
                                                                                             {7, "A-1", 1, "Y", false},
                                                                                             {11, "A-1", 1, "Y", true}}
                                                                               << QStringList{"A-1 11"};
        // With no qualifying row the result has no entry at all, rather than an entry with zero
        // stock.
        QTest::newRow("none") << QList<Row>{{5, "A-1", 2, "Y", true}} << QStringList{};
    }
    void stockRows()
    {
        QFETCH(QList<productrules::ProductRowFacts>, rows);
        QFETCH(QStringList, chosen);
        QStringList got;
        // The result is a keyed container, and every key must equal the sku of its own row. It is
        // turned into a sorted string list, so the container's own order does not matter.
        const auto rowsOf = productrules::stockRows(rows, 1);
        for (auto it = rowsOf.begin(); it != rowsOf.end(); ++it) {
            QCOMPARE(it.key(), it->sku);
            got << QStringLiteral("%1 %2").arg(it->sku).arg(it->id);
        }
        got.sort();
        QCOMPARE(got, chosen);
    }

    // The live stock of each cart line in region 1.
    void cartRequests()
    {
        // There is one line per fixture SKU, including F-6, G-7 and H-8. Their rows hold 50, 50
        // and 9, but none of that counts in region 1.
        setCart({cartRow("A-1", 2, 1), cartRow("B-2", 3, 2), cartRow("C-3", 1, 3), cartRow("D-4", 1, 4),
                 cartRow("E-5", 4, 5), cartRow("F-6", 1, 1), cartRow("G-7", 1, 1), cartRow("H-8", 1, 1)});
        // Reads user 7's cart against region 1 over the main data's connection. Each Request
        // carries the cart quantity and the stock of the SKU's chosen row, so A-1 gets 5 from row
        // 10 rather than 77 or 99.
        const QList<Request> lines = cart::cartRequests(*m_data->MyConnection, 7, 1);
        QStringList got;
        for (const Request &r : lines)
            got << QStringLiteral("%1 %2/%3").arg(r.sku).arg(r.quantity).arg(r.available);
        // F-6 unpublished, G-7 inactive and H-8 of another region have no stock here.
        QCOMPARE(
            got,
            (QStringList{"A-1 2/5", "B-2 3/3", "C-3 1/0", "D-4 1/-2", "E-5 4/10", "F-6 1/0", "G-7 1/0", "H-8 1/0"}));
        // The description comes from the cart line ("Line A-1"), not from the product name
        // "Alpha".
        QCOMPARE(lines.first().description, QStringLiteral("Line A-1"));
        QStringList shortSkus;
        for (const Shortage &s : stockcheck::findShortages(lines))
            shortSkus << s.sku;
        // B-2 asks exactly its 3 and is not short. Every line without positive stock here is
        // short: 0 for most of them, and -2 for D-4.
        QCOMPARE(shortSkus, (QStringList{"C-3", "D-4", "F-6", "G-7", "H-8"}));
    }

    // The whole cart check with each answer of the dialog.
    void checkCart_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("cartAfter");
        QTest::addColumn<int>("returned");
        // DeleteShort removes every short line (B-2, C-3 and D-4) and keeps A-1 and E-5 as they
        // were.
        QTest::newRow("delete short lines")
            << int(stockcheck::DeleteShort) << QStringList{"A-1 2 2", "E-5 4 20"} << int(stockcheck::DeleteShort);
        // B-2 drops from 10 to 3, with a line price of 3 × 2 = 6. C-3 and D-4 are lowered to 0 and
        // leave the cart, instead of staying with quantity 0.
        QTest::newRow("lower to available")
            << int(stockcheck::LowerToAvailable) << QStringList{"A-1 2 2", "B-2 3 6", "E-5 4 20"}
            << int(stockcheck::LowerToAvailable);
        // Cancel leaves all five lines; B-2 still holds 10 pieces at 20.
        QTest::newRow("cancel") << int(stockcheck::Cancel)
                                << QStringList{"A-1 2 2", "B-2 10 20", "C-3 1 3", "D-4 1 4", "E-5 4 20"}
                                << int(stockcheck::Cancel);
        // An answer of 0, which is none of the three choices, counts as Cancel: the cart stays as
        // it was and checkCart returns Cancel.
        QTest::newRow("dialog closed otherwise is cancel")
            << 0 << QStringList{"A-1 2 2", "B-2 10 20", "C-3 1 3", "D-4 1 4", "E-5 4 20"} << int(stockcheck::Cancel);
    }
    void checkCart()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, cartAfter);
        QFETCH(int, returned);
        // B-2 asks 10 of 3, C-3 asks 1 of 0 and D-4 asks 1 of -2. A-1 (2 of 5) and E-5 (4 of 10)
        // are the lines that pass.
        setCart({cartRow("A-1", 2, 1), cartRow("B-2", 10, 2), cartRow("C-3", 1, 3), cartRow("D-4", 1, 4),
                 cartRow("E-5", 4, 5)});
        QList<Shortage> shown;
        int calls = 0;
        // Answers the dialog by its objectName. It counts how often the dialog is asked and reads
        // OutOfStock at that moment, so the test sees the rows the dialog is given.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), [&](const kzo::answers::Question &) {
            ++calls;
            shown = stockcheck::outOfStock(*m_data);
            return QVariant(int(answer));
        });
        // checkCart gets no parent widget and returns the answer as an int.
        QCOMPARE(stockcheck::checkCart(nullptr, *m_data, 7, 1), returned);
        // The dialog is asked once for all three short lines, not once per line.
        QCOMPARE(calls, 1);
        // OutOfStock holds the shortages in SKU order, with the cart's descriptions and the raw
        // stock, -2 included.
        QCOMPARE(shown,
                 (QList<Shortage>{{"B-2", 10, 3, "Line B-2"}, {"C-3", 1, 0, "Line C-3"}, {"D-4", 1, -2, "Line D-4"}}));
        QCOMPARE(cart(), cartAfter);
        // Whatever the answer, checkCart must leave no transaction open on the connection.
        QVERIFY(!m_data->MyConnection->inTransaction());
    }

    void checkCartWithoutShortageShowsNothing()
    {
        // Both lines ask exactly their stock (5 of 5 and 10 of 10), the boundary that
        // findShortages treats as enough.
        setCart({cartRow("A-1", 5, 1), cartRow("E-5", 10, 5)});
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), [](const kzo::answers::Question &) {
            // qFatal ends the test process at once, so the dialog being asked at all fails the
            // run.
            qFatal("no dialog expected");
            return QVariant(0);
        });
        QCOMPARE(stockcheck::checkCart(nullptr, *m_data, 7, 1), int(stockcheck::NoShortage));
        QCOMPARE(cart(), (QStringList{"A-1 5 5", "E-5 10 50"}));
        // The check leaves OutOfStock with zero rows.
        QCOMPARE(m_data->OutOfStock->recordCount(), 0); // the last check's rows: none
    }

    // "Next" on the shop: the check, the cart and its total read in one
    // exchange, whatever the number of lines; after a correction the cart
    // dataset shows the corrected cart.
    void checkCartExchanges_data()
    {
        // exchanges is the expected rise of the connection's exchange counter. A value of -1 skips
        // that comparison, for the row whose count varies.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("exchanges");
        QTest::addColumn<int>("rowsShown");
        QTest::newRow("1 line") << QStringList{cartRow("A-1", 1, 1)} << 0 << qint64(1) << 1;
        QTest::newRow("2 lines") << QStringList{cartRow("A-1", 1, 1), cartRow("E-5", 2, 5)} << 0 << qint64(1) << 2;
        // Corrected (the count depends on the engine): the cart read again.
        QTest::newRow("a short line deleted") << QStringList{cartRow("A-1", 1, 1), cartRow("C-3", 2, 3)}
                                              << int(stockcheck::DeleteShort) << qint64(-1) << 1;
    }
    void checkCartExchanges()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, answer);
        QFETCH(qint64, exchanges);
        QFETCH(int, rowsShown);
        setCart(lines);
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"),
                          [&](const kzo::answers::Question &) { return QVariant(int(answer)); });
        TMainData &d = *m_data;
        // Opens the cart query and the cart-value query for user 7 first, as the shop screen has
        // them, so that checkCart has open datasets to bring up to date.
        for (kzo::db::Query *q : {d.dbShoppingCart, d.qryCartValue}) {
            q->setParam(QStringLiteral("user"), 7);
            q->open();
        }
        Connection &c = *d.MyConnection;
        // The counter is read only after the queries are open, so their opening round trips are
        // not counted.
        const qint64 before = c.exchanges();
        // With answer 0 no line is short, so the expected result is NoShortage; otherwise the
        // dialog's answer comes back.
        QCOMPARE(stockcheck::checkCart(nullptr, d, 7, 1), answer ? answer : int(stockcheck::NoShortage));
        if (exchanges >= 0)
            QCOMPARE(c.exchanges() - before, exchanges);
        // After DeleteShort removes C-3, the cart dataset holds one row, which shows that the cart
        // was read again after the correction.
        QCOMPARE(d.dbShoppingCart->recordCount(), rowsShown);
    }

    // A failure while correcting the cart leaves the cart as it was.
    void checkCartFailureChangesNothing()
    {
        // With LowerToAvailable, B-2 (10 of 3) is to be lowered and C-3 (1 of 0) deleted.
        setCart({cartRow("B-2", 10, 2), cartRow("C-3", 1, 3)});
        // The trigger refuses only the delete of C-3, so the correction fails partway through.
        m_shop->run(QStringLiteral(
            "DELIMITER //\nCREATE TRIGGER refuse BEFORE DELETE ON jos_kzo_shoppingcart FOR EACH ROW "
            "IF OLD.sku = 'C-3' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by trigger'; END IF//\n"
            "DELIMITER ;\n"));
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"),
                          [](const kzo::answers::Question &) { return QVariant(int(stockcheck::LowerToAvailable)); });
        // The DbError must reach the caller, and its message is the trigger's MESSAGE_TEXT.
        try {
            stockcheck::checkCart(nullptr, *m_data, 7, 1);
            QFAIL("the trigger should have refused the delete");
        } catch (const kzo::db::DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("refused by trigger"));
        }
        // B-2 still holds 10 at 20, so the change to B-2 did not survive the refused delete
        // either.
        QCOMPARE(cart(), (QStringList{"B-2 10 20", "C-3 1 3"}));
    }

    void outOfStockRoundTrip()
    {
        const QList<Shortage> rows{{"B-2", 10, 3, "Beta"}, {"D-4", 1, -2, "Delta"}};
        // Closes OutOfStock first, so fillOutOfStock is tried on a closed dataset. The rows read
        // back must equal those written, field for field and in order.
        m_data->OutOfStock->close();
        stockcheck::fillOutOfStock(*m_data, rows);
        QCOMPARE(stockcheck::outOfStock(*m_data), rows);
        // Filling with an empty list empties the dataset rather than keeping the earlier rows.
        stockcheck::fillOutOfStock(*m_data, {});
        QVERIFY(stockcheck::outOfStock(*m_data).isEmpty());
    }

    // The dialog shows OutOfStock and answers 1, 4 and 2 by its buttons.
    void dialogButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        // Buttons are found by objectName. An empty name means pressing Escape, which answers 2,
        // as the cancel button does.
        QTest::newRow("delete") << "btnDelete" << 1;
        QTest::newRow("amend") << "btnAmmend" << 4;
        QTest::newRow("cancel") << "cxButton3" << 2;
        QTest::newRow("escape") << "" << 2;
    }
    void dialogButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        // The dialog shows what OutOfStock holds, so the rows are filled before the dialog is
        // created.
        stockcheck::fillOutOfStock(*m_data, {{"B-2", 10, 3, "Beta"}, {"D-4", 1, -2, "Delta"}});
        auto dlg = createInsufficientStockDialog(nullptr, *m_data);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Insufficient stock"));
        QCOMPARE(testui::child<QLabel>(dlg, "cxLabel1")->text(),
                 QStringLiteral("For the following products there is insufficient stock available :"));
        QCOMPARE(testui::child<kzo::ThemedButton>(dlg, "btnDelete")->text(),
                 QStringLiteral("Delete Products with insufficient stock from order"));
        QCOMPARE(testui::child<kzo::ThemedButton>(dlg, "btnAmmend")->text(),
                 QStringLiteral("Change quantities to available stock"));
        QCOMPARE(testui::child<kzo::ThemedButton>(dlg, "cxButton3")->text(),
                 QStringLiteral("Cancel, return to selection"));
        // The columns are SKU, quantity, available and description. Row 1 is D-4, with its stock
        // of -2 shown as text.
        const auto *model = dlg->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("SKU"));
        QCOMPARE(model->data(model->index(1, 0)).toString(), QStringLiteral("D-4"));
        QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("1"));
        QCOMPARE(model->data(model->index(1, 2)).toString(), QStringLiteral("-2"));
        QCOMPARE(model->data(model->index(1, 3)).toString(), QStringLiteral("Delta"));
        // The cells are read-only; this is checked on the quantity column of the first row.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        dlg->show();
        if (button.isEmpty())
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        else
            dlg->findChild<QPushButton *>(button)->click();
        // result() holds the code that the button or Escape closed the dialog with.
        QCOMPARE(dlg->result(), result);
    }
};

QTEST_MAIN(TestStockCheck)
#include "tst_stockcheck.moc"
