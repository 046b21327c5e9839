// Placing an order across a slow link: the rows it writes (the order, its
// lines, history and address rows, the stock, the cart and the addresses)
// for a given cart stay exactly what they were before the statements were
// grouped into fewer exchanges (the expected rows are kept in
// golden/checkout_rows.<variant>.txt); and the exchanges with the server
// per order do not grow with the number of lines.
#include "checkoutaddresses.h"
#include "checkoutscreen.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "ordering/checkout.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/settingssandbox.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using checkout::OrderRequest;
using checkout::Outcome;
using kzo::db::Connection;

namespace {

// Anna (64) shops in region 7; region 9 is an external warehouse whose
// delivery address is "wh9". Products S-01 .. S-30 are in both regions,
// S-05 twice in region 7 (the lower product_id is the one sold, at its
// first price row).
QString fixture()
{
    QString sql = QStringLiteral(R"SQL(
INSERT INTO jos_users (id, username, name, email, password, `function`, opties, country_id)
VALUES (64, 'anna', 'Anna', 'anna@shop.test', '', 'Shopper', '0100000000', 7);
INSERT INTO jos_country (country_id, country_name, external_stock) VALUES (7, 'Netherlands', 0), (9, 'Venlo stock', 1);
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (7, 'J'), (9, 'J');
)SQL") + QString::fromLatin1(kCheckoutAddresses)
        + QStringLiteral(R"SQL(
)SQL");
    QStringList products, prices;
    for (int i = 1; i <= 30; ++i) {
        const QString sku = QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0'));
        products << QStringLiteral("(%1, '%2', 7, 'Item %1', 'Y', %3, 1)").arg(100 + i).arg(sku).arg(50 + i);
        products << QStringLiteral("(%1, '%2', 9, 'Item %1', 'Y', %3, 1)").arg(200 + i).arg(sku).arg(i);
        prices << QStringLiteral("(%1, %2.%3)").arg(100 + i).arg(i).arg(i * 137 % 1000, 3, 10, QLatin1Char('0'));
    }
    products << QStringLiteral("(300, 'S-05', 7, 'Item 5 again', 'Y', 9, 1)");
    prices << QStringLiteral("(300, 99.5)") << QStringLiteral("(105, 77)"); // S-05: its first price row counts
    sql += QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, "
                          "product_publish, product_in_stock, active) VALUES ")
        + products.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    sql += QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price) VALUES ")
        + prices.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    return sql;
}

// Anna's cart of `lines` lines: S-01 .. S-nn, quantities 1 to 4.
QString cartSql(int lines)
{
    QStringList rows;
    for (int i = 1; i <= lines; ++i)
        rows << QStringLiteral("(64, 'S-%1', 'Item %2 (cart) \\'q\\'', %3, 1.5, %4)")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(i % 4 + 1)
                    .arg(1.5 * (i % 4 + 1));
    return QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, "
                          "line_price) VALUES ")
        + rows.join(QStringLiteral(", "));
}

const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 20, 30));

QString goldenPath()
{
    return QStringLiteral(KZO_SOURCE_DIR "/tests/ordering/golden/checkout_rows.%1.txt")
        .arg(testdb::shopLike() ? QStringLiteral("shoplike") : QStringLiteral("innodb"));
}

// The sections of the golden file: "== case" lines, then the case's rows.
QHash<QString, QStringList> readGolden()
{
    QHash<QString, QStringList> sections;
    QFile f(goldenPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QString current;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("== ")))
            current = line.mid(3);
        else if (!current.isEmpty() && !line.isEmpty())
            sections[current] << line;
    }
    return sections;
}

} // namespace

class TestCheckoutRoundTrips : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;
    QHash<QString, QStringList> m_golden;
    QStringList m_written;                           // every case's rows as this run wrote them, for a new golden file
    QHash<QString, QPair<qint64, qint64>> m_counted; // variant -> statements, exchanges of its 1-line order

    Connection &conn() { return m_shop->conn(); }

    // The rows of a table, one line each, every column but the table's own
    // auto-increment number; an order's id is written "<order>", its
    // random order number "<uuid>" when it is one.
    QStringList rows(const QString &table, const QString &orderBy, int orderId, const QString &where = {})
    {
        const QString autoIncrement = conn().schema().tableInfo(table).autoIncrement;
        QStringList out;
        QSqlQuery q = conn().exec(QStringLiteral("SELECT * FROM %1 %2 ORDER BY %3").arg(table, where, orderBy));
        const QSqlRecord rec = q.record();
        static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{32}$"));
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < rec.count(); ++i) {
                const QString name = rec.fieldName(i);
                if (name.compare(autoIncrement, Qt::CaseInsensitive) == 0 && table != QLatin1String("jos_vm_orders"))
                    continue;
                const QVariant v = q.value(i);
                QString text = v.isNull() ? QStringLiteral("NULL") : v.toString();
                if (name == QLatin1String("order_id") && v.toInt() == orderId)
                    text = QStringLiteral("<order>");
                if (name == QLatin1String("order_number") && uuid.match(text).hasMatch())
                    text = QStringLiteral("<uuid>");
                text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
                cols << name + QLatin1Char('=') + text;
            }
            out << table + QLatin1Char(' ') + cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // Everything an order writes or changes.
    QStringList written(int orderId)
    {
        return rows(QStringLiteral("jos_vm_orders"), QStringLiteral("order_id"), orderId)
            + rows(QStringLiteral("jos_vm_order_item"), QStringLiteral("order_item_sku"), orderId)
            + rows(QStringLiteral("jos_vm_order_history"), QStringLiteral("order_id"), orderId)
            + rows(QStringLiteral("jos_vm_order_user_info"), QStringLiteral("address_type"), orderId)
            + rows(QStringLiteral("jos_vm_product"), QStringLiteral("product_id"), orderId)
            + rows(QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("user_id, sku"), orderId)
            + rows(QStringLiteral("jos_vm_user_info"), QStringLiteral("user_info_id"), orderId);
    }

    static OrderRequest request(const QString &address)
    {
        OrderRequest r;
        r.userId = 64;
        r.userEmail = QStringLiteral("anna@shop.test");
        r.region = 7;
        r.userInfoId = address;
        return r;
    }

    // Anna logged in with the cart and the address list open, the checkout
    // screen on its tab as the address screen leaves it.
    TfrmCheckOut *openCheckout(const QString &address)
    {
        if (!testcheckout::logIn(*m_data, QStringLiteral("anna"), 64, address == QLatin1String("wh9") ? -9 : 7,
                                 address))
            return nullptr;
        openMainForm(QStringLiteral("broltoshop"), 7);
        return testcheckout::openCheckout(*m_form, *m_data,
                                          {QStringLiteral("ShoppingCart"), QStringLiteral("Addresses")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isActive());
        m_golden = readGolden();
    }
    void init()
    {
        setUpShop(QStringLiteral("cr"), fixture());
        kzo::setClockForTesting(kNow);
    }
    void cleanup() { tearDownShop(); }
    void cleanupTestCase()
    {
        // This run's rows beside the build, to compare or to take as the new golden file.
        QFile out(QDir::current().filePath(QFileInfo(goldenPath()).fileName()));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            out.write(m_written.join(QLatin1Char('\n')).toUtf8() + "\n");
    }

    // ---- The rows written, as before

    void rowsWritten_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reference");
        QTest::newRow("1 line") << 1 << "st1"
                                << "";
        QTest::newRow("30 lines, one-time address, reference") << 30 << "once"
                                                               << "PO 'x' 1";
        QTest::newRow("30 lines to the external warehouse") << 30 << "wh9"
                                                            << "";
        QTest::newRow("10 lines, address without company") << 10 << "nocomp"
                                                           << "R-2";
    }
    void rowsWritten()
    {
        QFETCH(int, lines);
        QFETCH(QString, address);
        QFETCH(QString, reference);
        m_shop->run(cartSql(lines));
        OrderRequest r = request(address);
        r.texts.reference = reference;
        r.texts.customerNote = QStringLiteral("Fragile; \"handle\" with care \\");
        r.texts.delivery1 = QStringLiteral("Dock 1");
        r.texts.delivery2 = QStringLiteral("Gate 'B'");
        r.texts.senderComment = QStringLiteral("With love");
        r.texts.personalMessage = QStringLiteral("Congrats");
        const checkout::Result res = checkout::placeOrder(conn(), r);
        QCOMPARE(res.outcome, Outcome::Placed);
        QCOMPARE(res.externalWarehouse, address == QLatin1String("wh9"));
        const QStringList got = written(res.orderId);
        m_written << QStringLiteral("== ") + QString::fromLatin1(QTest::currentDataTag()) << got;
        const QStringList expected = m_golden.value(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("no rows kept for this case in ") + goldenPath()));
        for (int i = 0; i < qMin(got.size(), expected.size()); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        QCOMPARE(got.size(), expected.size());
    }

    // ---- A statement refused in any exchange: taken back, or said

    void refusedStatement_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("address");
        QTest::newRow("order row, with the stock exchange") << "jos_vm_orders"
                                                            << "INSERT"
                                                            << "st1";
        QTest::newRow("order row, warehouse stock raised") << "jos_vm_orders"
                                                           << "INSERT"
                                                           << "wh9";
        QTest::newRow("lines, warehouse stock raised") << "jos_vm_order_item"
                                                       << "INSERT"
                                                       << "wh9";
        QTest::newRow("address rows, one-time address") << "jos_vm_order_user_info"
                                                        << "INSERT"
                                                        << "once";
        QTest::newRow("one-time address deleted") << "jos_vm_user_info"
                                                  << "DELETE"
                                                  << "once";
        QTest::newRow("cart emptied") << "jos_kzo_shoppingcart"
                                      << "DELETE"
                                      << "st1";
    }
    void refusedStatement()
    {
        QFETCH(QString, table);
        QFETCH(QString, timing);
        QFETCH(QString, address);
        m_shop->run(cartSql(30));
        const QStringList before = written(0);
        m_shop->addFailingTrigger(table, timing, QStringLiteral("TRUE"));
        QString message;
        try {
            checkout::placeOrder(conn(), request(address));
            QFAIL("the order went through");
        } catch (const kzo::db::DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QLatin1String("refused by trigger")), qPrintable(message));
        const bool afterHandOver = testdb::shopLike() && timing == QLatin1String("DELETE");
        if (!afterHandOver) {
            // Nothing of the order, the stock of both regions, the cart and the addresses as they were.
            QCOMPARE(message, QStringLiteral("refused by trigger"));
            const QStringList after = written(0);
            for (int i = 0; i < qMin(before.size(), after.size()); ++i)
                QCOMPARE(after.at(i), before.at(i));
            QCOMPARE(after.size(), before.size());
            return;
        }
        // Tables without transactions: the order was handed over before the
        // cleaning up failed; it stands, and the message says so.
        const int id = scalar(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE emailversturen = 1")).toInt();
        QVERIFY(id > 0);
        QVERIFY2(message.contains(QStringLiteral("Order %1 has been placed and handed over").arg(id)),
                 qPrintable(message));
        QCOMPARE(count(QStringLiteral("jos_vm_order_item")), 30);
    }

    // ---- Exchanges with the server per order, whatever its size

    void exchanges_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reference");
        for (int lines : {1, 30}) {
            const QByteArray n = QByteArray::number(lines);
            QTest::newRow("plain, " + n) << "plain" << lines << "st1"
                                         << "";
            QTest::newRow("reference, one-time address, " + n) << "once" << lines << "once"
                                                               << "PO-1";
            QTest::newRow("external warehouse, " + n) << "warehouse" << lines << "wh9"
                                                      << "";
        }
    }
    void exchanges()
    {
        QFETCH(QString, variant);
        QFETCH(int, lines);
        QFETCH(QString, address);
        QFETCH(QString, reference);
        m_shop->run(cartSql(lines));
        TfrmCheckOut *f = openCheckout(address);
        QVERIFY(f);
        testui::child<QLineEdit>(f, "RefEdit")->setText(reference);
        Connection &c = *m_data->MyConnection;
        QStringList sent;
        c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const qint64 s0 = c.statementsSent(), e0 = c.exchanges();
        f->btnShipClick();
        const qint64 statements = c.statementsSent() - s0, exchanges = c.exchanges() - e0;
        c.setStatementObserver({});
        QCOMPARE(f->lastResult().outcome, Outcome::Placed);
        QCOMPARE(m_messages.last(), checkout::processedText(f->lastResult().orderId));
        QCOMPARE(count(QStringLiteral("jos_vm_order_item")), lines);
        // What the screens show afterwards is read again: the cart is empty.
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 0);
        qInfo("%lld statements in %lld exchanges", statements, exchanges);
        const QString log = sent.join(QStringLiteral(" | "));
        QVERIFY2(exchanges <= 8, qPrintable(QStringLiteral("%1 exchanges: %2").arg(exchanges).arg(log)));
        if (lines == 1) {
            m_counted.insert(variant, {statements, exchanges});
            return;
        }
        QVERIFY(m_counted.contains(variant));
        QCOMPARE(statements, m_counted.value(variant).first);
        QCOMPARE(exchanges, m_counted.value(variant).second);
    }
};

QTEST_MAIN(TestCheckoutRoundTrips)
#include "tst_checkout_roundtrips.moc"
