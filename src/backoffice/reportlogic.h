#pragma once

// The queries and conditions of the three reports (stock list, product
// ranking, product-order detail): no widgets, tested against the database.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/periods.h"

namespace kzo {
class Session;
namespace db {
class Connection;
} // namespace db
} // namespace kzo

namespace reports {

// ---- Regions ---------------------------------------------------------------

// The region ids an account sees: its home region (unless -1), then its
// further regions (`moreCountry`, unless "0") and its view-only regions
// (`viewCountry`, unless empty). Only whole numbers count; anything else in
// the stored lists is skipped.
QList<qint64> accountRegionIds(qint64 homeRegion, const QString &moreCountry, const QString &viewCountry);

// "<column> in (5,7)" over those ids; empty for a home region 0 (all
// regions). An account whose lists name no region gets MatchesNothing.
QString regionListFilter(qint64 homeRegion, const QString &moreCountry, const QString &viewCountry,
                         const QString &column = QStringLiteral("country_id"));
// The condition of an account that sees no region.
inline const QString MatchesNothing = QStringLiteral("1 = 0");

// An entry of a report's region box.
struct RegionItem
{
    enum Kind {
        All,
        Multiple,
        One
    };
    Kind kind = One;
    QString name;
    qint64 id = 0; // One: the region's country_id
    // The report's region value: 0 all, -1 several, else the id.
    qint64 value() const { return kind == All ? 0 : kind == Multiple ? -1 : id; }
};

// The regions that `regionFilter` (a regionListFilter) leaves, by name, read
// in one statement: the screen's own list.
QList<RegionItem> readRegions(kzo::db::Connection &conn, const QString &regionFilter);
// The statement readRegions sends (and takes from what the connection holds).
QString regionsStatement(const QString &regionFilter);

// The box: "Multiple Regions" first when the home region is not 0 and more
// than one region is listed, "All Regions" first for a home region 0, then
// every listed region.
QList<RegionItem> regionBoxItems(qint64 homeRegion, const QList<RegionItem> &regions);

// The region piece of a report's condition: none for "All Regions", the
// region list filter for "Multiple Regions", "<column> = id" for one region
// above 0.
QString regionPiece(const RegionItem &item, const QString &regionFilter,
                    const QString &column = QStringLiteral("country_id"));

// A report screen's own regions, from the logged-in account (its home,
// further and view-only regions; home region 0 before a log-in).
struct ReportRegions
{
    qint64 home = 0;
    QString moreCountry;
    QString viewCountry;
    QString filter;          // regionListFilter on country_id
    QList<RegionItem> items; // the region box
    // The region list filter on another column ("jos_vm_orders.country_id").
    QString filterOn(const QString &column) const { return regionListFilter(home, moreCountry, viewCountry, column); }
    // The condition of an item; an account without regions sees nothing.
    QString pieceOf(const RegionItem &item, const QString &column = QStringLiteral("country_id")) const
    {
        return items.isEmpty() ? MatchesNothing : regionPiece(item, filterOn(column), column);
    }
    // Before the regions are read: the condition the box's first entry will
    // have when every region the account names is listed (all regions, its
    // several regions, or its one region), to read the first view with them.
    QString firstPieceExpected() const;
};
ReportRegions reportRegions(kzo::db::Connection &conn, const kzo::Session &session);
// The statement reportRegions sends for the account, to read it with others.
QString reportRegionsStatement(const kzo::Session &session);
// The account's regions as the session names them, not yet read (no items).
ReportRegions accountRegions(const kzo::Session &session);

// Joins the non-empty pieces with " and ".
QString joinConditions(const QStringList &pieces);

// ---- Stock list --------------------------------------------------------------

// One row per active SKU: product_sku, name, stock, total (stock x the
// product row's one price, summed), pub; no picture. Conditions act on the
// product rows before they are summed.
QStringList stockListSql();

struct StockListChoice
{
    bool publishedOnly = true; // "Include Unpublished" shown
    QString regionPiece;
    bool inStockOnly = false; // "Show Out-of-Stock" shown
    QString search;           // empty: no search
};
QString stockListCondition(const kzo::db::Connection &conn, const StockListChoice &choice);

// "€ 1.234,50" style total of the footer.
QString stockValueText(double value);

// ---- Product ranking ---------------------------------------------------------

// One row per SKU with shipped lines between :begin and :end (both included).
QStringList top10Sql();

// Unix seconds (local wall clock counted as UTC) of today 00:00 minus `days`.
qint64 periodBegin(const QDateTime &localNow, int days);
// 30, 90 or 365 for the period box's items; 30 for anything else.
int periodDays(const QString &item);

struct RankingSort
{
    QString field = QStringLiteral("quantity"); // the column sorted by
    bool descending = true;
};
// The sort of an "Order products by" item; none for an unknown text.
std::optional<RankingSort> rankingSort(const QString &item);

// ---- Product-order detail ----------------------------------------------------

// Every order line of :sku with its order, date (the stored local time),
// quantity, who ordered and where it went.
QStringList orderDetailSql();

// The SKU box's list: every active SKU once, with its (largest) name.
QStringList skuListSql();

using kzo::DateRange;
using kzo::lastMonth;
using kzo::lastYear;
using kzo::thisMonth;
using kzo::thisYear;

// Unix seconds of a day's 00:00 (local wall clock counted as UTC).
qint64 unixDay(const QDate &day);

// The lines from the start day's 00:00 up to the end of the end day, in the
// region piece.
QString orderDetailCondition(const DateRange &range, const QString &regionPiece);

// ---- Look-ups of the report screens (one statement each) ---------------------

// The product row the picture click shows: the SKU's published, active row
// in its lowest-numbered region; none when the SKU has no such row.
std::optional<qint64> publishedProductId(kzo::db::Connection &conn, const QString &sku);

// The stored picture of a SKU; empty when it has none.
QByteArray pictureOfSku(kzo::db::Connection &conn, const QString &sku);
// The stored pictures of the SKUs, in one statement: each SKU that has one
// with its picture (the first, when a SKU has several), matched as the
// server compares SKUs (letter case and trailing blanks do not count).
QHash<QString, QByteArray> picturesOfSkus(kzo::db::Connection &conn, const QStringList &skus);

// The sender address of report mails: QOROrderEmail of the first region of
// `regions` whose parameter row has one, else of the lowest-numbered
// parameter row that has one (a report over all regions); empty when none has.
QString reportSenderAddress(kzo::db::Connection &conn, const QList<qint64> &regions);

} // namespace reports
