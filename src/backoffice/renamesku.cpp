#include "backoffice/renamesku.h"

#include "backoffice/afterloss.h"
#include "db/connection.h"
#include "db/transaction.h"
#include "db/typedtext.h"

#include <QSqlQuery>
#include <QVariant>

#include <optional>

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

// What a rename works with: the request, the new SKU and how far it reaches.
struct Plan
{
    Connection &c;
    const Request &request;
    QString sku;          // the new SKU, trimmed
    QString inRegion;     // " AND country_id = n", or empty in all regions
    bool convert = false; // the conversion rows go with it
};

const QString kProducts = QStringLiteral("jos_vm_product");
const QString kLines = QStringLiteral("jos_vm_order_item");
const QString kPictures = QStringLiteral("jos_kzo_pictures");
const QString kCart = QStringLiteral("jos_kzo_shoppingcart");
const QString kListItems = QStringLiteral("jos_kzo_quicklists_items");
const QString kConversions = QStringLiteral("jos_kzo_ewsnavitrans");

// The refusal of a typed SKU before anything is read; nothing when it may go on.
std::optional<Result> refusalOfTyped(Connection &c, const Request &request, const QString &sku)
{
    if (sku.isEmpty())
        return refused(Outcome::Empty, Text::Empty);
    if (sku == request.oldSku)
        return refused(Outcome::Same, Text::Same);
    if (!request.allRegions && request.region <= 0)
        return refused(Outcome::NoRegion, Text::ChooseRegion);
    // Every column the new SKU goes into holds it as typed (length, characters).
    QList<QPair<QString, QString>> columns{{kProducts, QStringLiteral("product_sku")},
                                           {kLines, QStringLiteral("order_item_sku")},
                                           {kPictures, QStringLiteral("sku")}};
    if (request.allRegions)
        columns += {{kCart, QStringLiteral("sku")},
                    {kListItems, QStringLiteral("sku")},
                    {kConversions, QStringLiteral("product_sku")}};
    for (const auto &[table, column] : columns)
        if (const QString why = kzo::db::refusal(c, table, column, sku, NewSkuCaption, kzo::db::Lines::One);
            !why.isEmpty())
            return refused(Outcome::Refused, why);
    return std::nullopt;
}

// What the rename depends on, read in one round trip.
struct Facts
{
    bool inUse = false; // the new SKU is in use where it would go
    bool found = false; // the old SKU has product rows there
    bool newHasPicture = false;
    bool oldHasPicture = false;
    bool linesFree = false; // no order line carries the new SKU yet
    bool listsFree = false; // no cart or quick-list line carries it yet
    bool conversionOfItsOwn = false;
    bool conversionsFree = false;
};

// Rows that carry the new SKU already could not be told apart from renamed
// ones by the SKU alone: their writes are not taken back.
Facts readFacts(const Plan &p)
{
    Connection &c = p.c;
    const QString &old = p.request.oldSku;
    QSqlQuery q = c.exec(
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM jos_vm_product WHERE %1%2), (SELECT COUNT(*) FROM jos_kzo_pictures "
            "WHERE %3), (SELECT COUNT(*) FROM jos_kzo_pictures WHERE %4), (SELECT COUNT(*) FROM "
            "jos_vm_order_item WHERE %5), (SELECT COUNT(*) FROM jos_kzo_shoppingcart WHERE %6) + (SELECT "
            "COUNT(*) FROM jos_kzo_quicklists_items WHERE %6), (SELECT COUNT(*) FROM jos_vm_product WHERE %7%2)")
            .arg(otherThan(c, QStringLiteral("product_sku"), p.sku, old), p.inRegion,
                 otherThan(c, QStringLiteral("sku"), p.sku, old), exactly(c, QStringLiteral("sku"), old),
                 exactly(c, QStringLiteral("order_item_sku"), p.sku), exactly(c, QStringLiteral("sku"), p.sku),
                 exactly(c, QStringLiteral("product_sku"), old))
        + (p.convert ? QStringLiteral(", (SELECT COUNT(*) FROM jos_kzo_ewsnavitrans WHERE product_sku = %1 AND NOT "
                                      "product_sku = %2), (SELECT COUNT(*) FROM jos_kzo_ewsnavitrans WHERE %3)")
                           .arg(c.quote(p.sku), c.quote(old), exactly(c, QStringLiteral("product_sku"), p.sku))
                     : QString()));
    q.next();
    Facts f;
    f.inUse = q.value(0).toLongLong() > 0;
    f.found = q.value(5).toLongLong() > 0;
    f.newHasPicture = q.value(1).toLongLong() > 0;
    f.oldHasPicture = q.value(2).toLongLong() > 0;
    f.linesFree = q.value(3).toLongLong() == 0;
    f.listsFree = q.value(4).toLongLong() == 0;
    // The conversion rows that map the shop's SKU to the warehouse's go with
    // it, so that orders of the renamed product keep their warehouse SKU;
    // unless the new SKU has a conversion of its own, which then holds.
    f.conversionOfItsOwn = p.convert && q.value(6).toLongLong() > 0;
    f.conversionsFree = p.convert && q.value(7).toLongLong() == 0;
    return f;
}

// A statement renaming `column` of `table` from one SKU to the other.
QString renaming(const Connection &c, const QString &table, const QString &column, const QString &from,
                 const QString &to, const QString &scope)
{
    return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ").arg(table, column, c.quote(to)) + exactly(c, column, from)
        + scope;
}

// The order lines of the old SKU: all of them, or those of the region's orders.
Step linesStep(const Plan &p, const Facts &f)
{
    const QString &old = p.request.oldSku;
    QString lines = kLines;
    QString column = QStringLiteral("order_item_sku");
    QString scope;
    if (!p.request.allRegions) {
        lines = QStringLiteral("jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id");
        column = QStringLiteral("i.order_item_sku");
        scope = QStringLiteral(" AND o.country_id = ") + QString::number(p.request.region);
    }
    return {renaming(p.c, lines, column, old, p.sku, scope),
            f.linesFree ? renaming(p.c, lines, column, p.sku, old, scope) : QString()};
}

// The picture: a picture of the new SKU is never replaced. In one region it
// is copied, since the other regions keep the old SKU; a change of letter
// case only needs no copy.
std::optional<Step> pictureStep(const Plan &p, const Facts &f)
{
    const QString &old = p.request.oldSku;
    if (!f.oldHasPicture || f.newHasPicture)
        return std::nullopt;
    if (p.request.allRegions)
        return Step{renaming(p.c, kPictures, QStringLiteral("sku"), old, p.sku, {}),
                    renaming(p.c, kPictures, QStringLiteral("sku"), p.sku, old, {})};
    if (p.sku.compare(old, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return Step{QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) SELECT %1, picture FROM "
                               "jos_kzo_pictures WHERE ")
                        .arg(p.c.quote(p.sku))
                    + exactly(p.c, QStringLiteral("sku"), old),
                QStringLiteral("DELETE FROM jos_kzo_pictures WHERE ") + exactly(p.c, QStringLiteral("sku"), p.sku)};
}

// Every write of the rename, in order, each with its undo.
QList<Step> renameSteps(const Plan &p, const Facts &f)
{
    Connection &c = p.c;
    const QString &old = p.request.oldSku;
    QList<Step> steps;
    steps.append({renaming(c, kProducts, QStringLiteral("product_sku"), old, p.sku, p.inRegion),
                  renaming(c, kProducts, QStringLiteral("product_sku"), p.sku, old, p.inRegion)});
    steps.append(linesStep(p, f));
    if (const std::optional<Step> picture = pictureStep(p, f))
        steps.append(*picture);
    if (p.request.allRegions)
        for (const QString &table : {kCart, kListItems})
            steps.append({renaming(c, table, QStringLiteral("sku"), old, p.sku, {}),
                          f.listsFree ? renaming(c, table, QStringLiteral("sku"), p.sku, old, {}) : QString()});
    if (p.convert && !f.conversionOfItsOwn)
        steps.append(
            {renaming(c, kConversions, QStringLiteral("product_sku"), old, p.sku, {}),
             f.conversionsFree ? renaming(c, kConversions, QStringLiteral("product_sku"), p.sku, old, {}) : QString()});
    return steps;
}

} // namespace

namespace {

// "a", "a and b", "a, b and c"
QString listed(const QStringList &items)
{
    QStringList all = items;
    const QString last = all.takeLast();
    return all.isEmpty() ? last : all.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

AfterLoss afterLoss(Connection &c, const Request &request, const QString &refusal)
{
    const QString &old = request.oldSku;
    const QString sku = request.typed.trimmed();
    const QString inRegion =
        request.allRegions ? QString() : QStringLiteral(" AND country_id = ") + QString::number(request.region);
    struct Place
    {
        QString what;
        QString from;
        QString column;
        QString scope;
    };
    QList<Place> places{{QStringLiteral("the product rows"), kProducts, QStringLiteral("product_sku"), inRegion}};
    if (request.allRegions)
        places.append({QStringLiteral("the order lines"), kLines, QStringLiteral("order_item_sku"), {}});
    else
        places.append({QStringLiteral("the order lines of the region"),
                       QStringLiteral("jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id"),
                       QStringLiteral("i.order_item_sku"),
                       QStringLiteral(" AND o.country_id = ") + QString::number(request.region)});
    places.append({QStringLiteral("the picture"), kPictures, QStringLiteral("sku"), {}});
    if (request.allRegions) {
        places.append({QStringLiteral("the cart lines"), kCart, QStringLiteral("sku"), {}});
        places.append({QStringLiteral("the quick-list lines"), kListItems, QStringLiteral("sku"), {}});
        if (c.schema().hasTable(kConversions))
            places.append({QStringLiteral("the SKU conversion rows"), kConversions, QStringLiteral("product_sku"), {}});
    }
    QStringList counts;
    for (const Place &p : places)
        for (const QString &text : {old, sku})
            counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE ").arg(p.from) + exactly(c, p.column, text)
                    + p.scope + QLatin1Char(')');
    QSqlQuery q = c.exec(QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")));
    q.next();
    QStringList carryOld, carryNew, carryBoth;
    for (int i = 0; i < places.size(); ++i) {
        // In one region the picture is copied: the other regions keep the old one.
        const bool copied = !request.allRegions && places.at(i).from == kPictures;
        const bool hasOld = q.value(2 * i).toLongLong() > 0 && !(copied && q.value(2 * i + 1).toLongLong() > 0);
        const bool hasNew = q.value(2 * i + 1).toLongLong() > 0;
        if (hasOld || hasNew)
            (hasOld && hasNew ? carryBoth : hasNew ? carryNew : carryOld) << places.at(i).what;
    }
    AfterLoss left;
    const bool productsOld = q.value(0).toLongLong() > 0;
    left.productSku = productsOld ? old : sku;
    left.whole = carryOld.isEmpty() && carryBoth.isEmpty();
    left.nothing = carryNew.isEmpty() && carryBoth.isEmpty();
    const QString cut = refusal.isEmpty()
        ? QStringLiteral("The connection to the database server was lost while %1 was being renamed to %2. ")
              .arg(old, sku)
        : QStringLiteral("The shop database refused the rename of %1 to %2. ").arg(old, sku);
    const QString detail = refusal.isEmpty() ? QString() : backoffice::serverSaid(refusal);
    if (left.whole) {
        left.message =
            cut + QStringLiteral("The rename was written whole: %1 now carry %2.").arg(listed(carryNew), sku) + detail;
        return left;
    }
    if (left.nothing) {
        left.message =
            cut + QStringLiteral("Nothing was renamed: %1 still carry %2.").arg(listed(carryOld), old) + detail;
        return left;
    }
    QStringList now;
    if (!carryNew.isEmpty())
        now << QStringLiteral("%1 carry %2").arg(listed(carryNew), sku);
    if (!carryOld.isEmpty())
        now << QStringLiteral("%1 still carry %2").arg(listed(carryOld), old);
    if (!carryBoth.isEmpty())
        now << QStringLiteral("%1 carry both").arg(listed(carryBoth));
    left.message = cut + QStringLiteral("It was written in part: ") + now.join(QStringLiteral("; "))
        + QStringLiteral(". Please tell the shop administrator.") + detail;
    return left;
}

Result rename(Connection &c, const Request &request, const QStringList &thenRead)
{
    const QString sku = request.typed.trimmed();
    if (std::optional<Result> refusal = refusalOfTyped(c, request, sku))
        return *refusal;
    Plan plan{c, request, sku,
              request.allRegions ? QString() : QStringLiteral(" AND country_id = ") + QString::number(request.region),
              request.allRegions && c.schema().hasTable(kConversions)};
    const Facts facts = readFacts(plan);
    if (facts.inUse)
        return refused(Outcome::Exists, request.allRegions ? Text::ExistsSomewhere : Text::ExistsInRegion);
    if (!facts.found)
        return refused(Outcome::NotFound, Text::notFound(request.oldSku));

    Result result;
    result.newSku = sku;
    result.pictureKept = facts.oldHasPicture && facts.newHasPicture;
    // Every undo is safe to run when its write did not: each only renames
    // rows that carry the new SKU, and the checks above found none there.
    // Taken back the last write's first, in one exchange.
    QStringList undo;
    QStringList writes;
    for (const Step &step : renameSteps(plan, facts)) {
        if (!step.undo.isEmpty())
            undo.prepend(step.undo);
        writes << step.write;
    }
    const kzo::db::Compensation takeBack{{kProducts, kLines, kPictures, kCart, kListItems, kConversions},
                                         [&] { c.batches().exec(undo); },
                                         [&] { return Text::partlyRenamed(request.oldSku, sku); }};
    // Every write in one exchange with the server, in one transaction, with
    // what the screen reads afterwards.
    QList<kzo::db::StatementResult> results;
    kzo::db::writeAllOrNothing(c, writes, takeBack, thenRead, results);
    if (results.value(0).rowsAffected == 0) {
        // The product rows went meanwhile: what the rename wrote beside them goes back.
        c.batches().exec(undo);
        return refused(Outcome::NotFound, Text::notFound(request.oldSku));
    }
    return result;
}

} // namespace renamesku
