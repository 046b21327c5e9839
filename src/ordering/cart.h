#pragma once

// Every statement on the user's shopping cart (jos_kzo_shoppingcart) that
// the ordering screens and the order writer send; the data module's cart
// datasets (dbShoppingCart, qryCartValue) read the same rows. Two rules are
// kept here and nowhere else:
// - line_price is quantity x item_price, whoever writes the quantity;
// - the price of a cart line is that of its product row's first price row
//   (shell/productrules).
//
//   cart::addToCart(conn, userId, sku, description, 3, price);
//   cart::setCartQuantity(conn, userId, sku, 5);
//   const auto lines = cart::lockLines(conn, userId);   // inside a transaction

#include "db/statements.h"
#include "ordering/stockcheck.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace kzo::db {
class Connection;
struct StatementResult;
} // namespace kzo::db

namespace cart {

// Puts a quantity of a SKU into the user's cart in one statement: a new line
// (item_price = the price, 0 without one) or, our rule, `quantity = quantity
// + n` on the stored line, so that two programs carting for one user lose
// nothing. line_price stays quantity x item_price; item_price is kept.
// Works on a shop's cart table without the (user, SKU) key as well: it never
// makes a second line of a SKU. Returns whether a new line was made.
bool addToCart(kzo::db::Connection &conn, int userId, const QString &sku, const QString &description, qint64 quantity,
               const QVariant &price);

// One line to put into the cart, as addToCart takes it.
struct Addition
{
    QString sku;
    QString description;
    qint64 quantity = 0;
    QVariant price;
};

// Sets a cart line's quantity and line_price (quantity x item_price).
void setCartQuantity(kzo::db::Connection &conn, int userId, const QString &sku, qint64 quantity);

// "DELETE FROM jos_kzo_shoppingcart where user_id = " + the id in six places.
QString emptyCartStatement(int userId);
// Deletes every line of the user's cart (the id in the exponent form).
void emptyCart(kzo::db::Connection &conn, int userId);
// The statement of emptyCart.
QString emptyCartSql(int userId);

// A cart line as the order writer reads it.
struct Line
{
    QString sku;
    QString description;
    qint64 quantity = 0;
};
// The statement that reads the user's cart lines by SKU, locked (FOR
// UPDATE): a second checkout of the same cart waits on them and then finds
// the cart empty. linesOf reads its result.
QString lockLinesSql(int userId);
QList<Line> linesOf(const kzo::db::StatementResult &result);

// The user's cart lines, in the cart's order, each with the live stock of
// its SKU in the region: the product_in_stock of the SKU's published,
// active product row of that region (the first by product_id), 0 when the
// region has no such row. Throws kzo::db::DbError.
QList<stockcheck::Request> cartRequests(kzo::db::Connection &conn, int userId, int region);
// Its statement (served from the connection's prefetched results when held).
QString cartRequestsSql(int userId, int region);

// Applies answer 1 or 4 to the user's cart lines named in `shortages`:
// 1 deletes them; 4 sets quantity and line_price (quantity x item_price) to
// the available stock, deleting lines whose stock is below 1. Other answers
// change nothing. All or nothing: in a transaction of its own (joining the
// caller's), and where the cart table keeps each statement, a failure puts
// the lines back as they were. Throws kzo::db::DbError.
void applyAnswerToCart(kzo::db::Connection &conn, int userId, const QList<stockcheck::Shortage> &shortages, int answer);

// A cart line with every column, as read before a change, to put back.
struct StoredLine
{
    QString sku;
    QVariant description;
    qint64 quantity = 0;
    QVariant itemPrice;
    QVariant linePrice;
};
// The user's cart lines (of the SKUs given, or all), in one statement.
QList<StoredLine> readLines(kzo::db::Connection &conn, int userId, const QStringList &skus = {});
// Puts lines back as they were read, after a failed write on a cart table
// without transactions: inserts those no longer in the cart (one statement)
// and sets the quantity of those changed.
void restoreLines(kzo::db::Connection &conn, int userId, const QList<StoredLine> &lines);

// Puts every addition into the user's cart as addToCart puts each (the same
// rows written: a new line, or quantity + n on the stored line with its
// item_price kept), in a fixed number of statements whatever the number of
// lines, sent in one exchange with the server (kzo::db::writeAllOrNothing).
// On a cart table without the (user, SKU) key
// the user's cart is claimed by a named lock (the one a checkout takes), so
// that two programs carting at once neither make a second line of a SKU
// nor lose a quantity; without the lock (another program held it too long)
// nothing is written and the run fails. Where the cart table keeps each
// statement, a failure puts the lines of these SKUs back as they were.
//
//   cart::Merge merge(conn, user, additions);
//   merge.run({"UPDATE userselection SET quantity = 0 WHERE " + merge.guard()}, reads);
class Merge
{
public:
    Merge(kzo::db::Connection &conn, int userId, const QList<Addition> &additions);
    // The lock, if still held, is given back when the merge goes.
    Merge(const Merge &) = delete;
    Merge &operator=(const Merge &) = delete;

    // A condition true only while this merge holds the cart (TRUE when it
    // takes no lock): further writes sent with it add it to their WHERE.
    QString guard() const;
    // Sends the cart's statements, then `more` writes in the same
    // transaction scope (joining an open transaction), then, unless
    // `keepLock`, the lock's release, then `reads` (held for the layer's
    // next reads, as Batches::prefetch holds them): one exchange.
    // Throws kzo::db::DbError.
    void run(const QStringList &more, const QStringList &reads, bool keepLock = false);
    // Puts the cart lines of the merge's SKUs back as they were read within
    // run() (a caller's own undo after a later write failed, where the cart
    // table keeps each statement). Nothing when run() wrote nothing.
    void undo();
    // What may be left in the cart when the undo failed as well.
    QString whatIsLeft() const;

private:
    kzo::db::Connection &m_conn;
    int m_user;
    QList<Addition> m_additions;
    bool m_keyed;               // the table has the (user, SKU) key
    bool m_keepsEachStatement;  // the table has no transactions
    kzo::db::NamedLocks m_lock; // empty: no lock taken
    bool m_snapshotTaken = false;
    QList<StoredLine> m_before; // the lines of the SKUs as read before writing
    QStringList cartStatements() const;
};

} // namespace cart
