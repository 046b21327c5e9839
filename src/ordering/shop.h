#pragma once

// The shop's logic without widgets (namespace shop): the card query, its
// filter, the category tree, the typed card quantities and their way into
// the cart. Tests call these against the database; the shop screen
// (ordering/shoppingcart.h) reads its widgets, calls them and shows the
// outcome.

#include "ordering/stockcheck.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TMainData;
namespace kzo::db {
class Connection;
} // namespace kzo::db

namespace shop {

// ---- Texts of the screen
inline const QString AllProducts = QStringLiteral("Show All products");
inline const QString HideEmptyCaption = QStringLiteral("Hide items without stock");
inline const QString ShowEmptyCaption = QStringLiteral("Show items without stock");
inline const QString QuantitiesLost = QStringLiteral("Quantities selected will be lost, continue ?");
inline const QString QuantityNegative = QStringLiteral("Quantity must be zero or higher.");
inline const QString QuantityOverStock = QStringLiteral("Quantity exceeds stock, quantity changed.");
inline const QString CardOverStock = QStringLiteral("Requested amount exceeds current stock, please change quantity");
inline const QString CartQuantityBelowOne =
    QStringLiteral("Quantity must be one or higher, otherwise delete the item.");
inline const QString EmptyCartQuestion = QStringLiteral("Are you sure you want to empty your shopping cart ?");
inline const QString EmptyCartText = QStringLiteral("<Your shopping cart is empty>");
QString deleteLineQuestion(
    const QString &sku); // "Are you sure you want to delete " + sku + " from your Shoppingcart ?"

// ---- The card query (TMainData::dbCartSelection)
//
// Our rule: a product row gives one card. The category link and the price are
// read so that a product in two categories or with two price rows does not
// give two cards: the link through EXISTS, the price as the first price row
// (lowest product_price_id). The picture bytes are not read with the cards:
// has_picture says whether there is one, and the card view reads the
// pictures of the cards on screen.

// The region's cards (form 1), with the parameter :region; ordered by SKU.
// Installed at opening, by "Clear selection" and after carting from a quick
// list, so products without a picture keep their cards.
QStringList regionCardSql();
// The cards of one quick list (form 3): its products published in the
// region, with or without a picture; one card per product, also where the
// list holds a SKU twice. Ordered by SKU.
QStringList quickListCardSql(int region, int listId);
// Closes the card query, clears its condition and installs form 1 with the
// parameter region set. Opens nothing.
void installRegionCards(TMainData &data, int region);

// The picture bytes of some SKUs from jos_kzo_pictures (one statement).
QHash<QString, QByteArray> readPictures(kzo::db::Connection &conn, const QStringList &skus);

// ---- Filter
inline const QString InStockCondition = QStringLiteral("product_in_stock > 0");
// The card query's condition: the search text (in SKU or name), the
// category, and "(product_in_stock > 0)" when only products in stock are
// shown; joined with " and ". Our rule: typed text reaches the SQL only as a
// quoted LIKE pattern (typed % and _ stay wildcards, quotes are text); the
// category is matched through the category link table, so it narrows every
// form of the card query.
QString cardFilter(const kzo::db::Connection &conn, const QString &search, int categoryId, bool inStockOnly);

// ---- Category tree
struct CategoryNode
{
    QString name;
    qint64 count = 0;
    int id = 0;
    bool operator==(const CategoryNode &) const = default;
};
// Node 0 "Show All products" (id 0, the sum of the other counts), then one
// node per category of data.dbCategories (as it stands, in its order) with
// at least one counted product: published products linked to it, only those
// in stock when `inStockOnly`. The counts of all the region's categories
// come from one grouped statement (categoryCountSql of the region that
// dbCategories is read for), served from the connection's prefetched
// results when it was sent along with other reads.
QList<CategoryNode> categoryNodes(TMainData &data, bool inStockOnly);
// The grouped count statement: category_id and resultaat per category of the region.
QString categoryCountSql(int region, bool inStockOnly);

// ---- Typed quantities (userselection)
struct Clamped
{
    qint64 value = 0;
    QStringList messages; // what to tell the user, in order; empty when the value stands as typed
};
// A typed card quantity against the card's stock: empty text is 0; below 0
// becomes 0 ("Quantity must be zero or higher."); above the stock becomes the
// stock ("Quantity exceeds stock, quantity changed."). Our rule: a stock below
// zero gives 0, never a negative quantity. Text that is no whole number is 0.
Clamped clampTypedQuantity(const QString &typed, qint64 stock);
// Keeps the typed quantity of a SKU in data.typedQuantities and holds its
// write into userselection (a SKU without a selection row is left alone) to
// go ahead of the connection's next exchange (Connection::sendWithNext):
// typing sends nothing, and every later read of the table sees it. A later
// quantity of the same SKU replaces a held one.
void storeTypedQuantity(TMainData &data, const QString &sku, qint64 quantity);
// SUM(quantity) of userselection as the program knows it
// (data.typedQuantities), without an exchange.
qint64 selectionTotal(TMainData &data);
// The rows of userselection with a quantity: read with the screen's first
// reads, or after a failed write, to learn what the table holds.
QString typedQuantitiesSql();
// Takes the rows of typedQuantitiesSql (read ahead, or read now) into
// data.typedQuantities.
void readTypedQuantities(TMainData &data);
// Zeroes every typed quantity (MySQLZeroSelection) and data.typedQuantities,
// with `reads` after it in the same exchange, held for the screen's next
// reads (as Batches::prefetch holds them). Throws kzo::db::DbError.
void zeroTypedQuantities(TMainData &data, const QStringList &reads);

// ---- Cart
// The statements on the cart itself are in ordering/cart.h.

// One typed card quantity as the add-to-cart sees it.
struct SelectionLine
{
    QString sku;
    QString name;
    qint64 quantity = 0;
    qint64 stock = 0;
    QVariant price;
};
// Sets the card query's condition to "userselection.quantity <> 0" and reads
// its cards: one line per SKU (the typed quantity is one per SKU, so a SKU on
// two cards is counted once), quantities above 0 only.
QList<SelectionLine> typedSelection(TMainData &data);
QList<stockcheck::Request> requestsOf(const QList<SelectionLine> &lines);
// Merges the typed lines into the cart after the stock dialog's answer (0
// when nothing was short), zeroes the selection and, when at least one line
// was carted, deletes the chosen quick list if it is a one-time list
// (listId 0: none). Our rule: all of it in one transaction, so it stands or
// falls together. The cart's statements do not grow with the lines
// (cart::Merge); unless a list is deleted everything is written in one
// exchange with the server, with `reads` after it (held for the screen's
// next reads, as Batches::prefetch holds them). Returns the number of
// lines carted. Throws kzo::db::DbError.
int mergeSelection(TMainData &data, int userId, const QList<SelectionLine> &lines,
                   const QList<stockcheck::Shortage> &shortages, int answer, int listId, const QStringList &reads = {});

// A cart quantity: below 1 becomes 1 with "Quantity must be one or higher,
// otherwise delete the item."
Clamped clampCartQuantity(qint64 wanted);
// Puts one card's quantity into the cart and zeroes its typed quantity, in
// one transaction sent in one exchange with the server (cart::Merge).
void cartOneCard(TMainData &data, int userId, const QString &sku, const QString &name, qint64 quantity,
                 const QVariant &price);

} // namespace shop
