// Stock reservations against a small shop: the editing rules, a balanced
// move (its statements, stock and log rows, which the order processor then
// passes on), the balance rule and the staff override, external stock, a
// save without changes, a move racing an order on another connection, a
// failure half-way, the classification of regions, and the editor window.
#include "backoffice/dialogrun.h"
#include "backoffice/reservationedit.h"
#include "backoffice/reservations.h"
#include "backofficefixture.h"
#include "common/racethreads.h"
#include "common/testdb.h"
#include "db/clock.h"
#include "platform/themedwidgets.h"
#include "processor.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

using kzo::db::Connection;
using reservations::RegionRow;

namespace {

// SKU A-1 in regions 1 Austria (10), 2 Belgium (4, unpublished), 3 Warehouse
// (external, 7) and 9 (a region without its jos_country row, 1); region 1
// has two price rows. B-2 only in region 1.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, `function`, country_id) VALUES (7, 'admin', 'Shop Administrator', 0),
       (8, 'clerk', 'Manager', 0);
INSERT INTO jos_country (country_id, country_name, external_stock) VALUES (1, 'Austria', 0), (2, 'Belgium', 0),
       (3, 'Warehouse', 1);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_in_stock, product_publish) VALUES
  (101, 'A-1', 1, 'Alpha', 10, 'Y'), (102, 'A-1', 2, 'Alpha', 4, 'N'), (103, 'A-1', 3, 'Alpha', 7, 'Y'),
  (109, 'A-1', 9, 'Alpha', 1, 'Y'), (201, 'B-2', 1, 'Beta', 5, 'Y');
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (101, 1), (101, 2), (102, 1), (103, 1), (109, 1);
)SQL";

} // namespace

class TestReservations : public QObject, BackofficeFixture
{
    Q_OBJECT

    QStringList stock() { return column(QStringLiteral("SELECT CONCAT(product_id, ':', product_in_stock) FROM jos_vm_product ORDER BY product_id")); }
    // The log rows: sku country quantity old new xml total user.
    QStringList logRows()
    {
        return column(QStringLiteral("SELECT CONCAT_WS(' ', product_sku, country_id, quantity, oldstock, newstock, "
                                     "xml_versturen, total_stock_change, user_id) FROM jos_kzo_reservations ORDER BY id"));
    }
    reservations::Sheet sheet() { return reservations::load(conn(), QStringLiteral("A-1")); }
    static RegionRow &region(reservations::Sheet &s, int id)
    {
        for (RegionRow &r : s.internal)
            if (r.countryId == id)
                return r;
        qFatal("no region %d", id);
    }
    const QStringList initialStock{"101:10", "102:4", "103:7", "109:1", "201:5"};

private Q_SLOTS:
    void init()
    {
        setUp(QStringLiteral("res"), kFixture);
        logIn(QStringLiteral("admin"));
    }
    void cleanup() { tearDown(); }

    void editRules_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("oldStock");
        QTest::addColumn<int>("newStock"); // before the edit
        QTest::addColumn<int>("value");    // typed value, or the step
        QTest::addColumn<int>("expectNew");
        QTest::addColumn<int>("expectDiff");

        QTest::newRow("new +") << "new step" << 4 << 4 << 1 << 5 << 1;
        QTest::newRow("new -") << "new step" << 4 << 4 << -1 << 3 << -1;
        QTest::newRow("new - at 0") << "new step" << 4 << 0 << -1 << 0 << -4;
        QTest::newRow("new typed") << "new typed" << 4 << 4 << 9 << 9 << 5;
        QTest::newRow("new typed -3") << "new typed" << 4 << 4 << -3 << 0 << -4;
        QTest::newRow("new typed empty") << "new typed" << 4 << 4 << 0 << 0 << -4;
        QTest::newRow("difference +") << "diff step" << 4 << 4 << 1 << 5 << 1;
        QTest::newRow("difference -") << "diff step" << 4 << 2 << -1 << 1 << -3;
        QTest::newRow("difference - at new 0") << "diff step" << 4 << 0 << -1 << 0 << -4;
        QTest::newRow("difference typed -10") << "diff typed" << 4 << 4 << -10 << 0 << -4;
        QTest::newRow("difference typed -3") << "diff typed" << 4 << 4 << -3 << 1 << -3;
        QTest::newRow("difference typed +12") << "diff typed" << 4 << 4 << 12 << 16 << 12;
    }
    void editRules()
    {
        QFETCH(QString, op);
        QFETCH(int, oldStock);
        QFETCH(int, newStock);
        QFETCH(int, value);
        RegionRow r{1, QStringLiteral("X"), oldStock, newStock, newStock - oldStock, true};
        if (op == QLatin1String("new step"))
            reservations::stepNewStock(r, value);
        else if (op == QLatin1String("new typed"))
            reservations::typeNewStock(r, value);
        else if (op == QLatin1String("diff step"))
            reservations::stepDifference(r, value);
        else
            reservations::typeDifference(r, value);
        QTEST(r.newStock, "expectNew");
        QTEST(r.difference, "expectDiff");
        QCOMPARE(r.difference, r.newStock - r.oldStock);
    }

    void regionsAreClassified()
    {
        const reservations::Sheet s = sheet();
        QCOMPARE(s.productName, QStringLiteral("Alpha"));
        QStringList internal;
        for (const RegionRow &r : s.internal)
            internal << QStringLiteral("%1 %2 %3 %4").arg(r.countryId).arg(r.countryName).arg(r.oldStock).arg(r.published);
        // Two price rows count once; region 9 has no row of its own and stays internal.
        QCOMPARE(internal, (QStringList{"1 Austria 10 1", "2 Belgium 4 0", "9 Region 9 1 1"}));
        QCOMPARE(s.external.size(), 1);
        QCOMPARE(s.external[0].region, QStringLiteral("Warehouse"));
        QCOMPARE(s.external[0].originalStock, 7);
        QCOMPARE(reservations::totals(s.internal).oldStock, 15);
    }

    void balancedMove()
    {
        reservations::Sheet s = sheet();
        reservations::typeDifference(region(s, 1), -5);
        reservations::typeDifference(region(s, 2), 5);
        reservations::SaveResult r;
        const QStringList sent = statementsOf([&] { r = reservations::save(conn(), s, 7, false); });
        QCOMPARE(r.outcome, reservations::SaveOutcome::Saved);
        QCOMPARE(sent.size(), 3); // read under lock, one update, one insert
        QVERIFY(sent[1].contains(QStringLiteral("WHEN 1 THEN      -5")));
        QVERIFY(sent[1].contains(QStringLiteral("WHEN 2 THEN       5")));
        QCOMPARE(stock(), (QStringList{"101:5", "102:9", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 -5 10 5 1 0 7", "A-1 2 5 4 9 1 0 7"}));
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT MIN(`date`) = MAX(`date`) AND ABS(MIN(`date`) - %1) < 60 FROM "
                                               "jos_kzo_reservations")
                                    .arg(kzo::unixLocalNow()))
                     .toInt(),
                 1);

        // The order processor passes both rows on.
        const orderprocessor::Result passed = orderprocessor::runOnce(m_shop->conn(), {});
        QCOMPARE(passed.reservations.size(), 2);
        QCOMPARE(column(QStringLiteral("SELECT SUM(xml_versturen) FROM jos_kzo_reservations")), QStringList{"0"});
    }

    void totalChangeNeedsStaff()
    {
        reservations::Sheet s = sheet();
        reservations::stepNewStock(region(s, 1), 1);
        reservations::stepNewStock(region(s, 2), 1);
        reservations::SaveResult r;
        QStringList sent = statementsOf([&] { r = reservations::save(conn(), s, 7, false); });
        QCOMPARE(r.outcome, reservations::SaveOutcome::Unbalanced);
        QCOMPARE(r.message, reservations::Text::TotalFixed);
        QVERIFY(sent.isEmpty());
        sent = statementsOf([&] { r = reservations::save(conn(), s, 7, true); });
        QCOMPARE(r.outcome, reservations::SaveOutcome::Saved);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(stock(), (QStringList{"101:11", "102:5", "103:7", "109:1", "201:5"}));
        // One total row per save, however many regions changed.
        QCOMPARE(logRows(), (QStringList{"A-1 1 1 10 11 1 0 7", "A-1 2 1 4 5 1 0 7", "A-1 0 2 0 0 1 1 7"}));
    }

    void externalStock()
    {
        reservations::Sheet s = sheet();
        s.external[0].stock = 3;
        const reservations::SaveResult r = reservations::save(conn(), s, 8, false);
        QCOMPARE(r.outcome, reservations::SaveOutcome::Saved);
        QCOMPARE(stock(), (QStringList{"101:10", "102:4", "103:3", "109:1", "201:5"}));
        QCOMPARE(logRows(), QStringList{"A-1 3 -4 7 3 1 1 8"});
    }

    void nothingChanged()
    {
        reservations::Sheet s = sheet();
        reservations::stepNewStock(region(s, 1), 1);
        reservations::stepNewStock(region(s, 1), -1);
        reservations::SaveResult r;
        const QStringList sent = statementsOf([&] { r = reservations::save(conn(), s, 7, false); });
        QCOMPARE(r.outcome, reservations::SaveOutcome::NothingChanged);
        QVERIFY(sent.isEmpty());
        QCOMPARE(logRows(), QStringList{});
    }

    void moveRacingAnOrder()
    {
        // The editor shows 10 in Austria; an order on another connection takes 4
        // while the move of all 10 is being saved: the save waits for it, sees 6
        // and refuses the move.
        reservations::Sheet s = sheet();
        reservations::typeNewStock(region(s, 1), 0);
        reservations::typeNewStock(region(s, 2), 14);
        std::atomic<bool> locked = false;
        std::atomic<bool> release = false;
        testrace::Threads threads([&] { release = true; });
        const QString shop = m_shop->name();
        threads.start([&locked, &release, shop] {
            // The order's own connection, opened and used in its own thread.
            Connection other(QStringLiteral("order"));
            testdb::connect(other, shop);
            other.beginTransaction();
            other.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock - 4 WHERE "
                                         "product_id = 101"));
            locked = true;
            for (int i = 0; i < 40 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            other.commit();
        });
        while (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const reservations::SaveResult r = reservations::save(conn(), s, 7, false);
        QVERIFY(threads.join().isEmpty());
        QCOMPARE(r.outcome, reservations::SaveOutcome::Refused);
        QCOMPARE(r.message, reservations::Text::wouldBeNegative(QStringLiteral("Austria"), 6, -10));
        QCOMPARE(stock(), (QStringList{"101:6", "102:4", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), QStringList{});

        // A typed external stock below what orders left is refused the same way.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 1 WHERE product_id = 103"));
        reservations::Sheet e = sheet();
        e.external[0].originalStock = 7;
        e.external[0].stock = 2;
        QCOMPARE(reservations::save(conn(), e, 7, false).outcome, reservations::SaveOutcome::Refused);
    }

    void failureMovesNothing_data()
    {
        QTest::addColumn<bool>("myisam");
        QTest::newRow("transactional tables") << false;
        QTest::newRow("tables that keep writes through a rollback") << true;
    }
    void failureMovesNothing()
    {
        QFETCH(bool, myisam);
        if (myisam)
            m_shop->run(QStringLiteral("ALTER TABLE jos_vm_product ENGINE=MyISAM; ALTER TABLE jos_kzo_reservations ENGINE=MyISAM;"));
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_reservations"), QStringLiteral("INSERT"), QStringLiteral("NEW.country_id = 2"));
        reservations::Sheet s = sheet();
        reservations::typeDifference(region(s, 1), -5);
        reservations::typeDifference(region(s, 2), 5);
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, reservations::save(conn(), s, 7, false));
        QCOMPARE(stock(), initialStock);
        QCOMPARE(logRows(), QStringList{});
        QVERIFY(!conn().inTransaction());
    }

    void editorWindow()
    {
        // A manager gets no "Allow stock change"; an unbalanced save is refused
        // and the edits stay.
        logIn(QStringLiteral("clerk"));
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        QVERIFY(dlg.btnStockEdit->isHidden());
        QVERIFY(!dlg.emptyExternal->isVisibleTo(&dlg));
        QCOMPARE(dlg.lblOldStock->text(), QStringLiteral("   15"));
        dlg.findChild<QToolButton *>(QStringLiteral("NewStockPlus0"))->click();
        dlg.findChild<QToolButton *>(QStringLiteral("NewStockPlus0"))->click();
        QCOMPARE(dlg.lblNewStock->text(), QStringLiteral("   17"));
        QCOMPARE(dlg.lblDifference->text(), QStringLiteral("    2"));
        QCOMPARE(dlg.lblDifference->palette().color(QPalette::WindowText), QColor(Qt::red));
        dlg.cxButton1->click();
        QCOMPARE(m_messages, QStringList{reservations::Text::TotalFixed});
        QCOMPARE(dlg.result(), 0);

        // Balanced by typing -2 into Belgium's difference: saved, the window closes.
        dlg.differenceEdit(1)->setText(QStringLiteral("-2"));
        emit dlg.differenceEdit(1)->editingFinished();
        QCOMPARE(dlg.newStockEdit(1)->text(), QStringLiteral("2"));
        QCOMPARE(dlg.lblDifference->text().trimmed(), QStringLiteral("0"));
        dlg.externalStockEdit(0)->setValue(9);
        dlg.cxButton1->click();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(stock(), (QStringList{"101:12", "102:2", "103:9", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 2 10 12 1 0 8", "A-1 2 -2 4 2 1 0 8", "A-1 3 2 7 9 1 1 8"}));
    }

    void staffOverrideInTheWindow()
    {
        bool saved = false;
        backoffice::setDialogRunHook([&](QDialog *d) {
            auto *dlg = static_cast<TfrmReservationEdit *>(d);
            if (dlg->btnStockEdit->isHidden())
                return 0;
            dlg->findChild<QToolButton *>(QStringLiteral("DifferenceMinus0"))->click();
            dlg->btnStockEdit->click();
            dlg->cxButton1->click();
            return dlg->result();
        });
        saved = EditReservations(nullptr, *m_data, *m_session, QStringLiteral("B-2"));
        QVERIFY(saved);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(logRows(), (QStringList{"B-2 1 -1 5 4 1 0 7", "B-2 0 -1 0 0 1 1 7"}));
    }
};

QTEST_MAIN(TestReservations)
#include "tst_reservations.moc"
