#pragma once

#include "db/datasetmodel.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class TMainData;
namespace kzo {
class Session;
}
namespace kzo::db {
class Connection;
class DatasetModel;
} // namespace kzo::db

// The actions on one order of the order list: ship, cancel, send again and
// staff comments, and the rules for who may use them. No widgets here.
namespace orderactions {

// Staff of the order screens.
bool isStaff(const QString &role);

// Whether "Change status to Shipped" and "Cancel this order" are shown for
// the focused order; nullopt when the buttons keep their state (the roles
// that never get them).
std::optional<bool> shipCancelVisible(const QString &role, const QString &edition, const QString &orderStatus,
                                      int countryId);

// The history comment of a shipment: the fixed beginning, the shipping
// text ("Not available" when blank), a carriage return and the extra
// comment (introduced by "Extra comment :" when not blank).
QString shippingComment(const QString &shippingText, const QString &extraComment);

// Throws DbError naming the field (as the shipping confirmation shows it)
// whose typed text the history comment cannot hold: a character outside
// the column's character set, or a comment longer than the column.
void checkShippingTexts(kzo::db::Connection &c, const QString &shippingText, const QString &extraComment);

enum class Outcome {
    Done,
    NotHandedOver, // the order processor has not taken the order over yet (emailversturen set)
    NotPending,    // someone else changed the order first; nothing was written
};

// The order as the database holds it now.
struct OrderState
{
    bool exists = false;
    QString status;
    bool emailPending = false; // emailversturen
};
OrderState readOrderState(kzo::db::Connection &c, int orderId);

// Marks a pending, handed-over order as shipped: the order, every line and
// one history row ('S', customer_notified 2, `comments`).
//
// Our rule: the order is claimed first with a conditional update (pending
// and handed over), and the lines and the history row are written only when
// that claim changed the row, all in one transaction. So an order is
// shipped once, never after the processor or another user changed it.
Outcome shipOrder(kzo::db::Connection &c, int orderId, const QString &comments);

// Cancels a pending order: the quantities of its lines (read afresh) go
// back to the product rows they name, the order and its lines read 'X', one
// history row 'X' with customer_notified 2.
//
// Our rule: claimed with a conditional update and done in one transaction,
// so the stock of an order comes back once (two users, a retry, or the
// processor changing the order meanwhile) and a cancel that fails halfway
// leaves neither stock returned nor the order changed.
Outcome cancelOrder(kzo::db::Connection &c, int orderId);

// Asks the order processor to send the order again (xmlverstuurd = 0).
void resendOrder(kzo::db::Connection &c, int orderId);

// Appends a staff comment to an order's history (customer_notified 0).
void addComment(kzo::db::Connection &c, int orderId, const QString &statusCode, const QString &comment);

// Stores the delivery instructions of an order (carriage returns between
// lines) while it is pending and not yet sent to the order processor;
// false when it no longer is (nothing is changed then).
bool storeDeliveryInstructions(kzo::db::Connection &c, int orderId, const QString &text);
// Whether an order's delivery instructions may still be changed: pending
// and not yet sent to the order processor.
bool deliveryInstructionsEditable(const QString &orderStatus, const QVariant &xmlSent);

// The carrier's public tracking page; the host comes from the installation
// file, section [tracking], key "ups" (a host name or a base address).
// Throws kzo::InstallationError when it is not set.
QString upsTrackingUrl();

// The caption of a status letter in the order list, the lines grid and the history.
QString listStatusCaption(const QString &code);
QString lineStatusCaption(const QString &code);
QString historyStatusCaption(const QString &code);

} // namespace orderactions

// ---- Grids of the order screens

// A grid model over a dataset whose columns may show a caption of their own
// for a stored value (status letters, looked-up names, Yes/No), an icon and
// an alignment, in the theme's odd and even row colours. Exports read the
// cells through data(Qt::DisplayRole) or cellText().
class OrderGridModel : public kzo::db::DatasetModel
{
    Q_OBJECT
public:
    using Display = std::function<QString(const QVariant &value)>;
    using Decoration = std::function<QIcon(const QVariant &value)>;

    OrderGridModel(kzo::db::Dataset *dataset, const QList<kzo::db::Column> &columns, QObject *parent = nullptr);

    void setDisplay(const QString &field, Display display) { m_display.insert(field.toLower(), std::move(display)); }
    void setDecoration(const QString &field, Decoration d) { m_decoration.insert(field.toLower(), std::move(d)); }
    void setAlignment(const QString &field, Qt::Alignment a) { m_alignment.insert(field.toLower(), a); }

    // The text a cell shows.
    QString cellText(int row, int column) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, Display> m_display;
    QHash<QString, Decoration> m_decoration;
    QHash<QString, Qt::Alignment> m_alignment;
};

// The small picture beside "Pending".
QIcon pendingIcon();
// Header, selection and font of a read-only grid from the theme; whole rows selected.
void styleOrderGrid(QTableView *view);
// Stored texts separate lines with carriage returns; widgets with new lines.
QString shownText(const QString &stored);
QString storedText(const QString &shown);

// ---- Shipping confirmation dialog

struct ShippingConfirmation
{
    bool confirmed = false;
    QString shippingText; // ShipMemo
    QString comment;      // CommentMemo
};

class TdlgShippingconfirmation : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgShippingconfirmation(QWidget *owner = nullptr);

    // The answer of a dialog that closed with `result`.
    ShippingConfirmation answer(int result) const;

    // What "Confirm Shipment" does with the answer before the dialog
    // closes. A DbError it throws (the server refused the text, or the
    // check before it did) is shown, and the dialog stays open with what
    // was typed. Without one the dialog just closes.
    using Confirm = std::function<void(const ShippingConfirmation &answer)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

public Q_SLOTS:
    void btnConfirmClick();

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgShippingconfirmation> createShippingConfirmation(QWidget *owner);

    kzo::GradientPanel *Panel;
    QPlainTextEdit *ShipMemo;
    QPlainTextEdit *CommentMemo;
    kzo::ThemedButton *btnConfirm;
    kzo::ThemedButton *btnCancel;

    Confirm m_confirm;
};

// Built and themed as AskShippingConfirmation shows it, not run.
std::unique_ptr<TdlgShippingconfirmation> createShippingConfirmation(QWidget *owner);
// Asks for the shipping information and an extra comment; `confirm` runs
// on "Confirm Shipment" while the dialog is open (see setConfirm).
ShippingConfirmation AskShippingConfirmation(QWidget *owner, TdlgShippingconfirmation::Confirm confirm = {});
// A test answers "dlgShippingconfirmation" with a ShippingConfirmation in
// its QVariant instead of the window (`confirm` then runs on a confirmed
// answer, its errors going to the caller).

// ---- Order detail dialog

// The order on which TMainData::tblOrders stands, with the history rows of
// dbOrderStatus; staff add comments and edit the delivery instructions.
class TdlgOrderDetail : public QDialog
{
    Q_OBJECT
public:
    TdlgOrderDetail(TMainData &data, bool staff, QWidget *owner = nullptr);
    ~TdlgOrderDetail() override;

    int orderId() const { return m_orderId; }
    // The dialog stored a change of the order row (delivery instructions).
    bool orderChanged() const { return m_orderChanged; }

public Q_SLOTS:
    void btnCommentClick();
    void URLLabelClick();

protected:
    void done(int result) override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgOrderDetail> createOrderDetails(QWidget *owner, TMainData &data,
                                                               const kzo::Session &session);

    kzo::GradientPanel *Panel;
    QLabel *lblTitle;
    QLineEdit *edtCustomerRef;
    QPlainTextEdit *memCustomerNote;
    QPlainTextEdit *memDeliveryInstr;
    QPlainTextEdit *memPersonalMsg;
    QPlainTextEdit *memSenderComment;
    QTableView *HistoryView;
    QLabel *lblShipped;
    QLabel *URLLabel;
    QLabel *lblNewComment;
    QPlainTextEdit *cxMemo1;
    kzo::ThemedButton *btnComment;
    kzo::ThemedButton *btnOK;

    TMainData &m_data;
    bool m_staff;
    bool m_deliveryEditable = false;
    // The constructor's parts
    QFormLayout *buildFieldForm();
    QLabel *buildHistory();
    int m_orderId = 0;
    QString m_orderStatus;
    QString m_deliveryShown;
    bool m_orderChanged = false;
    kzo::db::DatasetModel *m_history;
};

// Built and themed as ShowOrderDetails shows it, not run.
std::unique_ptr<TdlgOrderDetail> createOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session);
// Shows the dialog for the row on which data.tblOrders stands (staff: the
// session's account role); whether it changed the order row.
bool ShowOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session);
