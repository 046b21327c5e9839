// Categories against a small shop: assigning categories to several products
// in a fixed number of statements, the duplicate-link cases, renaming in one
// and in all regions, adding at the end of the list, deleting with a
// replacement, the "All Regions" rule, and the screen's region, search and
// marking of the focused product's categories.
#include "backoffice/categories.h"
#include "backoffice/categoriesframe.h"
#include "backoffice/categorydialogs.h"
#include "backoffice/dialogrun.h"
#include "backofficefixture.h"
#include "common/cutshort.h"
#include "common/gridtyping.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/query.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using kzo::db::Connection;

namespace {

// Regions 1 Austria and 2 Belgium; region 1 has the categories 11 Shoes,
// 12 Bags, 13 Hats (list order 1-3), region 2 has 21 Shoes and 22 Coats.
// Products 101 A-1, 102 B-2, 103 C-3 in region 1, 201 A-1 in region 2.
// A-1 is in Shoes and Bags and in 22 (another region's list); B-2 in Hats.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, `function`, country_id) VALUES (7, 'admin', 'Shop Administrator', 0),
       (8, 'local', 'Manager', 1);
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Austria'), (2, 'Belgium');
INSERT INTO jos_kzo_parameters (ID, CategorieEdit) VALUES (1, 'N'), (2, 'J');
INSERT INTO jos_vm_category (category_id, category_name, list_order, country_id) VALUES
  (11, 'Shoes', 1, 1), (12, 'Bags', 2, 1), (13, 'Hats', 3, 1), (21, 'Shoes', 1, 2), (22, 'Coats', 2, 2);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name) VALUES
  (101, 'A-1', 1, 'Alpha'), (102, 'B-2', 1, 'Beta'), (103, 'C-3', 1, 'Gamma'), (201, 'A-1', 2, 'Alpha');
INSERT INTO jos_vm_product_category_xref (product_id, category_id) VALUES (101, 11), (101, 12), (101, 22), (102, 13),
  (201, 21);
)SQL";

} // namespace

// Every test starts from the fixture shop, logged in as the administrator with region 0, the "All
// Regions" choice.
class TestCategories : public QObject, BackofficeFixture
{
    Q_OBJECT

    QStringList links(int product)
    {
        // The ids come back as sorted strings, so they can be compared with a QStringList in a
        // fixed order.
        return column(QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref WHERE product_id = %1 ORDER "
                                     "BY category_id")
                          .arg(product));
    }
    // Besides reading the account as the fixture's one-argument version does, this sets the
    // session's region. 0 stands for "All Regions", as the allRegionsRule rows show.
    void logIn(const QString &user, int region)
    {
        BackofficeFixture::logIn(user);
        m_session->setRegion(region);
    }
    std::unique_ptr<TfrmCategories> openScreen()
    {
        // Initialize reads the screen's lists, in the two exchanges that assignOnScreen counts.
        auto f = std::make_unique<TfrmCategories>(*m_data, *m_session);
        f->Initialize();
        return f;
    }
    // The old selection is cleared first, so an empty list leaves nothing selected. Each index in
    // column 0 selects its whole row through the Rows flag.
    static void selectRows(QTableView *view, const QList<int> &rows)
    {
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The screen on its window, its lists read and the focused product's
    // categories marked, as the user finds it.
    std::unique_ptr<TfrmCategories> showScreen()
    {
        // Returns null when the window is not exposed or Timer1 is still running when the wait
        // gives up. Callers guard the result with QVERIFY(f).
        auto f = openScreen();
        f->resize(1100, 700);
        f->show();
        const bool ready = QTest::qWaitForWindowExposed(f.get())
            && QTest::qWaitFor([&f] { return !testui::child<QTimer>(f, "Timer1")->isActive(); });
        return ready ? std::move(f) : nullptr;
    }
    // A click on a row of a grid.
    static void clickRow(QTableView *view, int row)
    {
        // Clicks the centre of the row's first cell in viewport coordinates, where the view takes
        // mouse input.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // Clicks 8 pixels from the left edge at half height: a widget 100 by 20 is clicked at (8,10).
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }
    // A field typed over: clicked, its text selected with Ctrl+A, the keys.
    static void typeOver(QLineEdit *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        // Ctrl+A selects the whole text, so the typed keys replace it rather than being added to
        // it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    // Answers the next dialog with `act` on the dialog as shown.
    void onDialog(std::function<void(QDialog *)> act)
    {
        // Returns the dialog's result after `act`. QDialog's result is 0 unless the dialog was
        // accepted, so a caller sees 1 only after a successful Save or Add.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([act](QDialog *d) {
                              d->show();
                              if (QTest::qWaitForWindowExposed(d))
                                  act(d);
                              return d->result();
                          }));
    }
    QStringList names()
    {
        // All categories of both regions in id order: 11, 12, 13, 21, 22.
        return column(QStringLiteral("SELECT category_name FROM jos_vm_category ORDER BY category_id"));
    }

private Q_SLOTS:
    void init()
    {
        setUp(QStringLiteral("cat"), kFixture);
        logIn(QStringLiteral("admin"), 0);
    }
    void cleanup() { tearDown(); }

    // ---- Assigning

    void assign_data()
    {
        // The expected links are those of products 101 and 102 after the assignment.
        QTest::addColumn<QList<int>>("products");
        QTest::addColumn<QList<int>>("cats");
        QTest::addColumn<QStringList>("linksA"); // of 101
        QTest::addColumn<QStringList>("linksB"); // of 102

        QTest::newRow("two products, three categories")
            << QList<int>{101, 102} << QList<int>{11, 12, 13} << QStringList{"11", "12", "13"}
            << QStringList{"11", "12", "13"};
        // 101 loses 11, its unselected 12 and region 2's 22, and keeps only 13. 102, not among the
        // products, keeps its 13.
        QTest::newRow("links to unselected and other lists' categories go")
            << QList<int>{101} << QList<int>{13} << QStringList{"13"} << QStringList{"13"};
        // 101 is listed twice and 11 is selected twice. 101 already had 11, so it ends with one
        // link to 11, and 102's 13 is replaced by 11.
        QTest::newRow("kept links are not doubled, repeated ids count once")
            << QList<int>{101, 101, 102} << QList<int>{11, 11} << QStringList{"11"} << QStringList{"11"};
    }
    void assign()
    {
        QFETCH(QList<int>, products);
        QFETCH(QList<int>, cats);
        // The exchanges are counted from here, so that only the assignment's own traffic is
        // compared below.
        const qint64 exchanges = conn().exchanges();
        const QStringList sent = statementsOf([&] { categories::assignCategories(conn(), products, cats); });
        // Whatever the number of products and categories; tables without
        // transactions first read the links to put back after a failure.
        QCOMPARE(sent.size(), testdb::shopLike() ? 3 : 2);
        // The statements reach the server together: in one exchange, or in two when the read of
        // the old links must come back first.
        QCOMPARE(conn().exchanges() - exchanges, testdb::shopLike() ? 2 : 1);
        QTEST(links(101), "linksA");
        QTEST(links(102), "linksB");
        QCOMPARE(links(103), QStringList{});
        // 201 shares the SKU A-1 with 101 but is another product, so its link to 21 stays.
        QCOMPARE(links(201), QStringList{"21"}); // other products untouched
    }

    void assignFailureLosesNothing()
    {
        // The removal fails: the product keeps its old links (and the transaction
        // takes the new ones back).
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("DELETE"),
                                  QStringLiteral("OLD.category_id = 12"));
        // The trigger refuses only the removal of the link to 12, so the removal of the other old
        // links may already have run when the call throws.
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, categories::assignCategories(conn(), {101}, {13}));
        QCOMPARE(links(101), (QStringList{"11", "12", "22"}));
    }

    // The server gone between adding the new links and removing the old, on
    // tables that keep each statement: once connected again the screen puts
    // the links back as they were, so no extra link stays.
    void assignCutShortIsTakenBack()
    {
        // MyISAM keeps each statement as it runs, so a cut leaves a half-done assignment behind.
        // forget() drops what the connection knows of the tables, so the engine change is read.
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_product_category_xref ENGINE=MyISAM; "
                                   "ALTER TABLE jos_vm_category ENGINE=MyISAM;"));
        // The removal of old links is held on the server, which gives the cut a moment to land
        // between the insert and the delete.
        testcut::holdStatements(*m_shop, QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("DELETE"));
        conn().schema().forget();
        auto f = openScreen();
        // Row 0 is A-1 (101) with the links 11, 12 and 22, and the category row selected next is
        // Hats (13).
        selectRows(testui::child<QTableView>(f, "ProductView"), {0});  // A-1: 11, 12, 22
        selectRows(testui::child<QTableView>(f, "CategoryView"), {2}); // Hats
        testrace::Threads threads;
        // A second thread ends the session while the held DELETE waits.
        testcut::cutWhenHeld(threads, conn(), m_shop->name()); // while the old links are being removed
        testui::child<kzo::ThemedButton>(f, "btnAssign")->click();
        // join() returns the thread's failures, so an empty list means the cut went as planned.
        QVERIFY(threads.join().isEmpty());
        QVERIFY(conn().isLost());
        // No message at the moment of the cut.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        testcut::releaseStatements(*m_shop);
        // The new link to 13 is already stored and the old links are not yet removed.
        QCOMPARE(links(101), (QStringList{"11", "12", "13", "22"})); // what the cut left

        // ConnectionRestored puts back the links read before the assignment. 101 returns to 11, 12
        // and 22, the cut-in 13 goes, and 102 is left alone.
        conn().open(); // as the main window does at the next action
        f->ConnectionRestored();
        QCOMPARE(links(101), (QStringList{"11", "12", "22"}));
        QCOMPARE(links(102), QStringList{"13"});
    }

    // "selected" is the main window's region, 0 meaning All Regions, and "screenRegion" is the one
    // chosen on the screen.
    void allRegionsRule_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("selected"); // the main window's region
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("screenRegion");
        QTest::addColumn<bool>("allowed");

        // Region 1 says "N", region 2 "J".
        QTest::newRow("N, All Regions selected") << "admin" << 0 << "broltoshop" << 1 << true;
        QTest::newRow("N, one region selected") << "admin" << 1 << "broltoshop" << 1 << false;
        // The fixture's manager account belongs to region 1 only, so even with region 1's
        // parameter the assignment is refused.
        QTest::newRow("N, account of one region") << "local" << 1 << "broltoshop" << 1 << false;
        QTest::newRow("N, qorshop offers no All Regions") << "admin" << 0 << "qorshop" << 1 << false;
        QTest::newRow("J, one region selected") << "admin" << 2 << "broltoshop" << 2 << true;
        // The main window shows region 2, whose parameter allows it, but the screen stands on
        // region 1 with "N": the screen's region decides.
        QTest::newRow("N of the screen's region, not the selector's") << "admin" << 2 << "broltoshop" << 1 << false;
    }
    void allRegionsRule()
    {
        QFETCH(QString, user);
        QFETCH(int, selected);
        QFETCH(QString, edition);
        QFETCH(int, screenRegion);
        QFETCH(bool, allowed);
        m_session->setEdition(edition);
        logIn(user, selected);
        auto f = openScreen();
        // findData matches the region id stored with each entry. RegionEditChange is then called
        // directly to run the screen's switch.
        const int index = testui::child<QComboBox>(f, "RegionEdit")->findData(screenRegion);
        QVERIFY(index >= 0);
        testui::child<QComboBox>(f, "RegionEdit")->setCurrentIndex(index);
        f->RegionEditChange();
        QCOMPARE(f->Region(), screenRegion);
        selectRows(testui::child<QTableView>(f, "ProductView"), {0});
        selectRows(testui::child<QTableView>(f, "CategoryView"), {1});
        // Row 0 of the product list is 101 in region 1 and 201 in region 2.
        const int product = screenRegion == 1 ? 101 : 201;
        const QStringList before = links(product);
        // value(0) gives 0 when no category is selected, which no link holds, so the comparison
        // would fail.
        const QStringList wanted{QString::number(f->selectedCategoryIds().value(0))};
        testui::child<kzo::ThemedButton>(f, "btnAssign")->click();
        // The AllRegionsOnly message appears exactly when the assignment is refused.
        QCOMPARE(m_messages.contains(categories::Text::AllRegionsOnly), !allowed);
        QCOMPARE(links(product), allowed ? wanted : before);
        // Either way, the button comes back with its caption and enabled after the click.
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnAssign")->text(), QStringLiteral("Assign Category"));
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnAssign")->isEnabled());
    }

    void assignOnScreen()
    {
        // The screen opens in two exchanges: the regions, then the chosen
        // region's categories with its product list.
        const qint64 exchanges = conn().exchanges();
        auto f = openScreen();
        QCOMPARE(conn().exchanges() - exchanges, 2);
        // Under All Regions the screen stands on the first real region of its list.
        QCOMPARE(f->Region(), 1); // "All Regions": the first real region of the list
        QCOMPARE(testui::child<QComboBox>(f, "RegionEdit")->currentText(), QStringLiteral("Austria"));
        // Nothing selected: refused with a message, nothing written.
        selectRows(testui::child<QTableView>(f, "ProductView"), {});
        testui::child<kzo::ThemedButton>(f, "btnAssign")->click();
        QCOMPARE(m_messages, QStringList{categories::Text::SelectProduct});
        selectRows(testui::child<QTableView>(f, "ProductView"), {1, 2}); // B-2, C-3
        testui::child<kzo::ThemedButton>(f, "btnAssign")->click();
        QCOMPARE(m_messages.last(), categories::Text::SelectCategory);
        selectRows(testui::child<QTableView>(f, "CategoryView"), {0, 2}); // Shoes, Hats
        testui::child<kzo::ThemedButton>(f, "btnAssign")->click();
        // The successful third click adds no message to the two refusals.
        QCOMPARE(m_messages.size(), 2);
        // B-2 keeps its 13 and gains 11, C-3 had no links and gets both, and A-1, not selected, is
        // unchanged.
        QCOMPARE(links(102), (QStringList{"11", "13"}));
        QCOMPARE(links(103), (QStringList{"11", "13"}));
        QCOMPARE(links(101), (QStringList{"11", "12", "22"}));
    }

    // ---- The screen's lists

    void marksFocusedProductsCategories()
    {
        auto f = openScreen();
        // Focusing row 0 starts Timer1, and Timer1Timer is then called directly instead of being
        // waited for. Only 11 and 12 are marked, because 22 is not in region 1's list.
        testui::child<QTableView>(f, "ProductView")
            ->setCurrentIndex(
                testui::child<QTableView>(f, "ProductView")->model()->index(0, 0)); // A-1: 11, 12 and 22 of region 2
        QVERIFY(testui::child<QTimer>(f, "Timer1")->isActive());
        f->Timer1Timer();
        QCOMPARE(f->selectedCategoryIds(), (QList<int>{11, 12}));
        testui::child<QTableView>(f, "ProductView")
            ->setCurrentIndex(testui::child<QTableView>(f, "ProductView")->model()->index(2, 0)); // C-3: none
        f->Timer1Timer();
        // C-3 has no links, so the marks are cleared rather than left from A-1.
        QCOMPARE(f->selectedCategoryIds(), QList<int>{});
    }

    void searchAndCategoryFilter()
    {
        auto f = openScreen();
        QCOMPARE(f->products()->recordCount(), 3);
        // "ET" finds Beta regardless of letter case. Setting the text only starts SlowSearchTimer,
        // whose handler is called directly.
        testui::child<QLineEdit>(f, "FilterEdit")->setText(QStringLiteral("ET"));
        QVERIFY(testui::child<QTimer>(f, "SlowSearchTimer")->isActive());
        f->SlowSearchTimerTimer();
        QCOMPARE(f->products()->recordCount(), 1); // Beta
        // Only blanks count as no search, so all three products come back.
        testui::child<QLineEdit>(f, "FilterEdit")->setText(QStringLiteral("   "));
        f->SlowSearchTimerTimer();
        QCOMPARE(f->products()->recordCount(), 3);
        // The text with quotes is searched for as it stands: no product holds it, so no rows come
        // back and no message is shown.
        testui::child<QLineEdit>(f, "FilterEdit")->setText(QStringLiteral("x' OR '1'='1"));
        f->SlowSearchTimerTimer();
        QCOMPARE(f->products()->recordCount(), 0);
        testui::child<QLineEdit>(f, "FilterEdit")
            ->setText(QString::fromUtf8("Beta \xF0\x9F\x98\x80")); // no utf8mb3 column holds it
        f->SlowSearchTimerTimer();
        QCOMPARE(f->products()->recordCount(), 0);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));

        testui::child<QLineEdit>(f, "FilterEdit")->setText(QString());
        f->SlowSearchTimerTimer();
        // Choosing Hats in the category filter leaves B-2 alone. btnClearCategory brings all three
        // back.
        testui::child<QComboBox>(f, "CategoryFilter")
            ->setCurrentIndex(testui::child<QComboBox>(f, "CategoryFilter")->findText(QStringLiteral("Hats")));
        QCOMPARE(f->products()->recordCount(), 1);
        testui::child<kzo::ThemedButton>(f, "btnClearCategory")->click();
        QCOMPARE(f->products()->recordCount(), 3);

        // A region change re-reads both lists, the search rebuilt for the new region.
        testui::child<QLineEdit>(f, "FilterEdit")->setText(QStringLiteral("A-1"));
        f->SlowSearchTimerTimer();
        testui::child<QComboBox>(f, "RegionEdit")
            ->setCurrentIndex(testui::child<QComboBox>(f, "RegionEdit")->findData(2));
        f->RegionEditChange();
        QCOMPARE(f->products()->recordCount(), 1);
        QCOMPARE(f->products()->asInt(QStringLiteral("product_id")), qint64(201));
        QCOMPARE(f->categoryList()->recordCount(), 2);
        QCOMPARE(testui::child<QComboBox>(f, "CategoryFilter")->count(), 3); // empty entry + two categories
    }

    void unknownRegionIsReported()
    {
        auto f = openScreen();
        // Region 2 is deleted after the screen read its region list, so choosing it meets a region
        // that no longer exists.
        m_shop->run(QStringLiteral("DELETE FROM jos_country WHERE country_id = 2"));
        testui::child<QComboBox>(f, "RegionEdit")
            ->setCurrentIndex(testui::child<QComboBox>(f, "RegionEdit")->findData(2));
        f->RegionEditChange();
        QCOMPARE(m_messages, QStringList{categories::Text::RegionNotFound});
        // The screen stays on region 1, and its region box is set back to match.
        QCOMPARE(f->Region(), 1);
        QCOMPARE(testui::child<QComboBox>(f, "RegionEdit")->currentData().toInt(), 1);
    }

    void listOrderIsWritten()
    {
        auto f = openScreen();
        QAbstractItemModel *m = testui::child<QTableView>(f, "CategoryView")->model();
        // Column 1 of row 2 is Hats' order, and setData writes it at once.
        QVERIFY(m->setData(m->index(2, 1), 7));
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT list_order FROM jos_vm_category WHERE category_id = 13")).toInt(), 7);

        // An order the column cannot hold is refused by its caption, nothing written.
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_category MODIFY list_order TINYINT NULL"));
        conn().schema().forget();
        conn().execute(QStringLiteral("SET SESSION sql_mode = ''"));
        QVERIFY(!m->setData(m->index(2, 1), 300));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("\"Order\"")), qPrintable(m_messages.first()));
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT list_order FROM jos_vm_category WHERE category_id = 13")).toInt(), 7);
    }

    // The "Order" of a category typed into its cell (the first key opens the
    // editor), key by key or fast: written as typed, or refused by the
    // caption when the column cannot hold it; nothing is cut to fit.
    void listOrderTypedFastOrSlow_data()
    {
        // Every case is run typed fast and slow. testshell::addTypingRows adds the "typed", "fast"
        // and "refusal" columns fetched below.
        const QString again = QStringLiteral(" Please correct it; nothing has been saved.");
        const QList<std::pair<const char *, QString>> cases{
            {"7", QString()},
            {"99999999999",
             QStringLiteral("\"Order\" must lie between -2147483648 and 2147483647 in the shop database.") + again},
            {"12abc", QStringLiteral("\"Order\" must be a number; \"12abc\" is not one.") + again},
        };
        testshell::addTypingRows(cases);
    }
    void listOrderTypedFastOrSlow()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        QFETCH(QString, refusal);
        auto f = openScreen();
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto *view = testui::child<QTableView>(f, "CategoryView");
        // Hats (13) is the third line.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 1)).center());
        testshell::typeKeys(f.get(), typed, fast ? testshell::Typing::Fast : testshell::Typing::Slow);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && view->isAncestorOf(editor));
        // The editor holds every typed character, so none was lost even when typed fast.
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the edit once the key is handled
        QCOMPARE(m_messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        // An accepted order stores 7. A refused one leaves the fixture's 3.
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT list_order FROM jos_vm_category WHERE category_id = 13")).toInt(),
            refusal.isEmpty() ? 7 : 3);
    }

    // Two people: the "Order" typed into a category's cell is written over
    // the order the grid showed. A change of the category's other columns
    // meanwhile stays; a change of its order meanwhile is not overwritten,
    // the user is told and the cell shows what is stored.
    void listOrderTypedOverASecondPersonsChange_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("stored"); // Hats: name and order
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // Another column changed meanwhile: the typed order is written beside the new name, with
        // no message.
        QTest::newRow("name changed meanwhile")
            << "UPDATE jos_vm_category SET category_name = 'Caps' WHERE category_id = 13"
            << "Caps/7"
            << "7" << QString();
        // The order itself changed meanwhile: the typed 7 is not written, the user is told, and
        // the cell shows the stored 5.
        QTest::newRow("order changed meanwhile")
            << "UPDATE jos_vm_category SET list_order = 5 WHERE category_id = 13"
            << "Hats/5"
            << "5"
            << "Someone else changed \"Order\" meanwhile: it now holds \"5\". Nothing has been saved; save again to "
               "store your input over it.";
    }
    void listOrderTypedOverASecondPersonsChange()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        auto f = openScreen();
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto *view = testui::child<QTableView>(f, "CategoryView");
        // Hats (13) is the third line.
        const QModelIndex order = view->model()->index(2, 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(order).center());
        testshell::typeKeys(f.get(), QStringLiteral("7"), testshell::Typing::Slow);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && view->isAncestorOf(editor));
        // Runs on the shop's second connection after the editor has opened and before Return
        // commits it.
        m_shop->run(meanwhile); // a second person, while the cell is being typed
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT CONCAT(category_name, '/', list_order) FROM jos_vm_category "
                                             "WHERE category_id = 13"))
                     .toString(),
                 stored);
        // After the Return, the cell shows what is stored, 7 or the other person's 5.
        QCOMPARE(view->model()->index(2, 1).data().toString(), shown);
    }

    // ---- Rename

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("names"); // all categories by id

        // The names of 11, 12, 13, 21 and 22, unchanged when the rename does nothing.
        const QStringList before{"Shoes", "Bags", "Hats", "Shoes", "Coats"};
        using O = categories::RenameOutcome;
        // The blanks are trimmed. All regions renames both "Shoes", 11 and region 2's 21.
        QTest::newRow("all regions") << " Boots " << true << int(O::Renamed)
                                     << QStringList{"Boots", "Bags", "Hats", "Boots", "Coats"};
        QTest::newRow("own region") << "Boots" << false << int(O::Renamed)
                                    << QStringList{"Boots", "Bags", "Hats", "Shoes", "Coats"};
        // Trimmed, the text equals the old name, so the outcome is Unchanged and nothing is
        // written.
        QTest::newRow("blanks around the old name") << "  Shoes " << true << int(O::Unchanged) << before;
        QTest::newRow("empty") << "   " << true << int(O::Empty) << before;
        // "Coats" exists only in region 2, yet renaming in the own region only is still refused as
        // NotUnique.
        QTest::newRow("used in another region only") << "Coats" << false << int(O::NotUnique) << before;
        QTest::newRow("a quote") << "Kids' shoes" << false << int(O::Renamed)
                                 << QStringList{"Kids' shoes", "Bags", "Hats", "Shoes", "Coats"};
        // A change of letter case alone in the category's own name is a rename, in one region or
        // in all.
        QTest::newRow("letter case only, own region")
            << "SHOES" << false << int(O::Renamed) << QStringList{"SHOES", "Bags", "Hats", "Shoes", "Coats"};
        QTest::newRow("letter case only, all regions")
            << "sHoes" << true << int(O::Renamed) << QStringList{"sHoes", "Bags", "Hats", "sHoes", "Coats"};
        // "hats" differs from Hats (13) only in letter case, so it counts as a name already in
        // use.
        QTest::newRow("letter case of another category") << "hats" << true << int(O::NotUnique) << before;
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allRegions);
        QFETCH(int, outcome);
        // The arguments are the category id, the name as read, the typed text and whether all
        // regions are renamed.
        QCOMPARE(int(categories::renameCategory(conn(), 11, QStringLiteral("Shoes"), typed, allRegions)), outcome);
        QTEST(column(QStringLiteral("SELECT category_name FROM jos_vm_category ORDER BY category_id")), "names");
    }

    // A name the column cannot hold is refused with the field's caption
    // before anything is sent, whatever the server's mode; an emoji only
    // where the column is utf8mb3.
    void nameRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // Far longer than the name column holds, so it is refused on every server.
        QTest::newRow("300 characters") << QString(300, QLatin1Char('x')) << true;
        // Refused only where testdb::shopLike() is true, the case the comment above ties to
        // utf8mb3 columns.
        QTest::newRow("an emoji") << QString::fromUtf8("Shoes \xF0\x9F\x91\x9F") << testdb::shopLike();
    }
    void nameRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // With an empty sql_mode the server would cut or replace rather than fail, so any refusal
        // must come before anything is sent.
        conn().execute(QStringLiteral("SET SESSION sql_mode = ''")); // a server that would cut and replace
        const QStringList before =
            column(QStringLiteral("SELECT category_name FROM jos_vm_category ORDER BY category_id"));
        QStringList writes;
        // Only writing statements are collected. Reads made for the check are allowed.
        conn().setStatementObserver([&writes](const QString &sql) {
            if (!Connection::isReadOnlyStatement(sql))
                writes << sql;
        });
        QString renameRefusal;
        QString addRefusal;
        try {
            // The rename and the add are each tried whatever the other did, so both captions are
            // checked.
            categories::renameCategory(conn(), 12, QStringLiteral("Bags"), typed, true);
        } catch (const kzo::db::DbError &e) {
            renameRefusal = e.message();
        }
        try {
            categories::addCategory(conn(), typed, 1);
        } catch (const kzo::db::DbError &e) {
            addRefusal = e.message();
        }
        conn().setStatementObserver({});
        if (!refused) {
            QVERIFY(renameRefusal.isEmpty() && addRefusal.isEmpty());
            return;
        }
        QVERIFY2(renameRefusal.startsWith(QStringLiteral("\"New Name\"")), qPrintable(renameRefusal));
        QVERIFY2(addRefusal.startsWith(QStringLiteral("\"New category name\"")), qPrintable(addRefusal));
        // Neither call sent a single writing statement.
        QCOMPARE(writes, QStringList{});
        QCOMPARE(column(QStringLiteral("SELECT category_name FROM jos_vm_category ORDER BY category_id")), before);
    }

    // Edit Description keeps the category selected, whatever the dialog did,
    // so Add/Remove still has it as the current category.
    void selectionSurvivesEditDescription_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancelled") << false;
        QTest::newRow("renamed") << true;
    }
    void selectionSurvivesEditDescription()
    {
        QFETCH(bool, save);
        auto f = openScreen();
        // Bags is both the current row and the only selected row before Edit Description opens.
        testui::child<QTableView>(f, "CategoryView")
            ->setCurrentIndex(testui::child<QTableView>(f, "CategoryView")->model()->index(1, 0)); // Bags
        selectRows(testui::child<QTableView>(f, "CategoryView"), {1});
        // The handler either cancels, or renames to "Purses" and saves, and returns the dialog's
        // result.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgEditCategory *>(d);
                              if (!save) {
                                  testui::child<kzo::ThemedButton>(dlg, "btnCancel")->click();
                                  return dlg->result();
                              }
                              testui::child<QLineEdit>(dlg, "CategoryEdit")->setText(QStringLiteral("Purses"));
                              testui::child<kzo::ThemedButton>(dlg, "btnSave")->click();
                              return dlg->result();
                          }));
        testui::child<kzo::ThemedButton>(f, "cxButton1")->click();
        // Bags (12) is still the only selected category afterwards.
        QCOMPARE(f->selectedCategoryIds(), QList<int>{12});
        bool deleteEnabled = false;
        QString current;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgAddRemoveCategory *>(d);
                              deleteEnabled = testui::child<kzo::ThemedButton>(dlg, "btnDelete")->isEnabled();
                              current = testui::child<QLabel>(dlg, "lblCurrent")->text();
                              // The handler only reads the dialog's state and returns 2 without
                              // pressing anything.
                              return 2;
                          }));
        testui::child<kzo::ThemedButton>(f, "btnAddRemove")->click();
        QVERIFY(deleteEnabled);
        // The dialog's current-category label shows the new name after a save, or the old one
        // after a cancel.
        QCOMPARE(current, save ? QStringLiteral("Purses") : QStringLiteral("Bags"));
        QVERIFY(m_messages.isEmpty());
    }

    // A category name with markup shows as typed in both dialogs.
    void namesShowAsPlainText()
    {
        // The name holds tags and an entity, which would change if it were shown as rich text.
        const QString name = QStringLiteral("<i>Ital</i> &amp; <b>Bold</b>");
        m_shop->run(QStringLiteral("UPDATE jos_vm_category SET category_name = '%1' WHERE category_id = 12").arg(name));
        auto f = openScreen();
        testui::child<QTableView>(f, "CategoryView")
            ->setCurrentIndex(testui::child<QTableView>(f, "CategoryView")->model()->index(1, 0));
        selectRows(testui::child<QTableView>(f, "CategoryView"), {1});
        QStringList shown;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              // Each dialog has one of the two labels: "oldname" in the edit
                              // dialog, "lblCurrent" in the add/remove one. A missing label is
                              // skipped, and each text is recorded with whether its format is
                              // plain.
                              for (QLabel *l : {d->findChild<QLabel *>(QStringLiteral("oldname")),
                                                d->findChild<QLabel *>(QStringLiteral("lblCurrent"))})
                                  if (l)
                                      shown << l->text()
                                              + (l->textFormat() == Qt::PlainText ? QStringLiteral(" plain")
                                                                                  : QStringLiteral(" rich?"));
                              return 2;
                          }));
        testui::child<kzo::ThemedButton>(f, "cxButton1")->click();
        testui::child<kzo::ThemedButton>(f, "btnAddRemove")->click();
        // Both dialogs show the name exactly as stored, and both as plain text.
        QCOMPARE(shown, (QStringList{name + " plain", name + " plain"}));
    }

    void renameDialog()
    {
        // Edit Description with one category selected opens the dialog on it.
        auto f = openScreen();
        // With two categories selected no dialog opens, only the OneAtATime message.
        selectRows(testui::child<QTableView>(f, "CategoryView"), {0, 1});
        testui::child<kzo::ThemedButton>(f, "cxButton1")->click();
        QCOMPARE(m_messages, QStringList{categories::Text::OneAtATime});
        selectRows(testui::child<QTableView>(f, "CategoryView"), {0});
        bool uniqueShown = false;
        // The dialog must open on "Shoes" with all regions checked, or the handler returns 0
        // untouched. "Coats" exists in region 2, so the first Save shows lblUnique and keeps the
        // dialog open. Unchecked, " Sneakers " then renames only 11, trimmed, while 21 stays
        // "Shoes".
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgEditCategory *>(d);
                              if (testui::child<QLabel>(dlg, "oldname")->text() != QLatin1String("Shoes")
                                  || !testui::child<QCheckBox>(dlg, "chkAllRegions")->isChecked())
                                  return 0;
                              testui::child<QLineEdit>(dlg, "CategoryEdit")->setText(QStringLiteral("Coats"));
                              testui::child<kzo::ThemedButton>(dlg, "btnSave")->click();
                              uniqueShown = !testui::child<QLabel>(dlg, "lblUnique")->isHidden() && dlg->result() == 0;
                              testui::child<QCheckBox>(dlg, "chkAllRegions")->setChecked(false);
                              testui::child<QLineEdit>(dlg, "CategoryEdit")->setText(QStringLiteral(" Sneakers "));
                              testui::child<kzo::ThemedButton>(dlg, "btnSave")->click();
                              return dlg->result();
                          }));
        testui::child<kzo::ThemedButton>(f, "cxButton1")->click();
        QVERIFY(uniqueShown);
        QCOMPARE(column(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE category_id IN (11, 21) ORDER "
                                       "BY category_id")),
                 (QStringList{"Sneakers", "Shoes"}));
        QCOMPARE(f->categoryList()->asString(QStringLiteral("category_name")).isEmpty(), false);
        // The category filter is read again with the new name. It sits above index 0, the empty
        // entry.
        QVERIFY(testui::child<QComboBox>(f, "CategoryFilter")->findText(QStringLiteral("Sneakers")) > 0);
    }

    // Two people: the rename writes the category opened only while it holds
    // the name read, and its namesakes only with it; otherwise nothing is
    // written, the message names the name now, and the dialog stands on it
    // with the typing kept, so that a second Save renames it.
    void renameWhileAnotherChangesIt_data()
    {
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<QString>("other"); // what another program does meanwhile
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after");      // all categories by id after the first Save
        QTest::addColumn<QStringList>("afterAgain"); // and after a second Save

        // %1 is the name the category holds now, which the message reports.
        const QString renamed = QStringLiteral("Someone else renamed this category meanwhile: it is now called "
                                               "\"%1\". Nothing has been saved; save again to store your name over "
                                               "it.");
        const QString byA = QStringLiteral("UPDATE jos_vm_category SET category_name = 'Shoes-by-A' WHERE "
                                           "category_id = 11");
        // The first Save is refused. The dialog then stands on "Shoes-by-A", so the second Save
        // renames 11 to "Shoes-by-B", while region 2's 21, still "Shoes", is not a namesake of the
        // new name and stays.
        QTest::newRow("renamed, all regions") << true << byA << renamed.arg(QStringLiteral("Shoes-by-A"))
                                              << QStringList{"Shoes-by-A", "Bags", "Hats", "Shoes", "Coats"}
                                              << QStringList{"Shoes-by-B", "Bags", "Hats", "Shoes", "Coats"};
        QTest::newRow("renamed, own region") << false << byA << renamed.arg(QStringLiteral("Shoes-by-A"))
                                             << QStringList{"Shoes-by-A", "Bags", "Hats", "Shoes", "Coats"}
                                             << QStringList{"Shoes-by-B", "Bags", "Hats", "Shoes", "Coats"};
        // A change of letter case alone by another person counts as a rename, so the first Save is
        // refused here too.
        QTest::newRow("letter case changed, all regions")
            << true << "UPDATE jos_vm_category SET category_name = 'shoes' WHERE category_id = 11"
            << renamed.arg(QStringLiteral("shoes")) << QStringList{"shoes", "Bags", "Hats", "Shoes", "Coats"}
            << QStringList{"Shoes-by-B", "Bags", "Hats", "Shoes", "Coats"};
        // With the row gone nothing can be written. The second Save gives the deletion message
        // again, and the dialog keeps showing "Shoes".
        QTest::newRow("deleted") << true << "DELETE FROM jos_vm_category WHERE category_id = 11"
                                 << "This category was deleted by someone else meanwhile; nothing has been saved."
                                 << QStringList{"Bags", "Hats", "Shoes", "Coats"}
                                 << QStringList{"Bags", "Hats", "Shoes", "Coats"};
        // Only 21 was changed meanwhile, so 11 is renamed at once without a message, and 21 keeps
        // the other person's name.
        QTest::newRow("a namesake renamed, all regions")
            << true << "UPDATE jos_vm_category SET category_name = 'Shoes-by-A' WHERE category_id = 21"
            << "" << QStringList{"Shoes-by-B", "Bags", "Hats", "Shoes-by-A", "Coats"}
            << QStringList{"Shoes-by-B", "Bags", "Hats", "Shoes-by-A", "Coats"};
    }
    void renameWhileAnotherChangesIt()
    {
        QFETCH(bool, allRegions);
        QFETCH(QString, other);
        QFETCH(QString, refusal);
        auto f = showScreen();
        QVERIFY(f);
        clickRow(testui::child<QTableView>(f, "CategoryView"), 0); // Shoes (11)
        QStringList after;
        QString oldShown;
        QString typedShown;
        int resultFirst = -1;
        onDialog([&](QDialog *d) {
            // The box is clicked only when its state differs from the row's choice.
            if (testui::child<QCheckBox>(d, "chkAllRegions")->isChecked() != allRegions)
                click(testui::child<QCheckBox>(d, "chkAllRegions"));
            typeOver(testui::child<QLineEdit>(d, "CategoryEdit"), QStringLiteral("Shoes-by-B"));
            // Runs on the shop's second connection, after the name is typed and before Save.
            m_shop->conn().execute(other); // between the read and the save
            click(testui::child<kzo::ThemedButton>(d, "btnSave"));
            resultFirst = d->result();
            after = names();
            oldShown = testui::child<QLabel>(d, "oldname")->text();
            typedShown = testui::child<QLineEdit>(d, "CategoryEdit")->text();
            // A result of 0 means the dialog is still open, so Save is pressed a second time. If
            // it is still open after that, Cancel closes it.
            if (d->result() == 0)
                click(testui::child<kzo::ThemedButton>(d, "btnSave"));
            if (d->result() == 0)
                click(testui::child<kzo::ThemedButton>(d, "btnCancel"));
        });
        click(testui::child<kzo::ThemedButton>(f, "cxButton1"));
        QTEST(after, "after");
        if (refusal.isEmpty()) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            // Without a refusal the first Save was accepted, so the handler never saved again.
            QCOMPARE(resultFirst, 1);
            return;
        }
        QCOMPARE(m_messages.value(0), refusal);
        QCOMPARE(resultFirst, 0);
        QCOMPARE(typedShown, QStringLiteral("Shoes-by-B"));
        const bool gone = other.startsWith(QLatin1String("DELETE"));
        // After a refusal the old-name label shows the category's name now, the first of the names
        // read after the first Save. A deleted category keeps "Shoes".
        QCOMPARE(oldShown, gone ? QStringLiteral("Shoes") : after.first());
        QCOMPARE(m_messages.size(), gone ? 2 : 1); // deleted: the second Save says so again
        QTEST(names(), "afterAgain");
    }

    // A name that differs from one the list has only in letter case is that
    // name: adding it is refused as the exact name is, and so is renaming
    // another category to it, whatever the column's collation.
    void caseOnlyDuplicatesRefused_data()
    {
        // Every case is run twice, once with the column's own collation and once with its binary
        // one.
        QTest::addColumn<bool>("binaryColumn"); // the column compares letter case
        QTest::addColumn<bool>("add");          // the add dialog, else the rename dialog on Shoes
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        for (bool binary : {false, true}) {
            const QByteArray collation = binary ? " (column compares letter case)" : "";
            QTest::newRow("add, other letter case" + collation) << binary << true << "bags" << true;
            QTest::newRow("add, upper case with blanks" + collation) << binary << true << " BAGS " << true;
            // "coats" is only in region 2's list, so adding it to region 1 is allowed.
            QTest::newRow("add, another region's name" + collation) << binary << true << "coats" << false;
            QTest::newRow("rename, other letter case" + collation) << binary << false << "hats" << true;
            // Renaming to another region's name is refused, as renames check every region.
            QTest::newRow("rename, another region's name" + collation) << binary << false << "COATS" << true;
            QTest::newRow("rename, own letter case" + collation) << binary << false << "SHOES" << false;
        }
    }
    void caseOnlyDuplicatesRefused()
    {
        QFETCH(bool, binaryColumn);
        QFETCH(bool, add);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        if (binaryColumn) {
            // The column keeps its character set and only gets that set's _bin collation, so only
            // the comparison of letter case changes.
            const QString charset =
                m_shop
                    ->scalar(QStringLiteral("SELECT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE "
                                            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'jos_vm_category' AND "
                                            "COLUMN_NAME = 'category_name'"))
                    .toString();
            m_shop->run(QStringLiteral("ALTER TABLE jos_vm_category MODIFY category_name VARCHAR(128) CHARACTER SET "
                                       "%1 COLLATE %1_bin NOT NULL DEFAULT ''")
                            .arg(charset));
            conn().schema().forget();
        }
        const QStringList before = names();
        auto f = showScreen();
        QVERIFY(f);
        clickRow(testui::child<QTableView>(f, "CategoryView"), 0); // Shoes (11)
        bool uniqueShown = false;
        int result = -1;
        onDialog([&](QDialog *d) {
            typeOver(testui::child<QLineEdit>(d, "CategoryEdit"), typed);
            // The add dialog saves with btnAdd and the rename dialog with btnSave.
            click(testui::child<kzo::ThemedButton>(d, add ? "btnAdd" : "btnSave"));
            result = d->result();
            if (!add)
                uniqueShown = testui::child<QLabel>(d, "lblUnique")->isVisible();
            if (d->result() == 0)
                click(testui::child<kzo::ThemedButton>(d, "btnCancel"));
        });
        click(testui::child<kzo::ThemedButton>(f, add ? "btnAddRemove" : "cxButton1"));
        if (refused) {
            QCOMPARE(result, 0);
            // An add is refused with a message. A rename is refused by showing lblUnique, without
            // a message.
            QCOMPARE(m_messages, add ? QStringList{"That category already exists"} : QStringList{});
            QVERIFY(add || uniqueShown);
            QCOMPARE(names(), before);
            return;
        }
        QCOMPARE(result, 1);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QStringList expected = before;
        // An added name comes last in id order and trimmed. The anchored pattern replaces only
        // names that are exactly "Shoes", 11 and 21.
        if (add)
            expected << typed.trimmed();
        else
            expected.replaceInStrings(QRegularExpression(QStringLiteral("^Shoes$")), typed); // in all regions
        QCOMPARE(names(), expected);
    }

    // ---- Add and delete

    void addAtTheEnd()
    {
        // Region 1 then holds seven categories with orders 1 to 7, so the next one added should
        // come after them.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_category (category_name, list_order, country_id) VALUES "
                                   "('d', 4, 1), ('e', 5, 1), ('f', 6, 1), ('g', 7, 1)"));
        int id = 0;
        QCOMPARE(categories::addCategory(conn(), QStringLiteral("  Gloves "), 1, &id), categories::AddOutcome::Added);
        QSqlQuery q =
            m_shop->conn().exec(QStringLiteral("SELECT category_name, list_order, country_id, category_publish, "
                                               "vendor_id FROM jos_vm_category WHERE category_id = %1")
                                    .arg(id));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Gloves"));
        // Gloves gets order 8, after the seven others.
        QCOMPARE(q.value(1).toInt(), 8);
        QCOMPARE(q.value(2).toInt(), 1);
        // The new row gets "Y" as its publish value and 1 as its vendor.
        QCOMPARE(q.value(3).toString(), QStringLiteral("Y"));
        QCOMPARE(q.value(4).toInt(), 1);

        // Refused only by the region's own list, letter case aside.
        QCOMPARE(categories::addCategory(conn(), QStringLiteral("Bags"), 1), categories::AddOutcome::Exists);
        QCOMPARE(categories::addCategory(conn(), QStringLiteral(" "), 1), categories::AddOutcome::Empty);
        QCOMPARE(categories::addCategory(conn(), QStringLiteral("Coats"), 1), categories::AddOutcome::Added);
        QCOMPARE(categories::addCategory(conn(), QStringLiteral("bags"), 1), categories::AddOutcome::Exists);
        // "%1", "%2" and the quotes are stored as typed. In region 2, after 21 and 22, the new
        // category gets order 3.
        QCOMPARE(categories::addCategory(conn(), QStringLiteral("50%1 %2 'off'"), 2, &id),
                 categories::AddOutcome::Added);
        QCOMPARE(m_shop
                     ->scalar(QStringLiteral("SELECT CONCAT(category_name, '|', country_id, '|', list_order) FROM "
                                             "jos_vm_category WHERE category_id = %1")
                                  .arg(id))
                     .toString(),
                 QStringLiteral("50%1 %2 'off'|2|3"));
    }

    // The deletion moves links, drops duplicates and removes the category in a fixed number of
    // statements, batched as in the assignment.
    void deleteWithReplacement()
    {
        // A-1 (101) is in Shoes and Bags: one link to Bags stays; B-2 moves to Bags.
        m_shop->run(
            QStringLiteral("INSERT INTO jos_vm_product_category_xref (product_id, category_id) VALUES (102, 11)"));
        const qint64 exchanges = conn().exchanges();
        const QStringList sent = statementsOf([&] { categories::deleteCategory(conn(), 11, 12); });
        QCOMPARE(sent.size(), testdb::shopLike() ? 4 : 3);
        QCOMPARE(conn().exchanges() - exchanges, testdb::shopLike() ? 2 : 1);
        // 101 had both 11 and 12, so it keeps a single link to 12. 102 moves from 11 to 12 beside
        // its 13, and 201 is not touched.
        QCOMPARE(links(101), (QStringList{"12", "22"}));
        QCOMPARE(links(102), (QStringList{"12", "13"}));
        QCOMPARE(links(201), QStringList{"21"});
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_id = 11")).toInt(),
                 0);
    }

    void deleteFailureLosesNoLink()
    {
        // Condition "1" makes the trigger refuse every deletion of a category row, so the
        // statement that removes Shoes always fails.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_category"), QStringLiteral("DELETE"), QStringLiteral("1"));
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, categories::deleteCategory(conn(), 11, 13));
        // The links moved before the refused statement are not left behind: 101 still has 11, 12
        // and 22.
        QCOMPARE(links(101), (QStringList{"11", "12", "22"}));
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_id = 11")).toInt(),
                 1);
    }

    // A deletion cut by the lost connection at any of its statements or at
    // its commit, its session ended from a second connection or by the
    // server with its own word: nothing is said at once (the main window
    // tells of the loss); once connected again the user is told once where
    // the links are and whether the category is still there, as read back.
    // B-2 is linked to both categories, so each of the deletion's statements
    // has a row to write.
    void deleteCutShortSaysWhatIsLeft_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("cut"); // "killed", "ended" (by the server's word) or "commit"
        QTest::addColumn<QString>("heldTable");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("told"); // after the first sentence
        QTest::addColumn<QString>("shoesHatsThere");
        // In the messages, Shoes is 11 and Hats is 13. In the fixture plus B-2's extra link, Shoes
        // has two products and Hats one.
        const QString untouched = QStringLiteral("The category \"Shoes\" is still there with 2 products linked to it; "
                                                 "\"Hats\" has 1 product. Delete it again to move the rest and "
                                                 "remove it.");
        const QString partly = QStringLiteral("The category \"Shoes\" is still there with 1 product linked to it; "
                                              "\"Hats\" has 1 product. Delete it again to move the rest and "
                                              "remove it.");
        const QString empty = QStringLiteral("All its products are linked to \"Hats\" now (2 products); the "
                                             "category \"Shoes\" itself is still there, empty. Delete it again to "
                                             "remove it.");
        const QString whole =
            QStringLiteral("The deletion was written whole: \"Shoes\" is gone and \"Hats\" now has 2 products.");
        const QString links = QStringLiteral("jos_vm_product_category_xref");
        const QString cats = QStringLiteral("jos_vm_category");
        // Each cut names the table, statement and timing of the statement held on the server, with
        // the message and counts expected on MyISAM tables.
        struct Cut
        {
            const char *name;
            QString table, timing, when, myisamTold, myisamLeft;
        };
        // The counts are Shoes' links, Hats' links and Shoes' rows. Example: once the moving
        // UPDATE has run, both products are linked to Hats and Shoes still exists, giving "0 2 1".
        const QList<Cut> cuts{
            {"links of both removed, before", links, "DELETE", "BEFORE", untouched, "2 1 1"},
            {"links of both removed, after", links, "DELETE", "AFTER", partly, "1 1 1"},
            {"links moved, before", links, "UPDATE", "BEFORE", partly, "1 1 1"},
            {"links moved, after", links, "UPDATE", "AFTER", empty, "0 2 1"},
            {"category row deleted, before", cats, "DELETE", "BEFORE", empty, "0 2 1"},
            {"category row deleted, after", cats, "DELETE", "AFTER", whole, "0 2 0"},
        };
        for (const char *cut : {"killed", "ended"}) {
            for (const Cut &c : cuts) {
                QTest::addRow("tables that keep each statement, %s: %s", cut, c.name)
                    << "MyISAM" << cut << c.table << c.timing << c.when << c.myisamTold << c.myisamLeft;
                // On InnoDB the transaction is taken back whatever the cut, so the shop is always
                // as before: "2 1 1".
                QTest::addRow("transactional tables, %s: %s", cut, c.name)
                    << "InnoDB" << cut << c.table << c.timing << c.when << untouched << "2 1 1";
            }
        }
        // The session ends at the commit, with no statement held.
        QTest::newRow("transactional tables: commit")
            << "InnoDB"
            << "commit" << QString() << QString() << QString() << untouched << "2 1 1";
    }
    void deleteCutShortSaysWhatIsLeft()
    {
        QFETCH(QString, engine);
        QFETCH(QString, cut);
        QFETCH(QString, heldTable);
        QFETCH(QString, timing);
        QFETCH(QString, when);
        QFETCH(QString, told);
        QFETCH(QString, shoesHatsThere);
        // Both tables get the row's engine, and B-2 gets a second link, to Shoes.
        m_shop->run(
            QStringLiteral("ALTER TABLE jos_vm_category ENGINE=%1; ALTER TABLE jos_vm_product_category_xref ENGINE=%1; "
                           "INSERT INTO jos_vm_product_category_xref (product_id, category_id) VALUES (102, 11)")
                .arg(engine));
        // forget() makes the connection read the changed engines before the screen opens.
        conn().schema().forget();
        auto f = openScreen();
        f->resize(1200, 700);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto *view = testui::child<QTableView>(f, "CategoryView");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center()); // Shoes
        QString afterCut;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgAddRemoveCategory *>(d);
                              dlg->show();
                              auto *replacement = testui::child<QComboBox>(dlg, "NewCategory");
                              // The replacement is typed into the combo box, as a user would
                              // choose it.
                              replacement->setFocus();
                              QTest::keyClicks(replacement, QStringLiteral("Hats"));
                              auto *del = testui::child<kzo::ThemedButton>(dlg, "btnDelete");
                              if (cut == QLatin1String("ended"))
                                  testcut::clickEndedAtStatement(*m_shop, del, heldTable, timing, when);
                              else
                                  [&] {
                                      QVERIFY(
                                          cut == QLatin1String("commit")
                                              ? testcut::clickCutAtCommit(*m_shop, conn(), del)
                                              : testcut::clickCutShort(*m_shop, conn(), del, heldTable, timing, when));
                                  }();
                              // Taken right after the cut: nothing may have been said yet.
                              afterCut = m_messages.join(QLatin1Char('|'));
                              conn().open(); // as the main window does at the next action
                              // QTRY_COMPARE waits until the report arrives after the reconnect.
                              // It is wrapped for the same reason as the QVERIFY above.
                              [&] { QTRY_COMPARE(m_messages.size(), 1); }();
                              afterCut += QString::number(dlg->result());
                              return 2;
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnAddRemove"), Qt::LeftButton);
        // No message before the reconnect, and a result of 0, so the dialog was still open.
        QCOMPARE(afterCut, QStringLiteral("0")); // nothing said before, still open after
        // Read back in the same order as the rows: Shoes' links, Hats' links, Shoes' rows.
        const QString left =
            m_shop
                ->scalar(QStringLiteral(
                    "SELECT CONCAT_WS(' ', (SELECT COUNT(*) FROM jos_vm_product_category_xref WHERE category_id = "
                    "11), (SELECT COUNT(*) FROM jos_vm_product_category_xref WHERE category_id = 13), (SELECT "
                    "COUNT(*) FROM jos_vm_category WHERE category_id = 11))"))
                .toString();
        // A commit the server had begun when the session ended may have gone
        // through: then the message says so.
        if (cut == QLatin1String("commit") && left == QLatin1String("0 2 0")) {
            told = QStringLiteral("The deletion was written whole: \"Shoes\" is gone and \"Hats\" now has 2 products.");
            shoesHatsThere = left;
        }
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The connection to the database server was lost while the "
                                            "category \"Shoes\" was being deleted. ")
                             + told});
        QCOMPARE(left, shoesHatsThere);
    }

    // A deletion the shop database refuses at any of its statements,
    // whichever tables roll back: one message, in words, of where the links
    // are and that the category is still there, as read back, the server's
    // text as a detail; the dialog stays open.
    void deleteRefusedSaysWhatIsLeft_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("timing");
        for (const char *engine : {"MyISAM", "InnoDB"}) {
            QTest::addRow("%s: links of both removed", engine) << engine << "jos_vm_product_category_xref"
                                                               << "DELETE";
            QTest::addRow("%s: links moved", engine) << engine << "jos_vm_product_category_xref"
                                                     << "UPDATE";
            QTest::addRow("%s: category row deleted", engine) << engine << "jos_vm_category"
                                                              << "DELETE";
        }
    }
    void deleteRefusedSaysWhatIsLeft()
    {
        QFETCH(QString, engine);
        QFETCH(QString, refusing);
        QFETCH(QString, timing);
        m_shop->run(
            QStringLiteral("ALTER TABLE jos_vm_category ENGINE=%1; ALTER TABLE jos_vm_product_category_xref ENGINE=%1; "
                           "INSERT INTO jos_vm_product_category_xref (product_id, category_id) VALUES (102, 11)")
                .arg(engine));
        conn().schema().forget();
        // Condition "1" makes every statement of this kind on that table fail.
        m_shop->addFailingTrigger(refusing, timing, QStringLiteral("1"));
        auto f = showScreen();
        QVERIFY(f);
        clickRow(testui::child<QTableView>(f, "CategoryView"), 0); // Shoes
        int afterRefusal = -1;
        onDialog([&](QDialog *d) {
            auto *replacement = testui::child<QComboBox>(d, "NewCategory");
            replacement->setFocus();
            QTest::keyClicks(replacement, QStringLiteral("Hats"));
            QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnDelete"), Qt::LeftButton);
            afterRefusal = d->result();
            // The dialog is still open after the refusal, so Cancel closes it.
            QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnCancel"), Qt::LeftButton);
        });
        click(testui::child<kzo::ThemedButton>(f, "btnAddRemove"));
        QCOMPARE(afterRefusal, 0);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The shop database refused the deletion of the category \"Shoes\". The "
                                            "category \"Shoes\" is still there with 2 products linked to it; \"Hats\" "
                                            "has 1 product.\r(The shop database said: refused by trigger)")});
        // On either engine, every link and the category row are back as before the deletion.
        QCOMPARE(links(101), (QStringList{"11", "12", "22"}));
        QCOMPARE(links(102), (QStringList{"11", "13"}));
        QCOMPARE(m_shop->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_id = 11")).toInt(),
                 1);
    }

    void addRemoveDialog()
    {
        // Shoes is the current category when Add/Remove opens.
        auto f = openScreen();
        testui::child<QTableView>(f, "CategoryView")
            ->setCurrentIndex(testui::child<QTableView>(f, "CategoryView")->model()->index(0, 0)); // Shoes
        QStringList seen;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                auto *dlg = static_cast<TdlgAddRemoveCategory *>(d);
                seen << testui::child<QLabel>(dlg, "lblCurrent")->text();
                // With no replacement chosen, Delete only shows ChooseReplacement.
                testui::child<kzo::ThemedButton>(dlg, "btnDelete")->click(); // no replacement chosen
                testui::child<QComboBox>(dlg, "NewCategory")
                    ->setCurrentIndex(testui::child<QComboBox>(dlg, "NewCategory")->findText(QStringLiteral("Shoes")));
                // Choosing the category itself as its replacement is refused with SameReplacement.
                testui::child<kzo::ThemedButton>(dlg, "btnDelete")->click(); // the same category
                testui::child<QComboBox>(dlg, "NewCategory")
                    ->setCurrentIndex(testui::child<QComboBox>(dlg, "NewCategory")->findText(QStringLiteral("Hats")));
                testui::child<kzo::ThemedButton>(dlg, "btnDelete")->click();
                seen << QString::number(testui::child<QComboBox>(dlg, "NewCategory")->count())
                     << QString::number(dlg->result());
                return 2;
            }));
        testui::child<kzo::ThemedButton>(f, "btnAddRemove")->click();
        // The dialog shows Shoes, has 3 entries after reading its list again, and stays open with
        // result 0.
        QCOMPARE(seen, (QStringList{"Shoes", "3", "0"})); // stays open, the list read again
        QCOMPARE(m_messages, (QStringList{categories::Text::ChooseReplacement, categories::Text::SameReplacement}));
        // The Hats replacement moved 101's link from 11 to 13 and removed Shoes.
        QCOMPARE(links(101), (QStringList{"12", "13", "22"}));
        QCOMPARE(f->categoryList()->recordCount(), 2);

        qint64 added = 0;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgAddRemoveCategory *>(d);
                              testui::child<QLineEdit>(dlg, "CategoryEdit")->setText(QStringLiteral("Scarves"));
                              // The exchange count is taken just before Add, so the comparison
                              // covers only the add and the reread that follows it.
                              added = conn().exchanges();
                              testui::child<kzo::ThemedButton>(dlg, "btnAdd")->click();
                              return dlg->result();
                          }));
        testui::child<kzo::ThemedButton>(f, "btnAddRemove")->click();
        // The add, then the screen's lists read again together.
        QCOMPARE(conn().exchanges() - added, qint64(2));
        QCOMPARE(f->categoryList()->recordCount(), 3);
        // The new category gets order 3, after the two categories the deletion left in the list.
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT list_order FROM jos_vm_category WHERE category_name = 'Scarves'"))
                .toInt(),
            3);
    }
};

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
