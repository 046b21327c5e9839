/*
 * Runs the stock check of a cart and holds the dialog that lets the user settle shortages.
 * checkCart reads the cart lines against stock (with the open cart datasets fetched in the same
 * exchange), writes the shortages into OutOfStock, and asks ShowInsufficientStockDialog for an
 * answer. It applies a delete or lower answer to the cart and re-reads the cart dataset. The
 * dialog shows OutOfStock in a read-only grid. Each of its three buttons ends it with its own
 * result code, and every other way of closing yields Cancel.
 */
#include "ordering/insufficientstock.h"

#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "ordering/cart.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/maindata.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

using kzo::pixelFont;
using kzo::db::Column;
using kzo::db::Connection;

namespace stockcheck {

int checkCart(QWidget *owner, TMainData &data, int userId, int region)
{
    Connection &conn = *data.MyConnection;
    // The lines against the stock, and the cart and its total as the screens
    // show them, in one exchange. A correction of the cart drops what is
    // held: the cart is then read as corrected.
    QStringList reads{cart::cartRequestsSql(userId, region)};
    // Only datasets that are already open are added, so a closed cart view is not opened by the
    // check.
    for (kzo::db::Query *q : {data.dbShoppingCart, data.qryCartValue})
        if (q->isOpen())
            reads << q->openingStatement();
    // held is a named local, so the prefetched results stay with the connection until the function
    // returns.
    const kzo::db::Prefetched held(conn, reads);
    const QList<Shortage> shortages = findShortages(cart::cartRequests(conn, userId, region));
    fillOutOfStock(data, shortages);
    // NoShortage is kept when no line is short, and the dialog is never shown then.
    int answer = NoShortage;
    if (!shortages.isEmpty()) {
        answer = ShowInsufficientStockDialog(owner, data);
        // Any answer other than the two corrections becomes Cancel, so the caller sees exactly one
        // of NoShortage, DeleteShort, LowerToAvailable or Cancel.
        if (answer == DeleteShort || answer == LowerToAvailable)
            cart::applyAnswerToCart(conn, userId, shortages, answer); // joins the caller's transaction, if one is open
        else
            answer = Cancel;
    }
    // Every return path that does not throw re-reads the cart, Cancel and NoShortage included.
    data.dbShoppingCart->refresh();
    return answer;
}

} // namespace stockcheck

// ---- The dialog

TdlgInsufficientStock::TdlgInsufficientStock(TMainData &data, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgInsufficientStock"));
    setWindowTitle(QStringLiteral("Insufficient stock"));

    Panel = kzo::addPanel(this);

    cxLabel1 = new QLabel(QStringLiteral("For the following products there is insufficient stock available :"), Panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 19));

    // The model needs the rows, so a closed OutOfStock is opened here. An open one is shown as it
    // stands.
    if (!data.OutOfStock->isOpen())
        data.OutOfStock->open();
    m_model = new kzo::db::DatasetModel(
        data.OutOfStock,
        {Column{QStringLiteral("SKU"), QStringLiteral("SKU"), 191},
         Column{QStringLiteral("Requested"), QStringLiteral("Requested"), 70, false, Column::Integer},
         Column{QStringLiteral("Available"), QStringLiteral("Available"), 70, false, Column::Integer},
         Column{QStringLiteral("Description"), QStringLiteral("Description"), 422}},
        this);
    GridView = new QTableView(Panel);
    GridView->setObjectName(QStringLiteral("GridView"));
    GridView->setModel(m_model);
    kzo::applyGridStyles(GridView);
    GridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridView->verticalHeader()->hide();
    GridView->setAccessibleName(cxLabel1->text());
    setColumnWidths(GridView, m_model->columns());

    cxLabel2 = new QLabel(QStringLiteral("You have to following options :"), Panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel2->setFont(pixelFont(cxLabel2->font(), 20));

    // Each button ends the dialog through done(result), so exec() returns DeleteShort,
    // LowerToAvailable or Cancel as the button's code.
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
    btnAmmend =
        makeButton("btnAmmend", QStringLiteral("Change quantities to available stock"), stockcheck::LowerToAvailable);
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
    // QDialog's own reject() would end with 0, which callers read as NoShortage. Mapping Escape
    // and window closing to Cancel keeps the user's way back from being taken as "go on".
    done(stockcheck::Cancel);
}

std::unique_ptr<TdlgInsufficientStock> createInsufficientStockDialog(QWidget *owner, TMainData &data)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgInsufficientStock>(data, owner);
    dlg->Panel->setGradient(t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    for (QLabel *l : {dlg->cxLabel1, dlg->cxLabel2})
        kzo::setReadableText(l, t.ColorWarningGradientStart, t.ColorWarningGradientStop);
    for (kzo::ThemedButton *b : {dlg->btnDelete, dlg->btnAmmend, dlg->cxButton3})
        kzo::themeButton(b, t);
    kzo::themeFonts(dlg.get(), t);
    // Centres the dialog on the owner's window frame. For an owner centred at (960, 540), the 791
    // by 528 dialog moves to (960 − 395, 540 − 264) = (565, 276).
    if (QWidget *w = owner ? owner->window() : nullptr)
        dlg->move(w->frameGeometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    return dlg;
}

int ShowInsufficientStockDialog(QWidget *owner, TMainData &data)
{
    // When an answer is recorded for "dlgInsufficientStock" it is returned at once and no dialog
    // is built.
    if (const std::optional<QVariant> answer = kzo::answers::ask({QStringLiteral("dlgInsufficientStock")}))
        return answer->toInt(); // a test's, from the shortages in data.OutOfStock
    auto dlg = createInsufficientStockDialog(owner, data);
    // The dialog is a child of the owner's window, so the window can delete it while exec() is
    // running. QPointer then reads null.
    QPointer<TdlgInsufficientStock> alive(dlg.get());
    const int result = dlg->exec();
    // Releasing hands the already deleted dialog back without the unique_ptr deleting it a second
    // time. exec()'s result is still returned.
    if (!alive)
        (void)dlg.release(); // its owner took it down meanwhile
    return result;
}
