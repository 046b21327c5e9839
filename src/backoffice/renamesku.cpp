#include "backoffice/renamesku.h"

#include "db/connection.h"

#include <QSqlQuery>

using kzo::db::Connection;

namespace renamesku {

QString Text::notFound(const QString &sku)
{
    return QStringLiteral("SKU ") + sku + QStringLiteral(" was not found there; nothing was renamed.");
}

namespace {

qint64 count(Connection &c, const QString &sql)
{
    QSqlQuery q = c.exec(sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// `column` holds exactly `text`: the server's comparison (which may ignore
// letter case and uses the index) and a byte-wise one.
QString exactly(const Connection &c, const QString &column, const QString &text)
{
    const QString literal = c.quote(text);
    return QStringLiteral("%1 = %2 AND BINARY %1 = BINARY %2").arg(column, literal);
}

// `column` holds `text` by the server's comparison, but is not exactly `old`.
QString otherThan(const Connection &c, const QString &column, const QString &text, const QString &old)
{
    return QStringLiteral("%1 = %2 AND NOT (BINARY %1 = BINARY %3)").arg(column, c.quote(text), c.quote(old));
}

Result refused(Outcome outcome, const QString &message)
{
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

} // namespace

Result rename(Connection &c, const Request &request)
{
    const QString sku = request.typed.trimmed();
    if (sku.isEmpty())
        return refused(Outcome::Empty, Text::Empty);
    if (sku == request.oldSku)
        return refused(Outcome::Same, Text::Same);
    if (!request.allRegions && request.region <= 0)
        return refused(Outcome::NoRegion, Text::ChooseRegion);
    const QString inRegion = request.allRegions ? QString() : QStringLiteral(" AND country_id = %1").arg(request.region);
    if (count(c, QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE ")
                     + otherThan(c, QStringLiteral("product_sku"), sku, request.oldSku) + inRegion)
        > 0)
        return refused(Outcome::Exists, request.allRegions ? Text::ExistsSomewhere : Text::ExistsInRegion);

    const QString newSku = c.quote(sku);
    Result result;
    result.newSku = sku;
    Connection::Transaction t(c);
    if (c.execute(QStringLiteral("UPDATE jos_vm_product SET product_sku = %1 WHERE ").arg(newSku)
                  + exactly(c, QStringLiteral("product_sku"), request.oldSku) + inRegion)
        == 0)
        return refused(Outcome::NotFound, Text::notFound(request.oldSku));

    if (request.allRegions)
        c.execute(QStringLiteral("UPDATE jos_vm_order_item SET order_item_sku = %1 WHERE ").arg(newSku)
                  + exactly(c, QStringLiteral("order_item_sku"), request.oldSku));
    else
        c.execute(QStringLiteral("UPDATE jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id SET "
                                 "i.order_item_sku = %1 WHERE %2 AND o.country_id = %3")
                      .arg(newSku, exactly(c, QStringLiteral("i.order_item_sku"), request.oldSku))
                      .arg(request.region));

    // The picture: a picture of the new SKU is never replaced.
    const bool caseOnly = sku.compare(request.oldSku, Qt::CaseInsensitive) == 0;
    QSqlQuery pictures = c.exec(QStringLiteral("SELECT COALESCE(SUM(NOT (BINARY sku = BINARY %2)), 0), "
                                               "COALESCE(SUM(BINARY sku = BINARY %2), 0) FROM jos_kzo_pictures WHERE "
                                               "sku IN (%1, %2)")
                                    .arg(newSku, c.quote(request.oldSku)));
    pictures.next();
    const bool newHasOne = pictures.value(0).toLongLong() > 0;
    const bool oldHasOne = pictures.value(1).toLongLong() > 0;
    result.pictureKept = newHasOne && oldHasOne;
    if (oldHasOne && !newHasOne) {
        if (request.allRegions)
            c.execute(QStringLiteral("UPDATE jos_kzo_pictures SET sku = %1 WHERE ").arg(newSku)
                      + exactly(c, QStringLiteral("sku"), request.oldSku));
        else if (!caseOnly) // the other regions keep the old SKU and its picture
            c.execute(QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) SELECT %1, picture FROM "
                                     "jos_kzo_pictures WHERE ")
                          .arg(newSku)
                      + exactly(c, QStringLiteral("sku"), request.oldSku));
    }

    if (request.allRegions) {
        c.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET sku = %1 WHERE ").arg(newSku)
                  + exactly(c, QStringLiteral("sku"), request.oldSku));
        c.execute(QStringLiteral("UPDATE jos_kzo_quicklists_items SET sku = %1 WHERE ").arg(newSku)
                  + exactly(c, QStringLiteral("sku"), request.oldSku));
    }
    t.commit();
    return result;
}

} // namespace renamesku
