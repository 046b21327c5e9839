// User administration against a small shop: the role table, the region
// comma lists, blocking, new accounts, the sender address, the search, the
// role gates, unique log-in names, typed text checked before it is written,
// two programs editing one account, and a new account that logs in with its
// password and regions.
#include "backoffice/screens.h"
#include "backoffice/useraccounts.h"
#include "backoffice/users.h"
#include "common/contrast.h"
#include "common/gridtyping.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "platform/taborder.h"
#include "shell/dialogs.h"
#include "shell/editions.h"
#include "shell/login.h"
#include "shell/maindata.h"
#include "shell/passworddialog.h"
#include "shell/regions.h"
#include "shell/session.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace ua = useraccounts;

namespace {

// Regions 1-4, numbered so that their number order (Cyprus, Austria,
// Belgium, Denmark) differs from their id and name order. The admin (1)
// has a sender address; anna shops in 2 and views 3 and 9 (9 is no region);
// bert has NULL lists and is blocked; carl has no sender address.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name, country_nummer) VALUES
  (1, 'Austria', 20), (2, 'Belgium', 30), (3, 'Cyprus', 10), (4, 'Denmark', 40);
INSERT INTO jos_users (id, name, username, email, password, usertype, block, `function`, params, country_id,
                       more_country, view_country, opties) VALUES
  (1, 'Ada Admin', 'admin', 'admin@example.com', '', 'Super Administrator', '0', 'Shop Administrator', ' ', 0, '0', '0', '0100000000'),
  (2, 'Anna O''Brien', 'anna', 'anna@example.com', '', 'Registered', '0', 'Shopper', ' ', 1, '2', '3,9', '0100000000'),
  (3, 'Bert Blocked', 'bert', 'bert@example.com', '', 'Registered', '1', 'Viewer', ' ', 1, NULL, NULL, '0100000000'),
  (4, 'Carl 100%', 'carl', 'carl@example.com', '', 'Registered', '0', 'Manager', ' ', 2, '0', '0', '0100000000');
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, address_type_name, company, user_email) VALUES
  ('a1', 1, 'BT', '-default-', 'Admin Co', 'admin@example.com'),
  ('a2', 2, 'BT', '-default-', 'Anna Co', 'anna@example.com'),
  ('a3', 3, 'BT', '-default-', 'Bert Co', 'bert@example.com'),
  ('s4', 4, 'ST', 'Warehouse', 'Carl Delivery', '');
)SQL";

} // namespace

// Qt Test case for the users screen. Each test slot gets a freshly built shop, loaded with
// kFixture by init(). The helpers below open the screen, move the shared account cursor, and drive
// the grids the way a user would. Any message the screen shows that a test does not clear fails
// that test in cleanup().
class TestUsers : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    enum Action {
        // The things staleEditsNeverOverwrite can do to anna. They travel through the data table
        // as an int column and are cast back with Action(action) in the switch.
        TickDenmark,
        RenameFull,
        Block,
        SenderCompany
    };

    // The screen under test. cleanup() resets it before m_session, because it is built from
    // *m_session. Each openScreen call replaces any earlier screen.
    std::unique_ptr<TfrmUsers> m_screen;

    // Logs the given account in, sets the session's edition and region, and only then builds and
    // initializes the screen. The defaults are the edition string shown and region 2.
    void openScreen(const QString &loggedIn, const QString &edition = QStringLiteral("broltoshop"), int region = 2)
    {
        // The logged-in account decides which buttons the screen offers (see roleGates), so it is
        // set before the screen is constructed.
        testshell::openUser(*m_data, loggedIn);
        // qorshopCaptions shows that the edition changes the screen's captions, so it has to be
        // set before Initialize.
        m_session->setEdition(edition);
        m_session->setRegion(region);
        // The screen shares m_data, including the dbUsers dataset that focusUser moves.
        m_screen = std::make_unique<TfrmUsers>(*m_data, *m_session);
        // Opening reads the regions and the accounts; exchangesPerAction holds this to two
        // exchanges with the server.
        m_screen->Initialize();
    }
    // Moves the shared dbUsers cursor to the account with that exact log-in name. It returns false
    // when none matches, which is why every call is wrapped in QVERIFY. The screen's tick grid,
    // address grid and buttons follow this cursor.
    bool focusUser(const QString &username) { return m_data->dbUsers->locate(QStringLiteral("username"), username); }
    // One value from the test database, as text, for comparing stored columns.
    QString text(const QString &sql) { return scalar(sql).toString(); }
    // Lists the names of the RegionData rows whose "Edit" or "View" flag is true, in the table's
    // row order. ticksFollowTheFocusedUser shows that this order is region number order.
    QStringList ticks(const char *field)
    {
        QStringList names;
        // RegionData is the screen's in-memory table behind the further-regions grid. It is read
        // directly rather than through the view, so the result does not depend on the grid being
        // shown.
        kzo::db::MemTable &t = *m_screen->RegionData;
        // The flag is converted with Dataset::toBool, so whatever form the table stores it in is
        // read as true or false.
        for (int r = 0; r < t.recordCount(); ++r)
            if (kzo::db::Dataset::toBool(t.valueAt(r, t.fieldIndex(QString::fromLatin1(field)))))
                names << t.valueAt(r, t.fieldIndex(QStringLiteral("RegionName"))).toString();
        // Empty when nothing is ticked, including for an account whose lists are NULL.
        return names;
    }
    // Clicks a tick box of the further-regions grid as the user would.
    void tick(const QString &region, bool shopColumn)
    {
        // The model behind RegionGrid. Column 0 is the shop tick, column 1 the view-only tick, and
        // column 2 the region name that rows are matched on.
        QAbstractItemModel *m = testui::child<QTableView>(m_screen, "RegionGrid")->model();
        // Rows are searched by name because their order follows region numbers, not ids.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data().toString() == region) {
                // shopColumn picks the shop tick (column 0), otherwise the view-only tick (column
                // 1).
                const QModelIndex i = m->index(r, shopColumn ? 0 : 1);
                // The current state is read first so the call always flips the box. Calling tick
                // twice on the same box therefore clears what the first call set.
                const bool on = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                // setData with CheckStateRole is what a click on the box does. The screen writes
                // the lists at once, as the tests check the database straight after.
                QVERIFY(m->setData(i, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
                return;
            }
        // Reached only when no row has that region name, for example a misspelt region.
        QFAIL("no such region row");
    }
    // Types `typed` into the focused account's cell of `field` and commits
    // it, as Enter does; whether the grid took it.
    bool typeInto(const QString &field, const QString &typed)
    {
        // Edits through the grid's own model, so the screen's checks before writing run just as
        // they do for real typing.
        auto *model = testui::child<QTableView>(m_screen, "UserGrid")->model();
        const auto *dm = static_cast<kzo::db::DatasetModel *>(model);
        // The row is dbUsers' current record number, which assumes grid rows follow dataset order.
        // setData returns false when the screen refuses the text (taken name, too long, guarded
        // account, stale value).
        return model->setData(model->index(m_data->dbUsers->recNo(), dm->columnOfField(field)), typed);
    }
    // The sender address of the focused account.
    kzo::PropertyGrid *addressGrid() { return testui::child<kzo::PropertyGrid>(m_screen, "AddressGrid"); }
    // The text of the cell editor open in `view`, if any.
    QString openEditorText(QTableView *view)
    {
        // Lets queued events run first, so an editor the screen reopens after a refusal exists
        // before it is looked for.
        QCoreApplication::processEvents();
        // The first line edit under the view that would be visible is taken as the open cell
        // editor.
        for (QLineEdit *e : view->findChildren<QLineEdit *>())
            if (e->isVisibleTo(view))
                return e->text();
        // A marker that no real cell text in these tests equals. typedIntoTheGrid compares against
        // it to prove Escape closed the editor.
        return QStringLiteral("<no editor>");
    }
    // Answers the next password dialog with `password` and Save.
    void answerPasswordDialog(const QString &password)
    {
        // The answer is queued with a zero timeout before the click that opens the dialog. The
        // modal dialog runs its own event loop, and this timer fires inside it. Without it, the
        // click would wait for a dialog nobody answers.
        QTimer::singleShot(0, this, [password] {
            // The password dialog must be the active modal widget when the timer fires. Otherwise
            // the test fails here.
            auto *dlg = qobject_cast<TdlgPassword *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The password is typed into the dialog's text field and then its Save button is
            // clicked.
            testui::child<QLineEdit>(dlg, "cxTextEdit1")->setText(password);
            testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
        });
    }

private Q_SLOTS:
    // Runs before every test: a new shop named "usr" with the fixture rows, then a session with no
    // account logged in. Each test therefore starts from the same four accounts and four regions.
    void init()
    {
        setUpShop(QStringLiteral("usr"), QString::fromLatin1(kFixture));
        // From here on the screen's questions are collected in m_questions and answered from
        // m_answer, which newUserLogsInWithItsRegions reads and sets.
        recordQuestions();
        openSession(QString());
    }
    // Runs after every test. The screen is dropped before the session it was built from.
    void cleanup()
    {
        m_screen.reset();
        m_session.reset();
        // The messages are copied and checked only after tearDownShop. A failing QVERIFY2 returns
        // at once, so the shop is torn down in every case. A test that expects a message must
        // clear m_messages itself.
        const QStringList shown = m_messages;
        tearDownShop();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
    }

    // The sender address grid in the theme's grid styles: captions in
    // Header, the values on Odd, the selection in Selectie, each readable.
    void senderGridTakesTheTheme()
    {
        // The current theme is saved, and the scope guard puts it back even when a QCOMPARE below
        // returns early. Later tests therefore never see this theme.
        const kzo::TTheme saved = kzo::theme();
        const auto restore = qScopeGuard([&] { kzo::setTheme(saved); });
        kzo::setTheme(editions::buildTheme(QStringLiteral("tupashop")));
        openScreen(QStringLiteral("anna"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        kzo::PropertyGrid *grid = addressGrid();
        // The colours this test expects from the theme's Header, Odd and Selectie grid styles,
        // compared by their names.
        const QColor header(0x00, 0x42, 0x37), odd(0xFF, 0xD5, 0xD5), selectie(0xFF, 0x00, 0x00);
        // Cell 0,0 is a caption cell, so its background must be the Header colour.
        QCOMPARE(grid->item(0, 0)->background().color().name(), header.name());
        // Each foreground and background pair must reach a contrast ratio of at least 4.5, as
        // testui::contrast computes it.
        QVERIFY(testui::contrast(grid->item(0, 0)->foreground().color(), header) >= 4.5);
        // The company line's editor carries the value and selection colours in its palette: Base
        // for Odd and Highlight for Selectie.
        QWidget *editor = grid->editor(QStringLiteral("Address_company"));
        QVERIFY(editor);
        const QPalette p = editor->palette();
        QCOMPARE(p.color(QPalette::Base).name(), odd.name());
        QVERIFY(testui::contrast(p.color(QPalette::Text), odd) >= 4.5);
        QCOMPARE(p.color(QPalette::Highlight).name(), selectie.name());
        QVERIFY(testui::contrast(p.color(QPalette::HighlightedText), selectie) >= 4.5);
    }

    // Each row gives a role, the usertype stored before, and the usertype expected after the role
    // is picked. The last row's role leaves the usertype as it was, so "after" equals "before"
    // there.
    void roleSetsUserType_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("Shopper") << "Shopper"
                                 << "Administrator"
                                 << "Registered";
        QTest::newRow("Manager") << "Manager"
                                 << "Registered"
                                 << "Administrator";
        QTest::newRow("QOR Employee") << "QOR Employee"
                                      << "Registered"
                                      << "Administrator";
        QTest::newRow("QOR Management") << "QOR Management"
                                        << "Registered"
                                        << "Super Administrator";
        QTest::newRow("Warehouse Admin") << "Warehouse Admin"
                                         << "Administrator"
                                         << "Registered";
        QTest::newRow("Viewer") << "Viewer"
                                << "Super Administrator"
                                << "Registered";
        QTest::newRow("Shop Administrator") << "Shop Administrator"
                                            << "Registered"
                                            << "Super Administrator";
        QTest::newRow("Limited Shopper keeps it") << "Limited Shopper"
                                                  << "Administrator"
                                                  << "Administrator";
    }
    // Checks the mapping twice: once through ua::userTypeFor directly, then through the screen's
    // role pick on anna, reading both stored columns back.
    void roleSetsUserType()
    {
        QFETCH(QString, role);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(ua::userTypeFor(role, before), after);
        // Through the screen: "Change Usertype", then a pick in the role list.
        m_shop->run(QStringLiteral("UPDATE jos_users SET usertype = '%1' WHERE id = 2").arg(before));
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        auto *model = testui::child<QTableView>(m_screen, "UserGrid")->model();
        const auto *dm = static_cast<kzo::db::DatasetModel *>(model);
        const QModelIndex cell = model->index(m_data->dbUsers->recNo(), dm->columnOfField(QStringLiteral("function")));
        // The role cell cannot be edited until btnUserType is clicked.
        QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
        testui::child<kzo::ThemedButton>(m_screen, "btnUserType")->click();
        // After the click the cell can be edited.
        QVERIFY(model->flags(cell) & Qt::ItemIsEditable);
        // One pick in the role list writes the role.
        QVERIFY(model->setData(cell, role));
        // The pick closes the cell again, so each role change needs a fresh click on btnUserType.
        QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable)); // closed again
        // Both the role and the usertype derived from it are stored for id 2.
        QCOMPARE(text(QStringLiteral("SELECT `function` FROM jos_users WHERE id = 2")), role);
        QCOMPARE(text(QStringLiteral("SELECT usertype FROM jos_users WHERE id = 2")), after);
    }

    // Rows give the old comma list, the region ids shown in row order, the ids ticked, and the
    // list expected. For example, "unshown kept" starts from "9,2,12" with 1 and 2 shown and only
    // 1 ticked. The unshown 9 and 12 stay, 2 goes, and 1 is appended, giving "9,12,1". "digits not
    // confused" keeps 12 while adding 2.
    void listAfterTicks_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("list");
        QTest::newRow("none ticked") << "0" << QList<int>{1, 2} << QList<int>{} << "0";
        QTest::newRow("all cleared") << "1,2" << QList<int>{1, 2} << QList<int>{} << "0";
        // The ticked ids come out in row order (3 before 2), not in id order.
        QTest::newRow("in row order") << "0" << QList<int>{3, 1, 2} << QList<int>{2, 3} << "3,2";
        QTest::newRow("unshown kept") << "9,2,12" << QList<int>{1, 2} << QList<int>{1} << "9,12,1";
        QTest::newRow("unshown alone") << "9" << QList<int>{1, 2} << QList<int>{} << "9";
        QTest::newRow("digits not confused") << "12" << QList<int>{1, 2} << QList<int>{2} << "12,2";
    }
    // Builds one Tick per shown id, flagged when that id is in "ticked". The third member is
    // always false, and listAfter is always called with true; the table does not vary either.
    void listAfterTicks()
    {
        QFETCH(QString, old);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, list);
        QList<ua::Tick> ticks;
        // Ids that are not in "shown" get no Tick, so listAfter has to carry them over from the
        // old list.
        for (int id : shown)
            ticks.append({id, ticked.contains(id), false});
        QCOMPARE(ua::listAfter(old, ticks, true), list);
    }

    void ticksFollowTheFocusedUser()
    {
        // Opened with the default region 2. The region table must still list all four regions.
        openScreen(QStringLiteral("admin"));
        // Every region, in number order, whatever the selected region narrowed.
        QStringList names;
        // Column 1 of RegionData holds the region name.
        for (int r = 0; r < m_screen->RegionData->recordCount(); ++r)
            names << m_screen->RegionData->valueAt(r, 1).toString();
        // Number order from the fixture: Cyprus 10, Austria 20, Belgium 30, Denmark 40.
        QCOMPARE(names, (QStringList{"Cyprus", "Austria", "Belgium", "Denmark"}));
        QVERIFY(focusUser(QStringLiteral("anna")));
        // anna's shop list "2" ticks Belgium (id 2). Her view list "3,9" ticks only Cyprus,
        // because 9 matches no row.
        QCOMPARE(ticks("Edit"), QStringList{"Belgium"});
        QCOMPARE(ticks("View"), QStringList{"Cyprus"});
        // anna's block is "0", so the button offers blocking.
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                 QStringLiteral("Block User (de-activate)"));
        // NULL lists show no ticks, never the previous user's.
        QVERIFY(focusUser(QStringLiteral("bert")));
        // bert's lists are NULL. Without a reset, the ticks left from anna would still show here.
        QVERIFY(ticks("Edit").isEmpty());
        QVERIFY(ticks("View").isEmpty());
        // bert is blocked ("1"), so the caption offers de-blocking.
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                 QStringLiteral("De-Block User (activate)"));
    }

    // Both lists are read in one string as "shop|view" for id 2, so each tick is checked against
    // what is stored right after it.
    void tickingWritesBothLists()
    {
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        const QString lists =
            QStringLiteral("SELECT CONCAT(more_country, '|', view_country) FROM jos_users WHERE id = 2");
        // Shop on Denmark (id 4) turns "2|3,9" into "2,4|9,3". The view list is also rewritten:
        // the unshown 9 comes first, then the ticked ids in row order.
        tick(QStringLiteral("Denmark"), true);
        QCOMPARE(text(lists), QStringLiteral("2,4|9,3"));
        // View Only on a Shop row moves the region to the view list.
        tick(QStringLiteral("Belgium"), false);
        // View only on Belgium takes 2 out of the shop list and puts it into the view list after
        // Cyprus, following row order. The result is "4|9,3,2".
        QCOMPARE(text(lists), QStringLiteral("4|9,3,2"));
        QCOMPARE(ticks("Edit"), QStringList{"Denmark"});
        QCOMPARE(ticks("View"), (QStringList{"Cyprus", "Belgium"}));
        // Shop on a View row moves it back.
        tick(QStringLiteral("Cyprus"), true);
        // Shop on Cyprus moves 3 back. Row order Cyprus then Denmark gives "3,4", and the view
        // list keeps "9,2".
        QCOMPARE(text(lists), QStringLiteral("3,4|9,2"));
        // Everything cleared: "0", except the id that is no region of the shop.
        for (const char *r : {"Cyprus", "Denmark"})
            tick(QString::fromLatin1(r), true);
        // After Cyprus and Denmark are cleared in the shop column and Belgium in the view column,
        // the shop list is "0". The view list keeps only 9, which no shown row could clear.
        tick(QStringLiteral("Belgium"), false);
        QCOMPARE(text(lists), QStringLiteral("0|9"));
        // A user whose lists were NULL gets both written.
        QVERIFY(focusUser(QStringLiteral("bert")));
        // For bert, whose lists are NULL, one view tick on Austria (id 1) writes both columns: "0"
        // for shop and "1" for view.
        tick(QStringLiteral("Austria"), false);
        QCOMPARE(text(QStringLiteral("SELECT CONCAT(more_country, '|', view_country) FROM jos_users WHERE id = 3")),
                 QStringLiteral("0|1"));
    }

    void blockToggles()
    {
        // The block value flips between "0" and "1". Any other value becomes "0".
        QCOMPARE(ua::toggledBlock(QStringLiteral("0")), QStringLiteral("1"));
        QCOMPARE(ua::toggledBlock(QStringLiteral("1")), QStringLiteral("0"));
        QCOMPARE(ua::toggledBlock(QStringLiteral("x")), QStringLiteral("0"));
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        // Each click writes the flipped value for the focused account and relabels the button.
        testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->click();
        QCOMPARE(text(QStringLiteral("SELECT block FROM jos_users WHERE id = 2")), QStringLiteral("1"));
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                 QStringLiteral("De-Block User (activate)"));
        testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->click();
        QCOMPARE(text(QStringLiteral("SELECT block FROM jos_users WHERE id = 2")), QStringLiteral("0"));
    }

    void senderAddressMadeOnFocus()
    {
        // carl only has a delivery ('ST') row, so focusing him must create the sender ('BT') row.
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("carl")));
        // Exactly one BT row is created.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE user_id = 4 AND "
                                       "address_type = 'BT'"))
                     .toInt(),
                 1);
        // The new row is named "-default-", takes the account's e-mail, and gets a 32-character
        // user_info_id.
        QCOMPARE(text(QStringLiteral("SELECT CONCAT(address_type_name, '|', user_email, '|', LENGTH(user_info_id)) "
                                     "FROM jos_vm_user_info WHERE user_id = 4 AND address_type = 'BT'")),
                 QStringLiteral("-default-|carl@example.com|32"));
        // The screen's sender dataset holds just that one row.
        QCOMPARE(m_data->dbAddressFrom->recordCount(), 1);
        // Coming back makes no second one; the address grid edits it.
        QVERIFY(focusUser(QStringLiteral("anna")));
        // The address grid follows the focused account: anna's company shows.
        QCOMPARE(addressGrid()->text(QStringLiteral("Address_company")), QStringLiteral("Anna Co"));
        QVERIFY(focusUser(QStringLiteral("carl")));
        // Coming back to carl adds nothing: one BT row per account, four in all.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE address_type = 'BT'")).toInt(), 4);
        // A company with an apostrophe is typed through the address grid and must be stored
        // unchanged.
        testshell::enterLine(addressGrid(), QStringLiteral("Address_company"), QStringLiteral("Carl's Co"));
        QCOMPARE(text(QStringLiteral("SELECT company FROM jos_vm_user_info WHERE user_id = 4 AND address_type = 'BT'")),
                 QStringLiteral("Carl's Co"));
    }

    // Rows give the typed search text and the log-in names expected, in the dataset's order. The
    // match covers log-in name, e-mail and full name. A typed % still matches any run ("Carl 1%"
    // finds "Carl 100%"). Quotes cannot widen the search. A character no column can hold finds
    // nothing, and cleanup would fail on any message shown for it.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Blanks alone count as no search at all.
        QTest::newRow("blank shows all") << "  " << QStringList{"admin", "anna", "bert", "carl"};
        QTest::newRow("user name") << "ber" << QStringList{"bert"};
        QTest::newRow("e-mail") << "carl@" << QStringList{"carl"};
        QTest::newRow("quote in a name") << "O'Brien" << QStringList{"anna"};
        QTest::newRow("typed % is a wildcard") << "Carl 1%" << QStringList{"carl"};
        QTest::newRow("no injection") << "x' OR '1'='1" << QStringList{};
        QTest::newRow("a character no column can hold") << QString::fromUtf8("anna \xF0\x9F\x98\x80") << QStringList{};
    }
    // bert is focused first so that a search finding nothing must also clear his ticks, address
    // and blocked caption.
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("bert"))); // blocked
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                 QStringLiteral("De-Block User (activate)"));
        testui::child<QLineEdit>(m_screen, "SearchEdit")->setText(typed);
        // Typing only starts SlowSearchTimer. The test then calls its handler directly instead of
        // waiting for the timeout.
        QVERIFY(testui::child<QTimer>(m_screen, "SlowSearchTimer")->isActive());
        m_screen->SlowSearchTimerTimer();
        QStringList names;
        // The search narrows the shared dbUsers dataset itself, so its rows are the result.
        for (int r = 0; r < m_data->dbUsers->recordCount(); ++r)
            names << m_data->dbUsers->valueAt(r, m_data->dbUsers->fieldIndex(QStringLiteral("username"))).toString();
        QCOMPARE(names, found);
        // With no rows, the address line is hidden, the ticks are empty, and the buttons that act
        // on an account are disabled.
        if (found.isEmpty()) {
            // No account: nothing of the one shown before stays.
            QVERIFY(!addressGrid()->isLineVisible(QStringLiteral("Address_company")));
            QVERIFY(ticks("Edit").isEmpty() && ticks("View").isEmpty());
            QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->isEnabled());
            // The buttons follow the empty selection, not the last account.
            QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                     QStringLiteral("Block User (de-activate)"));
            QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnRegion")->isEnabled());
            QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnUserType")->isEnabled());
            QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnPassword")->isEnabled());
        } else {
            QVERIFY(testui::child<kzo::ThemedButton>(m_screen, "btnRegion")->isEnabled());
            QVERIFY(testui::child<kzo::ThemedButton>(m_screen, "btnUserType")->isEnabled());
            // Otherwise the block caption follows the focused account's block value.
            QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                     m_data->dbUsers->asString(QStringLiteral("block")) == QLatin1String("0")
                         ? QStringLiteral("Block User (de-activate)")
                         : QStringLiteral("De-Block User (activate)"));
        }
        // Closing the tab gives the shared list all accounts back.
        bool allow = false;
        // Closing the tab must allow it and lift the filter, because dbUsers belongs to m_data and
        // other screens read it too.
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(allow);
        // All four fixture accounts are back.
        QCOMPARE(m_data->dbUsers->recordCount(), 4);
    }

    // admin's role is Shop Administrator; carl's fixture role is Manager.
    void roleGates_data()
    {
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<bool>("admin");
        QTest::newRow("Shop Administrator") << "admin" << true;
        QTest::newRow("Manager") << "carl" << false;
    }
    void roleGates()
    {
        QFETCH(QString, loggedIn);
        QFETCH(bool, admin);
        openScreen(loggedIn);
        // isVisibleTo is used because the screen is never shown in this test.
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->isVisibleTo(m_screen.get()), admin);
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnAdd")->isVisibleTo(m_screen.get()), admin);
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnUserType")->isVisibleTo(m_screen.get()), admin);
        // The region button stays visible but is disabled for the lesser role. Block, Add and role
        // change are hidden instead.
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnRegion")->isEnabled(), admin);
        // Both roles see the password button.
        QVERIFY(testui::child<kzo::ThemedButton>(m_screen, "btnPassword")->isVisibleTo(m_screen.get()));
    }

    void homeRegionAfterChangeRegion()
    {
        // anna's country_id 1 is displayed by its region name.
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        auto *model = testui::child<QTableView>(m_screen, "UserGrid")->model();
        const auto *dm = static_cast<kzo::db::DatasetModel *>(model);
        const QModelIndex cell =
            model->index(m_data->dbUsers->recNo(), dm->columnOfField(QStringLiteral("country_id")));
        QCOMPARE(cell.data().toString(), QStringLiteral("Austria"));
        // The cell refuses a new value until btnRegion opens it.
        QVERIFY(!model->setData(cell, 4));
        testui::child<kzo::ThemedButton>(m_screen, "btnRegion")->click();
        // After the click, -1 is accepted and stored.
        QVERIFY(model->setData(cell, -1));
        QCOMPARE(scalar(QStringLiteral("SELECT country_id FROM jos_users WHERE id = 2")).toInt(), -1);
        // The stored -1 is displayed as "Multiple Regions".
        QCOMPARE(cell.data().toString(), QStringLiteral("Multiple Regions"));
    }

    // A new account in the demo way: added, given a role, regions and a
    // password; it then logs in and its region selector holds exactly those regions.
    void newUserLogsInWithItsRegions()
    {
        // Session region 1. The new account below gets country_id 1.
        openScreen(QStringLiteral("admin"), QStringLiteral("broltoshop"), 1);
        // Queued before Add, since Add goes on to ask for the new account's password.
        answerPasswordDialog(QStringLiteral("secret1"));
        testui::child<kzo::ThemedButton>(m_screen, "btnAdd")->click();
        // The one question asked is recorded, and the answer given at this point lets the add go
        // ahead.
        QCOMPARE(m_questions, QStringList{QStringLiteral("Are you sure you want to add a new User ? [No]")});
        // The new account is focused, with the first free default log-in name.
        QCOMPARE(m_data->dbUsers->asString(QStringLiteral("username")), QStringLiteral("Loginname"));
        const int id = int(m_data->dbUsers->asInt(QStringLiteral("id")));
        // CONCAT_WS skips NULL arguments, so any column left NULL would shift the expected fields.
        // The row checks the defaults: Registered, Shopper, params " ", block 0, country_id 1,
        // both lists "0", and a set registerDate (the final 1).
        QCOMPARE(
            text(QStringLiteral("SELECT CONCAT_WS('|', name, usertype, `function`, params, block, country_id, "
                                "more_country, view_country, registerDate IS NOT NULL) FROM jos_users WHERE id = %1")
                     .arg(id)),
            QStringLiteral("Full Username|Registered|Shopper| |0|1|0|0|1"));
        // Belgium and Denmark as shop regions, and Cyprus as view only.
        tick(QStringLiteral("Belgium"), true);
        tick(QStringLiteral("Denmark"), true);
        tick(QStringLiteral("Cyprus"), false);

        // The log-in as a fresh start would do it (the data module's user query).
        TMainData &other = *m_data;
        // The login runs on the same data module the screen used (other is a reference to *m_data)
        // and must accept the password given in the dialog.
        QCOMPARE(checkLogin(other, QStringLiteral("Loginname"), QStringLiteral("secret1")), LoginResult::Accepted);
        // The region table is opened, or refreshed when already open, so it is read fresh.
        other.dbCountry->isOpen() ? other.dbCountry->refresh() : other.dbCountry->open();
        // The selector is built from the home country_id and the shop list only. Cyprus, ticked
        // view only, must not appear, while the home region Austria does.
        const regions::AccountRegions r =
            regions::forAccount(*other.dbCountry, int(other.qryUsers->asInt(QStringLiteral("country_id"))),
                                other.qryUsers->asString(QStringLiteral("more_country")), false);
        QStringList names;
        for (const regions::Item &i : r.items)
            names << i.name;
        QCOMPARE(names, (QStringList{"Austria", "Belgium", "Denmark"}));

        // A second account gets a log-in name of its own; "No" adds nothing.
        answerPasswordDialog(QStringLiteral("secret2"));
        // A second Add, answered with secret2, must not reuse "Loginname".
        testui::child<kzo::ThemedButton>(m_screen, "btnAdd")->click();
        QCOMPARE(m_data->dbUsers->asString(QStringLiteral("username")), QStringLiteral("Loginname2"));
        // From now on the question is answered No, so this Add creates nothing and opens no
        // password dialog.
        m_answer = false;
        testui::child<kzo::ThemedButton>(m_screen, "btnAdd")->click();
        // 4 fixture accounts plus the two added give 6.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 6);
    }

    // A log-in name another account has exactly is refused before anything
    // is written; names the log-in tells apart are taken.
    void renameKeepsLogInNamesUnique_data()
    {
        // Only an exact match of another account's log-in name is refused. "o'brien" is no
        // account's log-in name (it is only part of a full name). "Anna" differs in letter case.
        // bert may keep his own name.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("another account's name") << "anna" << true;
        QTest::newRow("with a quote, free") << "o'brien" << false;
        QTest::newRow("other letter case") << "Anna" << false;
        QTest::newRow("own name") << "bert" << false;
    }
    // Renames bert through the grid and checks both the refusal path and the stored result.
    void renameKeepsLogInNamesUnique()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("bert")));
        // The result of setData tells whether the grid took the name.
        const bool took = typeInto(QStringLiteral("username"), typed);
        QCOMPARE(took, !taken);
        if (taken) {
            // The refusal names the typed text.
            QCOMPARE(m_messages,
                     QStringList{QStringLiteral("The log-in name \"%1\" is already used by another account. "
                                                "Please choose another; nothing has been saved.")
                                     .arg(typed)});
            m_messages.clear();
            // Nothing is written for a refused name.
            QCOMPARE(text(QStringLiteral("SELECT username FROM jos_users WHERE id = 3")), QStringLiteral("bert"));
            // The typed name comes back in its cell, to be corrected.
            QCOMPARE(openEditorText(testui::child<QTableView>(m_screen, "UserGrid")), typed);
            return;
        }
        // An accepted name is stored as typed.
        QCOMPARE(text(QStringLiteral("SELECT username FROM jos_users WHERE id = 3")), typed);
        // Both accounts still log in: the log-in finds each by its exact name.
        m_shop->run(QStringLiteral("UPDATE jos_users SET password = '%1' WHERE id IN (2, 3)")
                        .arg(passwordText(QStringLiteral("secret1"), QStringLiteral("0123456789abcdef"))));
        // anna and bert are first given the same password through passwordText with the fixed
        // second argument shown. The log-in by the new name must then find id 3 and not anna,
        // which the "Anna" row relies on.
        QCOMPARE(checkLogin(*m_data, typed, QStringLiteral("secret1")), LoginResult::Accepted);
        QCOMPARE(m_data->qryUsers->asInt(QStringLiteral("id")), 3);
        QCOMPARE(checkLogin(*m_data, QStringLiteral("anna"), QStringLiteral("secret1")), LoginResult::Accepted);
        QCOMPARE(m_data->qryUsers->asInt(QStringLiteral("id")), 2);
    }

    // Typed text is checked against its column before anything is written,
    // whatever the server's mode, and the refusal names the caption.
    void typedTextCheckedFirst_data()
    {
        // Each row is one character over its column's length (151 against 150, 101 against 100, 65
        // against 64) or holds a character the database cannot store. The refusal names the
        // field's caption.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("log-in name too long")
            << "username" << QString(151, QLatin1Char('x'))
            << "\"Login name\" is 151 characters long; the shop database stores at most "
               "150. Please shorten it; nothing has been saved.";
        QTest::newRow("e-mail too long") << "email" << QString(101, QLatin1Char('e'))
                                         << "\"email\" is 101 characters long; the shop database stores at most 100. "
                                            "Please shorten it; nothing has been saved.";
        QTest::newRow("sender company too long")
            << "company" << QString(65, QLatin1Char('c'))
            << "\"Company\" is 65 characters long; the shop database stores at most "
               "64. Please shorten it; nothing has been saved.";
        // The emoji row exists only when testdb::shopLike() is true.
        if (testdb::shopLike())
            QTest::newRow("emoji in a full name")
                << "name" << QString::fromUtf8("Anna \xF0\x9F\x98\x80")
                << "\"Full Name\" contains a character that the shop database cannot store (such as an emoji). Please "
                   "remove it; nothing has been saved.";
    }
    // Empty sql_mode is set first on the screen's connection. In that mode MySQL shortens or
    // replaces text that does not fit instead of failing, so only the screen's own check can
    // refuse it.
    void typedTextCheckedFirst()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // A server that would cut or replace without a word.
        m_data->MyConnection->execute(QStringLiteral("SET SESSION sql_mode = ''"));
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        // A snapshot of log-in name, full name, e-mail and sender company, joined on anna's BT
        // row, taken before the attempt.
        const QString before = text(QStringLiteral("SELECT CONCAT_WS('|', u.username, u.name, u.email, a.company) FROM "
                                                   "jos_users u JOIN jos_vm_user_info a ON a.user_id = u.id AND "
                                                   "a.address_type = 'BT' WHERE u.id = 2"));
        const bool sender = field == QLatin1String("company");
        // The company goes through the address grid. enterLine returns nothing, so the refusal is
        // seen only in m_messages.
        if (sender)
            testshell::enterLine(addressGrid(), QStringLiteral("Address_company"), typed);
        else
            QVERIFY(!typeInto(field, typed));
        QCOMPARE(m_messages, QStringList{refusal});
        m_messages.clear();
        QCOMPARE(text(QStringLiteral("SELECT CONCAT_WS('|', u.username, u.name, u.email, a.company) FROM jos_users u "
                                     "JOIN jos_vm_user_info a ON a.user_id = u.id AND a.address_type = 'BT' WHERE "
                                     "u.id = 2")),
                 before);
        // The refused text stays where it was typed: in the address line, or in the grid's
        // reopened cell editor.
        QCOMPARE(sender ? addressGrid()->text(QStringLiteral("Address_company"))
                        : openEditorText(testui::child<QTableView>(m_screen, "UserGrid")),
                 typed);
    }

    // Keys typed into the account grid as the user types them: a cell
    // clicked, its text replaced by typing or pasting, and Down to the next
    // account. A log-in name nobody could log in with, or a line break in a
    // field of one line, is refused naming the field; the stored value stays
    // and the typing comes back in its cell, where Escape drops it.
    void typedIntoTheGrid_data()
    {
        // Each row gives a field, the text, and the message expected. Text containing "\n" is
        // pasted, since pressing Enter would commit it. A blank-only log-in name counts as empty.
        // A leading or trailing blank gets its own message. "\r\n" takes the paste path and is
        // refused as a line break.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed"); // "\n" pasted, everything else typed
        QTest::addColumn<QString>("refusal");
        const QString empty = QStringLiteral("\"Login name\" is empty. Please type the name the account logs in with; "
                                             "nothing has been saved.");
        const QString blank = QStringLiteral("\"Login name\" begins or ends with a blank, which nobody types at the "
                                             "log-in. Please remove it; nothing has been saved.");
        const QString oneLine = QStringLiteral("\"%1\" holds a line break, but it is a field of one line. Please put "
                                               "the text on one line; nothing has been saved.");
        QTest::newRow("log-in name one blank") << "username"
                                               << " " << empty;
        QTest::newRow("log-in name blanks") << "username"
                                            << "   " << empty;
        QTest::newRow("log-in name trailing blank") << "username"
                                                    << "anna2 " << blank;
        QTest::newRow("log-in name leading blank") << "username"
                                                   << " anna2" << blank;
        QTest::newRow("log-in name pasted on two lines") << "username"
                                                         << "anna\n2" << oneLine.arg(QStringLiteral("Login name"));
        QTest::newRow("full name pasted on two lines") << "name"
                                                       << "Nina\nBie" << oneLine.arg(QStringLiteral("Full Name"));
        QTest::newRow("e-mail pasted with a line end") << "email"
                                                       << "anna@example.org\r\n"
                                                       << oneLine.arg(QStringLiteral("email"));
    }
    // The screen is really shown and activated, because the key clicks go to whichever widget has
    // focus.
    void typedIntoTheGrid()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        openScreen(QStringLiteral("admin"));
        m_screen->resize(1200, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        const QString row = QStringLiteral("SELECT CONCAT_WS('|', username, name, email) FROM jos_users WHERE id = 2");
        const QString before = text(row);
        auto *grid = testui::child<QTableView>(m_screen, "UserGrid");
        const auto *model = static_cast<kzo::db::DatasetModel *>(grid->model());
        // Accounts by log-in name: anna's is the second row.
        QCOMPARE(model->index(1, model->columnOfField(QStringLiteral("username"))).data().toString(),
                 QStringLiteral("anna"));
        // anna is row 1, because the grid lists accounts by log-in name (admin, anna, ...).
        const QModelIndex annaCell = model->index(1, model->columnOfField(field));
        // The click makes anna's cell current without opening an editor.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(annaCell).center());
        // The paste path.
        if (typed.contains(QLatin1Char('\n'))) {
            // F2 opens the cell editor.
            QTest::keyClick(grid, Qt::Key_F2);
            // The text is put on the clipboard.
            QApplication::clipboard()->setText(typed);
            // Ctrl+A selects the editor's text so that Ctrl+V replaces it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        } else {
            // The first character goes to the grid, which opens the editor with it. The rest go to
            // the editor, which now has focus.
            QTest::keyClicks(grid, typed.left(1));
            QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        }
        // Down commits the edit and would move to bert's row. The refusal keeps anna's cell
        // current instead.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(m_messages, QStringList{refusal});
        m_messages.clear();
        QCOMPARE(text(row), before);
        QCOMPARE(openEditorText(grid), typed);
        QCOMPARE(grid->currentIndex(), annaCell);
        // Escape drops the typing: the stored value shows again and stays.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // After Escape the editor is gone.
        QCOMPARE(openEditorText(grid), QStringLiteral("<no editor>"));
        // A second Down has nothing to commit, so no message may appear and the stored row stays
        // as it was.
        QTest::keyClick(grid, Qt::Key_Down);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(text(row), before);
    }

    // Tab and Shift+Tab in a cell being typed go on to the next or the
    // previous cell that takes typing, over the cells that only show
    // (status, region, role, dates), from the last one to the next account:
    // the keys that follow land there, never in a search of the grid or in
    // the sender address beside it. Each step is text typed, or a key and
    // where the keys go then.
    void tabGoesOnToTheNextTypingCell_data()
    {
        // Each step is either text typed, or a key followed by where the keys go next (editor or
        // grid) and that row,column. For example, "Tab editor 1,4" after typing into anna's name
        // means Tab skipped the show-only cells and opened an editor at row 1, column 4. "stored"
        // lists anna then bert as log-in name|full name|e-mail.
        QTest::addColumn<QString>("clicked"); // the field of anna's cell clicked first
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stored"); // anna's and bert's log-in name, full name and e-mail
        const QString bert = QStringLiteral("bert|Bert Blocked|bert@example.com");
        QTest::newRow("Tab over the cells that only show")
            << "name" << QStringList{"Nina Bie", "Tab editor 1,4", "nina@example.org", "Enter grid 1,4"}
            << QStringList{"anna|Nina Bie|nina@example.org", bert};
        QTest::newRow("Shift+Tab back over them")
            << "email" << QStringList{"x@example.org", "Shift+Tab editor 1,1", "Xena", "Enter grid 1,1"}
            << QStringList{"anna|Xena|x@example.org", bert};
        // Tab from anna's e-mail, the last typing cell, lands on bert's log-in name. Escape there
        // leaves bert unchanged.
        QTest::newRow("Tab from the last cell to the next account")
            << "email" << QStringList{"a2@example.org", "Tab editor 2,0", "Escape grid 2,0"}
            << QStringList{"anna|Anna O'Brien|a2@example.org", bert};
    }
    void tabGoesOnToTheNextTypingCell()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, steps);
        // Installed before the screen is built, so the tab order it sets up is in place for the
        // grid.
        kzo::installReadingOrderTabs();
        openScreen(QStringLiteral("admin"));
        m_screen->resize(1200, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        auto *grid = testui::child<QTableView>(m_screen, "UserGrid");
        const auto *model = static_cast<kzo::db::DatasetModel *>(grid->model());
        // Column 0 is the log-in name, so row 1 must be anna.
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("anna"));
        // The clicked cell is anna's cell for the field named in "clicked".
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(model->index(1, model->columnOfField(clicked))).center());
        // testshell::pressInGrid plays the steps and checks where each key lands.
        testshell::pressInGrid(grid, steps);
        // ORDER BY id puts anna (2) before bert (3), matching the order of "stored".
        QTEST(column(QStringLiteral("SELECT CONCAT_WS('|', username, name, email) FROM jos_users WHERE id IN (2, 3) "
                                    "ORDER BY id")),
              "stored");
    }

    // Two programs on one account: a save writes only what this screen
    // changed, and only where it still holds what the screen read.
    void staleEditsNeverOverwrite_data()
    {
        // otherWrites is a SET clause for anna's account; empty means the other program changes
        // her sender company instead. An empty refusal means this screen's change is written
        // alongside the other one.
        QTest::addColumn<QString>("otherWrites"); // what another program stores meanwhile
        QTest::addColumn<int>("action");          // what this screen then does to anna
        QTest::addColumn<QString>("refusal");     // empty: written beside the other's change
        QTest::addColumn<QString>("storedSql");
        QTest::addColumn<QString>("stored");
        const QString lists =
            QStringLiteral("SELECT CONCAT(more_country, '|', view_country) FROM jos_users WHERE id = 2");
        // Another program stores "2,1". The tick is refused, and the message lists what is stored
        // now in that stored order (Belgium, Austria).
        QTest::newRow("tick over another tick")
            << "more_country = '2,1'" << int(TickDenmark)
            << "Someone else changed \"Additional Regions (Shop)\" of this account meanwhile: it now holds Belgium, "
               "Austria. Nothing has been saved; the ticks show what is stored now."
            << lists << "2,1|3,9";
        // A changed name does not block a tick, because the save only touches the lists. Denmark
        // is added: "2,4|9,3".
        QTest::newRow("tick beside a changed name")
            << "name = 'Anna B'" << int(TickDenmark) << "" << lists << "2,4|9,3";
        QTest::newRow("name over another name")
            << "name = 'Anna B'" << int(RenameFull)
            << "Someone else changed \"Full Name\" meanwhile: it now holds \"Anna B\". Nothing has been saved; save "
               "again to store your input over it."
            << "SELECT name FROM jos_users WHERE id = 2"
            << "Anna B";
        // The comparison is by exact text, so a change in letter case alone counts as a change.
        QTest::newRow("letter case counts")
            << "name = 'anna o''brien'" << int(RenameFull)
            << "Someone else changed \"Full Name\" meanwhile: it now holds \"anna o'brien\". Nothing has been saved; "
               "save again to store your input over it."
            << "SELECT name FROM jos_users WHERE id = 2"
            << "anna o'brien";
        // Both changes survive: the name typed here, and the e-mail from the other program.
        QTest::newRow("name beside a changed e-mail") << "email = 'new@example.com'" << int(RenameFull) << ""
                                                      << "SELECT CONCAT(name, '|', email) FROM jos_users WHERE id = 2"
                                                      << "Anna Typed|new@example.com";
        QTest::newRow("block over a block")
            << "block = 1" << int(Block)
            << "Someone else changed \"Status\" meanwhile: it now holds \"1\". Nothing has been saved; save again to "
               "store your input over it."
            << "SELECT block FROM jos_users WHERE id = 2"
            << "1";
        QTest::newRow("sender company over another")
            << "" << int(SenderCompany)
            << "Someone else changed \"Company\" meanwhile: it now holds \"Other Co\". Nothing has been saved; save "
               "again to store your input over it."
            << "SELECT company FROM jos_vm_user_info WHERE user_id = 2"
            << "Other Co";
    }
    // The other program writes through a connection of its own, after the screen has read anna and
    // before this screen saves.
    void staleEditsNeverOverwrite()
    {
        QFETCH(QString, otherWrites);
        QFETCH(int, action);
        QFETCH(QString, refusal);
        QFETCH(QString, storedSql);
        QFETCH(QString, stored);
        openScreen(QStringLiteral("admin"));
        QVERIFY(focusUser(QStringLiteral("anna")));
        // The other program: a connection of its own.
        kzo::db::Connection &other = m_shop->conn();
        // An empty otherWrites stands for the sender company row.
        if (otherWrites.isEmpty())
            other.execute(QStringLiteral("UPDATE jos_vm_user_info SET company = 'Other Co' WHERE user_id = 2"));
        else
            other.execute(QStringLiteral("UPDATE jos_users SET %1 WHERE id = 2").arg(otherWrites));
        // Only one action runs for each row.
        switch (Action(action)) {
        case TickDenmark: tick(QStringLiteral("Denmark"), true); break;
        case RenameFull:
            // typeInto succeeds exactly when no refusal is expected.
            QCOMPARE(typeInto(QStringLiteral("name"), QStringLiteral("Anna Typed")), refusal.isEmpty());
            break;
        case Block: testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->click(); break;
        case SenderCompany: {
            testshell::enterLine(addressGrid(), QStringLiteral("Address_company"), QStringLiteral("Typed Co"));
            break;
        }
        }
        // Only the expected refusal may appear.
        QCOMPARE(m_messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        m_messages.clear();
        // What is stored must be the other program's value, or both changes together.
        QCOMPARE(text(storedSql), stored);
        if (refusal.isEmpty())
            return;
        // The screen shows what is stored now; the typing comes back in its cell.
        if (action == TickDenmark) {
            // The ticks were reloaded from what is stored: "2,1" shows as Austria and Belgium, in
            // row order.
            QCOMPARE(ticks("Edit"), (QStringList{"Austria", "Belgium"}));
            // The same tick again, now on the fresh lists.
            tick(QStringLiteral("Denmark"), true); // again, now on what is stored
            // This time it is written: Austria, Belgium and Denmark in row order give "1,2,4", and
            // the view list is untouched.
            QCOMPARE(text(storedSql), QStringLiteral("1,2,4|9,3"));
        } else if (action == RenameFull) {
            // The refused name is back in the cell editor.
            QCOMPARE(openEditorText(testui::child<QTableView>(m_screen, "UserGrid")), QStringLiteral("Anna Typed"));
            // A second save of the same text now goes through, over "Anna B", as the message
            // promised.
            QVERIFY(typeInto(QStringLiteral("name"), QStringLiteral("Anna Typed")));
            QCOMPARE(text(storedSql), QStringLiteral("Anna Typed"));
        } else if (action == SenderCompany) {
            // The refused company stays in the address line.
            QCOMPARE(addressGrid()->text(QStringLiteral("Address_company")), QStringLiteral("Typed Co"));
        } else if (action == Block) {
            // The button shows the stored block "1", not the value read before.
            QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnBlock")->text(),
                     QStringLiteral("De-Block User (activate)"));
        }
        // The follow-up steps raise no new message.
        QVERIFY(m_messages.isEmpty());
    }

    // Typed into the grid by keys while another program changes the same
    // cell of the account: Down refuses the save naming what is stored now,
    // nothing is written (no cell of the account emptied), the typing comes
    // back in its cell; Escape drops it and the account keeps what the other
    // program stored.
    void typedOverAnotherProgramsChange_data()
    {
        // Each row gives a field, its caption as shown in the message, and the value another
        // program stores meanwhile.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("otherValue");
        QTest::newRow("log-in name") << "username"
                                     << "Login name"
                                     << "anna.b";
        QTest::newRow("full name") << "name"
                                   << "Full Name"
                                   << "Anna B";
        QTest::newRow("e-mail") << "email"
                                << "email"
                                << "b@example.com";
    }
    // Same window setup as typedIntoTheGrid, because the keys go to the focused widget.
    void typedOverAnotherProgramsChange()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, otherValue);
        openScreen(QStringLiteral("admin"));
        m_screen->resize(1200, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        const QString row = QStringLiteral("SELECT CONCAT_WS('|', username, name, email, `function`, more_country, "
                                           "view_country) FROM jos_users WHERE id = 2");
        auto *grid = testui::child<QTableView>(m_screen, "UserGrid");
        const auto *model = static_cast<kzo::db::DatasetModel *>(grid->model());
        const QModelIndex annaCell = model->index(1, model->columnOfField(field));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(annaCell).center());
        // "T" opens the editor and "yped2" completes it, so the cell holds "Typed2".
        QTest::keyClicks(grid, QStringLiteral("T"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yped2"));
        // The other program: a connection of its own, between the read and the save.
        m_shop->conn().execute(QStringLiteral("UPDATE jos_users SET `%1` = '%2' WHERE id = 2").arg(field, otherValue));
        // The snapshot is taken after the other program's write, so "unchanged" here means the
        // other program's value stays and no other column is emptied.
        const QString stored = text(row);
        // Down tries to save over the value that changed meanwhile.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("Someone else changed \"%1\" meanwhile: it now holds \"%2\". "
                                            "Nothing has been saved; save again to store your input "
                                            "over it.")
                                 .arg(caption, otherValue)});
        m_messages.clear();
        // The whole row matches the snapshot, including role and lists.
        QCOMPARE(text(row), stored);
        // The typing is back in anna's cell.
        QCOMPARE(openEditorText(grid), QStringLiteral("Typed2"));
        QCOMPARE(grid->currentIndex(), annaCell);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // After Escape the cell shows what the other program stored.
        QCOMPARE(annaCell.data().toString(), otherValue);
        // A further Down must not save anything.
        QTest::keyClick(grid, Qt::Key_Down);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(text(row), stored);
    }

    // Roles below "Shop Administrator" and "QOR Management" cannot take over
    // the accounts that run the shop.
    void guardedAccounts_data()
    {
        // field is one of username, email, name or password. refused says whether the attempt must
        // be turned down.
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("field"); // username, email, name or password
        QTest::addColumn<bool>("refused");
        QTest::newRow("Manager renames the administrator") << "carl"
                                                           << "admin"
                                                           << "username" << true;
        QTest::newRow("Manager re-addresses the administrator") << "carl"
                                                                << "admin"
                                                                << "email" << true;
        QTest::newRow("Manager sets the administrator's password") << "carl"
                                                                   << "admin"
                                                                   << "password" << true;
        QTest::newRow("Manager renames a QOR Employee") << "carl"
                                                        << "bert"
                                                        << "username" << true;
        QTest::newRow("Manager changes the administrator's full name") << "carl"
                                                                       << "admin"
                                                                       << "name" << false;
        QTest::newRow("Manager renames a shopper") << "carl"
                                                   << "anna"
                                                   << "username" << false;
        QTest::newRow("Manager sets a shopper's password") << "carl"
                                                           << "anna"
                                                           << "password" << false;
        QTest::newRow("administrator renames a QOR Employee") << "admin"
                                                              << "bert"
                                                              << "username" << false;
        QTest::newRow("administrator sets a QOR Employee's password") << "admin"
                                                                      << "bert"
                                                                      << "password" << false;
    }
    // bert is made a QOR Employee first, so that Manager rows can test a guarded role other than
    // the administrator.
    void guardedAccounts()
    {
        QFETCH(QString, loggedIn);
        QFETCH(QString, account);
        QFETCH(QString, field);
        QFETCH(bool, refused);
        // Written before the screen opens, so the screen reads bert's new role.
        m_shop->run(QStringLiteral("UPDATE jos_users SET `function` = 'QOR Employee' WHERE id = 3"));
        openScreen(loggedIn);
        QVERIFY(focusUser(account));
        // The focused account's id selects the row that is snapshotted.
        const QString id = QString::number(m_data->dbUsers->asInt(QStringLiteral("id")));
        // Log-in name, e-mail, full name and password together, so any write to the guarded
        // columns changes the string.
        const QString row =
            QStringLiteral("SELECT CONCAT_WS('|', username, email, name, password) FROM jos_users WHERE id = ") + id;
        const QString before = text(row);
        if (field == QLatin1String("password")) {
            // A refused password change is expected to open no dialog, so an answer is queued only
            // when the change should go through.
            if (!refused)
                answerPasswordDialog(QStringLiteral("secret1"));
            testui::child<kzo::ThemedButton>(m_screen, "btnPassword")->click();
        } else {
            // The grid takes the text exactly when it is not refused.
            QCOMPARE(typeInto(field, QStringLiteral("taken.over")), !refused);
        }
        if (refused) {
            // The message names the focused account's role.
            QCOMPARE(m_messages,
                     QStringList{QStringLiteral("Only a Shop Administrator or QOR Management can change the "
                                                "log-in name, e-mail or password of a %1 account. Nothing "
                                                "has been changed.")
                                     .arg(m_data->dbUsers->asString(QStringLiteral("function")))});
            m_messages.clear();
            QCOMPARE(text(row), before);
        } else {
            // When allowed, the row must differ from before.
            QVERIFY(text(row) != before);
        }
    }

    // Exchanges with the server per action, which must not grow back: the
    // screen opens in two (regions and accounts; the sender address made
    // and read), an account's save in at most two.
    void exchangesPerAction()
    {
        // Logs in without openScreen, so the dataset can be prepared before the screen exists.
        testshell::openUser(*m_data, QStringLiteral("admin"));
        m_session->setRegion(2);
        // dbUsers is opened and filtered to anna, as an earlier search would leave it. Initialize
        // must still show all four accounts.
        m_data->dbUsers->open();
        m_data->dbUsers->setFilterSQL(QStringLiteral("username = 'anna'")); // as a search left it
        kzo::db::Connection &c = *m_data->MyConnection;
        m_screen = std::make_unique<TfrmUsers>(*m_data, *m_session);
        QStringList sent;
        // Each statement's first 120 characters are kept, and printed only when an action goes
        // over two exchanges, to show what was sent.
        c.setStatementObserver([&sent](const QString &sql) { sent << sql.left(120); });
        const auto exchanges = [&c, &sent](const std::function<void()> &action) {
            sent.clear();
            const qint64 before = c.exchanges();
            action();
            // The count is taken from the connection's own exchange counter, not from the
            // statements recorded.
            if (c.exchanges() - before > 2)
                qWarning().noquote() << sent.join(QStringLiteral("\n"));
            return c.exchanges() - before;
        };
        // Opening the screen takes two exchanges.
        QCOMPARE(exchanges([this] { m_screen->Initialize(); }), 2);
        QCOMPARE(m_data->dbUsers->recordCount(), 4);
        QCOMPARE(m_screen->RegionData->recordCount(), 4);
        QCOMPARE(addressGrid()->text(QStringLiteral("Address_company")), QStringLiteral("Admin Co"));
        // Focusing carl creates his sender row and reads it in one exchange.
        QCOMPARE(exchanges([this] { QVERIFY(focusUser(QStringLiteral("carl"))); }), 1); // address made and read
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_id = 4 AND address_type = 'BT'")), 1);
        // A rename takes two exchanges.
        QCOMPARE(exchanges([this] { QVERIFY(typeInto(QStringLiteral("username"), QStringLiteral("carl2"))); }), 2);
        QCOMPARE(exchanges([this] { QVERIFY(typeInto(QStringLiteral("email"), QStringLiteral("c@example.com"))); }), 1);
        // A tick takes one exchange.
        QCOMPARE(exchanges([this] { tick(QStringLiteral("Denmark"), true); }), 1);
        answerPasswordDialog(QStringLiteral("secret1"));
        // A password change takes one exchange.
        QCOMPARE(exchanges([this] { testui::child<kzo::ThemedButton>(m_screen, "btnPassword")->click(); }), 1);
        // The observer is removed before the local list it writes to goes out of scope.
        c.setStatementObserver({});
        // carl's shop list was "0". Denmark's tick wrote "4".
        QCOMPARE(
            text(QStringLiteral("SELECT CONCAT_WS('|', username, email, more_country) FROM jos_users WHERE id = 4")),
            QStringLiteral("carl2|c@example.com|4"));
    }

    void freeUserNameComparesExactly()
    {
        // Neither a name that differs in letter case nor one that only begins with "Loginname"
        // blocks it, so "Loginname" itself is free.
        m_shop->run(QStringLiteral("INSERT INTO jos_users (username) VALUES ('loginname'), ('Loginname_x')"));
        QCOMPARE(ua::freeUserName(*m_data->MyConnection, QStringLiteral("Loginname")), QStringLiteral("Loginname"));
        // With "Loginname" taken and "Loginname3" also present, the result is "Loginname2": 2 is
        // the first suffix still free.
        m_shop->run(QStringLiteral("INSERT INTO jos_users (username) VALUES ('Loginname'), ('Loginname3')"));
        QCOMPARE(ua::freeUserName(*m_data->MyConnection, QStringLiteral("Loginname")), QStringLiteral("Loginname2"));
    }

    void qorshopCaptions()
    {
        // The same screen opened with another edition, which changes the region wording.
        openScreen(QStringLiteral("admin"), QStringLiteral("qorshop"));
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnRegion")->text(), QStringLiteral("Change Customer"));
        QCOMPARE(testui::child<QLabel>(m_screen, "lblRegions")->text(), QStringLiteral("Additional Customers"));
        // Header column 3 is the home-region column.
        QCOMPARE(testui::child<QTableView>(m_screen, "UserGrid")->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Customer"));
    }

    void registeredAsUsersTab()
    {
        // Registration must make the screen known under the tab name "Users".
        registerBackofficeScreens();
        QVERIFY(TMainForm::hasScreen(QStringLiteral("Users")));
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because
// Q_OBJECT is used in this .cpp file.
QTEST_MAIN(TestUsers)
#include "tst_users.moc"
