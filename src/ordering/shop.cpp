/*
 * Builds the SQL for product cards, card filters and category counts, and keeps typed quantities
 * in the userselection table in step with the in-memory data.typedQuantities cache. Both card
 * queries start from cardColumnsAndJoins. The region form binds :region on data.dbCartSelection,
 * while the quick-list form writes the region and list id into the text. Typed quantities are
 * clamped, written to userselection and mirrored in the cache; zeroing and merging clear the cache
 * only after their database writes. typedSelection reads the nonzero lines through
 * data.dbCartSelection, and mergeSelection carts them through cart::Merge, deleting a one-time
 * quick list in the same all-or-nothing write.
 */
#include "ordering/shop.h"

#include "db/command.h"
#include "db/connection.h"
#include "db/productrules.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "ordering/cart.h"
#include "ordering/quicklistrules.h"
#include "shell/maindata.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::fmtExp;
using kzo::db::fmtInt;
using kzo::db::Query;

namespace shop {

QString deleteLineQuestion(const QString &sku)
{
    return QStringLiteral("Are you sure you want to delete ") + sku + QStringLiteral(" from your Shoppingcart ?");
}

// ---- Card query

namespace {

// The card's columns (the price of a product row is its first price row)
// and the joins that every form shares: the typed quantity, and whether
// there is a picture.
QStringList cardColumnsAndJoins()
{
    // The inner join means a product shows on a card only when userselection has a row with its
    // SKU; the left join keeps products without a picture, with has_picture false.
    return {
        QStringLiteral("SELECT jos_vm_product.product_id, product_sku, product_name, product_in_stock, "
                       "userselection.quantity, (jos_kzo_pictures.sku is not null) as has_picture, ")
            + productrules::firstPriceSql(QStringLiteral("jos_vm_product.product_id"))
            + QStringLiteral(" as product_price"),
        QStringLiteral("from jos_vm_product"),
        QStringLiteral("join userselection on(jos_vm_product.product_sku=userselection.sku) "),
        QStringLiteral("left join jos_kzo_pictures on (jos_vm_product.product_sku=jos_kzo_pictures.sku)"),
    };
}

} // namespace

// The region stays a named parameter for installRegionCards to bind; the exists clause leaves out
// products that belong to no category.
QStringList regionCardSql()
{
    return cardColumnsAndJoins()
        + QStringList{
            QStringLiteral("where product_publish = 'Y' and country_id = :region"),
            QStringLiteral(" and exists (select 1 from jos_vm_product_category_xref x "
                           "where x.product_id = jos_vm_product.product_id)"),
            QStringLiteral("order by product_sku"),
        };
}

// Unlike regionCardSql, nothing is left to bind; a product shows only when the list with id listId
// holds its SKU.
QStringList quickListCardSql(int region, int listId)
{
    return cardColumnsAndJoins()
        + QStringList{
            QStringLiteral("where product_publish = 'Y' and country_id = ") + fmtInt(region, 3)
                + QStringLiteral(
                    " and exists (select 1 from jos_kzo_quicklists_items where jos_kzo_quicklists_items.id = ")
                + fmtInt(listId, 4) + QStringLiteral(" and jos_kzo_quicklists_items.sku = jos_vm_product.product_sku)"),
            QStringLiteral("order by product_sku"),
        };
}

void installRegionCards(TMainData &data, int region)
{
    Query &cards = *data.dbCartSelection;
    // The query is closed before its SQL changes, and any filter left by a search or by
    // typedSelection is cleared; it is left closed for the caller to open.
    cards.close();
    cards.setFilterSQL(QString());
    cards.setSQL(regionCardSql());
    cards.setParam(QStringLiteral("region"), region);
}

QHash<QString, QByteArray> readPictures(Connection &conn, const QStringList &skus)
{
    QHash<QString, QByteArray> pictures;
    // An empty list returns at once, since "IN ()" is not valid SQL.
    if (skus.isEmpty())
        return pictures;
    QStringList quoted;
    QHash<QString, QString> asked; // lower-case -> as the card spells it
    for (const QString &s : skus) {
        quoted << conn.quote(s);
        asked.insert(s.toLower(), s);
    }
    QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, picture FROM jos_kzo_pictures WHERE sku IN (")
                            + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    while (q.next()) {
        // Rows with a null picture are skipped, so every entry in the result holds picture bytes.
        if (q.value(1).isNull())
            continue;
        // Rows may come back in the database's own spelling, so the key is mapped back to the
        // caller's: asked "AB-1", row "ab-1" gives key "AB-1"; a spelling not asked for is kept as
        // returned.
        const QString sku = asked.value(q.value(0).toString().toLower(), q.value(0).toString());
        pictures.insert(sku, q.value(1).toByteArray());
    }
    return pictures;
}

// ---- Filter

QString cardFilter(const Connection &conn, const QString &search, int categoryId, bool inStockOnly)
{
    QStringList parts;
    if (!search.isEmpty()) {
        const auto pattern = [&](const char *column) {
            return kzo::db::quoteLikeFor(conn, QStringLiteral("jos_vm_product"), QString::fromLatin1(column), search);
        };
        // The parentheses keep this "or" inside its own part once the parts are joined with "and".
        parts << QStringLiteral("(product_sku like ") + pattern("product_sku")
                + QStringLiteral(" or product_name like ") + pattern("product_name") + QLatin1Char(')');
    }
    if (categoryId > 0) {
        parts << QStringLiteral("(jos_vm_product.product_id in (select product_id from jos_vm_product_category_xref "
                                "where category_id = ")
                + fmtInt(categoryId, 4) + QStringLiteral("))");
    }
    if (inStockOnly)
        parts << QLatin1Char('(') + InStockCondition + QLatin1Char(')');
    // With an empty search, categoryId <= 0 and inStockOnly false, this returns an empty string.
    return parts.join(QStringLiteral(" and "));
}

// ---- Category tree

QString categoryCountSql(int region, bool inStockOnly)
{
    // Counts product-category links per category, for published products in categories of the
    // given region only, and in stock only when asked.
    return QStringLiteral(
               "SELECT jos_vm_product_category_xref.category_id, COUNT(jos_vm_product_category_xref.category_id) "
               "as resultaat from jos_vm_product_category_xref join jos_vm_product on "
               "(jos_vm_product_category_xref.product_id=jos_vm_product.product_id) where ")
        + (inStockOnly ? QStringLiteral("product_in_stock > 0 and ") : QString())
        + QStringLiteral("product_publish='Y' and jos_vm_product_category_xref.category_id in (select category_id from "
                         "jos_vm_category where country_id = ")
        + fmtInt(region, 4) + QStringLiteral(") group by jos_vm_product_category_xref.category_id");
}

QList<CategoryNode> categoryNodes(TMainData &data, bool inStockOnly)
{
    QList<CategoryNode> nodes{CategoryNode{AllProducts, 0, 0}};
    Query &cats = *data.dbCategories;
    // With the category query closed, only the all-products node is returned, with count 0.
    if (!cats.isOpen())
        return nodes;
    const kzo::db::StatementResult counted = kzo::db::readOnce(
        *data.MyConnection, categoryCountSql(int(Dataset::toInt(cats.param(QStringLiteral("region")))), inStockOnly));
    QHash<int, qint64> countOf;
    for (int r = 0; r < counted.rows.size(); ++r)
        countOf.insert(int(Dataset::toInt(counted.rows[r].value(0))), Dataset::toInt(counted.rows[r].value(1)));

    const int idCol = cats.fieldIndex(QStringLiteral("category_id"));
    const int nameCol = cats.fieldIndex(QStringLiteral("category_name"));
    qint64 sum = 0;
    for (int r = 0; r < cats.recordCount(); ++r) {
        const int id = int(Dataset::toInt(cats.valueAt(r, idCol)));
        // A category missing from the counts gets 0 and is left out of the tree.
        const qint64 count = countOf.value(id);
        if (count > 0) {
            nodes.append(CategoryNode{Dataset::toText(cats.valueAt(r, nameCol)), count, id});
            sum += count;
        }
    }
    // The all-products count is the sum of the category counts, so a product linked to two
    // categories counts twice: categories with 3 and 2 give 5.
    nodes[0].count = sum;
    return nodes;
}

// ---- Typed quantities

Clamped clampTypedQuantity(const QString &typed, qint64 stock)
{
    Clamped c;
    bool ok = false;
    const qint64 q = typed.trimmed().isEmpty() ? 0 : typed.trimmed().toLongLong(&ok);
    if (!ok)
        return c; // empty, or no whole number: 0
    c.value = q;
    if (q < 0) {
        c.value = 0;
        c.messages << QuantityNegative;
    }
    // Stock is compared with the typed number, not the clamped one: typed "-3" with stock -10 adds
    // both messages, sets -10, and the max below makes it 0.
    if (stock < q) {
        c.value = stock;
        c.messages << QuantityOverStock;
    }
    // Our rule: a negative stock gives 0, not a negative typed quantity.
    c.value = std::max<qint64>(0, c.value);
    return c;
}

void storeTypedQuantity(TMainData &data, const QString &sku, qint64 quantity)
{
    Connection &conn = *data.MyConnection;
    // The key uses the case-folded SKU, so writes for SKUs that differ only in case share one key.
    conn.sendWithNext(QStringLiteral("userselection ") + sku.toCaseFolded(),
                      QStringLiteral("UPDATE userselection SET quantity = %1 WHERE sku = ").arg(quantity)
                          + conn.quote(sku));
    // The cache is set as soon as sendWithNext returns, so selectionTotal shows the new quantity
    // at once.
    data.typedQuantities.set(sku, quantity);
}

qint64 selectionTotal(TMainData &data)
{
    return data.typedQuantities.total();
}

QString typedQuantitiesSql()
{
    return QStringLiteral("SELECT sku, quantity FROM userselection WHERE quantity <> 0");
}

void readTypedQuantities(TMainData &data)
{
    // Replaces the whole cache with the nonzero rows now in userselection.
    data.typedQuantities.reset(kzo::db::readOnce(*data.MyConnection, typedQuantitiesSql()).rows);
}

void zeroTypedQuantities(TMainData &data, const QStringList &reads)
{
    Connection &conn = *data.MyConnection;
    QList<kzo::db::StatementResult> ran;
    try {
        // The zeroing statement runs first, in one batch with the reads, so the reads see the
        // zeroed selection.
        conn.batches().exec(QStringList{data.MySQLZeroSelection->statement()} + reads, ran);
    } catch (const DbError &) {
        if (!ran.isEmpty()) // zeroed; a read after it failed
            data.typedQuantities.clear();
        // When ran is empty, the zeroing itself did not run and the cache is kept as it was; the
        // error is rethrown in both cases.
        throw;
    }
    data.typedQuantities.clear();
    conn.batches().hold(ran);
}

// ---- Cart

QList<SelectionLine> typedSelection(TMainData &data)
{
    static const QString condition = QStringLiteral("userselection.quantity <> 0");
    Query &cards = *data.dbCartSelection;
    // With the same filter already open, a refresh is enough; any other filter (for example from a
    // search) is replaced.
    if (cards.isOpen() && cards.filterSQL().trimmed() == condition)
        cards.refresh();
    else
        cards.setFilterSQL(condition);
    if (!cards.isOpen())
        cards.open();

    const int cSku = cards.fieldIndex(QStringLiteral("product_sku"));
    const int cName = cards.fieldIndex(QStringLiteral("product_name"));
    const int cQty = cards.fieldIndex(QStringLiteral("quantity"));
    const int cStock = cards.fieldIndex(QStringLiteral("product_in_stock"));
    const int cPrice = cards.fieldIndex(QStringLiteral("product_price"));
    QList<SelectionLine> lines;
    QSet<QString> seen;
    for (int r = 0; r < cards.recordCount(); ++r) {
        SelectionLine l;
        l.sku = Dataset::toText(cards.valueAt(r, cSku));
        // Only the first row for each SKU is used.
        if (seen.contains(l.sku))
            continue;
        seen.insert(l.sku);
        l.quantity = Dataset::toInt(cards.valueAt(r, cQty));
        // Negative quantities pass the "<> 0" filter but are dropped here.
        if (l.quantity <= 0)
            continue;
        l.name = Dataset::toText(cards.valueAt(r, cName));
        l.stock = Dataset::toInt(cards.valueAt(r, cStock));
        // Without a price column the price is a null QVariant.
        l.price = cPrice >= 0 ? cards.valueAt(r, cPrice) : QVariant();
        lines.append(l);
    }
    return lines;
}

QList<stockcheck::Request> requestsOf(const QList<SelectionLine> &lines)
{
    QList<stockcheck::Request> requests;
    for (const SelectionLine &l : lines)
        requests.append(stockcheck::Request{l.sku, l.quantity, l.stock, l.name});
    return requests;
}

int mergeSelection(TMainData &data, int userId, const QList<SelectionLine> &lines,
                   const QList<stockcheck::Shortage> &shortages, int answer, int listId, const QStringList &reads)
{
    Connection &conn = *data.MyConnection;
    QList<cart::Addition> additions;
    for (const SelectionLine &l : lines) {
        // A line whose quantity becomes 0 after the answer to its shortage is not carted.
        const qint64 q = stockcheck::quantityAfterAnswer(l.sku, l.quantity, shortages, answer);
        if (q > 0)
            additions.append(cart::Addition{l.sku, l.name, q, l.price});
    }
    cart::Merge merge(conn, userId, additions);
    const QStringList zero{QStringLiteral("UPDATE userselection SET quantity = 0 WHERE quantity <> 0 AND ")
                           + merge.guard()};
    // A one-time list stays for its one use when nothing was carted.
    if (listId <= 0 || additions.isEmpty()) {
        merge.run(zero, reads);
        data.typedQuantities.clear();
        // The count is of lines carted, not of units: three lines with one answered down to 0
        // return 2.
        return int(additions.size());
    }
    // Last: a one-time list is gone only once its lines are in the cart.
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("jos_kzo_quicklists"),
                   QStringLiteral("jos_kzo_quicklists_items")};
    // The lambdas capture merge by reference, so they are only valid while this call runs.
    undo.undo = [&] { merge.undo(); };
    undo.whatIsLeft = [&] { return merge.whatIsLeft(); };
    kzo::db::writeAllOrNothing(conn, undo, [&] {
        // The reads are not run inside the all-or-nothing write; they are prefetched after it
        // succeeds.
        merge.run(zero, {}, true);
        deleteOneTimeQuickList(data, listId);
    });
    data.typedQuantities.clear();
    if (!reads.isEmpty())
        conn.batches().prefetch(reads);
    return int(additions.size());
}

Clamped clampCartQuantity(qint64 wanted)
{
    Clamped c;
    c.value = wanted;
    // Only the lower bound is enforced: 0 becomes 1 with CartQuantityBelowOne, and large values
    // pass unchanged.
    if (wanted < 1) {
        c.value = 1;
        c.messages << CartQuantityBelowOne;
    }
    return c;
}

void cartOneCard(TMainData &data, int userId, const QString &sku, const QString &name, qint64 quantity,
                 const QVariant &price)
{
    Connection &conn = *data.MyConnection;
    cart::Merge merge(conn, userId, {cart::Addition{sku, name, quantity, price}});
    // Only this SKU's typed quantity is zeroed, again limited by merge.guard().
    merge.run({QStringLiteral("UPDATE userselection SET quantity = 0 WHERE sku = ") + conn.quote(sku)
               + QStringLiteral(" AND ") + merge.guard()},
              {});
    // The cache keeps the SKU with quantity 0 rather than dropping it.
    data.typedQuantities.set(sku, 0);
}

} // namespace shop
