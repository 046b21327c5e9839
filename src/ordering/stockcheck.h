#pragma once

// The stock check of the shop, without widgets: quantities asked for (typed
// on the product cards, or lines of the shopping cart) against the stock
// available, the shortage list TMainData::OutOfStock and what each answer
// of the insufficient-stock dialog leaves of a quantity. The dialog itself
// and the whole check of the cart are in ordering/insufficientstock.h; the
// statements on the cart in ordering/cart.h.
//
//   const auto shortages = stockcheck::findShortages(cart::cartRequests(conn, userId, region));
//   stockcheck::fillOutOfStock(data, shortages);
//   const int answer = ShowInsufficientStockDialog(owner, data);
//   cart::applyAnswerToCart(conn, userId, shortages, answer);

#include <QList>
#include <QString>

class TMainData;

namespace stockcheck {

// The dialog's answers (its modal results).
enum Answer {
    NoShortage = 0,       // nothing was short; no dialog was shown
    DeleteShort = 1,      // "Delete Products with insufficient stock from order"
    Cancel = 2,           // "Cancel, return to selection"
    LowerToAvailable = 4, // "Change quantities to available stock"
};

// A quantity asked for one SKU, with the stock it is checked against.
struct Request
{
    QString sku;
    qint64 quantity = 0;
    qint64 available = 0;
    QString description;
};

// A line asking more than the stock: one row of OutOfStock.
struct Shortage
{
    QString sku;
    qint64 requested = 0;
    qint64 available = 0;
    QString description;
    bool operator==(const Shortage &) const = default;
};

// Our rule: a SKU is checked once with everything asked for it. Requests of
// the same SKU (exact text) become one, quantities added; the stock and the
// description are the first request's. The order of first appearance stays.
QList<Request> mergePerSku(const QList<Request> &requests);

// The SKUs whose quantity (summed per SKU) is above their stock, in order.
QList<Shortage> findShortages(const QList<Request> &requests);

// What an answer leaves of a short line's quantity. Our rule: stock below
// zero never becomes a negative quantity: "lower to available" gives
// max(0, available); "delete" gives 0; any other answer keeps the request.
qint64 quantityAfterAnswer(const Shortage &shortage, int answer);
// The same for any requested SKU: lines that are not short keep `requested`.
qint64 quantityAfterAnswer(const QString &sku, qint64 requested, const QList<Shortage> &shortages, int answer);

// Opens data.OutOfStock when closed, empties it and appends one row per
// shortage (SKU, Requested, Available, Description).
void fillOutOfStock(TMainData &data, const QList<Shortage> &shortages);
// The rows of data.OutOfStock (empty when closed).
QList<Shortage> outOfStock(TMainData &data);

} // namespace stockcheck
