// Quick lists against a small shop: saving the cart with and without
// quantities, moving it, the description rules, renaming, deleting items and
// lists, loading a list into the typed quantities, one-time lists after
// carting, and that a write of several statements stands or falls whole.
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "db/transaction.h"
#include "ordering/quicklists.h"
#include "ordering/screens.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/session.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using kzo::db::Connection;
using kzo::db::DbError;

namespace {

// Anna (7) has three cart lines and the lists 1 "Weekly" (two items),
// 2 " Padded " (no item) and 3 "Once" (one-time, one item); Bob (8) has
// "Mine". A-1 and B-2 have pictures, C-3 has none; D-4 is region 2's.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, password, opties) VALUES (7, 'Anna', '', '0100000000'), (8, 'Bob', '', '0100000000');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 1, 'Alpha', 'Y', 5, 1), (11, 'B-2', 1, 'Beta', 'Y', 3, 1), (12, 'C-3', 1, 'Gamma', 'Y', 9, 1),
       (13, 'D-4', 2, 'Delta', 'Y', 4, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1.5), (11, 2), (12, 3), (13, 4);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('A-1', 'x'), ('B-2', 'x'), ('D-4', 'x');
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price)
VALUES (7, 'A-1', 'Alpha', 2, 1.5, 3), (7, 'B-2', 'Beta', 5, 2, 10), (7, 'C-3', NULL, 1, 3, 3), (8, 'A-1', 'Alpha', 1, 1.5, 1.5);
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent)
VALUES (1, 7, 'Weekly', 'Y'), (2, 7, ' Padded ', 'Y'), (3, 7, 'Once', 'N'), (4, 8, 'Mine', 'Y');
INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity)
VALUES (1, 1, 'A-1', 'Alpha', 4), (1, 2, 'C-3', 'Gamma', 9), (3, 1, 'B-2', 'Beta', 3), (4, 1, 'A-1', 'Alpha', 1);
)SQL";

// What the answer to the dialog does: type a description, set the box, press a button.
struct DialogAction
{
    // The name typed into DescriptionEdit. It is passed on exactly as given, so blanks around it
    // reach the save untouched.
    QString text;
    // Object name of the button to press. The tests expect 6 from cxButton4, 4 from cxButton2, 1
    // from cxButton1, and 2 once cxButton3 closes the dialog.
    QString button; // cxButton1, cxButton2, cxButton4 or cxButton3
    // The state put on cxCheckBox1. False saves a one-time list, stored with permanent 'N'.
    bool permanent = true;
};

} // namespace

// Each test starts from kFixture, loaded by init() with Anna opened. The answers module replies in
// the user's place: a Yes/No answerer set in init(), and per test a dialog answerer that fills in
// the shown dialog and presses its buttons.
class TestQuickLists : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    QList<QPair<QString, bool>> m_questions;
    // The reply the Yes/No answerer gives; init() sets it back to true. m_questions records each
    // question's text and whether No had the focus.
    bool m_answer = true;
    // Counts runs of the move dialog's answerer. It stays 0 when ShowMoveToQuickListDialog returns
    // without showing its dialog, as it does for an empty cart.
    int m_dialogsRun = 0;

    // The save/move dialog answered by `a`; returns ShowMoveToQuickListDialog's result.
    int runMoveDialog(const DialogAction &a, bool *stayedOpen = nullptr)
    {
        // Installed before the call, so the dialog that ShowMoveToQuickListDialog shows is filled
        // in and answered with no user present.
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                ++m_dialogsRun;
                // The cast assumes the only dialog shown during this call is the move dialog.
                auto *dlg = static_cast<TdlgMoveToQuickList *>(d);
                testui::child<QLineEdit>(dlg, "DescriptionEdit")->setText(a.text);
                testui::child<QCheckBox>(dlg, "cxCheckBox1")->setChecked(a.permanent);
                dlg->findChild<QPushButton *>(a.button)->click();
                // A result of 0 after the click means the dialog refused the input and is still
                // open.
                if (stayedOpen)
                    *stayedOpen = dlg->result() == 0;
                // Without this the refused dialog would stay open. Back closes it, and the tests
                // then expect ShowMoveToQuickListDialog to return 2.
                if (dlg->result() == 0)
                    testui::child<kzo::ThemedButton>(dlg, "cxButton3")->click(); // refused: leave with "Back"
                return dlg->result();
            }));
        // User 7 is Anna, whose cart and lists the fixture fills.
        const int result = ShowMoveToQuickListDialog(nullptr, *m_data, 7);
        // The lambda holds `a` and `stayedOpen` by reference. Clearing the answerer keeps a later
        // dialog from reaching them after this function has returned.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        return result;
    }
    // Writes Anna's opties string. deletingAnItem uses it to turn the delete question off.
    void setOptions(const QString &opties) { testshell::setUserOptions(*m_shop, *m_data, 7, opties); }
    // Makes the shop refuse statements on `table` at `timing` whenever `condition` holds for the
    // row. The tests then expect a message containing "refused by trigger".
    void addFailingTrigger(const QString &table, const QString &timing, const QString &condition)
    {
        m_shop->addFailingTrigger(table, timing, condition);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh shop named "ql" for every test, loaded from kFixture. Each test therefore sees 4
        // lists, 4 items, Anna's 3 cart lines and Bob's 1.
        setUpShop(QStringLiteral("ql"), QString::fromLatin1(kFixture));
        TMainData &d = *m_data;
        // The userselection table built here is where loadingAList types and reads back
        // quantities.
        testshell::createUserSelection(d);
        d.dbUserSelection->open();
        testshell::openUser(d, QStringLiteral("Anna"));
        // As the account set-up and the shop screen leave them.
        d.dbQuickLists->setParam(QStringLiteral("user"), 7);
        d.dbQuickLists->open();
        d.dbQuickListItems->open();
        d.dbShoppingCart->setParam(QStringLiteral("user"), 7);
        d.dbShoppingCart->open();

        // QtTest runs every test function on this one object. The recorded questions, the reply
        // and the dialog count are therefore reset before each test and each data row.
        m_questions.clear();
        m_answer = true;
        m_dialogsRun = 0;
        // Each question is recorded with its focusNo flag, and the answer is m_answer.
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &text, bool focusNo) {
                              m_questions.append({text, focusNo});
                              return m_answer;
                          }));
    }
    void cleanup()
    {
        // Clears whatever dialog answerer a test installed itself, such as those in renaming,
        // before the shop goes away.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        tearDownShop();
    }

    // ---- Saving the cart

    void saveDialogShowsItsTextsWhole()
    {
        // As the dialog runs, themed: every button and the check box as
        // wide and high as its text needs, inside the dialog.
        QStringList cut;
        // The size check only counts once the dialog has really reached the screen.
        bool shown = false;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              // Shown for real, so sizes and positions come from a laid-out,
                              // themed dialog. findChildren<QAbstractButton *> also picks up the
                              // check box.
                              d->show();
                              shown = QTest::qWaitForWindowExposed(d);
                              for (const QAbstractButton *b : d->findChildren<QAbstractButton *>()) {
                                  const QSize need = b->sizeHint();
                                  const QRect inDialog(b->mapTo(d, QPoint(0, 0)), b->size());
                                  // A button is listed when it is narrower or lower than its
                                  // sizeHint. It is also listed when its rectangle, mapped into
                                  // dialog coordinates, reaches outside the dialog's rect.
                                  if (b->width() < need.width() || b->height() < need.height()
                                      || !d->rect().contains(inDialog))
                                      cut << QStringLiteral("%1 %2x%3 needs %4x%5")
                                                 .arg(b->text())
                                                 .arg(b->width())
                                                 .arg(b->height())
                                                 .arg(need.width())
                                                 .arg(need.height());
                              }
                              // Back closes the dialog without writing anything.
                              testui::child<kzo::ThemedButton>(d, "cxButton3")->click();
                              return d->result();
                          }));
        ShowMoveToQuickListDialog(nullptr, *m_data, 7);
        QVERIFY(shown);
        // On failure the message names each cut button with its size and the size it needs.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void refusedSaveKeepsTheDialogOpen()
    {
        // A shop whose list names are shorter than the editor allows.
        m_shop->run(
            QStringLiteral("CREATE TRIGGER too_long BEFORE INSERT ON jos_kzo_quicklists FOR EACH ROW "
                           "SIGNAL SQLSTATE '22001' SET MESSAGE_TEXT = 'Data too long for column ''description'' "
                           "at row 1', MYSQL_ERRNO = 1406"));
        // The trigger fails every list insert with the data-too-long error, 22001/1406, as a shop
        // with a shorter description column would.
        bool stayedOpen = false;
        QString kept;
        // Types a name, unchecks the box and presses cxButton4. It then reads both fields back and
        // leaves with Back.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgMoveToQuickList *>(d);
                              testui::child<QLineEdit>(dlg, "DescriptionEdit")->setText(QStringLiteral("Summer fair"));
                              testui::child<QCheckBox>(dlg, "cxCheckBox1")->setChecked(false);
                              testui::child<kzo::ThemedButton>(dlg, "cxButton4")->click();
                              // A result of 0 means the refused save left the dialog open.
                              stayedOpen = dlg->result() == 0;
                              // Joins the edit text with /Y or /N from the box. "Summer fair/N"
                              // then shows that both inputs survived the refusal.
                              kept = testui::child<QLineEdit>(dlg, "DescriptionEdit")->text()
                                  + (testui::child<QCheckBox>(dlg, "cxCheckBox1")->isChecked() ? "/Y" : "/N");
                              testui::child<kzo::ThemedButton>(dlg, "cxButton3")->click();
                              return dlg->result();
                          }));
        // Back after the refusal gives 2.
        QCOMPARE(ShowMoveToQuickListDialog(nullptr, *m_data, 7), 2);
        kzo::answers::set(kzo::answers::AnyDialog, {});
        QVERIFY(stayedOpen);
        QCOMPARE(kept, QStringLiteral("Summer fair/N"));
        // Exactly one message, starting with the quoted caption "Name quicklist" rather than the
        // column name description.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("\"Name quicklist\"")), qPrintable(m_messages.first()));
        QVERIFY(!m_messages.first().contains(QStringLiteral("description")));
        // Nothing was stored under the typed name.
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists WHERE description LIKE 'Summ%'")), 0);
    }

    void saveAndMove_data()
    {
        // Each row gives the button pressed, the box state, the result expected from
        // ShowMoveToQuickListDialog, the items stored and Anna's cart lines afterwards.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("items"); // line:sku:description:quantity
        QTest::addColumn<int>("cartLines");

        // Anna's cart is copied in line order: A-1 2, B-2 5, C-3 1. C-3's NULL description shows
        // as an empty field through IFNULL.
        const QStringList withQuantities{"1:A-1:Alpha:2", "2:B-2:Beta:5", "3:C-3::1"};
        // cxButton2 stores the same lines with quantity 0.
        const QStringList withoutQuantities{"1:A-1:Alpha:0", "2:B-2:Beta:0", "3:C-3::0"};
        QTest::newRow("save with quantities") << "cxButton4" << true << 6 << withQuantities << 3;
        QTest::newRow("save without quantities") << "cxButton2" << true << 4 << withoutQuantities << 3;
        // cxButton1 stores the items with their quantities and empties Anna's cart, taking it from
        // 3 lines to 0.
        QTest::newRow("move empties the cart") << "cxButton1" << true << 1 << withQuantities << 0;
        // With the box unchecked the list gets permanent 'N'. Otherwise it behaves like a save
        // with quantities.
        QTest::newRow("one-time list") << "cxButton4" << false << 6 << withQuantities << 3;
    }
    void saveAndMove()
    {
        QFETCH(QString, button);
        QFETCH(bool, permanent);
        QFETCH(int, result);
        // Two blanks on each side check that the name is stored untrimmed.
        QCOMPARE(runMoveDialog({QStringLiteral("  Party  "), button, permanent}), result);
        // Any message here would mean the write was refused.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));

        // Stored as typed, blanks included, for Anna.
        const QVariant id = scalar(
            QStringLiteral("SELECT id FROM jos_kzo_quicklists WHERE description = BINARY '  Party  ' AND user_id = 7"));
        // The BINARY comparison in the query above matches byte for byte. A trimmed or
        // case-changed name would leave id invalid.
        QVERIFY(id.isValid());
        QCOMPARE(
            scalar(QStringLiteral("SELECT permanent FROM jos_kzo_quicklists WHERE id = %1").arg(id.toInt())).toString(),
            permanent ? QStringLiteral("Y") : QStringLiteral("N"));
        // The items, as line:sku:description:quantity in line order, are compared with the row's
        // items column.
        QTEST(column(QStringLiteral("SELECT CONCAT_WS(':', line, sku, IFNULL(description, ''), quantity) FROM "
                                    "jos_kzo_quicklists_items WHERE id = %1 ORDER BY line")
                         .arg(id.toInt())),
              "items");
        QTEST(int(count(QStringLiteral("jos_kzo_shoppingcart WHERE user_id = 7"))), "cartLines");
        // Bob's single cart line stays; a move empties only Anna's cart.
        QCOMPARE(count(QStringLiteral("jos_kzo_shoppingcart WHERE user_id = 8")), qint64(1));

        // The shared datasets follow: the new list is current, the cart is read again.
        QCOMPARE(m_data->dbQuickLists->asInt(QStringLiteral("id")), id.toLongLong());
        // The items dataset follows the new current list and shows its three lines.
        QCOMPARE(m_data->dbQuickListItems->recordCount(), 3);
        // The cart dataset is read again: 3 lines after a save, 0 after a move.
        QTEST(m_data->dbShoppingCart->recordCount(), "cartLines");
    }

    // A cart line's description with argument markers is stored as it is.
    void itemDescriptionsStayText()
    {
        // %1 and %5 are QString::arg markers. The saved item must keep them literally rather than
        // have them filled in.
        m_shop->run(QStringLiteral("UPDATE jos_kzo_shoppingcart SET description = 'Beta 50%1 off %5' WHERE user_id = 7 "
                                   "AND sku = 'B-2'"));
        // The refresh lets the dataset the save reads from hold the changed description.
        m_data->dbShoppingCart->refresh();
        // 6 is the result of a save with quantities.
        QCOMPARE(runMoveDialog({QStringLiteral("Markers"), QStringLiteral("cxButton4"), true}), 6);
        QCOMPARE(
            column(QStringLiteral("SELECT CONCAT_WS(':', i.line, i.sku, IFNULL(i.description, ''), i.quantity) FROM "
                                  "jos_kzo_quicklists_items i JOIN jos_kzo_quicklists l ON l.id = i.id WHERE "
                                  "l.description = 'Markers' ORDER BY i.line")),
            (QStringList{"1:A-1:Alpha:2", "2:B-2:Beta 50%1 off %5:5", "3:C-3::1"}));
    }

    void descriptionRules_data()
    {
        // Each row gives the name typed and the single message expected. An empty message means
        // the save goes ahead.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted

        const QString fill = QuickListText::FillInDescription;
        const QString exists = QuickListText::DescriptionExists;
        // An empty name and a blanks-only name both ask for a description.
        QTest::newRow("empty") << "" << fill;
        QTest::newRow("only blanks") << "   " << fill;
        QTest::newRow("a stored name") << "Weekly" << exists;
        // The typed name is compared after trimming its blanks, so "  Weekly " clashes with the
        // stored "Weekly".
        QTest::newRow("a stored name with blanks around") << "  Weekly " << exists;
        // The comparison keeps letter case, so "weekly" is accepted.
        QTest::newRow("other letter case") << "weekly" << QString();
        // Stored names are compared as stored: " Padded " does not clash with "Padded".
        QTest::newRow("stored with blanks, typed without") << "Padded" << QString();
        // Only Anna's own lists are compared, so Bob's "Mine" is free for her.
        QTest::newRow("another user's name") << "Mine" << QString();
        QTest::newRow("argument markers") << "Sale 50%2 %3 off" << QString();
        // Quotes and SQL text in a name must be stored exactly as typed, and the list count must
        // rise by exactly one.
        QTest::newRow("quotes and a semicolon") << "Bob's \"best\"'); DELETE FROM jos_kzo_quicklists; --" << QString();
    }
    void descriptionRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        bool stayedOpen = false;
        const qint64 before = count(QStringLiteral("jos_kzo_quicklists"));
        // cxButton4 saves with quantities; permanent keeps its default of true.
        const int result = runMoveDialog({typed, QStringLiteral("cxButton4")}, &stayedOpen);
        if (message.isEmpty()) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            QCOMPARE(result, 6);
            QCOMPARE(count(QStringLiteral("jos_kzo_quicklists")), before + 1);
            // The newest row by id holds the name exactly as typed, blanks included.
            QCOMPARE(scalar(QStringLiteral("SELECT description FROM jos_kzo_quicklists ORDER BY id DESC LIMIT 1"))
                         .toString(),
                     typed);
        } else {
            // A refusal shows exactly one message and keeps the dialog open until Back returns 2.
            // Nothing is stored.
            QCOMPARE(m_messages, QStringList{message});
            QVERIFY2(stayedOpen, "the dialog stays open");
            QCOMPARE(result, 2);
            QCOMPARE(count(QStringLiteral("jos_kzo_quicklists")), before);
        }
    }

    void aNameTakenMeanwhileIsRefusedByTheSave()
    {
        // Another copy of the program stored the name after the lists were read.
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_quicklists (user_id, description) VALUES (7, 'Party')"));
        const int lists = m_data->dbQuickLists->recordCount();
        // saveCartToQuickList must find the clash in the database itself, not only in the dataset,
        // and throw DbError.
        QVERIFY_THROWS_EXCEPTION(
            DbError, saveCartToQuickList(*m_data, 7, QStringLiteral("Party"), true, QuickListSave::WithQuantities));
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists WHERE description = 'Party'")), qint64(1));
        // After the refusal the lists dataset is read again and now holds the row inserted above,
        // one more than before.
        QCOMPARE(m_data->dbQuickLists->recordCount(), lists + 1); // read again
        // A move under the taken name is refused with DescriptionExists.
        try {
            saveCartToQuickList(*m_data, 7, QStringLiteral("Party"), true, QuickListSave::Move);
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QuickListText::DescriptionExists);
        }
        // The refused move keeps all 3 of Anna's cart lines.
        QCOMPARE(count(QStringLiteral("jos_kzo_shoppingcart WHERE user_id = 7")), qint64(3));
    }

    void anEmptyCartOpensNoDialog()
    {
        // The rows are deleted behind the dataset, and the refresh makes the dialog function see
        // the empty cart.
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = 7"));
        m_data->dbShoppingCart->refresh();
        // Returns 2 without running the dialog, showing only the NothingInCart message.
        QCOMPARE(runMoveDialog({QStringLiteral("Party"), QStringLiteral("cxButton4")}), 2);
        QCOMPARE(m_dialogsRun, 0);
        QCOMPARE(m_messages, QStringList{QuickListText::NothingInCart});
        // Anna keeps her 3 lists.
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists WHERE user_id = 7")), qint64(3));
    }

    void backWritesNothing()
    {
        // Back gives 2 and writes nothing: the table still holds 4 lists and Anna 3 cart lines.
        QCOMPARE(runMoveDialog({QStringLiteral("Party"), QStringLiteral("cxButton3")}), 2);
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists")), qint64(4));
        QCOMPARE(count(QStringLiteral("jos_kzo_shoppingcart WHERE user_id = 7")), qint64(3));
    }

    // ---- All or nothing

    void aFailureInTheMiddleLeavesNothing_data()
    {
        // Each row makes one statement of the write fail, naming the table, the event, the row
        // condition and the button that starts the write.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("button");

        // The list row goes in before its items. A refusal at item 2 must also undo the list row
        // and item 1.
        QTest::newRow("second item of a save") << "jos_kzo_quicklists_items"
                                               << "INSERT"
                                               << "NEW.line = 2"
                                               << "cxButton4";
        QTest::newRow("second item of a move") << "jos_kzo_quicklists_items"
                                               << "INSERT"
                                               << "NEW.line = 2"
                                               << "cxButton1";
        // A move fails while emptying the cart, at B-2's line. The new list, its items and any
        // cart lines already deleted must all come back.
        QTest::newRow("emptying the cart of a move") << "jos_kzo_shoppingcart"
                                                     << "DELETE"
                                                     << "OLD.sku = 'B-2'"
                                                     << "cxButton1";
    }
    void aFailureInTheMiddleLeavesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, timing);
        QFETCH(QString, condition);
        QFETCH(QString, button);
        addFailingTrigger(table, timing, condition);

        // The result is 2, whether the dialog closed itself or runMoveDialog pressed Back after
        // the refusal.
        QCOMPARE(runMoveDialog({QStringLiteral("Party"), button}), 2);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("refused by trigger")), qPrintable(m_messages.first()));
        // Fixture totals are unchanged: 4 lists, 4 items and Anna's 3 cart lines. The datasets
        // still show Anna's 3 lists and 3 cart lines.
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists")), qint64(4));
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items")), qint64(4));
        QCOMPARE(count(QStringLiteral("jos_kzo_shoppingcart WHERE user_id = 7")), qint64(3));
        QCOMPARE(m_data->dbQuickLists->recordCount(), 3);
        QCOMPARE(m_data->dbShoppingCart->recordCount(), 3);
        // No transaction is left open on the shared connection.
        QVERIFY(!m_data->MyConnection->inTransaction());
    }

    // ---- Loading a list into the typed quantities

    void loadingAList()
    {
        // A quantity typed earlier for another SKU stays.
        m_data->MyConnection->execute(QStringLiteral("UPDATE userselection SET quantity = 7 WHERE sku = 'B-2'"));

        // Loads list 1 for user 7. The last argument appears as the region in the card query
        // checked below, country_id = 1.
        QCOMPARE(loadQuickList(*m_data, 7, 1, 1), QuickListChoice::Loaded);
        QCOMPARE(m_data->dbQuickLists->asString(QStringLiteral("description")), QStringLiteral("Weekly"));
        // Lists every nonzero typed quantity, by SKU.
        QSqlQuery q = m_data->MyConnection->exec(QStringLiteral("SELECT CONCAT(sku, '=', quantity) FROM userselection "
                                                                "WHERE quantity <> 0 ORDER BY sku"));
        QStringList typed;
        while (q.next())
            typed << q.value(0).toString();
        // List 1's A-1=4 and C-3=9 are written. The B-2=7 typed earlier stays, because list 1 has
        // no B-2 item.
        QCOMPARE(typed, (QStringList{"A-1=4", "B-2=7", "C-3=9"}));

        // The cards: the list's products of the region, with or without a
        // picture, read with the quantities just written.
        kzo::db::Query *cards = m_data->dbCartSelection;
        // The load leaves the card dataset open with no filter on it.
        QVERIFY(cards->isOpen());
        QCOMPARE(cards->filterSQL(), QString());
        QStringList shown;
        for (int r = 0; r < cards->recordCount(); ++r)
            shown << cards->valueAt(r, cards->fieldIndex(QStringLiteral("product_sku"))).toString() + QLatin1Char('=')
                    + cards->valueAt(r, cards->fieldIndex(QStringLiteral("quantity"))).toString();
        // C-3 is shown although it has no picture. The quantities come from the selection just
        // written.
        QCOMPARE(shown, (QStringList{"A-1=4", "C-3=9"}));
        // The SQL text is compared with its padding as it stands, naming region 1 and list 1.
        QVERIFY(cards->sqlText().contains(
            QStringLiteral("country_id =   1 and exists (select 1 from "
                           "jos_kzo_quicklists_items where jos_kzo_quicklists_items.id =    1")));
    }

    void loadingChoices_data()
    {
        // Each row gives the selector's value, passed as a QVariant, and the choice expected.
        QTest::addColumn<QVariant>("listId");
        QTest::addColumn<int>("choice");
        QTest::newRow("a list with items") << QVariant(3) << int(QuickListChoice::Loaded);
        // List 2 exists but has no items, so the choice is Empty.
        QTest::newRow("a list without items") << QVariant(2) << int(QuickListChoice::Empty);
        // List 4 is Bob's, so for user 7 it is NotFound.
        QTest::newRow("another user's list") << QVariant(4) << int(QuickListChoice::NotFound);
        // -1 and an invalid QVariant both give NotFound.
        QTest::newRow("the cleared selector") << QVariant(-1) << int(QuickListChoice::NotFound);
        QTest::newRow("no value") << QVariant() << int(QuickListChoice::NotFound);
        // The text "3" is read as list 3, which has one item.
        QTest::newRow("an id as text") << QVariant(QStringLiteral("3")) << int(QuickListChoice::Loaded);
    }
    void loadingChoices()
    {
        QFETCH(QVariant, listId);
        // Plain SQL is set first. The items query can then appear in the card text only if this
        // load replaced it.
        m_data->dbCartSelection->setSQL(QStringLiteral("SELECT * FROM jos_vm_product"));
        QFETCH(int, choice);
        QCOMPARE(int(loadQuickList(*m_data, 7, listId, 1)), choice);
        // Only a list with items replaces the cards.
        const bool loaded = choice == int(QuickListChoice::Loaded);
        QCOMPARE(m_data->dbCartSelection->sqlText().contains(QStringLiteral("jos_kzo_quicklists_items")), loaded);
    }

    // ---- One-time lists after carting

    void oneTimeListAfterCarting_data()
    {
        // Each row gives the list, whether the caller commits, and whether the list is gone
        // afterwards.
        QTest::addColumn<int>("listId");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("deleted");
        // List 3 is one-time and goes with the commit.
        QTest::newRow("one-time, carted") << 3 << true << true;
        // List 1 is permanent: deleteOneTimeQuickList returns false and keeps it.
        QTest::newRow("permanent, carted") << 1 << true << false;
        // The caller rolls back, so list 3 and its one item stay.
        QTest::newRow("one-time, the carting failed") << 3 << false << false;
    }
    void oneTimeListAfterCarting()
    {
        QFETCH(int, listId);
        QFETCH(bool, commit);
        QFETCH(bool, deleted);
        // testdb::shopLike() marks the shop-like database. Only the rollback row is skipped there;
        // the committed rows still run.
        if (testdb::shopLike() && !commit)
            QSKIP("A caller's own writes to tables without transactions stay after its rollback; the merge "
                  "therefore deletes the list last");
        // Counted first, so the items can be compared when the list stays.
        const qint64 itemsBefore = count(QStringLiteral("jos_kzo_quicklists_items WHERE id = %1").arg(listId));
        try {
            // For the rollback row tx is never committed; the DbError leaves the scope with the
            // transaction still open.
            kzo::db::Transaction tx(*m_data->MyConnection);
            // The merge's write, then the list, then the reset of the selection.
            m_data->MyConnection->exec(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = 3, line_price = 4.5 "
                                                      "WHERE user_id = 7 AND sku = 'A-1'"));
            // True only for list 3, the one-time list. The delete joins the open transaction
            // rather than ending it.
            QCOMPARE(deleteOneTimeQuickList(*m_data, listId), listId == 3);
            QVERIFY2(m_data->MyConnection->inTransaction(), "the caller's transaction goes on");
            m_data->MySQLZeroSelection->execute();
            // Throws before commit, as a failing merge would.
            if (!commit)
                throw DbError(QStringLiteral("merge failed"));
            tx.commit();
        } catch (const DbError &) { }
        // Anna's lists are read again so the dataset shows what the database holds.
        refreshQuickLists(*m_data, 7);
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists WHERE id = %1").arg(listId)), deleted ? 0 : 1);
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items WHERE id = %1").arg(listId)),
                 deleted ? 0 : itemsBefore);
        // A-1 was 2 in the fixture: 3 after the commit, 2 after the rollback.
        QCOMPARE(scalar(QStringLiteral("SELECT quantity FROM jos_kzo_shoppingcart WHERE user_id = 7 AND sku = 'A-1'"))
                     .toInt(),
                 commit ? 3 : 2);
        // locate finds the list only when it was not deleted.
        QCOMPARE(m_data->dbQuickLists->locate(QStringLiteral("id"), listId), !deleted);
    }

    void oneTimeListOnItsOwn()
    {
        // Without a transaction of the caller's it runs in one of its own.
        addFailingTrigger(QStringLiteral("jos_kzo_quicklists"), QStringLiteral("DELETE"), QStringLiteral("1"));
        // The condition "1" refuses every delete on the lists table.
        QVERIFY_THROWS_EXCEPTION(DbError, deleteOneTimeQuickList(*m_data, 3));
        // The list's one item is still there, so its delete was undone together with the refused
        // list delete.
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items WHERE id = 3")), qint64(1));
        QVERIFY(!m_data->MyConnection->inTransaction());
    }

    // ---- The quick-list screen

    void screenShowsTheListsAndFollowsTheChoice()
    {
        // The screen works on a session over the shared data. Initialize fills its views.
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QAbstractItemModel *lists = testui::child<QTableView>(frame, "QuicklistView")->model();
        // Anna's three lists are shown, not Bob's.
        QCOMPARE(lists->rowCount(), 3);
        // Ordered by description: " Padded ", "Once", "Weekly".
        QCOMPARE(lists->index(2, 0).data().toString(), QStringLiteral("Weekly"));
        // Column 1's check state follows permanent: 'Y' is checked and 'N' unchecked.
        QCOMPARE(lists->index(2, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(lists->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Choosing row 2 moves the lists dataset to that list, Weekly with id 1.
        testui::child<QTableView>(frame, "QuicklistView")->setCurrentIndex(lists->index(2, 0));
        QCOMPARE(m_data->dbQuickLists->asInt(QStringLiteral("id")), qint64(1));
        QAbstractItemModel *items = testui::child<TQuickListItemView>(frame, "QuickListItemView")->model();
        // The items view follows: list 1's two lines, the second being C-3 with quantity 9.
        QCOMPARE(items->rowCount(), 2);
        QCOMPARE(items->index(1, 0).data().toString(), QStringLiteral("C-3"));
        QCOMPARE(items->index(1, 1).data().toString(), QStringLiteral("9"));
        // The accessible text joins the SKU and the description.
        QCOMPARE(items->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("C-3, Gamma"));
    }

    void theMenuItemOpensTheScreen()
    {
        // The screens are registered after the form opens and before the menu action fires.
        TMainForm &form = openMainForm(QStringLiteral("broltoshop"));
        registerOrderingScreens();
        testui::child<QAction>(form, "Quicklists1")->trigger();
        auto *frame = qobject_cast<TfrmQuickLists *>(form.activeFrame());
        setMainForm(nullptr);
        QVERIFY(frame);
        // The screen opens in the first tab, titled QuickLists, and shows Anna's 3 lists.
        QCOMPARE(testui::child<QTabWidget>(form, "PageControl")->currentIndex(), 0);
        QCOMPARE(form.tabTitle(0), QStringLiteral("QuickLists"));
        QCOMPARE(testui::child<QTableView>(frame, "QuicklistView")->model()->rowCount(), 3);
    }

    void deletingAnItem_data()
    {
        // Each row gives the opties string, the reply, whether a question is expected and whether
        // the item goes.
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << "0100000000" << true << true << true;
        QTest::newRow("asked, no") << "0100000000" << false << true << false;
        // With the fifth option character set to 1 the item goes without a question, whatever the
        // reply.
        QTest::newRow("option 5 on: not asked") << "0100100000" << false << false << true;
    }
    void deletingAnItem()
    {
        QFETCH(QString, opties);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        QFETCH(bool, answer);
        m_answer = answer;
        setOptions(opties);
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 1));
        QVERIFY(m_data->dbQuickListItems->locate(QStringLiteral("line"), 2));
        testui::child<kzo::ThemedButton>(frame, "btnDeleteLines")->click();
        // The question names the SKU and puts the focus on No.
        if (asked)
            QCOMPARE(m_questions,
                     (QList<QPair<QString, bool>>{
                         {QStringLiteral("Are you sure you want to delete C-3 from this Quicklist ?"), true}}));
        else
            QVERIFY(m_questions.isEmpty());
        // A-1 always remains; C-3 goes only when the row expects a delete.
        QCOMPARE(column(QStringLiteral("SELECT sku FROM jos_kzo_quicklists_items WHERE id = 1 ORDER BY line")),
                 (deleted ? QStringList{"A-1"} : QStringList{"A-1", "C-3"}));
        QCOMPARE(m_data->dbQuickListItems->recordCount(), deleted ? 1 : 2);
    }

    void deletingAnItemOfAnEmptyListDoesNothing()
    {
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        // List 2 has no items, so the delete button neither asks nor reports anything.
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 2));
        testui::child<kzo::ThemedButton>(frame, "btnDeleteLines")->click();
        QVERIFY(m_questions.isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void deletingAList_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deletingAList()
    {
        QFETCH(bool, answer);
        m_answer = answer;
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 1));
        testui::child<kzo::ThemedButton>(frame, "btnDeleteQuicklist")->click();
        // Exactly one DeleteList question is asked, with No focused.
        QCOMPARE(m_questions, (QList<QPair<QString, bool>>{{QuickListText::DeleteList, true}}));
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists WHERE id = 1")), answer ? 0 : 1);
        // A yes removes list 1 with both its items. That leaves 2 of the 4 items in all, and
        // Anna's 2 remaining lists in the dataset.
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items WHERE id = 1")), answer ? 0 : 2);
        QCOMPARE(m_data->dbQuickLists->recordCount(), answer ? 2 : 3);
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items")), answer ? 2 : 4);
    }

    void deletingAListStandsOrFallsWhole()
    {
        // Every delete on the lists table is refused.
        addFailingTrigger(QStringLiteral("jos_kzo_quicklists"), QStringLiteral("DELETE"), QStringLiteral("1"));
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 1));
        testui::child<kzo::ThemedButton>(frame, "btnDeleteQuicklist")->click();
        // One message is shown. The list's two items stay in both the table and the items dataset,
        // so their delete was undone.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(count(QStringLiteral("jos_kzo_quicklists_items WHERE id = 1")), qint64(2));
        QCOMPARE(m_data->dbQuickListItems->recordCount(), 2);
    }

    void renaming_data()
    {
        // Each row gives the name typed, the button pressed, the name expected afterwards and the
        // message expected; every row expects none.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button"); // "Save" or "Cancel"
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");

        // The new name is not tested: another list's name is stored as well.
        QTest::newRow("new name") << "Monthly"
                                  << "Save"
                                  << "Monthly" << QString();
        QTest::newRow("cancel keeps the name") << "Monthly"
                                               << "Cancel"
                                               << "Weekly" << QString();
        QTest::newRow("its own name") << "Weekly"
                                      << "Save"
                                      << "Weekly" << QString();
        // Other lists' names are stored as typed, whether with blanks or in another letter case.
        QTest::newRow("another list's name") << "Once"
                                             << "Save"
                                             << "Once" << QString();
        QTest::newRow("another list's name with blanks") << " Once  "
                                                         << "Save"
                                                         << " Once  " << QString();
        QTest::newRow("other letter case") << "once"
                                           << "Save"
                                           << "once" << QString();
        QTest::newRow("another user's name") << "Mine"
                                             << "Save"
                                             << "Mine" << QString();
        // An empty name is stored as well.
        QTest::newRow("empty") << ""
                               << "Save"
                               << "" << QString();
        // A name with a quote is stored as typed.
        QTest::newRow("a quote") << "Anna's"
                                 << "Save"
                                 << "Anna's" << QString();
    }
    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QString preset;
        // Records the name the dialog opened with and types the new one. It then presses cxButton1
        // for Save or cxButton2 for Cancel.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgEditQuickListDescription *>(d);
                              preset = testui::child<QLineEdit>(dlg, "DescriptionEdit")->text();
                              testui::child<QLineEdit>(dlg, "DescriptionEdit")->setText(typed);
                              (button == QLatin1String("Save") ? testui::child<kzo::ThemedButton>(dlg, "cxButton1")
                                                               : testui::child<kzo::ThemedButton>(dlg, "cxButton2"))
                                  ->click();
                              return dlg->result();
                          }));
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 1));
        // The screen's cxButton1 opens the rename dialog for the current list.
        testui::child<kzo::ThemedButton>(frame, "cxButton1")->click();
        // The dialog opens with the current list's name.
        QCOMPARE(preset, QStringLiteral("Weekly"));
        // Both the table and the dataset must hold the expected name.
        QTEST(scalar(QStringLiteral("SELECT description FROM jos_kzo_quicklists WHERE id = 1")).toString(), "stored");
        QTEST(m_data->dbQuickLists->asString(QStringLiteral("description")), "stored");
        QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // Two sessions of one account: a rename is written over the name the
    // dialog showed, and a cancelled one writes nothing. A rename meanwhile
    // is not overwritten: the user is told and the list shows the name
    // stored; a change of the list's other columns meanwhile stays.
    void renamingOverAnotherSessionsChange_data()
    {
        // Each row gives the other session's statement, the button pressed, the stored
        // description/permanent, the name the list shows and the message expected.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored"); // description/permanent
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        const QString renamed = QStringLiteral("UPDATE jos_kzo_quicklists SET description = 'Daily' WHERE id = 1");
        // The rename is not written, and Daily/Y stays. The screen shows Daily and tells the user
        // nothing was saved.
        QTest::newRow("renamed meanwhile")
            << renamed << "cxButton1"
            << "Daily/Y"
            << "Daily"
            << "Someone else changed \"Description\" meanwhile: it now holds \"Daily\". Nothing has been saved; "
               "save again to store your input over it.";
        // A cancel writes nothing and reads nothing again, so the list still shows Weekly although
        // Daily is stored.
        QTest::newRow("renamed meanwhile, cancelled") << renamed << "cxButton2"
                                                      << "Daily/Y"
                                                      << "Weekly" << QString();
        // Only permanent changed meanwhile, so the rename goes through and 'N' stays, giving
        // Monthly/N.
        QTest::newRow("made one-time meanwhile") << "UPDATE jos_kzo_quicklists SET permanent = 'N' WHERE id = 1"
                                                 << "cxButton1"
                                                 << "Monthly/N"
                                                 << "Monthly" << QString();
    }
    void renamingOverAnotherSessionsChange()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, button);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *edit = testui::child<QLineEdit>(d, "DescriptionEdit");
                              // Ctrl+A selects the preset name so the typed keys replace it.
                              QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                              QTest::keyClicks(edit, QStringLiteral("Monthly"));
                              // Runs after the dialog has read the name and before the button is
                              // pressed.
                              m_shop->run(meanwhile); // the other session, while the dialog is open
                              auto *b =
                                  testui::child<kzo::ThemedButton>(static_cast<const QObject *>(d), qPrintable(button));
                              // Uses a real mouse click at the button's centre rather than
                              // click().
                              QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                              return d->result();
                          }));
        kzo::Session session(*m_data);
        TfrmQuickLists frame(*m_data, session);
        frame.Initialize();
        QVERIFY(m_data->dbQuickLists->locate(QStringLiteral("id"), 1));
        testui::child<kzo::ThemedButton>(frame, "cxButton1")->click();
        // Only the row renamed meanwhile and saved expects a message.
        QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(
            scalar(QStringLiteral("SELECT CONCAT(description, '/', permanent) FROM jos_kzo_quicklists WHERE id = 1"))
                .toString(),
            stored);
        // The dataset shows the stored name after a save, and the old one after a cancel.
        QCOMPARE(m_data->dbQuickLists->asString(QStringLiteral("description")), shown);
    }
};

// QTEST_MAIN builds the application and runs every private slot, wrapping each test function and
// each data row in init() and cleanup().
QTEST_MAIN(TestQuickLists)
#include "tst_quicklists.moc"
