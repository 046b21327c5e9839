#include "ordering/cart.h"

#include "db/connection.h"
#include "db/sqltext.h"

#include <QRegularExpression>
#include <QSqlQuery>

using kzo::db::Connection;

namespace cart {

namespace {

// A decimal as an SQL number: the price as read (text at full precision) when
// it is one, 0 otherwise.
QString decimalLiteral(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("0");
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,20}(\\.\\d{1,20})?$"));
    const QString text = v.toString().trimmed();
    if (number.match(text).hasMatch())
        return text;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'f', 5) : QStringLiteral("0");
}

// line_price for a quantity given as an SQL expression.
QString linePrice(const QString &quantity)
{
    return quantity + QStringLiteral(" * item_price");
}

QString deleteCartSql(const QString &userId)
{
    return QStringLiteral("DELETE FROM jos_kzo_shoppingcart where user_id = ") + userId;
}

// The cart statements of answer 1 or 4.
void correct(Connection &conn, int userId, const QList<stockcheck::Shortage> &shortages, int answer)
{
    for (const stockcheck::Shortage &s : shortages) {
        const qint64 left = stockcheck::quantityAfterAnswer(s, answer);
        if (left < 1)
            conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku = ").arg(userId)
                         + conn.quote(s.sku));
        else
            setCartQuantity(conn, userId, s.sku, left);
    }
}

} // namespace

QString firstPriceSql(const QString &productId)
{
    return QStringLiteral("(select pp.product_price from jos_vm_product_price pp where pp.product_id = ") + productId
        + QStringLiteral(" order by pp.product_price_id limit 1)");
}

bool addToCart(Connection &conn, int userId, const QString &sku, const QString &description, qint64 quantity,
               const QVariant &price)
{
    const QString n = QString::number(quantity);
    const QString p = decimalLiteral(price);
    const QString user = QString::number(userId);
    const QString s = conn.quote(sku);
    const QString d = conn.quote(description.left(64));
    const QString added = linePrice(QStringLiteral("(quantity + %1)").arg(n));
    const kzo::db::TableInfo &table = conn.tableInfo(QStringLiteral("jos_kzo_shoppingcart"));
    const bool keyed = table.primaryKey.size() == 2 && table.primaryKey.contains(QStringLiteral("user_id"))
        && table.primaryKey.contains(QStringLiteral("sku"));
    if (keyed) {
        // line_price first: it reads the stored quantity whichever way the
        // server orders the assignments. One row changed: a new line.
        return conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                                           "item_price, line_price) VALUES (%1, %2, %3, %4, %5, %4 * %5) ON DUPLICATE "
                                           "KEY UPDATE line_price = %6, quantity = quantity + %4")
                                .arg(user, s, d, n, p, added))
            == 1;
    }
    // A shop's cart table without the (user, SKU) key: add to the stored line,
    // else insert one only while none exists, in one statement (a table
    // without row locks is locked for it as a whole). A program that made the
    // line in between is seen by the next round.
    for (int round = 0; round < 3; ++round) {
        if (conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET line_price = %1, quantity = quantity + %2 "
                                        "WHERE user_id = %3 AND sku = %4 LIMIT 1")
                             .arg(added, n, user, s))
            > 0)
            return false;
        if (conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                                        "item_price, line_price) SELECT %1, %2, %3, %4, %5, %4 * %5 FROM DUAL WHERE NOT "
                                        "EXISTS (SELECT 1 FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku = %2)")
                             .arg(user, s, d, n, p))
            == 1)
            return true;
    }
    throw kzo::db::DbError(QStringLiteral("The cart line of %1 could not be written; please try again.").arg(sku));
}

void takeFromCart(Connection &conn, int userId, const QString &sku, qint64 quantity, bool wasNew)
{
    const QString where = QStringLiteral(" WHERE user_id = %1 AND sku = ").arg(userId) + conn.quote(sku);
    if (wasNew)
        conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart") + where);
    else
        conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET line_price = %1, quantity = quantity - %2")
                         .arg(linePrice(QStringLiteral("(quantity - %1)").arg(quantity)))
                         .arg(quantity)
                     + where + QStringLiteral(" LIMIT 1"));
}

void setCartQuantity(Connection &conn, int userId, const QString &sku, qint64 quantity)
{
    conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = %1, line_price = %2 "
                                "WHERE user_id = %3 AND sku = ")
                     .arg(quantity)
                     .arg(linePrice(QString::number(quantity)))
                     .arg(userId)
                 + conn.quote(sku));
}

QString emptyCartStatement(int userId)
{
    return deleteCartSql(kzo::db::fmtInt(userId, 6));
}

QString emptyCartSql(int userId)
{
    return deleteCartSql(kzo::db::fmtExp(userId));
}

void emptyCart(Connection &conn, int userId)
{
    conn.execute(emptyCartSql(userId));
}

QString lockLinesSql(int userId)
{
    return QStringLiteral("SELECT sku, description, quantity FROM jos_kzo_shoppingcart WHERE user_id = %1 "
                          "ORDER BY sku FOR UPDATE")
        .arg(userId);
}

QList<Line> linesOf(const kzo::db::StatementResult &result)
{
    QList<Line> lines;
    for (const QVariantList &row : result.rows)
        lines.append(Line{row.value(0).toString(), row.value(1).toString(), row.value(2).toLongLong()});
    return lines;
}

QList<stockcheck::Request> cartRequests(Connection &conn, int userId, int region)
{
    // The SKU is compared exactly (letter case counts), as a located row would be.
    const QString sql =
        QStringLiteral("SELECT c.sku, c.quantity, c.description, "
                       "(SELECT p.product_in_stock FROM jos_vm_product p WHERE p.product_sku = c.sku "
                       "AND BINARY p.product_sku = c.sku AND p.country_id = %1 AND p.product_publish = 'Y' "
                       "AND p.active = true ORDER BY p.product_id LIMIT 1) AS available "
                       "FROM jos_kzo_shoppingcart c WHERE c.user_id = %2 ORDER BY c.sku")
            .arg(region)
            .arg(userId);
    QSqlQuery q = conn.exec(sql);
    QList<stockcheck::Request> lines;
    while (q.next())
        lines.append(stockcheck::Request{q.value(0).toString(), q.value(1).toLongLong(),
                                         q.value(3).isNull() ? 0 : q.value(3).toLongLong(), q.value(2).toString()});
    return lines;
}

void applyAnswerToCart(Connection &conn, int userId, const QList<stockcheck::Shortage> &shortages, int answer)
{
    if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable)
        return;
    // Where the cart table keeps each statement, the lines as they were are
    // read first, so that a failure half-way can put them back.
    QList<StoredLine> before;
    Connection::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_shoppingcart")};
    if (!conn.transactional(undo.tables) && !shortages.isEmpty()) {
        QStringList skus;
        for (const stockcheck::Shortage &s : shortages)
            skus.append(s.sku);
        before = readLines(conn, userId, skus);
    }
    undo.undo = [&] { restoreLines(conn, userId, before); };
    undo.whatIsLeft = [] { return QStringLiteral("The cart may have been corrected in part; please check it."); };
    conn.allOrNothing([&] { correct(conn, userId, shortages, answer); }, undo);
}

QList<StoredLine> readLines(Connection &conn, int userId, const QStringList &skus)
{
    QStringList quoted;
    for (const QString &s : skus)
        quoted.append(conn.quote(s));
    QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, description, quantity, item_price, line_price FROM "
                                           "jos_kzo_shoppingcart WHERE user_id = %1")
                                .arg(userId)
                            + (quoted.isEmpty() ? QString()
                                                : QStringLiteral(" AND sku IN (%1)").arg(quoted.join(QStringLiteral(", ")))));
    QList<StoredLine> lines;
    while (q.next())
        lines.append(StoredLine{q.value(0).toString(), q.value(1), q.value(2).toLongLong(), q.value(3), q.value(4)});
    return lines;
}

void restoreLines(Connection &conn, int userId, const QList<StoredLine> &lines)
{
    if (lines.isEmpty())
        return;
    QStringList skus;
    for (const StoredLine &l : lines)
        skus.append(l.sku);
    QHash<QString, qint64> present; // SKU -> quantity now
    for (const StoredLine &l : readLines(conn, userId, skus))
        present.insert(l.sku, l.quantity);
    QStringList missing;
    for (const StoredLine &l : lines) {
        if (!present.contains(l.sku))
            missing.append(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                               .arg(QString::number(userId), conn.quote(l.sku), conn.literal(l.description),
                                    QString::number(l.quantity), decimalLiteral(l.itemPrice),
                                    decimalLiteral(l.linePrice)));
        else if (present.value(l.sku) != l.quantity)
            setCartQuantity(conn, userId, l.sku, l.quantity);
    }
    if (!missing.isEmpty())
        conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, "
                                    "line_price) VALUES ")
                     + missing.join(QStringLiteral(", ")));
}

} // namespace cart
