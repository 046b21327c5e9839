#pragma once

// The order writer: turns the user's shopping cart into a stored order. No
// widgets; the checkout screen (ordering/checkout.h) reads its inputs and
// shows the outcome.
//
//   checkout::OrderRequest req;           // user, region, address, typed texts
//   const checkout::Result r = checkout::placeOrderWithCorrections(conn, req, askUser);
//   switch (r.outcome) { case checkout::Outcome::Placed: ... r.orderId ... }
//
// placeOrder is one attempt on any connection (tests run it from several
// threads, each with its own); placeOrderWithCorrections repeats it after
// the user corrected a short cart.
//
// Our rules for an order:
// - All or nothing: the stock, the order row with its total, the lines, the
//   history row, the two address rows, the removal of a one-time address and
//   the emptying of the cart are one transaction. Any error rolls all of it
//   back; the order processor never sees half an order, and since the cart
//   is emptied in the same transaction a retry cannot place a second order.
// - A shop's tables may keep each statement at once (MyISAM): then the order
//   row is written with emailversturen 0 and handed to the order processor
//   by its last statement, after its lines, history and addresses; a failure
//   deletes the rows written by the order's id and gives the stock back by
//   statements, and where that fails too the error names the order and the
//   stock left. The cart (and a typed reference in the region) is claimed by
//   a named lock for the attempt, since such tables have no row locks.
// - No overselling: the cart lines and the product rows they draw on are
//   locked (product rows in product_id order, so two checkouts never wait on
//   each other crosswise) and the stock is checked again under that lock. A
//   shortage ends the attempt before anything is written, so no lock is held
//   while the user decides; the next attempt locks and checks afresh. The
//   stock statement takes every line's stock or none (never below zero).
// - Typed texts the order's columns cannot hold (a 4-byte character on a
//   utf8mb3 column, a text longer than the column) and products without a
//   price where the line's price columns take no NULL are refused, naming
//   the field or the SKU, before anything is written (Outcome::Refused).
// - The client reference is checked for uniqueness inside the transaction,
//   with a locking read, compared exactly (letter case and all).
// - The external warehouse's stock increase must change exactly one row of
//   the warehouse region per line, or nothing is ordered.
// - No order without a delivery address; an empty cart places no order.
// - Typed texts reach SQL only through Connection::quote.
// - A new order's id is the insert's own auto-increment value: there is no
//   read-back of the new row that could fail, so the program never has to
//   end for an order that cannot be found again.

#include "ordering/stockcheck.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace kzo::db {
class Connection;
} // namespace kzo::db

namespace checkout {

// The texts typed on the checkout screen.
struct OrderTexts
{
    bool referenceShown = true; // false when the region hides the reference field
    QString reference;          // as typed; stored without blanks at the ends
    QString customerNote;       // comment to the warehouse
    QString delivery1, delivery2, delivery3;
    QString senderComment;
    QString personalMessage; // compliments card
};

// Everything an order is written from.
struct OrderRequest
{
    int userId = 0;
    QString userEmail;  // the bill-to row's e-mail
    int region = 0;     // the selected region: the order's region, stock taken from it
    QString userInfoId; // the delivery address (jos_vm_user_info.user_info_id)
    // The delivery address as the user was shown it (lower-case column ->
    // value). When given, the order is written only while the stored row
    // still holds these values in the columns the order takes from it.
    QHash<QString, QVariant> shownAddress;
    // The cart lines as the user was shown them (SKU, quantity). With
    // cartShown the order is written only while the cart holds exactly these.
    bool cartShown = false;
    QList<QPair<QString, qint64>> shownCart;
    OrderTexts texts;
};

enum class Outcome {
    Placed,             // the order is stored: orderId
    ReferenceNotUnique, // the region has an order with this reference; nothing written
    Shortages,          // lines are short (shortages); nothing written
    Cancelled,          // the user cancelled the stock dialog; nothing written
    EmptyCart,          // no cart line (left); nothing written
    NoAddress,          // no delivery address, or it no longer exists; nothing written
    AddressChanged,     // the stored address differs from the one shown; nothing written
    CartChanged,        // the stored cart differs from the one shown; nothing written
    WarehouseMismatch,  // the warehouse region has not exactly one row of a SKU; nothing written
    Refused,            // a typed text the database cannot store, or a product without a price; nothing written
};

struct Result
{
    Outcome outcome = Outcome::EmptyCart;
    int orderId = 0;
    QList<stockcheck::Shortage> shortages; // Shortages: with the live stock
    bool externalWarehouse = false;        // Placed: the stock went to a warehouse region
    QString addressCompany;                // Placed: the delivery address's company
    QString message;                       // the text to show for the refusals
};

// The texts the screen shows.
QString referenceNotUniqueText();
QString emptyCartText();
QString noAddressText();
QString addressChangedText();
QString cartChangedText();
QString warehouseChangedText(const QString &company);
// "This order has been processed, ... The QOR Order nr = " + the id in 7 characters.
QString processedText(int orderId);

// The order's delivery instruction: the three lines joined by one carriage return each.
QString deliveryInstruction(const OrderTexts &texts);
// The ship-to company of an address without company: (first + " " + middle)
// trimmed, + " " + last, trimmed again.
QString contactCompany(const QString &first, const QString &middle, const QString &last);

// One attempt in one transaction (see the rules above). Returns Placed,
// ReferenceNotUnique, Shortages, EmptyCart, NoAddress, AddressChanged, CartChanged or
// WarehouseMismatch;
// every outcome but Placed has written nothing. An attempt chosen as a
// deadlock victim is repeated a few times. Throws kzo::db::DbError with the
// server's message after rolling back.
Result placeOrder(kzo::db::Connection &conn, const OrderRequest &request);

// Decides on shortages: returns stockcheck::DeleteShort, LowerToAvailable or Cancel.
using ShortageHandler = std::function<int(const QList<stockcheck::Shortage> &shortages)>;

// Attempts until the order is placed or refused. On shortages the handler
// chooses; 1 and 4 correct the cart (committed on their own, like the
// cart's own check) and the next attempt checks again; anything else ends
// with Cancelled; `corrected` runs after each correction. Throws kzo::db::DbError.
Result placeOrderWithCorrections(kzo::db::Connection &conn, const OrderRequest &request, const ShortageHandler &ask,
                                 const std::function<void()> &corrected = {});

} // namespace checkout
