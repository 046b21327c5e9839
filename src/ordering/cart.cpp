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

QString emptyCartSql(const QString &userId)
{
    return QStringLiteral("DELETE FROM jos_kzo_shoppingcart where user_id = ") + userId;
}

} // namespace

QString firstPriceSql(const QString &productId)
{
    return QStringLiteral("(select pp.product_price from jos_vm_product_price pp where pp.product_id = ") + productId
        + QStringLiteral(" order by pp.product_price_id limit 1)");
}

void addToCart(Connection &conn, int userId, const QString &sku, const QString &description, qint64 quantity,
               const QVariant &price)
{
    const QString n = QString::number(quantity);
    const QString p = decimalLiteral(price);
    // line_price first: it reads the stored quantity whichever way the server
    // orders the assignments.
    conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, "
                                "line_price) VALUES (%1, %2, %3, %4, %5, %4 * %5) ON DUPLICATE KEY UPDATE "
                                "line_price = %6, quantity = quantity + %4")
                     .arg(QString::number(userId), conn.quote(sku), conn.quote(description.left(64)), n, p,
                          linePrice(QStringLiteral("(quantity + %1)").arg(n))));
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
    return emptyCartSql(kzo::db::fmtInt(userId, 6));
}

void emptyCart(Connection &conn, int userId)
{
    conn.execute(emptyCartSql(kzo::db::fmtExp(userId)));
}

QList<Line> lockLines(Connection &conn, int userId)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, description, quantity FROM jos_kzo_shoppingcart "
                                           "WHERE user_id = %1 ORDER BY sku FOR UPDATE")
                                .arg(userId));
    QList<Line> lines;
    while (q.next())
        lines.append(Line{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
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
    for (const stockcheck::Shortage &s : shortages) {
        const qint64 left = stockcheck::quantityAfterAnswer(s, answer);
        if (left < 1)
            conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku = ").arg(userId)
                         + conn.quote(s.sku));
        else
            setCartQuantity(conn, userId, s.sku, left);
    }
}

} // namespace cart
