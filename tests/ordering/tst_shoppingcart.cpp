// The shop screen against a small shop: the card query and its filter
// (search text with quotes and wildcards, categories, stock), the category
// counts, the typed quantities with their clamping, the card buttons, the
// add-to-cart with the three answers of the stock dialog, one-time quick
// lists, two programs carting for one user, "Next", the options that change
// the screen, and errors that leave nothing half-done.
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "ordering/cardview.h"
#include "ordering/cart.h"
#include "ordering/insufficientstock.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "ordering/shop.h"
#include "ordering/shoppingcart.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/settingssandbox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>

using kzo::db::DbError;
using shop::CategoryNode;

// Lets QList<CategoryNode> be a QTest data column in categoryNodes_data.
Q_DECLARE_METATYPE(QList<CategoryNode>)

namespace {

// Region 1: A-1 (stock 5), B-2 (3, in Fruit and Sale), C-3 (0), D-4 (-2),
// E-5 (10, two price rows), G-7 "Bob's Cap", H-8; N-9 has no category, U-0
// is not published. Region 2 has its own A-1; region 3 a category without
// products. Anna (7) has lists 1 (permanent) and 2 (one-time).
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, password, opties) VALUES (7, 'Anna', '', '0100000000');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium'), (3, 'Spain');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 1, 'Alpha', 'Y', 5, 1), (11, 'B-2', 1, 'Beta', 'Y', 3, 1), (12, 'C-3', 1, 'Gamma', 'Y', 0, 1),
       (13, 'D-4', 1, 'Delta', 'Y', -2, 1), (14, 'E-5', 1, 'Epsilon', 'Y', 10, 1),
       (16, 'G-7', 1, 'Bob''s Cap', 'Y', 4, 1), (17, 'H-8', 1, 'Hat', 'Y', 2, 1), (18, 'N-9', 1, 'Nu', 'Y', 5, 1),
       (19, 'U-0', 1, 'Upsilon', 'N', 5, 1), (20, 'A-1', 2, 'Alpha', 'Y', 7, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1), (11, 2), (12, 3), (13, 4), (14, 5),
       (14, 6), (16, 7), (17, 8), (18, 9), (20, 1);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order)
VALUES (1, 'Fruit', 1, 2), (2, 'Sale', 1, 1), (3, 'Odd', 1, 3), (5, 'Nothing', 1, 4), (4, 'Other', 2, 1), (6, 'Void', 3, 1);
INSERT INTO jos_vm_product_category_xref (category_id, product_id)
VALUES (1, 10), (1, 11), (1, 12), (1, 16), (1, 17), (2, 11), (2, 13), (2, 14), (3, 12), (4, 20);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('A-1', 'x'), ('B-2', 'x'), ('E-5', 'x');
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) VALUES (1, 7, 'Keep', 'Y'), (2, 7, 'Once', 'N');
INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity)
VALUES (1, 1, 'A-1', 'Alpha', 2), (1, 2, 'D-4', 'Delta', 1), (1, 3, 'E-5', 'Epsilon', 3), (2, 1, 'A-1', 'Alpha', 2);
)SQL";

// The seven cards of region 1, in SKU order. N-9 (no category) and U-0 (not published) get none.
// B-2 and E-5 join twice in the card query, yet each gets one card.
const QStringList kAllCards{"A-1", "B-2", "C-3", "D-4", "E-5", "G-7", "H-8"};

// The data module as the start-up and log-in leave it.
void logIn(TMainData &d)
{
    // Opens the user selection and its total before the user is chosen. Then it points the quick
    // lists and the cart at user 7; the cart query itself is left closed for the screen to open.
    testshell::createUserSelection(d);
    d.dbUserSelection->open();
    d.qryTotalQuantityUSerSelection->open();
    testshell::openUser(d, QStringLiteral("Anna"));
    d.dbQuickLists->setParam(QStringLiteral("user"), 7);
    d.dbQuickLists->open();
    d.dbQuickListItems->open();
    d.dbShoppingCart->setParam(QStringLiteral("user"), 7);
}

} // namespace

class TestShoppingCart : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;
    // Texts of the yes/no questions asked, in order; init clears it.
    QStringList m_questions;
    // What every yes/no question is answered.
    bool m_answer = true;
    // What the stock dialog is answered, one of the stockcheck values.
    int m_stockAnswer = stockcheck::Cancel;
    // The shortages as stockcheck::outOfStock saw them at the moment the stock dialog was asked.
    QList<stockcheck::Shortage> m_shortagesShown;

    // First column of each row as text, through the given connection.
    QStringList column(kzo::db::Connection &c, const QString &sql)
    {
        QStringList out;
        QSqlQuery q = c.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // "sku:quantity:item_price:line_price" of Anna's cart, by SKU.
    QStringList cart()
    {
        // Adding 0e0 makes the prices floating-point. They then print as 1.5 or 12 instead of with
        // fixed decimals, matching the expected strings.
        return column(m_shop->conn(),
                      QStringLiteral("SELECT CONCAT_WS(':', sku, quantity, item_price + 0e0, line_price + 0e0) "
                                     "FROM jos_kzo_shoppingcart WHERE user_id = 7 ORDER BY sku"));
    }
    // "sku:quantity" of the typed quantities above 0 (the connection's own table).
    QStringList selection(TMainData &d)
    {
        // Read through the data module's connection, since userselection is that connection's own
        // table. Rows at 0 are left out, so an empty list means nothing is typed.
        return column(*d.MyConnection,
                      QStringLiteral("SELECT CONCAT(sku, ':', quantity) FROM userselection "
                                     "WHERE quantity <> 0 ORDER BY sku"));
    }
    // A quantity typed on the SKU's card, as the program keeps it (its
    // write goes with the next exchange).
    void type(TMainData &d, const QString &sku, int quantity) { shop::storeTypedQuantity(d, sku, quantity); }
    // SKU of each loaded card row in query order, with duplicates kept, so a product shown on two
    // cards would show twice.
    QStringList cardSkus(TMainData &d)
    {
        QStringList out;
        kzo::db::Query &c = *d.dbCartSelection;
        for (int r = 0; r < c.recordCount(); ++r)
            out << c.valueAt(r, c.fieldIndex(QStringLiteral("product_sku"))).toString();
        return out;
    }
    QSet<QString> skuSet(TMainData &d)
    {
        const QStringList skus = cardSkus(d);
        return QSet<QString>(skus.cbegin(), skus.cend());
    }
    // Writes user 7's opties string through the fixture. Each position is one option, as the fifth
    // and sixth positions in the data rows below show.
    void setOptions(const QString &opties) { testshell::setUserOptions(*m_shop, *m_data, 7, opties); }
    void addFailingTrigger(const QString &table, const QString &timing, const QString &condition)
    {
        m_shop->addFailingTrigger(table, timing, condition);
    }
    // The shop screen on a main window built without its start-up, region 1.
    std::unique_ptr<TfrmShoppingCart> openShop()
    {
        openMainForm(QStringLiteral("broltoshop"), 1);
        auto f = std::make_unique<TfrmShoppingCart>(*m_data, m_form->session());
        f->resize(1280, 764);
        f->show();
        f->Initialize();
        return f;
    }
    // First row showing the SKU, or -1 when no card has it.
    int rowOf(TfrmShoppingCart &f, const QString &sku)
    {
        const QList<int> rows = f.cardModel()->rowsOfSku(sku);
        return rows.isEmpty() ? -1 : rows.first();
    }

private Q_SLOTS:
    // Rebuilds the shop and logs in for every test function and data row, then resets every answer
    // to its default.
    void init()
    {
        setUpShop(QStringLiteral("shop"), QString::fromLatin1(kFixture));
        logIn(*m_data);
        m_questions.clear();
        m_answer = true;
        m_stockAnswer = stockcheck::Cancel;
        m_shortagesShown.clear();
        // Every yes/no question is recorded and answered with m_answer.
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &text, bool) {
                              m_questions << text;
                              return m_answer;
                          }));
        // The stock dialog records the shortages as they stand when it is asked, and answers with
        // m_stockAnswer.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), [this](const kzo::answers::Question &) {
            m_shortagesShown = stockcheck::outOfStock(*m_data);
            return QVariant(int(m_stockAnswer));
        });
    }
    void cleanup()
    {
        // Cleared because its lambda captures this.
        kzo::answers::set(QStringLiteral("dlgInsufficientStock"), {});
        tearDownShop();
    }

    // ---- The card query and its filter

    void cardQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("inStock");
        QTest::addColumn<QStringList>("cards");
        // B-2 is in two categories and E-5 has two price rows, yet each shows once.
        QTest::newRow("all, one card per product") << "" << 0 << false << kAllCards;
        // C-3 (stock 0) and D-4 (stock -2) drop out.
        QTest::newRow("in stock") << "" << 0 << true << QStringList{"A-1", "B-2", "E-5", "G-7", "H-8"};
        QTest::newRow("category") << "" << 2 << false << QStringList{"B-2", "D-4", "E-5"};
        // Category 1 holds A-1, B-2, C-3, G-7 and H-8; C-3 has no stock.
        QTest::newRow("category in stock") << "" << 1 << true << QStringList{"A-1", "B-2", "G-7", "H-8"};
        // The match ignores case.
        QTest::newRow("name, any case") << "alp" << 0 << false << QStringList{"A-1"};
        QTest::newRow("SKU") << "E-5" << 0 << false << QStringList{"E-5"};
        // The apostrophe is doubled in the condition, not cut off, so only text that really
        // contains it matches.
        QTest::newRow("quote finds nothing") << "O'Brien" << 0 << false << QStringList{};
        QTest::newRow("quote as text") << "Bob's" << 0 << false << QStringList{"G-7"};
        // The text is not escaped for LIKE: % matches anything and _ matches one character, so _-1
        // finds A-1.
        QTest::newRow("percent is a wildcard") << "%" << 0 << false << kAllCards;
        QTest::newRow("underscore is a wildcard") << "_-1" << 0 << false << QStringList{"A-1"};
        // The searched text is A, a backslash, then -1; it matches no card.
        QTest::newRow("backslash is text") << "A\\-1" << 0 << false << QStringList{};
        // Stays a quoted search text. No card matches, and the product table still has its 10 rows
        // afterwards.
        QTest::newRow("statement in the text") << "x'; DROP TABLE jos_vm_product; -- " << 0 << false << QStringList{};
        // In category 2 (B-2, D-4, E-5), the names of B-2 and D-4 contain an a and E-5's does not.
        // With the stock condition only B-2 is left.
        QTest::newRow("search and category") << "a" << 2 << false << QStringList{"B-2", "D-4"};
        QTest::newRow("search, category and stock") << "a" << 2 << true << QStringList{"B-2"};
    }
    void cardQuery()
    {
        QFETCH(QString, search);
        QFETCH(int, category);
        QFETCH(bool, inStock);
        QFETCH(QStringList, cards);
        TMainData &d = *m_data;
        // Sets up the card query for region 1; the filter is applied before the query is opened.
        shop::installRegionCards(d, 1);
        d.dbCartSelection->setFilterSQL(shop::cardFilter(*d.MyConnection, search, category, inStock));
        d.dbCartSelection->open();
        QCOMPARE(cardSkus(d), cards);
        // All 10 product rows of the fixture are still there.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product")).toInt(), 10);
    }

    void cardRowCarriesTheFirstPriceAndThePictureFlag()
    {
        TMainData &d = *m_data;
        shop::installRegionCards(d, 1);
        d.dbCartSelection->open();
        // E-5 has price rows 5 and 6, and its card takes 5. E-5 has a picture row; C-3 has none.
        QVERIFY(d.dbCartSelection->locate(QStringLiteral("product_sku"), QStringLiteral("E-5")));
        QCOMPARE(d.dbCartSelection->asFloat(QStringLiteral("product_price")), 5.0);
        QCOMPARE(d.dbCartSelection->asInt(QStringLiteral("has_picture")), qint64(1));
        QVERIFY(d.dbCartSelection->locate(QStringLiteral("product_sku"), QStringLiteral("C-3")));
        QCOMPARE(d.dbCartSelection->asInt(QStringLiteral("has_picture")), qint64(0));
        QCOMPARE(d.dbCartSelection->asInt(QStringLiteral("product_id")), qint64(12));
    }

    // The condition texts, as the card query receives them.
    void filterText()
    {
        // cardFilter quotes the search text through the connection, so it needs one.
        const kzo::db::Connection &c = *m_data->MyConnection;
        // No search, no category and no stock condition give an empty filter.
        QCOMPARE(shop::cardFilter(c, QString(), 0, false), QString());
        QCOMPARE(shop::cardFilter(c, QString(), 0, true), QStringLiteral("(product_in_stock > 0)"));
        // The search and stock conditions are each bracketed and joined with and; the quote in the
        // text is doubled.
        QCOMPARE(
            shop::cardFilter(c, QStringLiteral("a'b"), 0, true),
            QStringLiteral("(product_sku like '%a''b%' or product_name like '%a''b%') and (product_in_stock > 0)"));
        // A category becomes a subquery on the category xref table. The exact spacing before the
        // id is part of the expected text.
        QCOMPARE(shop::cardFilter(c, QString(), 12, false),
                 QStringLiteral("(jos_vm_product.product_id in (select product_id from jos_vm_product_category_xref "
                                "where category_id =   12))"));
    }

    // A category chosen while a quick list's cards are shown narrows them.
    void categoryOverQuickListCards()
    {
        TMainData &d = *m_data;
        // Loading list 1 for user 7 shows its three cards, whether or not they have a picture.
        QCOMPARE(loadQuickList(d, 7, 1, 1), QuickListChoice::Loaded);
        QCOMPARE(cardSkus(d), (QStringList{"A-1", "D-4", "E-5"})); // D-4 without a picture too
        // The card filter then narrows the list's cards, not the region's. Category 2 keeps D-4
        // and E-5; alp in category 1 with stock keeps only A-1.
        d.dbCartSelection->setFilterSQL(shop::cardFilter(*d.MyConnection, QString(), 2, false));
        QCOMPARE(cardSkus(d), (QStringList{"D-4", "E-5"}));
        d.dbCartSelection->setFilterSQL(shop::cardFilter(*d.MyConnection, QStringLiteral("alp"), 1, true));
        QCOMPARE(cardSkus(d), QStringList{"A-1"});
    }

    // ---- Category tree

    void categoryNodes_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("inStockOnly");
        QTest::addColumn<QList<CategoryNode>>("nodes");
        // Each node is name, count and category id, ordered by list_order (Sale 1, Fruit 2, Odd
        // 3); Nothing, with no products, is left out. The all node's 9 is 3 + 5 + 1, so B-2 and
        // C-3, each in two categories, count twice.
        QTest::newRow("all products") << 1 << false
                                      << QList<CategoryNode>{{"Show All products", 9, 0},
                                                             {"Sale", 3, 2},
                                                             {"Fruit", 5, 1},
                                                             {"Odd", 1, 3}};
        // In stock only: Sale drops D-4 (2 left), Fruit drops C-3 (4 left) and Odd is left with
        // nothing and disappears. The all node is 2 + 4 = 6.
        QTest::newRow("in stock only") << 1 << true
                                       << QList<CategoryNode>{
                                              {"Show All products", 6, 0}, {"Sale", 2, 2}, {"Fruit", 4, 1}};
        // Region 3's only category has no products, which leaves just the all node, counting 0.
        QTest::newRow("no counted category") << 3 << false << QList<CategoryNode>{{"Show All products", 0, 0}};
    }
    void categoryNodes()
    {
        QFETCH(int, region);
        QFETCH(bool, inStockOnly);
        QFETCH(QList<CategoryNode>, nodes);
        // The tree is built from the categories query opened for that region.
        m_data->dbCategories->setParam(QStringLiteral("region"), region);
        m_data->dbCategories->open();
        QCOMPARE(shop::categoryNodes(*m_data, inStockOnly), nodes);
    }

    void categoryTreeOnScreen()
    {
        auto f = openShop();
        QTreeWidget *tree = testui::child<QTreeWidget>(f, "CategoryList");
        // The all node plus the three categories of region 1 that count something.
        QCOMPARE(tree->topLevelItemCount(), 4);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Show All products"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("9"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Sale"));
        // The third column is kept off screen.
        QVERIFY(tree->isColumnHidden(2));
        // The stock switch counts only products in stock and keeps the quantities.
        type(*m_data, QStringLiteral("A-1"), 2);
        // The stock switch, with a quantity typed, rebuilds the tree with in-stock counts and
        // gives the card filter the stock condition. It asks nothing and keeps the typed quantity.
        testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView")->click();
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView")->text(),
                 QStringLiteral("Show items without stock"));
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("6"));
        QCOMPARE(m_data->dbCartSelection->filterSQL(), QStringLiteral("(product_in_stock > 0)"));
        QCOMPARE(selection(*m_data), QStringList{"A-1:2"});
        QVERIFY(m_questions.isEmpty());
        // Switching back clears the filter and restores the button text.
        testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView")->click();
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView")->text(),
                 QStringLiteral("Hide items without stock"));
        QCOMPARE(m_data->dbCartSelection->filterSQL(), QString());
    }

    // Tab onto the categories makes a node current, the one chosen or else
    // the first, and marks it, without reading the cards again or asking
    // about the typed quantities.
    void categoryTreeShowsWhereTabLands()
    {
        auto f = openShop();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QTreeWidget *tree = testui::child<QTreeWidget>(f, "CategoryList");
        // No node is current at opening.
        QCOMPARE(tree->currentItem(), nullptr);
        type(*m_data, QStringLiteral("A-1"), 2);
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        // Samples the painted colour of row 0 four pixels inside the right edge of column 0.
        const auto rowColour = [&] {
            return tree->viewport()->grab().toImage().pixelColor(tree->columnWidth(0) - 4, row.center().y());
        };
        // The selection colour, as the style shades it.
        const QColor mark = tree->palette().color(QPalette::Active, QPalette::Highlight);
        // Counts as marked when the red, green and blue differences from the highlight colour add
        // up to less than 16, which allows for the style's shading.
        const auto marked = [&] {
            const QColor c = rowColour();
            return std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green())
                + std::abs(c.blue() - mark.blue())
                < 16;
        };
        QVERIFY(!marked());
        QWidget *before = testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView");
        // Tab from the stock switch lands on the tree.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tree);
        // With no node chosen, the first one becomes current and is painted as selected. Nothing
        // is asked, and the typed quantity stays.
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QVERIFY(marked());
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(selection(*m_data), QStringList{"A-1:2"});
    }

    // ---- Typed quantities

    void clampTypedQuantity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QStringList>("messages");
        const QString over = shop::QuantityOverStock;
        const QString negative = shop::QuantityNegative;
        // Within stock, the typed value is kept as it is.
        QTest::newRow("within stock") << "2" << qint64(3) << qint64(2) << QStringList{};
        QTest::newRow("at stock") << "3" << qint64(3) << qint64(3) << QStringList{};
        // Above stock gives the stock and the over-stock message.
        QTest::newRow("above stock") << "5" << qint64(3) << qint64(3) << QStringList{over};
        // Below zero gives 0 and the negative message.
        QTest::newRow("below zero") << "-2" << qint64(3) << qint64(0) << QStringList{negative};
        // Empty text gives 0 and no message.
        QTest::newRow("empty") << "" << qint64(3) << qint64(0) << QStringList{};
        // A lone minus sign gives 0 and no message.
        QTest::newRow("no number") << "-" << qint64(3) << qint64(0) << QStringList{};
        // With a negative stock nothing can be ordered: any typed amount, 0 included, becomes 0
        // with the over-stock message.
        QTest::newRow("negative stock") << "1" << qint64(-2) << qint64(0) << QStringList{over};
        QTest::newRow("negative stock, zero typed") << "0" << qint64(-2) << qint64(0) << QStringList{over};
        // Both rules apply, and the negative message comes before the over-stock one.
        QTest::newRow("both below zero") << "-1" << qint64(-5) << qint64(0) << QStringList{negative, over};
    }
    void clampTypedQuantity()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, stock);
        // A pure function: the typed text and the stock in, the value and the messages out.
        const shop::Clamped c = shop::clampTypedQuantity(typed, stock);
        QTEST(c.value, "value");
        QTEST(c.messages, "messages");
    }

    // Typing on a card: clamped, stored in userselection, shown on the card and in the total.
    void typingOnACard_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("within stock") << "A-1"
                                      << "4" << 4 << QStringList{};
        // B-2 has 3 in stock, so 5 is stored as 3.
        QTest::newRow("above stock") << "B-2"
                                     << "5" << 3 << QStringList{shop::QuantityOverStock};
        QTest::newRow("below zero") << "A-1"
                                    << "-2" << 0 << QStringList{shop::QuantityNegative};
        QTest::newRow("emptied") << "A-1"
                                 << "" << 0 << QStringList{};
        // D-4's stock is -2, so 1 is stored as 0.
        QTest::newRow("negative stock") << "D-4"
                                        << "1" << 0 << QStringList{shop::QuantityOverStock};
    }
    void typingOnACard()
    {
        QFETCH(QString, sku);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        auto f = openShop();
        // A-1 starts at 1, so emptying it changes something (1 to 0), and any other card's total
        // includes that 1.
        type(*m_data, QStringLiteral("A-1"), 1); // emptied: from 1 to 0
        // With false the stored quantities stay; oneTimeListGoesWithTheMerge passes true to clear
        // them.
        f->CalculateQuantities(false);
        const int row = rowOf(*f, sku);
        QVERIFY(row >= 0);
        // Making the card current gives it its quantity editor.
        testui::child<TCardView>(f, "SelectionView")->setCurrentRow(row);
        TCardQuantityEditor *e = testui::child<TCardView>(f, "SelectionView")->currentEditor();
        QVERIFY(e);
        // The old text is selected and deleted so the keys replace it.
        testui::child<QLineEdit>(e, "SelectionViewQuantity")->selectAll();
        QTest::keyClick(testui::child<QLineEdit>(e, "SelectionViewQuantity"), Qt::Key_Delete);
        QTest::keyClicks(testui::child<QLineEdit>(e, "SelectionViewQuantity"), typed);
        // Typing must mark the editor modified; an empty entry is excused from that check.
        QVERIFY(e->isModified() || typed.isEmpty());
        testui::child<TCardView>(f, "SelectionView")->setCurrentRow(row == 0 ? 1 : 0); // leaving the card validates
        QTEST(m_messages, "messages");
        // The stored quantity is read from userselection on the data module's connection.
        QSqlQuery q =
            m_data->MyConnection->exec(QStringLiteral("SELECT quantity FROM userselection WHERE sku = '%1'").arg(sku));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), stored);
        QCOMPARE(f->cardModel()->quantity(row), qint64(stored));
        // The total is the stored value for A-1. For any other SKU it is that value plus A-1's 1;
        // for example, B-2 above stock gives 3 + 1 = 4.
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(),
                 QString::number(sku == QLatin1String("A-1") ? stored : stored + 1));
        // The card's accessible text ends with its quantity.
        QVERIFY(f->cardModel()
                    ->data(f->cardModel()->index(row), Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(QStringLiteral("Quantity %1").arg(stored)));
    }

    // A typed quantity is stored as soon as the field is left, by Tab or by
    // a click, and one click on "Add to Cart" carts it: no message about it
    // is shown while the mouse button is still held (a message box then
    // swallows the click).
    void typedQuantityLeftByTabOrClick_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cartAfter");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("Tab") << "tab"
                             << "4" << QStringList{} << QStringList{};
        QTest::newRow("Tab, above stock") << "tab"
                                          << "9" << QStringList{} << QStringList{shop::QuantityOverStock};
        QTest::newRow("a click on the cart") << "cart"
                                             << "4" << QStringList{} << QStringList{};
        QTest::newRow("one click on Add to Cart") << "add"
                                                  << "4" << QStringList{"A-1:4:1:4"} << QStringList{};
        // 9 is held to A-1's stock of 5 and carted at price 1.
        QTest::newRow("one click on Add to Cart, above stock")
            << "add"
            << "9" << QStringList{"A-1:5:1:5"} << QStringList{shop::QuantityOverStock};
    }
    void typedQuantityLeftByTabOrClick()
    {
        QFETCH(QString, leave);
        QFETCH(QString, typed);
        // Records every message and marks those that appear while a mouse button is still down. A
        // message box opened mid-click then shows up in the comparison.
        kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([this](const QString &text) {
                              m_messages << (QGuiApplication::mouseButtons() == Qt::NoButton
                                                 ? text
                                                 : text + QStringLiteral(" (button held)"));
                          }));
        auto f = openShop();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        testui::child<TCardView>(f, "SelectionView")->setCurrentRow(rowOf(*f, QStringLiteral("A-1")));
        TCardQuantityEditor *e = testui::child<TCardView>(f, "SelectionView")->currentEditor();
        QVERIFY(e);
        // A click into the field; the QTRY waits, since focus arrives through the event loop.
        QTest::mouseClick(testui::child<QLineEdit>(e, "SelectionViewQuantity"), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(testui::child<QLineEdit>(e, "SelectionViewQuantity")));
        testui::child<QLineEdit>(e, "SelectionViewQuantity")->selectAll();
        QTest::keyClicks(testui::child<QLineEdit>(e, "SelectionViewQuantity"), typed);
        if (leave == QLatin1String("tab"))
            QTest::keyClick(testui::child<QLineEdit>(e, "SelectionViewQuantity"), Qt::Key_Tab);
        else if (leave == QLatin1String("cart"))
            QTest::mouseClick(testui::child<TCartView>(f, "CartView")->viewport(), Qt::LeftButton);
        else
            QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnAddtoCart"), Qt::LeftButton);
        QTEST(m_messages, "messages");
        QTEST(cart(), "cartAfter");
        const bool carted = leave == QLatin1String("add");
        // A-1 has 5 in stock, so 9 is stored as 5 and 4 stays 4.
        const int stored = std::min(typed.toInt(), 5);
        // After Add to Cart the typed quantity leaves userselection and the total shows 0;
        // otherwise it stays stored and shown.
        QCOMPARE(selection(*m_data), carted ? QStringList{} : QStringList{QStringLiteral("A-1:%1").arg(stored)});
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(),
                 carted ? QStringLiteral("0") : QString::number(stored));
    }

    // Quantities typed in a shop tab that was closed show, with their
    // total, in the next shop tab; the add-to-cart carts them.
    void quantitiesOfAClosedTab_data()
    {
        QTest::addColumn<bool>("left");
        QTest::newRow("the field left before closing") << true;
        QTest::newRow("closed while typing") << false;
    }
    void quantitiesOfAClosedTab()
    {
        QFETCH(bool, left);
        openMainForm(QStringLiteral("broltoshop"), 1);
        // The main form builds its shop tab through this factory, on the test's data module.
        TMainForm::registerScreen(QStringLiteral("ShoppingCart"),
                                  [this](TMainData &, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                      return new TfrmShoppingCart(*m_data, session, parent);
                                  });
        auto *first = qobject_cast<TfrmShoppingCart *>(
            m_form->OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart")));
        QVERIFY(first);
        testui::child<TCardView>(first, "SelectionView")->setCurrentRow(rowOf(*first, QStringLiteral("A-1")));
        TCardQuantityEditor *e = testui::child<TCardView>(first, "SelectionView")->currentEditor();
        QVERIFY(e);
        testui::child<QLineEdit>(e, "SelectionViewQuantity")->selectAll();
        QTest::keyClicks(testui::child<QLineEdit>(e, "SelectionViewQuantity"), QStringLiteral("3"));
        // With left, another card becomes current before closing, which stores the 3. Without it,
        // the tab closes with the editor still open, and the 3 must be stored all the same.
        if (left)
            testui::child<TCardView>(first, "SelectionView")->setCurrentRow(rowOf(*first, QStringLiteral("B-2")));
        // The QPointer turns null once the frame is deleted, which can happen later in the event
        // loop; hence the QTRY.
        const QPointer<TfrmShoppingCart> gone(first);
        // Closes the current tab.
        m_form->Fk5Execute();
        QTRY_VERIFY(gone.isNull());
        // Either way, the 3 is in userselection once the tab is gone.
        QCOMPARE(selection(*m_data), QStringList{"A-1:3"});

        auto *next = qobject_cast<TfrmShoppingCart *>(
            m_form->OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart")));
        QVERIFY(next); // a new frame: the first is gone (it may have left its address to this one)
        // The new tab reads the stored 3 onto A-1's card and into the total. Add to Cart then
        // carts it at price 1.
        QCOMPARE(next->cardModel()->quantity(rowOf(*next, QStringLiteral("A-1"))), qint64(3));
        QCOMPARE(testui::child<QLabel>(next, "lblSelectedQuantity")->text(), QStringLiteral("3"));
        testui::child<kzo::ThemedButton>(next, "btnAddtoCart")->click();
        QCOMPARE(cart(), QStringList{"A-1:3:1:3"});
        QCOMPARE(testui::child<QLabel>(next, "lblSelectedQuantity")->text(), QStringLiteral("0"));
        QVERIFY(m_messages.isEmpty());
    }

    // The card's three buttons.
    void cardButtons_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("selectionAfter");
        QTest::addColumn<QStringList>("cartAfter");
        // The cart line inserted first: 3 units at 1.5, worth 4.5.
        const QStringList cart{"A-1:3:1.5:4.5"};
        // + raises 4 to 5, A-1's stock; at 5 it stays.
        QTest::newRow("+ below stock") << 4 << "btnPlus" << QStringList{"A-1:5"} << cart;
        QTest::newRow("+ at stock does nothing") << 5 << "btnPlus" << QStringList{"A-1:5"} << cart;
        // - lowers 2 to 1; at 0 nothing is stored and nothing changes.
        QTest::newRow("- above 0") << 2 << "btnMinus" << QStringList{"A-1:1"} << cart;
        QTest::newRow("- at 0 does nothing") << 0 << "btnMinus" << QStringList{} << cart;
        // The card's cart button adds the card's 5 to the stored 3: 8 units at the stored 1.5 =
        // 12. The typed quantity goes back to 0.
        QTest::newRow("cart adds to the stored line, the whole stock")
            << 5 << "btnCart" << QStringList{} << QStringList{"A-1:8:1.5:12"};
        QTest::newRow("cart with 0 does nothing") << 0 << "btnCart" << QStringList{} << cart;
    }
    void cardButtons()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        // Columns in table order: user, SKU, name, quantity, item price, line price.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 3, 1.5, 4.5)"));
        // Typed before the screen opens, so the screen reads it at opening.
        type(*m_data, QStringLiteral("A-1"), start);
        auto f = openShop();
        f->CalculateQuantities(false);
        testui::child<TCardView>(f, "SelectionView")->setCurrentRow(rowOf(*f, QStringLiteral("A-1")));
        TCardQuantityEditor *e = testui::child<TCardView>(f, "SelectionView")->currentEditor();
        QVERIFY(e);
        QCOMPARE(e->text(), QString::number(start));
        // The editor's own tool button, found by name.
        e->findChild<QToolButton *>(button)->click();
        QTEST(selection(*m_data), "selectionAfter");
        QTEST(cart(), "cartAfter");
        QVERIFY(m_messages.isEmpty());
        const QStringList after = selection(*m_data);
        // The quantity part of the stored row, or 0 when nothing is stored. Both the editor and
        // the total must show it.
        const QString shown = after.isEmpty() ? QStringLiteral("0") : after.first().section(QLatin1Char(':'), 1);
        QCOMPARE(testui::child<TCardView>(f, "SelectionView")->currentEditor()->text(), shown);
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), shown);
        // The screen's cart query still holds exactly one row after the change.
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 1);
    }

    // ---- Adding the typed quantities to the cart

    void addToCartAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("cartAfter");
        QTest::addColumn<QStringList>("selectionAfter");
        QTest::addColumn<QStringList>("cardsAfter");
        QTest::newRow("delete short lines")
            << int(stockcheck::DeleteShort) << QStringList{"A-1:5:1:5"} << QStringList{} << kAllCards;
        QTest::newRow("lower to the stock")
            << int(stockcheck::LowerToAvailable) << QStringList{"A-1:5:1:5", "B-2:3:2:6"} << QStringList{} << kAllCards;
        // Cancel writes nothing. The typed quantities stay, and only the three typed cards are
        // shown.
        QTest::newRow("cancel") << int(stockcheck::Cancel) << QStringList{"A-1:3:1:3"}
                                << QStringList{"A-1:2", "B-2:7", "D-4:1"} << QStringList{"A-1", "B-2", "D-4"};
    }
    void addToCartAnswers()
    {
        QFETCH(int, answer);
        m_stockAnswer = answer;
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 3, 1, 3)"));
        auto f = openShop();
        // B-2 above its stock (as a quick list may leave it), D-4 on a negative stock.
        type(*m_data, QStringLiteral("A-1"), 2);
        type(*m_data, QStringLiteral("B-2"), 7);
        type(*m_data, QStringLiteral("D-4"), 1);
        f->CalculateQuantities(false);
        // 2 + 7 + 1 = 10.
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("10"));
        testui::child<kzo::ThemedButton>(f, "btnAddtoCart")->click();
        // Each shortage is SKU, typed, stock and name. A-1 (2 of 5) is not short, so the dialog
        // lists only B-2 and D-4.
        QCOMPARE(m_shortagesShown, (QList<stockcheck::Shortage>{{"B-2", 7, 3, "Beta"}, {"D-4", 1, -2, "Delta"}}));
        QTEST(cart(), "cartAfter");
        QTEST(selection(*m_data), "selectionAfter");
        QTEST(cardSkus(*m_data), "cardsAfter");
        QVERIFY(m_messages.isEmpty());
        // The screen's cart query matches the table row for row.
        QCOMPARE(m_data->dbShoppingCart->recordCount(), cart().size());
        // Unless cancelled, the total goes back to 0.
        if (answer != stockcheck::Cancel)
            QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("0"));
    }

    // B-2 is in two categories and E-5 has two price rows: each is carted once.
    void oneCardPerProductIsCartedOnce()
    {
        // Typed before the cards are installed. Both products have extra join rows in the card
        // query.
        type(*m_data, QStringLiteral("B-2"), 2);
        type(*m_data, QStringLiteral("E-5"), 3);
        shop::installRegionCards(*m_data, 1);
        const QList<shop::SelectionLine> lines = shop::typedSelection(*m_data);
        QCOMPARE(lines.size(), 2);
        // Given user 7, the two lines, an empty fourth argument, NoShortage and 0, the merge
        // returns 2 here, one per product. E-5 takes its first price, 5: 3 × 5 = 15.
        QCOMPARE(shop::mergeSelection(*m_data, 7, lines, {}, stockcheck::NoShortage, 0), 2);
        QCOMPARE(cart(), (QStringList{"B-2:2:2:4", "E-5:3:5:15"}));
        // Merged quantities leave userselection.
        QCOMPARE(selection(*m_data), QStringList{});
    }

    // A SKU on two cards counts once.
    void typedSelectionTakesEachSkuOnce()
    {
        m_data->dbCartSelection->close();
        // A card query of its own that joins every price row, so E-5 comes back on two rows.
        m_data->dbCartSelection->setSQL(QStringLiteral("SELECT product_sku, product_name, product_in_stock, quantity, "
                                                       "product_price FROM jos_vm_product JOIN userselection ON "
                                                       "product_sku = sku JOIN jos_vm_product_price USING (product_id) "
                                                       "WHERE country_id = 1"));
        type(*m_data, QStringLiteral("E-5"), 3);
        const QList<shop::SelectionLine> lines = shop::typedSelection(*m_data);
        QCOMPARE(m_data->dbCartSelection->recordCount(), 2); // E-5 has two price rows
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().sku, QStringLiteral("E-5"));
        QCOMPARE(lines.first().quantity, qint64(3));
    }

    void addToCartHelper()
    {
        kzo::db::Connection &c = *m_data->MyConnection;
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 3, 1.5, 4.5)"));
        // Adds 2 to the stored A-1 line: 5 units, still at 1.5, so 7.5. The price passed is not
        // applied to an existing line.
        cart::addToCart(c, 7, QStringLiteral("A-1"), QStringLiteral("Alpha"), 2, QStringLiteral("9.99000"));
        // B-2 has no line yet, so it takes the price given: 2 × 2.25 = 4.5.
        cart::addToCart(c, 7, QStringLiteral("B-2"), QStringLiteral("Beta"), 2, QStringLiteral("2.25000"));
        // A SKU and name with quotes and a null price: a new line at 0.
        cart::addToCart(c, 7, QStringLiteral("Q'1"), QStringLiteral("Quote's"), 1, QVariant());
        // The stored price stays on an existing line; a new line takes the card's.
        QCOMPARE(cart(), (QStringList{"A-1:5:1.5:7.5", "B-2:2:2.25:4.5", "Q'1:1:0:0"}));
    }

    // Two programs logged in as Anna: this one has read its typed quantities
    // and the cart when the other one carts the same SKU; nothing is lost.
    void twoProgramsLoseNothing()
    {
        kzo::db::Connection other(QStringLiteral("other program"));
        testdb::connect(other, m_shop->name());
        type(*m_data, QStringLiteral("A-1"), 2);
        shop::installRegionCards(*m_data, 1);
        // This program reads its typed 2 of A-1 and an empty cart before the other one writes.
        const auto mine = shop::typedSelection(*m_data);
        m_data->dbShoppingCart->open();
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 0);
        // The other program then carts 3 of A-1 and 1 of B-2 for the same user.
        cart::addToCart(other, 7, QStringLiteral("A-1"), QStringLiteral("Alpha"), 3, QStringLiteral("1.00000"));
        cart::addToCart(other, 7, QStringLiteral("B-2"), QStringLiteral("Beta"), 1, QStringLiteral("2.00000"));
        // The merge adds the 2 to the 3 now in the table, not to the empty cart read earlier,
        // giving 5. The other's later 1 makes 6.
        shop::mergeSelection(*m_data, 7, mine, {}, 0, 0);
        cart::addToCart(other, 7, QStringLiteral("A-1"), QStringLiteral("Alpha"), 1, QStringLiteral("1.00000"));
        QCOMPARE(cart(), (QStringList{"A-1:6:1:6", "B-2:1:2:2"}));
        QCOMPARE(selection(*m_data), QStringList{});
    }

    // ---- Quick lists and the merge

    // Carting from a list leaves the list view for every card of the
    // region; a one-time list goes only when something of it was carted.
    void oneTimeListGoesWithTheMerge_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("before"); // what happens between choosing and carting
        QTest::addColumn<int>("answer");     // of the stock dialog
        QTest::addColumn<bool>("carted");
        QTest::addColumn<bool>("kept");
        const int lower = stockcheck::LowerToAvailable;
        // List 1 is permanent: carting leaves it.
        QTest::newRow("permanent stays") << 1 << "" << lower << true << true;
        // List 2 is one-time: carting its A-1 deletes it and its items.
        QTest::newRow("one-time is deleted") << 2 << "" << lower << true << false;
        // Renamed to an empty name, list 2 still goes.
        QTest::newRow("one-time renamed to nothing is deleted") << 2 << "rename" << lower << true << false;
        // true clears the loaded quantities, so nothing is carted and the list stays.
        QTest::newRow("one-time, quantities cleared: stays") << 2 << "clear" << lower << false << true;
        // List 2's A-1 is raised to 9, above the stock of 5. Deleting the short line carts nothing
        // and keeps the list.
        QTest::newRow("one-time, its short line taken out: stays")
            << 2 << "short" << int(stockcheck::DeleteShort) << false << true;
    }
    void oneTimeListGoesWithTheMerge()
    {
        QFETCH(int, list);
        QFETCH(QString, before);
        QFETCH(int, answer);
        QFETCH(bool, carted);
        QFETCH(bool, kept);
        m_stockAnswer = answer;
        if (before == QLatin1String("short"))
            m_shop->run(QStringLiteral("UPDATE jos_kzo_quicklists_items SET quantity = 9 WHERE id = 2"));
        auto f = openShop();
        const int index = testui::child<QComboBox>(f, "QuickListSelect")->findData(list);
        QVERIFY(index >= 0);
        testui::child<QComboBox>(f, "QuickListSelect")->setCurrentIndex(index); // loads the list's quantities
        // While a list is shown, the move-to-list button is hidden and the list-clear button is
        // shown.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnMovetoQuicklist")->isHidden());
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
        QVERIFY(testui::child<QLabel>(f, "lblSelectedQuantity")->text() != QLatin1String("0"));
        if (before == QLatin1String("rename"))
            renameQuickList(*m_data, QString());
        else if (before == QLatin1String("clear"))
            f->CalculateQuantities(true);
        testui::child<kzo::ThemedButton>(f, "btnAddtoCart")->click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists WHERE id = %1").arg(list)).toInt(),
                 kept ? 1 : 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists_items WHERE id = %1").arg(list)).toInt()
                     > 0,
                 kept);
        QCOMPARE(cart().contains(QStringLiteral("A-1:2:1:2")), carted);
        QCOMPARE(selection(*m_data), QStringList{});
        // The selector is emptied, and a kept list is still offered.
        QCOMPARE(testui::child<QComboBox>(f, "QuickListSelect")->currentIndex(), -1);
        QCOMPARE(testui::child<QComboBox>(f, "QuickListSelect")->findData(list) >= 0, kept);
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnMovetoQuicklist")->isHidden());
        // Every card of the region, also those without a picture, and they
        // stay when the list view's buttons are used again.
        QCOMPARE(cardSkus(*m_data), kAllCards);
        // Clearing the list view again leaves the region's cards.
        testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->click();
        QCOMPARE(cardSkus(*m_data), kAllCards);
    }

    // The one-time list cannot be deleted: the cart line written before,
    // the typed quantities and the list stay as they were, and the server's
    // message is shown.
    void failedMergeLeavesNothing()
    {
        // Every delete from the list items fails, so removing the one-time list fails after its
        // cart line was written.
        addFailingTrigger(QStringLiteral("jos_kzo_quicklists_items"), QStringLiteral("DELETE"), QStringLiteral("1"));
        auto f = openShop();
        testui::child<QComboBox>(f, "QuickListSelect")
            ->setCurrentIndex(testui::child<QComboBox>(f, "QuickListSelect")->findData(2)); // one-time: A-1 2
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("2"));
        testui::child<kzo::ThemedButton>(f, "btnAddtoCart")->click();
        // The server's message is shown. The cart line goes with the rest, the typed 2 stays, and
        // the list keeps its row and its item.
        QCOMPARE(m_messages, QStringList{"refused by trigger"});
        QCOMPARE(cart(), QStringList{});
        QCOMPARE(selection(*m_data), QStringList{"A-1:2"});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists_items WHERE id = 2")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists WHERE id = 2")).toInt(), 1);
        // No transaction is left open on the data module's connection.
        QVERIFY(!m_data->MyConnection->inTransaction());
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 0);
    }

    void failedCardButtonLeavesNothing()
    {
        // Every cart insert fails.
        addFailingTrigger(QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("INSERT"), QStringLiteral("1"));
        type(*m_data, QStringLiteral("A-1"), 2);
        auto f = openShop();
        f->CalculateQuantities(false);
        testui::child<TCardView>(f, "SelectionView")->setCurrentRow(rowOf(*f, QStringLiteral("A-1")));
        kzo::db::Connection &c = *m_data->MyConnection;
        QList<QPair<qint64, QString>> sent; // each statement with its exchange
        // Records each statement with the exchange count at the moment it is sent, so statements
        // can be grouped by exchange.
        c.setStatementObserver([&](const QString &sql) { sent.append({c.exchanges(), sql}); });
        testui::child<QToolButton>(testui::child<TCardView>(f, "SelectionView")->currentEditor(), "btnCart")->click();
        c.setStatementObserver({});
        QCOMPARE(m_messages, QStringList{"refused by trigger"});
        // After the refused write, the cart, its total, the cards and the
        // selection's quantities are read again together, last.
        QStringList lastExchange;
        // Keeps the statements sent in the same exchange as the very last one.
        for (const auto &s : std::as_const(sent))
            if (s.first == sent.constLast().first)
                lastExchange << s.second;
        // Four statements; three of them are named below.
        QCOMPARE(lastExchange.size(), 4);
        QVERIFY(lastExchange.contains(shop::typedQuantitiesSql()));
        QVERIFY(lastExchange.contains(m_data->dbShoppingCart->lastStatement()));
        QVERIFY(lastExchange.contains(m_data->dbCartSelection->lastStatement()));
        QCOMPARE(cart(), QStringList{});
        QCOMPARE(selection(*m_data), QStringList{"A-1:2"});
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("2"));
    }

    // ---- "Next"

    void next_data()
    {
        QTest::addColumn<QString>("cartRows");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("triggered");
        QTest::addColumn<QStringList>("cartAfter");
        // An empty cart moves nowhere.
        QTest::newRow("empty cart") << "" << 0 << 0 << QStringList{};
        // 5 of A-1 fits its stock of 5: the addresses action fires once, and the cart stays.
        QTest::newRow("enough stock") << "(7, 'A-1', 'Alpha', 5, 1, 5)" << 0 << 1 << QStringList{"A-1:5:1:5"};
        // B-2 has 10 asked against 3 in stock. It is lowered to 3 (3 × 2 = 6), then the screen
        // moves on.
        QTest::newRow("short, lowered") << "(7, 'B-2', 'Beta', 10, 2, 20)" << int(stockcheck::LowerToAvailable) << 1
                                        << QStringList{"B-2:3:2:6"};
        // Cancelled: the cart and the screen both stay.
        QTest::newRow("short, cancelled")
            << "(7, 'B-2', 'Beta', 10, 2, 20)" << int(stockcheck::Cancel) << 0 << QStringList{"B-2:10:2:20"};
        // C-3 has no stock. Deleting the short line empties the cart, and nothing follows.
        QTest::newRow("every line deleted")
            << "(7, 'C-3', 'Gamma', 1, 3, 3)" << int(stockcheck::DeleteShort) << 0 << QStringList{};
    }
    void next()
    {
        QFETCH(QString, cartRows);
        QFETCH(int, answer);
        QFETCH(int, triggered);
        if (!cartRows.isEmpty())
            m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES ") + cartRows);
        m_stockAnswer = answer;
        auto f = openShop();
        // Counts triggers of the main form's addresses action, through which Next moves on.
        QSignalSpy spy(testui::child<QAction>(m_form, "Addresses2"), &QAction::triggered);
        testui::child<kzo::ThemedButton>(f, "btnCheckOut")->click();
        QCOMPARE(spy.count(), triggered);
        QTEST(cart(), "cartAfter");
        QCOMPARE(m_data->dbShoppingCart->recordCount(), cart().size());
        QVERIFY(m_messages.isEmpty());
    }

    // ---- The cart column

    void cartQuantityButtons()
    {
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1.5, 1.5)"));
        auto f = openShop();
        TCartQuantityEditor *e = testui::child<TCartView>(f, "CartView")->editorAt(0);
        QVERIFY(e);
        QCOMPARE(testui::child<QLineEdit>(e, "CartViewquantity")->text(), QStringLiteral("1"));
        QVERIFY(!testui::child<QLineEdit>(e, "CartViewquantity")
                     ->hasSelectedText()); // shown plainly until the user enters it
        // Minus below 1 is refused with a message, and the line keeps 1.
        testui::child<QToolButton>(e, "btnMinus")->click();
        QCOMPARE(m_messages, QStringList{shop::CartQuantityBelowOne});
        QCOMPARE(cart(), QStringList{"A-1:1:1.5:1.5"});
        testui::child<QToolButton>(testui::child<TCartView>(f, "CartView")->editorAt(0), "btnPlus")->click();
        testui::child<QToolButton>(testui::child<TCartView>(f, "CartView")->editorAt(0), "btnPlus")->click();
        // Two pluses: 3 units at 1.5 = 4.5, which the total label also shows.
        QCOMPARE(cart(), QStringList{"A-1:3:1.5:4.5"});
        QCOMPARE(
            testui::child<QLineEdit>(testui::child<TCartView>(f, "CartView")->editorAt(0), "CartViewquantity")->text(),
            QStringLiteral("3"));
        QVERIFY(testui::child<QLabel>(f, "lblTotal")->text().startsWith(QStringLiteral("Total value : ")));
        QVERIFY(testui::child<QLabel>(f, "lblTotal")->text().contains(QStringLiteral("4.50")));
        // A typed 0 becomes 1.
        Q_EMIT testui::child<TCartView>(f, "CartView")->editorAt(0)->committed(QStringLiteral("0"));
        QCOMPARE(cart(), QStringList{"A-1:1:1.5:1.5"});
        QCOMPARE(m_messages.size(), 2);
    }

    void totalClearedWhenTheCartEmpties()
    {
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1.5, 1.5)"));
        auto f = openShop();
        // A plus first, so a total has already been drawn.
        testui::child<QToolButton>(testui::child<TCartView>(f, "CartView")->editorAt(0), "btnPlus")->click();
        QVERIFY(testui::child<QLabel>(f, "lblTotal")->text().startsWith(QStringLiteral("Total value : ")));
        m_answer = true;
        testui::child<kzo::ThemedButton>(f, "btnDeleteItem")->click();
        QCOMPARE(cart(), QStringList{});
        // The empty cart shows a zero total in euros, not the old value.
        QCOMPARE(testui::child<QLabel>(f, "lblTotal")->text(), QStringLiteral("Total value : \u20AC0.00"));
    }

    // The row the user works on is the cart's current row, shown selected,
    // and the one "Clear Item" deletes.
    void cartShowsItsCurrentRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("deleted");
        // The cart rows are A-1, B-2 and C-3; at opening row 0 is current.
        QTest::newRow("as opened") << "" << 0 << "A-1";
        QTest::newRow("a click into the quantity") << "click" << 2 << "C-3";
        QTest::newRow("the + button") << "plus" << 1 << "B-2";
        QTest::newRow("the focus into the quantity") << "focus" << 1 << "B-2";
    }
    void cartShowsItsCurrentRow()
    {
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(QString, deleted);
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1, 1), "
                                   "(7, 'B-2', 'Beta', 1, 2, 2), (7, 'C-3', 'Gamma', 1, 3, 3)"));
        auto f = openShop();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Each way of touching a row's editor must make that row current in both the cart query
        // and the view, and selected.
        TCartQuantityEditor *e = testui::child<TCartView>(f, "CartView")->editorAt(row);
        QVERIFY(e);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(testui::child<QLineEdit>(e, "CartViewquantity"), Qt::LeftButton);
        } else if (how == QLatin1String("plus")) {
            QTest::mouseClick(testui::child<QToolButton>(e, "btnPlus"), Qt::LeftButton);
        } else if (how == QLatin1String("focus")) {
            f->activateWindow();
            testui::child<QLineEdit>(e, "CartViewquantity")->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(),
                         static_cast<QWidget *>(testui::child<QLineEdit>(e, "CartViewquantity")));
        }
        QCOMPARE(m_data->dbShoppingCart->recNo(), row);
        QCOMPARE(testui::child<TCartView>(f, "CartView")->currentIndex().row(), row);
        QVERIFY(testui::child<TCartView>(f, "CartView")->selectionModel()->isRowSelected(row, {}));
        m_answer = true;
        testui::child<kzo::ThemedButton>(f, "btnDeleteItem")->click();
        // Clear Item asks about the current row's SKU and deletes only that line.
        QCOMPARE(m_questions.last(), shop::deleteLineQuestion(deleted));
        QVERIFY(!cart().join(QLatin1Char(' ')).contains(deleted));
        QCOMPARE(cart().size(), 2);
    }

    void cartCaptionsFitTheirColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 1199;
        QTest::newRow("wide") << 1600;
    }
    void cartCaptionsFitTheirColumns()
    {
        QFETCH(int, width);
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1.5, 1.5)"));
        auto f = openShop();
        f->resize(1400, 800);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Lays the screen out for that width; 1199 is compact, as compactLayout shows.
        f->applyScreenWidth(width);
        QCoreApplication::processEvents();
        const QHeaderView *h = testui::child<TCartView>(f, "CartView")->horizontalHeader();
        for (int c = 0; c < testui::child<TCartView>(f, "CartView")->model()->columnCount(); ++c) {
            const QString caption =
                testui::child<TCartView>(f, "CartView")->model()->headerData(c, Qt::Horizontal).toString();
            // Each header section is at least its caption's width plus 8 pixels.
            QVERIFY2(h->sectionSize(c) >= h->fontMetrics().horizontalAdvance(caption) + 8, qPrintable(caption));
        }
    }

    void clearItemAndCart_data()
    {
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("asked");
        QTest::newRow("asks") << "0100000000" << true;
        // A 1 in the fifth position of the options deletes without asking.
        QTest::newRow("5th option: no question") << "0100100000" << false;
    }
    void clearItemAndCart()
    {
        QFETCH(QString, opties);
        QFETCH(bool, asked);
        setOptions(opties);
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1.5, 1.5), "
                                   "(7, 'B-2', 'Beta', 2, 2, 4)"));
        auto f = openShop();
        // Answering no: with the question the line stays (2 rows); without it, A-1 is deleted (1
        // row).
        m_answer = false;
        testui::child<kzo::ThemedButton>(f, "btnDeleteItem")->click();
        QCOMPARE(m_questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_questions.first(),
                     QStringLiteral("Are you sure you want to delete A-1 from your Shoppingcart ?"));
        QCOMPARE(cart().size(), asked ? 2 : 1);
        m_answer = true;
        // Clear Cart asks in both cases. Yes empties the cart and zeroes the total.
        testui::child<kzo::ThemedButton>(f, "btnClearCart")->click();
        QCOMPARE(m_questions.last(), QStringLiteral("Are you sure you want to empty your shopping cart ?"));
        QCOMPARE(cart(), QStringList{});
        QCOMPARE(testui::child<QLabel>(f, "lblTotal")->text(), QStringLiteral("Total value : \u20AC0.00"));
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 0);
    }

    // ---- Pending quantities, search and timer

    void categoryWithPendingQuantities_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps the category and the quantities") << false;
        QTest::newRow("yes clears the quantities") << true;
    }
    void categoryWithPendingQuantities()
    {
        QFETCH(bool, answer);
        auto f = openShop();
        // Row 1 is Sale. Nothing is typed yet, so choosing it asks nothing.
        testui::child<QTreeWidget>(f, "CategoryList")
            ->setCurrentItem(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(1)); // Sale, nothing pending
        QCOMPARE(cardSkus(*m_data), (QStringList{"B-2", "D-4", "E-5"}));
        // A pending quantity on B-2.
        type(*m_data, QStringLiteral("B-2"), 2);
        f->CalculateQuantities(false);
        m_answer = answer;
        // Choosing Fruit asks once whether to lose it.
        testui::child<QTreeWidget>(f, "CategoryList")
            ->setCurrentItem(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(2)); // Fruit
        QCOMPARE(m_questions, QStringList{shop::QuantitiesLost});
        // Yes makes Fruit current, drops the quantities and shows Fruit's five cards. No keeps
        // Sale current, with B-2's 2 and Sale's cards.
        if (answer) {
            QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->currentItem(),
                     testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(2));
            QCOMPARE(selection(*m_data), QStringList{});
            QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("0"));
            QCOMPARE(cardSkus(*m_data), (QStringList{"A-1", "B-2", "C-3", "G-7", "H-8"}));
        } else {
            QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->currentItem(),
                     testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(1));
            QCOMPARE(selection(*m_data), QStringList{"B-2:2"});
            QCOMPARE(cardSkus(*m_data), (QStringList{"B-2", "D-4", "E-5"}));
        }
    }

    void searchWaitsForTheTimer()
    {
        auto f = openShop();
        // Typing only starts the slow-search timer and shows the clear glyph; the cards are not
        // read yet.
        QTest::keyClicks(testui::child<QLineEdit>(f, "SearchEdit"), QStringLiteral("b's"));
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        QVERIFY(testui::child<QAction>(f, "SearchClear")->isVisible());
        QCOMPARE(cardSkus(*m_data), kAllCards); // nothing asked yet
        // Waits up to 2 seconds for the timer to fire. Then b's, quote and all, matches only G-7's
        // name.
        QTRY_VERIFY_WITH_TIMEOUT(!testui::child<QTimer>(f, "TimerSlowSearch")->isActive(), 2000);
        QCOMPARE(cardSkus(*m_data), QStringList{"G-7"});
        QVERIFY(m_messages.isEmpty());
        // The glyph empties the field and starts the timer.
        testui::child<QAction>(f, "SearchClear")->trigger();
        QCOMPARE(testui::child<QLineEdit>(f, "SearchEdit")->text(), QString());
        QVERIFY(!testui::child<QAction>(f, "SearchClear")->isVisible());
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        // Fired by hand instead of waiting.
        f->TimerSlowSearchTimer();
        QCOMPARE(cardSkus(*m_data), kAllCards);
        // With quantities pending the timer is not started.
        type(*m_data, QStringLiteral("A-1"), 1);
        f->CalculateQuantities(false);
        // With a quantity pending, typing leaves the timer stopped.
        QTest::keyClicks(testui::child<QLineEdit>(f, "SearchEdit"), QStringLiteral("a"));
        QVERIFY(!testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
    }

    // A click on a card's picture or name opens the product detail; one on
    // a quantity of 0 empties the field for typing.
    void cardClicks_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("current"); // the card is current before the click
        QTest::addColumn<int>("typed");    // the card's quantity before the click
        // Clicks on the picture or the name open the detail; clicks on the stock or the quantity
        // don't.
        QTest::newRow("picture") << int(cards::Picture) << true << false << 0;
        QTest::newRow("name") << int(cards::Name) << true << false << 0;
        QTest::newRow("stock") << int(cards::Stock) << false << false << 0;
        QTest::newRow("quantity") << int(cards::Quantity) << false << false << 0;
        QTest::newRow("quantity of the current card") << int(cards::Quantity) << false << true << 0;
        QTest::newRow("a quantity already typed") << int(cards::Quantity) << false << false << 3;
    }
    void cardClicks()
    {
        QFETCH(int, part);
        QFETCH(bool, detail);
        QFETCH(bool, current);
        QFETCH(int, typed);
        type(*m_data, QStringLiteral("E-5"), typed);
        auto f = openShop();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QStringList shown;
        // Each dialog opened is answered 1 after its SKU label is read.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&shown](QDialog *d) {
                              shown << testui::child<QLabel>(d, "lblSKU")->text();
                              return 1;
                          }));
        const int row = rowOf(*f, QStringLiteral("E-5"));
        // Scrolled into view so that its rectangle is on screen.
        testui::child<TCardView>(f, "SelectionView")->scrollTo(f->cardModel()->index(row));
        if (current) {
            // The click lands in the editor's own field.
            testui::child<TCardView>(f, "SelectionView")->setCurrentRow(row);
            QVERIFY(testui::child<TCardView>(f, "SelectionView")->currentEditor());
            QCOMPARE(testui::child<TCardView>(f, "SelectionView")->currentEditor()->text(), QStringLiteral("0"));
            QTest::mouseClick(testui::child<QLineEdit>(testui::child<TCardView>(f, "SelectionView")->currentEditor(),
                                                       "SelectionViewQuantity"),
                              Qt::LeftButton);
        } else {
            // The click point is the centre of that part's rectangle inside E-5's card.
            const QRect card = testui::child<TCardView>(f, "SelectionView")->visualRect(f->cardModel()->index(row));
            const QRect target =
                testui::child<TCardView>(f, "SelectionView")->cardDelegate()->partRect(card, cards::Part(part));
            QTest::mouseClick(testui::child<TCardView>(f, "SelectionView")->viewport(), Qt::LeftButton, {},
                              target.center() + QPoint(0, 0));
        }
        // Cleared before the checks, since the answer captures a local.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        QCOMPARE(shown, detail ? QStringList{"E-5"} : QStringList{});
        // Every click leaves E-5 current with its editor open.
        QCOMPARE(testui::child<TCardView>(f, "SelectionView")->currentRow(), row);
        QVERIFY(testui::child<TCardView>(f, "SelectionView")->currentEditor());
        if (part == cards::Quantity) {
            // A 0 is emptied so that typing replaces it; the field takes what is typed.
            QCOMPARE(testui::child<TCardView>(f, "SelectionView")->currentEditor()->text(),
                     typed ? QString::number(typed) : QString());
            QTRY_VERIFY(testui::child<QLineEdit>(testui::child<TCardView>(f, "SelectionView")->currentEditor(),
                                                 "SelectionViewQuantity")
                            ->hasFocus());
        }
        QVERIFY(m_messages.isEmpty());
    }

    // Entering the search field or the quick-list selector with quantities
    // pending asks first.
    void enteringWithPendingQuantities_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("answer");
        QTest::newRow("search, yes") << "SearchEdit" << true;
        QTest::newRow("search, no") << "SearchEdit" << false;
        QTest::newRow("quick lists, yes") << "QuickListSelect" << true;
        QTest::newRow("quick lists, no") << "QuickListSelect" << false;
    }
    void enteringWithPendingQuantities()
    {
        QFETCH(QString, field);
        QFETCH(bool, answer);
        auto f = openShop();
        QWidget *w = f->findChild<QWidget *>(field);
        QVERIFY(w);
        // Focus by mouse with nothing pending asks nothing.
        QFocusEvent nothingPending(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(w, &nothingPending);
        QVERIFY(m_questions.isEmpty());
        type(*m_data, QStringLiteral("A-1"), 2);
        f->CalculateQuantities(false);
        m_answer = answer;
        // With a quantity pending, focus that only comes back with the window asks nothing either.
        QFocusEvent windowBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(w, &windowBack);
        QVERIFY(m_questions.isEmpty());
        // Tab into the field asks.
        QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
        const qint64 before = m_data->MyConnection->exchanges();
        QApplication::sendEvent(w, &entered);
        QCOMPARE(m_questions, QStringList{shop::QuantitiesLost});
        // Yes zeroes the quantities and reads the cards again in one exchange.
        QCOMPARE(m_data->MyConnection->exchanges() - before, answer ? 1 : 0);
        // Yes empties the selection and the total; no keeps A-1's 2.
        QCOMPARE(selection(*m_data), answer ? QStringList{} : QStringList{"A-1:2"});
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(),
                 answer ? QStringLiteral("0") : QStringLiteral("2"));
    }

    // "Clear selection" leaves a quick list's cards for the region's, with
    // no typed quantity; "View Quicklists" asks first when quantities are pending.
    void leavingAQuickList()
    {
        auto f = openShop();
        testui::child<QComboBox>(f, "QuickListSelect")
            ->setCurrentIndex(testui::child<QComboBox>(f, "QuickListSelect")->findData(1));
        // List 1's cards and quantities: 2 + 1 + 3 = 6.
        QCOMPARE(cardSkus(*m_data), (QStringList{"A-1", "D-4", "E-5"}));
        QCOMPARE(selection(*m_data), (QStringList{"A-1:2", "D-4:1", "E-5:3"}));
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("6"));
        const qint64 before = m_data->MyConnection->exchanges();
        testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->click();
        QCOMPARE(m_data->MyConnection->exchanges() - before, 1); // zeroed, and the region's cards read
        QCOMPARE(testui::child<QComboBox>(f, "QuickListSelect")->currentIndex(), -1);
        QCOMPARE(selection(*m_data), QStringList{});
        QCOMPARE(cardSkus(*m_data), kAllCards);
        QCOMPARE(f->cardModel()->quantity(rowOf(*f, QStringLiteral("A-1"))), qint64(0));
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("0"));
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnMovetoQuicklist")->isHidden());
        // The slow-search timer runs after the clear.
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());

        // Counts the main form's quick-list action, through which View Quicklists moves on.
        QSignalSpy spy(testui::child<QAction>(m_form, "Quicklists1"), &QAction::triggered);
        type(*m_data, QStringLiteral("A-1"), 1);
        f->CalculateQuantities(false);
        m_answer = false;
        // No keeps the 1 and stays. Yes clears it and moves on: two questions in all.
        testui::child<kzo::ThemedButton>(f, "btnQuickLists")->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(selection(*m_data), QStringList{"A-1:1"});
        m_answer = true;
        testui::child<kzo::ThemedButton>(f, "btnQuickLists")->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(selection(*m_data), QStringList{});
        QCOMPARE(m_questions.size(), 2);
    }

    // "Clear selection" brings the region's cards back whatever became of
    // the chosen list meanwhile on the quick-list screen.
    void clearSelectionAfterTheListChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("list deleted") << "delete";
        QTest::newRow("list renamed to nothing") << "rename";
    }
    void clearSelectionAfterTheListChanged()
    {
        QFETCH(QString, change);
        auto f = openShop();
        testui::child<QComboBox>(f, "QuickListSelect")
            ->setCurrentIndex(testui::child<QComboBox>(f, "QuickListSelect")->findData(1));
        // The data module's quick lists stand on list 1 when it changes.
        QCOMPARE(m_data->dbQuickLists->asInt(QStringLiteral("id")), qint64(1));
        if (change == QLatin1String("delete"))
            deleteQuickList(*m_data, 7);
        else
            renameQuickList(*m_data, QString());
        // Clear selection still restores the region's cards and the empty state.
        testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->click();
        QCOMPARE(cardSkus(*m_data), kAllCards);
        QCOMPARE(testui::child<QComboBox>(f, "QuickListSelect")->currentIndex(), -1);
        QCOMPARE(selection(*m_data), QStringList{});
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QStringLiteral("0"));
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnMovetoQuicklist")->isHidden());
    }

    // A list's cards: one per product of the region (first price row, the
    // last line where a SKU is listed twice), with or without a picture;
    // items that have none are named, and their quantities not counted.
    void quickListCards_data()
    {
        QTest::addColumn<QString>("moreItems");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("as saved") << "" << QStringList{"A-1", "D-4", "E-5"} << QStringList{"A-1:2", "D-4:1", "E-5:3"}
                                  << QStringList{};
        QTest::newRow("a SKU listed twice")
            << "(1, 4, 'E-5', 'Epsilon', 4), (1, 5, 'A-1', 'Alpha', 1)" << QStringList{"A-1", "D-4", "E-5"}
            << QStringList{"A-1:1", "D-4:1", "E-5:4"} << QStringList{};
        // U-0 is not published and Z-9 is not a product, so neither gets a card. Both are named
        // once in a single message, U-0 although it is listed twice, and their quantities stay out
        // of the total.
        QTest::newRow("items without a card")
            << "(1, 4, 'U-0', 'Upsilon', 1), (1, 5, 'Z-9', 'Gone', 2), (1, 6, 'U-0', 'Upsilon', 1)"
            << QStringList{"A-1", "D-4", "E-5"} << QStringList{"A-1:2", "D-4:1", "E-5:3"}
            << QStringList{QuickListText::withoutCard({"U-0 Upsilon", "Z-9 Gone"})};
    }
    void quickListCards()
    {
        QFETCH(QString, moreItems);
        QFETCH(QStringList, typed);
        if (!moreItems.isEmpty())
            m_shop->run(QStringLiteral("INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity) "
                                       "VALUES ")
                        + moreItems);
        auto f = openShop();
        testui::child<QComboBox>(f, "QuickListSelect")
            ->setCurrentIndex(testui::child<QComboBox>(f, "QuickListSelect")->findData(1));
        QTEST(cardSkus(*m_data), "cards");
        QCOMPARE(selection(*m_data), typed);
        // The total of the expected quantities, e.g. 2 + 1 + 3 = 6 for the list as saved.
        qint64 total = 0;
        for (const QString &t : typed)
            total += t.section(QLatin1Char(':'), 1).toLongLong();
        QCOMPARE(testui::child<QLabel>(f, "lblSelectedQuantity")->text(), QString::number(total));
        // E-5's card still takes its first price, 5.
        QVERIFY(m_data->dbCartSelection->locate(QStringLiteral("product_sku"), QStringLiteral("E-5")));
        QCOMPARE(m_data->dbCartSelection->asFloat(QStringLiteral("product_price")), 5.0);
        QTEST(m_messages, "messages");
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
    }

    void anEmptyListShowsItsMessage()
    {
        // List 9 has no items.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_quicklists VALUES (9, 7, 'Bare', 'Y')"));
        // Rereads user 7's lists, so the selector offers list 9.
        refreshQuickLists(*m_data, 7);
        auto f = openShop();
        testui::child<QComboBox>(f, "QuickListSelect")
            ->setCurrentIndex(testui::child<QComboBox>(f, "QuickListSelect")->findData(9));
        QCOMPARE(m_messages, QStringList{"Quicklist is empty...."});
        // The list view is not entered: the clear button stays hidden and the region's cards stay.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnQuickListClear")->isHidden());
        QCOMPARE(cardSkus(*m_data), kAllCards);
    }

    // A failed picture read is reported once, not for every card painted.
    void pictureReadFailureReportedOnce()
    {
        shop::installRegionCards(*m_data, 1);
        m_data->dbCartSelection->open();
        TCardModel model(m_data->dbCartSelection);
        int reads = 0;
        // Every picture read fails and counts itself.
        model.setPictureFetcher([&reads](const QStringList &) -> QHash<QString, QByteArray> {
            ++reads;
            throw DbError(QStringLiteral("Lost connection to server during query"));
        });
        QSignalSpy failed(&model, &TCardModel::pictureFetchFailed);
        const QSize size(TCardDelegate::PictureWidth, TCardDelegate::PictureHeight);
        // No picture yet. Rows with a picture row are queued; C-3, on row 2, has none and is not.
        QVERIFY(model.picture(0, size).isNull()); // A-1: has a picture row
        QVERIFY(model.picture(1, size).isNull());
        QVERIFY(model.picture(2, size).isNull()); // C-3: none, nothing asked
        // The first fetch fails once and signals once. Asking for A-1 again and fetching again
        // doesn't read again.
        model.fetchPendingPictures();
        model.picture(0, size);
        model.fetchPendingPictures();
        QCOMPARE(reads, 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Lost connection to server during query"));
        // Read again after the cards are read again.
        m_data->dbCartSelection->refresh();
        model.picture(0, size);
        model.fetchPendingPictures();
        QCOMPARE(reads, 2);
    }

    // ---- What the options and the screen width change

    void optionsAtOpening_data()
    {
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("pricesHidden");
        QTest::addColumn<bool>("stockOnly");
        QTest::newRow("defaults") << "0100000000" << false << false;
        // The sixth option hides the total, the line-value column and the price on each card.
        QTest::newRow("6: prices hidden") << "0100010000" << true << false;
        // The third option shows only products in stock from the start.
        QTest::newRow("3: items without stock hidden") << "0110000000" << false << true;
    }
    void optionsAtOpening()
    {
        QFETCH(QString, opties);
        QFETCH(bool, pricesHidden);
        QFETCH(bool, stockOnly);
        setOptions(opties);
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'A-1', 'Alpha', 1, 1.5, 1.5)"));
        auto f = openShop();
        QCOMPARE(testui::child<QLabel>(f, "lblTotal")->isHidden(), pricesHidden);
        QCOMPARE(testui::child<TCartView>(f, "CartView")->isColumnHidden(2), pricesHidden);
        // The caption stays, whether or not its column is hidden.
        QCOMPARE(f->cartModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Line Value"));
        const QString card = f->cardModel()->data(f->cardModel()->index(0), Qt::DisplayRole).toString();
        QVERIFY2(card.startsWith(QStringLiteral("SKU A-1, Alpha, Stock 5")), qPrintable(card));
        QCOMPARE(card.contains(QStringLiteral("Price")), !pricesHidden);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnSwitchOutOfStockView")->text(),
                 stockOnly ? QStringLiteral("Show items without stock") : QStringLiteral("Hide items without stock"));
        // At opening the stock condition stands without brackets. After a search it is bracketed
        // and comes after the search condition.
        QCOMPARE(m_data->dbCartSelection->filterSQL(), stockOnly ? QStringLiteral("product_in_stock > 0") : QString());
        // Counts 6 or 9, as in categoryNodes.
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(0)->text(1),
                 stockOnly ? QStringLiteral("6") : QStringLiteral("9"));
        // A later search keeps the stock condition after the search condition.
        testui::child<QLineEdit>(f, "SearchEdit")->setText(QStringLiteral("a"));
        f->TimerSlowSearchTimer();
        QCOMPARE(m_data->dbCartSelection->filterSQL().endsWith(QStringLiteral(" and (product_in_stock > 0)")),
                 stockOnly);
    }

    void compactLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        // 1200 is the first width with the wide layout.
        QTest::newRow("1199") << 1199 << true;
        QTest::newRow("1200") << 1200 << false;
    }
    void compactLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        auto f = openShop();
        f->applyScreenWidth(width);
        QCOMPARE(f->isCompact(), compact);
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->width(), compact ? 200 : 262);
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->columnWidth(0), compact ? 130 : 203);
        QCOMPARE(testui::child<QFrame>(f, "cxGrid2")->width(), compact ? 300 : 316);
        QVERIFY(testui::child<TCartView>(f, "CartView")->columnWidth(1)
                <= (compact ? 145 : 165)); // gives way to the last column's caption
        QCOMPARE(testui::child<TCardView>(f, "SelectionView")->cardDelegate()->textGroupWidth(), compact ? 164 : 230);
    }

    void registeredAsTheShopTab()
    {
        openMainForm(QStringLiteral("broltoshop"), 1);
        TMainForm::registerScreen(QStringLiteral("ShoppingCart"),
                                  [this](TMainData &, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                      return new TfrmShoppingCart(*m_data, session, parent);
                                  });
        TfrmKZOFrame *frame = m_form->OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart"));
        QVERIFY(qobject_cast<TfrmShoppingCart *>(frame));
        // Opening through the main form reads the region's seven cards without a message.
        QCOMPARE(m_data->dbCartSelection->recordCount(), kAllCards.size());
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(TestShoppingCart)
#include "tst_shoppingcart.moc"
