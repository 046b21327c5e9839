// Captions that can be read: on every screen and in the dialogs named below,
// at the smallest screen the program is used on, each label's text fits the
// label and keeps its distance from the controls around it.
#include "backoffice/screens.h"
#include "common/shopfixture.h"
#include "common/textfit.h"
#include "ordering/quicklists.h"
#include "ordering/screens.h"
#include "shell/kzoframe.h"
#include "shell/settingssandbox.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Tess (5), Shop Administrator of region 7, with a cart worth 70,819.55,
// addresses with long company names, an order and products.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, password, `function`, usertype, opties, country_id, more_country, view_country)
VALUES (5, 'tess', 'Tess', '', 'Shop Administrator', 'Registered', '0100000000', 7, '0', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (7, 'Netherlands'), (8, 'Belgium');
INSERT INTO jos_vm_country (country_name, country_3_code, country_2_code) VALUES ('The Netherlands', 'NLD', 'NL');
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (7, 'J'), (8, 'J');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'BRO-BR-001', 7, 'Brochure Garden 2025 NL with a rather long product name', 'Y', 2345, 1),
       (11, 'BRO-DS-011', 7, 'Floor display 4 shelves', 'Y', 3000, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 0.85), (11, 145);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order) VALUES (1, 'Brochures', 7, 1);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (1, 11);
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price)
VALUES (5, 'BRO-BR-001', 'Brochure Garden 2025 NL', 1000, 0.85, 850), (5, 'BRO-DS-011', 'Floor display 4 shelves', 482.55, 145, 69969.55);
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) VALUES (1, 5, 'Spring fair', 'Y');
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, first_name, last_name, city, zip,
  country, country_id, address_type_name, phone_1)
VALUES ('a1', 5, 'ST', 'Testbedrijf', 'Jan', 'Dijk', 'Delft', '2611', 'NLD', 7, 'Main office', '+31 15 123 4567'),
       ('a2', 5, 'ST', 'Hoveniersbedrijf Van Dam en Zonen', 'Eva', 'Smit', 'Gouda', '2801', 'NLD', 7, 'Store', '');
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate, customerref, customer_note, order_total)
VALUES (101, 5, 7, 'P', 1700000000, 'PO-2025-0451', '', 70819.55);
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country)
VALUES (101, 5, 'ST', 'Testbedrijf', 'Delft', 'NLD');
INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, order_item_name, product_quantity,
  product_item_price, product_final_price, order_status, cdate)
VALUES (101, 10, 'BRO-BR-001', 'Brochure Garden 2025 NL', 1000, 0.85, 850, 'P', 1700000000);
)SQL";

} // namespace

// Each data row and test runs in a fresh shop: init() loads the fixture under the name "fit"
// before it and cleanup() removes it after, so no row sees another row's cursor positions or
// changes.
class TestTextFit : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;

    // The main window after Tess's log-in, at the size of a 1366 x 768 screen.
    TMainForm *openWindow()
    {
        // Logs in as tess for region 7, then binds user id 5 on the quick-list and cart data sets,
        // matching the user_id of Tess's rows in the fixture.
        TMainForm &form = openLoggedIn(QStringLiteral("tess"), 7);
        m_data->dbUserSelection->open();
        m_data->dbQuickLists->setParam(QStringLiteral("user"), 5);
        m_data->dbShoppingCart->setParam(QStringLiteral("user"), 5);
        recordQuestions();
        // The height is 30 pixels less than the 768-pixel screen in the comment above.
        form.resize(1366, 738);
        form.show();
        // Returns nullptr when the window never appears; every caller QVERIFYs the pointer, so
        // this ends the test as a failed check instead of a null dereference.
        if (!QTest::qWaitForWindowExposed(&form))
            return nullptr;
        return &form;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the run before any screen opens if the settings sandbox could not be set up.
        QVERIFY(m_settings.isActive());
        // Registered once for the whole run, before any row asks OpenScreen for a tab by name.
        registerOrderingScreens();
        registerBackofficeScreens();
    }
    void init() { setUpShop(QStringLiteral("fit"), QString::fromLatin1(kFixture)); }
    void cleanup() { tearDownShop(); }

    // One row per tab; the row's name is passed as both arguments of OpenScreen.
    void captionsOnScreens_data()
    {
        QTest::addColumn<QString>("tab");
        for (const char *tab :
             {"Customer", "QuickLists", "Orders", "ShoppingCart", "Addresses", "Overview", "Categories", "Users",
              "SKUConversion", "ProductRequests", "StockList", "Top10", "ProductOrderDetail", "Products"})
            QTest::newRow(tab) << QString::fromLatin1(tab);
    }
    void captionsOnScreens()
    {
        QFETCH(QString, tab);
        TMainForm *form = openWindow();
        QVERIFY(form);
        // The Overview row first makes a2 the current address, the one whose company is the long
        // "Hoveniersbedrijf Van Dam en Zonen", so Overview opens with the longest company name in
        // the fixture.
        if (tab == QLatin1String("Overview")) {
            QVERIFY(form->OpenScreen(QStringLiteral("Addresses"), QStringLiteral("Addresses")));
            QVERIFY(m_data->dbAddress->locate(QStringLiteral("user_info_id"), QStringLiteral("a2")));
        }
        // A null frame means the tab could not be opened, and the row fails here before any
        // caption is measured.
        TfrmKZOFrame *frame = form->OpenScreen(tab, tab);
        QVERIFY(frame);
        // Addresses is checked with a1 as the current address, the row with the short company and
        // a filled-in phone number.
        if (tab == QLatin1String("Addresses"))
            QVERIFY(m_data->dbAddress->locate(QStringLiteral("user_info_id"), QStringLiteral("a1"))); // "Testbedrijf"
        // A short event-loop wait so pending layout and paint events run before the labels are
        // measured.
        QTest::qWait(20);
        // One text line per label that does not fit or crowds a neighbour; all lines joined become
        // the failure message, so one run lists every fault on the screen.
        const QStringList faults = testshell::captionFaults(frame);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The product list shows its columns without a sideways scroll bar.
    void productListFitsItsWidth()
    {
        TMainForm *form = openWindow();
        QVERIFY(form);
        TfrmKZOFrame *frame = form->OpenScreen(QStringLiteral("Products"), QStringLiteral("Products"));
        QVERIFY(frame);
        // The check fails outright if the frame has no child table with this object name.
        auto *list = frame->findChild<QTableView *>(QStringLiteral("ProductView"));
        QVERIFY(list);
        QTest::qWait(20);
        // A horizontal scroll range of 0 means the columns never need scrolling sideways.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        // Checks the summed column widths directly as well, not only the scroll bar's range.
        QVERIFY(list->horizontalHeader()->length() <= list->viewport()->width());
        // Column 1 must still be wide enough for the full name of product 11 from the fixture, so
        // the columns may not fit merely by shrinking it.
        QVERIFY(list->columnWidth(1)
                >= list->fontMetrics().horizontalAdvance(QStringLiteral("Floor display 4 shelves")));
    }

    // The shopping cart is opened first and the dialog then gets the form, the shared data and the
    // logged-in user's id, 5 here; the returned pointer keeps ownership and frees the dialog when
    // the test ends.
    void captionsInTheQuickListDialog()
    {
        TMainForm *form = openWindow();
        QVERIFY(form);
        QVERIFY(form->OpenScreen(QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart")));
        auto dialog = createMoveToQuickListDialog(form, *m_data, form->session().userId());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QStringList faults = testshell::captionFaults(dialog.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
