#include "ordering/orderwriter.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/sqltext.h"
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

// The stock statement found a line's stock taken meanwhile (tables without
// row locks): nothing was changed, and the next attempt reads the stock anew.
constexpr int StockChangedCode = -1213;

bool isLockConflict(const DbError &e)
{
    return e.nativeCode() == 1213 || e.nativeCode() == 1205 || e.nativeCode() == StockChangedCode;
}

struct ProductRow
{
    int id = 0;
    QString sku;
    int region = 0;
    qint64 stock = 0;
    bool sellable = false; // published and active
};

// A line's product row and price, when the region has them.
struct Priced
{
    std::optional<int> productId;
    std::optional<Units> price;
};

using Row = QHash<QString, QVariant>; // field name in lower case -> value

// What one attempt has read and written so far; the steps below fill it in order.
struct Attempt
{
    Attempt(Connection &c, const OrderRequest &r) : conn(c), req(r) {}

    Connection &conn;
    const OrderRequest &req;
    QList<cart::Line> lines;
    QString reference;
    Row address; // the delivery address
    Row sender;  // the user's own (bill-to) address, or empty
    int warehouse = 0;
    QString addressCompany;
    QHash<QString, ProductRow> rowOfSku;
    QHash<int, QVariant> priceOf;
    QList<Priced> priced;
    QString totalText;
    QString userInfoId; // quoted
    int orderId = 0;
    QString order; // orderId as text

    // Where the tables keep each statement at once (MyISAM), the order is
    // written invisible to the order processor and handed over last; a
    // failure takes back by statements what was written.
    bool handOverAtOnce = true;  // the order row shows only at the commit
    QMap<int, qint64> stockTaken; // product_id -> quantity, once taken
    QList<QPair<QString, qint64>> movedToWarehouse; // SKU, quantity: warehouse stock raised
    bool handedOver = false;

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

Row rowOf(const QSqlQuery &q)
{
    Row row;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toLower(), q.value(i));
    return row;
}

// The reference, compared exactly, with a locking read so that two orders
// with the same reference cannot both pass.
bool referenceTaken(Attempt &a)
{
    a.reference = a.req.texts.referenceShown ? a.req.texts.reference.trimmed() : QString();
    if (a.reference.isEmpty())
        return false;
    const QString ref = a.conn.quote(a.reference);
    QSqlQuery q = a.conn.exec(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE country_id = %1 "
                                             "AND customerref = %2 AND BINARY customerref = %2 LIMIT 1 FOR UPDATE")
                                  .arg(a.req.region)
                                  .arg(ref));
    return q.next();
}

// The delivery address, locked (a one-time address is deleted at the end),
// and the sender's own bill-to address: the first, or none. False when the
// delivery address no longer exists.
bool readAddresses(Attempt &a)
{
    {
        QSqlQuery q = a.conn.exec(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = %1 FOR UPDATE")
                                      .arg(a.conn.quote(a.req.userInfoId)));
        if (!q.next())
            return false;
        a.address = rowOf(q);
    }
    const int addressRegion = a.addr("country_id").toInt();
    a.warehouse = addressRegion < 0 ? -addressRegion : 0;
    a.addressCompany = a.addr("company").toString();

    QSqlQuery q = a.conn.exec(QStringLiteral("select * from jos_vm_user_info where address_type = 'BT' and user_id = ")
                              + fmtInt(a.req.userId, 6));
    if (q.next())
        a.sender = rowOf(q);
    return true;
}

// The product rows of the cart's SKUs in the region (and the warehouse
// region), locked in product_id order. Per line the region's published,
// active row of exactly that SKU with the lowest product_id: the row the
// stock is taken from and the line names.
void lockProducts(Attempt &a)
{
    QStringList skus;
    for (const cart::Line &l : a.lines)
        skus.append(l.sku);
    const QString regions = a.warehouse ? QStringLiteral("%1, %2").arg(a.req.region).arg(a.warehouse)
                                        : QString::number(a.req.region);
    QSqlQuery q = a.conn.exec(QStringLiteral("SELECT product_id, product_sku, country_id, product_in_stock, "
                                             "product_publish, active FROM jos_vm_product "
                                             "WHERE country_id IN (%1) AND product_sku IN (%2) "
                                             "ORDER BY product_id FOR UPDATE")
                                  .arg(regions, sqlList(a.conn, skus)));
    while (q.next()) {
        const ProductRow p{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toLongLong(),
                           q.value(4).toString() == QLatin1String("Y") && q.value(5).toInt() != 0};
        if (p.region == a.req.region && p.sellable && !a.rowOfSku.contains(p.sku))
            a.rowOfSku.insert(p.sku, p);
    }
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

// The current prices of the rows found: the first price row of each.
void readPrices(Attempt &a)
{
    if (a.rowOfSku.isEmpty())
        return;
    QStringList ids;
    for (const ProductRow &p : std::as_const(a.rowOfSku))
        ids.append(QString::number(p.id));
    QSqlQuery q = a.conn.exec(QStringLiteral("SELECT p.product_id, %1 FROM jos_vm_product p WHERE p.product_id IN (%2)")
                                  .arg(cart::firstPriceSql(QStringLiteral("p.product_id")),
                                       ids.join(QStringLiteral(", "))));
    while (q.next())
        a.priceOf.insert(q.value(0).toInt(), q.value(1));
}

// Stock: lowered in the region, in one statement for all lines, on the rows
// checked above; it must change each of them, never below zero.
void takeStock(Attempt &a)
{
    QMap<int, qint64> take; // product_id -> quantity, in product_id order
    for (const cart::Line &l : a.lines) {
        const auto it = a.rowOfSku.constFind(l.sku);
        if (it != a.rowOfSku.constEnd() && l.quantity > 0)
            take[it->id] += l.quantity;
    }
    if (take.isEmpty())
        return;
    QString amount = QStringLiteral("case product_id");
    QStringList ids;
    for (auto it = take.constBegin(); it != take.constEnd(); ++it) {
        amount += QStringLiteral(" when %1 then ").arg(it.key()) + fmtInt(it.value(), 6);
        ids.append(QString::number(it.key()));
    }
    amount += QStringLiteral(" end");
    // All rows or none: the rows are changed only when every one of them
    // still has the stock, counted in the same statement. A table without
    // row locks (MyISAM) is locked for the statement as a whole, so a
    // racing checkout cannot take one product and leave the other.
    const QString idList = ids.join(QStringLiteral(", "));
    const qint64 changed = a.conn.execute(
        QStringLiteral("update jos_vm_product p join (select count(*) as n from jos_vm_product where product_id in (")
        + idList + QStringLiteral(") and product_in_stock >= ") + amount
        + QStringLiteral(") enough on enough.n = %1 set p.product_in_stock = p.product_in_stock - ").arg(take.size())
        + QString(amount).replace(QLatin1String("case product_id"), QLatin1String("case p.product_id"))
        + QStringLiteral(" where p.product_id in (") + idList + QLatin1Char(')'));
    if (changed != 0)
        a.stockTaken = take; // all of it; never part, by the statement's condition
    if (changed != take.size())
        throw DbError(QStringLiteral("The stock changed while the order was being written; nothing has been "
                                     "ordered."),
                      {}, changed == 0 ? StockChangedCode : 0);
}

// For an external warehouse the stock goes up in its region, line by line:
// each statement must change exactly the warehouse's one row. Returns the
// refusal when one does not.
std::optional<Result> stockToWarehouse(Attempt &a)
{
    if (!a.warehouse)
        return std::nullopt;
    for (const cart::Line &l : a.lines) {
        const qint64 changed = a.conn.execute(
            QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock + ") + fmtInt(l.quantity, 6)
            + QStringLiteral(" where product_sku = ") + a.conn.quote(l.sku) + QStringLiteral(" and country_id = ")
            + fmtInt(a.warehouse, 3));
        if (changed > 0)
            a.movedToWarehouse.append({l.sku, l.quantity * changed});
        if (changed != 1)
            return refused(Outcome::WarehouseMismatch,
                           QStringLiteral("The stock of %1 cannot be moved to %2: the warehouse region has %3 "
                                          "product rows for it instead of one. Nothing has been ordered.")
                               .arg(l.sku, a.addressCompany)
                               .arg(changed));
    }
    return std::nullopt;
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
void insertOrder(Attempt &a)
{
    Connection &conn = a.conn;
    a.userInfoId = conn.quote(a.addr("user_info_id").toString());
    const qint64 cdate = kzo::unixLocalNow();
    const qint64 mdate = kzo::unixLocalNow();
    QSqlQuery insert = conn.exec(
        QStringLiteral("INSERT INTO jos_vm_orders (user_id, order_number, country_id, cdate, mdate, customer_note, "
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
        + QLatin1Char(')'));
    a.orderId = insert.lastInsertId().toInt();
    if (a.orderId <= 0)
        throw DbError(QStringLiteral("The server gave the new order no number; nothing has been ordered."));
    a.order = QString::number(a.orderId);
}

// The lines, in cart order, in one statement.
void insertLines(Attempt &a)
{
    Connection &conn = a.conn;
    QStringList rows;
    rows.reserve(a.lines.size());
    for (int i = 0; i < a.lines.size(); ++i) {
        const cart::Line &l = a.lines[i];
        const Priced &p = a.priced[i];
        const qint64 lineCdate = kzo::unixLocalNow();
        const qint64 lineMdate = kzo::unixLocalNow();
        rows.append(QLatin1Char('(')
                    + QStringList{a.order, a.userInfoId, QStringLiteral("1"), conn.quote(l.sku),
                                  conn.quote(l.description), QString::number(l.quantity), QStringLiteral("'EUR'"),
                                  QStringLiteral("'P'"), QString::number(lineCdate), QString::number(lineMdate),
                                  p.productId ? QString::number(*p.productId) : QStringLiteral("NULL"),
                                  p.price ? money::unitsText(*p.price, money::Scale) : QStringLiteral("NULL"),
                                  p.price ? money::unitsText(*p.price * l.quantity, money::Scale)
                                          : QStringLiteral("NULL")}
                          .join(QStringLiteral(", "))
                    + QLatin1Char(')'));
    }
    conn.execute(QStringLiteral("INSERT INTO jos_vm_order_item (order_id, user_info_id, vendor_id, order_item_sku, "
                                "order_item_name, product_quantity, order_item_currency, order_status, cdate, mdate, "
                                "product_id, product_item_price, product_final_price) VALUES ")
                 + rows.join(QStringLiteral(", ")));
}

// The history row.
void insertHistory(Attempt &a)
{
    a.conn.execute(QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                                  "customer_notified, comments) VALUES (%1, 'P', %2, '0', 'Shopping App')")
                       .arg(a.order, a.conn.literal(kzo::localNow())));
}

// The ship-to and bill-to rows.
void insertAddressRows(Attempt &a)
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
    const kzo::db::TableInfo &table = conn.tableInfo(QStringLiteral("jos_vm_order_user_info"));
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
    const QString shipTo = row({a.orderId, user, QStringLiteral("ST"), none, company, a.addr("title"), last, first,
                                middle, a.addr("address_1"), a.addr("address_2"), a.addr("city"), a.addr("zip"),
                                a.addr("country"), a.addr("user_email"), a.addr("extra_field_1"), a.addr("phone_1"),
                                a.addr("fax"), none, none, none, none, none});
    const QString billTo =
        row({a.orderId, user, QStringLiteral("BT"), a.bt("address_type_name"), a.bt("company"), a.bt("title"),
             a.bt("last_name"), a.bt("first_name"), a.bt("middle_name"), a.bt("address_1"), a.bt("address_2"),
             a.bt("city"), a.bt("zip"), a.bt("country"), a.req.userEmail, blank, a.bt("phone_1"), a.bt("fax"), blank,
             blank, blank, blank, blank});
    conn.execute(QStringLiteral("INSERT INTO jos_vm_order_user_info (") + columns.join(QStringLiteral(", "))
                 + QStringLiteral(") VALUES ") + shipTo + QStringLiteral(", ") + billTo);
}

// A one-time address served this order only; the cart is empty once the
// order exists.
void cleanUp(Attempt &a)
{
    if (a.addr("extra_field_5").toString() == QLatin1String("Y"))
        // Only a delivery address of a region is ever one-time: a sender
        // ('BT') or external-warehouse address (negative region) stays.
        a.conn.execute(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = %1 AND extra_field_5 = 'Y' "
                                      "AND address_type = 'ST' AND country_id >= 0")
                           .arg(a.userInfoId));
    cart::emptyCart(a.conn, a.req.userId);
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
        {"customerref", req.texts.referenceShown ? req.texts.reference.trimmed() : QString(), "Ref / Documentnr Client"},
        {"customer_note", req.texts.customerNote, "Comment to Warehouse"},
        {"deliveryinstr", deliveryInstruction(req.texts), "Delivery Instruction"},
        {"sendercomment", req.texts.senderComment, "Comment from sender to end customer"},
        {"personalmsg", req.texts.personalMessage, "Content Compliments card"},
    };
    for (const auto &f : fields) {
        const QString why =
            conn.refusal(orders, QString::fromLatin1(f.column), f.text, QString::fromLatin1(f.field));
        if (!why.isEmpty())
            return why;
    }
    return {};
}

// The lines whose product row has no price, where the order line's price
// columns take no NULL: named before anything is written.
QString unpricedText(const Attempt &a)
{
    const kzo::db::TableInfo &items = a.conn.tableInfo(QStringLiteral("jos_vm_order_item"));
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

// Tables without row locks (MyISAM): the user's cart, and a typed
// reference in the region, are claimed by named locks for the attempt, so
// that a second checkout of the same cart waits and then finds it empty,
// and two orders with one reference cannot both pass.
class NamedLocks
{
public:
    NamedLocks(Connection &c, const OrderRequest &req) : m_c(c)
    {
        m_names.append(QStringLiteral("CONCAT('kzo.cart.', MD5(DATABASE()), '.', %1)").arg(req.userId));
        const QString ref = req.texts.referenceShown ? req.texts.reference.trimmed() : QString();
        if (!ref.isEmpty())
            m_names.append(QStringLiteral("CONCAT('kzo.ref.', MD5(DATABASE()), '.', %1)").arg(req.region));
        QStringList get;
        for (const QString &n : std::as_const(m_names))
            get.append(QStringLiteral("GET_LOCK(%1, 30)").arg(n));
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT ") + get.join(QStringLiteral(", ")));
        q.next();
        for (int i = 0; i < m_names.size(); ++i)
            if (q.value(i).toInt() != 1) {
                release();
                throw DbError(QStringLiteral("Another checkout of this cart is still running; please try again in a "
                                             "moment. Nothing has been ordered."));
            }
    }
    ~NamedLocks() { release(); }
    NamedLocks(const NamedLocks &) = delete;
    NamedLocks &operator=(const NamedLocks &) = delete;

private:
    void release()
    {
        if (m_names.isEmpty())
            return;
        QStringList rel;
        for (const QString &n : std::as_const(m_names))
            rel.append(QStringLiteral("RELEASE_LOCK(%1)").arg(n));
        m_names.clear();
        try {
            m_c.exec(QStringLiteral("DO ") + rel.join(QStringLiteral(", ")));
        } catch (const DbError &) {
            // A broken connection has released them already.
        }
    }
    Connection &m_c;
    QStringList m_names;
};

// A refusal found after something was written: thrown, so that the
// transaction rolls back (and the undo runs), then returned as the result.
struct Refusal : DbError
{
    explicit Refusal(const Result &r) : DbError(r.message), result(r) {}
    Result result;
};

// The tables an order is written to.
const QStringList &writtenTables()
{
    static const QStringList tables{QStringLiteral("jos_vm_product"),         QStringLiteral("jos_vm_orders"),
                                    QStringLiteral("jos_vm_order_item"),      QStringLiteral("jos_vm_order_history"),
                                    QStringLiteral("jos_vm_order_user_info"), QStringLiteral("jos_vm_user_info"),
                                    QStringLiteral("jos_kzo_shoppingcart")};
    return tables;
}

// The order becomes the order processor's by its last statement.
void handOver(Attempt &a)
{
    if (a.handOverAtOnce)
        return;
    if (a.conn.execute(QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 1 WHERE order_id = ") + a.order
                       + QStringLiteral(" AND emailversturen = 0"))
        != 1)
        throw DbError(QStringLiteral("The new order %1 could not be handed over.").arg(a.orderId));
    a.handedOver = true;
}

// What a failed attempt takes back where the tables kept it: the order's
// rows by its id (only while it is not handed over), then the stock.
Connection::Compensation undoOf(Attempt &a)
{
    Connection::Compensation undo;
    undo.tables = writtenTables();
    undo.undo = [&a] {
        if (a.handedOver)
            return; // the order stands; the error says what failed after it
        Connection &c = a.conn;
        if (a.orderId > 0) {
            for (const char *t : {"jos_vm_order_user_info", "jos_vm_order_history", "jos_vm_order_item"})
                c.execute(QStringLiteral("DELETE FROM %1 WHERE order_id = %2").arg(QString::fromLatin1(t), a.order));
            c.execute(QStringLiteral("DELETE FROM jos_vm_orders WHERE order_id = %1 AND emailversturen = 0")
                          .arg(a.order));
            a.orderId = 0;
        }
        if (c.transactional({QStringLiteral("jos_vm_product")})) {
            a.stockTaken.clear();
            a.movedToWarehouse.clear();
            return;
        }
        while (!a.movedToWarehouse.isEmpty()) {
            const auto &m = a.movedToWarehouse.last();
            c.execute(QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock - ")
                      + fmtInt(m.second, 6) + QStringLiteral(" where product_sku = ") + c.quote(m.first)
                      + QStringLiteral(" and country_id = ") + fmtInt(a.warehouse, 3));
            a.movedToWarehouse.removeLast();
        }
        if (!a.stockTaken.isEmpty()) {
            QString amount = QStringLiteral("case product_id");
            QStringList ids;
            for (auto it = a.stockTaken.constBegin(); it != a.stockTaken.constEnd(); ++it) {
                amount += QStringLiteral(" when %1 then ").arg(it.key()) + fmtInt(it.value(), 6);
                ids.append(QString::number(it.key()));
            }
            c.execute(QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock + ") + amount
                      + QStringLiteral(" end where product_id in (") + ids.join(QStringLiteral(", "))
                      + QLatin1Char(')'));
            a.stockTaken.clear();
        }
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
            left += QStringLiteral("Order %1 was written in part and not handed to the order processor. ")
                        .arg(a.orderId);
        if (!stock.isEmpty())
            left += QStringLiteral("Stock taken and not given back: ") + stock.join(QStringLiteral(", "))
                + QStringLiteral(". ");
        return left + QStringLiteral("Please tell the shop administrator.");
    };
    return undo;
}

// The attempt's reads and writes; returns the outcome, or throws (a
// Refusal for a refusal found after the first write).
Result writeOrder(Attempt &a)
{
    Connection &conn = a.conn;
    const OrderRequest &req = a.req;
    a.lines = cart::lockLines(conn, req.userId);
    if (a.lines.isEmpty())
        return refused(Outcome::EmptyCart, emptyCartText());
    if (referenceTaken(a))
        return refused(Outcome::ReferenceNotUnique, referenceNotUniqueText());
    if (!readAddresses(a))
        return refused(Outcome::NoAddress, noAddressText());

    lockProducts(a);
    const QList<stockcheck::Shortage> shortages = shortagesOf(a);
    if (!shortages.isEmpty()) {
        Result r;
        r.outcome = Outcome::Shortages;
        r.shortages = shortages;
        return r; // nothing written; the commit ends the locks
    }
    readPrices(a);
    if (const QString why = unpricedText(a); !why.isEmpty())
        return refused(Outcome::Refused, why);
    takeStock(a);
    if (std::optional<Result> mismatch = stockToWarehouse(a))
        throw Refusal(*mismatch);
    priceLines(a);

    insertOrder(a);
    insertLines(a);
    insertHistory(a);
    insertAddressRows(a);
    handOver(a);
    try {
        cleanUp(a);
    } catch (const DbError &e) {
        if (!a.handedOver)
            throw;
        throw DbError(e.message() + QStringLiteral("\r\rOrder %1 has been placed and handed over, but the cart could "
                                                   "not be emptied: please remove its lines before ordering again.")
                                        .arg(a.orderId),
                      e.sql(), e.nativeCode());
    }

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
    a.handOverAtOnce = conn.transactional({QStringLiteral("jos_vm_orders")});
    std::optional<NamedLocks> locks;
    if (!conn.transactional(writtenTables()))
        locks.emplace(conn, req);
    try {
        return conn.allOrNothing([&a] { return writeOrder(a); }, undoOf(a));
    } catch (const Refusal &r) {
        return r.result;
    }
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
    for (int attempt = 1;; ++attempt) {
        try {
            return attemptOrder(conn, request);
        } catch (const DbError &e) {
            if (!isLockConflict(e) || attempt >= MaxAttempts)
                throw;
        }
    }
}

Result checkOut(Connection &conn, const OrderRequest &request, const ShortageHandler &ask,
                const std::function<void()> &corrected)
{
    for (;;) {
        Result r = placeOrder(conn, request);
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
        cart::applyAnswerToCart(conn, request.userId, r.shortages, answer);
        if (corrected)
            corrected();
    }
}

} // namespace checkout
