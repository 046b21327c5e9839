// 6. Round trips: the user's actions on the ordering road, driven through the
// program's own windows and handlers, against the demo shop behind the
// latency relay (tools/latency-relay), without delay and with 40 ms per
// round trip (20 ms each way), several runs of each (the delays taking
// turns). Per action it prints the statements the data-access layer sent,
// the exchanges with the server it counted, the turns the relay counted
// (every exchange on the wire, the driver's own included), the round trips
// the waits show ((best wait at 40 ms - best wait at 0) / 40 ms) and both
// best waits; then the whole road from the start to a placed 10-line order.
//
// The demo shop (sql/demo.sql) is the one scripts/bench loads into the
// database of the demo edition; the section adds 15 categories to its
// second region (20 in all) and places, ships and cancels orders in it.

#include "roundtrip_bench.h"
#include "platform/answers.h"

#include "backoffice/categories.h"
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
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using kzo::db::Connection;
using kzo::db::DbError;

namespace {

constexpr int DelayedRoundTripMs = 40;
const QString TypedTen = QStringLiteral("type quantities in 10 cards");
const QString Edition = QStringLiteral("broltoshopdemo");
const QString Shopper = QStringLiteral("shopper");
constexpr int HomeRegion = 1;   // 6 categories
constexpr int SecondRegion = 2; // 5 categories, 20 with the bench's own

struct Measured
{
    qint64 statements = 0;
    qint64 exchanges = 0;
    qint64 turns = 0; // as the relay counted them
    qint64 down = 0;  // bytes from the server, as the relay counted them
    double ms = 0;
    QStringList sent;
};

// One delay's run of every action: action name -> what it cost.
using Run = QMap<QString, Measured>;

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

// The actions in the order they are printed, with their targets in round trips (-1: none).
struct Action
{
    QString name;
    int target;
    bool onRoad; // part of the road from the start to a placed 10-line order
};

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

void line(const char *fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// The offscreen platform warns for every window shown that it cannot pass
// size hints on; everything else is shown as usual.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The relay in front of the server, started for one delay.
class Relay
{
public:
    Relay(const QString &program, int serverPort, int oneWayMs)
    {
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--target-port"), QString::number(serverPort),
                                QStringLiteral("--delay-ms"), QString::number(oneWayMs),
                                QStringLiteral("--idle-seconds"), QStringLiteral("600")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            throw DbError(QStringLiteral("The latency relay %1 did not start").arg(program));
        const QString first = QString::fromLatin1(m_process.readLine()).trimmed();
        m_port = first.section(QLatin1Char(':'), -1).toInt();
        if (m_port <= 0)
            throw DbError(QStringLiteral("The latency relay said: %1").arg(first));
    }
    ~Relay()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    int port() const { return m_port; }
    // The turns of the conversation the relay has passed on so far, over
    // all its connections (each one a round trip some client waited for),
    // and the bytes it passed from the server.
    struct Counts
    {
        qint64 turns = 0, down = 0;
    };
    Counts counts()
    {
        m_process.write("count\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                throw DbError(QStringLiteral("The latency relay did not answer"));
        const QString answer = QString::fromLatin1(m_process.readLine()).trimmed();
        if (!answer.startsWith(QLatin1String("turns ")))
            throw DbError(QStringLiteral("The latency relay said: %1").arg(answer));
        // "turns T connections C up U down D"
        return {answer.section(QLatin1Char(' '), 1, 1).toLongLong(),
                answer.section(QLatin1Char(' '), 7, 7).toLongLong()};
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// The installation file of the run: every host this machine, both protocol
// ports the relay's.
void writeInstallation(const QString &path, int port, const QString &password)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("Cannot write %1").arg(path));
    f.write(QStringLiteral("[hosts]\nmain=127.0.0.1\nsecond=127.0.0.1\nport443=127.0.0.1\ninternal=127.0.0.1\n"
                           "external=127.0.0.1\ninternal_prefix=10.0.0.\n[ports]\n3306=%1\n443=%1\n[passwords]\n"
                           "%2=%3\ndefault=%3\n[update]\ndefault=http://127.0.0.1:9\n[tracking]\nups=www.ups.com\n")
                .arg(port)
                .arg(Edition, password)
                .toUtf8());
}

// Drives the road on one main window and data module.
class Road
{
public:
    Road(Connection &admin, Relay &relay, Run &run) : m_admin(admin), m_relay(relay), m_run(run) { }

    // The whole road, or (logInOnly) the start and the log-in alone.
    void drive(bool logInOnly = false)
    {
        TMainData data;
        m_data = &data;
        TMainForm form(&data, {Edition, QStringLiteral("NOUPDATE")});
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
                [&] { shop->btnSwitchOutOfStockViewClick(); });
        shop->btnSwitchOutOfStockViewClick();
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
        backOfficeWrites(*data.MyConnection);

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
    void backOfficeWrites(Connection &c)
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
                child<QAbstractButton>(d, "btnSave")->click();
                return d->result();
            });
            products->btnEditClick();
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
                    child<QLineEdit>(d, "SKUEdit")->setText(newSku);
                    auto *regions = child<QListWidget>(d, "Regions");
                    for (int i = 0; i < regions->count(); ++i) {
                        const QString name = regions->item(i)->text();
                        const bool home = name == QLatin1String("Netherlands") || name == QLatin1String("Belgium");
                        regions->item(i)->setCheckState(home ? Qt::Checked : Qt::Unchecked);
                    }
                    child<QCheckBox>(d, "cxCheckBox1")->setChecked(true); // published: the list shows it
                    span.start();
                    child<QAbstractButton>(d, "cxButton1")->click();
                    return d->result();
                }
                span.stop();
                auto *grid = child<kzo::PropertyGrid>(d, "Grid");
                grid->setValue(QStringLiteral("GridProductName"), QStringLiteral("Bench product %1").arg(n));
                grid->setValue(QStringLiteral("GridPrice"), QStringLiteral("1.5"));
                child<QAbstractButton>(d, "btnSave")->click();
                return d->result();
            });
            products->btnNewClick();
        });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_product WHERE product_sku = '%1' HAVING COUNT(*) = 2").arg(newSku),
               QStringLiteral("The new product was not made in two regions"));

        focusProduct(*products, newSku);
        measureSpan(QStringLiteral("rename a SKU in every region"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                child<QLineEdit>(d, "SKUEdit")->setText(newSku + QStringLiteral("-R"));
                child<QCheckBox>(d, "AllRegions")->setChecked(true);
                span.start();
                child<QAbstractButton>(d, "btnRename")->click();
                return d->result();
            });
            products->btnChangeSKUClick();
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
                child<QAbstractButton>(d, "btnStockEdit")->click();
                child<QAbstractButton>(d, "DifferencePlus0")->click();
                span.start();
                child<QAbstractButton>(d, "cxButton1")->click();
                return d->result();
            });
            products->btnReservationsClick();
        });
        if (scalar(QStringLiteral("SELECT SUM(product_in_stock) FROM jos_vm_product WHERE product_sku = '%1'").arg(sku))
            != stockBefore + 1)
            throw DbError(QStringLiteral("The reservation was not saved"));
        closeTab();

        measure(QStringLiteral("assign categories to a product"), [&] {
            categories::assignCategories(c,
                                         {int(scalar(QStringLiteral("SELECT MIN(product_id) FROM jos_vm_product "
                                                                    "WHERE product_sku = '%1'")
                                                         .arg(sku)))},
                                         {1, 2 + runs % 2});
        });

        // A category added through the categories screen's dialog, from its
        // "Add" to the screen's category list read again.
        const QString category = QStringLiteral("Bench category ") + n;
        auto *frame = openFrame(QStringLiteral("Categories"));
        measureSpan(QStringLiteral("add a category"), [&](Span &span) {
            const Answering answer([&](QDialog *d) {
                child<QLineEdit>(d, "CategoryEdit")->setText(category);
                span.start();
                child<QAbstractButton>(d, "btnAdd")->click();
                return d->result();
            });
            child<QAbstractButton>(frame, "btnAddRemove")->click();
        });
        const int doomed = int(scalar(QStringLiteral("SELECT MAX(category_id) FROM jos_vm_category WHERE "
                                                     "category_name = '%1'")
                                          .arg(category)));
        if (doomed <= 0)
            throw DbError(QStringLiteral("The category was not added"));
        closeTab();
        measure(QStringLiteral("delete a category"), [&] { categories::deleteCategory(c, doomed, 1); });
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
                child<QAbstractButton>(d, "btnConfirm")->click();
                return d->result();
            });
            child<QAbstractButton>(frame, qPrintable(button))->click();
        });
        expect(QStringLiteral("SELECT 1 FROM jos_vm_orders WHERE order_id = %1 AND order_status = '%2'")
                   .arg(order)
                   .arg(QLatin1Char(status)),
               QStringLiteral("The order %1 did not become %2").arg(order).arg(QLatin1Char(status)));
        closeTab();
    }

    // The users screen's save: a new log-in name typed into an account's
    // cell and committed, as Enter does (the name checked, then written).
    // The account is one the logged-in shopper may change; the name is new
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
    Relay &m_relay;
    Run &m_run;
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

    // What the connection and the relay had counted when a measurement
    // started, and its clock.
    struct Mark
    {
        qint64 statements = 0, exchanges = 0, turns = 0, down = 0;
        QElapsedTimer clock;
    };

    Mark mark()
    {
        const Connection &c = *m_data->MyConnection;
        const Relay::Counts relay = m_relay.counts();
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
        const Relay::Counts relay = m_relay.counts();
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
                splash->btnLoginClick();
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
            m_form->findChild<kzo::BitmapButton *>(QStringLiteral("btnShop"))->click();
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
        measure(action, [&] { shop.btnAddtoCartClick(); });
    }

    // "Next" on the shop, an address of the region, "Next" on the addresses,
    // and the order placed on the checkout screen; the tabs close after it.
    // Returns the new order's id.
    int placeOrder(TfrmShoppingCart &shop, const QString &action, bool onRoad)
    {
        measure(onRoad ? QStringLiteral("shop \"Next\": stock check, addresses") : QString(),
                [&] { shop.btnCheckOutClick(); });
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
        measure(onRoad ? QStringLiteral("addresses \"Next\": the checkout screen") : QString(), [&] { next->click(); });
        auto *checkout = qobject_cast<TfrmCheckOut *>(m_form->activeFrame());
        if (!checkout)
            throw DbError(QStringLiteral("The addresses' \"Next\" did not open the checkout"));
        const int before = m_messages.size();
        measure(action, [&] { checkout->btnShipClick(); });
        settle();
        const QString done = m_messages.mid(before).join(QLatin1Char('|'));
        const int at = done.indexOf(QLatin1String("nr = "));
        if (at < 0)
            throw DbError(QStringLiteral("No order was placed: %1").arg(done));
        return done.mid(at + 5).trimmed().toInt();
    }
};

// What the runs of one action at one delay cost: the lowest wait, and the
// fewest and most exchanges and turns (the same in every run unless the
// program's work depends on what earlier runs left).
struct Summary
{
    double ms = 0;
    qint64 statements = 0; // the most
    qint64 exchanges[2] = {0, 0};
    qint64 turns[2] = {0, 0};
    qint64 down = 0;  // bytes from the server in the fastest run
    QStringList sent; // of the fastest run
};

QMap<QString, Summary> summarize(const QList<Run> &runs)
{
    QMap<QString, Summary> out;
    for (const Run &run : runs) {
        for (auto it = run.begin(); it != run.end(); ++it) {
            const Measured &m = it.value();
            const bool first = !out.contains(it.key());
            Summary &s = out[it.key()];
            if (first || m.ms < s.ms) {
                s.ms = m.ms;
                s.sent = m.sent;
                s.down = m.down;
            }
            s.statements = std::max(s.statements, m.statements);
            s.exchanges[0] = first ? m.exchanges : std::min(s.exchanges[0], m.exchanges);
            s.exchanges[1] = std::max(s.exchanges[1], m.exchanges);
            s.turns[0] = first ? m.turns : std::min(s.turns[0], m.turns);
            s.turns[1] = std::max(s.turns[1], m.turns);
        }
    }
    return out;
}

// "5", or "4-5" where the runs differed.
QByteArray range(const qint64 (&r)[2])
{
    return r[0] == r[1] ? QByteArray::number(r[0]) : QByteArray::number(r[0]) + '-' + QByteArray::number(r[1]);
}

// The whole road of the run whose road took least.
Measured bestRoad(const QList<Run> &runs)
{
    Measured out;
    for (const Run &run : runs) {
        Measured road;
        for (const Action &a : actions()) {
            if (!a.onRoad)
                continue;
            const Measured &m = run.value(a.name);
            road.ms += m.ms;
            road.statements += m.statements;
            road.exchanges += m.exchanges;
            road.turns += m.turns;
        }
        if (&run == &runs.first() || road.ms < out.ms)
            out = road;
    }
    return out;
}

} // namespace

bool benchRoundTrips(const RoundTripSetup &setup)
{
    // The remembered log-in of the demo edition, in settings of our own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    {
        kzo::UserSettings settings(Edition);
        settings.setString(QStringLiteral("UserName"), Shopper);
        settings.setString(QStringLiteral("Password"), QStringLiteral("demo"));
    }
    registerOrderingScreens();
    registerBackofficeScreens();

    // The second region with 20 categories: 15 of the bench's own, each
    // holding some of the region's products.
    Connection admin(QStringLiteral("roundtrip-admin"));
    admin.setHost(QStringLiteral("127.0.0.1"));
    admin.setPort(setup.serverPort);
    admin.setDatabaseName(setup.database);
    admin.setUserName(QStringLiteral("root"));
    admin.open();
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
    // Stock for every run of the road.
    admin.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + 1000 "
                                 "WHERE product_in_stock BETWEEN 1 AND 1000"));

    QStringList messages;
    Road *current = nullptr;
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) {
                          if (current)
                              current->message(text);
                          else
                              messages << text;
                      }));
    kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([](const QString &, bool) { return true; }));
    previousHandler = qInstallMessageHandler(quietHandler);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kzo.ini"));
    qputenv("KZO_INI", ini.toLocal8Bit());
    // The delays take turns, so that a busy spell of the machine falls on both.
    QList<Run> runs[2];
    const int delays[2] = {0, DelayedRoundTripMs};
    for (int n = 0; n < setup.runs; ++n) {
        for (int i = 0; i < 2; ++i) {
            Relay relay(setup.relay, setup.serverPort, delays[i] / 2);
            writeInstallation(ini, relay.port(), setup.password);
            runs[i].append(Run());
            Road road(admin, relay, runs[i].last());
            current = &road;
            try {
                road.drive();
            } catch (...) {
                current = nullptr;
                throw;
            }
            current = nullptr;
        }
    }
    // The log-in on shops of 500 and of 20,000 published SKUs (the demo
    // shop's and more of a region of the bench's own), without delay: what
    // it costs must not grow with the shop.
    const qint64 demoSkus = [&] {
        QSqlQuery q = admin.exec(QStringLiteral("SELECT COUNT(DISTINCT product_sku) FROM jos_vm_product WHERE "
                                                "product_publish = 'Y' AND active = 1"));
        return q.next() ? q.value(0).toLongLong() : 0;
    }();
    struct LogIn
    {
        qint64 skus = 0;
        Summary cost;
    };
    QList<LogIn> logIns;
    for (const qint64 skus : {qint64(500), qint64(20000)}) {
        admin.execute(QStringLiteral("DELETE FROM jos_vm_product WHERE country_id = 999"));
        admin.execute(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_name, "
                                     "product_publish, active, product_in_stock) SELECT CONCAT('BENCH-SKU-', seq), "
                                     "999, 'Bench', 'Y', 1, 1 FROM seq_1_to_%1")
                          .arg(std::max<qint64>(skus - demoSkus, 1)));
        QList<Run> alone;
        for (int n = 0; n < setup.runs; ++n) {
            Relay relay(setup.relay, setup.serverPort, 0);
            writeInstallation(ini, relay.port(), setup.password);
            alone.append(Run());
            Road road(admin, relay, alone.last());
            current = &road;
            road.drive(true);
            current = nullptr;
        }
        logIns.append({skus, summarize(alone).value(QStringLiteral("log-in to the main window"))});
    }
    admin.execute(QStringLiteral("DELETE FROM jos_vm_product WHERE country_id = 999"));
    qInstallMessageHandler(previousHandler);
    kzo::answers::set(kzo::answers::Message, {});
    kzo::answers::set(kzo::answers::YesNo, {});

    const QMap<QString, Summary> fast = summarize(runs[0]), slow = summarize(runs[1]);
    line("6. round trips, the demo shop behind the latency relay (0 and %d ms per round trip), best of %d runs "
         "each; round trips = (best wait at %d ms - best wait at 0) / %d ms; turns: the exchanges the relay saw "
         "(a-b where the runs at 40 ms differed)",
         DelayedRoundTripMs, setup.runs, DelayedRoundTripMs, DelayedRoundTripMs);
    line("   %-46s %10s %9s %6s %11s %9s %10s %9s  %s", "action", "statements", "exchanges", "turns", "round trips",
         "wait 0", "wait 40", "bytes in", "target");
    bool met = true;
    for (const Action &a : actions()) {
        const Summary m0 = fast.value(a.name), m40 = slow.value(a.name);
        const double trips = (m40.ms - m0.ms) / DelayedRoundTripMs;
        QString target;
        if (a.target >= 0) {
            const bool ok = trips <= a.target + 0.5;
            met = met && ok;
            target = QStringLiteral("<= %1 %2").arg(a.target).arg(ok ? QStringLiteral("ok") : QStringLiteral("MISSED"));
        }
        line("   %-46s %10lld %9s %6s %11.1f %6.0f ms %7.0f ms %9lld  %s", qPrintable(a.name), m40.statements,
             range(m40.exchanges).constData(), range(m40.turns).constData(), trips, m0.ms, m40.ms, m40.down,
             qPrintable(target));
    }
    // The road as one user drives it: the best run's whole road.
    const Measured road0 = bestRoad(runs[0]), road40 = bestRoad(runs[1]);
    const double roadTrips = (road40.ms - road0.ms) / DelayedRoundTripMs;
    const bool roadOk = roadTrips <= 22.5;
    line("   %-46s %10lld %9lld %6lld %11.1f %6.0f ms %7.0f ms  <= 22 %s", "the road: start to a placed 10-line order",
         road40.statements, road40.exchanges, road40.turns, roadTrips, road0.ms, road40.ms, roadOk ? "ok" : "MISSED");
    for (const LogIn &l : logIns)
        line("   %-46s %10lld %9s %6s %11s %6.0f ms %10s %9lld",
             qPrintable(QStringLiteral("log-in, %1 published SKUs").arg(l.skus)), l.cost.statements,
             range(l.cost.exchanges).constData(), range(l.cost.turns).constData(), "", l.cost.ms, "", l.cost.down);
    // Equal but for the server's answer to the fill, which counts the rows
    // it made ("Records: 20000"): as many more bytes as the count has digits.
    const qint64 countDigits = logIns.size() == 2
        ? QByteArray::number(logIns.last().skus).size() - QByteArray::number(logIns.first().skus).size()
        : 0;
    const bool logInFlat = logIns.size() == 2 && logIns.last().cost.down - logIns.first().cost.down <= countDigits;
    line("   the log-in's bytes on %lld and on %lld SKUs: %s (%lld more bytes; the fill's row count has %lld more "
         "digits)",
         logIns.value(0).skus, logIns.value(1).skus, logInFlat ? "the same, ok" : "grow, MISSED",
         logIns.value(1).cost.down - logIns.value(0).cost.down, countDigits);
    if (qEnvironmentVariableIsSet("KZO_BENCH_STATEMENTS")) {
        for (const Action &a : actions()) {
            line("   -- %s", qPrintable(a.name));
            for (const QString &s : slow.value(a.name).sent)
                line("      %s", qPrintable(QString(s).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(200)));
        }
    }
    if (!messages.isEmpty())
        line("   messages outside the road: %s", qPrintable(messages.join(QStringLiteral(" / "))));
    admin.close();
    return met && roadOk && logInFlat;
}
