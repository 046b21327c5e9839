// The SKU conversion table and the product requests against a small shop:
// a row appended in the grid is posted once, when the row is left or saved,
// only with both SKUs; a failed post keeps the row and its values; delete
// asks; the request list is shown read-only.
#include "backoffice/conversions.h"
#include "backoffice/productrequests.h"
#include "backoffice/skuconversion.h"
#include "common/gridtyping.h"
#include "common/shopfixture.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "platform/answers.h"
#include "platform/taborder.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using kzo::db::Dataset;

namespace {

const char *kFixture = R"SQL(
INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('A-1', 'N-1'), ('B-2', 'N-2');
INSERT INTO jos_kzo_productrequests (product_sku, product_name, request_user, request_date, request_status) VALUES
  ('R-1', 'Folder', 'Lotte', '2026-01-05 10:00:00', 'Requested'), ('R-2', 'Bottle', 'Koen', NULL, 'Approved');
)SQL";

} // namespace

class TestSkuConversion : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    std::unique_ptr<TfrmSKUConversion> m_screen;
    QStringList m_questions;
    QStringList m_writes;
    bool m_answer = true;

    Dataset &rows() { return *m_data->dbNaviTransSKU; }
    QAbstractItemModel *model() { return testui::child<QTableView>(m_screen, "Grid")->model(); }
    int stored() { return int(count(QStringLiteral("jos_kzo_ewsnavitrans"))); }
    // Types into a cell of the current row through the grid's editor and presses Enter.
    void type(int column, const QString &text)
    {
        const QModelIndex cell = model()->index(rows().recNo(), column);
        testui::child<QTableView>(m_screen, "Grid")->setCurrentIndex(cell);
        testui::child<QTableView>(m_screen, "Grid")->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(testui::child<QTableView>(m_screen, "Grid")->indexWidget(cell));
        QVERIFY(editor);
        editor->selectAll();
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text); // as pasted: the test library types ASCII only
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits after the key
        // A refused edit comes back in its cell: Escape drops it.
        if (QLineEdit *again = openEditor())
            QTest::keyClick(again, Qt::Key_Escape);
    }
    // The user clicks another row of the grid.
    void leaveTo(int row) { testui::child<QTableView>(m_screen, "Grid")->setCurrentIndex(model()->index(row, 0)); }

    QTableView *grid() { return testui::child<QTableView>(m_screen, "Grid"); }
    // The editor open in the grid, if any.
    QLineEdit *openEditor()
    {
        QCoreApplication::processEvents(); // a refused edit comes back in its cell after the message
        for (QLineEdit *e : grid()->findChildren<QLineEdit *>())
            if (e->isVisibleTo(grid()))
                return e;
        return nullptr;
    }
    // A click on a cell, F2, Ctrl+A, the keys and Enter, as the user edits a cell.
    void typeOverCell(int row, int column, const QString &text)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(model()->index(row, column)).center());
        QTest::keyClick(grid(), Qt::Key_F2);
        QLineEdit *editor = openEditor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QStringList storedRows()
    {
        return column(QStringLiteral("SELECT CONCAT(product_sku, '=', navitrans_sku) FROM jos_kzo_ewsnavitrans "
                                     "ORDER BY product_sku"));
    }

private Q_SLOTS:
    void init()
    {
        setUpShop(QStringLiteral("sku"), QString::fromLatin1(kFixture));
        m_questions.clear();
        m_writes.clear();
        m_answer = true;
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &t, bool) {
                              m_questions << t;
                              return m_answer;
                          }));
        m_data->MyConnection->setStatementObserver([this](const QString &sql) {
            if (!sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                && !sql.startsWith(QLatin1String("SHOW"), Qt::CaseInsensitive))
                m_writes << sql.section(QLatin1Char(' '), 0, 0).toUpper();
        });
        m_screen = std::make_unique<TfrmSKUConversion>(*m_data);
        m_screen->show();
        m_screen->Initialize();
        QCOMPARE(rows().recordCount(), 2);
    }
    void cleanup()
    {
        m_screen.reset();
        tearDownShop();
    }

    // Typing into a new row writes nothing until the row is left or saved;
    // then it is one INSERT, or a refusal when a SKU is missing.
    void addRow_data()
    {
        QTest::addColumn<QString>("shopSku");
        QTest::addColumn<QString>("naviSku");
        QTest::addColumn<bool>("bySave");
        QTest::addColumn<bool>("posted");
        QTest::newRow("both, left") << "C-3"
                                    << "N-3" << false << true;
        QTest::newRow("both, saved") << "C-3"
                                     << "N-3" << true << true;
        QTest::newRow("shop SKU only, left") << "C-3"
                                             << "" << false << false;
        QTest::newRow("Navitrans SKU only, saved") << ""
                                                   << "N-3" << true << false;
        QTest::newRow("blank SKU") << "   "
                                   << "N-3" << true << false;
    }
    void addRow()
    {
        QFETCH(QString, shopSku);
        QFETCH(QString, naviSku);
        QFETCH(bool, bySave);
        QFETCH(bool, posted);
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        QCOMPARE(rows().state(), Dataset::Insert);
        QCOMPARE(rows().recNo(), 2);
        QCOMPARE(testui::child<QTableView>(m_screen, "Grid")->currentIndex().row(), 2);
        type(0, shopSku);
        type(1, naviSku);
        QVERIFY(m_writes.isEmpty());
        bySave ? testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click() : leaveTo(0);
        QCoreApplication::processEvents();
        if (posted) {
            QCOMPARE(m_writes, QStringList{QStringLiteral("INSERT")});
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(stored(), 3);
            QCOMPARE(rows().state(), Dataset::Browse);
            QCOMPARE(scalar(QStringLiteral("SELECT navitrans_sku FROM jos_kzo_ewsnavitrans WHERE "
                                           "product_sku = 'C-3'"))
                         .toString(),
                     QStringLiteral("N-3"));
            QCOMPARE(rows().recNo(), bySave ? 2 : 0);
        } else {
            QCOMPARE(m_messages, QStringList{conversions::BothNeeded});
            QVERIFY(m_writes.isEmpty());
            // The row stays, with what was typed, and the grid on it.
            QCOMPARE(rows().state(), Dataset::Insert);
            QCOMPARE(rows().recNo(), 2);
            QCOMPARE(testui::child<QTableView>(m_screen, "Grid")->currentIndex().row(), 2);
            QCOMPARE(rows().asString(QStringLiteral("product_sku")), shopSku);
            QCOMPARE(rows().asString(QStringLiteral("navitrans_sku")), naviSku);
            QCOMPARE(stored(), 2);
        }
    }

    void failedPostKeepsTheRow()
    {
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_ewsnavitrans"), QStringLiteral("INSERT"),
                                  QStringLiteral("NEW.product_sku = 'X-9'"));
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        type(0, QStringLiteral("X-9"));
        type(1, QStringLiteral("N-9"));
        testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("refused by trigger")), qPrintable(m_messages.first()));
        QCOMPARE(rows().state(), Dataset::Insert);
        QCOMPARE(rows().asString(QStringLiteral("navitrans_sku")), QStringLiteral("N-9"));
        QCOMPARE(model()->index(2, 1).data().toString(), QStringLiteral("N-9"));
        // Leaving is refused the same way; once mended the row is posted once.
        m_messages.clear();
        leaveTo(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(testui::child<QTableView>(m_screen, "Grid")->currentIndex().row(), 2);
        m_messages.clear();
        type(0, QStringLiteral("D-4"));
        m_writes.clear();
        testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_writes, QStringList{QStringLiteral("INSERT")});
        QCOMPARE(stored(), 3);
    }

    void untouchedRowIsDroppedAndNotDoubled()
    {
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click(); // still the one empty row
        QCOMPARE(rows().recordCount(), 3);
        leaveTo(1);
        QCoreApplication::processEvents();
        QCOMPARE(rows().recordCount(), 2);
        QCOMPARE(rows().state(), Dataset::Browse);
        QCOMPARE(rows().recNo(), 1);
        // A typed row is posted before the next one is appended.
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        type(0, QStringLiteral("E-5"));
        type(1, QStringLiteral("N-5"));
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        QCOMPARE(stored(), 3);
        QCOMPARE(rows().state(), Dataset::Insert);
        QVERIFY(m_messages.isEmpty());
    }

    void editOfAStoredRow()
    {
        leaveTo(1);
        type(1, QStringLiteral("N-22"));
        QCOMPARE(m_writes, QStringList{QStringLiteral("UPDATE")});
        QCOMPARE(scalar(QStringLiteral("SELECT navitrans_sku FROM jos_kzo_ewsnavitrans WHERE product_sku = 'B-2'"))
                     .toString(),
                 QStringLiteral("N-22"));
    }

    // Two rows of one shop SKU (as the database compares them): where the
    // table has a key of its own the edit and the delete touch the one row
    // by it; where it has none, the row cannot be told apart and both are
    // refused, nothing written, with a message naming the row's SKU pair and
    // the one there already.
    void rowsSharingAShopSku_data()
    {
        QTest::addColumn<bool>("ownKey");
        QTest::addColumn<QString>("secondSku"); // the shop SKU of the second row, beside "A-1"
        QTest::addColumn<QString>("refusal");
        QTest::newRow("table with an id key") << true << "A-1" << QString();
        QTest::newRow("table with an id key, other spelling") << true << "a-1 " << QString();
        QTest::newRow("table without a key")
            << false << "A-1"
            << "The row of shop SKU \"A-1\" and navitrans SKU \"N-1b\" cannot be changed or deleted: the table "
               "holds this shop SKU already, in the row of shop SKU \"A-1\" and navitrans SKU \"N-1\". The table "
               "has no key of its own to tell these rows apart, so nothing was written.";
        QTest::newRow("table without a key, other spelling")
            << false << "a-1 "
            << "The row of shop SKU \"a-1 \" and navitrans SKU \"N-1b\" cannot be changed or deleted: the table "
               "holds this shop SKU already, in the row of shop SKU \"A-1\" and navitrans SKU \"N-1\" (the shop "
               "database takes SKUs that differ only in letter case or trailing blanks as the same). The table has "
               "no key of its own to tell these rows apart, so nothing was written.";
    }
    void rowsSharingAShopSku()
    {
        QFETCH(bool, ownKey);
        QFETCH(QString, secondSku);
        QFETCH(QString, refusal);
        const bool hasPrimary =
            scalar(
                QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                               "TABLE_NAME = 'jos_kzo_ewsnavitrans' AND INDEX_NAME = 'PRIMARY'"))
                .toInt()
            > 0;
        QStringList alter;
        if (hasPrimary)
            alter << QStringLiteral("DROP PRIMARY KEY");
        if (ownKey)
            alter << QStringLiteral("ADD id INT NOT NULL AUTO_INCREMENT FIRST, ADD PRIMARY KEY (id)");
        if (!alter.isEmpty())
            m_shop->run(QStringLiteral("ALTER TABLE jos_kzo_ewsnavitrans ") + alter.join(QStringLiteral(", ")));
        m_shop->run(
            QStringLiteral("INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('%1', 'N-1b')")
                .arg(secondSku));
        m_data->MyConnection->schema().forget();
        rows().refresh();
        QCOMPARE(rows().recordCount(), 3);
        const auto stored = [this] {
            return column(QStringLiteral("SELECT CONCAT('[', product_sku, ']=', navitrans_sku) FROM "
                                         "jos_kzo_ewsnavitrans ORDER BY navitrans_sku"));
        };
        const QString secondRow = QStringLiteral("[%1]=").arg(secondSku);
        const int naviCol = rows().fieldIndex(QStringLiteral("navitrans_sku"));
        int second = -1;
        for (int r = 0; r < rows().recordCount(); ++r)
            if (rows().valueAt(r, naviCol).toString() == QLatin1String("N-1b"))
                second = r;
        QVERIFY(second >= 0);

        leaveTo(second);
        type(1, QStringLiteral("N-1c"));
        leaveTo(second == 0 ? 1 : 0);
        QCoreApplication::processEvents();
        if (ownKey) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            QCOMPARE(stored(), (QStringList{"[A-1]=N-1", secondRow + "N-1c", "[B-2]=N-2"}));
        } else {
            QCOMPARE(m_messages, QStringList{refusal});
            QCOMPARE(stored(), (QStringList{"[A-1]=N-1", secondRow + "N-1b", "[B-2]=N-2"}));
            rows().cancel();
        }

        m_messages.clear();
        leaveTo(second);
        testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen")->click();
        if (ownKey) {
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(stored(), (QStringList{"[A-1]=N-1", "[B-2]=N-2"}));
        } else {
            QCOMPARE(m_messages, QStringList{refusal});
            QCOMPARE(stored(), (QStringList{"[A-1]=N-1", secondRow + "N-1b", "[B-2]=N-2"}));
            QCOMPARE(rows().recordCount(), 3);
        }
        // A shop SKU of one row is edited by it on either table.
        m_messages.clear();
        const int b2 = rows().locate(QStringLiteral("product_sku"), QStringLiteral("B-2")) ? rows().recNo() : -1;
        leaveTo(b2);
        type(1, QStringLiteral("N-22"));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(stored().contains(QStringLiteral("[B-2]=N-22")));
    }

    // A SKU the column cannot hold is refused by the column's name before
    // anything is written, on a new row and on an edit, whatever the
    // server's mode (this one would cut and replace without a word).
    void typedSkuRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("65 characters") << QString(65, QLatin1Char('7')) << true;
        QTest::newRow("an emoji") << QString::fromUtf8("N-\xF0\x9F\x93\xA6") << testdb::shopLike();
    }
    void typedSkuRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        m_data->MyConnection->execute(QStringLiteral("SET SESSION sql_mode = ''"));
        m_writes.clear();
        leaveTo(1);
        type(0, typed);
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        type(0, QStringLiteral("C-3"));
        type(1, typed);
        testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click();
        if (!refused) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("\"product_sku\"")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[1].startsWith(QStringLiteral("\"navitrans_sku\"")), qPrintable(m_messages[1]));
        QVERIFY(m_writes.isEmpty());
        QCOMPARE(column(QStringLiteral("SELECT CONCAT(product_sku, '=', navitrans_sku) FROM jos_kzo_ewsnavitrans "
                                       "ORDER BY product_sku")),
                 (QStringList{"A-1=N-1", "B-2=N-2"}));
    }

    // Two people: an edit or a delete writes only where the row still holds
    // what the grid read. Otherwise nothing is written, the message names
    // the field and what it holds now, the grid shows that, and the typing
    // comes back in its cell; a second Enter or delete then goes through.
    void staleRowsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("other"); // what another program does to B-2 meanwhile
        QTest::addColumn<int>("column");    // the cell typed over, or -1: "Verwijder"
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("stored");      // after this screen's first try
        QTest::addColumn<QStringList>("storedAgain"); // after its second

        const QString changed = QStringLiteral("UPDATE jos_kzo_ewsnavitrans SET navitrans_sku = '%1' WHERE "
                                               "product_sku = 'B-2'");
        const QString saveAgain = QStringLiteral("Someone else changed \"navitrans_sku\" meanwhile: it now holds "
                                                 "\"%1\". Nothing has been saved; save again to store your input "
                                                 "over it.");
        QTest::newRow("edit over an edit")
            << changed.arg(QStringLiteral("N-2-by-A")) << 1 << saveAgain.arg(QStringLiteral("N-2-by-A"))
            << QStringList{"A-1=N-1", "B-2=N-2-by-A"} << QStringList{"A-1=N-1", "B-2=N-2-by-B"};
        QTest::newRow("letter case counts")
            << changed.arg(QStringLiteral("n-2")) << 1 << saveAgain.arg(QStringLiteral("n-2"))
            << QStringList{"A-1=N-1", "B-2=n-2"} << QStringList{"A-1=N-1", "B-2=N-2-by-B"};
        QTest::newRow("edit beside an edit of the other column")
            << changed.arg(QStringLiteral("N-2-by-A")) << 0 << "" << QStringList{"A-1=N-1", "N-2-by-B=N-2-by-A"}
            << QStringList{};
        QTest::newRow("edit of a row deleted")
            << "DELETE FROM jos_kzo_ewsnavitrans WHERE product_sku = 'B-2'" << 1
            << "This row was deleted by someone else meanwhile; nothing has been saved." << QStringList{"A-1=N-1"}
            << QStringList{};
        QTest::newRow("delete over an edit")
            << changed.arg(QStringLiteral("N-2-by-A")) << -1
            << "Someone else changed \"navitrans_sku\" meanwhile: it now holds \"N-2-by-A\". Nothing has been "
               "deleted; the row shows what is stored now, delete it again to delete it anyway."
            << QStringList{"A-1=N-1", "B-2=N-2-by-A"} << QStringList{"A-1=N-1"};
        QTest::newRow("delete of a row deleted") << "DELETE FROM jos_kzo_ewsnavitrans WHERE product_sku = 'B-2'" << -1
                                                 << "" << QStringList{"A-1=N-1"} << QStringList{};
    }
    void staleRowsNeverOverwritten()
    {
        QFETCH(QString, other);
        QFETCH(int, column);
        QFETCH(QString, refusal);
        m_screen->resize(1100, 700);
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        m_shop->conn().execute(other); // after the grid read the rows
        const QString typed = QStringLiteral("N-2-by-B");
        if (column < 0) {
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                              grid()->visualRect(model()->index(1, 0)).center());
            QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen"), Qt::LeftButton);
        } else {
            typeOverCell(1, column, typed);
        }
        QCOMPARE(m_messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QTEST(storedRows(), "stored");
        if (refusal.isEmpty() || other.startsWith(QLatin1String("DELETE")))
            return;
        m_messages.clear();
        // The grid shows what is stored now; the typing is back in its cell.
        QCOMPARE(model()->index(1, 1).data().toString(), storedRows().at(1).section(QLatin1Char('='), 1));
        if (column < 0) {
            QVERIFY(!openEditor());
            QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen"), Qt::LeftButton);
        } else {
            QLineEdit *editor = openEditor();
            QVERIFY(editor);
            QCOMPARE(editor->text(), typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QTEST(storedRows(), "storedAgain");
    }

    // Tab and Shift+Tab in a cell being typed move the typing on to the
    // next or the previous cell, as the grid does with the main window's
    // Tab order in place: what was typed stays in its cell and nothing is
    // lost to a button. Tab from the last row's last cell leaves the grid,
    // never round to the first row, where the keys that follow would write
    // over a stored conversion; a row that lacks a SKU is refused at Save.
    // Each step is text typed, or a key and where the keys go then.
    void tabGoesOnToTheNextCell_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored");
        const QStringList stored{"A-1=N-1", "B-2=N-2", "C-3=N-3"};
        QTest::newRow("Tab to the second cell")
            << QStringList{"C-3", "Tab editor 2,1", "N-3"} << QStringList{} << stored;
        QTest::newRow("Shift+Tab back to the first cell")
            << QStringList{"C-3", "Tab editor 2,1", "N-3", "Shift+Tab editor 2,0", "D-4"} << QStringList{}
            << QStringList{"A-1=N-1", "B-2=N-2", "D-4=N-3"};
        QTest::newRow("Tab from the last cell, then typing")
            << QStringList{"C-3", "Tab editor 2,1", "N-3", "Tab btnToevoegen", "X-9"} << QStringList{} << stored;
        QTest::newRow("Tab from the last cell left empty")
            << QStringList{"C-3", "Tab editor 2,1", "Tab btnToevoegen", "N-3"}
            << QStringList{"Fill in both the product_sku and the navitrans_sku."} << QStringList{"A-1=N-1", "B-2=N-2"};
    }
    void tabGoesOnToTheNextCell()
    {
        QFETCH(QStringList, steps);
        kzo::installReadingOrderTabs();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen"), Qt::LeftButton);
        QTRY_COMPARE(testshell::typingGoesTo(grid()), QStringLiteral("editor 2,0"));
        testshell::pressInGrid(grid(), steps);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnPost"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QTEST(m_messages, "messages");
        QTEST(storedRows(), "stored");
    }

    void deleteAsksFirst()
    {
        leaveTo(0);
        m_answer = false;
        testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen")->click();
        QCOMPARE(m_questions, QStringList{conversions::DeleteQuestion});
        QCOMPARE(stored(), 2);
        m_answer = true;
        testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen")->click();
        QCOMPARE(stored(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT product_sku FROM jos_kzo_ewsnavitrans")).toString(),
                 QStringLiteral("B-2"));
        // A new row not yet written is only dropped.
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        type(0, QStringLiteral("F-6"));
        testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen")->click();
        QCOMPARE(rows().recordCount(), 1);
        QCOMPARE(stored(), 1);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
    }

    void nothingToActOnDoesNothing()
    {
        testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click(); // nothing pending
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_ewsnavitrans"));
        rows().refresh();
        QCOMPARE(rows().recordCount(), 0);
        testui::child<kzo::ThemedButton>(m_screen, "btnVerwijderen")->click();
        testui::child<kzo::ThemedButton>(m_screen, "btnPost")->click();
        QVERIFY(m_questions.isEmpty());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_writes, QStringList{});
    }

    void closingTheTabPostsOrStays()
    {
        testui::child<kzo::ThemedButton>(m_screen, "btnToevoegen")->click();
        type(0, QStringLiteral("G-7"));
        bool allow = true;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(!allow);
        QCOMPARE(m_messages, QStringList{conversions::BothNeeded});
        type(1, QStringLiteral("N-7"));
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(allow);
        QCOMPARE(stored(), 3);
    }

    void productRequestsReadOnly()
    {
        m_data->dbProductRequests->open();
        TfrmProductRequests screen(*m_data);
        QAbstractItemModel *m = testui::child<QTableView>(screen, "cxGrid1")->model();
        QCOMPARE(m->rowCount(), 2);
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"SKU", "Product Name", "Requested by", "Date requested", "Request Status"}));
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("R-1"));
        QCOMPARE(m->index(1, 4).data().toString(), QStringLiteral("Approved"));
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        QCOMPARE(testui::child<QLineEdit>(screen, "cxTextEdit1")->placeholderText(),
                 QStringLiteral("type part of a productname or sku"));
        for (auto *b : {testui::child<kzo::ThemedButton>(screen, "cxButton1"),
                        testui::child<kzo::ThemedButton>(screen, "cxButton2"),
                        testui::child<kzo::ThemedButton>(screen, "cxButton3")})
            b->click();
        QVERIFY(m_writes.isEmpty());
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(TestSkuConversion)
#include "tst_skuconversion.moc"
