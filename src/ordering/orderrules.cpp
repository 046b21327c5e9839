#include "ordering/orderrules.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "platform/installation.h"

#include <QSqlQuery>
#include <QStringList>

using kzo::db::Connection;
using kzo::db::DbError;
using kzo::db::fmtInt;

namespace orderactions {

bool isStaff(const QString &role)
{
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("QOR Management")
        || role == QLatin1String("QOR Employee");
}

std::optional<bool> shipCancelVisible(const QString &role, const QString &edition, const QString &orderStatus,
                                      int countryId)
{
    if (role == QLatin1String("Shopper") || role == QLatin1String("Viewer") || role == QLatin1String("Limited Shopper"))
        return std::nullopt;
    if (orderStatus != QLatin1String("P"))
        return false;
    static const QList<int> externalWarehouseRegions{2, 4, 6, 11, 12, 18};
    if (edition.left(10) == QLatin1String("broltoshop") && externalWarehouseRegions.contains(countryId))
        return true;
    return role == QLatin1String("Shop Administrator");
}

QString shippingComment(const QString &shippingText, const QString &extraComment)
{
    const QString s = shippingText.trimmed().isEmpty() ? QStringLiteral("Not available") : shippingText;
    const QString k =
        extraComment.trimmed().isEmpty() ? extraComment : QStringLiteral("Extra comment :\r") + extraComment;
    return QStringLiteral("Order shipped from external warehouse\rShipping Information :\r") + s + QLatin1Char('\r')
        + k;
}

void checkShippingTexts(Connection &c, const QString &shippingText, const QString &extraComment)
{
    // Both go into one history comment: the shipping text is checked in the
    // comment it makes alone, then the whole comment, whose length the
    // extra comment adds to.
    const QString table = QStringLiteral("jos_vm_order_history");
    const QString column = QStringLiteral("comments");
    kzo::db::checkText(c, table, column, shippingComment(shippingText, QString()), ShippingField);
    kzo::db::checkText(c, table, column, shippingComment(shippingText, extraComment), CommentField);
}

OrderState readOrderState(Connection &c, int orderId)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT order_status, emailversturen FROM jos_vm_orders WHERE order_id = ")
                         + fmtInt(orderId, 6));
    OrderState s;
    if (q.next()) {
        s.exists = true;
        s.status = q.value(0).toString();
        s.emailPending = q.value(1).toInt() != 0;
    }
    return s;
}

namespace {

// The values of a history row, in the column order of historyColumns.
const QString historyColumns = QStringLiteral(
    "INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, customer_notified, comments) ");

QString historyValues(Connection &c, int orderId, const QString &status, const QString &comments, int notified)
{
    return fmtInt(orderId, 6) + QStringLiteral(", ") + c.quote(status) + QStringLiteral(", ")
        + c.literal(kzo::localNow()) + QStringLiteral(", ") + QString::number(notified) + QStringLiteral(", ")
        + c.quote(comments);
}

QString historyInsert(Connection &c, int orderId, const QString &status, const QString &comments, int notified)
{
    return historyColumns + QStringLiteral("VALUES (") + historyValues(c, orderId, status, comments, notified)
        + QLatin1Char(')');
}

// Ship and cancel send their statements in one exchange, with the begin
// and the commit of their transaction: the first claims the order with a
// conditional update, the second notes whether it took in a session
// variable, and every write after it is conditional on that, so an order
// that someone else changed first gets nothing written.
const QString claimNoted = QStringLiteral("SET @kzo_claimed = ROW_COUNT()");
const QString ifClaimed = QStringLiteral("@kzo_claimed = 1");

QString historyInsertIfClaimed(Connection &c, int orderId, const QString &status, const QString &comments)
{
    return historyColumns + QStringLiteral("SELECT ") + historyValues(c, orderId, status, comments, 2)
        + QStringLiteral(" FROM DUAL WHERE ") + ifClaimed;
}

// Whether the claim, the first statement of a batch, changed the order row.
bool claimTook(const QList<kzo::db::StatementResult> &ran)
{
    return !ran.isEmpty() && ran.first().rowsAffected == 1;
}

// Order and lines from the status of a failed action back to pending.
QStringList backToPending(const QString &id, const QString &status)
{
    return {QStringLiteral("UPDATE jos_vm_orders SET order_status = 'P' WHERE order_id = %1 AND order_status = '%2'")
                .arg(id, status),
            QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'P' WHERE order_id = %1 AND order_status = "
                           "'%2'")
                .arg(id, status)};
}

} // namespace

Outcome shipOrder(Connection &c, int orderId, const QString &comments, const QStringList &thenRead)
{
    const QString id = fmtInt(orderId, 6);
    enum {
        Claim,
        Noted,
        Lines,
        History,
        State
    };
    QList<kzo::db::StatementResult> ran;
    // Where the tables keep what a failed ship wrote, the undo puts the
    // order and its lines back to 'P' (only when this ship claimed it).
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_vm_orders"), QStringLiteral("jos_vm_order_item"),
                   QStringLiteral("jos_vm_order_history")};
    undo.undo = [&] {
        if (claimTook(ran))
            c.batches().exec(backToPending(id, QStringLiteral("S")));
    };
    undo.whatIsLeft = [&] {
        return QStringLiteral("Order %1 may stand as shipped without its history; please check it.").arg(orderId);
    };
    kzo::db::writeAllOrNothing(
        c,
        {QStringLiteral("UPDATE jos_vm_orders SET order_status = 'S' WHERE order_id = ") + id
             + QStringLiteral(" AND order_status = 'P' AND emailversturen = 0"),
         claimNoted,
         QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'S' WHERE order_id = ") + id
             + QStringLiteral(" AND ") + ifClaimed,
         historyInsertIfClaimed(c, orderId, QStringLiteral("S"), comments),
         // Why a claim changed no row.
         QStringLiteral("SELECT order_status, emailversturen FROM jos_vm_orders WHERE order_id = ") + id},
        undo, thenRead, ran);
    if (claimTook(ran))
        return Outcome::Done;
    const kzo::db::StatementResult &state = ran.at(State);
    if (!state.rows.isEmpty() && state.value(0, QStringLiteral("order_status")).toString() == QLatin1String("P")
        && state.value(0, QStringLiteral("emailversturen")).toInt() != 0)
        return Outcome::NotHandedOver;
    return Outcome::NotPending;
}

Outcome cancelOrder(Connection &c, int orderId, const QStringList &thenRead)
{
    const QString id = fmtInt(orderId, 6);
    enum {
        Claim,
        Noted,
        Lines,
        Stock,
        LineStatus,
        History
    };
    QList<kzo::db::StatementResult> ran;
    bool stockTakenBack = false;
    // The lines (product, quantity) whose stock went back and was not
    // taken back yet.
    const auto returned = [&] {
        QList<QPair<qint64, qint64>> lines;
        if (ran.size() > Stock && !stockTakenBack)
            for (const QVariantList &row : ran.at(Lines).rows)
                lines.append({row.value(0).toLongLong(), row.value(1).toLongLong()});
        return lines;
    };
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_vm_orders"), QStringLiteral("jos_vm_order_item"),
                   QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_order_history")};
    // The claim goes back first: if that fails, the order stands as a
    // cancel with its stock returned, only its history missing.
    undo.undo = [&] {
        if (!claimTook(ran))
            return;
        if (c.schema().transactional({QStringLiteral("jos_vm_product")}))
            stockTakenBack = true; // the rollback took the stock back
        QStringList back = backToPending(id, QStringLiteral("X"));
        QMap<qint64, qint64> perProduct;
        for (const auto &l : returned())
            perProduct[l.first] += l.second;
        if (!perProduct.isEmpty()) {
            QList<kzo::db::WhenThen> amounts;
            for (auto it = perProduct.cbegin(); it != perProduct.cend(); ++it)
                amounts.append({QString::number(it.key()), fmtInt(it.value(), 6)});
            back << QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock - ")
                    + kzo::db::caseOf(QStringLiteral("product_id"), amounts) + QStringLiteral(" WHERE product_id IN (")
                    + kzo::db::idList(perProduct.keys()) + QLatin1Char(')');
        }
        c.batches().exec(back);
        stockTakenBack = true;
    };
    undo.whatIsLeft = [&] {
        QStringList parts;
        for (const auto &l : returned())
            parts.append(QStringLiteral("product %1: %2").arg(l.first).arg(l.second));
        return QStringLiteral("Order %1 may stand as cancelled or pending%2; please check it.")
            .arg(orderId)
            .arg(parts.isEmpty() ? QString()
                                 : QStringLiteral(", with stock given back (") + parts.join(QStringLiteral(", "))
                         + QLatin1Char(')'));
    };
    // The stock of all lines goes back in one statement over the lines as
    // they are now (not as a list showed them earlier), a product named on
    // several lines getting the sum of their quantities.
    const QString lineFilter =
        QStringLiteral(" WHERE order_id = ") + id + QStringLiteral(" AND product_id IS NOT NULL AND ") + ifClaimed;
    const QStringList statements{
        QStringLiteral("UPDATE jos_vm_orders SET order_status = 'X' WHERE order_id = ") + id
            + QStringLiteral(" AND order_status = 'P'"),
        claimNoted,
        QStringLiteral("SELECT product_id, product_quantity FROM jos_vm_order_item") + lineFilter
            + QStringLiteral(" ORDER BY product_id, order_item_id"),
        QStringLiteral("UPDATE jos_vm_product p JOIN (SELECT product_id, SUM(product_quantity) AS quantity FROM "
                       "jos_vm_order_item")
            + lineFilter
            + QStringLiteral(" AND product_quantity IS NOT NULL GROUP BY product_id) l ON l.product_id = p.product_id "
                             "SET p.product_in_stock = p.product_in_stock + l.quantity"),
        QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'X' WHERE order_id = ") + id
            + QStringLiteral(" AND ") + ifClaimed,
        historyInsertIfClaimed(c, orderId, QStringLiteral("X"),
                               QStringLiteral("Order cancelled by external warehouse")),
    };
    // Two cancels giving stock back to the same products may lock them in
    // opposite orders; the server then ends one of them whole (nothing
    // written) and it is run again.
    return kzo::db::runRetryingOnLockConflict(c, [&] {
        stockTakenBack = false;
        kzo::db::writeAllOrNothing(c, statements, undo, thenRead, ran);
        return claimTook(ran) ? Outcome::Done : Outcome::NotPending;
    });
}

void resendOrder(Connection &c, int orderId)
{
    c.execute(QStringLiteral("UPDATE jos_vm_orders SET xmlverstuurd = 0 WHERE order_id = ") + fmtInt(orderId, 6));
}

void addComment(Connection &c, int orderId, const QString &statusCode, const QString &comment)
{
    c.execute(historyInsert(c, orderId, statusCode, comment, 0));
}

bool storeDeliveryInstructions(Connection &c, int orderId, const QString &text)
{
    // Conditional: the processor may have taken the order over meanwhile.
    return c.execute(QStringLiteral("UPDATE jos_vm_orders SET deliveryinstr = ") + c.quote(text)
                     + QStringLiteral(" WHERE order_id = ") + fmtInt(orderId, 6)
                     + QStringLiteral(" AND order_status = 'P' AND (xmlverstuurd = 0 OR xmlverstuurd IS NULL)"))
        > 0;
}

bool deliveryInstructionsEditable(const QString &orderStatus, const QVariant &xmlSent)
{
    return orderStatus == QLatin1String("P") && (xmlSent.isNull() || xmlSent.toInt() == 0);
}

QString upsTrackingUrl()
{
    QString base = kzo::Installation::value(QStringLiteral("tracking"), QStringLiteral("ups")).trimmed();
    if (!base.contains(QLatin1String("://")))
        base = QStringLiteral("https://") + base;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/WebTracking/track?loc=nl_BE&WT.svl=PriNav");
}

QString listStatusCaption(const QString &code)
{
    if (code == QLatin1String("P"))
        return QStringLiteral("Pending");
    if (code == QLatin1String("C"))
        return QStringLiteral("Confirmed");
    if (code == QLatin1String("S"))
        return QStringLiteral("Shipped");
    if (code == QLatin1String("s"))
        return QStringLiteral("shipped, emailing");
    if (code == QLatin1String("X"))
        return QStringLiteral("Canceled");
    return QString();
}

QString lineStatusCaption(const QString &code)
{
    if (code == QLatin1String("X"))
        return QStringLiteral("Cancelled");
    if (code == QLatin1String("s"))
        return QString();
    return listStatusCaption(code);
}

QString historyStatusCaption(const QString &code)
{
    return lineStatusCaption(code);
}

} // namespace orderactions
