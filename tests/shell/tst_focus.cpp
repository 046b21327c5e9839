// The keyboard on every screen: Tab runs through the controls that the user
// sees on the current screen and nothing else, in reading order; what the tab
// host covers, a hidden widget or another screen never takes the focus (and
// so never a key).
#include "backoffice/categorydialogs.h"
#include "backoffice/changeskudialog.h"
#include "backoffice/dialogrun.h"
#include "backoffice/productdialogs.h"
#include "backoffice/reservationedit.h"
#include "backoffice/screens.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "ordering/addressdialogs.h"
#include "ordering/insufficientstock.h"
#include "ordering/orderactions.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "ordering/screens.h"
#include "platform/answers.h"
#include "platform/bitmapbutton.h"
#include "platform/taborder.h"
#include "platform/theme.h"
#include "shell/dialogs.h"
#include "shell/kzoframe.h"
#include "shell/options.h"
#include "shell/passworddialog.h"
#include "shell/regiondialog.h"
#include "shell/settingssandbox.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Quinn (5), QOR Management of region 7, with two cart lines, a quick list,
// two addresses, orders with lines, categories, products with prices, a SKU
// conversion and a product request: every screen has something to show.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, password, `function`, usertype, opties, country_id, more_country, view_country)
VALUES (5, 'quinn', 'Quinn', '', 'QOR Management', 'Registered', '0100000000', 7, '0', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (7, 'Netherlands'), (8, 'Belgium');
INSERT INTO jos_vm_country (country_name, country_3_code, country_2_code) VALUES ('The Netherlands', 'NLD', 'NL');
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (7, 'J'), (8, 'J');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active)
VALUES (10, 'A-1', 7, 'Alpha', 'Y', 5, 1), (11, 'B-2', 7, 'Beta', 'Y', 3, 1), (12, 'C-3', 7, 'Gamma', 'Y', 8, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 1), (11, 2), (12, 3);
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order) VALUES (1, 'Fruit', 7, 1), (2, 'Sale', 7, 2);
INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES (1, 10), (1, 11), (2, 12);
INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, line_price)
VALUES (5, 'A-1', 'Alpha', 1, 1, 1), (5, 'B-2', 'Beta', 2, 2, 4);
INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) VALUES (1, 5, 'Keep', 'Y');
INSERT INTO jos_kzo_quicklists_items (id, sku, quantity) VALUES (1, 'A-1', 2);
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, first_name, last_name, city, zip,
  country, country_id)
VALUES ('a1', 5, 'ST', 'Acme', 'Jan', 'Dijk', 'Delft', '2611', 'NLD', 7),
       ('a2', 5, 'ST', 'Best', 'Eva', 'Smit', 'Gouda', '2801', 'NLD', 7);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate, customerref, customer_note)
VALUES (101, 5, 7, 'P', 1700000000, '', ''), (102, 5, 7, 'S', 1700000100, '', '');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country)
VALUES (101, 5, 'ST', 'Acme', 'Delft', 'NLD'), (102, 5, 'ST', 'Best', 'Gouda', 'NLD');
INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, order_item_name, product_quantity,
  product_item_price, product_final_price, order_status, cdate)
VALUES (101, 10, 'A-1', 'Alpha', 2, 1, 2, 'P', 1700000000), (102, 11, 'B-2', 'Beta', 1, 2, 2, 'S', 1700000100);
INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('A-1', 'NA-1');
INSERT INTO jos_kzo_productrequests (product_sku, product_name, request_user, request_status)
VALUES ('N-1', 'New one', 'quinn', 'Requested');
)SQL";

// A widget's name for a failure message: its object name and class, and
// the names of the parents that have one.
QString describe(const QWidget *w)
{
    QStringList path;
    for (const QObject *o = w; o; o = o->parent())
        if (!o->objectName().isEmpty())
            path.prepend(o->objectName());
    return QStringLiteral("%1 (%2)").arg(path.join(QLatin1Char('/')),
                                         QString::fromLatin1(w->metaObject()->className()));
}

// Why the user could not see the focused widget `w`, or an empty text: it
// must be visible, on screen in its window and not lie under another widget.
QString unseenReason(const QWidget *w)
{
    if (!w->isVisible())
        return QStringLiteral("hidden");
    if (w->visibleRegion().isEmpty())
        return QStringLiteral("outside its parents");
    const QWidget *window = w->window();
    const QWidget *at = window->childAt(w->mapTo(window, w->rect().center()));
    if (at != w && !w->isAncestorOf(at))
        return QStringLiteral("covered by ") + (at ? describe(at) : QStringLiteral("nothing"));
    return {};
}

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The controls Tab goes round on each screen, in reading order: group by
// group, left to right, top to bottom, a screen's action buttons after its
// fields, "Back (F5)" (btnSluiten) last. The button screen: the region, the
// block of main buttons row by row, the column at the right, help and exit.
QMap<QString, QStringList> screenChains()
{
    return {
        {QString(),
         words("RegionSelected btnShop btnProducts btnOrders btnQuicklists btnPrinterSetup btnAddresses btnOptions "
               "btnUsers btnCategories btnHelp btnExit")},
        {QStringLiteral("Addresses"),
         words("SearchEdit GridDBTableView1 cxDBMemo1 btnNewAddress cxButton1 cxButton2 btnEditAddress cxButton3 "
               "btnSluiten")},
        {QStringLiteral("Categories"),
         words("RegionEdit FilterEdit CategoryFilter btnClearCategory ProductView CategoryView btnAssign cxButton1 "
               "btnAddRemove btnSluiten")},
        {QStringLiteral("Customer"),
         words("klantNaam ExtNo IdNr CompanyUserEmail QOROrderEmail ReportNaam ReportLine1 ReportLine2 ReportLine3 "
               "Vrijveld1 Vrijveld2 Vrijveld3 Vrijveld4 Vrijveld5 Vrijveld6 Vrijveld7 Vrijveld8 AdminVeld1 AdminVeld2 "
               "AdminVeld3 AdminVeld4 AdminVeld5 ToonCustomerRef CategorieEdit cxGrid1 btnSluiten")},
        {QStringLiteral("Orders"),
         words("OrderDetailFilter AddressFilter FromFilter UntilFilter btnThisWeek btnLastWeek btnThisMonth "
               "btnLastMonth btnPending btnClearFilters Orderview OrderLinesView cxButton1 cxButton2 btnOrderDetails "
               "btnXML btnOrderConfirmation btnDeliveryNote btnPalletNote btnExcel btnSluiten")},
        {QStringLiteral("Overview"),
         words("CartView RefEdit customernote DeliveryEdit1 DeliveryEdit2 DeliveryEdit3 SenderComment PersonalMSG "
               "btnShip btnSluiten")},
        {QStringLiteral("ProductOrderDetail"),
         words("SKUEdit StartDate EndDate cxButton1 cxButton2 cxButton6 cxButton7 cxButton5 RegionBox ProductView "
               "Print cxButton8 cxButton9 btnEmail btnEmail2 btnSluiten")},
        {QStringLiteral("ProductRequests"), words("cxTextEdit1 cxGrid1 cxButton1 cxButton2 cxButton3 btnSluiten")},
        {QStringLiteral("Products"),
         words("SearchEdit ProductView Previous Next cxDBMemo1 btnUpdateCalc cxGrid1 btnNew btnEdit btnChangeSKU "
               "btnReservations btnNoLongerUsed btnDeActivate btnSluiten")},
        {QStringLiteral("QuickLists"),
         words("QuicklistView QuickListItemView btnDeleteQuicklist cxButton1 btnDeleteLines btnSluiten")},
        {QStringLiteral("SKUConversion"), words("Grid btnToevoegen btnVerwijderen btnPost btnSluiten")},
        // The cards' and the cart's line editors follow their grid.
        {QStringLiteral("ShoppingCart"),
         words("btnSwitchOutOfStockView CategoryList SearchEdit SelectionView SelectionViewQuantity btnPlus btnMinus "
               "btnCart btnAddtoCart btnClearQuantity QuickListSelect btnMovetoQuicklist btnQuickLists CartView "
               "CartViewquantity btnPlus btnMinus CartViewquantity btnPlus btnMinus btnClearCart btnDeleteItem "
               "btnCheckOut btnSluiten")},
        {QStringLiteral("StockList"),
         words("StockView RegionBox btnPublished btnOutofStock RowHeightEdit SearchEdit cxButton1 cxButton2 cxButton3 "
               "btnEmail btnEmail2 btnSluiten")},
        {QStringLiteral("Top10"), words("Top10View OrderEdit PeriodEdit RegionBox btnSluiten")},
        {QStringLiteral("Users"),
         words("SearchEdit UserGrid Address_company Address_title Address_last_name Address_first_name "
               "Address_middle_name Address_phone_1 Address_phone_2 Address_fax Address_address_1 Address_address_2 "
               "Address_city Address_country Address_zip Address_user_email RegionGrid btnPassword btnBlock btnAdd "
               "btnRegion btnUserType btnSluiten")},
    };
}

// The same for each dialog: its fields, then its buttons.
QMap<QString, QStringList> dialogChains()
{
    const QStringList address =
        words("GridRef GridCompany GridTitle GridLastName GridFirstName GridMiddleName GridAddress1 GridAddress2 "
              "GridZip GridCity GridCountry GridPhone GridFax GridEmail GridVat GridSenderComment cxCheckBox1 "
              "cxButton1 cxButton2");
    return {
        {QStringLiteral("message"), words("RzButton1")},
        {QStringLiteral("question"), words("cxButton1 cxButton2")},
        {QStringLiteral("options"),
         words("btnClearLogin chkMenu chkTabs chkEmptyStock chkPrice chkSingleItemWarning chkWarn RzButton4")},
        {QStringLiteral("region"), words("Regions cxButton1 cxButton2")},
        {QStringLiteral("password"), words("cxTextEdit1 cxButton1 cxButton2")},
        {QStringLiteral("product detail"), words("btnOK")},
        {QStringLiteral("large picture"), words("btnOK")},
        {QStringLiteral("product options"),
         words("btnProductDetails btnStockReport btnRankingReport btnOrderDetailReport btnBack")},
        {QStringLiteral("move to quick list"),
         words("cxGrid1 DescriptionEdit cxCheckBox1 cxButton4 cxButton2 cxButton1 cxButton3")},
        {QStringLiteral("quick list description"), words("DescriptionEdit cxButton1 cxButton2")},
        {QStringLiteral("insufficient stock"), words("GridView btnDelete btnAmmend cxButton3")},
        {QStringLiteral("shipping confirmation"), words("ShipMemo CommentMemo btnConfirm btnCancel")},
        {QStringLiteral("order detail"),
         words("edtCustomerRef memCustomerNote memDeliveryInstr memPersonalMsg memSenderComment HistoryView cxMemo1 "
               "btnComment btnOK")},
        {QStringLiteral("new address"), address},
        {QStringLiteral("edit address"), address},
        {QStringLiteral("external warehouse"),
         words("AddressGrid_address_type_name AddressGrid_company AddressGrid_first_name AddressGrid_middle_name "
               "AddressGrid_last_name AddressGrid_address_1 AddressGrid_address_2 AddressGrid_zip AddressGrid_city "
               "AddressGrid_country AddressGrid_phone_1 AddressGrid_fax AddressGrid_user_email ExternalView cxButton1 "
               "btnCancel btnShip")},
        {QStringLiteral("product edit"),
         words("GridProductName GridPrice GridHSCode GridLength GridWidth GridHeight GridLWHUOM GridWeight "
               "GridWeightUOM GridUnit GridEanCode GridMinimumStock GridLocation cxMemo1 cxButton3 btnSave cxButton2")},
        {QStringLiteral("new product"), words("SKUEdit Regions cxCheckBox1 cxButton1 cxButton2")},
        {QStringLiteral("rename category"), words("CategoryEdit chkAllRegions btnSave btnCancel")},
        {QStringLiteral("add or delete category"), words("CategoryEdit btnAdd NewCategory btnDelete btnCancel")},
        {QStringLiteral("rename SKU"), words("SKUEdit RegionEdit AllRegions btnRename btnCancel")},
        {QStringLiteral("reservations"), words("NewStock0 Difference0 btnStockEdit cxButton1 cxButton2")},
    };
}

// The object names of a round of controls, from the one named `first`
// (the round as it is when no control has that name).
QStringList roundFrom(const QList<QWidget *> &round, const QString &first)
{
    QStringList names;
    for (const QWidget *w : round)
        names << w->objectName();
    const int at = int(names.indexOf(first));
    return at < 0 ? names : names.mid(at) + names.mid(0, at);
}

} // namespace

class TestFocus : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;

    // The main window after Quinn's log-in on region 7, shown and active.
    TMainForm *openWindow()
    {
        TMainForm &form = openLoggedIn(QStringLiteral("quinn"), 7);
        m_data->dbUserSelection->open();
        m_data->dbQuickLists->setParam(QStringLiteral("user"), 5);
        m_data->dbShoppingCart->setParam(QStringLiteral("user"), 5);
        m_data->dbProductRequests->open();
        recordQuestions();
        form.resize(1600, 1000);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return nullptr;
        return &form;
    }

    // The round that the dialog under test is expected to go.
    QStringList m_dialogChain;

    // Why each control the last Tab round reached could not be seen while it
    // had the focus (a grid scrolls the line that takes it into view).
    QHash<const QWidget *, QString> m_unseen;

    // Presses Tab from `start` until the focus is back there; the widgets
    // that took the focus on the way, in order. A date field takes Tab to
    // move between its parts first: it is pressed on while the focus stays,
    // a few times. Fails the test when the focus never comes back.
    QList<QWidget *> tabRound(QWidget *start)
    {
        start->setFocus(Qt::TabFocusReason);
        m_unseen.clear();
        QList<QWidget *> reached;
        int stayed = 0;
        for (int presses = 0; presses < 500 && stayed < 10; ++presses) {
            QWidget *from = QApplication::focusWidget();
            if (!from)
                break;
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget *to = QApplication::focusWidget();
            if (to == start)
                return reached;
            if (to && !reached.contains(to)) {
                reached << to;
                m_unseen.insert(to, unseenReason(to));
            }
            stayed = to == from ? stayed + 1 : 0;
        }
        QStringList names;
        for (const QWidget *w : reached)
            names << describe(w);
        QWidget *last = QApplication::focusWidget();
        qWarning("the focus never came back; it went to:\n%s\nand stays in %s",
                 qPrintable(names.join(QLatin1Char('\n'))), last ? qPrintable(describe(last)) : "nothing");
        QTest::qFail("the focus never came back to where it started", __FILE__, __LINE__);
        return reached;
    }

    // The faults of the controls a Tab round reached in `scope`: one
    // outside it, or hidden or covered while it had the focus.
    QStringList tabFaults(const QList<QWidget *> &reached, const QWidget *scope) const
    {
        QStringList faults;
        for (const QWidget *w : reached) {
            if (!scope->isAncestorOf(w))
                faults << describe(w) + QStringLiteral(": not on the screen");
            else if (const QString why = m_unseen.value(w, unseenReason(w)); !why.isEmpty())
                faults << describe(w) + QStringLiteral(": ") + why;
        }
        return faults;
    }

    // The grids in `scope` that do not wear the main window's grid styles:
    // every visible table takes the Odd rows and, where rows can be
    // selected, the Selectie colour.
    static QStringList unstyledGrids(const QWidget *scope)
    {
        QStringList faults;
        const kzo::TTheme &t = kzo::theme();
        const QColor odd = kzo::toQColor(t.Odd.color);
        const QColor selection = kzo::toQColor(t.Selectie.color);
        for (const QAbstractItemView *v : scope->findChildren<QAbstractItemView *>()) {
            const auto *table = qobject_cast<const QTableView *>(v);
            const auto *tree = qobject_cast<const QTreeView *>(v);
            const QHeaderView *header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
            if (!v->isVisible() || !header || !header->isVisible())
                continue;
            const QPalette pal = v->palette();
            const bool rows =
                v->alternatingRowColors() && (!t.Odd.hasColor || pal.color(QPalette::AlternateBase) == odd);
            const bool selected = v->selectionMode() == QAbstractItemView::NoSelection || !t.Selectie.hasColor
                || pal.color(QPalette::Highlight) == selection;
            if (!rows || !selected)
                faults << describe(v) + QStringLiteral(": without the grid styles");
        }
        return faults;
    }

    // The buttons in `scope` that the user cannot tell apart or read: two
    // buttons side by side with no gap between them (they read as one bar),
    // and a button or a one-line caption whose text does not fit it. Cell
    // widgets of grids and cards keep their own spacing and are passed over.
    static QStringList crowdedControls(const QWidget *scope)
    {
        QStringList faults;
        const auto inView = [scope](const QWidget *w) {
            for (const QWidget *p = w->parentWidget(); p && p != scope; p = p->parentWidget())
                if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QAbstractScrollArea *>(p))
                    return true;
            return false;
        };
        QList<const QPushButton *> buttons;
        for (const QPushButton *b : scope->findChildren<QPushButton *>())
            if (b->isVisible() && !inView(b) && b->width() > 0)
                buttons << b;
        for (int i = 0; i < int(buttons.size()); ++i) {
            const QPushButton *a = buttons.at(i);
            const QRect ra(a->mapTo(scope, QPoint(0, 0)), a->size());
            if (!a->text().isEmpty()) {
                const int needed = a->fontMetrics().horizontalAdvance(QString(a->text()).remove(QLatin1Char('&')))
                    + (a->icon().isNull() ? 0 : a->iconSize().width() + 4);
                if (needed > a->width())
                    faults << describe(a)
                            + QStringLiteral(": text cut off (%1 of %2 pixels)").arg(a->width()).arg(needed);
            }
            for (int j = i + 1; j < int(buttons.size()); ++j) {
                const QPushButton *b = buttons.at(j);
                const QRect rb(b->mapTo(scope, QPoint(0, 0)), b->size());
                const bool sideBySide = ra.top() < rb.bottom() && rb.top() < ra.bottom();
                const bool aboveEachOther = ra.left() < rb.right() && rb.left() < ra.right();
                const int gapX = std::max(rb.left() - ra.right(), ra.left() - rb.right()) - 1;
                const int gapY = std::max(rb.top() - ra.bottom(), ra.top() - rb.bottom()) - 1;
                if ((sideBySide && gapX < 2 && gapY < 2) || (aboveEachOther && gapY < 2 && gapX < 2))
                    faults << describe(a) + QStringLiteral(" and ") + describe(b)
                            + QStringLiteral(": no gap between them");
            }
        }
        return faults;
    }

    static QStringList names(const QList<QWidget *> &widgets)
    {
        QStringList out;
        for (const QWidget *w : widgets)
            out << describe(w);
        return out;
    }

    // A dialog shown over the main window: where Tab goes from its first control.
    void checkDialog(QDialog *dialog)
    {
        QVERIFY(dialog);
        dialog->show();
        // The main window's own activation may still be on its way.
        for (int i = 0; i < 50 && QApplication::activeWindow() != dialog; ++i) {
            dialog->activateWindow();
            QTest::qWait(20);
        }
        QCOMPARE(QApplication::activeWindow(), dialog);
        QWidget *start = QApplication::focusWidget();
        if (!start || !dialog->isAncestorOf(start)) {
            start = nullptr;
            for (QWidget *w = dialog->nextInFocusChain(); w != dialog && !start; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                    start = w;
        }
        QVERIFY2(start, "nothing in the dialog takes the focus");
        const QList<QWidget *> round = QList<QWidget *>{start} + tabRound(start);
        const QStringList faults = tabFaults(round, dialog) + unstyledGrids(dialog) + crowdedControls(dialog);
        const QStringList order = roundFrom(round, m_dialogChain.value(0));
        dialog->reject();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(order, m_dialogChain);
    }

    // The dialogs by name: the screen to open first (empty: none) and how to
    // open the dialog over it, as the program opens it but without running
    // it modally; each hands the dialog to checkDialog.
    struct DialogCase
    {
        QString screen;
        std::function<void()> open;
    };
    QMap<QString, DialogCase> dialogCases()
    {
        // Read when a case runs: the main window and data module of that test.
        const auto form = [this] { return m_form.get(); };
        const auto data = [this]() -> TMainData & { return *m_data; };
        const auto run = [this](auto dialog) { checkDialog(dialog.get()); };
        // The back office's dialogs are answered by the test.
        const auto hooked = [this](const std::function<void()> &show) {
            bool shown = false;
            kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([this, &shown](QDialog *dialog) {
                                  shown = true;
                                  checkDialog(dialog);
                                  return int(QDialog::Rejected);
                              }));
            show();
            kzo::answers::set(kzo::answers::AnyDialog, {});
            QVERIFY2(shown, "the dialog did not open");
        };
        return {
            {QStringLiteral("message"),
             {{}, [=] { run(createMessageDialog(form(), QStringLiteral("Contacts are repopulated"))); }}},
            {QStringLiteral("question"),
             {{},
              [=] {
                  run(createYesNoDialog(form(), QStringLiteral("Are you sure you want to delete this Quicklist ?"),
                                        true));
              }}},
            {QStringLiteral("options"), {{}, [=] { run(std::make_unique<TdlgOptions>(form()->session(), form())); }}},
            {QStringLiteral("region"),
             {{},
              [=] {
                  run(createRegionDialog(form(), {{QStringLiteral("Netherlands"), 7}, {QStringLiteral("Belgium"), 8}}));
              }}},
            {QStringLiteral("password"), {QStringLiteral("Users"), [=] { run(createPasswordDialog(form(), data())); }}},
            {QStringLiteral("product detail"),
             {QStringLiteral("ShoppingCart"),
              [=] { run(createProductDetail(form(), data(), form()->session(), QStringLiteral("10"))); }}},
            {QStringLiteral("large picture"),
             {QStringLiteral("ShoppingCart"), [=] { run(createLargePicture(form(), data(), QStringLiteral("A-1"))); }}},
            {QStringLiteral("product options"), {{}, [=] { run(createProductOptions(form())); }}},
            {QStringLiteral("move to quick list"),
             {QStringLiteral("ShoppingCart"),
              [=] { run(createMoveToQuickListDialog(form(), data(), form()->session().userId())); }}},
            {QStringLiteral("quick list description"),
             {QStringLiteral("QuickLists"),
              [=] { run(createEditQuickListDescription(form(), QStringLiteral("Keep"))); }}},
            {QStringLiteral("insufficient stock"),
             {QStringLiteral("ShoppingCart"), [=] { run(createInsufficientStockDialog(form(), data())); }}},
            {QStringLiteral("shipping confirmation"),
             {QStringLiteral("Orders"), [=] { run(createShippingConfirmation(form())); }}},
            {QStringLiteral("order detail"),
             {QStringLiteral("Orders"),
              [=] {
                  // The order as the detail routine reads it before it shows the dialog.
                  data().tblOrders->setFilterSQL(QStringLiteral("order_id = 101"));
                  data().tblOrders->open();
                  data().dbOrderStatus->open();
                  run(createOrderDetails(form(), data(), form()->session()));
              }}},
            {QStringLiteral("new address"),
             {QStringLiteral("Addresses"),
              [=] { run(createNewAddressDialog(form(), data(), form()->session(), 7, true)); }}},
            {QStringLiteral("edit address"),
             {QStringLiteral("Addresses"),
              [=] { run(createNewAddressDialog(form(), data(), form()->session(), 7, false)); }}},
            {QStringLiteral("external warehouse"),
             {QStringLiteral("Addresses"),
              [=] { run(createExternalWarehouseDialog(form(), data(), form()->session(), 7)); }}},
            {QStringLiteral("product edit"),
             {QStringLiteral("Products"), [=] { run(createProductEdit(form(), data(), QStringLiteral("A-1"))); }}},
            {QStringLiteral("new product"),
             {QStringLiteral("Products"),
              [=] {
                  run(createNewProduct(form(), data(), {{7, QStringLiteral("Netherlands")}}));
              }}},
            {QStringLiteral("rename category"),
             {QStringLiteral("Categories"),
              [=] {
                  hooked([&] {
                      EditCategory(form(), *data().MyConnection, form()->session(), 7, 1, QStringLiteral("Fruit"));
                  });
              }}},
            {QStringLiteral("add or delete category"),
             {QStringLiteral("Categories"),
              [=] {
                  hooked([&] {
                      AddRemoveCategory(form(), *data().MyConnection, form()->session(), 7, 1, QStringLiteral("Fruit"));
                  });
              }}},
            {QStringLiteral("rename SKU"),
             {QStringLiteral("Products"),
              [=] { hooked([&] { RenameSKU(form(), data(), form()->session(), QStringLiteral("A-1")); }); }}},
            {QStringLiteral("reservations"),
             {QStringLiteral("Products"),
              [=] { hooked([&] { EditReservations(form(), data(), form()->session(), QStringLiteral("A-1")); }); }}},
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isActive());
        registerOrderingScreens();
        registerBackofficeScreens();
    }
    void init() { setUpShop(QStringLiteral("foc"), QString::fromLatin1(kFixture)); }
    void cleanup() { tearDownShop(); }

    // Every screen the main window can open, and the button screen that it
    // shows while no tab is open.
    void tabStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("no tab open") << QString() << screenChains().value(QString());
        const QStringList screens = TMainForm::registeredScreens();
        QVERIFY(screens.size() >= 14);
        for (const QString &tab : screens) {
            QVERIFY2(screenChains().contains(tab), qPrintable(tab + QStringLiteral(": no round written down")));
            QTest::newRow(qPrintable(tab)) << tab << screenChains().value(tab);
        }
    }
    void tabStaysOnTheScreen()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, chain);
        TMainForm *form = openWindow();
        QVERIFY(form);
        QWidget *screen = testui::child<QWidget>(form, "ButtonScreen");
        QWidget *start = testui::child<kzo::BitmapButton>(form, "btnShop");
        if (!tab.isEmpty()) {
            if (tab == QLatin1String("Overview")) {
                // The checkout comes after an address was chosen.
                QVERIFY(form->OpenScreen(QStringLiteral("Addresses"), QStringLiteral("Addresses")));
                m_data->dbAddress->locate(QStringLiteral("user_info_id"), QStringLiteral("a2"));
            }
            TfrmKZOFrame *frame = form->OpenScreen(tab, tab);
            QVERIFY(frame);
            QCOMPARE(form->activeFrame(), frame);
            screen = frame;
            start = testui::child<kzo::ThemedButton>(frame, "btnSluiten");
        }
        QTest::qWait(50);
        const QList<QWidget *> reached = tabRound(start);
        const QStringList faults =
            tabFaults(QList<QWidget *>{start} + reached, screen) + unstyledGrids(screen) + crowdedControls(screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // In reading order, from the control after "Back (F5)" (or "Shop").
        QList<QWidget *> order =
            kzo::readingOrder(tab.isEmpty() ? static_cast<QWidget *>(form) : screen->parentWidget());
        const int at = int(order.indexOf(start));
        QVERIFY(at >= 0);
        order = order.mid(at + 1) + order.mid(0, at);
        QCOMPARE(names(reached), names(order));
        QCOMPARE(roundFrom(reached + QList<QWidget *>{start}, chain.value(0)), chain);
    }

    // Where the keyboard focus lands when the program hides the widget that
    // held it: a screen opened from a button after a dialog, a screen closed
    // by "Back (F5)". It lands on the screen shown, never on a hidden widget,
    // so Space or Enter presses nothing that cannot be seen.
    void focusLandsOnTheScreenShown_data()
    {
        QTest::addColumn<QString>("before");  // the screen open first (empty: none)
        QTest::addColumn<QString>("pressed"); // the button pressed by Space
        QTest::addColumn<QString>("dialog");  // the dialog that opens, answered by Enter (empty: none)
        QTest::addColumn<QString>("shown");   // the screen shown afterwards (empty: the button screen)
        QTest::newRow("Shop after the region dialog") << QString() << "btnShop"
                                                      << "dlgRegion"
                                                      << "ShoppingCart";
        QTest::newRow("Addresses after the region dialog") << QString() << "btnAddresses"
                                                           << "dlgRegion"
                                                           << "Addresses";
        QTest::newRow("Products after the product options") << QString() << "btnProducts"
                                                            << "dlgProductOptions"
                                                            << "Products";
        QTest::newRow("the button screen after Back") << "Orders"
                                                      << "btnSluiten" << QString() << QString();
        QTest::newRow("the screen before after Back") << "Orders Users"
                                                      << "btnSluiten" << QString() << "Orders";
    }
    void focusLandsOnTheScreenShown()
    {
        QFETCH(QString, before);
        QFETCH(QString, pressed);
        QFETCH(QString, dialog);
        QFETCH(QString, shown);
        // An account of two regions: the shop and the addresses first ask for one.
        m_shop->run(QStringLiteral("UPDATE jos_users SET country_id = -1, more_country = '7,8' WHERE id = 5"));
        TMainForm *form = openWindow();
        QVERIFY(form);
        m_data->qryUsers->refresh();
        form->SetUpAccount();
        QVERIFY(form->Region() < 1);
        for (const QString &tab : before.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY(form->OpenScreen(tab, tab));
        QWidget *opened = form->activeFrame();
        QWidget *button = testui::child<QAbstractButton>(opened ? opened : form, qPrintable(pressed));
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);

        // The buttons that the screen switch hides, each counting its presses.
        QList<std::pair<QPointer<QAbstractButton>, std::shared_ptr<QSignalSpy>>> presses;
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            presses << std::pair(QPointer(b), std::make_shared<QSignalSpy>(b, &QAbstractButton::pressed));
        // The dialog is answered by Enter on what holds its focus.
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != dialog || !QApplication::focusWidget())
                return;
            answer.stop();
            answered = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        if (!dialog.isEmpty())
            answer.start();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(answered, !dialog.isEmpty());
        const auto shownNow = [&] {
            const QWidget *frame = form->activeFrame();
            return frame ? frame->parentWidget()->objectName() : QString();
        };
        QTRY_COMPARE(shownNow(), shown);
        QWidget *screen = form->activeFrame();
        if (!screen)
            screen = testui::child<QWidget>(form, "ButtonScreen");

        // Once the window is active again, the focus is on the screen shown.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::qWait(50);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused, "nothing has the focus");
        QVERIFY2(focused->isVisible() && screen->isAncestorOf(focused), qPrintable(describe(focused)));
        for (const auto &[b, spy] : presses)
            spy->clear();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            for (const auto &[b, spy] : presses)
                if (b && !spy->isEmpty())
                    QVERIFY2(b->isVisible(), qPrintable(describe(b) + " pressed while hidden"));
        }
    }

    // A dialog opened by the keyboard and closed by Escape hands the keyboard
    // back: the window it came from is active again, with the focus on the
    // control that opened it, so the next key works without a click (a bare
    // X server has no window manager to do this). Space there opens the
    // dialog once more.
    void keysArriveAfterADialogCloses_data()
    {
        QTest::addColumn<QString>("screen");  // the screen open first (empty: the button screen)
        QTest::addColumn<QString>("pressed"); // the control that opens the dialog by Space
        QTest::addColumn<QString>("dialog");
        QTest::newRow("options") << QString() << "btnOptions"
                                 << "dlgOptions";
        QTest::newRow("product options") << QString() << "btnProducts"
                                         << "dlgProductOptions";
        QTest::newRow("password on the users screen") << "Users"
                                                      << "btnPassword"
                                                      << "dlgPassword";
    }
    void keysArriveAfterADialogCloses()
    {
        QFETCH(QString, screen);
        QFETCH(QString, pressed);
        QFETCH(QString, dialog);
        TMainForm *form = openWindow();
        QVERIFY(form);
        if (!screen.isEmpty())
            QVERIFY(form->OpenScreen(screen, screen));
        QWidget *opened = form->activeFrame();
        auto *button =
            testui::child<QAbstractButton>(opened ? opened : static_cast<QWidget *>(form), qPrintable(pressed));
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);

        // Escape on what holds the dialog's focus, once the dialog has it.
        int shown = 0;
        QTimer escape;
        escape.setInterval(20);
        connect(&escape, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || QApplication::activeWindow() != modal || !QApplication::focusWidget())
                return;
            if (modal->objectName() == dialog)
                ++shown;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        escape.start();
        for (int round = 1; round <= 2; ++round) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused, "the keys go nowhere");
            QTest::keyClick(focused, Qt::Key_Space);
            QCOMPARE(shown, round);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(form));
            QCOMPARE(QApplication::focusWidget(), button);
        }
    }

    // The order itself, on controls made in an order unlike their places:
    // lines from the top, each from the left, a grid's cell editor right
    // after the grid, nothing hidden; Shift+Tab goes back.
    void tabFollowsReadingOrder()
    {
        kzo::installReadingOrderTabs();
        QWidget root;
        root.resize(400, 300);
        auto *bottomRight = new QPushButton(QStringLiteral("5"), &root);
        bottomRight->setGeometry(300, 200, 60, 25);
        auto *topRight = new QPushButton(QStringLiteral("2"), &root);
        topRight->setGeometry(300, 10, 60, 25);
        auto *topLeft = new QLineEdit(&root);
        topLeft->setGeometry(10, 14, 100, 20);
        auto *hidden = new QPushButton(QStringLiteral("x"), &root);
        hidden->setGeometry(150, 10, 50, 25);
        hidden->hide();
        auto *middle = new QPushButton(QStringLiteral("4"), &root);
        middle->setGeometry(300, 62, 60, 25);
        auto *table = new QTableWidget(2, 1, &root);
        table->setGeometry(10, 60, 200, 120);
        auto *cell = new QLineEdit;
        table->setCellWidget(1, 0, cell);
        const QList<QWidget *> expected{topLeft, topRight, table, cell, middle, bottomRight};
        for (int i = 0; i < int(expected.size()); ++i)
            expected.at(i)->setObjectName(QStringLiteral("w%1").arg(i));
        root.show();
        root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root));

        QCOMPARE(names(kzo::readingOrder(&root)), names(expected));
        topLeft->setFocus();
        QList<QWidget *> reached{topLeft};
        for (int i = 1; i < int(expected.size()) + 1; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(names(reached), names(expected + QList<QWidget *>{topLeft}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), bottomRight);
    }

    // Every dialog, over the screen it opens from.
    void tabStaysInTheDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const QString &name : dialogCases().keys()) {
            QVERIFY2(dialogChains().contains(name), qPrintable(name + QStringLiteral(": no round written down")));
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void tabStaysInTheDialog()
    {
        QFETCH(QString, dialog);
        m_dialogChain = dialogChains().value(dialog);
        TMainForm *form = openWindow();
        QVERIFY(form);
        const DialogCase c = dialogCases().value(dialog);
        if (!c.screen.isEmpty())
            QVERIFY(form->OpenScreen(c.screen, c.screen));
        try {
            c.open();
        } catch (const kzo::db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
