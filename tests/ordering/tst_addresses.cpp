// The delivery-address screen and its two dialogs against a small shop: the
// list of a region and a Limited Shopper's own list, the search, the
// delete question and the addresses it refuses, the rules of the "Next"
// buttons and the stock-move button, the address dialog's validation,
// contact name and saved row, and the external-warehouse dialog.
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/datasetmodel.h"
#include "ordering/addressdialogs.h"
#include "ordering/addresses.h"
#include "platform/answers.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/settingssandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <memory>

using kzo::db::Connection;
using kzo::db::DbError;

namespace {

// Region 7 has Anna's (64) and Bob's (65) delivery addresses and Anna's
// sender address; Lisa (70, Limited Shopper) owns one address in region 7
// and one in region 8. Region 9 is an external warehouse with its address,
// region 10 one without.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, email, password, `function`, opties, country_id)
VALUES (64, 'anna', 'Anna', 'anna@shop.test', '', 'Shopper', '0100000000', 7),
       (65, 'bob', 'Bob', '', '', 'Shopper', '0100000000', 7),
       (70, 'lisa', 'Lisa', '', '', 'Limited Shopper', '0100000000', 7);
INSERT INTO jos_country (country_id, country_name, country_email, external_stock)
VALUES (7, 'Netherlands', '', 0), (8, 'Belgium', '', 0), (9, 'Venlo stock', 'venlo@wh.test', 1),
       (10, 'Empty stock', 'empty@wh.test', 1);
INSERT INTO jos_vm_country (country_name, country_3_code) VALUES ('Netherlands', 'NLD'), ('Belgium', 'BEL');
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, address_type_name, company, first_name,
  middle_name, last_name, kontakt, address_1, address_2, zip, city, country, phone_1, fax, user_email, extra_field_1,
  extra_field_5, country_id, sendercomment)
VALUES ('a1', 64, 'ST', 'Main', 'ACME', 'Jan', 'van', 'Dijk', 'Jan van Dijk', 'Street 1', '', '2611 AA', 'Delft',
        'NLD', '010', '011', 'a@acme.test', 'NL01', 'N', 7, 'Thanks'),
       ('a2', 65, 'ST', 'Depot', 'Beta Ltd', 'Piet', '', 'Jansen', 'Piet Jansen', 'Road 2', '', '3011', 'Rotterdam',
        'NLD', '020', '', '', '', 'N', 7, ''),
       ('a3', 64, 'ST', '50% off', 'O''Hara & Co', '', '', 'Hara', 'Hara', 'Quay 3', '', '1011', 'Amsterdam', 'BEL',
        '030', '', '', '', 'Y', 7, ''),
       ('bt', 64, 'BT', '-default-', 'Anna BV', 'Anna', '', 'Vries', 'Anna Vries', 'Main 1', '', '1000', 'Amsterdam',
        'NLD', '040', '', '', '', 'N', 7, ''),
       ('l1', 70, 'ST', 'Lisa BE', 'Lisa Belgium', '', '', 'L', 'L', 'Rue 1', '', '1000', 'Brussel', 'BEL', '050', '',
        '', '', 'N', 8, ''),
       ('l2', 70, 'ST', 'Lisa NL', 'Lisa Holland', '', '', 'L', 'L', 'Weg 1', '', '1000', 'Amsterdam', 'NLD', '060',
        '', '', '', 'N', 7, ''),
       ('wh9', 1, 'ST', 'WH', 'Warehouse Nine', '', '', '', '', 'Dock 9', '', '5900', 'Venlo', 'NLD', '070', '', '',
        '', 'N', -9, '');
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity) VALUES (64, 'P-1', 'Pen', 1);
)SQL";

// Fixed "now" that init installs with setClockForTesting, so the cdate and mdate of a saved
// address can be compared exactly in newAddressSaved.
const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 20, 30));

} // namespace

// Test suite for the delivery-address screen. Every test gets a fresh shop from init and loses it
// in cleanup. Messages and yes/no questions go to hooks that record them in the members below, and
// dialogs are answered by per-test AnyDialog hooks.
class TestAddresses : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;
    // Owns the screen under test. open() replaces it, destroying any earlier one, and cleanup
    // resets it before the shop is torn down.
    std::unique_ptr<TfrmAddresses> m_screen;
    // Texts the PlainMessage hook of init recorded instead of showing them.
    QStringList m_plain;
    // Each yes/no question asked, with the flag saying whether the focus was on "No".
    QList<QPair<QString, bool>> m_questions;
    // The reply the YesNo hook gives. init resets it to false, which answers "No".
    bool m_answer = false;
    // Counts the calls of the "Overview" factory registered in logIn, that is, how often a
    // checkout screen was created rather than only activated.
    int m_checkouts = 0;

    Connection &conn() { return m_shop->conn(); }

    // The companies the list shows, in order.
    QStringList listed()
    {
        // Reads the display text of column 0 for each model row, in model order.
        QStringList out;
        kzo::db::DatasetModel *m = m_screen->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->displayText(r, 0);
        return out;
    }

    // Opens `user` on the data module and then the main form of `edition`. `role`, when given, is
    // written into jos_users first, so the user is opened with it. With `cartOpen` the cart is
    // opened for that user's id.
    void logIn(const QString &user, const QString &role = {}, const QString &edition = QStringLiteral("broltoshop"),
               bool cartOpen = true)
    {
        if (!role.isEmpty())
            m_shop->run(QStringLiteral("UPDATE jos_users SET `function` = '%1' WHERE username = '%2'").arg(role, user));
        TMainData &d = *m_data;
        testshell::openUser(d, user);
        if (cartOpen) {
            // After openUser, the current row of qryUsers is the logged-in user, so its id
            // parameterises the cart.
            d.dbShoppingCart->setParam(QStringLiteral("user"), d.qryUsers->value(QStringLiteral("id")));
            d.dbShoppingCart->open();
        }
        // 7 is the region that kFixture fills with delivery addresses.
        openMainForm(edition, 7);
        // The checkout menu item builds an empty frame from this factory, so tests can count
        // checkout openings without a real checkout screen.
        TMainForm::registerScreen(QStringLiteral("Overview"),
                                  [this](TMainData &, kzo::Session &, QWidget *) -> TfrmKZOFrame * {
                                      ++m_checkouts;
                                      return new TfrmKZOFrame;
                                  });
    }
    TfrmAddresses &open()
    {
        // A fresh screen on the data module and the form's session. It is shown and sized before
        // Initialize, as the tests read visibility and sizes from it.
        m_screen = std::make_unique<TfrmAddresses>(*m_data, m_form->session());
        m_screen->resize(1020, 730);
        m_screen->show();
        m_screen->Initialize();
        return *m_screen;
    }
    void search(const QString &text)
    {
        testui::child<QLineEdit>(m_screen, "SearchEdit")->setText(text);
        // Calling the timer slot directly runs the search at once instead of waiting out the
        // debounce interval that searchIsDebounced measures.
        m_screen->TimerSlowSearchTimer();
    }
    void clickRow(int row)
    {
        QTableView *v = testui::child<QTableView>(m_screen, "GridDBTableView1");
        // Clicks the centre of the row's first cell, so the choice goes through the view's
        // selection the way a user's click does.
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The address dialog answered by `fill`; returns EditAddress's result.
    int editAddress(bool isNew, const std::function<void(TdlgNewAddress &)> &fill)
    {
        // The hook runs while the dialog is modal and lets `fill` type and click. If `fill` left
        // the dialog open (result 0, as after a refused save), "Cancel / Undo" closes it, so
        // EditAddress returns instead of blocking.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgNewAddress *>(d);
                              fill(*dlg);
                              if (dlg->result() == 0)
                                  testui::child<kzo::ThemedButton>(dlg, "cxButton2")
                                      ->click(); // still open: leave with "Cancel / Undo"
                              return dlg->result();
                          }));
        // EditAddress opens the dialog without a parent for region 7, as a new address or an edit
        // of the current row.
        const int result = EditAddress(nullptr, *m_data, m_form->session(), 7, isNew);
        // The hook captures `fill` by reference and `fill` lives only for this call, so the hook
        // is cleared before returning.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_settings.isActive()); }
    void init()
    {
        // Each test starts from a new shop built from kFixture, so rows deleted or edited by one
        // test do not reach the next.
        setUpShop(QStringLiteral("ad"), QString::fromLatin1(kFixture));
        kzo::setClockForTesting(kNow);
        m_plain.clear();
        m_questions.clear();
        m_answer = false;
        m_checkouts = 0;
        // Plain messages are collected into m_plain instead of being shown, so no dialog blocks
        // the test.
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([this](const QString &text) { m_plain << text; }));
        // Each yes/no question is recorded with its focus flag and answered with m_answer.
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &text, bool focusNo) {
                              m_questions.append({text, focusNo});
                              return m_answer;
                          }));
    }
    void cleanup()
    {
        // Clears any AnyDialog hook a test left behind. Those hooks capture the test's locals,
        // which are gone by now.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        m_screen.reset();
        tearDownShop();
    }

    // ---- The list

    void list_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("companies");
        // A shopper sees every address of region 7 from any user, including the BT sender address,
        // sorted by company; the warehouse row with country_id -9 is absent. A Limited Shopper
        // sees only their own addresses, from regions 7 and 8.
        QTest::newRow("a region's address book")
            << "anna" << QStringList{"ACME", "Anna BV", "Beta Ltd", "Lisa Holland", "O'Hara & Co"};
        QTest::newRow("a Limited Shopper's own, all regions") << "lisa" << QStringList{"Lisa Belgium", "Lisa Holland"};
    }
    void list()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, companies);
        logIn(user);
        // The address book and the delivery countries in one exchange.
        const qint64 before = m_data->MyConnection->exchanges();
        TfrmAddresses &s = open();
        // The address book and dbShipCountry arrive together in a single exchange.
        QCOMPARE(m_data->MyConnection->exchanges() - before, 1);
        QVERIFY(m_data->dbShipCountry->isOpen());
        QCOMPARE(listed(), companies);
        // The details follow the current row.
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), companies.first());
        // The extra checkout button is shown only on screens less than 720 pixels high.
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isVisible()
                == (s.screen()->size().height() < 720));

        // Opened again after a search: the whole book, read once.
        search(QStringLiteral("zzz"));
        QCOMPARE(listed(), QStringList{});
        const qint64 again = m_data->MyConnection->exchanges();
        open();
        QCOMPARE(m_data->MyConnection->exchanges() - again, 1);
        QCOMPARE(listed(), companies);
    }

    void details()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // After open, the labels show the first row of the list.
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("ACME"));
        QCOMPARE(testui::child<QLabel>(s, "lblKontakt")->text(), QStringLiteral("Jan van Dijk"));
        QCOMPARE(testui::child<QLabel>(s, "lblPhone")->text(), QStringLiteral("010"));
        QCOMPARE(testui::child<QLabel>(s, "lblFax")->text(), QStringLiteral("011"));
        QCOMPARE(testui::child<QLabel>(s, "lblZip")->text(), QStringLiteral("2611 AA"));
        // The address stores a three-letter country code, and this label shows the country name
        // looked up in jos_vm_country: NLD gives "Netherlands".
        QCOMPARE(testui::child<QLabel>(s, "cxLabel7")->text(), QStringLiteral("Netherlands"));
        QCOMPARE(testui::child<QLabel>(s, "lblRef")->text(), QStringLiteral("Main"));
        QCOMPARE(testui::child<QPlainTextEdit>(s, "cxDBMemo1")->toPlainText(), QStringLiteral("Thanks"));
        // cxButton2Click steps to the next row. Four steps from the first row reach the fifth,
        // whose code BEL shows as "Belgium".
        s.cxButton2Click(); // next: Anna BV
        s.cxButton2Click(); // Beta Ltd
        s.cxButton2Click(); // Lisa Holland
        s.cxButton2Click(); // O'Hara & Co, country BEL
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("O'Hara & Co"));
        QCOMPARE(testui::child<QLabel>(s, "cxLabel7")->text(), QStringLiteral("Belgium"));
    }

    // ---- Search

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<bool>("nextEnabled");
        // The search matches company, city, zip, first name, VAT code and reference. The rows show
        // "Next" enabled exactly where the search leaves a single address, and disabled for none
        // or several.
        QTest::newRow("empty: all") << "" << QStringList{"ACME", "Anna BV", "Beta Ltd", "Lisa Holland", "O'Hara & Co"}
                                    << false;
        QTest::newRow("company") << "acme" << QStringList{"ACME"} << true;
        QTest::newRow("city") << "amsterdam" << QStringList{"Anna BV", "Lisa Holland", "O'Hara & Co"} << false;
        QTest::newRow("zip") << "2611" << QStringList{"ACME"} << true;
        QTest::newRow("first name") << "piet" << QStringList{"Beta Ltd"} << true;
        QTest::newRow("VAT code") << "NL01" << QStringList{"ACME"} << true;
        // The quote is matched as a character; it does not break the statement.
        QTest::newRow("quote is a character") << "O'Hara" << QStringList{"O'Hara & Co"} << true;
        // '%' acts as a LIKE wildcard: "R%d 2" matches the address line "Road 2".
        QTest::newRow("% is a wildcard") << "R%d 2" << QStringList{"Beta Ltd"} << true;
        // '_' stands for one character: "Str_et" matches "Street 1".
        QTest::newRow("_ is a wildcard") << "Str_et" << QStringList{"ACME"} << true;
        // "50%" matches the reference "50% off": the '%' matches the literal percent sign and the
        // text after it.
        QTest::newRow("reference with %") << "50%" << QStringList{"O'Hara & Co"} << true;
        QTest::newRow("nothing") << "zzz" << QStringList{} << false;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, companies);
        QFETCH(bool, nextEnabled);
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // Choosing the second row first enables "Next", so each row shows the search deciding it
        // again.
        clickRow(1);
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        search(text);
        QCOMPARE(listed(), companies);
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled(), nextEnabled);
        // After a search the button loses its highlight colour: default fill and text colour 0.
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->normalColor(), kzo::clDefault);
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->textColor(), kzo::ColorValue(0));
        // The search changes "Next" but not the extra checkout button, which stays enabled from
        // the earlier choice.
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isEnabled()); // the search leaves it alone
    }

    void searchWithEmptyCart()
    {
        // With an empty cart, "Next" stays disabled even when the search leaves one address.
        m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart"));
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        search(QStringLiteral("acme"));
        QCOMPARE(listed(), QStringList{"ACME"});
        QVERIFY(!testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
    }

    void searchIsDebounced()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        int reads = 0;
        // The observer sees every statement sent and counts those that read the address table.
        m_data->MyConnection->setStatementObserver([&](const QString &sql) {
            if (sql.contains(QStringLiteral("jos_vm_user_info")))
                ++reads;
        });
        // Three keystrokes each restart the 500 ms timer. Nothing is read while typing.
        QTest::keyClicks(testui::child<QLineEdit>(s, "SearchEdit"), QStringLiteral("bet"));
        QCOMPARE(reads, 0);
        QVERIFY(testui::child<QTimer>(s, "TimerSlowSearch")->isActive());
        QCOMPARE(testui::child<QTimer>(s, "TimerSlowSearch")->interval(), 500);
        // QTRY_COMPARE waits for the timer to fire and the list to update. The extra 100 ms lets
        // any second query show up, and the count of 1 proves the three keystrokes gave one read.
        QTRY_COMPARE(listed(), QStringList{"Beta Ltd"});
        QTest::qWait(100);
        QCOMPARE(reads, 1);
        // The observer captures the local `reads` by reference, so it is removed before the test
        // returns.
        m_data->MyConnection->setStatementObserver({});
    }

    // ---- Delete

    void deleteAddress_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message"); // a refusal, or empty when asked
        QTest::addColumn<bool>("deleted");
        // The first row is an ordinary delivery address and is asked about. The second row is the
        // BT sender address, refused with a message and no question.
        QTest::newRow("no keeps it") << 0 << false << "" << false;
        QTest::newRow("yes deletes it") << 0 << true << "" << true;
        QTest::newRow("sender address refused")
            << 1 << true << QStringLiteral("This is the sender address of an account; it cannot be deleted here.")
            << false;
    }
    void deleteAddress()
    {
        QFETCH(int, row);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        clickRow(row);
        // Id and company are taken before the click, since a delete moves the current row
        // elsewhere.
        const QString id = m_data->dbAddress->asString(QStringLiteral("user_info_id"));
        const QString company = m_data->dbAddress->asString(QStringLiteral("company"));
        m_answer = answer;
        testui::child<kzo::ThemedButton>(s, "cxButton3")->click();
        if (message.isEmpty()) {
            QCOMPARE(m_questions.size(), 1);
            QCOMPARE(m_questions.first().first,
                     QStringLiteral("Are you sure you want to delete the address for ") + company
                         + QStringLiteral(" ?"));
            // The question is asked with the focus on "No", so pressing Enter keeps the address.
            QVERIFY(m_questions.first().second); // the focus on "No"
            QVERIFY(m_messages.isEmpty());
        } else {
            QVERIFY(m_questions.isEmpty());
            QCOMPARE(m_messages, QStringList{message});
        }
        // The row is looked up by its id quoted for the server; it must be gone exactly when
        // deleted.
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = ") + conn().quote(id)), deleted ? 0 : 1);
        QCOMPARE(listed().contains(company), !deleted);
    }

    void deleteWarehouseAddressRefused()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // Pointing the address dataset at region -9 lists the warehouse row, whose country_id is
        // -9. A delete of it is refused before any question.
        m_data->dbAddress->setParam(QStringLiteral("region"), -9);
        m_data->dbAddress->refresh();
        QCOMPARE(listed(), QStringList{"Warehouse Nine"});
        m_answer = true;
        s.cxButton3Click();
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(
            m_messages,
            QStringList{QStringLiteral("This is the address of an external warehouse; it cannot be deleted here.")});
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = 'wh9'")), 1);
    }

    // ---- The "Next" buttons

    void nextButtons()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // Right after open nothing counts as chosen, even though the first row is current, so both
        // "Next" buttons wait for a choice.
        QVERIFY(!testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        QVERIFY(!testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isEnabled());
        clickRow(2);
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("Beta Ltd"));
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isEnabled());
        // A chosen address colours "Next" with the theme's button colour, which a later search
        // takes away.
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->normalColor(), kzo::theme().ColorButton);
        // A search leaving several rows disables "Next". Moving to the prior or next row with the
        // arrow buttons counts as a choice and enables it again.
        search(QStringLiteral("amsterdam"));
        QVERIFY(!testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        s.cxButton1Click(); // prior
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        search(QStringLiteral("amsterdam"));
        s.cxButton2Click(); // next in the list
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        // "Next" opens the checkout through the main window's menu item.
        testui::child<kzo::ThemedButton>(s, "btnCheckOut")->click();
        QCOMPARE(m_checkouts, 1);
        QVERIFY(m_form->ExistTab(QStringLiteral("Overview")));
        testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->click();
        QCOMPARE(m_checkouts, 1); // the tab is only activated
    }

    // The keyboard chooses an address as the mouse does: Down in the list.
    void nextByKeyboard()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        auto *grid = testui::child<QTableView>(s, "GridDBTableView1");
        QVERIFY(!testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        // The window has to be active for the key press to reach the grid.
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        grid->setFocus();
        // Down moves from the first row to the second, and that counts as choosing an address,
        // just like a mouse click.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("Anna BV"));
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isEnabled());
        QVERIFY(testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isEnabled());
    }

    void nextShownWithCartLines_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("cart with lines") << true;
        QTest::newRow("empty cart") << false;
    }
    void nextShownWithCartLines()
    {
        QFETCH(bool, lines);
        if (!lines)
            m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart"));
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // PanelEnter shows or hides "Next" from the current cart: visible only when the cart has
        // lines.
        s.PanelEnter();
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckOut")->isVisible(), lines);
    }

    // ---- Moving stock to an external warehouse

    void moveStockButton_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("cartLines");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        // Staff roles see the button and others do not. The button is enabled only with cart lines
        // and only in broltoshop or broltoshopdemo. For the hidden roles the enabled state still
        // follows cart and edition, so it reads true.
        QTest::newRow("Manager") << "Manager"
                                 << "broltoshop" << true << true << true;
        QTest::newRow("QOR Employee, demo") << "QOR Employee"
                                            << "broltoshopdemo" << true << true << true;
        QTest::newRow("staff, empty cart") << "Shop Administrator"
                                           << "broltoshop" << false << true << false;
        QTest::newRow("staff, other edition") << "QOR Management"
                                              << "othershop" << true << true << false;
        QTest::newRow("Shopper") << "Shopper"
                                 << "broltoshop" << true << false << true;
        QTest::newRow("Warehouse Admin") << "Warehouse Admin"
                                         << "broltoshop" << true << false << true;
    }
    void moveStockButton()
    {
        QFETCH(QString, role);
        QFETCH(QString, edition);
        QFETCH(bool, cartLines);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        if (!cartLines)
            m_shop->run(QStringLiteral("DELETE FROM jos_kzo_shoppingcart"));
        logIn(QStringLiteral("anna"), role, edition);
        TfrmAddresses &s = open();
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnMoveStock")->isVisible(), shown);
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnMoveStock")->isEnabled(), enabled);
    }

    void moveStockToWarehouse()
    {
        logIn(QStringLiteral("anna"), QStringLiteral("Manager"));
        TfrmAddresses &s = open();
        bool editable = true;
        // The hook reports whether "Allow Editing" was offered, checks the dialog's first row,
        // then ships to it.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgExternalWareHouse *>(d);
                              editable = testui::child<kzo::ThemedButton>(dlg, "cxButton1")->isVisibleTo(dlg);
                              // The first warehouse is focused and its address shown.
                              [&] {
                                  // Two external warehouses exist, for regions 9 and 10. The first
                                  // one is current and its address is loaded into the editors.
                                  QCOMPARE(testui::child<QTableView>(dlg, "ExternalView")->model()->rowCount(), 2);
                                  QCOMPARE(dlg->addressEditor(QStringLiteral("company"))->text(),
                                           QStringLiteral("Warehouse Nine"));
                              }();
                              // "Ship" accepts the warehouse's address: the checkout opens once,
                              // the dataset stands on wh9, and no message is shown.
                              testui::child<kzo::ThemedButton>(dlg, "btnShip")->click();
                              return dlg->result();
                          }));
        testui::child<kzo::ThemedButton>(s, "btnMoveStock")->click();
        // Only the QOR Employee of warehouseDialog is offered editing; for a Manager the button
        // stays hidden.
        QVERIFY(!editable); // a Manager may not edit the warehouse's address
        QCOMPARE(m_checkouts, 1);
        QCOMPARE(m_data->dbAddress->asString(QStringLiteral("user_info_id")), QStringLiteral("wh9"));
        QVERIFY(m_plain.isEmpty());
    }

    // The user chose an address, looked at the external warehouses and
    // cancelled: the list stands on the chosen address again, and "Next"
    // goes on with it. Where another connection deleted it meanwhile,
    // nothing is chosen and "Next" waits for a choice.
    void warehouseCancelKeepsChosenAddress_data()
    {
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("nextEnabled");
        // With the chosen address still stored, the list returns to it and "Next" goes on with it.
        // If another connection deleted it, the list falls back to its first row and nothing
        // counts as chosen.
        QTest::newRow("chosen address still there") << false << "Beta Ltd" << true;
        QTest::newRow("chosen address deleted meanwhile") << true << "ACME" << false;
    }
    void warehouseCancelKeepsChosenAddress()
    {
        QFETCH(bool, deletedMeanwhile);
        QFETCH(QString, shown);
        QFETCH(bool, nextEnabled);
        logIn(QStringLiteral("anna"), QStringLiteral("Manager"));
        TfrmAddresses &s = open();
        clickRow(2);
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("Beta Ltd"));
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              // The delete happens while the warehouse dialog is open, so the
                              // screen only sees it when it reloads after Cancel.
                              if (deletedMeanwhile)
                                  m_shop->run(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = 'a2'"));
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnCancel"), Qt::LeftButton);
                              return d->result();
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(s, "btnMoveStock"), Qt::LeftButton);
        // Cancel opens no checkout.
        QCOMPARE(m_checkouts, 0);
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), shown);
        auto *next = testui::child<kzo::ThemedButton>(s, "btnCheckOut");
        QCOMPARE(next->isEnabled(), nextEnabled);
        QCOMPARE(testui::child<kzo::ThemedButton>(s, "btnCheckoutExtra")->isEnabled(), nextEnabled);
        if (!nextEnabled)
            return;
        // "Next" continues with the address chosen before the dialog, not the warehouse.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(m_checkouts, 1);
        QCOMPARE(m_data->dbAddress->asString(QStringLiteral("user_info_id")), QStringLiteral("a2"));
    }

    void warehouseDialog()
    {
        logIn(QStringLiteral("anna"), QStringLiteral("QOR Employee"));
        open();
        // The dialog loads the warehouse's address regardless of the screen's search text.
        search(QStringLiteral("acme")); // a search text does not hide the warehouse
        // The dialog works on the screen's own address dataset. After Prepare that dataset holds
        // the single address of the region 9 warehouse.
        auto dlg = createExternalWarehouseDialog(nullptr, *m_data, m_form->session(), 7);
        dlg->Prepare();
        // A QOR Employee is offered "Allow Editing", unlike the Manager of moveStockToWarehouse.
        // Until it is clicked, the editors are read-only.
        QVERIFY(testui::child<kzo::ThemedButton>(dlg, "cxButton1")->isVisibleTo(dlg.get()));
        QCOMPARE(m_data->dbAddress->recordCount(), 1);
        QCOMPARE(dlg->addressEditor(QStringLiteral("address_type_name"))->text(), QStringLiteral("WH"));
        QVERIFY(dlg->addressEditor(QStringLiteral("company"))->isReadOnly());

        // "Allow Editing": typed text goes into the warehouse's address row.
        testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
        QLineEdit *city = dlg->addressEditor(QStringLiteral("city"));
        QVERIFY(!city->isReadOnly());
        city->setText(QStringLiteral("Venlo-Oost"));
        Q_EMIT city->editingFinished();
        QCOMPARE(scalar(QStringLiteral("SELECT city FROM jos_vm_user_info WHERE user_info_id = 'wh9'")).toString(),
                 QStringLiteral("Venlo-Oost"));

        // A warehouse without address: the plain message, and no shipping to it.
        testui::child<QTableView>(dlg, "ExternalView")
            ->setCurrentIndex(testui::child<QTableView>(dlg, "ExternalView")->model()->index(1, 0));
        QCOMPARE(m_plain,
                 QStringList{QStringLiteral("Address for this external warehouse missing, please ask for Support")});
        QCOMPARE(m_data->dbAddress->recordCount(), 0);
        // Shipping to it is refused with a second plain message, and the dialog stays open with
        // result 0.
        testui::child<kzo::ThemedButton>(dlg, "btnShip")->click();
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(m_plain.size(), 2);

        // Cancel puts the region's list back.
        testui::child<kzo::ThemedButton>(dlg, "btnCancel")->click();
        QCOMPARE(dlg->result(), 2);
        QCOMPARE(listed(), (QStringList{"ACME", "Anna BV", "Beta Ltd", "Lisa Holland", "O'Hara & Co"}));
    }

    // ---- The address dialog

    void contactName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("kontakt");
        // First and last names are trimmed and the three parts are joined with single blanks: "
        // Jan ", "van", " Dijk " gives "Jan van Dijk".
        QTest::newRow("all three") << " Jan "
                                   << "van"
                                   << " Dijk "
                                   << "Jan van Dijk";
        // With only one part filled, the result ends in a single blank, not in one blank per
        // missing part.
        QTest::newRow("first only") << "Jan"
                                    << ""
                                    << ""
                                    << "Jan ";
        QTest::newRow("middle only") << ""
                                     << "van"
                                     << ""
                                     << "van ";
        // The middle name is not trimmed: " van " between "Jan" and "Dijk" gives two blanks on
        // each side.
        QTest::newRow("middle keeps its blanks") << "Jan"
                                                 << " van "
                                                 << "Dijk"
                                                 << "Jan  van  Dijk";
        // The result is cut to 60 characters: 32 f's, one blank and the first 27 m's (32 + 1 + 27
        // = 60), so no l's remain.
        QTest::newRow("cut to the column")
            << QString(32, QLatin1Char('f')) << QString(32, QLatin1Char('m')) << QString(32, QLatin1Char('l'))
            << (QString(32, QLatin1Char('f')) + QLatin1Char(' ') + QString(27, QLatin1Char('m')));
    }
    void contactName()
    {
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, last);
        QFETCH(QString, kontakt);
        QCOMPARE(addresses::contactName(first, middle, last), kontakt);
    }

    void validation_data()
    {
        // The eight values go in this order into the dialog's editors. Country is picked by its
        // combo data code, and an unknown code leaves nothing selected.
        QTest::addColumn<QStringList>("values"); // company, first, middle, last, address1, zip, country, phone
        QTest::addColumn<QString>("message");
        const QString companyOrContact = QStringLiteral("Either Company or Contact should be filled in.");
        const QString fields = QStringLiteral("Address, Zip,Country, Phone should at least contain some data.");
        QTest::newRow("complete") << QStringList{"ACME", "", "", "", "Street 1", "1000", "NLD", "010"} << "";
        // Blank-only company and last name count as empty, so the contact rule fails.
        QTest::newRow("no company or name")
            << QStringList{" ", "", "", "  ", "Street 1", "1000", "NLD", "010"} << companyOrContact;
        // A middle name alone satisfies the company-or-contact rule.
        QTest::newRow("middle name alone passes")
            << QStringList{"", "", "van", "", "Street 1", "1000", "NLD", "010"} << "";
        QTest::newRow("no address") << QStringList{"ACME", "", "", "", "", "1000", "NLD", "010"} << fields;
        QTest::newRow("blank zip") << QStringList{"ACME", "", "", "", "Street 1", "   ", "NLD", "010"} << fields;
        QTest::newRow("no country") << QStringList{"", "Jan", "", "", "Street 1", "1000", "", "010"} << fields;
        QTest::newRow("no phone") << QStringList{"", "", "", "Dijk", "Street 1", "1000", "NLD", ""} << fields;
        // With everything empty only the first rule's message is given, not both.
        QTest::newRow("first rule first") << QStringList{"", "", "", "", "", "", "", ""} << companyOrContact;
    }
    void validation()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        logIn(QStringLiteral("anna"));
        open();
        const qint64 before = count(QStringLiteral("jos_vm_user_info"));
        int rowsWhileOpen = -1;
        // Counts the rows while the dialog is still open. The dialog writes only on a successful
        // save.
        const int result = editAddress(true, [&](TdlgNewAddress &d) {
            testui::child<QLineEdit>(d, "GridCompany")->setText(values[0]);
            testui::child<QLineEdit>(d, "GridFirstName")->setText(values[1]);
            testui::child<QLineEdit>(d, "GridMiddleName")->setText(values[2]);
            testui::child<QLineEdit>(d, "GridLastName")->setText(values[3]);
            testui::child<QLineEdit>(d, "GridAddress1")->setText(values[4]);
            testui::child<QLineEdit>(d, "GridZip")->setText(values[5]);
            testui::child<QComboBox>(d, "GridCountry")
                ->setCurrentIndex(testui::child<QComboBox>(d, "GridCountry")->findData(values[6]));
            testui::child<QLineEdit>(d, "GridPhone")->setText(values[7]);
            rowsWhileOpen = int(count(QStringLiteral("jos_vm_user_info")));
            testui::child<kzo::ThemedButton>(d, "cxButton1")->click();
        });
        // No row exists while the dialog is open.
        QCOMPARE(rowsWhileOpen, int(before));
        if (message.isEmpty()) {
            // 1 means saved. After a refusal the dialog stays open with result 0, and editAddress
            // closes it with Cancel, which gives 2.
            QCOMPARE(result, 1);
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(count(QStringLiteral("jos_vm_user_info")), before + 1);
        } else {
            QCOMPARE(result, 2);
            QCOMPARE(m_messages, QStringList{message});
            QCOMPARE(count(QStringLiteral("jos_vm_user_info")), before);
        }
    }

    void newAddressSaved_data()
    {
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("flag");
        // A checked permanent box stores extra_field_5 'N'; an unchecked one makes a one-time
        // address with 'Y'.
        QTest::newRow("permanent") << true << "N";
        QTest::newRow("one-time") << false << "Y";
    }
    void newAddressSaved()
    {
        QFETCH(bool, permanent);
        QFETCH(QString, flag);
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                auto *dlg = static_cast<TdlgNewAddress *>(d);
                // A new address opens titled for a new address, marked permanent, with an empty
                // reference. QCOMPARE needs a void function, so these checks run in a lambda
                // called at once.
                [&] {
                    QCOMPARE(testui::child<QLabel>(dlg, "cxLabel1")->text(), QStringLiteral("New delivery Address"));
                    QVERIFY(testui::child<QCheckBox>(dlg, "cxCheckBox1")->isChecked());
                    QVERIFY(testui::child<QLineEdit>(dlg, "GridRef")->text().isEmpty());
                }();
                // The reference contains quotes, to show values are stored without breaking the
                // statement.
                testui::child<QLineEdit>(dlg, "GridRef")->setText(QStringLiteral("Shop 'B'"));
                testui::child<QLineEdit>(dlg, "GridCompany")->setText(QStringLiteral("New Co"));
                testui::child<QLineEdit>(dlg, "GridTitle")->setText(QStringLiteral("Dr"));
                testui::child<QLineEdit>(dlg, "GridFirstName")->setText(QStringLiteral(" Eva "));
                testui::child<QLineEdit>(dlg, "GridMiddleName")->setText(QStringLiteral("de"));
                testui::child<QLineEdit>(dlg, "GridLastName")->setText(QStringLiteral("Wit"));
                testui::child<QLineEdit>(dlg, "GridAddress1")->setText(QStringLiteral("Plein 1"));
                testui::child<QLineEdit>(dlg, "GridAddress2")->setText(QStringLiteral("2nd floor"));
                testui::child<QLineEdit>(dlg, "GridZip")->setText(QStringLiteral("9999 ZZ"));
                testui::child<QLineEdit>(dlg, "GridCity")->setText(QStringLiteral("Zwolle"));
                testui::child<QComboBox>(dlg, "GridCountry")
                    ->setCurrentIndex(testui::child<QComboBox>(dlg, "GridCountry")->findData(QStringLiteral("BEL")));
                testui::child<QLineEdit>(dlg, "GridPhone")->setText(QStringLiteral("0900"));
                testui::child<QLineEdit>(dlg, "GridFax")->setText(QStringLiteral("0901"));
                testui::child<QLineEdit>(dlg, "GridEmail")->setText(QStringLiteral("eva@new.test"));
                testui::child<QLineEdit>(dlg, "GridVat")->setText(QStringLiteral("BE99"));
                testui::child<QPlainTextEdit>(dlg, "GridSenderComment")->setPlainText(QStringLiteral("Hi"));
                testui::child<QCheckBox>(dlg, "cxCheckBox1")->setChecked(permanent);
                testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
                return dlg->result();
            }));
        testui::child<kzo::ThemedButton>(s, "btnNewAddress")->click();
        QSqlQuery q = conn().exec(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE company = 'New Co'"));
        QVERIFY(q.next());
        const auto v = [&](const char *field) { return q.value(QString::fromLatin1(field)).toString(); };
        // A new row gets a 32-character lowercase hex id.
        QVERIFY(v("user_info_id").contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))));
        // The row belongs to the logged-in user 64, region 7, type ST, display 0.
        QCOMPARE(v("user_id"), QStringLiteral("64"));
        QCOMPARE(v("country_id"), QStringLiteral("7"));
        QCOMPARE(v("address_type"), QStringLiteral("ST"));
        QCOMPARE(v("display"), QStringLiteral("0"));
        // The fixed clock's date and time, read as UTC, in seconds since the epoch: both creation
        // and change times take this value.
        const QString t = QString::number(QDateTime(kNow.date(), kNow.time(), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(v("cdate"), t);
        QCOMPARE(v("mdate"), t);
        QCOMPARE(v("address_type_name"), QStringLiteral("Shop 'B'"));
        QCOMPARE(v("title"), QStringLiteral("Dr"));
        // The first name is stored as typed, blanks included, while kontakt is built from the
        // trimmed parts.
        QCOMPARE(v("first_name"), QStringLiteral(" Eva "));
        QCOMPARE(v("middle_name"), QStringLiteral("de"));
        QCOMPARE(v("last_name"), QStringLiteral("Wit"));
        // kontakt is built as contactName builds it: " Eva ", "de", "Wit" gives "Eva de Wit".
        QCOMPARE(v("kontakt"), QStringLiteral("Eva de Wit"));
        QCOMPARE(v("address_1"), QStringLiteral("Plein 1"));
        QCOMPARE(v("address_2"), QStringLiteral("2nd floor"));
        QCOMPARE(v("zip"), QStringLiteral("9999 ZZ"));
        QCOMPARE(v("city"), QStringLiteral("Zwolle"));
        QCOMPARE(v("country"), QStringLiteral("BEL"));
        QCOMPARE(v("phone_1"), QStringLiteral("0900"));
        QCOMPARE(v("fax"), QStringLiteral("0901"));
        QCOMPARE(v("user_email"), QStringLiteral("eva@new.test"));
        QCOMPARE(v("extra_field_1"), QStringLiteral("BE99"));
        QCOMPARE(v("extra_field_5"), flag);
        QCOMPARE(v("sendercomment"), QStringLiteral("Hi"));
        // The list shows it, standing on it.
        QVERIFY(listed().contains(QStringLiteral("New Co")));
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("New Co"));
    }

    void textsANarrowTableCannotHold_data()
    {
        QTest::addColumn<QString>("field");   // the AddressValues member given an emoji
        QTest::addColumn<QString>("caption"); // named in the refusal
        // Each row puts an emoji into one text field; the save must be refused, naming that
        // field's caption in double quotes.
        QTest::newRow("reference") << "reference"
                                   << "Reference";
        QTest::newRow("company") << "company"
                                 << "Company";
        QTest::newRow("last name") << "lastName"
                                   << "Last Name";
        QTest::newRow("address") << "address1"
                                 << "Address line 1";
        QTest::newRow("city") << "city"
                              << "City";
        QTest::newRow("phone") << "phone"
                               << "Phone number";
        QTest::newRow("e-mail") << "email"
                                << "Email adress";
        QTest::newRow("VAT") << "vat"
                             << "VAT code";
        QTest::newRow("sender comment") << "senderComment"
                                        << "Extra Sendercomment";
    }
    void textsANarrowTableCannotHold()
    {
        // A shop's address table in utf8mb3, read as such when connecting.
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_user_info CONVERT TO CHARACTER SET utf8mb3"));
        QFETCH(QString, field);
        QFETCH(QString, caption);
        logIn(QStringLiteral("anna"));
        m_data->MyConnection->schema().forget(); // the table changed after the data module connected
        TfrmAddresses &s = open();
        // A minimal address that passes validation. Only the field chosen by the row breaks it.
        addresses::AddressValues v;
        v.company = QStringLiteral("Emoji Co");
        v.address1 = QStringLiteral("Street 1");
        v.zip = QStringLiteral("1000");
        v.country = QStringLiteral("NLD");
        v.phone = QStringLiteral("1");
        // Picks the member named by the row and falls through to senderComment.
        QString *target = field == QLatin1String("reference") ? &v.reference
            : field == QLatin1String("company")               ? &v.company
            : field == QLatin1String("lastName")              ? &v.lastName
            : field == QLatin1String("address1")              ? &v.address1
            : field == QLatin1String("city")                  ? &v.city
            : field == QLatin1String("phone")                 ? &v.phone
            : field == QLatin1String("email")                 ? &v.email
            : field == QLatin1String("vat")                   ? &v.vat
                                                              : &v.senderComment;
        *target += QStringLiteral(" \U0001F600");
        const qint64 before = count(QStringLiteral("jos_vm_user_info"));
        // saveAddress must throw DbError rather than save, with a message starting with the quoted
        // caption. If it returns, the test fails.
        try {
            addresses::saveAddress(*m_data, v, true, 64, 7);
            QFAIL("the address was saved");
        } catch (const kzo::db::DbError &e) {
            QVERIFY2(e.message().startsWith(QLatin1Char('"') + caption + QLatin1Char('"')), qPrintable(e.message()));
        }
        // The refused save added no row.
        QCOMPARE(count(QStringLiteral("jos_vm_user_info")), before);
        // Searching for such a text finds nothing, without a collation error.
        search(QStringLiteral("\U0001F600"));
        QCOMPARE(listed(), QStringList());
        QVERIFY(m_messages.isEmpty());
        // The screen must be open for the search; the reference itself is not used otherwise.
        Q_UNUSED(s);
    }

    void newAddressCancelled()
    {
        logIn(QStringLiteral("anna"));
        open();
        const qint64 before = count(QStringLiteral("jos_vm_user_info"));
        // Cancel returns 2 and writes nothing, even with a company typed.
        const int result = editAddress(true, [](TdlgNewAddress &d) {
            testui::child<QLineEdit>(d, "GridCompany")->setText(QStringLiteral("Never"));
            testui::child<kzo::ThemedButton>(d, "cxButton2")->click();
        });
        QCOMPARE(result, 2);
        QCOMPARE(count(QStringLiteral("jos_vm_user_info")), before);
    }

    void editAddress()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // The search leaves only the one-time address. The edit dialog opens on it, prefilled from
        // the stored row.
        search(QStringLiteral("O'Hara")); // the one-time address
        QCOMPARE(listed(), QStringList{"O'Hara & Co"});
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                auto *dlg = static_cast<TdlgNewAddress *>(d);
                [&] {
                    QCOMPARE(testui::child<QLabel>(dlg, "cxLabel1")->text(),
                             QStringLiteral("Edit Current selected Address"));
                    QCOMPARE(testui::child<QLineEdit>(dlg, "GridCompany")->text(), QStringLiteral("O'Hara & Co"));
                    QCOMPARE(testui::child<QLineEdit>(dlg, "GridRef")->text(), QStringLiteral("50% off"));
                    QCOMPARE(testui::child<QComboBox>(dlg, "GridCountry")->currentData().toString(),
                             QStringLiteral("BEL"));
                    // The box is unchecked because the stored extra_field_5 is 'Y'.
                    QVERIFY(!testui::child<QCheckBox>(dlg, "cxCheckBox1")->isChecked()); // the stored one-time flag
                }();
                // Changing the first name rebuilds kontakt as "Sean Hara". The one-time flag stays
                // 'Y', and the screen's label shows the new contact.
                testui::child<QLineEdit>(dlg, "GridFirstName")->setText(QStringLiteral("Sean"));
                testui::child<kzo::ThemedButton>(dlg, "cxButton1")->click();
                return dlg->result();
            }));
        testui::child<kzo::ThemedButton>(s, "btnEditAddress")->click();
        // An edit keeps the address one-time.
        QCOMPARE(
            scalar(QStringLiteral("SELECT extra_field_5 FROM jos_vm_user_info WHERE user_info_id = 'a3'")).toString(),
            QStringLiteral("Y"));
        QCOMPARE(scalar(QStringLiteral("SELECT kontakt FROM jos_vm_user_info WHERE user_info_id = 'a3'")).toString(),
                 QStringLiteral("Sean Hara"));
        QCOMPARE(testui::child<QLabel>(s, "lblKontakt")->text(), QStringLiteral("Sean Hara"));
    }

    // Two people: while the user edits an address, another program stores
    // a change of another of its fields. The save writes what the user
    // changed and keeps the other's change.
    void editKeepsWhatOthersStoredMeanwhile_data()
    {
        QTest::addColumn<QString>("otherColumn");
        QTest::addColumn<QString>("otherValue");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("phone kept, first name typed") << "phone_1"
                                                      << "099"
                                                      << "GridFirstName"
                                                      << "first_name"
                                                      << "Sean";
        QTest::newRow("company kept, zip typed") << "company"
                                                 << "ACME Two"
                                                 << "GridZip"
                                                 << "zip"
                                                 << "2612 BB";
        QTest::newRow("one-time flag kept, city typed") << "extra_field_5"
                                                        << "Y"
                                                        << "GridCity"
                                                        << "city"
                                                        << "Rijswijk";
    }
    void editKeepsWhatOthersStoredMeanwhile()
    {
        QFETCH(QString, otherColumn);
        QFETCH(QString, otherValue);
        QFETCH(QString, editor);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        clickRow(0);
        QCOMPARE(testui::child<QLabel>(s, "lblCompany")->text(), QStringLiteral("ACME"));
        // The other program's UPDATE runs after the dialog has loaded the row, so the dialog holds
        // stale values for that column.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              m_shop->run(
                                  QStringLiteral("UPDATE jos_vm_user_info SET %1 = '%2' WHERE user_info_id = 'a1'")
                                      .arg(otherColumn, otherValue));
                              // The editor's text is replaced by real typing, so only this field
                              // counts as changed by the user.
                              auto *e = testui::child<QLineEdit>(d, qPrintable(editor));
                              e->setFocus();
                              e->selectAll();
                              QTest::keyClicks(e, typed);
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "cxButton1"), Qt::LeftButton);
                              return d->result();
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(s, "btnEditAddress"), Qt::LeftButton);
        const auto stored = [&](const QString &c) {
            return scalar(QStringLiteral("SELECT %1 FROM jos_vm_user_info WHERE user_info_id = 'a1'").arg(c))
                .toString();
        };
        // The typed column holds the new text, and the column changed meanwhile keeps the other
        // program's value, which the save did not overwrite.
        QCOMPARE(stored(column), typed);
        QCOMPARE(stored(otherColumn), otherValue);
    }

    // Two people on one field of an address: the save is refused with what
    // the other stored, the typing stays in the dialog, and a second save
    // stores it over the other's once seen. A delete of an address changed
    // meanwhile is refused likewise, the row shown as stored.
    void sameFieldChangedMeanwhileIsTold()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        clickRow(0);
        const auto stored = [&](const QString &c) {
            return scalar(QStringLiteral("SELECT %1 FROM jos_vm_user_info WHERE user_info_id = 'a1'").arg(c))
                .toString();
        };
        const QString refusal = QStringLiteral("Someone else changed \"First Name\" meanwhile: it now holds "
                                               "\"Seamus\". Nothing has been saved; save again to store your "
                                               "input over it.");
        // The hook changes first_name behind the dialog, types a different value into the same
        // field and saves twice.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              m_shop->run(QStringLiteral(
                                  "UPDATE jos_vm_user_info SET first_name = 'Seamus' WHERE user_info_id = 'a1'"));
                              auto *e = testui::child<QLineEdit>(d, "GridFirstName");
                              e->setFocus();
                              e->selectAll();
                              QTest::keyClicks(e, QStringLiteral("Sean"));
                              auto *save = testui::child<kzo::ThemedButton>(d, "cxButton1");
                              QTest::mouseClick(save, Qt::LeftButton);
                              // The first save is refused with the stored value named. The row
                              // keeps "Seamus", the dialog stays open with result 0, and the typed
                              // text remains. The checks run in a void lambda because QCOMPARE
                              // returns on failure.
                              [&] {
                                  // The refusal may arrive through either message hook, so both
                                  // are joined.
                                  QCOMPARE(m_messages + m_plain, QStringList{refusal});
                                  QCOMPARE(stored(QStringLiteral("first_name")), QStringLiteral("Seamus"));
                                  QCOMPARE(d->result(), 0); // not closed
                                  QCOMPARE(e->text(), QStringLiteral("Sean"));
                              }();
                              // The second save comes after the other's value has been seen, so it
                              // stores the typed text over it.
                              QTest::mouseClick(save, Qt::LeftButton);
                              return d->result();
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(s, "btnEditAddress"), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("first_name")), QStringLiteral("Sean"));

        m_messages.clear();
        m_plain.clear();
        // phone_1 changed behind the screen. The delete, answered "Yes", is refused, and the row
        // stays stored.
        m_shop->run(QStringLiteral("UPDATE jos_vm_user_info SET phone_1 = '099' WHERE user_info_id = 'a1'"));
        m_answer = true;
        testui::child<kzo::ThemedButton>(s, "cxButton3")->click();
        QCOMPARE(m_messages + m_plain,
                 QStringList{QStringLiteral("Someone else changed \"Phone number\" meanwhile: it now holds \"099\". "
                                            "Nothing has been deleted; the row shows what is stored now, delete it "
                                            "again to delete it anyway.")});
        QCOMPARE(count(QStringLiteral("jos_vm_user_info WHERE user_info_id = 'a1'")), 1);
    }

    void postcodeAndCityApart()
    {
        logIn(QStringLiteral("anna"));
        TfrmAddresses &s = open();
        // The screen must be exposed so the labels have their laid-out geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        auto *zip = s.findChild<QLabel *>(QStringLiteral("lblZip"));
        auto *city = s.findChild<QLabel *>(QStringLiteral("lblCity"));
        QVERIFY(zip && city);
        zip->setText(QStringLiteral("3521 AL"));
        city->setText(QStringLiteral("Utrecht"));
        QCoreApplication::processEvents();
        const QFontMetrics fm(zip->font());
        // The zip label is at least as wide as its text, and the city label starts at least 4
        // pixels after the end of the zip text, so the two never touch.
        QVERIFY(zip->width() >= fm.horizontalAdvance(zip->text()));
        QVERIFY(city->x() >= zip->x() + fm.horizontalAdvance(zip->text()) + 4);
    }

    void editorLengths()
    {
        logIn(QStringLiteral("anna"));
        auto dlg = createNewAddressDialog(nullptr, *m_data, m_form->session(), 7, true);
        // The editor limits match the widths of their address columns: 32, 64, 32, 64, 32, 32 and
        // 255 characters.
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridRef")), 32);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridCompany")), 64);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridLastName")), 32);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridAddress1")), 64);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridZip")), 32);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridPhone")), 32);
        QCOMPARE(kzo::lengthLimit(testui::child<QLineEdit>(dlg, "GridEmail")), 255);
        // Longer than the column: refused and said, never cut.
        testui::child<QPlainTextEdit>(dlg, "GridSenderComment")->setPlainText(QString(200, QLatin1Char('c')));
        testui::child<QPlainTextEdit>(dlg, "GridSenderComment")->setPlainText(QString(300, QLatin1Char('c')));
        QCOMPARE(testui::child<QPlainTextEdit>(dlg, "GridSenderComment")->toPlainText().size(), 200);
        QCOMPARE(QToolTip::text(), kzo::tooLongText(200));
        // The caption is "Company", padded with 37 blanks and followed by '+'. Its buddy is the
        // company editor.
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("GridCompanyCaption"))->text(),
                 QStringLiteral("Company") + QString(37, QLatin1Char(' ')) + QLatin1Char('+'));
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("GridCompanyCaption"))->buddy(),
                 testui::child<QLineEdit>(dlg, "GridCompany"));
    }
};

// QTEST_MAIN creates a full application here, because these tests build, show and click widgets.
QTEST_MAIN(TestAddresses)
#include "tst_addresses.moc"
