/*
 * Provides the order screens' widgets: a grid model that swaps stored values for captions, icons
 * and alignments by field, helpers converting between stored carriage-return lines and widget new
 * lines, a shipping confirmation dialog and an order detail dialog. Each dialog is built by its
 * constructor, then themed and centred by a create function that has friend access to its widgets,
 * and run by an Ask or Show function through kzo::answers. The detail dialog reads the current row
 * of TMainData::tblOrders once when built, shows dbOrderStatus as its history and writes back
 * through the orderactions rules.
 */
#include "ordering/orderactions.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/displayformats.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/installation.h"
#include "platform/launcher.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::DbError;
using kzo::db::fmtInt;

// ---- Grids

OrderGridModel::OrderGridModel(kzo::db::Dataset *dataset, const QList<Column> &columns, QObject *parent)
    : kzo::db::DatasetModel(dataset, columns, parent)
{ }

// Display functions are keyed by lower-case field name, as setDisplay stores them, and get the
// cell's EditRole value; a column without one falls back to the dataset model's displayText, and
// an out-of-range column gives an empty string.
QString OrderGridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= columns().size())
        return QString();
    const auto it = m_display.constFind(columns().at(column).field.toLower());
    if (it == m_display.cend())
        return displayText(row, column);
    return it.value()(DatasetModel::data(index(row, column), Qt::EditRole));
}

// Display and accessible text go through cellText only for fields with a display function,
// alignment only where one is set; every other role and field is left to DatasetModel.
QVariant OrderGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns().size())
        return QVariant();
    const QString field = columns().at(index.column()).field.toLower();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (m_display.contains(field))
            return cellText(index.row(), index.column());
        break;
    // DecorationRole never falls through to DatasetModel: a field without a decoration function,
    // or one whose function returns a null icon, shows no icon.
    case Qt::DecorationRole: {
        const auto it = m_decoration.constFind(field);
        if (it != m_decoration.cend()) {
            const QIcon icon = it.value()(DatasetModel::data(index, Qt::EditRole));
            if (!icon.isNull())
                return icon;
        }
        return QVariant();
    }
    case Qt::TextAlignmentRole: {
        const auto it = m_alignment.constFind(field);
        if (it != m_alignment.cend())
            return QVariant::fromValue(it.value());
        break;
    }
    default: break;
    }
    return DatasetModel::data(index, role);
}

// Painted once into a static 16 x 16 pixmap on the first call; later calls return that same icon.
QIcon pendingIcon()
{
    static QIcon icon;
    if (icon.isNull()) {
        // A small clock: the order waits.
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.2));
        p.setBrush(QColor(0xFF, 0xD8, 0x40));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        p.end();
        icon = QIcon(pm);
    }
    return icon;
}

void styleOrderGrid(QTableView *view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setHighlightSections(false);
    kzo::applyGridStyles(view);
}

// CR LF pairs are replaced before lone CRs so a pair becomes one new line, not two: "a\r\nb" and
// "a\rb" both show as "a\nb".
QString shownText(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Every new line becomes a lone CR, so a text read with CR LF pairs is written back with bare CRs.
QString storedText(const QString &shown)
{
    QString s = shown;
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return s;
}

// ---- Shipping confirmation dialog

namespace {

// Shared by both create functions: the panel's gradient and the dialog's fonts come from the
// current theme.
void paintDialog(QDialog *dlg, kzo::GradientPanel *panel)
{
    const kzo::TTheme &t = kzo::theme();
    panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    kzo::themeFonts(dlg, t);
}

} // namespace

// Parented to the owner's top-level window and frameless, with every widget placed on Panel;
// theming is left to createShippingConfirmation.
TdlgShippingconfirmation::TdlgShippingconfirmation(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgShippingconfirmation"));
    setWindowTitle(QStringLiteral("Confirm Shipment, shipping information"));
    Panel = kzo::addPanel(this);

    auto *title = new QLabel(QStringLiteral("Confirm Shipment, shipping information"), Panel);
    title->setObjectName(QStringLiteral("lblCaption"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(15);
    title->setFont(tf);

    ShipMemo = new QPlainTextEdit(Panel);
    ShipMemo->setObjectName(QStringLiteral("ShipMemo"));
    ShipMemo->setTabChangesFocus(true);
    auto *shipLabel = kzo::fieldCaption(
        QStringLiteral("lblShipping"),
        QStringLiteral("Shipping information (UPS, DPD, Fedex, etc, and Track && Trace code)"), Panel, ShipMemo);

    CommentMemo = new QPlainTextEdit(Panel);
    CommentMemo->setObjectName(QStringLiteral("CommentMemo"));
    CommentMemo->setTabChangesFocus(true);
    auto *commentLabel =
        kzo::fieldCaption(QStringLiteral("lblComment"), QStringLiteral("Extra comments"), Panel, CommentMemo);

    btnConfirm = new kzo::ThemedButton(QStringLiteral("Confirm Shipment"), Panel);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setMinimumWidth(130);
    connect(btnConfirm, &QPushButton::clicked, this, &TdlgShippingconfirmation::btnConfirmClick);
    btnCancel = new kzo::ThemedButton(QStringLiteral("Cancel"), Panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumWidth(90);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(title);
    layout->addWidget(shipLabel);
    layout->addWidget(ShipMemo, 2);
    layout->addWidget(commentLabel);
    layout->addWidget(CommentMemo, 1);
    layout->addLayout(buttons);

    // The memos pass Tab on as a focus move, so this order leads through both texts to the two
    // buttons.
    setTabOrder(ShipMemo, CommentMemo);
    setTabOrder(CommentMemo, btnConfirm);
    setTabOrder(btnConfirm, btnCancel);
    resize(480, 330);
}

// Texts are filled only for an accepted result and converted to the stored line form; any other
// result gives an unconfirmed answer with empty texts.
ShippingConfirmation TdlgShippingconfirmation::answer(int result) const
{
    ShippingConfirmation a;
    a.confirmed = result == QDialog::Accepted;
    if (a.confirmed) {
        a.shippingText = storedText(ShipMemo->toPlainText());
        a.comment = storedText(CommentMemo->toPlainText());
    }
    return a;
}

// The callback runs before accept(), so the dialog closes only after it returns normally; without
// a callback the button simply accepts.
void TdlgShippingconfirmation::btnConfirmClick()
{
    if (m_confirm) {
        try {
            m_confirm(answer(QDialog::Accepted));
        } catch (const DbError &e) {
            // Refused: the dialog stays open with what was typed. A refused
            // comment is named by the field the user typed it in; any other
            // failure is told in the server's words.
            const QList<QPair<QString, QString>> comment = {{QStringLiteral("comments"), orderactions::ShippingField}};
            // The refusal text is worked out with and without the comments mapping; only if the
            // two differ does ShowDbError get the mapping, otherwise it gets none.
            const bool commentRefused = refusedSaveText(e, comment) != refusedSaveText(e, {});
            ShowDbError(this, e, commentRefused ? comment : QList<QPair<QString, QString>>{});
            return;
        }
    }
    accept();
}

// Themes the buttons, centres the dialog over the owner and puts focus in ShipMemo; the caller
// still sets the callback and runs the dialog.
std::unique_ptr<TdlgShippingconfirmation> createShippingConfirmation(QWidget *owner)
{
    auto dlg = std::make_unique<TdlgShippingconfirmation>(owner);
    paintDialog(dlg.get(), dlg->Panel);
    kzo::themeButton(dlg->btnConfirm);
    kzo::themeButton(dlg->btnCancel);
    kzo::centreOver(dlg.get(), owner);
    dlg->ShipMemo->setFocus();
    return dlg;
}

ShippingConfirmation AskShippingConfirmation(QWidget *owner, TdlgShippingconfirmation::Confirm confirm)
{
    // A prepared answer for "dlgShippingconfirmation" replaces the window; confirm then runs
    // outside any try, so its DbError reaches the caller, and it runs only for a confirmed answer.
    if (const std::optional<QVariant> answer = kzo::answers::ask({QStringLiteral("dlgShippingconfirmation")})) {
        const ShippingConfirmation a = answer->value<ShippingConfirmation>();
        if (a.confirmed && confirm)
            confirm(a);
        return a;
    }
    auto dlg = createShippingConfirmation(owner);
    dlg->setConfirm(std::move(confirm));
    // runDialog may end with the dialog already deleted; the QPointer notices this, the unique_ptr
    // lets go so the dialog is not deleted twice, and the caller gets an unconfirmed default
    // answer.
    QPointer<TdlgShippingconfirmation> alive(dlg.get());
    const int result = kzo::answers::runDialog(dlg.get());
    if (!alive) {
        (void)dlg.release();
        return {};
    }
    return dlg->answer(result);
}

// ---- Order detail dialog

namespace {

// A read-only plain-text memo under the given object name; Tab leaves it instead of inserting a
// tab.
QPlainTextEdit *memo(const char *name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setTabChangesFocus(true);
    return m;
}

} // namespace

// Reads order_id, order_status and the texts from the current row of data.tblOrders once, so
// moving that dataset later does not change this dialog. Panel and the memos must exist before
// buildFieldForm and buildHistory run, and buildHistory creates the HistoryView the layout adds.
TdlgOrderDetail::TdlgOrderDetail(TMainData &data, bool staff, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_staff(staff)
{
    setObjectName(QStringLiteral("dlgOrderDetail"));
    setWindowTitle(QStringLiteral("Order Details"));
    Panel = kzo::addPanel(this);

    lblTitle = new QLabel(QStringLiteral("Order Details"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPixelSize(19);
    lblTitle->setFont(tf);

    kzo::db::Query &order = *data.tblOrders;
    m_orderId = int(order.asInt(QStringLiteral("order_id")));
    m_orderStatus = order.asString(QStringLiteral("order_status"));

    edtCustomerRef = new QLineEdit(Panel);
    edtCustomerRef->setObjectName(QStringLiteral("edtCustomerRef"));
    edtCustomerRef->setReadOnly(true);
    edtCustomerRef->setText(order.asString(QStringLiteral("customerref")));
    memCustomerNote = memo("memCustomerNote", Panel);
    memCustomerNote->setPlainText(shownText(order.asString(QStringLiteral("customer_note"))));
    memDeliveryInstr = memo("memDeliveryInstr", Panel);
    // m_deliveryShown keeps the text exactly as shown, so done() can tell whether the user changed
    // it.
    m_deliveryShown = shownText(order.asString(QStringLiteral("deliveryinstr")));
    memDeliveryInstr->setPlainText(m_deliveryShown);
    memPersonalMsg = memo("memPersonalMsg", Panel);
    memPersonalMsg->setPlainText(shownText(order.asString(QStringLiteral("personalmsg"))));
    memSenderComment = memo("memSenderComment", Panel);
    memSenderComment->setPlainText(shownText(order.asString(QStringLiteral("sendercomment"))));

    auto *form = buildFieldForm();
    auto *historyLabel = buildHistory();

    lblShipped = new QLabel(Panel);
    lblShipped->setTextFormat(Qt::PlainText);
    lblShipped->setObjectName(QStringLiteral("lblShipped"));
    lblShipped->hide();
    URLLabel = new QLabel(Panel);
    URLLabel->setObjectName(QStringLiteral("URLLabel"));
    URLLabel->setText(QStringLiteral("<a href=\"track\">Click for track &amp; Trace</a>"));
    URLLabel->setAccessibleName(QStringLiteral("Click for track & Trace"));
    URLLabel->setToolTip(QStringLiteral("Opens the carrier's tracking page"));
    URLLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    URLLabel->hide();
    connect(URLLabel, &QLabel::linkActivated, this, &TdlgOrderDetail::URLLabelClick);

    // Upper-cased for display and for the UPS test; only the emptiness test trims, so a value with
    // spaces around UPS shows no tracking link.
    const QString transport = order.asString(QStringLiteral("transport")).toUpper();
    if (!transport.trimmed().isEmpty()) {
        lblShipped->setText(QStringLiteral("Shipped via : ") + transport);
        lblShipped->show();
        if (transport == QLatin1String("UPS"))
            URLLabel->show();
    }

    cxMemo1 = new QPlainTextEdit(Panel);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setTabChangesFocus(true);
    cxMemo1->setFixedHeight(52);
    lblNewComment =
        kzo::fieldCaption(QStringLiteral("lblNewComment"), QStringLiteral("New status comment :"), Panel, cxMemo1);
    btnComment = new kzo::ThemedButton(QStringLiteral("Add comment"), Panel);
    btnComment->setObjectName(QStringLiteral("btnComment"));
    connect(btnComment, &QPushButton::clicked, this, &TdlgOrderDetail::btnCommentClick);
    // The comment widgets are hidden for non-staff; done() checks m_staff as well, so the hidden
    // memo never triggers its question.
    lblNewComment->setVisible(staff);
    cxMemo1->setVisible(staff);
    btnComment->setVisible(staff);
    // Delivery instructions: staff change them while the order is pending
    // and not yet sent on; they are stored on OK, dropped on Escape.
    m_deliveryEditable =
        staff && orderactions::deliveryInstructionsEditable(m_orderStatus, order.value(QStringLiteral("xmlverstuurd")));
    if (m_deliveryEditable) {
        memDeliveryInstr->setReadOnly(false);
        kzo::limitLength(memDeliveryInstr, 250); // the column holds 250 characters
    }

    btnOK = new kzo::ThemedButton(QStringLiteral("OK / Close"), Panel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *shipRow = new QHBoxLayout;
    shipRow->addWidget(lblShipped);
    shipRow->addSpacing(16);
    shipRow->addWidget(URLLabel);
    shipRow->addStretch(1);

    auto *commentRow = new QHBoxLayout;
    commentRow->addWidget(cxMemo1, 1);
    commentRow->addWidget(btnComment, 0, Qt::AlignBottom);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(lblTitle);
    layout->addLayout(form);
    layout->addWidget(historyLabel);
    layout->addWidget(HistoryView, 1);
    layout->addLayout(shipRow);
    layout->addWidget(lblNewComment);
    layout->addLayout(commentRow);
    layout->addLayout(bottom);
    resize(640, 720);
}

QFormLayout *TdlgOrderDetail::buildFieldForm()
{
    auto *form = new QFormLayout;
    // Each caption is named after its field's objectName plus "Caption" and is tied to that field.
    auto addRow = [&](const QString &caption, QWidget *field) {
        form->addRow(kzo::fieldCaption(field->objectName() + QStringLiteral("Caption"), caption, Panel, field), field);
    };
    addRow(QStringLiteral("Customer Ref"), edtCustomerRef);
    addRow(QStringLiteral("Comment to Warehouse"), memCustomerNote);
    addRow(QStringLiteral("Delivery instructions"), memDeliveryInstr);
    addRow(QStringLiteral("Content Compliments card"), memPersonalMsg);
    addRow(QStringLiteral("Comment to End Customer"), memSenderComment);
    for (QPlainTextEdit *m : {memCustomerNote, memDeliveryInstr, memPersonalMsg, memSenderComment})
        m->setFixedHeight(52);
    return form;
}

QLabel *TdlgOrderDetail::buildHistory()
{
    HistoryView = new QTableView(Panel);
    HistoryView->setObjectName(QStringLiteral("HistoryView"));
    auto *historyLabel =
        kzo::fieldCaption(QStringLiteral("lblHistory"), QStringLiteral("Order history :"), Panel, HistoryView);
    // The model is owned by the dialog and kept in m_history so btnCommentClick can check its row
    // count.
    auto *history =
        new OrderGridModel(m_data.dbOrderStatus,
                           {{QStringLiteral("date"), QStringLiteral("date_added"), 120, false, Column::DateTime},
                            {QStringLiteral("Status"), QStringLiteral("order_status_code"), 80},
                            {QStringLiteral("comments"), QStringLiteral("comments"), 330}},
                           this);
    // The status column shows the caption from orderactions::historyStatusCaption instead of the
    // stored code; comments show their stored CRs as new lines.
    history->setDisplay(QStringLiteral("order_status_code"),
                        [](const QVariant &v) { return orderactions::historyStatusCaption(v.toString()); });
    history->setDisplay(QStringLiteral("comments"), [](const QVariant &v) { return shownText(v.toString()); });
    history->setAlignment(QStringLiteral("comments"), Qt::AlignLeft | Qt::AlignTop);
    m_history = history;
    HistoryView->setModel(history);
    kzo::applyGridStyles(HistoryView);
    styleOrderGrid(HistoryView);
    HistoryView->setWordWrap(true);
    // A comment shows five lines; the grid scrolls.
    HistoryView->verticalHeader()->setDefaultSectionSize(5 * HistoryView->fontMetrics().lineSpacing() + 4);
    HistoryView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The date and time on one line, as the user's locale writes them.
    const QString longDate = kzo::db::dateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59)));
    // The width is the text width of a sample date-time plus 14 px, never less than 120.
    HistoryView->setColumnWidth(0, std::max(120, HistoryView->fontMetrics().horizontalAdvance(longDate) + 14));
    HistoryView->setColumnWidth(1, 80);
    HistoryView->horizontalHeader()->setStretchLastSection(true);
    HistoryView->setMinimumHeight(150);
    return historyLabel;
}

TdlgOrderDetail::~TdlgOrderDetail() = default;

// The result handed to done() is Accepted, so the delivery store in done() runs on Escape as well
// as on OK.
void TdlgOrderDetail::reject()
{
    done(QDialog::Accepted);
}

// Steps in order: the unsaved-comment question, where No keeps the dialog open, then the delivery
// store, then closing. A store that returns false still closes after its message; only a DbError
// keeps the dialog open.
void TdlgOrderDetail::done(int result)
{
    // A comment typed and not added is not dropped unasked.
    if (m_staff && !cxMemo1->toPlainText().trimmed().isEmpty()
        && !AskYesNo(this, QStringLiteral("The new status comment has not been added. Close without adding it ?"),
                     true))
        return;
    // OK stores changed delivery instructions.
    if (result == QDialog::Accepted && m_deliveryEditable && memDeliveryInstr->toPlainText() != m_deliveryShown) {
        // The text is passed in stored form; on success m_deliveryShown is updated and
        // orderChanged() becomes true for ShowOrderDetails.
        try {
            if (orderactions::storeDeliveryInstructions(*m_data.MyConnection, m_orderId,
                                                        storedText(memDeliveryInstr->toPlainText()))) {
                m_deliveryShown = memDeliveryInstr->toPlainText();
                m_orderChanged = true;
            } else {
                ShowMessageDialog(this,
                                  QStringLiteral("The order has been sent on meanwhile; its delivery "
                                                 "instructions can no longer be changed."));
            }
        } catch (const DbError &e) {
            ShowDbError(this, e);
            return; // stays open with the text typed
        }
    }
    QDialog::done(result);
}

void TdlgOrderDetail::btnCommentClick()
{
    // Whitespace-only text is refused before any database work.
    if (cxMemo1->toPlainText().trimmed().isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Empty comments will not be added."));
        return;
    }
    guardDb(this, [&] {
        // The order and status of the last history row. Our rule: an order
        // without history takes the comment itself, with its own status
        // (never an order 0).
        int orderId = m_orderId;
        QString status = m_orderStatus;
        kzo::db::Query &history = *m_data.dbOrderStatus;
        // last() moves the cursor of dbOrderStatus itself; the comment then takes that row's
        // order_id and status code.
        if (history.isOpen() && !history.isEmpty()) {
            history.last();
            orderId = int(history.asInt(QStringLiteral("order_id")));
            status = history.asString(QStringLiteral("order_status_code"));
        }
        orderactions::addComment(*m_data.MyConnection, orderId, status, storedText(cxMemo1->toPlainText()));
        // The memo is cleared only after addComment returns, so a throw leaves the typed text in
        // place; refresh then shows the new row and the view scrolls to it.
        cxMemo1->clear();
        history.refresh();
        if (m_history->rowCount() > 0)
            HistoryView->scrollToBottom();
    });
}

// Only InstallationError is caught and shown as a message; any other exception from openDocument
// leaves this slot.
void TdlgOrderDetail::URLLabelClick()
{
    try {
        kzo::openDocument(orderactions::upsTrackingUrl());
    } catch (const kzo::InstallationError &e) {
        ShowMessageDialog(this, e.message());
    }
}

// staff comes from the session's role through orderactions::isStaff; btnComment is themed only for
// staff, the only case where it is shown.
std::unique_ptr<TdlgOrderDetail> createOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session)
{
    const bool staff = orderactions::isStaff(session.userRole());
    auto dlg = std::make_unique<TdlgOrderDetail>(data, staff, owner);
    paintDialog(dlg.get(), dlg->Panel);
    kzo::themeButton(dlg->btnOK);
    if (staff)
        kzo::themeButton(dlg->btnComment);
    kzo::centreOver(dlg.get(), owner);
    return dlg;
}

// The result of runDialog is not used: the return value is orderChanged(), or false if the dialog
// was destroyed while running, in which case the unique_ptr releases it.
bool ShowOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session)
{
    auto dlg = createOrderDetails(owner, data, session);
    QPointer<TdlgOrderDetail> alive(dlg.get());
    kzo::answers::runDialog(dlg.get());
    if (!alive) {
        (void)dlg.release();
        return false;
    }
    return dlg->orderChanged();
}
