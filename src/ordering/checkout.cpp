/*
 * The checkout screen builds three blocks: the delivery address, the cart grid with its total, and
 * a scrolling set of order texts. `Initialize` then applies the screen size, the region's
 * parameters, the theme and the current address and cart. The address labels follow `dbAddress`
 * through its signals. A ship click snapshots the screen with `request()` and passes it to
 * `checkout::CheckOut`, which places the order and loops through stock corrections. The screen
 * then re-reads or reports according to the outcome. The datasets on `m_data` are shared with the
 * rest of the program, and `m_busy` keeps one ship action running at a time.
 */
#include "ordering/checkout.h"

#include "db/connection.h"
#include "db/datasetmodel.h"
#include "ordering/addressdialogs.h"
#include "ordering/insufficientstock.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/options.h"
#include "shell/regions.h"
#include "shell/session.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

using kzo::db::Column;
using kzo::db::DbError;

namespace checkout {

Result CheckOut(TMainData &data, QWidget *owner, const OrderRequest &request)
{
    // Called with the shortages found. It fills the out-of-stock data and shows the
    // insufficient-stock dialog over `owner`, and the dialog's answer is returned to the order
    // placement.
    const auto ask = [&](const QList<stockcheck::Shortage> &shortages) {
        stockcheck::fillOutOfStock(data, shortages);
        return ShowInsufficientStockDialog(owner, data);
    };
    // Only open queries are refreshed; a closed cart or total stays closed across the correction.
    const auto corrected = [&] {
        // The cart as the correction left it, before the next attempt.
        for (kzo::db::Query *q : {data.dbShoppingCart, data.qryCartValue})
            if (q->isOpen())
                q->refresh();
    };
    // Any `DbError` thrown here propagates to the caller; `btnShipClick` catches it.
    return placeOrderWithCorrections(*data.MyConnection, request, ask, corrected);
}

} // namespace checkout

// ---------------------------------------------------------------------------
// The screen

namespace {

// Plain text keeps stored field values from being read as rich-text markup, and mouse selection
// lets the user copy an address line.
QLabel *boundLabel(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel *caption(const QString &text, const char *name, QWidget *parent, QWidget *buddy = nullptr)
{
    QLabel *l = kzo::namedLabel(QString::fromLatin1(name), text, parent, buddy);
    l->setWordWrap(true);
    return l;
}

// Tab leaves the memo instead of inserting a tab character. The fixed 60-pixel height keeps the
// input block's rows even.
QPlainTextEdit *memo(const char *name, int maxChars, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    m->setFixedHeight(60);
    kzo::limitLength(m, maxChars);
    return m;
}

// A null total is shown as a money value of 0, so the label never reads "Total value : " with
// nothing after it.
QString cartValueText(const QVariant &total)
{
    return QStringLiteral("Total value : ") + kzo::db::moneyText(total.isNull() ? QVariant(0) : total);
}

} // namespace

// The address block must be built before the cart block, because the cart caption copies
// `lblAddressee`'s bold font.
TfrmCheckOut::TfrmCheckOut(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmCheckOut"));

    auto *addressBox = buildAddressBlock();
    auto *cartBox = buildCartBlock();

    btnShipExtra = new kzo::ThemedButton(QStringLiteral("Ship Order"), Panel);
    btnShipExtra->setObjectName(QStringLiteral("btnShipExtra"));
    btnShipExtra->setFixedSize(121, 40);
    // Hidden until `Initialize` finds a screen under 720 pixels high.
    btnShipExtra->hide();
    connect(btnShipExtra, &QPushButton::clicked, this, &TfrmCheckOut::btnShipExtraClick);

    auto *top = new QHBoxLayout;
    top->addLayout(addressBox, 2);
    top->addLayout(cartBox, 3);
    top->addWidget(btnShipExtra, 0, Qt::AlignTop);

    buildInputBlock();

    btnShip = new kzo::ThemedButton(QStringLiteral("Ship order"), Panel);
    btnShip->setObjectName(QStringLiteral("btnShip"));
    btnShip->setFixedSize(121, 105);
    connect(btnShip, &QPushButton::clicked, this, &TfrmCheckOut::btnShipClick);

    auto *middle = new QHBoxLayout;
    middle->addWidget(ScrollBox, 1);
    middle->addWidget(btnShip, 0, Qt::AlignBottom);

    contentLayout()->setContentsMargins(12, 12, 12, 8);
    contentLayout()->addLayout(top, 2);
    contentLayout()->addLayout(middle, 3);

    // The address block follows the current row of the address list.
    kzo::db::Query *address = m_data.dbAddress;
    // The four signals cover a move, an edit of the row, a re-read and a close. A closed list
    // clears the labels through `showAddress`.
    connect(address, &kzo::db::Dataset::currentChanged, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::rowChanged, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::reset, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::closed, this, &TfrmCheckOut::showAddress);
    // Focus entering this screen from elsewhere rebuilds the contact line (see `focusChanged`).
    connect(qApp, &QApplication::focusChanged, this, &TfrmCheckOut::focusChanged);
}

QVBoxLayout *TfrmCheckOut::buildAddressBlock()
{
    // ---- Delivery address block
    lblAddressee = caption(QStringLiteral("Addressee"), "lblAddressee", Panel);
    QFont bold = lblAddressee->font();
    bold.setBold(true);
    lblAddressee->setFont(bold);
    cxDBLabel8 = boundLabel("cxDBLabel8", Panel);
    cxDBLabel1 = boundLabel("cxDBLabel1", Panel);
    lblContact = boundLabel("lblContact", Panel);
    cxDBLabel3 = boundLabel("cxDBLabel3", Panel);
    cxDBLabel4 = boundLabel("cxDBLabel4", Panel);
    cxDBLabel5 = boundLabel("cxDBLabel5", Panel);
    cxDBLabel6 = boundLabel("cxDBLabel6", Panel);
    cxDBLabel7 = boundLabel("cxDBLabel7", Panel);
    cxDBLabel8->setAccessibleName(QStringLiteral("Address reference"));
    cxDBLabel1->setAccessibleName(QStringLiteral("Company"));
    lblContact->setAccessibleName(QStringLiteral("Contact"));
    cxDBLabel3->setAccessibleName(QStringLiteral("Address line 1"));
    cxDBLabel4->setAccessibleName(QStringLiteral("Address line 2"));
    cxDBLabel5->setAccessibleName(QStringLiteral("Zip"));
    cxDBLabel6->setAccessibleName(QStringLiteral("City"));
    cxDBLabel7->setAccessibleName(QStringLiteral("Country"));
    auto *addressBox = new QVBoxLayout;
    addressBox->setSpacing(2);
    addressBox->addWidget(lblAddressee);
    for (QLabel *l : {cxDBLabel8, cxDBLabel1, lblContact, cxDBLabel3, cxDBLabel4})
        addressBox->addWidget(l);
    auto *zipCity = new QHBoxLayout;
    zipCity->setSpacing(8);
    zipCity->addWidget(cxDBLabel5);
    zipCity->addWidget(cxDBLabel6, 1);
    addressBox->addLayout(zipCity);
    addressBox->addWidget(cxDBLabel7);
    addressBox->addStretch(1);
    return addressBox;
}

QVBoxLayout *TfrmCheckOut::buildCartBlock()
{
    // ---- Cart block
    lblProducts = caption(QStringLiteral("Products to be shipped :"), "lblProducts", Panel);
    lblProducts->setFont(lblAddressee->font()); // bold
    m_cartModel = new kzo::db::DatasetModel(
        m_data.dbShoppingCart,
        {Column{QStringLiteral("SKU"), QStringLiteral("sku"), 140},
         Column{QStringLiteral("Description"), QStringLiteral("description"), 260},
         Column{QStringLiteral("Quantity"), QStringLiteral("quantity"), 70, false, Column::Integer},
         Column{QStringLiteral("Line Price"), QStringLiteral("line_price"), 90, false, Column::Money}},
        this);
    CartView = new QTableView(Panel);
    CartView->setObjectName(QStringLiteral("CartView"));
    CartView->setModel(m_cartModel);
    kzo::applyGridStyles(CartView);
    // The cart is shown read-only here; quantities are not changed on this screen.
    CartView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CartView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CartView->verticalHeader()->hide();
    CartView->horizontalHeader()->setStretchLastSection(true);
    CartView->setAccessibleName(lblProducts->text());
    // Applies the widths given in the column list (140, 260, 70 and 90).
    setColumnWidths(CartView, m_cartModel->columns());
    lblValue = caption(QStringLiteral("Total Value"), "lblValue", Panel);
    lblValue->setWordWrap(false);
    // The width is measured on the widest total expected, so the right-aligned label does not
    // shift as the value changes; 8 pixels are added as a margin. `Initialize` measures again
    // after the theme changes the fonts.
    lblValue->setMinimumWidth(lblValue->fontMetrics().horizontalAdvance(cartValueText(QVariant(-9999999.99))) + 8);
    auto *cartBox = new QVBoxLayout;
    cartBox->addWidget(lblProducts);
    cartBox->addWidget(CartView, 1);
    cartBox->addWidget(lblValue, 0, Qt::AlignRight);
    return cartBox;
}

void TfrmCheckOut::buildInputBlock()
{
    // ---- Input block
    ScrollBox = new QScrollArea(Panel);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Its fields take the focus, the box itself shows none; Tab scrolls
    // the field it reaches into view.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    auto *inputs = new QWidget;
    inputs->setObjectName(QStringLiteral("ScrollBoxContent"));

    auto *in = new QVBoxLayout(inputs);

    RefEdit = new QLineEdit(inputs);
    RefEdit->setObjectName(QStringLiteral("RefEdit"));
    kzo::limitLength(RefEdit, ReferenceLength);
    cxLabel3 =
        caption(QStringLiteral("Ref / Documentnr Client (code MUST be unique, leave empty for automatic number)"),
                "cxLabel3", inputs, RefEdit);

    customernote = memo("customernote", CustomerNoteLength, inputs);
    lblCustomerNote = caption(QStringLiteral("Comment to Warehouse QOR (specific picking instruction / transport) :"),
                              "lblCustomerNote", inputs, customernote);

    DeliveryEdit1 = new QLineEdit(inputs);
    DeliveryEdit2 = new QLineEdit(inputs);
    DeliveryEdit3 = new QLineEdit(inputs);
    int n = 1;
    for (QLineEdit *e : {DeliveryEdit1, DeliveryEdit2, DeliveryEdit3}) {
        e->setObjectName(QStringLiteral("DeliveryEdit%1").arg(n));
        e->setAccessibleName(QStringLiteral("Delivery Instruction line %1").arg(n));
        kzo::limitLength(e, DeliveryLineLength);
        ++n;
    }
    lblDelivery = caption(QStringLiteral("Delivery Instruction (to add on pallet label) :"), "lblDelivery", inputs,
                          DeliveryEdit1);
    DeliveryEdit1->installEventFilter(this);
    DeliveryEdit2->installEventFilter(this);

    SenderComment = memo("SenderComment", SenderCommentLength, inputs);
    lblSenderComment = caption(QStringLiteral("Comment from sender to end customer (printed on delivery note ) :"),
                               "lblSenderComment", inputs, SenderComment);

    PersonalMSG = memo("PersonalMSG", PersonalMessageLength, inputs);
    lblPersonalMSG = caption(QStringLiteral("Content Compliments card (printed on special card) :"), "lblPersonalMSG",
                             inputs, PersonalMSG);

    // The order added here is the visual order, each caption above its field.
    for (QWidget *w : std::initializer_list<QWidget *>{cxLabel3, RefEdit, lblCustomerNote, customernote, lblDelivery,
                                                       DeliveryEdit1, DeliveryEdit2, DeliveryEdit3, lblSenderComment,
                                                       SenderComment, lblPersonalMSG, PersonalMSG})
        in->addWidget(w);
    in->addStretch(1);
    ScrollBox->setWidget(inputs);
    // The panel's gradient shows through the scroll box.
    ScrollBox->viewport()->setAutoFillBackground(false);
    inputs->setAutoFillBackground(false);
}

TfrmCheckOut::~TfrmCheckOut() = default;

void TfrmCheckOut::Initialize()
{
    // 1. Small screens get the second ship button at the top.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // `screen()` can be null before the widget is placed on a screen, hence the fallback to the
    // primary screen. For example, a 1366×768 screen keeps the extra button hidden, while 1280×600
    // shows it.
    if (s && s->size().height() < 720)
        btnShipExtra->show();

    // 2. The reference field, unless the region's parameters hide it.
    const int region = m_session.region();
    QString showRef;
    kzo::db::Query &params = *m_data.dbParameters;
    // When the region has no parameter row, `showRef` stays empty and the reference stays shown.
    // Only the exact value "N" hides it.
    if (regions::parameterRow(params, region) >= 0)
        showRef = params.asString(QStringLiteral("ToonCustomerRef"));
    m_referenceShown = showRef != QLatin1String("N");
    cxLabel3->setVisible(m_referenceShown);
    RefEdit->setVisible(m_referenceShown);

    // 3. Theme.
    const kzo::TTheme &t = kzo::theme();
    kzo::themeButton(btnShip, t);
    kzo::themeButton(btnShipExtra, t);
    kzo::themeFonts(this, t);
    lblValue->setMinimumWidth(lblValue->fontMetrics().horizontalAdvance(cartValueText(QVariant(-9999999.99))) + 8);

    // The cart the order is made of (normally already open from the shop).
    kzo::db::Query &cart = *m_data.dbShoppingCart;
    // The cart is opened only when it is closed and a user is logged in (a user id other than 0).
    // A closed cart with no user stays closed, and `request()` then reports it as not shown.
    if (!cart.isOpen() && m_session.userId() != 0) {
        cart.setParam(QStringLiteral("user"), m_session.userId());
        cart.open();
    }

    // 4. The address's own sender comment is offered.
    showAddress();
    const kzo::db::Query &address = *m_data.dbAddress;
    if (address.isOpen() && address.recNo() >= 0)
        SenderComment->setPlainText(address.asString(QStringLiteral("sendercomment")));

    // 5. Prices.
    showCartValue();
    FrameEnter();

    if (m_referenceShown)
        RefEdit->setFocus();
    else
        customernote->setFocus();
}

void TfrmCheckOut::ConnectionRestored()
{
    // The cart and its value read again; the chosen address was read again
    // by the main window on its key (a closed address list is not opened
    // here: its first row is not the address the user chose). The reference
    // and the comments the user typed stay.
    kzo::db::Query::openClosed({m_data.dbShoppingCart, m_data.qryCartValue});
    showAddress();
    showCartValue();
}

void TfrmCheckOut::showCartValue()
{
    // The price option hides both the total label and the line-price column, and returns before
    // the total is read at all.
    const bool hidePrices = optionChecked(m_session.userOptions(), options::HidePrice);
    lblValue->setVisible(!hidePrices);
    CartView->setColumnHidden(m_cartModel->columnOfField(QStringLiteral("line_price")), hidePrices);
    if (hidePrices)
        return;
    kzo::db::Query &value = *m_data.qryCartValue;
    if (!value.isOpen())
        return;
    // Every call reads the total again, so it matches the cart as it stands now.
    value.refresh();
    // A null total leaves the label's previous text in place.
    if (!value.isNull(QStringLiteral("Totaal")))
        lblValue->setText(cartValueText(value.value(QStringLiteral("Totaal"))));
}

void TfrmCheckOut::showAddress()
{
    const kzo::db::Query &a = *m_data.dbAddress;
    // Without an open address row, every label is set to an empty string rather than left at an
    // older address.
    const bool has = a.isOpen() && a.recNo() >= 0;
    const auto v = [&](const char *field) { return has ? a.asString(QString::fromLatin1(field)) : QString(); };
    cxDBLabel8->setText(v("address_type_name"));
    cxDBLabel1->setText(v("company"));
    cxDBLabel3->setText(v("address_1"));
    cxDBLabel4->setText(v("address_2"));
    cxDBLabel5->setText(v("zip"));
    cxDBLabel6->setText(v("city"));
    cxDBLabel7->setText(v("country"));
    // The contact line belongs to the same row as the lines above it.
    FrameEnter();
}

void TfrmCheckOut::FrameEnter()
{
    const kzo::db::Query &a = *m_data.dbAddress;
    // A closed list, or one with no current row, clears the contact line.
    if (!a.isOpen() || a.recNo() < 0) {
        lblContact->clear();
        return;
    }
    const auto v = [&](const char *field) { return a.asString(QString::fromLatin1(field)); };
    // The parts are joined with single spaces whether or not they are empty. A title "Mr", first
    // name "John", no middle name and last name "Smith" give "Mr John  Smith". Only the title, the
    // middle name and the last name are trimmed.
    lblContact->setText(v("title").trimmed() + QLatin1Char(' ') + v("first_name") + QLatin1Char(' ')
                        + v("middle_name").trimmed() + QLatin1Char(' ') + v("last_name").trimmed());
}

void TfrmCheckOut::focusChanged(QWidget *old, QWidget *now)
{
    // This runs only when the focus comes from outside the screen (or from nowhere). Moves between
    // this screen's own fields leave the contact line alone.
    if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
        FrameEnter();
}

bool TfrmCheckOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == DeliveryEdit1) {
                DeliveryEdit2->setFocus();
                // Returning true consumes the key, so the line edit does not act on Return itself.
                return true;
            }
            if (watched == DeliveryEdit2) {
                DeliveryEdit3->setFocus();
                return true;
            }
        }
    }
    // Every other key and event goes to the frame's own filter.
    return TfrmKZOFrame::eventFilter(watched, event);
}

checkout::OrderRequest TfrmCheckOut::request() const
{
    checkout::OrderRequest r;
    // With no logged-in user, the user id and e-mail keep their defaults.
    if (m_session.userId() != 0) {
        r.userId = m_session.userId();
        r.userEmail = m_session.userEmail();
    }
    r.region = m_session.region();
    const kzo::db::Query &address = *m_data.dbAddress;
    // The address is copied with every column under its lower-cased field name, so the order
    // writer can compare it with the stored row.
    if (address.isOpen() && address.recNo() >= 0) {
        r.userInfoId = address.asString(QStringLiteral("user_info_id"));
        // The row the address block shows: the order goes to it as shown.
        for (int c = 0; c < address.fieldCount(); ++c)
            r.shownAddress.insert(address.fields().at(c).name.toLower(), address.value(c));
    }
    // The lines the cart block shows: the order is made of them.
    const kzo::db::Query &cart = *m_data.dbShoppingCart;
    // A closed cart leaves `cartShown` false and `shownCart` empty, which is different from an
    // open cart with no rows.
    if (cart.isOpen()) {
        r.cartShown = true;
        for (int i = 0; i < cart.recordCount(); ++i)
            r.shownCart.append({kzo::db::Dataset::toText(cart.valueAt(i, cart.fieldIndex(QStringLiteral("sku")))),
                                kzo::db::Dataset::toInt(cart.valueAt(i, cart.fieldIndex(QStringLiteral("quantity"))))});
    }
    r.texts.referenceShown = m_referenceShown;
    // A hidden reference is sent empty, even if text was typed before the region's parameters hid
    // it.
    r.texts.reference = m_referenceShown ? RefEdit->text() : QString();
    r.texts.customerNote = customernote->toPlainText();
    r.texts.delivery1 = DeliveryEdit1->text();
    r.texts.delivery2 = DeliveryEdit2->text();
    r.texts.delivery3 = DeliveryEdit3->text();
    r.texts.senderComment = SenderComment->toPlainText();
    r.texts.personalMessage = PersonalMSG->toPlainText();
    return r;
}

void TfrmCheckOut::refreshAfterOrder(int orderId)
{
    // The cart, the cards, the cart's total, the addresses and an open
    // order list as the order left them, read in one exchange. Where the shop shows the cart, its
    // total follows the cart's own refresh; it is read here only while that
    // has not taken it.
    TMainData &d = m_data;
    QList<kzo::db::Query *> open;
    QStringList reads;
    // Only the open queries take part, and their opening statements are collected in the same
    // order for one combined read.
    for (kzo::db::Query *q : {d.dbShoppingCart, d.dbCartSelection, d.qryCartValue, d.dbAddress, d.qryOrders})
        if (q->isOpen()) {
            open << q;
            reads << q->openingStatement();
        }
    // `held` lives until the function ends, so the refreshes below all run while the combined read
    // exists.
    const kzo::db::Prefetched held(*d.MyConnection, reads);
    for (kzo::db::Query *q : std::as_const(open))
        if (q != d.qryCartValue || d.MyConnection->batches().holds(q->openingStatement()))
            q->refresh();
    // The open order list stands on the new order.
    if (d.qryOrders->isOpen())
        d.qryOrders->locate(QStringLiteral("order_id"), orderId);
}

void TfrmCheckOut::setShipEnabled(bool enabled)
{
    btnShip->setEnabled(enabled);
    btnShipExtra->setEnabled(enabled);
}

void TfrmCheckOut::btnShipClick()
{
    // Blocks a second ship action while one runs, for example through the other ship button.
    if (m_busy)
        return;
    // The request is taken before anything changes on screen, so it holds exactly what the user
    // saw.
    const checkout::OrderRequest req = request();
    m_busy = true;
    setShipEnabled(false);
    auto notice = std::make_unique<TdlgProcessing>(this);
    // Lets the processing notice paint, while excluding user input so no click or key is handled
    // during the order.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    checkout::Result r;
    try {
        r = checkout::CheckOut(m_data, this, req);
    } catch (const DbError &e) {
        // Rolled back: no stock taken, no order row, the cart as it was.
        notice.reset();
        setShipEnabled(true);
        m_busy = false;
        // `lastResult()` then holds only the error message, with the outcome left at its default.
        m_last = checkout::Result{};
        m_last.message = e.message();
        ShowDbError(this, e);
        return;
    }
    notice.reset();
    setShipEnabled(true);
    m_busy = false;
    m_last = r;

    switch (r.outcome) {
    case checkout::Outcome::Placed: {
        // The order is already stored, so a failure while re-reading is only reported and the
        // success messages still follow.
        guardDb(this, [&] { refreshAfterOrder(r.orderId); }); // the order itself is stored
        // The warehouse notice comes before the confirmation with the order number.
        if (r.externalWarehouse)
            ShowMessageDialog(this, checkout::warehouseChangedText(r.addressCompany));
        ShowMessageDialog(this, checkout::processedText(r.orderId));
        // The checkout, address and shop tabs close, and the order list comes
        // to the front with the new order: the open one, read again above, or
        // a new one.
        if (QWidget *host = parentWidget()) {
            // The close and show requests are posted, not sent. They run after this slot returns,
            // so the checkout tab is not closed while its own handler is still running.
            for (const char *tab : {"Overview", "Addresses", "ShoppingCart"})
                QCoreApplication::postEvent(host->window(), new kzo::CloseTabEvent(QString::fromLatin1(tab)));
            QCoreApplication::postEvent(host->window(), new kzo::ShowTabEvent(QStringLiteral("Orders")));
        }
        break;
    }
    // The order was not placed; re-reading the address row lets the user compare what they saw
    // with what is stored now.
    case checkout::Outcome::AddressChanged:
        // The address block shows the row as it is stored now.
        guardDb(this, [&] { m_data.dbAddress->refreshRecord(); });
        ShowMessageDialog(this, r.message);
        break;
    case checkout::Outcome::CartChanged:
        // The cart block and its total show the cart as it is stored now.
        guardDb(this, [&] { kzo::db::Query::readTogether({m_data.dbShoppingCart, m_data.qryCartValue}); });
        showCartValue();
        ShowMessageDialog(this, r.message);
        break;
    case checkout::Outcome::Cancelled: break;
    // A failed re-read is ignored here, so the empty-cart message is still shown.
    case checkout::Outcome::EmptyCart:
        try {
            if (m_data.dbShoppingCart->isOpen())
                m_data.dbShoppingCart->refresh();
        } catch (const DbError &) { }
        ShowMessageDialog(this, r.message);
        break;
    // Every other outcome shows its message without re-reading anything.
    default: ShowMessageDialog(this, r.message); break;
    }
}
