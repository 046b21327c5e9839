// The exchanges with the server (round trips) and the statements of the
// ordering road's actions, counted by the connection, for a small and a large
// shop: the count must not grow with the categories, cards or quick lists.
// Each case checks that the action still shows what it showed before.
#include "common/mainfixture.h"
#include "common/testdb.h"
#include "ordering/cardview.h"
#include "ordering/shoppingcart.h"
#include "shell/dialogs.h"
#include "shell/login.h"
#include "shell/mainform.h"
#include "shell/maindata.h"
#include "shell/settingssandbox.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Region 1 with `categories` categories and `products` products P-001...
// (stock 10 but every fourth 0, price 2.5), product i in category
// i % categories + 1; user 7 "anna" (password "pw", region 1) with `lists`
// quick lists of two items each.
QString fixture(int categories, int products, int lists)
{
    return QStringLiteral(R"SQL(
INSERT INTO jos_users (id, username, name, password, block, `function`, opties, country_id, more_country)
VALUES (7, 'anna', 'Anna', CONCAT(MD5('pwsalt'), ':salt'), '0', 'Shopper', '0100000000', 1, '0');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium');
INSERT INTO jos_kzo_parameters (ID) VALUES (1);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order)
SELECT seq, CONCAT('Category ', seq), 1, seq FROM seq_1_to_%1;
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
SELECT seq, CONCAT('P-', LPAD(seq, 3, '0')), 1, CONCAT('Product ', seq), 'Y', IF(MOD(seq, 4) = 0, 0, 10), 1
FROM seq_1_to_%2;
INSERT INTO jos_vm_product_price (product_id, product_price) SELECT seq, 2.5 FROM seq_1_to_%2;
INSERT INTO jos_vm_product_category_xref (category_id, product_id) SELECT MOD(seq, %1) + 1, seq FROM seq_1_to_%2;
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent)
SELECT seq, 7, CONCAT('List ', seq), 'Y' FROM seq_1_to_%3 WHERE %3 > 0;
INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity)
SELECT l.seq, i.seq, 'P-001', 'Product 1', 1 FROM seq_1_to_%3 l JOIN seq_1_to_2 i WHERE %3 > 0;
)SQL")
        .arg(categories)
        .arg(products)
        .arg(std::max(lists, 1));
}

// What an action sent.
struct Sent
{
    qint64 exchanges = 0;
    qint64 statements = 0;
};

template<typename F>
Sent counted(kzo::db::Connection &c, F &&action)
{
    const qint64 e = c.exchanges(), s = c.statementsSent();
    action();
    return Sent{c.exchanges() - e, c.statementsSent() - s};
}

} // namespace

class TestRoundTrips : public QObject
{
    Q_OBJECT

    SettingsSandbox m_settings;
    QStringList m_messages;

private Q_SLOTS:
    void initTestCase()
    {
        setMessageDialogHook([this](const QString &text) { m_messages << text; });
        setAskYesNoHook([](const QString &, bool) { return true; });
    }
    void cleanupTestCase()
    {
        setMessageDialogHook({});
        setAskYesNoHook({});
    }
    void init() { m_messages.clear(); }

    void shopActions_data()
    {
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("products");
        QTest::addColumn<int>("lists");
        QTest::newRow("3 categories, 4 products, no quick list") << 3 << 4 << 0;
        QTest::newRow("25 categories, 60 products, 5 quick lists") << 25 << 60 << 5;
    }
    void shopActions()
    {
        QFETCH(int, categories);
        QFETCH(int, products);
        QFETCH(int, lists);
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(categories, products, lists));
        if (lists == 0)
            shop.run(QStringLiteral("DELETE FROM jos_kzo_quicklists; DELETE FROM jos_kzo_quicklists_items;"));
        TMainData d;
        kzo::db::Connection &c = *d.MyConnection;
        testdb::connect(c, shop.name());

        // The selection table: made, filled and read in one exchange, every quantity 0.
        Sent sent = counted(c, [&] { openUserSelection(d); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(d.dbUserSelection->recordCount(), products);
        QCOMPARE(shop::selectionTotal(d), qint64(0));

        // The log-in: one statement, the password digest computed here.
        sent = counted(c, [&] { QCOMPARE(checkLogin(d, QStringLiteral("anna"), QStringLiteral("pw")), LoginResult::Accepted); });
        QCOMPARE(sent.exchanges, qint64(1));

        // The account: parameters, regions and quick lists in one exchange.
        TMainForm form(&d, {QStringLiteral("broltoshop")});
        testshell::useMainForm(form, QStringLiteral("broltoshop"), 1);
        form.setWindowTitle(QStringLiteral("Caption "));
        sent = counted(c, [&] { form.SetUpAccount(); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(d.dbQuickLists->recordCount(), lists);
        QCOMPARE(d.dbCountry->recordCount(), 1); // narrowed to the home region
        QVERIFY(d.dbParameters->isOpen());
        QCOMPARE(form.Region(), 1);

        // The shop screen: cart, total, cards, categories with their counts,
        // the typed quantities' total (and the current quick list's items)
        // in one exchange.
        TfrmShoppingCart f(d, form.session());
        f.resize(1280, 764);
        f.show();
        sent = counted(c, [&] { f.Initialize(); });
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(sent.statements, qint64(lists > 0 ? 7 : 6));
        QCOMPARE(f.cardModel()->rowCount(), products);
        QCOMPARE(d.dbQuickListItems->isOpen(), lists > 0);
        QCOMPARE(f.CategoryList->topLevelItemCount(), 1 + std::min(categories, products));
        QCOMPARE(f.CategoryList->topLevelItem(0)->data(1, Qt::DisplayRole).toInt(), products);
        QCOMPARE(f.CategoryList->topLevelItem(1)->text(0), QStringLiteral("Category 1"));
        QCOMPARE(f.CategoryList->topLevelItem(1)->data(1, Qt::DisplayRole).toInt(),
                 products / categories);

        // "Hide items without stock": the counts and the cards in one exchange.
        sent = counted(c, [&] { f.btnSwitchOutOfStockViewClick(); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(f.cardModel()->rowCount(), products - products / 4);
        QCOMPARE(f.CategoryList->topLevelItem(0)->data(1, Qt::DisplayRole).toInt(), products - products / 4);

        // A typed quantity: written, and the new total read, in one exchange.
        for (int typed = 0; typed < 3; ++typed) {
            sent = counted(c, [&] { f.SelectionViewQuantityPropertiesValidate(typed, QStringLiteral("2")); });
            QCOMPARE(sent.exchanges, qint64(1));
            QCOMPARE(f.selectedQuantityText(), QString::number(2 * (typed + 1)));
        }
        QSqlQuery q = c.exec(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(sku, ':', quantity) ORDER BY sku) FROM "
                                            "userselection WHERE quantity <> 0"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("P-001:2,P-002:2,P-003:2"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        setMainForm(nullptr);
    }

    void heldResultsEndWithTheStep()
    {
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 2, 0));
        TMainData d;
        kzo::db::Connection &c = *d.MyConnection;
        testdb::connect(c, shop.name());
        kzo::db::Query &params = *d.dbParameters;
        c.prefetch({params.openingStatement()});
        QCoreApplication::processEvents(); // back in the event loop: what was not read is gone
        shop.run(QStringLiteral("INSERT INTO jos_kzo_parameters (ID) VALUES (2)"));
        const Sent sent = counted(c, [&] { params.open(); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(params.recordCount(), 2);
    }
};

QTEST_MAIN(TestRoundTrips)
#include "tst_roundtrips.moc"
