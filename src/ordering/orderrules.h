#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace kzo::db {
class Connection;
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
// The captions of the shipping confirmation's two fields, as refusals name them.
inline const QString ShippingField = QStringLiteral("Shipping information");
inline const QString CommentField = QStringLiteral("Extra comments");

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
// `thenRead` (what the screen reads again afterwards) goes with the commit,
// in the same exchange; its results are held for the datasets' reads.
Outcome shipOrder(kzo::db::Connection &c, int orderId, const QString &comments, const QStringList &thenRead = {});

// Cancels a pending order: the quantities of its lines (read afresh) go
// back to the product rows they name, the order and its lines read 'X', one
// history row 'X' with customer_notified 2.
//
// Our rule: claimed with a conditional update and done in one transaction,
// so the stock of an order comes back once (two users, a retry, or the
// processor changing the order meanwhile) and a cancel that fails halfway
// leaves neither stock returned nor the order changed. `thenRead` as for
// shipOrder.
Outcome cancelOrder(kzo::db::Connection &c, int orderId, const QStringList &thenRead = {});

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
