#include "ordering/stockcheck.h"

#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/sqltext.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/maindata.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using kzo::pixelFont;
using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::DbError;

namespace stockcheck {

namespace {

InsufficientStockHook g_hook;

int toInt32(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QList<Request> mergePerSku(const QList<Request> &requests)
{
    QList<Request> merged;
    QHash<QString, qsizetype> at;
    for (const Request &r : requests) {
        const auto it = at.constFind(r.sku);
        if (it == at.constEnd()) {
            at.insert(r.sku, merged.size());
            merged.append(r);
        } else {
            merged[*it].quantity += r.quantity;
        }
    }
    return merged;
}

QList<Shortage> findShortages(const QList<Request> &requests)
{
    QList<Shortage> shortages;
    for (const Request &r : mergePerSku(requests)) {
        if (r.quantity > r.available)
            shortages.append(Shortage{r.sku, r.quantity, r.available, r.description});
    }
    return shortages;
}

qint64 quantityAfterAnswer(const Shortage &shortage, int answer)
{
    switch (answer) {
    case LowerToAvailable:
        return std::max<qint64>(0, shortage.available);
    case DeleteShort:
        return 0;
    default:
        return shortage.requested;
    }
}

qint64 quantityAfterAnswer(const QString &sku, qint64 requested, const QList<Shortage> &shortages, int answer)
{
    for (const Shortage &s : shortages) {
        if (s.sku == sku)
            return std::min(requested, quantityAfterAnswer(s, answer));
    }
    return requested;
}

void fillOutOfStock(TMainData &data, const QList<Shortage> &shortages)
{
    kzo::db::MemTable &t = *data.OutOfStock;
    if (!t.isOpen())
        t.open();
    t.emptyTable();
    for (const Shortage &s : shortages) {
        t.append();
        t.setValue(QStringLiteral("SKU"), s.sku);
        t.setValue(QStringLiteral("Requested"), toInt32(s.requested));
        t.setValue(QStringLiteral("Available"), toInt32(s.available));
        t.setValue(QStringLiteral("Description"), s.description);
        t.post();
    }
    if (t.recordCount() > 0)
        t.first();
}

QList<Shortage> outOfStock(TMainData &data)
{
    QList<Shortage> rows;
    const kzo::db::MemTable &t = *data.OutOfStock;
    if (!t.isOpen())
        return rows;
    const int sku = t.fieldIndex(QStringLiteral("SKU"));
    const int req = t.fieldIndex(QStringLiteral("Requested"));
    const int av = t.fieldIndex(QStringLiteral("Available"));
    const int desc = t.fieldIndex(QStringLiteral("Description"));
    for (int r = 0; r < t.recordCount(); ++r) {
        rows.append(Shortage{kzo::db::Dataset::toText(t.valueAt(r, sku)), kzo::db::Dataset::toInt(t.valueAt(r, req)),
                             kzo::db::Dataset::toInt(t.valueAt(r, av)), kzo::db::Dataset::toText(t.valueAt(r, desc))});
    }
    return rows;
}

QList<Request> cartRequests(Connection &conn, int userId, int region)
{
    // The SKU is compared exactly (letter case counts), as a located row would be.
    const QString sql =
        QStringLiteral("SELECT c.sku, c.quantity, c.description, "
                       "(SELECT p.product_in_stock FROM jos_vm_product p WHERE p.product_sku = c.sku "
                       "AND BINARY p.product_sku = c.sku AND p.country_id = %1 AND p.product_publish = 'Y' "
                       "AND p.active = true ORDER BY p.product_id LIMIT 1) AS available "
                       "FROM jos_kzo_shoppingcart c WHERE c.user_id = %2 ORDER BY c.sku")
            .arg(region)
            .arg(userId);
    QSqlQuery q = conn.exec(sql);
    QList<Request> lines;
    while (q.next())
        lines.append(Request{q.value(0).toString(), q.value(1).toLongLong(),
                             q.value(3).isNull() ? 0 : q.value(3).toLongLong(), q.value(2).toString()});
    return lines;
}

void applyAnswerToCart(Connection &conn, int userId, const QList<Shortage> &shortages, int answer)
{
    if (answer != DeleteShort && answer != LowerToAvailable)
        return;
    const QString where = QStringLiteral(" WHERE user_id = %1 AND sku = ").arg(userId);
    for (const Shortage &s : shortages) {
        const qint64 left = quantityAfterAnswer(s, answer);
        if (left < 1) {
            conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart") + where + conn.quote(s.sku));
        } else {
            conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = %1, line_price = %1 * item_price")
                             .arg(left)
                         + where + conn.quote(s.sku));
        }
    }
}

int checkCart(QWidget *owner, TMainData &data, int userId, int region)
{
    Connection &conn = *data.MyConnection;
    const QList<Shortage> shortages = findShortages(cartRequests(conn, userId, region));
    fillOutOfStock(data, shortages);
    if (shortages.isEmpty())
        return NoShortage;
    const int answer = ShowInsufficientStockDialog(owner, data);
    if (answer != DeleteShort && answer != LowerToAvailable)
        return Cancel;
    if (conn.inTransaction()) {
        applyAnswerToCart(conn, userId, shortages, answer);
    } else {
        Connection::Transaction tx(conn);
        applyAnswerToCart(conn, userId, shortages, answer);
        tx.commit();
    }
    return answer;
}

} // namespace stockcheck

// ---- The dialog

TdlgInsufficientStock::TdlgInsufficientStock(TMainData &data, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgInsufficientStock"));
    setWindowTitle(QStringLiteral("Insufficient stock"));

    Panel = new kzo::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel);

    cxLabel1 = new QLabel(QStringLiteral("For the following products there is insufficient stock available :"), Panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 19));

    if (!data.OutOfStock->isOpen())
        data.OutOfStock->open();
    m_model = new kzo::db::DatasetModel(data.OutOfStock,
                                        {Column{QStringLiteral("SKU"), QStringLiteral("SKU"), 191},
                                         Column{QStringLiteral("Requested"), QStringLiteral("Requested"), 70, false,
                                                Column::Integer},
                                         Column{QStringLiteral("Available"), QStringLiteral("Available"), 70, false,
                                                Column::Integer},
                                         Column{QStringLiteral("Description"), QStringLiteral("Description"), 422}},
                                        this);
    GridView = new QTableView(Panel);
    GridView->setObjectName(QStringLiteral("GridView"));
    GridView->setModel(m_model);
    GridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridView->verticalHeader()->hide();
    GridView->setAccessibleName(cxLabel1->text());
    for (int c = 0; c < m_model->columns().size(); ++c)
        GridView->setColumnWidth(c, m_model->columns().at(c).width);

    cxLabel2 = new QLabel(QStringLiteral("You have to following options :"), Panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->setFont(pixelFont(cxLabel2->font(), 20));

    auto makeButton = [this](const char *name, const QString &caption, int result) {
        auto *b = new kzo::ThemedButton(caption, Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(433, 25);
        b->setFont(pixelFont(b->font(), 15));
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btnDelete = makeButton("btnDelete", QStringLiteral("Delete Products with insufficient stock from order"),
                           stockcheck::DeleteShort);
    btnAmmend = makeButton("btnAmmend", QStringLiteral("Change quantities to available stock"),
                           stockcheck::LowerToAvailable);
    cxButton3 = makeButton("cxButton3", QStringLiteral("Cancel, return to selection"), stockcheck::Cancel);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(14, 31, 14, 17);
    layout->setSpacing(0);
    layout->addWidget(cxLabel1, 0, Qt::AlignHCenter);
    layout->addSpacing(26);
    layout->addWidget(GridView, 1);
    layout->addSpacing(22);
    layout->addWidget(cxLabel2, 0, Qt::AlignHCenter);
    layout->addSpacing(17);
    layout->addWidget(btnDelete, 0, Qt::AlignHCenter);
    layout->addSpacing(21);
    layout->addWidget(btnAmmend, 0, Qt::AlignHCenter);
    layout->addSpacing(15);
    layout->addWidget(cxButton3, 0, Qt::AlignHCenter);

    setFixedSize(791, 528);
}

void TdlgInsufficientStock::reject()
{
    done(stockcheck::Cancel);
}

std::unique_ptr<TdlgInsufficientStock> createInsufficientStockDialog(QWidget *owner, TMainData &data)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgInsufficientStock>(data, owner);
    dlg->Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    for (kzo::ThemedButton *b : {dlg->btnDelete, dlg->btnAmmend, dlg->cxButton3})
        kzo::themeButton(b, t);
    kzo::themeFonts(dlg.get(), t);
    if (QWidget *w = owner ? owner->window() : nullptr)
        dlg->move(w->frameGeometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    return dlg;
}

int ShowInsufficientStockDialog(QWidget *owner, TMainData &data)
{
    if (const InsufficientStockHook hook = stockcheck::g_hook)
        return hook(data);
    auto dlg = createInsufficientStockDialog(owner, data);
    QPointer<TdlgInsufficientStock> alive(dlg.get());
    const int result = dlg->exec();
    if (!alive)
        (void)dlg.release(); // its owner took it down meanwhile
    return result;
}

void setInsufficientStockHook(InsufficientStockHook hook)
{
    stockcheck::g_hook = std::move(hook);
}
