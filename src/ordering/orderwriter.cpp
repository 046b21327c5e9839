#include "ordering/orderwriter.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/productrules.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "ordering/cart.h"
#include "ordering/money.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

using kzo::db::Connection;
using kzo::db::DbError;
using kzo::db::fmtInt;
using money::Units;

namespace checkout {

namespace {

// An attempt chosen as a deadlock victim (or timed out waiting for a lock)
// is repeated this often before the error is shown.
constexpr int MaxAttempts = 5;

struct ProductRow
{
    int id = 0;
    QString sku;
    int region = 0;
    qint64 stock = 0;
};

// A line's product row and price, when the region has them.
struct Priced
{
    std::optional<int> productId;
    std::optional<Units> price;
};

using Row = QHash<QString, QVariant>; // field name in lower case -> value

// Tables without row locks (MyISAM): the user's cart, and a typed
// reference in the region, are claimed by named locks for the attempt, so
// that a second checkout of the same cart waits and then finds it empty,
// and two orders with one reference cannot both pass. They are taken by
// the attempt's first exchange and given back by its last.
QStringList orderLockNames(const OrderRequest &req)
{
    QStringList names{kzo::db::lockName(QStringLiteral("cart"), QString::number(req.userId))};
    const QString ref = req.texts.referenceShown ? req.texts.reference.trimmed() : QString();
    if (!ref.isEmpty())
        names.append(kzo::db::lockName(QStringLiteral("ref"), QString::number(req.region)));
    return names;
}

// What one attempt has read and written so far; the steps below fill it in order.
struct Attempt
{
    Attempt(Connection &c, const OrderRequest &r) : conn(c), req(r) { }

    Connection &conn;
    const OrderRequest &req;
    QList<cart::Line> lines;
    QString reference;
    Row address; // the delivery address
    Row sender;  // the user's own (bill-to) address, or empty
    int warehouse = 0;
    QString addressCompany;
    QHash<QString, ProductRow> rowOfSku;
    QList<ProductRow> warehouseRows; // the warehouse region's rows of the cart's SKUs
    QHash<int, QVariant> priceOf;
    QList<Priced> priced;
    QString totalText;
    QString userInfoId; // quoted
    int orderId = 0;
    QString order; // orderId as text

    // Where the tables keep each statement at once (MyISAM), the order is
    // written invisible to the order processor and handed over last; a
    // failure takes back by statements what was written.
    bool handOverAtOnce = true;                     // the order row shows only at the commit
    QMap<int, qint64> stockTaken;                   // product_id -> quantity, once taken
    QList<QPair<QString, qint64>> movedToWarehouse; // SKU, quantity: warehouse stock raised
    bool handedOver = false;
    kzo::db::NamedLocks *locks = nullptr; // where the tables have no row locks
    kzo::db::Transaction *transaction = nullptr;

    QVariant addr(const char *field) const { return address.value(QString::fromLatin1(field)); }
    QVariant bt(const char *field) const { return sender.value(QString::fromLatin1(field)); }
};

QString sqlList(Connection &conn, const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &t : texts)
        quoted.append(conn.quote(t));
    return quoted.join(QStringLiteral(", "));
}

Result refused(Outcome outcome, const QString &message)
{
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

Row rowOf(const kzo::db::StatementResult &r)
{
    Row row;
    const QVariantList values = r.rows.value(0);
    for (int i = 0; i < r.record.count(); ++i)
        row.insert(r.record.fieldName(i).toLower(), values.value(i));
    return row;
}

// Whether the stored delivery address still holds what the user was shown
// in every column the order takes from it or the overview shows. Nothing
// shown: nothing to compare.
bool sameAsShown(const Row &stored, const Row &shown)
{
    if (shown.isEmpty())
        return true;
    static const char *const columns[] = {"user_info_id",  "address_type_name", "company",   "title",     "first_name",
                                          "middle_name",   "last_name",         "address_1", "address_2", "zip",
                                          "city",          "country",           "phone_1",   "fax",       "user_email",
                                          "extra_field_1", "extra_field_5",     "country_id"};
    for (const char *c : columns) {
        const QString name = QString::fromLatin1(c);
        if (stored.value(name).toString() != shown.value(name).toString())
            return false;
    }
    return true;
}

// Whether the cart holds exactly the lines the user was shown.
bool sameCartAsShown(const QList<cart::Line> &lines, const OrderRequest &req)
{
    if (!req.cartShown)
        return true;
    const auto line = [](const QString &sku, qint64 quantity) { return sku + QChar(0x1f) + QString::number(quantity); };
    QStringList stored;
    for (const cart::Line &l : lines)
        stored.append(line(l.sku, l.quantity));
    QStringList shown;
    for (const auto &[sku, quantity] : req.shownCart)
        shown.append(line(sku, quantity));
    stored.sort();
    shown.sort();
    return stored == shown;
}

// The lines shown, as the user's answer to the shortages corrects the cart.
QList<QPair<QString, qint64>> correctedLines(const QList<QPair<QString, qint64>> &shown,
                                             const QList<stockcheck::Shortage> &shortages, int answer)
{
    QList<QPair<QString, qint64>> out;
    for (const auto &[sku, quantity] : shown) {
        qint64 left = quantity;
        for (const stockcheck::Shortage &s : shortages)
            if (s.sku == sku)
                left = stockcheck::quantityAfterAnswer(s, answer);
        if (left >= 1)
            out.append({sku, left});
    }
    return out;
}

// The first exchange: the named locks where the tables need them, the
// user's cart lines (locked), the reference compared exactly with a
// locking read (two orders with one reference cannot both pass), the
// delivery address (locked: a one-time address is deleted at the end) and
// the sender's own bill-to address (the first, or none). Returns the
// refusal, if any: an empty cart, a reference taken, an address gone.
std::optional<Result> readCartAndAddresses(Attempt &a)
{
    Connection &c = a.conn;
    a.reference = a.req.texts.referenceShown ? a.req.texts.reference.trimmed() : QString();
    QStringList reads;
    if (a.locks)
        reads.append(a.locks->takeSql());
    const int lines = int(reads.size());
    reads.append(cart::lockLinesSql(a.req.userId));
    const int reference = a.reference.isEmpty() ? -1 : int(reads.size());
    if (reference >= 0)
        reads.append(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE country_id = %1 AND customerref = %2 "
                                    "AND BINARY customerref = %2 LIMIT 1 FOR UPDATE")
                         .arg(a.req.region)
                         .arg(c.quote(a.reference)));
    const int address = int(reads.size());
    reads.append(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = %1 FOR UPDATE")
                     .arg(c.quote(a.req.userInfoId)));
    reads.append(QStringLiteral("select * from jos_vm_user_info where address_type = 'BT' and user_id = ")
                 + fmtInt(a.req.userId, 6));
    const QList<kzo::db::StatementResult> r = c.batches().exec(reads);
    if (a.locks && !a.locks->took(r.first())) {
        a.locks->release();
        throw DbError(QStringLiteral("Another checkout of this cart is still running; please try again in a moment. "
                                     "Nothing has been ordered."));
    }

    a.lines = cart::linesOf(r.at(lines));
    if (a.lines.isEmpty())
        return refused(Outcome::EmptyCart, emptyCartText());
    if (!sameCartAsShown(a.lines, a.req))
        return refused(Outcome::CartChanged, cartChangedText());
    if (reference >= 0 && !r.at(reference).rows.isEmpty())
        return refused(Outcome::ReferenceNotUnique, referenceNotUniqueText());
    if (r.at(address).rows.isEmpty())
        return refused(Outcome::NoAddress, noAddressText());
    a.address = rowOf(r.at(address));
    if (!sameAsShown(a.address, a.req.shownAddress))
        return refused(Outcome::AddressChanged, addressChangedText());
    const int addressRegion = a.addr("country_id").toInt();
    a.warehouse = addressRegion < 0 ? -addressRegion : 0;
    a.addressCompany = a.addr("company").toString();
    if (!r.at(address + 1).rows.isEmpty())
        a.sender = rowOf(r.at(address + 1));
    return std::nullopt;
}

// The product rows of the cart's SKUs in the region (and the warehouse
// region), locked in product_id order, and the current prices of the
// region's rows (the first price row of each), in one exchange. Per line
// the row that holds the SKU's stock (shell/productrules): the row the stock
// is taken from and the line names.
void readProducts(Attempt &a)
{
    QStringList skus;
    for (const cart::Line &l : a.lines)
        skus.append(l.sku);
    const QString skuList = sqlList(a.conn, skus);
    const QString regions =
        a.warehouse ? QStringLiteral("%1, %2").arg(a.req.region).arg(a.warehouse) : QString::number(a.req.region);
    const QList<kzo::db::StatementResult> r = a.conn.batches().exec(
        {QStringLiteral("SELECT product_id, product_sku, country_id, product_in_stock, product_publish, active "
                        "FROM jos_vm_product WHERE country_id IN (%1) AND product_sku IN (%2) "
                        "ORDER BY product_id FOR UPDATE")
             .arg(regions, skuList),
         QStringLiteral(
             "SELECT p.product_id, %1 FROM jos_vm_product p WHERE p.country_id = %2 AND p.product_sku IN (%3)")
             .arg(productrules::firstPriceSql(QStringLiteral("p.product_id")))
             .arg(a.req.region)
             .arg(skuList)});
    QList<productrules::ProductRowFacts> facts;
    QHash<int, ProductRow> byId;
    for (const QVariantList &row : r.at(0).rows) {
        const ProductRow p{row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt(),
                           row.value(3).toLongLong()};
        facts.append({p.id, p.sku, p.region, row.value(4).toString(), row.value(5).toInt() != 0});
        byId.insert(p.id, p);
        if (a.warehouse && p.region == a.warehouse)
            a.warehouseRows.append(p);
    }
    const QHash<QString, productrules::ProductRowFacts> chosen = productrules::stockRows(facts, a.req.region);
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        a.rowOfSku.insert(it.key(), byId.value(it->id));
    for (const QVariantList &row : r.at(1).rows)
        a.priceOf.insert(row.value(0).toInt(), row.value(1));
}

QList<stockcheck::Shortage> shortagesOf(const Attempt &a)
{
    QList<stockcheck::Shortage> shortages;
    for (const cart::Line &l : a.lines) {
        const auto it = a.rowOfSku.constFind(l.sku);
        const qint64 available = it == a.rowOfSku.constEnd() ? 0 : it->stock;
        if (l.quantity > available)
            shortages.append(stockcheck::Shortage{l.sku, l.quantity, available, l.description});
    }
    return shortages;
}

// The stock each line takes: product_id -> quantity, in product_id order.
QMap<int, qint64> stockToTake(const Attempt &a)
{
    QMap<int, qint64> take;
    for (const cart::Line &l : a.lines) {
        const auto it = a.rowOfSku.constFind(l.sku);
        if (it != a.rowOfSku.constEnd() && l.quantity > 0)
            take[it->id] += l.quantity;
    }
    return take;
}

// "case product_id when 12 then      3 ... end" over the quantities.
QString amountByProduct(const QMap<int, qint64> &quantities, const QString &column)
{
    QList<kzo::db::WhenThen> amounts;
    for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it)
        amounts.append({QString::number(it.key()), fmtInt(it.value(), 6)});
    return kzo::db::caseOf(column, amounts);
}

// Stock: lowered in the region, in one statement for all lines, on the rows
// checked above; it must change each of them, never below zero.
QString takeStockSql(const QMap<int, qint64> &take)
{
    // All rows or none: the rows are changed only when every one of them
    // still has the stock, counted in the same statement. A table without
    // row locks (MyISAM) is locked for the statement as a whole, so a
    // racing checkout cannot take one product and leave the other.
    const QString ids = kzo::db::idList(take.keys());
    return QStringLiteral(
               "update jos_vm_product p join (select count(*) as n from jos_vm_product where product_id in (")
        + ids + QStringLiteral(") and product_in_stock >= ") + amountByProduct(take, QStringLiteral("product_id"))
        + QStringLiteral(") enough on enough.n = %1 set p.product_in_stock = p.product_in_stock - ").arg(take.size())
        + amountByProduct(take, QStringLiteral("p.product_id")) + QStringLiteral(" where p.product_id in (") + ids
        + QLatin1Char(')');
}

// The lines whose stock goes to the external warehouse: SKU -> quantity.
QList<QPair<QString, qint64>> warehouseLines(const Attempt &a)
{
    QList<QPair<QString, qint64>> moved;
    for (const cart::Line &l : a.lines)
        if (l.quantity > 0)
            moved.append({l.sku, l.quantity});
    return moved;
}

// "case <column> when 'A' then      3 ... end" and the SKU list of the lines.
QPair<QString, QString> amountBySku(Connection &conn, const QList<QPair<QString, qint64>> &lines,
                                    const QString &column = QStringLiteral("product_sku"))
{
    QList<kzo::db::WhenThen> amounts;
    QStringList skus;
    for (const auto &l : lines) {
        amounts.append({conn.quote(l.first), fmtInt(l.second, 6)});
        skus.append(l.first);
    }
    return {kzo::db::caseOf(column, amounts), sqlList(conn, skus)};
}

// For an external warehouse each line's SKU must have exactly one row in
// the warehouse region, whose stock goes up: refused, naming the SKU, when
// one has none or several.
std::optional<Result> warehouseMismatch(const Attempt &a)
{
    if (!a.warehouse)
        return std::nullopt;
    for (const cart::Line &l : a.lines) {
        int rows = 0;
        for (const ProductRow &p : a.warehouseRows)
            rows += p.sku.compare(l.sku, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (rows != 1)
            return refused(Outcome::WarehouseMismatch,
                           QStringLiteral("The stock of %1 cannot be moved to %2: the warehouse region has %3 "
                                          "product rows for it instead of one. Nothing has been ordered.")
                               .arg(l.sku, a.addressCompany)
                               .arg(rows));
    }
    return std::nullopt;
}

// The warehouse's stock raised in one statement for all lines, only while
// each SKU still has exactly its one row there (all rows or none).
QString stockToWarehouseSql(Attempt &a, const QList<QPair<QString, qint64>> &moved)
{
    const auto [amount, skus] = amountBySku(a.conn, moved, QStringLiteral("p.product_sku"));
    return QStringLiteral("update jos_vm_product p join (select count(*) as n, count(distinct product_sku) as skus "
                          "from jos_vm_product where product_sku in (%1) and country_id = %2) one on one.n = %3 and "
                          "one.skus = %3 set p.product_in_stock = p.product_in_stock + %4 where p.product_sku in (%1) "
                          "and p.country_id = %2")
        .arg(skus, fmtInt(a.warehouse, 3), QString::number(moved.size()), amount);
}

// The lines' prices and the order total (four decimals, each sum rounded).
void priceLines(Attempt &a)
{
    Units total = 0;
    for (const cart::Line &l : a.lines) {
        Priced p;
        const auto it = a.rowOfSku.constFind(l.sku);
        if (it != a.rowOfSku.constEnd()) {
            p.productId = it->id;
            p.price = money::toUnits(a.priceOf.value(it->id));
            if (p.price)
                total = money::roundTo(total + *p.price * l.quantity, 4);
        }
        a.priced.append(p);
    }
    a.totalText = money::unitsText(total, 4);
}

// The order row, complete at once: nobody sees it before the commit, or
// (tables without transactions) before the hand-over.
QString insertOrderSql(Attempt &a)
{
    Connection &conn = a.conn;
    a.userInfoId = conn.quote(a.addr("user_info_id").toString());
    const qint64 cdate = kzo::unixLocalNow();
    const qint64 mdate = kzo::unixLocalNow();
    return QStringLiteral(
               "INSERT INTO jos_vm_orders (user_id, order_number, country_id, cdate, mdate, customer_note, "
               "order_status, order_currency, order_tax, order_tax_details, order_shipping, "
               "order_shipping_tax, coupon_discount, order_discount, user_info_id, ip_address, deliveryinstr, "
               "personalmsg, sendercomment, customerref, emailversturen, vendor_id, ship_method_id, "
               "order_total, order_subtotal) VALUES (")
        + QStringList{QString::number(a.req.userId),
                      QStringLiteral("REPLACE(UUID(), '-', '')"),
                      QString::number(a.req.region),
                      QString::number(cdate),
                      QString::number(mdate),
                      conn.quote(a.req.texts.customerNote),
                      QStringLiteral("'P'"),
                      QStringLiteral("'EUR'"),
                      QStringLiteral("0"),
                      QStringLiteral("'a:0:{}'"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      a.userInfoId,
                      QStringLiteral("'unknown'"),
                      conn.quote(deliveryInstruction(a.req.texts)),
                      conn.quote(a.req.texts.personalMessage),
                      conn.quote(a.req.texts.senderComment),
                      conn.quote(a.reference),
                      a.handOverAtOnce ? QStringLiteral("1") : QStringLiteral("0"),
                      QStringLiteral("1"),
                      QStringLiteral("''"),
                      a.totalText,
                      a.totalText}
              .join(QStringLiteral(", "))
        + QLatin1Char(')');
}

// What the second exchange wrote, as far as it ran: the stock taken, the
// warehouse's stock raised, the order row.
struct StockAndOrder
{
    int stock = -1, warehouse = -1, order = -1; // the statements' places, -1 when not sent
    QMap<int, qint64> take;
    QList<QPair<QString, qint64>> moved;

    void note(Attempt &a, const QList<kzo::db::StatementResult> &ran) const
    {
        const auto changed = [&](int i) { return i >= 0 && i < ran.size() ? ran.at(i).rowsAffected : 0; };
        if (changed(stock) > 0)
            a.stockTaken = take; // all of it; never part, by the statement's condition
        if (changed(warehouse) > 0)
            a.movedToWarehouse = moved;
        if (order >= 0 && order < ran.size()) {
            a.orderId = ran.at(order).lastInsertId.toInt();
            a.order = QString::number(a.orderId);
        }
    }
};

// The second exchange: the stock taken (and raised in the warehouse
// region), then the order row, complete at once. A stock statement that
// finds the stock or the warehouse rows changed meanwhile has changed
// nothing; the attempt is then taken back and repeated.
void takeStockAndInsertOrder(Attempt &a)
{
    StockAndOrder w;
    w.take = stockToTake(a);
    QStringList writes;
    if (!w.take.isEmpty()) {
        w.stock = int(writes.size());
        writes.append(takeStockSql(w.take));
    }
    if (a.warehouse) {
        w.moved = warehouseLines(a);
        if (!w.moved.isEmpty()) {
            w.warehouse = int(writes.size());
            writes.append(stockToWarehouseSql(a, w.moved));
        }
    }
    w.order = int(writes.size());
    writes.append(insertOrderSql(a));
    QList<kzo::db::StatementResult> ran;
    try {
        a.conn.batches().exec(writes, ran);
    } catch (const DbError &) {
        w.note(a, ran);
        throw;
    }
    w.note(a, ran);
    if (w.stock >= 0 && ran.at(w.stock).rowsAffected != w.take.size())
        throw DbError(QStringLiteral("The stock changed while the order was being written; nothing has been "
                                     "ordered."),
                      {}, ran.at(w.stock).rowsAffected == 0 ? kzo::db::RowsChangedMeanwhile : 0);
    if (w.warehouse >= 0 && ran.at(w.warehouse).rowsAffected != w.moved.size())
        throw DbError(QStringLiteral("The warehouse's product rows changed while the order was being written; "
                                     "nothing has been ordered."),
                      {}, ran.at(w.warehouse).rowsAffected == 0 ? kzo::db::RowsChangedMeanwhile : 0);
    if (a.orderId <= 0)
        throw DbError(QStringLiteral("The server gave the new order no number; nothing has been ordered."));
}

// The lines, in cart order, in one statement.
QString insertLinesSql(Attempt &a)
{
    Connection &conn = a.conn;
    QStringList rows;
    rows.reserve(a.lines.size());
    for (int i = 0; i < a.lines.size(); ++i) {
        const cart::Line &l = a.lines[i];
        const Priced &p = a.priced[i];
        const qint64 lineCdate = kzo::unixLocalNow();
        const qint64 lineMdate = kzo::unixLocalNow();
        rows.append(
            QLatin1Char('(')
            + QStringList{a.order, a.userInfoId, QStringLiteral("1"), conn.quote(l.sku), conn.quote(l.description),
                          QString::number(l.quantity), QStringLiteral("'EUR'"), QStringLiteral("'P'"),
                          QString::number(lineCdate), QString::number(lineMdate),
                          p.productId ? QString::number(*p.productId) : QStringLiteral("NULL"),
                          p.price ? money::unitsText(*p.price, money::Scale) : QStringLiteral("NULL"),
                          p.price ? money::unitsText(*p.price * l.quantity, money::Scale) : QStringLiteral("NULL")}
                  .join(QStringLiteral(", "))
            + QLatin1Char(')'));
    }
    return QStringLiteral("INSERT INTO jos_vm_order_item (order_id, user_info_id, vendor_id, order_item_sku, "
                          "order_item_name, product_quantity, order_item_currency, order_status, cdate, mdate, "
                          "product_id, product_item_price, product_final_price) VALUES ")
        + rows.join(QStringLiteral(", "));
}

// The history row.
QString insertHistorySql(Attempt &a)
{
    return QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                          "customer_notified, comments) VALUES (%1, 'P', %2, '0', 'Shopping App')")
        .arg(a.order, a.conn.literal(kzo::localNow()));
}

// The ship-to and bill-to rows.
QString insertAddressRowsSql(Attempt &a)
{
    Connection &conn = a.conn;
    QVariant company = a.addr("company");
    QVariant first = a.addr("first_name"), middle = a.addr("middle_name"), last = a.addr("last_name");
    if (company.toString().isEmpty()) {
        // The order's address copy keeps the company in 64 characters.
        company = contactCompany(first.toString(), middle.toString(), last.toString()).left(64);
        first = middle = last = QString(QLatin1String(""));
    }
    const QStringList columns{QStringLiteral("order_id"),      QStringLiteral("user_id"),
                              QStringLiteral("address_type"),  QStringLiteral("address_type_name"),
                              QStringLiteral("company"),       QStringLiteral("title"),
                              QStringLiteral("last_name"),     QStringLiteral("first_name"),
                              QStringLiteral("middle_name"),   QStringLiteral("address_1"),
                              QStringLiteral("address_2"),     QStringLiteral("city"),
                              QStringLiteral("zip"),           QStringLiteral("country"),
                              QStringLiteral("user_email"),    QStringLiteral("extra_field_1"),
                              QStringLiteral("phone_1"),       QStringLiteral("fax"),
                              QStringLiteral("phone_2"),       QStringLiteral("extra_field_2"),
                              QStringLiteral("extra_field_3"), QStringLiteral("extra_field_4"),
                              QStringLiteral("extra_field_5")};
    const kzo::db::TableInfo &table = conn.schema().tableInfo(QStringLiteral("jos_vm_order_user_info"));
    // A value as the column takes it: no NULL into a column that refuses one.
    const auto row = [&](const QVariantList &values) {
        QStringList out;
        for (int i = 0; i < values.size(); ++i) {
            const kzo::db::ColumnInfo *c = table.column(columns.at(i));
            const bool empty = !values[i].isValid() || values[i].isNull();
            out.append(empty && c && !c->nullable ? QStringLiteral("''") : conn.literal(values[i]));
        }
        return QLatin1Char('(') + out.join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    const QVariant user = a.req.userId;
    const QVariant none;
    const QVariant blank = QStringLiteral(" ");
    const QString shipTo = row({a.orderId,
                                user,
                                QStringLiteral("ST"),
                                none,
                                company,
                                a.addr("title"),
                                last,
                                first,
                                middle,
                                a.addr("address_1"),
                                a.addr("address_2"),
                                a.addr("city"),
                                a.addr("zip"),
                                a.addr("country"),
                                a.addr("user_email"),
                                a.addr("extra_field_1"),
                                a.addr("phone_1"),
                                a.addr("fax"),
                                none,
                                none,
                                none,
                                none,
                                none});
    const QString billTo = row({a.orderId,
                                user,
                                QStringLiteral("BT"),
                                a.bt("address_type_name"),
                                a.bt("company"),
                                a.bt("title"),
                                a.bt("last_name"),
                                a.bt("first_name"),
                                a.bt("middle_name"),
                                a.bt("address_1"),
                                a.bt("address_2"),
                                a.bt("city"),
                                a.bt("zip"),
                                a.bt("country"),
                                a.req.userEmail,
                                blank,
                                a.bt("phone_1"),
                                a.bt("fax"),
                                blank,
                                blank,
                                blank,
                                blank,
                                blank});
    return QStringLiteral("INSERT INTO jos_vm_order_user_info (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES ") + shipTo + QStringLiteral(", ") + billTo;
}

// A one-time address served this order only; the cart is empty once the
// order exists. `condition` is added to both statements.
QStringList cleanUpSql(const Attempt &a, const QString &condition)
{
    QStringList statements;
    if (a.addr("extra_field_5").toString() == QLatin1String("Y"))
        // Only a delivery address of a region is ever one-time: a sender
        // ('BT') or external-warehouse address (negative region) stays.
        statements.append(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = %1 AND extra_field_5 = 'Y' "
                                         "AND address_type = 'ST' AND country_id >= 0")
                              .arg(a.userInfoId)
                          + condition);
    statements.append(cart::emptyCartSql(a.req.userId) + condition);
    return statements;
}

// A typed text the order's column cannot hold, refused before anything is
// written, with the field named as the screen captions it.
QString refusedText(Connection &conn, const OrderRequest &req)
{
    const QString orders = QStringLiteral("jos_vm_orders");
    const struct
    {
        const char *column;
        QString text;
        const char *field;
    } fields[] = {
        {"customerref", req.texts.referenceShown ? req.texts.reference.trimmed() : QString(),
         "Ref / Documentnr Client"},
        {"customer_note", req.texts.customerNote, "Comment to Warehouse"},
        {"deliveryinstr", deliveryInstruction(req.texts), "Delivery Instruction"},
        {"sendercomment", req.texts.senderComment, "Comment from sender to end customer"},
        {"personalmsg", req.texts.personalMessage, "Content Compliments card"},
    };
    for (const auto &f : fields) {
        const QString why =
            kzo::db::refusal(conn, orders, QString::fromLatin1(f.column), f.text, QString::fromLatin1(f.field));
        if (!why.isEmpty())
            return why;
    }
    return {};
}

// The lines whose product row has no price, where the order line's price
// columns take no NULL: named before anything is written.
QString unpricedText(const Attempt &a)
{
    const kzo::db::TableInfo &items = a.conn.schema().tableInfo(QStringLiteral("jos_vm_order_item"));
    bool nullable = true;
    for (const char *c : {"product_item_price", "product_final_price"})
        if (const kzo::db::ColumnInfo *info = items.column(QString::fromLatin1(c)))
            nullable = nullable && info->nullable;
    if (nullable)
        return {};
    QStringList skus;
    for (const cart::Line &l : a.lines) {
        const auto it = a.rowOfSku.constFind(l.sku);
        if (it != a.rowOfSku.constEnd() && !money::toUnits(a.priceOf.value(it->id)))
            skus.append(l.sku);
    }
    if (skus.isEmpty())
        return {};
    return QStringLiteral("There is no price for %1 in this region, so the order cannot be stored. Nothing has been "
                          "ordered; please ask the shop administrator to add the price.")
        .arg(skus.join(QStringLiteral(", ")));
}

// The tables an order is written to.
const QStringList &writtenTables()
{
    static const QStringList tables{QStringLiteral("jos_vm_product"),         QStringLiteral("jos_vm_orders"),
                                    QStringLiteral("jos_vm_order_item"),      QStringLiteral("jos_vm_order_history"),
                                    QStringLiteral("jos_vm_order_user_info"), QStringLiteral("jos_vm_user_info"),
                                    QStringLiteral("jos_kzo_shoppingcart")};
    return tables;
}

// The third exchange: the lines, the history and address rows, the
// one-time address and the cart. Where the order row shows only at the
// commit, the commit ends it. Otherwise (tables without transactions) the
// order row becomes the order processor's by the hand-over in it, after
// its lines, history and addresses, and the one-time address and the cart
// go only once it is handed over; the named locks are given back last.
void writeRest(Attempt &a)
{
    QStringList writes{insertLinesSql(a), insertHistorySql(a), insertAddressRowsSql(a)};
    int handOver = -1;
    QString handedOver;
    if (!a.handOverAtOnce) {
        handOver = int(writes.size());
        writes << QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 1 WHERE order_id = ") + a.order
                + QStringLiteral(" AND emailversturen = 0")
               << QStringLiteral("SET @kzo_handed_over = ROW_COUNT()");
        handedOver = QStringLiteral(" AND @kzo_handed_over = 1");
    }
    writes << cleanUpSql(a, handedOver);
    const int release = a.locks ? int(writes.size()) : -1;
    if (a.locks)
        writes << a.locks->releaseSql();
    QList<kzo::db::StatementResult> ran;
    try {
        if (a.handOverAtOnce)
            a.transaction->commit(writes, {}, ran);
        else
            a.conn.batches().exec(writes, ran);
    } catch (const DbError &e) {
        if (release >= 0 && ran.size() > release)
            a.locks->released();
        if (handOver < 0 || ran.size() <= handOver || ran.at(handOver).rowsAffected != 1)
            throw;
        a.handedOver = true;
        throw e.withAddition(QStringLiteral("Order %1 has been placed and handed over, but the cart could not be "
                                            "emptied: please remove its lines before ordering again.")
                                 .arg(a.orderId));
    }
    if (release >= 0)
        a.locks->released();
    if (handOver >= 0 && ran.at(handOver).rowsAffected != 1)
        throw DbError(QStringLiteral("The new order %1 could not be handed over.").arg(a.orderId));
    a.handedOver = handOver >= 0;
}

// What a failed attempt takes back where the tables kept it: the order's
// rows by its id (only while it is not handed over), then the stock.
kzo::db::Compensation undoOf(Attempt &a)
{
    kzo::db::Compensation undo;
    undo.tables = writtenTables();
    undo.undo = [&a] {
        if (a.handedOver)
            return; // the order stands; the error says what failed after it
        Connection &c = a.conn;
        // In one exchange: the order's rows, then the warehouse's stock and
        // the region's stock given back; each part counts as undone once
        // its statements have run.
        QStringList statements;
        if (a.orderId > 0) {
            for (const char *t : {"jos_vm_order_user_info", "jos_vm_order_history", "jos_vm_order_item"})
                statements << QStringLiteral("DELETE FROM %1 WHERE order_id = %2").arg(QString::fromLatin1(t), a.order);
            statements
                << QStringLiteral("DELETE FROM jos_vm_orders WHERE order_id = %1 AND emailversturen = 0").arg(a.order);
        }
        const int orderDone = int(statements.size());
        if (c.schema().transactional({QStringLiteral("jos_vm_product")})) {
            a.stockTaken.clear();
            a.movedToWarehouse.clear();
        }
        if (!a.movedToWarehouse.isEmpty()) {
            const auto [amount, skus] = amountBySku(c, a.movedToWarehouse);
            statements << QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock - ") + amount
                    + QStringLiteral(" where product_sku in (") + skus + QStringLiteral(") and country_id = ")
                    + fmtInt(a.warehouse, 3);
        }
        const int warehouseDone = int(statements.size());
        if (!a.stockTaken.isEmpty())
            statements << QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock + ")
                    + amountByProduct(a.stockTaken, QStringLiteral("product_id"))
                    + QStringLiteral(" where product_id in (") + kzo::db::idList(a.stockTaken.keys())
                    + QLatin1Char(')');
        QList<kzo::db::StatementResult> ran;
        const auto undone = [&](qsizetype count) {
            if (count >= orderDone)
                a.orderId = 0;
            if (count >= warehouseDone)
                a.movedToWarehouse.clear();
            if (count >= statements.size())
                a.stockTaken.clear();
        };
        try {
            c.batches().exec(statements, ran);
        } catch (const DbError &) {
            undone(ran.size());
            throw;
        }
        undone(statements.size());
    };
    undo.whatIsLeft = [&a] {
        QStringList stock;
        for (auto it = a.stockTaken.constBegin(); it != a.stockTaken.constEnd(); ++it)
            for (const cart::Line &l : std::as_const(a.lines))
                if (a.rowOfSku.value(l.sku).id == it.key()) {
                    stock.append(QStringLiteral("%1 x %2").arg(it.value()).arg(l.sku));
                    break;
                }
        for (const auto &m : std::as_const(a.movedToWarehouse))
            stock.append(QStringLiteral("%1 x %2 added to the warehouse region").arg(m.second).arg(m.first));
        QString left;
        if (a.orderId > 0)
            left +=
                QStringLiteral("Order %1 was written in part and not handed to the order processor. ").arg(a.orderId);
        if (!stock.isEmpty())
            left += QStringLiteral("Stock taken and not given back: ") + stock.join(QStringLiteral(", "))
                + QStringLiteral(". ");
        return left + QStringLiteral("Please tell the shop administrator.");
    };
    return undo;
}

// The attempt's reads and writes, in four exchanges whatever the number of
// lines; returns the outcome, or throws.
Result writeOrder(Attempt &a)
{
    if (std::optional<Result> refusal = readCartAndAddresses(a))
        return *refusal;
    readProducts(a);
    const QList<stockcheck::Shortage> shortages = shortagesOf(a);
    if (!shortages.isEmpty()) {
        Result r;
        r.outcome = Outcome::Shortages;
        r.shortages = shortages;
        return r; // nothing written; the commit ends the locks
    }
    if (const QString why = unpricedText(a); !why.isEmpty())
        return refused(Outcome::Refused, why);
    if (std::optional<Result> mismatch = warehouseMismatch(a))
        return *mismatch;
    priceLines(a);

    takeStockAndInsertOrder(a);
    writeRest(a);

    Result r;
    r.outcome = Outcome::Placed;
    r.orderId = a.orderId;
    r.externalWarehouse = a.warehouse != 0;
    r.addressCompany = a.addressCompany;
    return r;
}

Result attemptOrder(Connection &conn, const OrderRequest &req)
{
    if (req.userInfoId.isEmpty())
        return refused(Outcome::NoAddress, noAddressText());
    if (const QString why = refusedText(conn, req); !why.isEmpty())
        return refused(Outcome::Refused, why);

    Attempt a(conn, req);
    a.handOverAtOnce = conn.schema().transactional({QStringLiteral("jos_vm_orders")});
    std::optional<kzo::db::NamedLocks> locks;
    if (!conn.schema().transactional(writtenTables())) {
        locks.emplace(conn, orderLockNames(req));
        a.locks = &*locks;
    }
    // The transaction opens with the first exchange's reads.
    return kzo::db::writeAllOrNothing(conn, undoOf(a), [&a](kzo::db::Transaction &t) {
        a.transaction = &t;
        return writeOrder(a);
    });
}

} // namespace

QString referenceNotUniqueText()
{
    return QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering.");
}

QString emptyCartText()
{
    return QStringLiteral("Your shopping cart is empty, so no order has been placed.");
}

QString noAddressText()
{
    return QStringLiteral("There is no delivery address for this order (it may have been deleted meanwhile). "
                          "Please choose a delivery address first.");
}

QString addressChangedText()
{
    return QStringLiteral("The delivery address was changed by someone else after it was shown here. The overview "
                          "now shows it as it is stored; nothing has been ordered. Please check the address and "
                          "press \"Ship order\" again.");
}

QString cartChangedText()
{
    return QStringLiteral("The shopping cart was changed elsewhere after it was shown here. The overview now shows "
                          "it as it is stored; nothing has been ordered. Please check it and press \"Ship order\" "
                          "again.");
}

QString warehouseChangedText(const QString &company)
{
    return QStringLiteral("The stock for ") + company + QStringLiteral(" has been changed immediately.");
}

QString processedText(int orderId)
{
    return QStringLiteral("This order has been processed, and can now be traced in the orders screen. The QOR Order "
                          "nr = ")
        + fmtInt(orderId, 7);
}

QString deliveryInstruction(const OrderTexts &texts)
{
    return texts.delivery1 + QLatin1Char('\r') + texts.delivery2 + QLatin1Char('\r') + texts.delivery3;
}

QString contactCompany(const QString &first, const QString &middle, const QString &last)
{
    return ((first + QLatin1Char(' ') + middle).trimmed() + QLatin1Char(' ') + last).trimmed();
}

Result placeOrder(Connection &conn, const OrderRequest &request)
{
    return kzo::db::runRetryingOnLockConflict(
        conn, [&] { return attemptOrder(conn, request); }, MaxAttempts);
}

Result placeOrderWithCorrections(Connection &conn, const OrderRequest &request, const ShortageHandler &ask,
                                 const std::function<void()> &corrected)
{
    OrderRequest current = request;
    for (;;) {
        Result r = placeOrder(conn, current);
        if (r.outcome != Outcome::Shortages)
            return r;
        const int answer = ask ? ask(r.shortages) : stockcheck::Cancel;
        if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable) {
            Result cancelled;
            cancelled.outcome = Outcome::Cancelled;
            cancelled.shortages = r.shortages;
            return cancelled;
        }
        // The user's choice is a change of the cart like any other; the
        // next attempt checks the corrected cart against the stock again.
        cart::applyAnswerToCart(conn, current.userId, r.shortages, answer);
        current.shownCart = correctedLines(current.shownCart, r.shortages, answer);
        if (corrected)
            corrected();
    }
}

} // namespace checkout
