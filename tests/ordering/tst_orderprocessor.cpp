// The stand-in order processor: one pass of the program against a shop
// database, and its conditional writes when an order changes between its
// read and its write.

#include "common/testdb.h"
#include "db/clock.h"
#include "processor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using kzo::db::Connection;

namespace {

// Orders placed now (N) or two hours ago (O), relative to the processor's clock.
QString fixture(qint64 now)
{
    // Orders 1 to 3 get N or O as cdate through %1 and %2. The time is passed in so both values
    // come from one reading of the clock; for example, a now of 1800000000 gives an O of
    // 1799992800.
    const QString N = QString::number(now);
    const QString O = QString::number(now - 7200);
    return QStringLiteral(R"SQL(
INSERT INTO jos_vm_orders (order_id, user_id, order_status, cdate, country_id, emailversturen, xmlverstuurd, xmldate) VALUES
  (1, 7, 'P', %1, 2, 1, 0, NULL),
  (2, 7, 'P', %1, 2, 1, 0, NULL),
  (3, 7, 'P', %2, 2, 1, 0, NULL),
  (4, 7, 'P', %2, 2, 0, 0, '2020-01-01 10:00:00'),
  (5, 7, 'S', %2, 2, 0, 0, '2020-01-01 10:00:00'),
  (6, 7, 'P', %2, 2, 0, 1, '2020-01-01 10:00:00'),
  (7, 7, 'P', %2, 2, 0, 1, NOW()),
  (8, 7, 'X', %2, 2, 0, 1, '2020-01-01 10:00:00');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company) VALUES (1, 7, 'ST', 'Written');
INSERT INTO jos_vm_order_item (order_id, order_item_sku, product_quantity, order_status) VALUES
  (6, 'A', 1, 'P'), (6, 'B', 2, 'S'), (8, 'A', 1, 'X');
INSERT INTO jos_kzo_reservations (id, product_sku, country_id, quantity, xml_versturen) VALUES
  (1, 'A', 2, 5, 1), (2, 'A', 2, -5, 0), (3, 'B', 3, 1, 1);
)SQL")
        .arg(N, O);
}

} // namespace

// initTestCase runs the built processor once against m_shop. onePass,
// confirmationMarksLinesAndHistory and reservationsArePassedOn only read what that one pass left
// behind, while changedMeanwhileIsNotOverwritten builds its own database and calls runOnce
// directly.
class TestOrderProcessor : public QObject
{
    Q_OBJECT

    std::unique_ptr<testdb::Shop> m_shop; // run once through the program
    // The password file lives here, and the directory lasts as long as the test object, which
    // outlives the processor run.
    QTemporaryDir m_dir;

    QVariant value(testdb::Shop &shop, const QString &sql) { return shop.scalar(sql); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_shop = std::make_unique<testdb::Shop>(QStringLiteral("proc"));
        // N and O are built from kzo::unixLocalNow(), read once here.
        m_shop->run(fixture(kzo::unixLocalNow()));

        // The password comes from a file (root has none on the test server).
        const QString pw = m_dir.filePath(QStringLiteral("pw"));
        // Opening the file for writing and closing it at once leaves it empty.
        QFile f(pw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        QProcess p;
        // --once asks for a single pass. The process is waited for below, and its standard output
        // is what the checks read.
        p.start(QStringLiteral(KZO_ORDER_PROCESSOR),
                {QStringLiteral("--host"), testdb::host(), QStringLiteral("--port"), QString::number(testdb::port()),
                 QStringLiteral("--database"), m_shop->name(), QStringLiteral("--user"), QStringLiteral("root"),
                 QStringLiteral("--password-file"), pw, QStringLiteral("--once"), QStringLiteral("--confirm"),
                 QStringLiteral("30")});
        // Waits at most 60 seconds, so a hung processor fails here.
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // On failure, the processor's output is printed as the message.
        QVERIFY2(p.exitCode() == 0, qPrintable(out));
        // Of the three orders with emailversturen 1, order 2 is left out: it is new and has no
        // address row. Order 1 has one ('Written'), and order 3 is two hours old.
        QVERIFY2(out.contains(QLatin1String("sent orders 1,3")), qPrintable(out));
    }

    // Drops the shared shop after the last test.
    void cleanupTestCase() { m_shop.reset(); }

    void onePass_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("emailversturen");
        QTest::addColumn<int>("xmlverstuurd");
        QTest::addColumn<QString>("status");
        // 1 when xmldate is after 2025-01-01. A NULL xmldate, as on order 2, compares to NULL and
        // reads as 0.
        QTest::addColumn<bool>("sentRecently"); // xmldate of today
        QTest::newRow("handed over, complete: taken") << 1 << 0 << 1 << "P" << true;
        QTest::newRow("handed over, still being written: waits") << 2 << 1 << 0 << "P" << false;
        QTest::newRow("handed over long ago without address: taken") << 3 << 0 << 1 << "P" << true;
        // Orders 4 and 5 start with both flags at 0 and an old xmldate. After the pass they are
        // marked sent with a new date, and their status is unchanged.
        QTest::newRow("re-queued pending order: sent again") << 4 << 0 << 1 << "P" << true;
        QTest::newRow("re-queued shipped order: sent again") << 5 << 0 << 1 << "S" << true;
        // Order 6 was sent long before, so it becomes 'C'; order 7, sent at NOW(), stays 'P'.
        QTest::newRow("sent long ago: confirmed") << 6 << 0 << 1 << "C" << false;
        QTest::newRow("sent just now: still pending") << 7 << 0 << 1 << "P" << true;
        // Order 8 is 'X' and keeps every value it had.
        QTest::newRow("cancelled: left alone") << 8 << 0 << 1 << "X" << false;
    }

    void onePass()
    {
        QFETCH(int, order);
        QFETCH(int, emailversturen);
        QFETCH(int, xmlverstuurd);
        QFETCH(QString, status);
        QFETCH(bool, sentRecently);
        // The WHERE part is shared by the four reads below.
        const QString where = QStringLiteral(" FROM jos_vm_orders WHERE order_id = %1").arg(order);
        QCOMPARE(value(*m_shop, QStringLiteral("SELECT emailversturen") + where).toInt(), emailversturen);
        QCOMPARE(value(*m_shop, QStringLiteral("SELECT xmlverstuurd") + where).toInt(), xmlverstuurd);
        QCOMPARE(value(*m_shop, QStringLiteral("SELECT order_status") + where).toString(), status);
        // The server evaluates the comparison; the fixed date only separates the fixture's 2020
        // dates and NULL from the dates set by the pass.
        QCOMPARE(value(*m_shop, QStringLiteral("SELECT xmldate > '2025-01-01'") + where).toInt(), sentRecently ? 1 : 0);
    }

    void confirmationMarksLinesAndHistory()
    {
        // Order 6's lines, in item order, were 'P' and 'S'. "CS" means the pending line was
        // confirmed and the shipped one was kept.
        QCOMPARE(value(*m_shop,
                       "SELECT GROUP_CONCAT(order_status ORDER BY order_item_id SEPARATOR '') FROM "
                       "jos_vm_order_item WHERE order_id = 6")
                     .toString(),
                 QStringLiteral("CS"));
        // One 'C' history row for order 6, and none for any other order.
        QCOMPARE(
            value(*m_shop, "SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = 6 AND order_status_code = 'C'")
                .toInt(),
            1);
        QCOMPARE(value(*m_shop, "SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id <> 6").toInt(), 0);
    }

    void reservationsArePassedOn()
    {
        // Reservations 1 and 3 had xml_versturen 1 and reservation 2 had 0. "000" shows that both
        // marked ones were passed on.
        QCOMPARE(value(*m_shop, "SELECT GROUP_CONCAT(xml_versturen ORDER BY id SEPARATOR '') FROM jos_kzo_reservations")
                     .toString(),
                 QStringLiteral("000"));
    }

    // Runs the processor, with no password file, against a database that does not exist; exit code
    // 1 is the error result.
    void failedConnectionEndsWithAnError()
    {
        QProcess p;
        p.start(QStringLiteral(KZO_ORDER_PROCESSOR),
                {QStringLiteral("--host"), testdb::host(), QStringLiteral("--port"), QString::number(testdb::port()),
                 QStringLiteral("--database"), QStringLiteral("no_such_shop_db"), QStringLiteral("--user"),
                 QStringLiteral("root"), QStringLiteral("--once")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
    }

    // Between the processor's read and its write the row changes: the write
    // must then leave it as it is.
    void changedMeanwhileIsNotOverwritten_data()
    {
        // step names the point in runOnce at which change runs. setup fills the empty database,
        // check reads back, and expected is what the change wrote.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // "012021-02-03 04:05:06" is emailversturen 0, xmlverstuurd 1 and the date, all as the
        // other processor wrote them.
        QTest::newRow("taken over by another processor")
            << "take"
            << "INSERT INTO jos_vm_orders (order_id, order_status, cdate, emailversturen) VALUES (1, 'P', 0, 1)"
            << "UPDATE jos_vm_orders SET emailversturen = 0, xmlverstuurd = 1, xmldate = '2021-02-03 04:05:06'"
            << "SELECT CONCAT(emailversturen, xmlverstuurd, xmldate) FROM jos_vm_orders"
            << "012021-02-03 04:05:06";
        QTest::newRow("sent again by another processor meanwhile")
            << "resend"
            << "INSERT INTO jos_vm_orders (order_id, order_status, cdate, xmldate) VALUES (1, 'S', 0, '2021-02-03 "
               "04:05:06')"
            << "UPDATE jos_vm_orders SET xmlverstuurd = 1, xmldate = '2022-03-04 05:06:07'"
            << "SELECT CONCAT(order_status, xmlverstuurd, xmldate) FROM jos_vm_orders"
            << "S12022-03-04 05:06:07";
        // "XXX0" is the order and both its lines still cancelled, with no history row written.
        QTest::newRow("cancelled before it was confirmed")
            << "confirm"
            << "INSERT INTO jos_vm_orders (order_id, order_status, cdate, xmlverstuurd, xmldate) VALUES (1, 'P', 0, 1, "
               "'2021-02-03 04:05:06');"
               "INSERT INTO jos_vm_order_item (order_id, order_status) VALUES (1, 'P'), (1, 'P')"
            << "UPDATE jos_vm_order_item SET order_status = 'X'; UPDATE jos_vm_orders SET order_status = 'X'"
            << "SELECT CONCAT(o.order_status, GROUP_CONCAT(i.order_status SEPARATOR ''), (SELECT COUNT(*) FROM "
               "jos_vm_order_history)) FROM jos_vm_orders o JOIN jos_vm_order_item i ON i.order_id = o.order_id "
               "GROUP BY o.order_id, o.order_status"
            << "XXX0";
        // "06" keeps the quantity of 6 from the change instead of passing on the 5 that was read.
        QTest::newRow("reservation passed on meanwhile")
            << "reservation"
            << "INSERT INTO jos_kzo_reservations (id, product_sku, quantity, xml_versturen) VALUES (1, 'A', 5, 1)"
            << "UPDATE jos_kzo_reservations SET xml_versturen = 0, quantity = 6"
            << "SELECT CONCAT(xml_versturen, quantity) FROM jos_kzo_reservations"
            << "06";
    }

    void changedMeanwhileIsNotOverwritten()
    {
        QFETCH(QString, step);
        QFETCH(QString, setup);
        QFETCH(QString, change);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Each row gets a database of its own, so the shared m_shop of the other tests stays as
        // the one pass left it.
        testdb::Shop shop(QStringLiteral("procmeanwhile"));
        // The setups hold one or more statements without a closing semicolon, and so do the
        // changes below.
        shop.run(setup + QStringLiteral(";"));
        // runOnce writes through this separate connection while the change goes through shop.run,
        // so the two act as separate writers.
        Connection processor(QStringLiteral("processor"));
        testdb::connect(processor, shop.name());

        orderprocessor::Options options;
        // Only the confirm row gets 0; the others pass -1.
        options.confirmAfterMinutes = step == QLatin1String("confirm") ? 0 : -1;
        QStringList seen;
        // The callback is told each step by name (the number is not used). When the row's step
        // comes up, the change runs at once, before runOnce goes on.
        const auto result = orderprocessor::runOnce(processor, options, [&](const char *s, qint64) {
            seen << QString::fromLatin1(s);
            if (step == QLatin1String(s))
                shop.run(change + QStringLiteral(";"));
        });
        // If runOnce never reached the step, the change never ran and the checks below would prove
        // nothing; the seen steps are printed in that case.
        QVERIFY2(seen.contains(step), qPrintable(seen.join(',')));
        // A total() of 0 means no write counted as done.
        QCOMPARE(result.total(), 0);
        QCOMPARE(shop.scalar(check).toString(), expected);
    }
};

QTEST_MAIN(TestOrderProcessor)
#include "tst_orderprocessor.moc"
