// The exchanges with the server (round trips) and the statements of the
// ordering road's actions, counted by the connection, for a small and a large
// shop: the count must not grow with the categories, cards, quick lists or
// carted products. Each case checks that the action still shows what it
// showed before; carting writes the rows that carting one line at a time
// writes, also with two programs carting at once and on a cart table
// without transactions where a write fails half-way. Then every action of
// the user's road through the program's own windows on the demo shop, the
// back office's writes included, each from its click to the last answer of
// what the screen reads again, against the most exchanges it may take.
#include "backoffice/screens.h"
#include "common/mainfixture.h"
#include "common/racethreads.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "db/statements.h"
#include "ordering/cardview.h"
#include "ordering/cart.h"
#include "ordering/screens.h"
#include "ordering/shoppingcart.h"
#include "platform/answers.h"
#include "platform/usersettings.h"
#include "screenroad.h"
#include "shell/dialogs.h"
#include "shell/login.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/settingssandbox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <memory>
#include <optional>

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

template <typename F> Sent counted(kzo::db::Connection &c, F &&action)
{
    const qint64 e = c.exchanges(), s = c.statementsSent();
    action();
    return Sent{c.exchanges() - e, c.statementsSent() - s};
}

// Every column of Anna's cart lines, by SKU.
QStringList cartRows(kzo::db::Connection &c)
{
    QSqlQuery q =
        c.exec(QStringLiteral("SELECT CONCAT_WS('|', user_id, sku, description, quantity, item_price, "
                              "line_price) FROM jos_kzo_shoppingcart WHERE user_id = 7 ORDER BY sku, quantity"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

QString sku(int product)
{
    return QStringLiteral("P-%1").arg(product, 3, 10, QLatin1Char('0'));
}

// The shop screen as the start-up, the log-in and the shop button leave it
// for Anna in region 1.
struct ShopScreen
{
    explicit ShopScreen(const QString &database)
    {
        testdb::connect(*d.MyConnection, database);
        openUserSelection(d);
        if (checkLogin(d, QStringLiteral("anna"), QStringLiteral("pw")) != LoginResult::Accepted)
            throw kzo::db::DbError(QStringLiteral("Anna cannot log in"));
        form = std::make_unique<TMainForm>(&d, QStringList{QStringLiteral("broltoshop")});
        testshell::useMainForm(*form, QStringLiteral("broltoshop"), 1);
        form->SetUpAccount();
        screen = std::make_unique<TfrmShoppingCart>(d, form->session());
        screen->resize(1280, 764);
        screen->show();
        screen->Initialize();
    }
    ~ShopScreen()
    {
        screen.reset();
        setMainForm(nullptr);
    }
    TMainData d;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TfrmShoppingCart> screen;
};

} // namespace

class TestRoundTrips : public QObject
{
    Q_OBJECT

    SettingsSandbox m_settings;
    QStringList m_messages;
    Sent m_addToCart;                // what the first row of addToCart sent
    std::optional<road::Run> m_road; // the road through the windows, once driven
    QString m_roadFailure;

    // The road through the program's own windows, driven once on the demo
    // shop in an edition's own database (the demo edition's, the shop-like
    // run another's, so that both can run at once): the start, the log-in
    // with the remembered account, and every action after it.
    const road::Run &roadThroughTheWindows()
    {
        if (m_road)
            return *m_road;
        m_road.emplace();
        const bool shopLike = testdb::shopLike();
        const QString edition = shopLike ? QStringLiteral("broltoshop") : QStringLiteral("broltoshopdemo");
        const QString database = shopLike ? QStringLiteral("qorlog_brolto") : QStringLiteral("qorlog_broltodemo");
        const QString account = shopLike ? QStringLiteral("qorbrolto") : QStringLiteral("qorbroltodemo");
        const QString password = QStringLiteral("road-pw");
        testdb::createNamedShop(database);
        // The demo shop leaves some columns NULL that the shop-like tables
        // refuse: loaded there as a server that refuses nothing loads it.
        QFile demo(testdb::sqlDir() + QStringLiteral("/demo.sql"));
        if (!demo.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(demo.fileName()));
        testdb::run(database,
                    (shopLike ? QStringLiteral("SET SESSION sql_mode = '';\n") : QString())
                        + QString::fromUtf8(demo.readAll()));
        testdb::run({},
                    QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'; "
                                   "GRANT ALL ON %3.* TO '%1'@'127.0.0.1';")
                        .arg(account, password, database));
        kzo::UserSettings settings(edition);
        settings.setString(QStringLiteral("UserName"), QLatin1String(road::Account));
        settings.setString(QStringLiteral("Password"), QStringLiteral("demo"));
        registerOrderingScreens();
        registerBackofficeScreens();
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("kzo.ini"));
        road::writeInstallation(ini, edition, testdb::port(), password);
        qputenv("KZO_INI", ini.toLocal8Bit());

        kzo::db::Connection admin(QStringLiteral("road-admin"));
        testdb::connect(admin, database);
        try {
            road::prepareShop(admin);
            road::Road drive(admin, {}, *m_road, edition);
            kzo::answers::set(kzo::answers::Message,
                              kzo::answers::seeing([&drive](const QString &text) { drive.message(text); }));
            drive.drive();
        } catch (const kzo::db::DbError &e) {
            m_roadFailure = e.message();
        }
        hearMessages();
        qunsetenv("KZO_INI");
        admin.close();
        testdb::drop(database);
        return *m_road;
    }

    void hearMessages()
    {
        kzo::answers::set(kzo::answers::Message,
                          kzo::answers::seeing([this](const QString &text) { m_messages << text; }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        hearMessages();
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([](const QString &, bool) { return true; }));
    }
    void cleanupTestCase()
    {
        kzo::answers::set(kzo::answers::Message, {});
        kzo::answers::set(kzo::answers::YesNo, {});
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

        // The selection table: made, filled and read in one exchange, every
        // quantity 0; its rows stay on the server.
        Sent sent = counted(c, [&] { openUserSelection(d); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(d.dbUserSelection->recordCount(), 0);
        QSqlQuery rows = c.exec(QStringLiteral("SELECT COUNT(*) FROM userselection WHERE quantity = 0"));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), products);
        QCOMPARE(shop::selectionTotal(d), qint64(0));

        // The log-in: one exchange, the password digest computed here, the
        // account's parameters, regions and quick lists read with it.
        sent = counted(
            c, [&] { QCOMPARE(checkLogin(d, QStringLiteral("anna"), QStringLiteral("pw")), LoginResult::Accepted); });
        QCOMPARE(sent.exchanges, qint64(1));

        // The account set up from what the log-in read.
        TMainForm form(&d, {QStringLiteral("broltoshop")});
        testshell::useMainForm(form, QStringLiteral("broltoshop"), 1);
        form.setWindowTitle(QStringLiteral("Caption "));
        sent = counted(c, [&] { form.SetUpAccount(); });
        QCOMPARE(sent.exchanges, qint64(0));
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
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItemCount(),
                 1 + std::min(categories, products));
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(0)->data(1, Qt::DisplayRole).toInt(),
                 products);
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(1)->text(0), QStringLiteral("Category 1"));
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(1)->data(1, Qt::DisplayRole).toInt(),
                 products / categories);

        // "Hide items without stock": the counts and the cards in one exchange.
        sent = counted(c, [&] { f.btnSwitchOutOfStockViewClick(); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(f.cardModel()->rowCount(), products - products / 4);
        QCOMPARE(testui::child<QTreeWidget>(f, "CategoryList")->topLevelItem(0)->data(1, Qt::DisplayRole).toInt(),
                 products - products / 4);

        // A typed quantity sends nothing: its write goes with the next
        // exchange, and the program knows the new total.
        for (int typed = 0; typed < 3; ++typed) {
            sent = counted(c, [&] { f.SelectionViewQuantityPropertiesValidate(typed, QStringLiteral("2")); });
            QCOMPARE(sent.exchanges, qint64(0));
            QCOMPARE(f.selectedQuantityText(), QString::number(2 * (typed + 1)));
        }
        QSqlQuery q = c.exec(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(sku, ':', quantity) ORDER BY sku) FROM "
                                            "userselection WHERE quantity <> 0"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("P-001:2,P-002:2,P-003:2"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        setMainForm(nullptr);
    }

    // The start's selection table and the log-in on a shop, and again after
    // the shop grew to three times its SKUs: the server sends the same bytes
    // for both, the table's rows staying on the server. (As many digits in
    // both sizes: the server's answer to the fill counts the rows it made.)
    void logInCostDoesNotGrowWithTheShop()
    {
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 300, 0));
        const auto logIn = [&](int products) {
            TMainData d;
            kzo::db::Connection &c = *d.MyConnection;
            testdb::connect(c, shop.name());
            const auto bytesSent = [&c] {
                QSqlQuery q = c.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Bytes_sent'"));
                return q.next() ? q.value(1).toLongLong() : -1;
            };
            const qint64 before = bytesSent();
            const Sent sent = counted(c, [&] {
                openUserSelection(d);
                if (checkLogin(d, QStringLiteral("anna"), QStringLiteral("pw")) != LoginResult::Accepted)
                    throw kzo::db::DbError(QStringLiteral("Anna cannot log in"));
            });
            const qint64 bytes = bytesSent() - before;
            [&] {
                QCOMPARE(sent.exchanges, qint64(2));
                QSqlQuery rows = c.exec(QStringLiteral("SELECT COUNT(*), SUM(quantity) FROM userselection"));
                QVERIFY(rows.next());
                QCOMPARE(rows.value(0).toInt(), products);
                QCOMPARE(rows.value(1).toInt(), 0);
            }();
            return bytes;
        };
        const qint64 small = logIn(300);
        shop.run(QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, "
                                "product_publish, product_in_stock, active) SELECT seq, CONCAT('P-', seq), 1, "
                                "CONCAT('Product ', seq), 'Y', 10, 1 FROM seq_301_to_900"));
        QCOMPARE(logIn(900), small);
    }

    // The typed quantities' writes go first in the next exchange, whatever
    // it is, at no exchange of their own (a later quantity of a card in
    // place of the earlier), and what that exchange reads shows them.
    void typedQuantitiesGoWithTheNextExchange_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<qint64>("exchanges");
        QTest::newRow("a search reads the cards") << QStringLiteral("search") << qint64(1);
        QTest::newRow("hide items without stock") << QStringLiteral("stock") << qint64(1);
        QTest::newRow("add to cart") << QStringLiteral("cart") << qint64(2);
        QTest::newRow("the keep-alive") << QStringLiteral("keep-alive") << qint64(1);
    }
    void typedQuantitiesGoWithTheNextExchange()
    {
        QFETCH(QString, next);
        QFETCH(qint64, exchanges);
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 6, 0));
        ShopScreen s(shop.name());
        kzo::db::Connection &c = *s.d.MyConnection;
        QStringList sentSql;
        c.setStatementObserver([&](const QString &sql) { sentSql << sql; });
        Sent sent = counted(c, [&] {
            s.screen->SelectionViewQuantityPropertiesValidate(0, QStringLiteral("5"));
            s.screen->SelectionViewQuantityPropertiesValidate(1, QStringLiteral("2"));
            s.screen->SelectionViewQuantityPropertiesValidate(0, QStringLiteral("3"));
        });
        QCOMPARE(sent.exchanges, qint64(0));
        QCOMPARE(s.screen->selectedQuantityText(), QStringLiteral("5"));
        sent = counted(c, [&] {
            if (next == QLatin1String("search")) {
                testui::child<QLineEdit>(s.screen, "SearchEdit")->setText(QStringLiteral("P-00"));
                s.screen->TimerSlowSearchTimer();
            } else if (next == QLatin1String("stock")) {
                s.screen->btnSwitchOutOfStockViewClick();
            } else if (next == QLatin1String("cart")) {
                s.screen->btnAddtoCartClick();
            } else {
                s.d.MYSQLKeepAlive->execute();
            }
        });
        c.setStatementObserver({});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(sent.exchanges, exchanges);
        QCOMPARE(sentSql.mid(0, 2),
                 (QStringList{QStringLiteral("UPDATE userselection SET quantity = 3 WHERE sku = 'P-001'"),
                              QStringLiteral("UPDATE userselection SET quantity = 2 WHERE sku = 'P-002'")}));
        QCOMPARE(
            sentSql.filter(QRegularExpression(QStringLiteral("^UPDATE userselection SET quantity = \\d+ WHERE sku ")))
                .size(),
            2);
        if (next == QLatin1String("cart")) {
            QCOMPARE(shop.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(sku, ':', quantity) ORDER BY sku) FROM "
                                                "jos_kzo_shoppingcart WHERE user_id = 7"))
                         .toString(),
                     QStringLiteral("P-001:3,P-002:2"));
            QCOMPARE(s.screen->selectedQuantityText(), QStringLiteral("0"));
            return;
        }
        // The cards as the server gives them now.
        if (next == QLatin1String("keep-alive"))
            s.d.dbCartSelection->refresh();
        kzo::db::Query &cards = *s.d.dbCartSelection;
        QVERIFY(cards.locate(QStringLiteral("product_sku"), QStringLiteral("P-001")));
        QCOMPARE(cards.asInt(QStringLiteral("quantity")), qint64(3));
        QVERIFY(cards.locate(QStringLiteral("product_sku"), QStringLiteral("P-002")));
        QCOMPARE(cards.asInt(QStringLiteral("quantity")), qint64(2));
        QCOMPARE(s.screen->selectedQuantityText(), QStringLiteral("5"));
    }

    // "Add to cart" for 1 and 30 typed products, a third of them already in
    // the cart at another price: the typed cards read, then the cart's
    // writes, the selection's reset and what the screen shows next in one
    // exchange, the cart total read once; the same exchanges and statements
    // for both. The rows are those that carting each line on its own writes.
    void addToCart_data()
    {
        QTest::addColumn<int>("products");
        QTest::newRow("1 product") << 1;
        QTest::newRow("30 products") << 30;
    }
    void addToCart()
    {
        QFETCH(int, products);
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(3, 60, 0));
        // A second, later price row for every even product: a new line takes the first.
        shop.run(QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price) SELECT seq, 9.75 FROM "
                                "seq_1_to_60 WHERE MOD(seq, 2) = 0"));
        // Products with stock (every fourth has none), each typed i % 4 + 1;
        // every third already carted, 2 at 1.25 under an older name; one line
        // of a product not typed.
        QList<int> typed;
        for (int i = 1; typed.size() < products; ++i)
            if (i % 4 != 0)
                typed << i;
        QStringList stored{QStringLiteral("(7, 'P-004', 'Product 4', 1, 2.5, 2.5)")};
        for (int k = 0; k < typed.size(); k += 3)
            stored << QStringLiteral("(7, '%1', 'Older name', 2, 1.25, 2.5)").arg(sku(typed[k]));
        const QString cartBefore = QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, "
                                                  "quantity, item_price, line_price) VALUES ")
            + stored.join(QStringLiteral(", "));
        shop.run(cartBefore);

        ShopScreen s(shop.name());
        kzo::db::Connection &c = *s.d.MyConnection;
        for (int i : std::as_const(typed))
            c.execute(
                QStringLiteral("UPDATE userselection SET quantity = %1 WHERE sku = '%2'").arg(i % 4 + 1).arg(sku(i)));
        QStringList sentSql;
        c.setStatementObserver([&](const QString &sql) { sentSql << sql; });
        const Sent sent = counted(c, [&] { s.screen->btnAddtoCartClick(); });
        c.setStatementObserver({});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QVERIFY2(sent.exchanges <= 2, qPrintable(sentSql.join(QLatin1Char('\n'))));
        QCOMPARE(sentSql.filter(QStringLiteral("SUM(line_price)")).size(), 1);
        if (m_addToCart.exchanges > 0) { // the row of fewer products ran first
            QCOMPARE(sent.exchanges, m_addToCart.exchanges);
            QCOMPARE(sent.statements, m_addToCart.statements);
        }
        m_addToCart = sent;

        // What the screen shows: the cart with its total, the selection at 0.
        const QStringList rows = cartRows(shop.conn());
        QCOMPARE(s.screen->cartModel()->rowCount(), rows.size());
        QCOMPARE(int(s.d.dbShoppingCart->recordCount()), rows.size());
        const QString total = shop.scalar(QStringLiteral("SELECT SUM(line_price) FROM jos_kzo_shoppingcart "
                                                         "WHERE user_id = 7"))
                                  .toString();
        QCOMPARE(s.d.qryCartValue->value(QStringLiteral("Totaal")).toString(), total);
        QCOMPARE(testui::child<QLabel>(s.screen, "lblSelectedQuantity")->text(), QStringLiteral("0"));
        QCOMPARE(shop::selectionTotal(s.d), qint64(0));

        // The same cart carted one line at a time.
        shop.run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart; ") + cartBefore);
        for (int i : std::as_const(typed))
            cart::addToCart(c, 7, sku(i), QStringLiteral("Product %1").arg(i), i % 4 + 1, QStringLiteral("2.50000"));
        QCOMPARE(rows, cartRows(shop.conn()));
    }

    // Two programs logged in as Anna cart the same products at once, round
    // after round, each round a product not yet in the cart and one that is:
    // one line per SKU holding every quantity either carted, whether or not
    // the cart table has the (user, SKU) key.
    void twoProgramsCartingAtOnce()
    {
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 40, 0));
        constexpr int rounds = 30;
        const QString db = shop.name();
        std::atomic<int> errors{0};
        std::barrier together(2);
        auto program = [&](int n) {
            kzo::db::Connection c(QStringLiteral("program%1").arg(n));
            try {
                testdb::connect(c, db);
            } catch (...) {
                together.arrive_and_drop();
                throw;
            }
            for (int i = 1; i <= rounds; ++i) {
                QList<cart::Addition> lines{{sku(i), QStringLiteral("Product"), 1, QStringLiteral("2.5")},
                                            {sku(40), QStringLiteral("Product 40"), 2, QStringLiteral("2.5")}};
                if (n == 2)
                    std::reverse(lines.begin(), lines.end());
                together.arrive_and_wait();
                try {
                    cart::Merge(c, 7, lines).run({}, {});
                } catch (const kzo::db::DbError &) {
                    ++errors;
                }
            }
            together.arrive_and_drop();
        };
        {
            testrace::Threads threads;
            threads.start([&] { program(1); });
            threads.start([&] { program(2); });
            QCOMPARE(threads.join(), QStringList());
        }
        QCOMPARE(errors.load(), 0);
        QSqlQuery q = shop.conn().exec(QStringLiteral("SELECT CONCAT_WS(':', sku, quantity, item_price + 0e0, "
                                                      "line_price + 0e0) FROM jos_kzo_shoppingcart ORDER BY sku"));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        QStringList expected;
        for (int i = 1; i <= rounds; ++i)
            expected << QStringLiteral("%1:2:2.5:5").arg(sku(i));
        expected << QStringLiteral("%1:%2:2.5:%3").arg(sku(40)).arg(4 * rounds).arg(10 * rounds);
        QCOMPARE(lines, expected);
        QCOMPARE(shop.scalar(QStringLiteral("SELECT IS_FREE_LOCK(%1)")
                                 .arg(kzo::db::lockName(QStringLiteral("cart"), QStringLiteral("7"))))
                     .toInt(),
                 1);
    }

    // A new line refused half-way through "Add to cart" (after the stored
    // line was added to and another new line made): the error is shown, the
    // cart is as it was, the typed quantities stay, the cart is not left
    // claimed, also where the cart table keeps each statement.
    void failedAddToCartLeavesTheCart()
    {
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 6, 0));
        shop.run(QStringLiteral("INSERT INTO jos_kzo_shoppingcart VALUES (7, 'P-001', 'Product 1', 2, 1.25, 2.5)"));
        shop.addFailingTrigger(QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("INSERT"),
                               QStringLiteral("NEW.sku = 'P-003'"));
        const QStringList before = cartRows(shop.conn());
        ShopScreen s(shop.name());
        kzo::db::Connection &c = *s.d.MyConnection;
        c.execute(QStringLiteral("UPDATE userselection SET quantity = 3 WHERE sku IN ('P-001', 'P-002', 'P-003')"));
        s.screen->btnAddtoCartClick();
        QCOMPARE(m_messages, QStringList{"refused by trigger"});
        QCOMPARE(cartRows(shop.conn()), before);
        QCOMPARE(shop::selectionTotal(s.d), qint64(9));
        QVERIFY(!c.inTransaction());
        QCOMPARE(shop.scalar(QStringLiteral("SELECT IS_FREE_LOCK(%1)")
                                 .arg(kzo::db::lockName(QStringLiteral("cart"), QStringLiteral("7"))))
                     .toInt(),
                 1);
        QCOMPARE(int(s.d.dbShoppingCart->recordCount()), 1);
    }

    // Each action of the road through the windows, from the click to the
    // last answer of what the screen reads again, in at most `most`
    // exchanges; the writes also read back what the screen shows after them.
    void throughTheWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("most");
        const auto row = [](const char *name, const char *action, qint64 most) {
            QTest::newRow(name) << QString::fromUtf8(action) << most;
        };
        row("start", "start to the log-in window (with the connect)", 0); // its reads go with the log-in
        row("log-in", "log-in to the main window", 1);
        row("shop, 6 categories", "open the shop, 6 categories", 2);
        row("shop, 20 categories", "open the shop, 20 categories", 2);
        row("hide items without stock", "hide items without stock, 20 categories", 2);
        row("a typed quantity", "type a quantity in a card (each of 10)", 0);
        row("add to cart, 1 product", "add to cart, 1 product", 3);
        row("add to cart, 30 products", "add to cart, 30 products", 3);
        row("place an order, 1 line", "place the order, 1 line", 8);
        row("place an order, 30 lines", "place the order, 30 lines", 8);
        row("ship", "ship an order (10 lines)", 2);
        row("cancel, 1 line", "cancel an order, 1 line", 2);
        row("cancel, 30 lines", "cancel an order, 30 lines", 2);
        row("product save", "save a product card", 2);
        row("new product", "create a new product, 2 regions", 2);
        row("SKU rename", "rename a SKU in every region", 2);
        row("reservation save", "save a reservation", 2);
        row("category add", "add a category", 2);
        row("category assign", "assign categories to a product", 2);
        row("category delete", "delete a category", 2);
        row("user save", "save a user (its log-in name)", 2);
        for (const char *screen :
             {"the orders screen", "the addresses screen", "the quick lists screen", "the products screen",
              "the users screen", "the categories screen", "the stock list", "the top 10 report",
              "the product order detail", "the SKU conversion table", "the product requests", "the customer details"})
            row(screen, qPrintable(QStringLiteral("open ") + QLatin1String(screen)), 2);
        // The road from the start to a placed 10-line order, all its actions.
        row("the road", "", 22);
    }
    void throughTheWindows()
    {
        QFETCH(QString, action);
        QFETCH(qint64, most);
        const road::Run &run = roadThroughTheWindows();
        QVERIFY2(m_roadFailure.isEmpty(), qPrintable(m_roadFailure));
        road::Measured took;
        if (action.isEmpty()) {
            for (const road::Action &a : road::actions())
                if (a.onRoad) {
                    QVERIFY2(run.contains(a.name), qPrintable(a.name));
                    took.exchanges += run.value(a.name).exchanges;
                }
        } else {
            QVERIFY2(run.contains(action), qPrintable(action));
            took = run.value(action);
        }
        QVERIFY2(took.exchanges <= most,
                 qPrintable(QStringLiteral("%1 exchanges:\n").arg(took.exchanges) + took.sent.join(QLatin1Char('\n'))));
    }

    void heldResultsEndWithTheStep()
    {
        testdb::Shop shop(QStringLiteral("rt"));
        shop.run(fixture(2, 2, 0));
        TMainData d;
        kzo::db::Connection &c = *d.MyConnection;
        testdb::connect(c, shop.name());
        kzo::db::Query &params = *d.dbParameters;
        c.batches().prefetch({params.openingStatement()});
        QCoreApplication::processEvents(); // back in the event loop: what was not read is gone
        shop.run(QStringLiteral("INSERT INTO jos_kzo_parameters (ID) VALUES (2)"));
        const Sent sent = counted(c, [&] { params.open(); });
        QCOMPARE(sent.exchanges, qint64(1));
        QCOMPARE(params.recordCount(), 2);
    }
};

QTEST_MAIN(TestRoundTrips)
#include "tst_roundtrips.moc"
