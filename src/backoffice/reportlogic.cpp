/*
 * Builds the SQL text, conditions and look-ups of the stock list, product ranking and
 * product-order detail reports, with no widgets involved. Region handling runs in this order:
 * accountRegions copies the session's home, further and view-only regions into a ReportRegions and
 * turns them into a country_id filter. reportRegions then reads the matching region names and
 * builds the region box. regionPiece turns the chosen box entry into a condition piece, and
 * joinConditions ands the pieces together. The statement builders return their SQL as a list of
 * parts, and each look-up sends one statement over the connection.
 */
#include "backoffice/reportlogic.h"

#include "backoffice/reportcolumns.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/productrules.h"
#include "db/statements.h"
#include "db/typedtext.h"
#include "platform/report.h"
#include "shell/session.h"

#include <QSet>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>

namespace reports {

// ---- Regions ---------------------------------------------------------------

namespace {

// Splits on commas, dropping empty parts, and keeps only parts that parse as whole numbers after
// trimming, so "5, 7,,x" adds 5 and 7; duplicates are kept.
void appendIds(QList<qint64> &ids, const QString &list)
{
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
}

} // namespace

// Ids come in the order home, further, view-only and are not deduplicated; home 3, further "5,7"
// and view "" give [3,5,7].
QList<qint64> accountRegionIds(qint64 homeRegion, const QString &moreCountry, const QString &viewCountry)
{
    QList<qint64> ids;
    if (homeRegion != -1)
        ids.append(homeRegion);
    // Only the exact text "0" is skipped, so a list like "0,5" still adds 0 and 5.
    if (moreCountry.trimmed() != QLatin1String("0"))
        appendIds(ids, moreCountry);
    if (!viewCountry.trimmed().isEmpty())
        appendIds(ids, viewCountry);
    return ids;
}

QString regionListFilter(qint64 homeRegion, const QString &moreCountry, const QString &viewCountry,
                         const QString &column)
{
    // A home region of 0 means no restriction, and it wins over whatever the further lists hold.
    if (homeRegion == 0)
        return QString();
    const QList<qint64> ids = accountRegionIds(homeRegion, moreCountry, viewCountry);
    // Reached when the home region is -1 and the lists hold no number: the result is "1 = 0", so
    // queries return no rows instead of every row.
    if (ids.isEmpty())
        return MatchesNothing;
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    // Ids [3,5,7] on country_id give "country_id in (3,5,7)"; a repeated id does no harm inside
    // "in".
    return column + QStringLiteral(" in (") + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString regionsStatement(const QString &regionFilter)
{
    // The filter is pasted into the WHERE clause unchanged, and an empty filter lists every
    // country.
    QString sql = QStringLiteral("SELECT country_id, country_name FROM jos_country");
    if (!regionFilter.isEmpty())
        sql += QStringLiteral(" WHERE ") + regionFilter;
    return sql + QStringLiteral(" ORDER BY country_name");
}

QList<RegionItem> readRegions(kzo::db::Connection &conn, const QString &regionFilter)
{
    const kzo::db::StatementResult read = kzo::db::readOnce(conn, regionsStatement(regionFilter));
    QList<RegionItem> regions;
    // Each row becomes a One entry whose name and id are read by column name, in the statement's
    // country_name order.
    for (int r = 0; r < read.rows.size(); ++r)
        regions.append({RegionItem::One, read.value(r, QStringLiteral("country_name")).toString(),
                        read.value(r, QStringLiteral("country_id")).toLongLong()});
    return regions;
}

QList<RegionItem> regionBoxItems(qint64 homeRegion, const QList<RegionItem> &regions)
{
    QList<RegionItem> items;
    // Home 0 puts "All Regions" (value 0) first; otherwise "Multiple Regions" comes first only
    // when at least two regions were read. With one region the box holds just that region, and
    // with none it is empty, which pieceOf turns into MatchesNothing.
    if (homeRegion == 0)
        items.append({RegionItem::All, QStringLiteral("All Regions"), 0});
    else if (regions.size() > 1)
        items.append({RegionItem::Multiple, QStringLiteral("Multiple Regions"), -1});
    items.append(regions);
    return items;
}

QString regionPiece(const RegionItem &item, const QString &regionFilter, const QString &column)
{
    switch (item.kind) {
    case RegionItem::All: return QString();
    case RegionItem::Multiple: return regionFilter;
    case RegionItem::One: break;
    }
    // A One entry whose id is 0 or below gives an empty piece, so it adds no restriction.
    return item.id > 0 ? column + QStringLiteral(" = ") + QString::number(item.id) : QString();
}

// Sorting and deduplicating the ids lets regionBoxItems count distinct regions as the database
// list would, so home 3 with further "3" yields one entry and "country_id = 3" rather than
// "Multiple Regions". This matches the box of reportRegions only when every named id exists as a
// country row.
QString ReportRegions::firstPieceExpected() const
{
    QList<qint64> ids = accountRegionIds(home, moreCountry, viewCountry);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QList<RegionItem> listed;
    for (qint64 id : ids)
        listed.append({RegionItem::One, QString(), id});
    const QList<RegionItem> box = regionBoxItems(home, listed);
    // An empty box happens only for a home region other than 0 with no ids, and it gets
    // MatchesNothing, as pieceOf does.
    return box.isEmpty() ? MatchesNothing : regionPiece(box.first(), filter);
}

ReportRegions accountRegions(const kzo::Session &session)
{
    ReportRegions r;
    r.home = session.homeRegion();
    r.moreCountry = kzo::db::Dataset::toText(session.moreCountries());
    r.viewCountry = session.viewCountries();
    // The filter is on country_id, the column regionsStatement reads; other tables use filterOn
    // with their own column.
    r.filter = r.filterOn(QStringLiteral("country_id"));
    return r;
}

QString reportRegionsStatement(const kzo::Session &session)
{
    return regionsStatement(accountRegions(session).filter);
}

ReportRegions reportRegions(kzo::db::Connection &conn, const kzo::Session &session)
{
    ReportRegions r = accountRegions(session);
    // Reads the region names under the account's filter and builds the box; the filter stays as
    // computed by accountRegions.
    r.items = regionBoxItems(r.home, readRegions(conn, r.filter));
    return r;
}

// Pieces that are blank after trimming are dropped but the kept ones are not trimmed: ["a", "",
// "b"] gives "a and b", and all-blank input gives an empty string.
QString joinConditions(const QStringList &pieces)
{
    QStringList kept;
    for (const QString &p : pieces)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" and "));
}

// ---- Stock list --------------------------------------------------------------

QStringList stockListSql()
{
    // One price row per product row (the first one), so a second price row
    // never counts the stock twice. Every column is grouped or aggregated.
    // The pictures are not read here: the screen reads those of the rows it
    // shows or prints (picturesOfSkus).
    return {
        QStringLiteral("SELECT ") + selectList(stockListColumns(), {QStringLiteral("max(product_publish) as pub")})
            + QStringLiteral(" from jos_vm_product"),
        productrules::firstPriceJoin(),
        QStringLiteral("where active = true"),
        QString(),
        QStringLiteral("group by product_sku"),
    };
}

// Pieces come in the order published, region, stock, search; an empty regionPiece is dropped by
// joinConditions.
QString stockListCondition(const kzo::db::Connection &conn, const StockListChoice &choice)
{
    QStringList pieces;
    if (choice.publishedOnly)
        pieces << QStringLiteral("product_publish = 'Y'");
    pieces << choice.regionPiece;
    if (choice.inStockOnly)
        pieces << QStringLiteral("product_in_stock > 0");
    // The search matches SKUs by prefix and names through quoteLike. It is wrapped in parentheses
    // so its "or" does not mix with the surrounding "and"s.
    if (!choice.search.isEmpty())
        pieces << QStringLiteral("(product_sku like ") + conn.quote(choice.search + QLatin1Char('%'))
                + QStringLiteral(" or product_name like ") + conn.quoteLike(choice.search) + QLatin1Char(')');
    return joinConditions(pieces);
}

QString stockValueText(double value)
{
    return kzo::formatNumber(QStringLiteral("€, 0.00"), value);
}

// ---- Product ranking ---------------------------------------------------------

QStringList top10Sql()
{
    // Lines with status 'S' or 's' count. The :begin and :end placeholders are bound elsewhere,
    // and "between" includes both ends.
    return {
        QStringLiteral("select ") + selectList(top10Columns()) + QStringLiteral(" from jos_vm_order_item"),
        QStringLiteral("join jos_vm_orders on (jos_vm_order_item.order_id = jos_vm_orders.order_id)"),
        QStringLiteral(
            "where jos_vm_order_item.order_status in ('S','s') and jos_vm_order_item.cdate between :begin and :end"),
        QString(),
        QStringLiteral("group by order_item_sku"),
        QString(),
        QStringLiteral("order by quantity desc"),
    };
}

qint64 unixDay(const QDate &day)
{
    // The date's midnight is read as UTC, so the result depends only on the calendar day and not
    // on the machine's time zone; consecutive days differ by 86400.
    return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

qint64 periodBegin(const QDateTime &localNow, int days)
{
    // The date of localNow is taken without any zone conversion; with days 30 the result is the
    // midnight 30 days before that date.
    return unixDay(localNow.date().addDays(-days));
}

int periodDays(const QString &item)
{
    // Only exact item texts match; any other text, including the 30-day item, falls through to 30.
    if (item == QLatin1String("Last 90 days"))
        return 90;
    if (item == QLatin1String("Last year"))
        return 365;
    return 30;
}

std::optional<RankingSort> rankingSort(const QString &item)
{
    // The measures (quantity, orders, total) sort descending, while name and SKU sort ascending.
    if (item == QLatin1String("Quantity sold"))
        return RankingSort{QStringLiteral("quantity"), true};
    if (item == QLatin1String("Number of Orders"))
        return RankingSort{QStringLiteral("orders"), true};
    if (item == QLatin1String("Value sold"))
        return RankingSort{QStringLiteral("total"), true};
    if (item == QLatin1String("Product Name"))
        return RankingSort{QStringLiteral("name"), false};
    if (item == QLatin1String("SKU"))
        return RankingSort{QStringLiteral("order_item_sku"), false};
    return std::nullopt;
}

// ---- Product-order detail ----------------------------------------------------

QStringList orderDetailSql()
{
    // Lines of deleted accounts stay listed.
    return {
        QStringLiteral("SELECT ") + selectList(orderDetailColumns(), {QStringLiteral("order_item_sku")})
            + QStringLiteral(" from jos_vm_order_item "),
        QString(),
        QStringLiteral("join jos_vm_orders on (jos_vm_order_item.order_id = jos_vm_orders.order_id)"),
        QStringLiteral("left join jos_users on (jos_vm_orders.user_id = jos_users.id)"),
        QStringLiteral(
            "join jos_vm_order_user_info on (jos_vm_order_item.order_id = jos_vm_order_user_info.order_id and "
            "address_type = 'ST')"),
        QString(),
        QStringLiteral("where order_item_sku = :sku"),
        QString(),
        QStringLiteral("order by jos_vm_order_item.cdate"),
    };
}

QStringList skuListSql()
{
    // max(product_name) picks one name when a SKU's product rows carry different names.
    return {
        QStringLiteral("SELECT product_sku, max(product_name) as product_name FROM jos_vm_product WHERE active = true"),
        QStringLiteral("GROUP BY product_sku ORDER BY product_sku")};
}

QString orderDetailCondition(const DateRange &range, const QString &regionPiece)
{
    QStringList pieces;
    // An invalid start or end date leaves that side of the range open.
    if (range.start.isValid())
        pieces << QStringLiteral("jos_vm_order_item.cdate >= ") + QString::number(unixDay(range.start));
    // The end bound is the next day's midnight, exclusive, so every line of the end day is
    // included.
    if (range.end.isValid())
        pieces << QStringLiteral("jos_vm_order_item.cdate < ") + QString::number(unixDay(range.end.addDays(1)));
    pieces << regionPiece;
    return joinConditions(pieces);
}

// ---- Look-ups -------------------------------------------------------------------

std::optional<qint64> publishedProductId(kzo::db::Connection &conn, const QString &sku)
{
    // With the ordering by country_id, then product_id, LIMIT 1 picks the row in the
    // lowest-numbered region.
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = ") + conn.quote(sku)
        + QStringLiteral(" AND product_publish = 'Y' AND active = true ORDER BY country_id, product_id LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

QByteArray pictureOfSku(kzo::db::Connection &conn, const QString &sku)
{
    // A SKU with no picture is absent from the hash, and value() then returns an empty byte array.
    return picturesOfSkus(conn, {sku}).value(sku);
}

namespace {

// How the server's default collations compare SKUs: without regard to
// letter case or trailing blanks.
QString looseSku(const QString &sku)
{
    // Case is folded and only trailing spaces are removed, so "AB1  " and "ab1" give the same key.
    QString s = sku.toCaseFolded();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

QHash<QString, QByteArray> picturesOfSkus(kzo::db::Connection &conn, const QStringList &skus)
{
    QHash<QString, QByteArray> pictures;
    QStringList literals;
    QSet<QString> asked;
    // Each SKU is sent at most once, and SKUs that fail the column-size check never reach the
    // statement.
    for (const QString &sku : skus) {
        // A SKU the column cannot hold has no picture there.
        if (!kzo::db::fits(conn, QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku"), sku))
            continue;
        if (!asked.contains(sku)) {
            asked.insert(sku);
            literals << conn.quote(sku);
        }
    }
    // An empty list, or one where every SKU was skipped, returns without sending a statement.
    if (literals.isEmpty())
        return pictures;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, picture FROM jos_kzo_pictures WHERE sku IN (")
                            + literals.join(QLatin1Char(',')) + QLatin1Char(')'));
    // The server matched by its collation; the first picture of a SKU counts.
    // Each picture is held once (the hashes share it).
    QHash<QString, QByteArray> exact;
    // Only the first row the server returns for each exact SKU text is kept; the statement sets no
    // row order.
    while (q.next()) {
        const QString sku = q.value(0).toString();
        if (!exact.contains(sku))
            exact.insert(sku, q.value(1).toByteArray());
    }
    QHash<QString, QByteArray> loose;
    // The requested SKUs are matched in two steps: exact text first, then the loose form. For
    // example, a request for "ab1 " misses when the server returns "AB1", but both fold to "ab1".
    for (const QString &sku : skus) {
        const auto it = exact.constFind(sku);
        if (it != exact.cend()) {
            pictures.insert(sku, *it);
            continue;
        }
        // The loose map is built once, and only when some SKU lacks an exact match. When two
        // returned SKUs fold to the same key, the one met first in the hash's iteration keeps it.
        if (loose.isEmpty())
            for (auto e = exact.cbegin(); e != exact.cend(); ++e)
                if (!loose.contains(looseSku(e.key())))
                    loose.insert(looseSku(e.key()), e.value());
        const auto l = loose.constFind(looseSku(sku));
        if (l != loose.cend())
            pictures.insert(sku, *l);
    }
    return pictures;
}

QString reportSenderAddress(kzo::db::Connection &conn, const QList<qint64> &regions)
{
    // The parameter rows are one per region: read those with an address at once.
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT ID, QOROrderEmail FROM jos_kzo_parameters WHERE QOROrderEmail <> '' ORDER BY ID"));
    QHash<qint64, QString> found;
    QString first;
    while (q.next()) {
        const QString address = q.value(1).toString().trimmed();
        // The statement drops only the exactly empty value; addresses of blanks alone are dropped
        // here after trimming.
        if (address.isEmpty())
            continue;
        found.insert(q.value(0).toLongLong(), address);
        if (first.isEmpty())
            first = address;
    }
    // Negative ids such as -1 are skipped, and the first region in list order that has an address
    // wins.
    for (qint64 id : regions)
        if (id >= 0 && found.contains(id))
            return found.value(id);
    return first;
}

} // namespace reports
