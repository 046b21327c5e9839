#pragma once

// The stock check of the shop: quantities asked for (typed on the product
// cards, or lines of the shopping cart) against the stock available, the
// shortage list TMainData::OutOfStock, the insufficient-stock dialog with
// its three answers, and what each answer does to the cart.
//
// Used by the shop screen (add to cart, "Next") and by the checkout:
//
//   const int answer = stockcheck::checkCart(owner, data, userId, region);
//   if (answer == stockcheck::Cancel) return;           // the user went back
//   // answers 0 (no shortage), 1 and 4 (the cart was corrected): go on
//
// or, step by step:
//
//   const auto shortages = stockcheck::findShortages(stockcheck::cartRequests(conn, userId, region));
//   stockcheck::fillOutOfStock(data, shortages);
//   const int answer = ShowInsufficientStockDialog(owner, data);
//   stockcheck::applyAnswerToCart(conn, userId, shortages, answer);

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QTableView;
class TMainData;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo
namespace kzo::db {
class Connection;
class DatasetModel;
} // namespace kzo::db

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

// The user's cart lines, in the cart's order, each with the live stock of
// its SKU in the region: the product_in_stock of the SKU's published,
// active product row of that region (the first by product_id), 0 when the
// region has no such row. Throws kzo::db::DbError.
QList<Request> cartRequests(kzo::db::Connection &conn, int userId, int region);

// Applies answer 1 or 4 to the user's cart lines named in `shortages`:
// 1 deletes them; 4 sets quantity and line_price (quantity x item_price) to
// the available stock, deleting lines whose stock is below 1. Other answers
// change nothing. Runs its statements on `conn` without a transaction of its
// own: callers that write more run it inside theirs. Throws kzo::db::DbError.
void applyAnswerToCart(kzo::db::Connection &conn, int userId, const QList<Shortage> &shortages, int answer);

// The whole cart check: reads the cart against the live stock, and when
// lines are short fills OutOfStock, shows the dialog and applies answer 1
// or 4 to the cart (in a transaction of its own unless one is running).
// Returns the answer, or NoShortage. Throws kzo::db::DbError.
int checkCart(QWidget *owner, TMainData &data, int userId, int region);

} // namespace stockcheck

// The insufficient-stock dialog over the rows of TMainData::OutOfStock.
class TdlgInsufficientStock : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgInsufficientStock(TMainData &data, QWidget *owner = nullptr);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;
    QTableView *GridView;
    QLabel *cxLabel2;
    kzo::ThemedButton *btnDelete;  // result 1
    kzo::ThemedButton *btnAmmend;  // result 4
    kzo::ThemedButton *cxButton3;  // result 2

    kzo::db::DatasetModel *model() const { return m_model; }

public Q_SLOTS:
    // Escape, or closing by any other way than the buttons, is "Cancel".
    void reject() override;

private:
    kzo::db::DatasetModel *m_model;
};

// The dialog as ShowInsufficientStockDialog shows it (themed, centred over
// the owner), built but not run.
std::unique_ptr<TdlgInsufficientStock> createInsufficientStockDialog(QWidget *owner, TMainData &data);

// Shows the dialog modally over the current rows of data.OutOfStock and
// returns its result: 1 delete the short lines, 4 lower them to the
// available stock, 2 cancel. The caller fills OutOfStock first.
int ShowInsufficientStockDialog(QWidget *owner, TMainData &data);

// Tests answer the dialog through a hook: while one is set, the routine
// shows no window and returns the hook's answer. An empty function removes it.
using InsufficientStockHook = std::function<int(TMainData &data)>;
void setInsufficientStockHook(InsufficientStockHook hook);
