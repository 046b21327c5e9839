// The user's road through the program's windows (screenroad.h): each
// action driven as the user gives it, with the mouse and the keyboard
// where the window takes them, measured from the click to the last answer.

#include "screenroad.h"
#include "platform/answers.h"

#include "backoffice/productmaintenance.h"
#include "backoffice/products.h"
#include "backoffice/renamesku.h"
#include "backoffice/reservations.h"
#include "backoffice/screens.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "ordering/addresses.h"
#include "ordering/cardview.h"
#include "ordering/checkout.h"
#include "ordering/orderactions.h"
#include "ordering/screens.h"
#include "ordering/shoppingcart.h"
#include "platform/bitmapbutton.h"
#include "platform/propertygrid.h"
#include "platform/usersettings.h"
#include "shell/kzoframe.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using kzo::db::Connection;
using kzo::db::DbError;

namespace road {

namespace {

const QString TypedTen = QStringLiteral("type quantities in 10 cards");
constexpr int HomeRegion = 1;   // 6 categories
constexpr int SecondRegion = 2; // 5 categories, 20 with the road's own

// The screens opened from the main window, each measured on its own (the
// shop's is measured on the road): tab name and the title of its row.
struct Screen
{
    QString tab;
    QString title;
};

const QList<Screen> &screens()
{
    static const QList<Screen> list{
        {QStringLiteral("Orders"), QStringLiteral("the orders screen")},
        {QStringLiteral("Addresses"), QStringLiteral("the addresses screen")},
        {QStringLiteral("QuickLists"), QStringLiteral("the quick lists screen")},
        {QStringLiteral("Products"), QStringLiteral("the products screen")},
        {QStringLiteral("Users"), QStringLiteral("the users screen")},
        {QStringLiteral("Categories"), QStringLiteral("the categories screen")},
        {QStringLiteral("StockList"), QStringLiteral("the stock list")},
        {QStringLiteral("Top10"), QStringLiteral("the top 10 report")},
        {QStringLiteral("ProductOrderDetail"), QStringLiteral("the product order detail")},
        {QStringLiteral("SKUConversion"), QStringLiteral("the SKU conversion table")},
        {QStringLiteral("ProductRequests"), QStringLiteral("the product requests")},
        {QStringLiteral("Customer"), QStringLiteral("the customer details")},
    };
    return list;
}

} // namespace

const QList<Action> &actions()
{
    static const QList<Action> list{
        {QStringLiteral("start to the log-in window (with the connect)"), 3, true},
        {QStringLiteral("log-in to the main window"), 1, true},
        {QStringLiteral("open the shop, 6 categories"), 2, true},
        {QStringLiteral("open the shop, 20 categories"), 2, false},
        {QStringLiteral("hide items without stock, 20 categories"), 2, false},
        {QStringLiteral("type a quantity in a card (each of 10)"), 0, false},
        {QStringLiteral("type quantities in 10 cards"), -1, true},
        {QStringLiteral("add to cart, 1 product"), 3, false},
        {QStringLiteral("add to cart, 10 products"), 3, true},
        {QStringLiteral("add to cart, 30 products"), 3, false},
        {QStringLiteral("shop \"Next\": stock check, addresses"), -1, true},
        {QStringLiteral("addresses \"Next\": the checkout screen"), -1, true},
        {QStringLiteral("place the order, 1 line"), 8, false},
        {QStringLiteral("place the order, 10 lines"), 8, true},
        {QStringLiteral("place the order, 30 lines"), 8, false},
        {QStringLiteral("ship an order (10 lines)"), 2, false},
        {QStringLiteral("cancel an order, 1 line"), 2, false},
        {QStringLiteral("cancel an order, 30 lines"), 2, false},
        {QStringLiteral("save a product card"), 2, false},
        {QStringLiteral("create a new product, 2 regions"), 2, false},
        {QStringLiteral("rename a SKU in every region"), 2, false},
        {QStringLiteral("save a reservation"), 2, false},
        {QStringLiteral("add a category"), 2, false},
        {QStringLiteral("assign categories to a product"), 2, false},
        {QStringLiteral("delete a category"), 2, false},
        {QStringLiteral("save a user (its log-in name)"), 2, false},
    };
    static const QList<Action> all = [] {
        QList<Action> l = list;
        for (const Screen &s : screens())
            l.append({QStringLiteral("open ") + s.title, 2, false});
        return l;
    }();
    return all;
}

void writeInstallation(const QString &path, const QString &edition, int port, const QString &password)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("Cannot write %1").arg(path));
    f.write(QStringLiteral("[hosts]\nmain=127.0.0.1\nsecond=127.0.0.1\nport443=127.0.0.1\ninternal=127.0.0.1\n"
                           "external=127.0.0.1\ninternal_prefix=10.0.0.\n[ports]\n3306=%1\n443=%1\n[passwords]\n"
                           "%2=%3\ndefault=%3\n[update]\ndefault=http://127.0.0.1:9\n[tracking]\nups=www.ups.com\n")
                .arg(port)
                .arg(edition, password)
                .toUtf8());
}

void prepareShop(Connection &admin)
{
    // The second region with 20 categories: 15 of the road's own, each
    // holding some of the region's products.
    admin.execute(QStringLiteral("INSERT IGNORE INTO jos_vm_category (category_id, vendor_id, category_name, "
                                 "category_description, category_publish, list_order, country_id) "
                                 "SELECT 900 + seq, 1, CONCAT('Bench category ', seq), 'bench', 'Y', 10 + seq, %1 "
                                 "FROM seq_1_to_15")
                      .arg(SecondRegion));
    admin.execute(
        QStringLiteral("INSERT IGNORE INTO jos_vm_product_category_xref (category_id, product_id, product_list) "
                       "SELECT 900 + s.seq, p.product_id, 1 FROM seq_1_to_15 s JOIN jos_vm_product p "
                       "ON p.country_id = %1 AND MOD(p.product_id, 15) + 1 = s.seq")
            .arg(SecondRegion));
    // Stock for every drive of the road.
    admin.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + 1000 "
                                 "WHERE product_in_stock BETWEEN 1 AND 1000"));
}

class Road::Driver
{
public:
    Driver(Connection &admin, WireCounter wire, Run &run, const QString &edition)
        : m_admin(admin), m_wire(std::move(wire)), m_run(run), m_edition(edition)
    { }

    // The whole road, or (logInOnly) the start and the log-in alone.
    void drive(bool logInOnly = false)
    {
        TMainData data;
        m_data = &data;
        TMainForm form(&data, {m_edition, QStringLiteral("NOUPDATE")});
        m_form = &form;
        setMainForm(&form);
        struct Restore
        {
            ~Restore() { setMainForm(nullptr); }
        } restore;

        startAndLogIn(form);
        if (form.windowTitle() == QLatin1String("exit") || !data.MyConnection->isOpen())
            throw DbError(
                QStringLiteral("The log-in did not reach the main window: %1").arg(m_messages.join(QLatin1Char('|'))));
        if (logInOnly) {
            data.MyConnection->close();
            return;
        }
        // The keep-alive statement every 30 s would land in some action.
        form.findChild<QTimer *>(QStringLiteral("TimerKeepAlive"))->stop();
        form.show();
        settle();

        // The road: the home region's shop, 10 cards, the cart, the order.
        form.setRegion(HomeRegion);
        TfrmShoppingCart *shop = openShop(QStringLiteral("open the shop, 6 categories"));
        const QList<int> rows = cardsWithStock(*shop, 10);
        typeQuantities(*shop, rows.mid(0, 10), TypedTen);
        Measured &each = m_run[QStringLiteral("type a quantity in a card (each of 10)")];
        each = m_run.value(TypedTen);
        each.statements /= 10;
        each.exchanges /= 10;
        each.turns /= 10;
        each.ms /= 10;
        each.sent = each.sent.mid(0, int(each.statements));
        addToCart(*shop, QStringLiteral("add to cart, 10 products"));
        const int tenLines = placeOrder(*shop, QStringLiteral("place the order, 10 lines"), true);

        // The sizes off the road, each on a fresh shop tab.
        shop = openShop(QString());
        typeQuantities(*shop, cardsWithStock(*shop, 1), QString());
        addToCart(*shop, QStringLiteral("add to cart, 1 product"));
        const int oneLine = placeOrder(*shop, QStringLiteral("place the order, 1 line"), false);
        shop = openShop(QString());
        typeQuantities(*shop, cardsWithStock(*shop, 30), QString());
        addToCart(*shop, QStringLiteral("add to cart, 30 products"));
        const int thirtyLines = placeOrder(*shop, QStringLiteral("place the order, 30 lines"), false);

        // Twenty categories.
        form.setRegion(SecondRegion);
        shop = openShop(QStringLiteral("open the shop, 20 categories"));
        measure(QStringLiteral("hide items without stock, 20 categories"),
                [&] { press(child<QAbstractButton>(shop, "btnSwitchOutOfStockView")); });
        press(child<QAbstractButton>(shop, "btnSwitchOutOfStockView"));
        closeTab();

        // Ship and cancel through the orders screen, on orders the order
        // processor has taken over: from the click to the list read again.
        m_admin.execute(QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 0 WHERE order_id IN (%1, %2, %3)")
                            .arg(tenLines)
                            .arg(oneLine)
                            .arg(thirtyLines));
        form.setRegion(HomeRegion);
        orderAction(QStringLiteral("ship an order (10 lines)"), tenLines, QStringLiteral("btnShip"), 'S');
        orderAction(QStringLiteral("cancel an order, 1 line"), oneLine, QStringLiteral("btnCancel"), 'X');
        orderAction(QStringLiteral("cancel an order, 30 lines"), thirtyLines, QStringLiteral("btnCancel"), 'X');
        backOfficeWrites();

        // The other screens, in the home region, each opened and painted.
        form.setRegion(HomeRegion);
        for (const Screen &screen : screens()) {
            measure(QStringLiteral("open ") + screen.title, [&] {
                TfrmKZOFrame *frame = form.OpenScreen(screen.tab, screen.tab);
                if (!frame)
                    throw DbError(QStringLiteral("The screen %1 did not open").arg(screen.tab));
                frame->grab();
            });
            closeTab();
        }
        saveUser();

        if (!m_unexpected.isEmpty())
            throw DbError(QStringLiteral("The program said: %1").arg(m_unexpected.join(QStringLiteral(" / "))));
        data.MyConnection->close();
        m_form = nullptr;
        m_data = nullptr;
    }

    // The back office's writes, each through its screen and dialog as the
    // user gives them: from the click that writes to the last answer of
    // what the screen reads again. What the screen read before (the card,
    // the sheet) is not counted. The names are new on each run.
    void backOfficeWrites()
    {
        static int runs = 0;
        const QString n = QString::number(++runs);
        const QString sku = QStringLiteral("BRO-BR-001");
        auto *products = qobject_cast<TfrmProducts *>(openFrame(QStringLiteral("Products")));
        focusProduct(*products, sku);
        measureSpan(QStringLiteral("save a product card"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                auto *grid = child<kzo::PropertyGrid>(d, "Grid");
                grid->setValue(QStringLiteral("GridProductName"), QStringLiteral("Brochure (bench %1)").arg(n));
                span.start();
                press(child<QAbstractButton>(d, "btnSave"));
                return d->result();
            });
            press(child<QAbstractButton>(products, "btnEdit"));
        });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_product WHERE product_sku = '%1' AND product_name = 'Brochure "
                              "(bench %2)'")
                   .arg(sku, n),
               QStringLiteral("The product card was not saved"));

        // A new product in the two shop regions, from its
        // "Create" to the product card shown; its card saved unmeasured.
        const QString newSku = QStringLiteral("BENCH-NEW-") + n;
        measureSpan(QStringLiteral("create a new product, 2 regions"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                if (d->objectName() == QLatin1String("dlgNewProduct")) {
                    typeInto(child<QLineEdit>(d, "SKUEdit"), newSku);
                    auto *regions = child<QListWidget>(d, "Regions");
                    for (int i = 0; i < regions->count(); ++i) {
                        const QString name = regions->item(i)->text();
                        const bool home = name == QLatin1String("Netherlands") || name == QLatin1String("Belgium");
                        regions->item(i)->setCheckState(home ? Qt::Checked : Qt::Unchecked);
                    }
                    child<QCheckBox>(d, "cxCheckBox1")->setChecked(true); // published: the list shows it
                    span.start();
                    press(child<QAbstractButton>(d, "cxButton1"));
                    return d->result();
                }
                span.stop();
                auto *grid = child<kzo::PropertyGrid>(d, "Grid");
                grid->setValue(QStringLiteral("GridProductName"), QStringLiteral("Bench product %1").arg(n));
                grid->setValue(QStringLiteral("GridPrice"), QStringLiteral("1.5"));
                press(child<QAbstractButton>(d, "btnSave"));
                return d->result();
            });
            press(child<QAbstractButton>(products, "btnNew"));
        });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_product WHERE product_sku = '%1' HAVING COUNT(*) = 2").arg(newSku),
               QStringLiteral("The new product was not made in two regions"));

        focusProduct(*products, newSku);
        measureSpan(QStringLiteral("rename a SKU in every region"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                typeInto(child<QLineEdit>(d, "SKUEdit"), newSku + QStringLiteral("-R"));
                child<QCheckBox>(d, "AllRegions")->setChecked(true);
                span.start();
                press(child<QAbstractButton>(d, "btnRename"));
                return d->result();
            });
            press(child<QAbstractButton>(products, "btnChangeSKU"));
        });
        expect(
            QStringLiteral("SELECT 1 FROM jos_vm_product WHERE product_sku = '%1-R' HAVING COUNT(*) = 2").arg(newSku),
            QStringLiteral("The SKU was not renamed"));

        // One more in the first region's stock, the total allowed to change.
        focusProduct(*products, sku);
        const qint64 stockBefore = scalar(QStringLiteral("SELECT SUM(product_in_stock) FROM jos_vm_product WHERE "
                                                         "product_sku = '%1'")
                                              .arg(sku));
        measureSpan(QStringLiteral("save a reservation"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                press(child<QAbstractButton>(d, "btnStockEdit"));
                press(child<QAbstractButton>(d, "DifferencePlus0"));
                span.start();
                press(child<QAbstractButton>(d, "cxButton1"));
                return d->result();
            });
            press(child<QAbstractButton>(products, "btnReservations"));
        });
        if (scalar(QStringLiteral("SELECT SUM(product_in_stock) FROM jos_vm_product WHERE product_sku = '%1'").arg(sku))
            != stockBefore + 1)
            throw DbError(QStringLiteral("The reservation was not saved"));
        closeTab();

        // Categories assigned to the product on the categories screen: the
        // product clicked, two categories chosen (the second one changes
        // from run to run), from "Assign Category".
        const QString category = QStringLiteral("Bench category ") + n;
        auto *frame = openFrame(QStringLiteral("Categories"));
        auto *categoryView = child<QTableView>(frame, "CategoryView");
        clickRow(child<QTableView>(frame, "ProductView"), sku);
        clickRow(categoryView, categoryView->model()->index(0, 0).data().toString());
        clickRow(categoryView, categoryView->model()->index(1 + runs % 2, 0).data().toString(), Qt::ControlModifier);
        measure(QStringLiteral("assign categories to a product"),
                [&] { press(child<QAbstractButton>(frame, "btnAssign")); });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_product_category_xref x JOIN jos_vm_product p USING (product_id) "
                              "WHERE p.product_sku = '%1' AND p.country_id = %2 HAVING COUNT(*) = 2")
                   .arg(sku)
                   .arg(HomeRegion),
               QStringLiteral("The categories were not assigned"));

        // A category added through the categories screen's dialog, from its
        // "Add" to the screen's category list read again.
        measureSpan(QStringLiteral("add a category"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                typeInto(child<QLineEdit>(d, "CategoryEdit"), category);
                span.start();
                press(child<QAbstractButton>(d, "btnAdd"));
                return d->result();
            });
            press(child<QAbstractButton>(frame, "btnAddRemove"));
        });
        const int doomed = int(scalar(QStringLiteral("SELECT MAX(category_id) FROM jos_vm_category WHERE "
                                                     "category_name = '%1'")
                                          .arg(category)));
        if (doomed <= 0)
            throw DbError(QStringLiteral("The category was not added"));

        // The new category deleted through the same dialog, its products
        // moved to another one: from "Delete" (the question answered yes)
        // to the screen's lists read again once the dialog is left.
        settle();
        clickRow(categoryView, category);
        measureSpan(QStringLiteral("delete a category"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                auto *replacements = child<QComboBox>(d, "NewCategory");
                replacements->setCurrentIndex(1);
                if (replacements->currentText() == category)
                    replacements->setCurrentIndex(2);
                span.start();
                press(child<QAbstractButton>(d, "btnDelete"));
                press(child<QAbstractButton>(d, "btnCancel"));
                return d->result();
            });
            press(child<QAbstractButton>(frame, "btnAddRemove"));
        });
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_id = %1").arg(doomed)) != 0)
            throw DbError(QStringLiteral("The category was not deleted: ") + m_messages.join(QLatin1Char('|')));
        closeTab();
    }

    // A click on the row of `view` that shows `text` in one of its cells,
    // scrolled into view first, as the mouse gives it.
    static void clickRow(QTableView *view, const QString &text, Qt::KeyboardModifiers modifiers = {})
    {
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex cell = model->index(r, c);
                if (view->isColumnHidden(c) || cell.data().toString() != text)
                    continue;
                view->scrollTo(cell);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(cell).center());
                if (!view->selectionModel()->isRowSelected(r, {}))
                    throw DbError(QStringLiteral("A click did not select %1 in %2").arg(text, view->objectName()));
                return;
            }
        throw DbError(QStringLiteral("%1 does not show %2").arg(view->objectName(), text));
    }

    // A whole number the administrator's connection reads.
    qint64 scalar(const QString &sql)
    {
        QSqlQuery q = m_admin.exec(sql);
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    void expect(const QString &sql, const QString &failure)
    {
        if (!m_admin.exec(sql).next())
            throw DbError(failure + QStringLiteral(": ") + m_messages.join(QLatin1Char('|')));
    }

    template <typename W> static W *child(QObject *parent, const char *name)
    {
        auto *w = parent ? parent->findChild<W *>(QLatin1String(name)) : nullptr;
        if (!w)
            throw DbError(QStringLiteral("No %1 where the bench looked for it").arg(QLatin1String(name)));
        return w;
    }

    // A click on the button, as the mouse gives it (its window shown first:
    // a dialog the road answers has not been shown yet).
    static void press(QAbstractButton *button)
    {
        if (!button->isVisible())
            button->window()->show();
        if (!button->isEnabled())
            throw DbError(QStringLiteral("%1 is disabled").arg(button->objectName()));
        for (const QWidget *w = button; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (w->isHidden())
                throw DbError(QStringLiteral("%1 is not shown (%2 hidden)").arg(button->objectName(), w->objectName()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // `text` typed into the field in place of what it held.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        if (!edit->isVisible())
            edit->window()->show();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (edit->text() != text)
            throw DbError(
                QStringLiteral("%1 holds \"%2\" after typing \"%3\"").arg(edit->objectName(), edit->text(), text));
    }

    // Answers every dialog while it lives, as the user would.
    class Answering
    {
    public:
        explicit Answering(std::function<int(QDialog *)> answer)
        {
            kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog(std::move(answer)));
        }
        ~Answering() { kzo::answers::set(kzo::answers::AnyDialog, {}); }
        Answering(const Answering &) = delete;
        Answering &operator=(const Answering &) = delete;
    };

    TfrmKZOFrame *openFrame(const QString &tab)
    {
        TfrmKZOFrame *frame = m_form->OpenScreen(tab, tab);
        if (!frame)
            throw DbError(QStringLiteral("The screen %1 did not open").arg(tab));
        settle();
        return frame;
    }

    // The products screen's list searched for the SKU, its card shown.
    void focusProduct(TfrmProducts &screen, const QString &sku)
    {
        child<QLineEdit>(&screen, "SearchEdit")->setText(sku);
        screen.Timer1Timer();
        settle();
        if (screen.focusedSku() != sku)
            throw DbError(QStringLiteral("The products screen does not show %1").arg(sku));
    }

    // The orders screen on `order`, its button clicked and what it asks
    // answered: from the click to the last answer of the list read again.
    void orderAction(const QString &action, int order, const QString &button, char status)
    {
        TfrmKZOFrame *frame = openFrame(QStringLiteral("Orders"));
        if (!m_data->qryOrders->locate(QStringLiteral("order_id"), order))
            throw DbError(QStringLiteral("The orders screen does not list the order %1").arg(order));
        settle();
        measure(action, [&] {
            const Answering answer([&](QDialog *d) {
                press(child<QAbstractButton>(d, "btnConfirm"));
                return d->result();
            });
            press(child<QAbstractButton>(frame, qPrintable(button)));
        });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_orders WHERE order_id = %1 AND order_status = '%2'")
                   .arg(order)
                   .arg(QLatin1Char(status)),
               QStringLiteral("The order %1 did not become %2").arg(order).arg(QLatin1Char(status)));
        closeTab();
    }

    // The users screen's save: a new log-in name typed into an account's
    // cell and committed, as Enter does (the name checked, then written).
    // The account is one the logged-in administrator may change; the name is new
    // on each run.
    void saveUser()
    {
        static int runs = 0;
        TfrmKZOFrame *frame = m_form->OpenScreen(QStringLiteral("Users"), QStringLiteral("Users"));
        auto *grid = frame ? frame->findChild<QTableView *>(QStringLiteral("UserGrid")) : nullptr;
        if (!grid)
            throw DbError(QStringLiteral("The users screen did not open"));
        kzo::db::Query &users = *m_data->dbUsers;
        if (!users.locate(QStringLiteral("id"), 68))
            throw DbError(QStringLiteral("The users screen does not show the account 68"));
        settle();
        auto *model = grid->model();
        const int column = static_cast<kzo::db::DatasetModel *>(model)->columnOfField(QStringLiteral("username"));
        const QString name = QStringLiteral("limited%1").arg(++runs);
        measure(QStringLiteral("save a user (its log-in name)"), [&] {
            if (!model->setData(model->index(users.recNo(), column), name))
                throw DbError(QStringLiteral("The users screen did not take the log-in name"));
        });
        if (!m_admin.exec(QStringLiteral("SELECT 1 FROM jos_users WHERE id = 68 AND username = '%1'").arg(name)).next())
            throw DbError(QStringLiteral("The users screen's save did not write the log-in name"));
        closeTab();
    }

    void setMessages(const QStringList &m) { m_messages = m; }
    void message(const QString &text)
    {
        m_messages << text;
        if (!text.startsWith(QLatin1String("This order has been processed")))
            m_unexpected << text;
    }

private:
    Connection &m_admin;
    WireCounter m_wire;
    Run &m_run;
    const QString m_edition;
    TMainData *m_data = nullptr;
    TMainForm *m_form = nullptr;
    QStringList m_messages;
    QStringList m_unexpected;

    // Lets the window's posted work (tab closes, deferred deletes, zero-time
    // timers) run outside any measurement.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    WireCounts wire() const { return m_wire ? m_wire() : WireCounts{}; }

    // What the connection and the wire had counted when a measurement
    // started, and its clock.
    struct Mark
    {
        qint64 statements = 0, exchanges = 0, turns = 0, down = 0;
        QElapsedTimer clock;
    };

    Mark mark()
    {
        const Connection &c = *m_data->MyConnection;
        const WireCounts relay = wire();
        Mark m{c.statementsSent(), c.exchanges(), relay.turns, relay.down, {}};
        m.clock.start();
        return m;
    }

    // Adds the wait since `from` and what was sent since (`sent`, taken) to `action`.
    void record(const QString &action, const Mark &from, QStringList &sent)
    {
        const double ms = double(from.clock.nsecsElapsed()) / 1e6;
        const Connection &c = *m_data->MyConnection;
        Measured &m = m_run[action];
        m.ms += ms;
        m.statements += c.statementsSent() - from.statements;
        m.exchanges += c.exchanges() - from.exchanges;
        const WireCounts relay = wire();
        m.turns += relay.turns - from.turns;
        m.down += relay.down - from.down;
        m.sent << sent;
        sent.clear();
    }

    // The start up to the log-in window waiting for its user (the
    // remembered name and password filled in), then the log-in from its
    // button to the main window.
    void startAndLogIn(TMainForm &form)
    {
        Connection &c = *m_data->MyConnection;
        QStringList sent;
        c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
        // Looks for the window waiting, from the start's event loops.
        TSplashForm *waiting = nullptr;
        Mark from;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *splash = qobject_cast<TSplashForm *>(w);
                const auto *name = splash ? splash->findChild<QLineEdit *>(QStringLiteral("UserNameEdit")) : nullptr;
                const auto *password =
                    splash ? splash->findChild<QLineEdit *>(QStringLiteral("PasswordEdit")) : nullptr;
                if (!splash || !name || !password || !splash->isVisible() || !name->isVisible()
                    || password->text().isEmpty())
                    continue;
                poll.stop();
                waiting = splash;
                record(QStringLiteral("start to the log-in window (with the connect)"), from, sent);
                from = mark();
                press(child<QAbstractButton>(splash, "btnLogin"));
                return;
            }
        });
        poll.start();
        from = mark();
        form.FormCreate();
        poll.stop();
        if (!waiting)
            throw DbError(QStringLiteral("The log-in window did not wait for its user"));
        record(QStringLiteral("log-in to the main window"), from, sent);
        c.setStatementObserver({});
    }

    // Runs `what` and adds its statements, exchanges and time to `action`
    // (nothing is recorded for an empty name).
    void measure(const QString &action, const std::function<void()> &what)
    {
        Connection &c = *m_data->MyConnection;
        QStringList sent;
        c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const Mark from = mark();
        what();
        if (!action.isEmpty())
            record(action, from, sent);
        c.setStatementObserver({});
    }

    // A measurement whose start (and end) the action chooses: from
    // span.start() (else the call) to span.stop() (else the return).
    struct Span
    {
        std::function<void()> start, stop;
    };
    void measureSpan(const QString &action, const std::function<void(Span &)> &what)
    {
        Connection &c = *m_data->MyConnection;
        QStringList sent;
        c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
        Mark from = mark();
        bool stopped = false;
        Span span{[&] {
                      sent.clear();
                      from = mark();
                  },
                  [&] {
                      if (!stopped)
                          record(action, from, sent);
                      stopped = true;
                  }};
        what(span);
        span.stop();
        c.setStatementObserver({});
    }

    void closeTab()
    {
        m_form->Fk5Execute();
        settle();
    }

    // The shop button: the tab opened, painted, the pictures of the cards on screen read.
    TfrmShoppingCart *openShop(const QString &action)
    {
        TfrmShoppingCart *shop = nullptr;
        measure(action, [&] {
            press(child<kzo::BitmapButton>(m_form, "btnShop"));
            shop = qobject_cast<TfrmShoppingCart *>(m_form->activeFrame());
            if (!shop)
                throw DbError(QStringLiteral("The shop button opened no shop"));
            shop->grab();
            shop->cardModel()->fetchPendingPictures();
        });
        return shop;
    }

    // Rows of the first `n` cards with stock.
    QList<int> cardsWithStock(TfrmShoppingCart &shop, int n)
    {
        QList<int> rows;
        const TCardModel &cards = *shop.cardModel();
        for (int r = 0; r < cards.rowCount() && rows.size() < n; ++r)
            if (cards.stock(r) >= 5)
                rows << r;
        if (rows.size() < n)
            throw DbError(
                QStringLiteral("The region has %1 cards with stock, the bench needs %2").arg(rows.size()).arg(n));
        return rows;
    }

    // A quantity of 1 typed into each of the cards, one after another.
    void typeQuantities(TfrmShoppingCart &shop, const QList<int> &rows, const QString &action)
    {
        for (int r : rows)
            measure(action, [&] { shop.SelectionViewQuantityPropertiesValidate(r, QStringLiteral("1")); });
    }

    void addToCart(TfrmShoppingCart &shop, const QString &action)
    {
        measure(action, [&] { press(child<QAbstractButton>(&shop, "btnAddtoCart")); });
    }

    // "Next" on the shop, an address of the region, "Next" on the addresses,
    // and the order placed on the checkout screen; the tabs close after it
    // and the order list that it brings up is closed too.
    // Returns the new order's id.
    int placeOrder(TfrmShoppingCart &shop, const QString &action, bool onRoad)
    {
        measure(onRoad ? QStringLiteral("shop \"Next\": stock check, addresses") : QString(),
                [&] { press(child<QAbstractButton>(&shop, "btnCheckOut")); });
        auto *addresses = qobject_cast<TfrmAddresses *>(m_form->activeFrame());
        if (!addresses)
            throw DbError(QStringLiteral("The shop's \"Next\" did not open the addresses: %1")
                              .arg(m_messages.join(QLatin1Char('|'))));
        kzo::db::Query &a = *m_data->dbAddress;
        if (!a.locate(QStringLiteral("address_type"), QStringLiteral("ST")))
            throw DbError(QStringLiteral("The region has no delivery address"));
        auto *next = addresses->findChild<QAbstractButton *>(QStringLiteral("btnCheckOut"));
        if (!next)
            throw DbError(QStringLiteral("The addresses have no \"Next\""));
        next->setEnabled(true);
        measure(onRoad ? QStringLiteral("addresses \"Next\": the checkout screen") : QString(), [&] { press(next); });
        auto *checkout = qobject_cast<TfrmCheckOut *>(m_form->activeFrame());
        if (!checkout)
            throw DbError(QStringLiteral("The addresses' \"Next\" did not open the checkout"));
        const int before = m_messages.size();
        measure(action, [&] { press(child<QAbstractButton>(checkout, "btnShip")); });
        settle();
        const QString done = m_messages.mid(before).join(QLatin1Char('|'));
        const int at = done.indexOf(QLatin1String("nr = "));
        if (at < 0)
            throw DbError(QStringLiteral("No order was placed: %1").arg(done));
        // The order list came to the front with the new order; the road goes
        // on from the button screen.
        for (int open = 0; open < 5 && m_form->activeFrame(); ++open)
            closeTab();
        return done.mid(at + 5).trimmed().toInt();
    }
};
Road::Road(Connection &admin, WireCounter wire, Run &run, const QString &edition)
    : m_driver(std::make_unique<Driver>(admin, std::move(wire), run, edition))
{ }

Road::~Road() = default;

void Road::drive(bool logInOnly)
{
    m_driver->drive(logInOnly);
}

void Road::message(const QString &text)
{
    m_driver->message(text);
}

} // namespace road
