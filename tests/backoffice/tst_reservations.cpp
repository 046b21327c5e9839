// Stock reservations against a small shop: the editing rules, a balanced
// move (its statements, stock and log rows, which the order processor then
// passes on), the balance rule and the staff override, external stock, a
// save without changes, a move racing an order on another connection, a
// failure half-way, the classification of regions, and the editor window.
#include "backoffice/dialogrun.h"
#include "backoffice/reservationedit.h"
#include "backoffice/reservations.h"
#include "backofficefixture.h"
#include "common/cutshort.h"
#include "common/gridtyping.h"
#include "common/racethreads.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/transaction.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "processor.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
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

    QStringList stock()
    {
        return column(
            QStringLiteral("SELECT CONCAT(product_id, ':', product_in_stock) FROM jos_vm_product ORDER BY product_id"));
    }
    // The log rows: sku country quantity old new xml total user.
    QStringList logRows()
    {
        return column(
            QStringLiteral("SELECT CONCAT_WS(' ', product_sku, country_id, quantity, oldstock, newstock, "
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
    // Types into a cell editor as a user does: into it, over what it shows.
    static void typeInto(QLineEdit *cell, const QString &text)
    {
        cell->setFocus();
        cell->selectAll();
        QTest::keyClicks(cell, text);
    }
    // The stock and the reservation log on the engines given, as the
    // program then finds them.
    void putTablesOn(const QString &stockEngine, const QString &logEngine)
    {
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_product ENGINE=%1; ALTER TABLE jos_kzo_reservations ENGINE=%2;")
                        .arg(stockEngine, logEngine));
        conn().schema().forget();
    }
    // Shows the editor and moves 3 from its first region to its second, as typed.
    static void showAndMoveThree(TfrmReservationEdit &dlg)
    {
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        for (const auto &[row, typed] : {std::pair{0, "-3"}, std::pair{1, "3"}}) {
            typeInto(dlg.differenceEdit(row), QString::fromLatin1(typed));
            QTest::keyClick(dlg.differenceEdit(row), Qt::Key_Return);
        }
    }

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
            internal
                << QStringLiteral("%1 %2 %3 %4").arg(r.countryId).arg(r.countryName).arg(r.oldStock).arg(r.published);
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
        const qint64 exchanges = conn().exchanges();
        const QStringList sent = statementsOf([&] { r = reservations::save(conn(), s, 7, false); });
        QCOMPARE(r.outcome, reservations::SaveOutcome::Saved);
        QCOMPARE(conn().exchanges() - exchanges, 2); // the read under lock; the writes with the commit
        QCOMPARE(sent.size(), 3);                    // read under lock, the log rows, one stock update
        QVERIFY(sent[1].startsWith(QStringLiteral("INSERT INTO jos_kzo_reservations")));
        QVERIFY(sent[2].contains(QStringLiteral("WHEN 1 THEN      -5")));
        QVERIFY(sent[2].contains(QStringLiteral("WHEN 2 THEN       5")));
        QCOMPARE(stock(), (QStringList{"101:5", "102:9", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 -5 10 5 1 0 7", "A-1 2 5 4 9 1 0 7"}));
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT MIN(`date`) = MAX(`date`) AND ABS(MIN(`date`) - %1) < 60 FROM "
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
            kzo::db::Transaction otherTransaction(other);
            other.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock - 4 WHERE "
                                         "product_id = 101"));
            locked = true;
            for (int i = 0; i < 40 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            otherTransaction.commit();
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

    // Two people at once: B opened the editor before A (and an order) moved
    // stock. B's save adds to what is stored, and its log rows carry the
    // stock as B's save read it under its lock, not as B's editor showed it.
    void logRowsCarryTheStockReadUnderTheLock()
    {
        reservations::Sheet b = sheet(); // Austria 10, Belgium 4, Warehouse 7
        {
            // A, on another connection, moves 2 from Austria to Belgium; an
            // order takes 1 from the warehouse.
            Connection other(QStringLiteral("a"));
            testdb::connect(other, m_shop->name());
            reservations::Sheet a = reservations::load(other, QStringLiteral("A-1"));
            reservations::typeDifference(region(a, 1), -2);
            reservations::typeDifference(region(a, 2), 2);
            QCOMPARE(reservations::save(other, a, 8, false).outcome, reservations::SaveOutcome::Saved);
            other.execute(QStringLiteral(
                "UPDATE jos_vm_product SET product_in_stock = product_in_stock - 1 WHERE product_id = 103"));
        }
        reservations::typeDifference(region(b, 1), -5);
        reservations::typeDifference(region(b, 2), 5);
        b.external[0].stock = 9; // +2 on what B saw
        QCOMPARE(reservations::save(conn(), b, 7, false).outcome, reservations::SaveOutcome::Saved);
        QCOMPARE(stock(), (QStringList{"101:3", "102:11", "103:8", "109:1", "201:5"}));
        QCOMPARE(logRows(),
                 (QStringList{"A-1 1 -2 10 8 1 0 8", "A-1 2 2 4 6 1 0 8", "A-1 1 -5 8 3 1 0 7", "A-1 2 5 6 11 1 0 7",
                              "A-1 3 2 6 8 1 1 7"}));
    }

    // What a save cut short left, read once connected again: written whole
    // it is told as saved; written in part it is taken back where the stock
    // still holds what the save made of it, and what stays is named.
    void cutShortIsReadBackAndTakenBack()
    {
        m_shop->run(QStringLiteral(
            "ALTER TABLE jos_vm_product ENGINE=MyISAM; ALTER TABLE jos_kzo_reservations ENGINE=MyISAM;"));
        testcut::holdStatements(*m_shop, QStringLiteral("jos_vm_product"), QStringLiteral("UPDATE"));
        conn().schema().forget();
        reservations::Sheet s = sheet();
        reservations::typeDifference(region(s, 1), -5);
        reservations::typeDifference(region(s, 2), 5);
        testrace::Threads threads;
        testcut::cutWhenHeld(threads, conn(), m_shop->name());
        reservations::Attempt attempt;
        try {
            reservations::save(conn(), s, 7, false, &attempt);
            QFAIL("the save should have been cut short");
        } catch (const kzo::db::DbError &e) {
            QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
        }
        QVERIFY(threads.join().isEmpty());
        QVERIFY(attempt.sent);
        testcut::releaseStatements(*m_shop);
        conn().open(); // as the main window does at the next action

        // The stock as if the update had run whole: the save stands.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock - 5 WHERE "
                                   "product_id = 101; UPDATE jos_vm_product SET product_in_stock = product_in_stock "
                                   "+ 5 WHERE product_id = 102"));
        reservations::CutResult r = reservations::settleCut(conn(), attempt);
        QCOMPARE(r.outcome, reservations::CutOutcome::Saved);
        QCOMPARE(r.message,
                 QStringLiteral("The reservation of A-1 was saved before the connection was lost: the "
                                "stock is now Austria 5, Belgium 9, and its 2 reservation rows for the "
                                "order processor are written."));
        QCOMPARE(logRows(), (QStringList{"A-1 1 -5 10 5 1 0 7", "A-1 2 5 4 9 1 0 7"}));

        // Austria moved by the save and Belgium changed by an order since:
        // Austria goes back with its row gone, Belgium's stays told.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 3 WHERE product_id = 102"));
        r = reservations::settleCut(conn(), attempt);
        QCOMPARE(r.outcome, reservations::CutOutcome::Partly);
        QCOMPARE(r.message,
                 QStringLiteral("The reservation of A-1 was written in part, and not all of it could be taken back. "
                                "The shop database now holds: stock Austria 10 (as before the save), Belgium 3 (was 4 "
                                "at the save); 1 of its 2 reservation rows for the order processor. Please check the "
                                "stock and the reservations of A-1 before saving again."));
        QCOMPARE(stock(), (QStringList{"101:10", "102:3", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), QStringList{"A-1 2 5 4 9 1 0 7"});

        // A row the order processor has passed on meanwhile stays, and is told.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 4 WHERE product_id = 102; UPDATE "
                                   "jos_kzo_reservations SET xml_versturen = 0"));
        r = reservations::settleCut(conn(), attempt);
        QCOMPARE(r.outcome, reservations::CutOutcome::Partly);
        QVERIFY2(r.message.contains(QStringLiteral("stock Austria 10 (as before the save), Belgium 4 (as before the "
                                                   "save); 1 of its 2 reservation rows for the order processor")),
                 qPrintable(r.message));
        QCOMPARE(logRows(), QStringList{"A-1 2 5 4 9 0 0 7"});
    }

    // A figure its column cannot hold is refused by the editor's caption
    // before anything is written, whatever the server's mode.
    void numbersCheckedAgainstTheirColumns_data()
    {
        QTest::addColumn<QString>("alter");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stock column")
            << "ALTER TABLE jos_vm_product MODIFY product_in_stock SMALLINT NOT NULL DEFAULT 0"
            << "\"NewStock of Austria\"";
        QTest::newRow("log quantity column")
            << "ALTER TABLE jos_kzo_reservations MODIFY quantity SMALLINT NOT NULL DEFAULT 0"
            << "\"Difference of Austria\"";
    }
    void numbersCheckedAgainstTheirColumns()
    {
        QFETCH(QString, alter);
        QFETCH(QString, caption);
        m_shop->run(alter);
        conn().schema().forget();
        conn().execute(QStringLiteral("SET SESSION sql_mode = ''")); // a server that would cut the number
        reservations::Sheet s = sheet();
        reservations::typeDifference(region(s, 1), 40000);
        reservations::SaveResult r;
        QString refusal;
        const QStringList sent = statementsOf([&] {
            try {
                r = reservations::save(conn(), s, 7, true);
            } catch (const kzo::db::DbError &e) {
                refusal = e.message();
            }
        });
        if (refusal.isEmpty())
            refusal = r.message;
        QVERIFY2(refusal.startsWith(caption), qPrintable(refusal));
        for (const QString &statement : sent)
            QVERIFY2(Connection::isReadOnlyStatement(statement), qPrintable(statement));
        QCOMPARE(stock(), initialStock);
        QCOMPARE(logRows(), QStringList{});
    }

    // A save cut by the lost connection in the editor, wherever it was cut
    // and whichever tables roll back: nothing is said at once (the main
    // window tells of the loss); once connected again what was written is
    // taken back, the user is told once that the reservation was not saved,
    // and the editor keeps the typed moves, which a second Save writes.
    void editorSettlesACut_data()
    {
        QTest::addColumn<QString>("stockEngine");
        QTest::addColumn<QString>("logEngine");
        QTest::addColumn<QString>("heldTable");
        QTest::addColumn<QString>("held");  // the trigger's timing
        QTest::addColumn<QString>("taken"); // what the message says was taken back, empty for nothing written
        const QString stock = QStringLiteral("jos_vm_product");
        const QString log = QStringLiteral("jos_kzo_reservations");
        const QString logRows = QStringLiteral("its 2 reservation rows");
        const QString both = QStringLiteral("its 2 reservation rows and the stock change of Austria");
        QTest::newRow("stock without transactions, log with them: cut in the log insert")
            << "MyISAM"
            << "InnoDB" << log << "BEFORE INSERT"
            << "";
        QTest::newRow("stock without transactions, log with them: cut before the stock moved")
            << "MyISAM"
            << "InnoDB" << stock << "BEFORE UPDATE" << logRows;
        QTest::newRow("stock without transactions, log with them: cut after the first region moved")
            << "MyISAM"
            << "InnoDB" << stock << "AFTER UPDATE" << both;
        QTest::newRow("no transactions: cut after the first log row") << "MyISAM"
                                                                      << "MyISAM" << log << "AFTER INSERT"
                                                                      << "its 1 reservation row";
        QTest::newRow("no transactions: cut after the first region moved")
            << "MyISAM"
            << "MyISAM" << stock << "AFTER UPDATE" << both;
        QTest::newRow("transactions: cut in the log insert") << "InnoDB"
                                                             << "InnoDB" << log << "BEFORE INSERT"
                                                             << "";
        QTest::newRow("transactions: cut after the first region moved") << "InnoDB"
                                                                        << "InnoDB" << stock << "AFTER UPDATE"
                                                                        << "";
    }
    void editorSettlesACut()
    {
        QFETCH(QString, stockEngine);
        QFETCH(QString, logEngine);
        QFETCH(QString, heldTable);
        QFETCH(QString, held);
        QFETCH(QString, taken);
        putTablesOn(stockEngine, logEngine);
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        showAndMoveThree(dlg);
        if (QTest::currentTestFailed())
            return;
        auto *save = testui::child<kzo::ThemedButton>(dlg, "cxButton1");
        const QStringList timing = held.split(QLatin1Char(' '));
        QVERIFY(testcut::clickCutShort(*m_shop, conn(), save, heldTable, timing.at(1), timing.at(0)));
        QVERIFY(conn().isLost());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QVERIFY(dlg.isVisible());

        conn().open(); // as the main window does at the next action
        QTRY_COMPARE(m_messages.size(), 1);
        const QString was = taken.isEmpty()
            ? QStringLiteral("before anything was written")
            : QStringLiteral("while it was being written, and what it had written (%1) has been taken back").arg(taken);
        QCOMPARE(m_messages.first(),
                 QStringLiteral("The reservation of A-1 was not saved: the connection to the database server was lost "
                                "%1. The stock is as before: Austria 10, Belgium 4. Your changes are still in the "
                                "editor: press Save to save them again.")
                     .arg(was));
        QCOMPARE(stock(), initialStock);
        QCOMPARE(logRows(), QStringList{});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.differenceEdit(0)->text(), QStringLiteral("-3"));
        QCOMPARE(dlg.differenceEdit(1)->text(), QStringLiteral("3"));

        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(stock(), (QStringList{"101:7", "102:7", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 -3 10 7 1 0 7", "A-1 2 3 4 7 1 0 7"}));
    }

    // A save the shop database refuses with the connection up, wherever it
    // is refused and whichever tables roll back: one message, in words, of
    // what was written and taken back and the stock as read back, the
    // server's text as a detail; the editor keeps the typed moves, which a
    // second Save writes once the server takes them.
    void editorTellsARefusal_data()
    {
        QTest::addColumn<QString>("stockEngine");
        QTest::addColumn<QString>("logEngine");
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("taken"); // what the message says was written and taken back
        const QString stock = QStringLiteral("jos_vm_product");
        const QString log = QStringLiteral("jos_kzo_reservations");
        const QString logRows = QStringLiteral(" while it was being written, and what it had written (its 2 "
                                               "reservation rows) has been taken back");
        QTest::newRow("transactions: log refused") << "InnoDB"
                                                   << "InnoDB" << log << "";
        QTest::newRow("transactions: stock refused") << "InnoDB"
                                                     << "InnoDB" << stock << logRows;
        QTest::newRow("no transactions: log refused") << "MyISAM"
                                                      << "MyISAM" << log << "";
        QTest::newRow("no transactions: stock refused") << "MyISAM"
                                                        << "MyISAM" << stock << logRows;
        QTest::newRow("stock without transactions, log with them: stock refused") << "MyISAM"
                                                                                  << "InnoDB" << stock << logRows;
    }
    void editorTellsARefusal()
    {
        QFETCH(QString, stockEngine);
        QFETCH(QString, logEngine);
        QFETCH(QString, refusing);
        QFETCH(QString, taken);
        putTablesOn(stockEngine, logEngine);
        // Belgium, the second region written, is refused.
        m_shop->addFailingTrigger(
            refusing, refusing == QLatin1String("jos_vm_product") ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"),
            QStringLiteral("NEW.country_id = 2"));
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        showAndMoveThree(dlg);
        if (QTest::currentTestFailed())
            return;
        auto *save = testui::child<kzo::ThemedButton>(dlg, "cxButton1");
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The reservation of A-1 was not saved: the shop database refused it%1. The "
                                            "stock is as before: Austria 10, Belgium 4. Your changes are still in the "
                                            "editor: press Save to save them again.\r(The shop database said: "
                                            "refused by trigger)")
                                 .arg(taken)});
        QCOMPARE(stock(), initialStock);
        QCOMPARE(logRows(), QStringList{});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.differenceEdit(0)->text(), QStringLiteral("-3"));
        QCOMPARE(dlg.differenceEdit(1)->text(), QStringLiteral("3"));

        m_shop->run(QStringLiteral("DROP TRIGGER refuse"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(stock(), (QStringList{"101:7", "102:7", "103:7", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 -3 10 7 1 0 7", "A-1 2 3 4 7 1 0 7"}));
    }

    // Closing the editor while such a save waits for the connection: it
    // stays open, as it holds what to take back.
    void editorStaysWhileACutWaits()
    {
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_product ENGINE=MyISAM"));
        conn().schema().forget();
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::mouseClick(dlg.findChild<QToolButton *>(QStringLiteral("DifferencePlus0")), Qt::LeftButton);
        QTest::mouseClick(dlg.findChild<QToolButton *>(QStringLiteral("DifferenceMinus1")), Qt::LeftButton);
        QVERIFY(testcut::clickCutShort(*m_shop, conn(), testui::child<kzo::ThemedButton>(dlg, "cxButton1"),
                                       QStringLiteral("jos_vm_product"), QStringLiteral("UPDATE")));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "cxButton2"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_messages, QStringList{reservations::Text::cutPending(QStringLiteral("A-1"))});
        QCOMPARE(logRows().size(), 2); // committed ahead of the stock

        conn().open();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages.last().startsWith(QStringLiteral("The reservation of A-1 was not saved")),
                 qPrintable(m_messages.last()));
        QCOMPARE(stock(), initialStock);
        QCOMPARE(logRows(), QStringList{});
    }

    void failureMovesNothing_data()
    {
        QTest::addColumn<QString>("stockEngine");
        QTest::addColumn<QString>("logEngine");
        QTest::addColumn<bool>("atStock"); // the stock update fails (Belgium), else the log insert
        QTest::newRow("transactional tables, log row") << "InnoDB"
                                                       << "InnoDB" << false;
        QTest::newRow("transactional tables, stock") << "InnoDB"
                                                     << "InnoDB" << true;
        QTest::newRow("tables that keep writes through a rollback, log row") << "MyISAM"
                                                                             << "MyISAM" << false;
        QTest::newRow("tables that keep writes through a rollback, stock") << "MyISAM"
                                                                           << "MyISAM" << true;
        QTest::newRow("stock without transactions, log with them, log row") << "MyISAM"
                                                                            << "InnoDB" << false;
        QTest::newRow("stock without transactions, log with them, stock") << "MyISAM"
                                                                          << "InnoDB" << true;
    }
    void failureMovesNothing()
    {
        QFETCH(QString, stockEngine);
        QFETCH(QString, logEngine);
        QFETCH(bool, atStock);
        putTablesOn(stockEngine, logEngine);
        if (atStock)
            m_shop->addFailingTrigger(QStringLiteral("jos_vm_product"), QStringLiteral("UPDATE"),
                                      QStringLiteral("NEW.country_id = 2"));
        else
            m_shop->addFailingTrigger(QStringLiteral("jos_kzo_reservations"), QStringLiteral("INSERT"),
                                      QStringLiteral("NEW.country_id = 2"));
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
        QVERIFY(testui::child<kzo::ThemedButton>(dlg, "btnStockEdit")->isHidden());
        QVERIFY(!testui::child<QLabel>(dlg, "emptyExternal")->isVisibleTo(&dlg));
        QCOMPARE(testui::child<QLabel>(dlg, "lblOldStock")->text(), QStringLiteral("   15"));
        dlg.findChild<QToolButton *>(QStringLiteral("NewStockPlus0"))->click();
        dlg.findChild<QToolButton *>(QStringLiteral("NewStockPlus0"))->click();
        QCOMPARE(testui::child<QLabel>(dlg, "lblNewStock")->text(), QStringLiteral("   17"));
        QCOMPARE(testui::child<QLabel>(dlg, "lblDifference")->text(), QStringLiteral("    2"));
        QCOMPARE(testui::child<QLabel>(dlg, "lblDifference")->palette().color(QPalette::WindowText), QColor(Qt::red));
        testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
        QCOMPARE(m_messages, QStringList{reservations::Text::TotalFixed});
        QCOMPARE(dlg.result(), 0);

        // Balanced by typing -2 into Belgium's difference: saved, the window closes.
        typeInto(dlg.differenceEdit(1), QStringLiteral("-2"));
        QTest::keyClick(dlg.differenceEdit(1), Qt::Key_Return);
        QCOMPARE(dlg.newStockEdit(1)->text(), QStringLiteral("2"));
        QCOMPARE(testui::child<QLabel>(dlg, "lblDifference")->text().trimmed(), QStringLiteral("0"));
        QTest::mouseClick(dlg.externalStockEdit(0), Qt::LeftButton);
        QTest::keyClick(dlg.externalStockEdit(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg.externalStockEdit(0), QStringLiteral("9"));
        testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(stock(), (QStringList{"101:12", "102:2", "103:9", "109:1", "201:5"}));
        QCOMPARE(logRows(), (QStringList{"A-1 1 2 10 12 1 0 8", "A-1 2 -2 4 2 1 0 8", "A-1 3 2 7 9 1 1 8"}));
    }

    // The figures read as whole numbers do everywhere ("2,350"), in the
    // cells, the totals and the external stock; a figure typed with the
    // thousands separator is that number, not cut at the separator.
    void figuresReadAsWholeNumbers()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + 2340 WHERE "
                                   "product_id IN (101, 103)"));
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const auto shown = [&] {
            auto *grid = testui::child<QTableWidget>(dlg, "ReservationView");
            return QStringList{grid->item(0, 2)->text(),
                               dlg.newStockEdit(0)->text(),
                               dlg.differenceEdit(0)->text(),
                               testui::child<QLabel>(dlg, "lblOldStock")->text(),
                               testui::child<QLabel>(dlg, "lblNewStock")->text(),
                               testui::child<QLabel>(dlg, "lblDifference")->text(),
                               dlg.externalStockEdit(0)->text()};
        };
        QCOMPARE(shown(), (QStringList{"2,350", "2,350", "0", "2,355", "2,355", "    0", "2,347"}));
        typeInto(dlg.newStockEdit(0), QStringLiteral("2,400"));
        QTest::keyClick(dlg.newStockEdit(0), Qt::Key_Tab);
        QCOMPARE(shown(), (QStringList{"2,350", "2,400", "50", "2,355", "2,405", "   50", "2,347"}));
        typeInto(dlg.differenceEdit(0), QStringLiteral("-1,000"));
        QTest::keyClick(dlg.differenceEdit(0), Qt::Key_Return);
        QCOMPARE(shown(), (QStringList{"2,350", "1,350", "-1,000", "2,355", "1,355", "-1,000", "2,347"}));
        QVERIFY(m_messages.isEmpty());
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnStockEdit"), Qt::LeftButton);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "cxButton1"), Qt::LeftButton);
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(stock(), (QStringList{"101:1350", "102:4", "103:2347", "109:1", "201:5"}));
    }

    // The editor opens with the focus in the first cell; no button is the
    // default, so Enter there presses nothing (least of all "Allow stock change").
    void editorOpensInTheFirstCell()
    {
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QVERIFY(testui::child<kzo::ThemedButton>(dlg, "btnStockEdit")->isVisible());
        QCOMPARE(QApplication::focusWidget(), dlg.newStockEdit(0));
        for (QPushButton *b : {static_cast<QPushButton *>(testui::child<kzo::ThemedButton>(dlg, "btnStockEdit")),
                               static_cast<QPushButton *>(testui::child<kzo::ThemedButton>(dlg, "cxButton1")),
                               static_cast<QPushButton *>(testui::child<kzo::ThemedButton>(dlg, "cxButton2"))})
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        QTest::keyClick(dlg.newStockEdit(0), Qt::Key_Return);
        QTest::keyClick(dlg.newStockEdit(0), Qt::Key_End);
        QTest::keyClicks(dlg.newStockEdit(0), QStringLiteral("5"));
        QTest::keyClick(dlg.newStockEdit(0), Qt::Key_Enter);
        QCOMPARE(dlg.newStockEdit(0)->text(), QStringLiteral("105"));
        QVERIFY(testui::child<QLabel>(dlg, "lblAllowed")->isVisible());
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QVERIFY(m_messages.isEmpty());
    }

    // A value typed into a cell and committed by a key: Enter keeps the
    // focus in the cell and presses nothing, Tab moves on; both apply the
    // value and count it in the totals. An emptied cell counts as 0 and shows it.
    void editorCellKeys_data()
    {
        QTest::addColumn<bool>("newStockCell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectNew");
        QTest::addColumn<int>("expectDiff");
        QTest::newRow("new stock, Return") << true << "5" << int(Qt::Key_Return) << 5 << -5;
        QTest::newRow("new stock, keypad Enter") << true << "5" << int(Qt::Key_Enter) << 5 << -5;
        QTest::newRow("new stock, Tab") << true << "12" << int(Qt::Key_Tab) << 12 << 2;
        QTest::newRow("difference, Tab") << false << "-3" << int(Qt::Key_Tab) << 7 << -3;
        QTest::newRow("difference, Backtab") << false << "4" << int(Qt::Key_Backtab) << 14 << 4;
        QTest::newRow("difference below the stock, Return") << false << "-15" << int(Qt::Key_Return) << 0 << -10;
        QTest::newRow("emptied new stock, Tab") << true << "" << int(Qt::Key_Tab) << 0 << -10;
        QTest::newRow("emptied new stock, Return") << true << "" << int(Qt::Key_Return) << 0 << -10;
        QTest::newRow("emptied difference, Return") << false << "" << int(Qt::Key_Return) << 10 << 0;
    }
    void editorCellKeys()
    {
        QFETCH(bool, newStockCell);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, expectNew);
        QFETCH(int, expectDiff);
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Austria (10) is the first row; the cell is emptied as a user does.
        QLineEdit *cell = newStockCell ? dlg.newStockEdit(0) : dlg.differenceEdit(0);
        cell->setFocus();
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cell, Qt::Key_Backspace);
        QTest::keyClicks(cell, typed);
        QTest::keyClick(cell, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        QCOMPARE(dlg.newStockEdit(0)->text(), QString::number(expectNew));
        QCOMPARE(dlg.differenceEdit(0)->text(), QString::number(expectDiff));
        QCOMPARE(dlg.sheet().internal[0].newStock, expectNew);
        QCOMPARE(dlg.sheet().internal[0].difference, expectDiff);
        QCOMPARE(testui::child<QLabel>(dlg, "lblNewStock")->text().trimmed(), QString::number(15 + expectDiff));
        QCOMPARE(testui::child<QLabel>(dlg, "lblDifference")->text().trimmed(), QString::number(expectDiff));
        const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        QCOMPARE(QApplication::focusWidget() == cell, !tab);
        QVERIFY(testui::child<QLabel>(dlg, "lblAllowed")->isVisible());
        QVERIFY(dlg.isVisible());
        QVERIFY(m_messages.isEmpty());
    }

    // A figure typed into a cell, key by key or fast, gives one result: taken
    // (and saved once the change is allowed), or refused by the column's
    // name when it is no whole number or would take the new stock beyond
    // what the stock column holds; the row keeps its figures, nothing is cut.
    void editorCellTypedFastOrSlow_data()
    {
        QTest::addColumn<bool>("newStockCell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("expectNew"); // Austria, old stock 10
        QTest::addColumn<QString>("refusal");
        const QString again = QStringLiteral(" Please correct it; the row keeps its figures.");
        struct Case
        {
            const char *name;
            bool newStock;
            const char *typed;
            int expectNew;
            QString refusal;
        };
        const QList<Case> cases{
            {"difference -5", false, "-5", 5, {}},
            {"new stock 12", true, "12", 12, {}},
            {"new stock of 11 digits", true, "99999999999", 10,
             QStringLiteral("\"NewStock\" must lie between 0 and 2147483647 in the shop database.") + again},
            {"difference beyond the stock column", false, "2147483640", 10,
             QStringLiteral("\"Difference\" must lie between -10 and 2147483637, for a new stock between 0 and "
                            "2147483647, in the shop database.")
                 + again},
            {"difference with letters", false, "12abc", 10,
             QStringLiteral("\"Difference\" must be a whole number; \"12abc\" is not one.") + again},
        };
        for (const Case &c : cases) {
            QTest::addRow("%s, typed slowly", c.name)
                << c.newStock << QString::fromLatin1(c.typed) << false << c.expectNew << c.refusal;
            QTest::addRow("%s, typed fast", c.name)
                << c.newStock << QString::fromLatin1(c.typed) << true << c.expectNew << c.refusal;
        }
    }
    void editorCellTypedFastOrSlow()
    {
        QFETCH(bool, newStockCell);
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        QFETCH(int, expectNew);
        QFETCH(QString, refusal);
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QLineEdit *cell = newStockCell ? dlg.newStockEdit(0) : dlg.differenceEdit(0);
        QTest::mouseClick(cell, Qt::LeftButton);
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        testshell::typeKeys(&dlg, typed, fast ? testshell::Typing::Fast : testshell::Typing::Slow);
        QCOMPARE(cell->text(), typed);
        QTest::keyClick(cell, Qt::Key_Tab);
        QCOMPARE(m_messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QCOMPARE(dlg.newStockEdit(0)->text(), QString::number(expectNew));
        QCOMPARE(dlg.differenceEdit(0)->text(), QString::number(expectNew - 10));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnStockEdit"), Qt::LeftButton);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "cxButton1"), Qt::LeftButton);
        QCOMPARE(dlg.result(), 1);
        QStringList expected = initialStock;
        expected[0] = QStringLiteral("101:%1").arg(expectNew);
        QCOMPARE(stock(), expected);
    }

    // The stock typed into an external row, key by key or fast, is taken
    // whole, however long, or refused by its caption when the stock column
    // cannot hold it or it is no whole number; a refused cell shows the stock
    // it keeps, and nothing is cut or written.
    void externalStockTypedFastOrSlow_data()
    {
        const QString again = QStringLiteral(" Please correct it; the row keeps its figures.");
        const QString range = QStringLiteral("\"Stock\" must lie between 0 and 2147483647 in the shop database.");
        testshell::addTypingRows({
            {"12", {}},
            {"99999999", {}},
            {"2147483647", {}},
            {"99999999999", range + again},
            {"-5", range + again},
            {"12abc", QStringLiteral("\"Stock\" must be a whole number; \"12abc\" is not one.") + again},
        });
    }
    void externalStockTypedFastOrSlow()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        QFETCH(QString, refusal);
        logIn(QStringLiteral("clerk")); // external stock needs no staff override
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Warehouse (7) is the one external row.
        auto *cell = dlg.findChild<QWidget *>(QStringLiteral("Stock0"));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        testshell::typeKeys(&dlg, typed, fast ? testshell::Typing::Fast : testshell::Typing::Slow);
        QCOMPARE(cell->property("text").toString(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(m_messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        const QString kept = refusal.isEmpty() ? typed : QStringLiteral("7");
        QCOMPARE(cell->property("text").toString(), kept);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "cxButton1"), Qt::LeftButton);
        QCOMPARE(dlg.result(), 1);
        QStringList expected = initialStock;
        expected[2] = QStringLiteral("103:") + kept;
        QCOMPARE(stock(), expected);
    }

    // "+" and "-" after typing step from the typed value, not the one before.
    void editorStepsFromTheTypedValue()
    {
        TfrmReservationEdit dlg(*m_data, *m_session, sheet(), nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        typeInto(dlg.newStockEdit(0), QStringLiteral("7"));
        QTest::mouseClick(dlg.findChild<QToolButton *>(QStringLiteral("NewStockPlus0")), Qt::LeftButton);
        QCOMPARE(dlg.newStockEdit(0)->text(), QStringLiteral("8"));
        QCOMPARE(dlg.differenceEdit(0)->text(), QStringLiteral("-2"));
        typeInto(dlg.differenceEdit(1), QStringLiteral("3"));
        QTest::mouseClick(dlg.findChild<QToolButton *>(QStringLiteral("DifferenceMinus1")), Qt::LeftButton);
        QCOMPARE(dlg.differenceEdit(1)->text(), QStringLiteral("2"));
        QCOMPARE(dlg.newStockEdit(1)->text(), QStringLiteral("6"));
        QCOMPARE(testui::child<QLabel>(dlg, "lblDifference")->text().trimmed(), QStringLiteral("0"));
    }

    void staffOverrideInTheWindow()
    {
        bool saved = false;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TfrmReservationEdit *>(d);
                              if (testui::child<kzo::ThemedButton>(dlg, "btnStockEdit")->isHidden())
                                  return 0;
                              dlg->findChild<QToolButton *>(QStringLiteral("DifferenceMinus0"))->click();
                              testui::child<kzo::ThemedButton>(dlg, "btnStockEdit")->click();
                              testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
                              return dlg->result();
                          }));
        saved = EditReservations(nullptr, *m_data, *m_session, QStringLiteral("B-2"));
        QVERIFY(saved);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(logRows(), (QStringList{"B-2 1 -1 5 4 1 0 7", "B-2 0 -1 0 0 1 1 7"}));
    }
};

QTEST_MAIN(TestReservations)
#include "tst_reservations.moc"
