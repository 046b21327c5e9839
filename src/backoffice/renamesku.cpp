#include "backoffice/renamesku.h"

#include "db/connection.h"
#include "db/transaction.h"
#include "db/typedtext.h"

#include <QSqlQuery>
#include <QVariant>

using kzo::db::Connection;

namespace renamesku {

QString Text::partlyRenamed(const QString &oldSku, const QString &newSku)
{
    return QStringLiteral("Some products, order lines, pictures, carts or quick lists may carry the SKU %1 instead of "
                          "%2: check them before renaming again.")
        .arg(newSku, oldSku);
}

QString Text::notFound(const QString &sku)
{
    return QStringLiteral("SKU ") + sku + QStringLiteral(" was not found there; nothing was renamed.");
}

namespace {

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

namespace {

// One write of a rename and the statement that takes it back.
struct Step
{
    QString write;
    QString undo; // empty: nothing to take back, or not safely
};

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
    // Every column the new SKU goes into holds it as typed (length, characters).
    QList<QPair<QString, QString>> columns{{QStringLiteral("jos_vm_product"), QStringLiteral("product_sku")},
                                           {QStringLiteral("jos_vm_order_item"), QStringLiteral("order_item_sku")},
                                           {QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku")}};
    if (request.allRegions)
        columns += {{QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("sku")},
                    {QStringLiteral("jos_kzo_quicklists_items"), QStringLiteral("sku")},
                    {QStringLiteral("jos_kzo_ewsnavitrans"), QStringLiteral("product_sku")}};
    for (const auto &[table, column] : columns)
        if (const QString why = kzo::db::refusal(c, table, column, sku, NewSkuCaption); !why.isEmpty())
            return refused(Outcome::Refused, why);
    const QString region = QString::number(request.region);
    const QString inRegion = request.allRegions ? QString() : QStringLiteral(" AND country_id = ") + region;
    const QString newSku = c.quote(sku);
    const QString conversions = QStringLiteral("jos_kzo_ewsnavitrans");
    const bool convert = request.allRegions && c.hasTable(conversions);

    // What the rename depends on, in one round trip: the new SKU in use where
    // it would go; the pictures of both; rows that carry the new SKU already
    // (their statements could not be taken back by the SKU alone).
    QSqlQuery q = c.exec(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM jos_vm_product WHERE %1%2), (SELECT COUNT(*) FROM jos_kzo_pictures "
            "WHERE %3), (SELECT COUNT(*) FROM jos_kzo_pictures WHERE %4), (SELECT COUNT(*) FROM "
            "jos_vm_order_item WHERE %5), (SELECT COUNT(*) FROM jos_kzo_shoppingcart WHERE %6) + (SELECT "
            "COUNT(*) FROM jos_kzo_quicklists_items WHERE %6), (SELECT COUNT(*) FROM jos_vm_product WHERE %7%2)")
            .arg(otherThan(c, QStringLiteral("product_sku"), sku, request.oldSku), inRegion,
                 otherThan(c, QStringLiteral("sku"), sku, request.oldSku),
                 exactly(c, QStringLiteral("sku"), request.oldSku), exactly(c, QStringLiteral("order_item_sku"), sku),
                 exactly(c, QStringLiteral("sku"), sku), exactly(c, QStringLiteral("product_sku"), request.oldSku))
        + (convert ? QStringLiteral(", (SELECT COUNT(*) FROM jos_kzo_ewsnavitrans WHERE product_sku = %1 AND NOT "
                                    "product_sku = %2), (SELECT COUNT(*) FROM jos_kzo_ewsnavitrans WHERE %3)")
                         .arg(newSku, c.quote(request.oldSku), exactly(c, QStringLiteral("product_sku"), sku))
                   : QString()));
    q.next();
    if (q.value(0).toLongLong() > 0)
        return refused(Outcome::Exists, request.allRegions ? Text::ExistsSomewhere : Text::ExistsInRegion);
    if (q.value(5).toLongLong() == 0)
        return refused(Outcome::NotFound, Text::notFound(request.oldSku));
    const bool newHasPicture = q.value(1).toLongLong() > 0;
    const bool oldHasPicture = q.value(2).toLongLong() > 0;
    const bool linesFree = q.value(3).toLongLong() == 0;
    const bool listsFree = q.value(4).toLongLong() == 0;
    // The conversion rows that map the shop's SKU to the warehouse's go with
    // it, so that orders of the renamed product keep their warehouse SKU;
    // unless the new SKU has a conversion of its own, which then holds.
    const bool conversionOfItsOwn = convert && q.value(6).toLongLong() > 0;
    const bool conversionsFree = convert && q.value(7).toLongLong() == 0;

    // A statement renaming `column` of `table` from one SKU to the other.
    const auto renaming = [&](const QString &table, const QString &column, const QString &from, const QString &to,
                              const QString &scope) {
        return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ").arg(table, column, c.quote(to)) + exactly(c, column, from)
            + scope;
    };
    QList<Step> steps;
    const QString productTable = QStringLiteral("jos_vm_product");
    steps.append({renaming(productTable, QStringLiteral("product_sku"), request.oldSku, sku, inRegion),
                  renaming(productTable, QStringLiteral("product_sku"), sku, request.oldSku, inRegion)});
    if (request.allRegions) {
        const QString lines = QStringLiteral("jos_vm_order_item");
        steps.append(
            {renaming(lines, QStringLiteral("order_item_sku"), request.oldSku, sku, {}),
             linesFree ? renaming(lines, QStringLiteral("order_item_sku"), sku, request.oldSku, {}) : QString()});
    } else {
        const QString lines = QStringLiteral("jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id");
        const QString scope = QStringLiteral(" AND o.country_id = ") + region;
        steps.append(
            {renaming(lines, QStringLiteral("i.order_item_sku"), request.oldSku, sku, scope),
             linesFree ? renaming(lines, QStringLiteral("i.order_item_sku"), sku, request.oldSku, scope) : QString()});
    }
    // The picture: a picture of the new SKU is never replaced. In one region
    // it is copied, since the other regions keep the old SKU; a change of
    // letter case only needs no copy.
    const QString pictures = QStringLiteral("jos_kzo_pictures");
    if (oldHasPicture && !newHasPicture) {
        if (request.allRegions)
            steps.append({renaming(pictures, QStringLiteral("sku"), request.oldSku, sku, {}),
                          renaming(pictures, QStringLiteral("sku"), sku, request.oldSku, {})});
        else if (sku.compare(request.oldSku, Qt::CaseInsensitive) != 0)
            steps.append(
                {QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) SELECT %1, picture FROM "
                                "jos_kzo_pictures WHERE ")
                         .arg(newSku)
                     + exactly(c, QStringLiteral("sku"), request.oldSku),
                 QStringLiteral("DELETE FROM jos_kzo_pictures WHERE ") + exactly(c, QStringLiteral("sku"), sku)});
    }
    if (request.allRegions)
        for (const QString &table :
             {QStringLiteral("jos_kzo_shoppingcart"), QStringLiteral("jos_kzo_quicklists_items")})
            steps.append({renaming(table, QStringLiteral("sku"), request.oldSku, sku, {}),
                          listsFree ? renaming(table, QStringLiteral("sku"), sku, request.oldSku, {}) : QString()});

    if (convert && !conversionOfItsOwn)
        steps.append({QStringLiteral("UPDATE jos_kzo_ewsnavitrans SET product_sku = %1 WHERE product_sku = %2")
                          .arg(newSku, c.quote(request.oldSku)),
                      conversionsFree ? renaming(conversions, QStringLiteral("product_sku"), sku, request.oldSku, {})
                                      : QString()});

    Result result;
    result.newSku = sku;
    result.pictureKept = oldHasPicture && newHasPicture;
    // Every undo is safe to run when its write did not: each only renames
    // rows that carry the new SKU, and the checks above found none there.
    // Taken back the last write's first, in one exchange.
    QStringList undo;
    QStringList writes;
    for (const Step &step : steps) {
        if (!step.undo.isEmpty())
            undo.prepend(step.undo);
        writes << step.write;
    }
    const kzo::db::Compensation takeBack{{productTable, QStringLiteral("jos_vm_order_item"), pictures,
                                          QStringLiteral("jos_kzo_shoppingcart"),
                                          QStringLiteral("jos_kzo_quicklists_items"), conversions},
                                         [&] { c.execBatch(undo); },
                                         [&] { return Text::partlyRenamed(request.oldSku, sku); }};
    // Every write in one exchange with the server, in one transaction.
    QList<kzo::db::StatementResult> results;
    kzo::db::writeAllOrNothing(c, writes, takeBack, {}, results);
    if (results.value(0).rowsAffected == 0) {
        // The product rows went meanwhile: what the rename wrote beside them goes back.
        c.execBatch(undo);
        return refused(Outcome::NotFound, Text::notFound(request.oldSku));
    }
    return result;
}

} // namespace renamesku
