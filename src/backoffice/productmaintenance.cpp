/*
 * Builds and runs the SQL behind the product screen: the list's filter and the buttons a role and
 * edition get, the per-region status table, season figures, creating a SKU's rows in further
 * regions, reading and saving a product card, its picture, and creating or abandoning a new SKU. A
 * card goes through readCard into CardRows; saveCard and cardAfterLoss both build a CardSave from
 * those rows and the changed values, so its writes, checks, verification and undo all compare
 * against the same read. Multi-statement writes go through kzo::db::writeAllOrNothing with a
 * Compensation that deletes or restores rows where the tables keep what a failure left.
 * createProduct returns a NewProduct whose ids and picture flag abandonNewProduct uses to remove
 * exactly what that creation wrote.
 */
#include "backoffice/productmaintenance.h"

#include "backoffice/reportlogic.h"

#include "backoffice/afterloss.h"
#include "db/clock.h"
#include "db/command.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/displayformats.h"
#include "db/productrules.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QBuffer>
#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimeZone>

using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::fmtInt;
using kzo::db::MemTable;

namespace products {

namespace Text {

// Names the region in the refusal so the user sees which ticked region lacks a category;
// createProduct returns it for the first such region only.
QString noCategory(const QString &regionName)
{
    return QStringLiteral("The region ") + regionName
        + QStringLiteral(" has no category yet; the product cannot be created there.");
}

QString nameEmpty(const QString &caption)
{
    return QStringLiteral("\"%1\" cannot be empty. Please type the product's name; nothing has been saved.")
        .arg(caption);
}

QString notADate(const QString &caption, const QString &typed)
{
    return QStringLiteral("\"%1\" must be a date such as 01-03-2026; \"%2\" is not one. Please correct it; nothing "
                          "has been saved.")
        .arg(caption, typed);
}

// The three cases are checked in order, so a published row always gets the "hide" question whether
// or not `exists` is set; "Create and Publish" only when the region has no row at all.
QString publishQuestion(bool published, bool exists, const QString &regionName)
{
    QString q;
    if (published)
        q = QStringLiteral("Do you want to hide this item in ");
    else if (exists)
        q = QStringLiteral("Do you want to Publish this item in ");
    else
        q = QStringLiteral("Do you want to Create and Publish this item in ");
    return q + regionName + QStringLiteral(" ?");
}

} // namespace Text

namespace {

// The first column of the first row, or a null QVariant when the query returns no row; callers
// that apply toInt() then read that as 0.
QVariant scalar(Connection &conn, const QString &sql)
{
    QSqlQuery q = conn.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// Either side may be empty, so no dangling " and " is produced: ("", "x") gives "x", ("a", "b")
// gives "a and b".
QString andJoin(const QString &left, const QString &right)
{
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return left + QStringLiteral(" and ") + right;
}

// A cdate (Unix seconds of the local wall clock) as that wall-clock time.
QVariant wallClock(const QVariant &unixSeconds)
{
    // A null cdate stays null, so the grid shows an empty cell rather than the epoch.
    if (unixSeconds.isNull())
        return QVariant();
    // Read as UTC so that no zone offset shifts the seconds; the date and time are then rebuilt as
    // a zone-less value, e.g. 3600 seconds becomes 01:00 on 1970-01-01 exactly as the wall clock
    // was stored.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(Dataset::toInt(unixSeconds), Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}

// Deletes product rows with their price rows and category links, in one
// exchange: the product rows first, so that the shop stops listing them at
// once and a failure part-way on tables without transactions leaves at most
// unlisted price rows and links. `productIds` is an SQL list of product ids
// (not a query of the product table, which the first delete changes).
QStringList productRowsDeletion(const QString &productIds)
{
    // The same id list goes into all three deletes, so it must not depend on rows the first delete
    // removes.
    return {QStringLiteral("DELETE FROM jos_vm_product WHERE product_id IN (%1)").arg(productIds),
            QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id IN (%1)").arg(productIds),
            QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id IN (%1)").arg(productIds)};
}

void deleteProductRows(Connection &conn, const QString &productIds)
{
    // The three deletes are sent as one batch exchange, in the order productRowsDeletion gives
    // them.
    conn.batches().exec(productRowsDeletion(productIds));
}

} // namespace

// ---- The account and the list

Account accountOf(const kzo::Session &session)
{
    // The role and home region are taken from the session as they are at this call.
    return {session.userRole(), session.homeRegion()};
}

bool restrictedRole(const QString &role)
{
    // Only this check trims the role; the other role comparisons in buttonsFor and
    // switchesSeasonEditing take it exactly as given.
    const QString r = role.trimmed();
    return r == QLatin1String("Shopper") || r == QLatin1String("Viewer") || r == QLatin1String("Limited Shopper");
}

bool seasonEdition(const QString &edition)
{
    // Upper-casing first makes the edition match regardless of how it is cased.
    const QString e = edition.toUpper();
    return e == QLatin1String("BROLTOSHOP") || e == QLatin1String("BROLTOSHOPDEMO");
}

Buttons buttonsFor(const QString &role, const QString &edition)
{
    Buttons b;
    // Restricted roles see neither all products nor the inactive ones; both flags move together.
    b.showAllProducts = !restrictedRole(role);
    b.showInactive = b.showAllProducts;
    // Warehouse Admin is not a restricted role, so it still sees all products but gets no edit
    // button.
    b.edit = !(role == QLatin1String("Shopper") || role == QLatin1String("Viewer")
               || role == QLatin1String("Warehouse Admin") || role == QLatin1String("Limited Shopper"));
    b.rename = role == QLatin1String("Shop Administrator") || role == QLatin1String("QOR Management");
    b.seasonColumns = seasonEdition(edition);
    // Recalculation is offered to the two renaming roles in any edition, and to every role in a
    // season edition.
    b.recalculate = b.rename || b.seasonColumns;
    b.newProduct = b.rename || role == QLatin1String("QOR Employee");
    return b;
}

QString initialListCondition(const Account &account, const QString &edition, int selectedRegion,
                             const QString &regionFilter)
{
    // Example: a Shopper with home region 3 gets "product_publish = 'Y' and " plus `regionFilter`;
    // with home region 0 only the publish condition; an unrestricted role gets nothing here.
    QString f;
    if (restrictedRole(account.role)) {
        f = QStringLiteral("product_publish = 'Y'");
        if (account.homeRegion != 0)
            f = andJoin(f, regionFilter);
    }
    // Applies only when no condition was built above, so a restricted role in "qorshop" keeps its
    // publish condition instead.
    if (edition == QLatin1String("qorshop") && selectedRegion > 0 && f.isEmpty())
        f = regionFilter;
    return f;
}

QString searchListCondition(const Connection &conn, const Account &account, const QString &edition, int selectedRegion,
                            const QString &regionFilter, bool showAllProducts, const QString &typed)
{
    const QString selected = QStringLiteral("country_id = ") + fmtInt(selectedRegion, 3);
    QString f;
    // A positive home region limits the list to the selected region, or with "All Regions" (0) to
    // `regionFilter`; a home region of 0 leaves the region open here.
    if (account.homeRegion > 0)
        f = selectedRegion > 0 ? selected : regionFilter; // "All Regions": the user's regions
    // In "qorshop" a selected region overrides whatever the home-region rule chose.
    if (edition == QLatin1String("qorshop") && selectedRegion > 0)
        f = selected;
    // A negative home region always uses `regionFilter`, overriding both rules above; the order of
    // these three steps decides which wins.
    if (account.homeRegion < 0)
        f = regionFilter;
    // Example: home region 2, nothing selected, showAllProducts false, typed "ab" gives
    // `regionFilter` and "product_publish = 'Y'" and the name-or-SKU LIKE clause.
    if (!showAllProducts)
        f = andJoin(f, QStringLiteral("product_publish = 'Y'"));
    // The typed text is matched against name or SKU, each quoted for its own column by
    // quoteLikeFor; an empty text adds nothing.
    if (!typed.isEmpty()) {
        const QString products = QStringLiteral("jos_vm_product");
        f = andJoin(f,
                    QStringLiteral("(product_name like ")
                        + kzo::db::quoteLikeFor(conn, products, QStringLiteral("product_name"), typed)
                        + QStringLiteral(" or product_sku like ")
                        + kzo::db::quoteLikeFor(conn, products, QStringLiteral("product_sku"), typed)
                        + QStringLiteral(" )"));
    }
    return f;
}

bool switchesSeasonEditing(const QString &role, bool editVisible, bool startColumn)
{
    // QOR Management always switches; Shop Administrator only when the edit button is visible and
    // the start column was chosen.
    return (editVisible && startColumn && role == QLatin1String("Shop Administrator"))
        || role == QLatin1String("QOR Management");
}

// ---- Regions and the status per region

QList<Region> readRegions(Connection &conn, const QString &regionFilter)
{
    // Keeps only the id, narrowed to int, and the name of each report region, in the order the
    // reports module gives them.
    QList<Region> regions;
    for (const reports::RegionItem &r : reports::readRegions(conn, regionFilter))
        regions.append({int(r.id), r.name});
    return regions;
}

QStringList skuRowsSql()
{
    // Each row of the SKU with its first price as product_price; ordering by region then product
    // id makes rowOfRegion find the lowest product id of a region first. The caller binds :sku.
    return {QStringLiteral("SELECT jos_vm_product.*,"),
            QStringLiteral("  ") + productrules::firstPriceSql(QStringLiteral("jos_vm_product.product_id"))
                + QStringLiteral(" AS product_price"),
            QStringLiteral("FROM jos_vm_product WHERE product_sku = :sku"),
            QStringLiteral("ORDER BY country_id, product_id")};
}

void fillStatus(MemTable &status, const QList<Region> &regions)
{
    // Closing and reopening empties the table, so a second call does not add rows twice; each
    // region starts unchecked with stock 0 and a name cut to 20 characters.
    status.close();
    status.open();
    for (const Region &r : regions) {
        status.append();
        status.setValue(QStringLiteral("CountryID"), r.id);
        status.setValue(QStringLiteral("Check"), false);
        status.setValue(QStringLiteral("CountryName"), r.name.left(20));
        status.setValue(QStringLiteral("Stock"), 0);
        status.post();
    }
    status.first();
}

int rowOfRegion(const Dataset &skuRows, int region)
{
    // An unopened dataset counts as no row, the same -1 as a region without one.
    if (!skuRows.isOpen())
        return -1;
    const int col = skuRows.fieldIndex(QStringLiteral("country_id"));
    // A linear scan that returns the first match, which with the order of skuRowsSql is the
    // region's lowest product id.
    for (int r = 0; r < skuRows.recordCount(); ++r)
        if (Dataset::toInt(skuRows.valueAt(r, col)) == region)
            return r;
    return -1;
}

// Example: ids {12, 40} give two CALLs into @Saldo12 and @Saldo40, then "SELECT CAST(@Saldo12 AS
// SIGNED), CAST(@Saldo40 AS SIGNED)", so the SELECT's text identifies the ids it belongs to.
QStringList saldoStatements(const QList<int> &productIds)
{
    // Each output named by its product row: the SELECT's text tells which
    // rows its CALLs were for.
    QStringList statements;
    QStringList outputs;
    for (const int id : productIds) {
        statements << QStringLiteral("CALL QuerySaldoToReceive(%1, @Saldo%2)").arg(fmtInt(id, 1)).arg(id);
        outputs << QStringLiteral("CAST(@Saldo%1 AS SIGNED)").arg(id);
    }
    // No SELECT without ids, so an empty list yields no statements at all.
    if (!outputs.isEmpty())
        statements << QStringLiteral("SELECT ") + outputs.join(QStringLiteral(", "));
    return statements;
}

QHash<int, int> saldoToReceive(Connection &conn, const QList<int> &productIds)
{
    // No ids: an empty hash without any round trip.
    QHash<int, int> saldo;
    if (productIds.isEmpty())
        return saldo;
    // One round trip: every CALL, then one SELECT of all outputs; none where
    // a write's exchange read them already.
    const QStringList statements = saldoStatements(productIds);
    kzo::db::StatementResult outputs;
    // A result already held under the SELECT's text is taken instead of running the CALLs again;
    // otherwise the whole list runs and only the last result is kept.
    if (!conn.batches().takeHeld(statements.constLast(), &outputs))
        outputs = conn.batches().exec(statements).constLast();
    // Output column i belongs to id i; with no result row the hash stays empty, and callers
    // reading it with value() get 0 for every id.
    for (int i = 0; i < productIds.size() && !outputs.rows.isEmpty(); ++i)
        saldo.insert(productIds.at(i), outputs.rows.constFirst().value(i).toInt());
    return saldo;
}

QList<int> seasonStartedRows(const MemTable &status, const Dataset &skuRows, int onlyRegion)
{
    // Compared with today's local date, so a season starting today counts as started.
    const QDate today = kzo::localNow().date();
    const auto field = [&](int row, const char *name) {
        return skuRows.valueAt(row, skuRows.fieldIndex(QLatin1String(name)));
    };
    QList<int> ids;
    for (int r = 0; r < status.recordCount(); ++r) {
        const int region = int(Dataset::toInt(status.valueAt(r, status.fieldIndex(QStringLiteral("CountryID")))));
        // An `onlyRegion` of 0 or below means every region in the status table.
        if (onlyRegion > 0 && region != onlyRegion)
            continue;
        const int row = rowOfRegion(skuRows, region);
        // Regions without a row of the SKU, or whose row has no season start, are never asked for.
        if (row < 0 || field(row, "startseason").isNull())
            continue;
        // Started means on or before today: a start of today is included, one of tomorrow is not.
        if (field(row, "startseason").toDate() <= today)
            ids.append(int(Dataset::toInt(field(row, "product_id"))));
    }
    return ids;
}

void loadStatus(Connection &conn, MemTable &status, const Dataset &skuRows)
{
    const QDate today = kzo::localNow().date();
    auto sku = [&](int row, const char *field) {
        return skuRows.valueAt(row, skuRows.fieldIndex(QLatin1String(field)));
    };

    // The quantities to receive of the rows whose season has started, asked for together.
    const QHash<int, int> saldo = saldoToReceive(conn, seasonStartedRows(status, skuRows));

    for (int r = 0; r < status.recordCount(); ++r) {
        // The record must be current before edit(), which works on the current record.
        status.setRecNo(r);
        const int row = rowOfRegion(skuRows, int(status.asInt(QStringLiteral("CountryID"))));
        status.edit();
        if (row >= 0) {
            const int productId = int(Dataset::toInt(sku(row, "product_id")));
            // Check is true only for a stored 'Y'; any other text, or null, shows as unpublished.
            status.setValue(QStringLiteral("Check"),
                            Dataset::toText(sku(row, "product_publish")) == QLatin1String("Y"));
            // A row with active 0 shows as no longer used.
            status.setValue(QStringLiteral("NoLongerUsed"), Dataset::toInt(sku(row, "active")) == 0);
            status.setValue(QStringLiteral("ProductID"), productId);
            status.setValue(QStringLiteral("Stock"), Dataset::toInt(sku(row, "product_in_stock")));
            status.setValue(QStringLiteral("Created"), wallClock(sku(row, "cdate")));
            // The ordered quantity shows as stored, with a season start or
            // without one: a season edit stores both figures as shown.
            const QVariant start = sku(row, "startseason");
            const QVariant ordered = sku(row, "ordered");
            status.setValue(QStringLiteral("Ordered"),
                            ordered.isNull() ? QVariant() : QVariant(int(Dataset::toInt(ordered))));
            if (!start.isNull()) {
                status.setValue(QStringLiteral("startseason"), start.toDate());
                // Example: Ordered 50 with a start next month shows 50 to receive; once the start
                // has passed it shows the procedure's figure, or 0 when that product id has none
                // in the hash.
                if (start.toDate() > today)
                    status.setValue(QStringLiteral("SaldoToReceive"), status.value(QStringLiteral("Ordered")));
                else
                    status.setValue(QStringLiteral("SaldoToReceive"), saldo.value(productId));
            } else {
                status.setValue(QStringLiteral("startseason"), QVariant());
                status.setValue(QStringLiteral("SaldoToReceive"), QVariant());
            }
        } else {
            // A region without a row of the SKU shows unchecked, with stock 0 and every other
            // figure empty.
            status.setValue(QStringLiteral("Check"), false);
            status.setValue(QStringLiteral("Stock"), 0);
            status.setValue(QStringLiteral("Created"), QVariant());
            status.setValue(QStringLiteral("startseason"), QVariant());
            status.setValue(QStringLiteral("Ordered"), QVariant());
            status.setValue(QStringLiteral("ProductID"), QVariant());
            status.setValue(QStringLiteral("SaldoToReceive"), QVariant());
        }
        status.post();
    }
    // Leaves the cursor on the first row, as fillStatus does; an empty table gets no first().
    if (status.recordCount() > 0)
        status.first();
}

// ---- Writes of the screen

void setActive(TMainData &data, const QString &sku, bool active)
{
    // The parameters are bound by name on the data module's DeActivateProduct command before it
    // runs; which rows it touches is up to that command's SQL.
    data.DeActivateProduct->setParam(QStringLiteral("active"), active);
    data.DeActivateProduct->setParam(QStringLiteral("sku"), sku);
    data.DeActivateProduct->execute();
}

void setPublished(Connection &conn, int productId, bool published)
{
    // Sets one product row by id; the published flag is stored as 'Y' or 'N'.
    conn.execute(QStringLiteral("update jos_vm_product set product_publish = '%1' where product_id = %2")
                     .arg(published ? QLatin1Char('Y') : QLatin1Char('N'))
                     .arg(fmtInt(productId, 1)));
}

bool storeSeasonFigure(Connection &conn, int region, const QString &sku, const QString &column, const QVariant &shown,
                       const QVariant &typed)
{
    // Selects the SKU's rows in one region; the SKU is quoted by the connection.
    const QString rows = QStringLiteral("product_sku = %1 AND country_id = %2").arg(conn.quote(sku)).arg(region);
    const QString col = QLatin1Char('`') + column + QLatin1Char('`');
    // Compare-and-set: writes only where the column still holds `shown`. The null-safe <=> makes a
    // null shown value match a null column. True once at least one row changed.
    if (conn.execute(QStringLiteral("UPDATE jos_vm_product SET %1 = %2 WHERE %3 AND %1 <=> %4")
                         .arg(col, conn.literal(typed), rows, conn.literal(shown)))
        > 0)
        return true;
    // Nothing changed: no row, the rows hold the typed value already, or
    // someone else changed the column meanwhile.
    return scalar(conn,
                  QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE %1 AND NOT (%2 <=> %3)")
                      .arg(rows, col, conn.literal(typed)))
               .toInt()
        == 0;
}

QDate seasonDate(const QString &typed)
{
    // As the grid shows dates (the user's short date; a year of two digits
    // is one of this century), then in the usual numeric forms.
    QString shown = kzo::db::dateFormat();
    // Widens a two-digit year in the shown format, e.g. "dd-MM-yy" becomes "dd-MM-yyyy"; a format
    // with "yyyy" is left alone.
    if (!shown.contains(QLatin1String("yyyy")))
        shown.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QDate d = QLocale().toDate(typed.trimmed(), shown);
    // A two-digit year parsed as such is moved into this century: "01-03-26" gives year 26, then
    // 2026.
    if (d.isValid() && d.year() < 100)
        d = d.addYears(2000);
    // The fallbacks are tried in order only while no format has matched; the first one that parses
    // wins, and an invalid date comes back when none do.
    for (const char *format : {"dd-MM-yyyy", "yyyy-MM-dd", "d-M-yyyy", "dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy"})
        if (!d.isValid())
            d = QDate::fromString(typed.trimmed(), QString::fromLatin1(format));
    return d;
}

namespace {

QString firstCategoriesSql(const QList<int> &regions)
{
    // For each region, the categories with its lowest list_order; several tie at that order, so
    // they are ordered by category id.
    return QStringLiteral("SELECT c.country_id, c.category_id FROM jos_vm_category c WHERE c.country_id IN (%1) AND "
                          "c.list_order = (SELECT MIN(m.list_order) FROM jos_vm_category m WHERE m.country_id = "
                          "c.country_id) ORDER BY c.country_id, c.category_id")
        .arg(kzo::db::idList(regions));
}

QHash<int, int> firstCategoriesOf(const kzo::db::StatementResult &rows)
{
    // Only the first row seen per region is kept, which with the query's order is the lowest
    // category id among the tied ones.
    QHash<int, int> first;
    for (const QVariantList &row : rows.rows)
        if (!first.contains(row.at(0).toInt()))
            first.insert(row.at(0).toInt(), row.at(1).toInt());
    return first;
}

} // namespace

QHash<int, int> firstCategories(Connection &conn, const QList<int> &regions)
{
    // No regions: no query is sent, as the IN list would be empty.
    if (regions.isEmpty())
        return {};
    return firstCategoriesOf(conn.batches().exec({firstCategoriesSql(regions)}).first());
}

namespace {

QString categoryLinks(const QList<QPair<int, int>> &categoryAndProduct)
{
    // One (category, product, 1) tuple per pair, all in one multi-row INSERT; product_list is
    // always 1.
    QStringList values;
    for (const auto &cp : categoryAndProduct)
        values.append(QStringLiteral("(") + fmtInt(cp.first, 4) + QLatin1Char(',') + fmtInt(cp.second, 6)
                      + QStringLiteral(",1)"));
    return QStringLiteral("INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) Values")
        + values.join(QLatin1Char(','));
}

// What a creation in a further region copies besides the card's fields.
const char *const CopiedBesideCard[] = {"product_thumb_image", "product_full_image", "product_desc",
                                        "product_packaging"};

// The four fixed columns, then every card field whose copied flag is set, in card order;
// createInRegion appends them to both the column list and the SELECT list.
QStringList copiedColumns()
{
    QStringList columns;
    for (const char *c : CopiedBesideCard)
        columns << QLatin1String(c);
    for (const CardField &f : cardFields())
        if (f.copied)
            columns << f.column;
    return columns;
}

} // namespace

CreateOutcome createInRegion(Connection &conn, int sourceProductId, int region, int *newProductId)
{
    // A region without a category is refused before anything is written.
    const QHash<int, int> categories = firstCategories(conn, {region});
    if (!categories.contains(region))
        return CreateOutcome::NoCategory;
    // One timestamp serves as cdate and mdate of the new row and its price row.
    const QString now = QString::number(kzo::unixLocalNow());
    const QString source = fmtInt(sourceProductId, 1);
    const QString target = fmtInt(region, 1);

    // Columns every new row gets fixed: stock 0, published 'Y', no special, and location taken
    // from the source but as "-" when empty or null.
    QString columns = QStringLiteral("product_sku, country_id, cdate, mdate, product_in_stock, vendor_id, "
                                     "product_publish, product_url, product_available_date, product_special, "
                                     "product_discount_id, ship_code_id, attribute, custom_attribute, location");
    QString values = QStringLiteral("s.product_sku, %1, %2, %2, 0, 1, 'Y', '', 0, 'N', 0, 0, '', '', "
                                    "IF(s.location IS NULL OR s.location = '', '-', s.location)")
                         .arg(target, now);
    // The copied columns take the source row's values under the same names, keeping columns and
    // values aligned.
    for (const QString &c : copiedColumns()) {
        columns += QStringLiteral(", ") + c;
        values += QStringLiteral(", s.") + c;
    }

    // Stays 0 until the insert succeeded, so the compensation deletes nothing for a creation that
    // wrote no row.
    int created = 0;
    // Tables without transactions keep what a failure left: the new row's
    // price and links go with it.
    const kzo::db::Compensation takeBack{{QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price"),
                                          QStringLiteral("jos_vm_product_category_xref")},
                                         [&] {
                                             if (created > 0)
                                                 deleteProductRows(conn, QString::number(created));
                                         },
                                         [&] { return Text::rowsLeft(QString::number(created)); }};
    // The insert with what tells why it wrote nothing, in the exchange that
    // opens the transaction; the price and the link with the commit.
    const CreateOutcome outcome = kzo::db::writeAllOrNothing(conn, takeBack, [&](kzo::db::Transaction &t) {
        // Written only while the region has no row of the SKU: the check and
        // the insert are one statement.
        const QList<kzo::db::StatementResult> inserted = conn.batches().exec(
            {QStringLiteral("INSERT INTO jos_vm_product (%1) SELECT %2 FROM jos_vm_product s WHERE s.product_id = %3 "
                            "AND NOT EXISTS (SELECT 1 FROM jos_vm_product x WHERE x.product_sku = s.product_sku AND "
                            "x.country_id = %4)")
                 .arg(columns, values, source, target),
             QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_id = %1").arg(source)});
        // No row inserted: when the source still exists the region already had the SKU, otherwise
        // the source row is gone.
        if (inserted.at(0).rowsAffected <= 0)
            return inserted.at(1).rows.value(0).value(0).toInt() > 0 ? CreateOutcome::AlreadyThere
                                                                     : CreateOutcome::NoSource;
        // The id the insert gave, used for the price row, the category link and the caller's out
        // parameter.
        created = inserted.at(0).lastInsertId.toInt();
        const QString id = fmtInt(created, 1);
        QList<kzo::db::StatementResult> written;
        // The price is the source's first price, or 0 when it has none; the link goes to the
        // region's first category as read above.
        t.commit({QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, "
                                 "product_price_vdate, product_price_edate, cdate, mdate, shopper_group_id, "
                                 "price_quantity_start, price_quantity_end) SELECT %1, COALESCE(%2, 0), 'EUR', 0, 0, "
                                 "%3, %3, 5, 0, 0")
                      .arg(id, productrules::firstPriceSql(source), now),
                  categoryLinks({{categories.value(region), created}})},
                 {}, written);
        return CreateOutcome::Created;
    });
    // NoCategory, AlreadyThere and NoSource pass through without touching the out parameter.
    if (outcome != CreateOutcome::Created)
        return outcome;
    if (newProductId)
        *newProductId = created;
    return CreateOutcome::Created;
}

// ---- The product card

const QList<CardField> &cardFields()
{
    // Built once, on first use, by a static local initialiser; the list's order is the order of
    // the card's lines.
    static const QList<CardField> fields = [] {
        using K = FieldKind;
        QList<CardField> f = {
            {.column = QStringLiteral("product_sku"),
             .caption = QStringLiteral("Product SKU"),
             .editLine = QStringLiteral("GridSKU"),
             .cardLine = QStringLiteral("ContentSKU"),
             .editable = false,
             .copied = false,
             .editHint = QStringLiteral("Product SKU's can NOT be edited")},
            // The card shows the column's name as this line's caption.
            {.column = QStringLiteral("product_name"),
             .caption = QStringLiteral("Product Name"),
             .editLine = QStringLiteral("GridProductName"),
             .cardLine = QStringLiteral("ContentName")},
            {.column = PriceColumn,
             .caption = QStringLiteral("Price"),
             .editLine = QStringLiteral("GridPrice"),
             .cardLine = QStringLiteral("ContentPrice"),
             .kind = K::Decimal,
             .decimals = 3,
             .copied = false},
            {.column = QStringLiteral("hs_code"),
             .caption = QStringLiteral("HS Code"),
             .editLine = QStringLiteral("GridHSCode"),
             .cardLine = QStringLiteral("ContentHSCode")},
            {.column = QStringLiteral("product_length"),
             .caption = QStringLiteral("Length"),
             .editLine = QStringLiteral("GridLength"),
             .cardLine = QStringLiteral("ContentLength"),
             .kind = K::Decimal},
            {.column = QStringLiteral("product_width"),
             .caption = QStringLiteral("Width"),
             .editLine = QStringLiteral("GridWidth"),
             .cardLine = QStringLiteral("ContentWidth"),
             .kind = K::Decimal},
            {.column = QStringLiteral("product_height"),
             .caption = QStringLiteral("Height"),
             .editLine = QStringLiteral("GridHeight"),
             .cardLine = QStringLiteral("ContentHeight"),
             .kind = K::Decimal},
            {.column = QStringLiteral("product_lwh_uom"),
             .caption = QStringLiteral("LxWxH UOM"),
             .editLine = QStringLiteral("GridLWHUOM"),
             .cardLine = QStringLiteral("ContentLWHUOM"),
             .cardHint = QStringLiteral("Example : Inches, Centimeters")},
            {.column = QStringLiteral("product_weight"),
             .caption = QStringLiteral("Weight"),
             .editLine = QStringLiteral("GridWeight"),
             .cardLine = QStringLiteral("ContentWeight"),
             .kind = K::Decimal},
            {.column = QStringLiteral("product_weight_uom"),
             .caption = QStringLiteral("Weight UOM"),
             .editLine = QStringLiteral("GridWeightUOM"),
             .cardLine = QStringLiteral("ContentWeightUOM"),
             .cardHint = QStringLiteral("Example : Pounds, Kilos")},
            {.column = QStringLiteral("product_unit"),
             .caption = QStringLiteral("Product Unit"),
             .editLine = QStringLiteral("GridUnit"),
             .cardLine = QStringLiteral("ContentUnit"),
             .editHint = QStringLiteral("Pieces, STK, Box"),
             .cardHint = QStringLiteral("Example : Piece, STK, Box")},
            {.column = QStringLiteral("ean"),
             .caption = QStringLiteral("EAN Code"),
             .editLine = QStringLiteral("GridEanCode"),
             .cardLine = QStringLiteral("ContentEAN"),
             .editHint = QStringLiteral("Barcode"),
             .cardHint = QStringLiteral("Barcode")},
            {.column = QStringLiteral("minimum_stock"),
             .caption = QStringLiteral("Minimum stock"),
             .editLine = QStringLiteral("GridMinimumStock"),
             .cardLine = QStringLiteral("ContentMinimumStock"),
             .kind = K::Integer,
             .copied = false,
             .cardAtEnd = true},
            // A creation in a further region copies the location its own way ("-" for empty).
            {.column = QStringLiteral("location"),
             .caption = QStringLiteral("Location"),
             .editLine = QStringLiteral("GridLocation"),
             .copied = false},
        };
        // The eight vrijveld fields follow, then the five adminveld fields, each captioned with
        // its column name and given its numbered edit and card lines.
        for (bool admin : {false, true})
            for (int n = 1; n <= (admin ? 5 : 8); ++n) {
                const QString column = (admin ? QStringLiteral("adminveld%1") : QStringLiteral("vrijveld%1")).arg(n);
                f.append(
                    {.column = column,
                     .caption = column,
                     .editLine = (admin ? QStringLiteral("GridAdminVeld%1") : QStringLiteral("GridExtraVeld%1")).arg(n),
                     .cardLine =
                         (admin ? QStringLiteral("ContentAdminVeld%1") : QStringLiteral("ContentVrijVeld%1")).arg(n)});
            }
        // Edited in the dialog's memo, shown in the card's memo.
        f.append({.column = QStringLiteral("product_s_desc"), .caption = QStringLiteral("Short Description")});
        return f;
    }();
    return fields;
}

// Case-insensitive, so "Product_Name" finds the product_name field; the pointer refers into the
// static list and stays valid, and it is null when no field has the column.
const CardField *cardField(const QString &column)
{
    for (const CardField &f : cardFields())
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool isFreeField(const CardField &field)
{
    return field.column.startsWith(QLatin1String("vrijveld"));
}

bool isAdminField(const CardField &field)
{
    return field.column.startsWith(QLatin1String("adminveld"));
}

int freeFieldNumber(const CardField &field)
{
    // "vrijveld" has 8 characters and "adminveld" 9, so "vrijveld3" gives 3 and "adminveld5" gives
    // 5; any other column gives 0.
    return isFreeField(field) ? field.column.mid(8).toInt() : isAdminField(field) ? field.column.mid(9).toInt() : 0;
}

// The first row whose active state matches; when none does, the first row anyway; -1 only when
// there are no rows. Example: rows inactive, active and asked for active gives 1.
int CardRows::shownRow(bool active) const
{
    for (int r = 0; r < products.size(); ++r)
        if ((Dataset::toInt(products.at(r).value(QStringLiteral("active"))) != 0) == active)
            return r;
    return products.isEmpty() ? -1 : 0;
}

// A row out of range gives null; otherwise the price of the first price row with that product id,
// or null when the product has none.
QVariant CardRows::priceOf(int row) const
{
    if (row < 0 || row >= products.size())
        return {};
    const qint64 id = Dataset::toInt(products.at(row).value(QStringLiteral("product_id")));
    for (const QVariantHash &p : prices)
        if (Dataset::toInt(p.value(QStringLiteral("product_id"))) == id)
            return p.value(PriceColumn);
    return {};
}

// Three statements whose order readCard relies on: the card columns (the price excluded, as it
// lives in the price table), the SKU's price rows, then its picture. The SKU is quoted separately
// for each table's column.
QStringList cardStatements(Connection &conn, const QString &sku)
{
    QStringList columns;
    for (const CardField &f : cardFields())
        if (f.column != PriceColumn)
            columns << QStringLiteral("p.") + f.column;
    const QString ofSku = QStringLiteral(" WHERE p.product_sku = ")
        + kzo::db::quoteFor(conn, QStringLiteral("jos_vm_product"), QStringLiteral("product_sku"), sku);
    return {
        QStringLiteral("SELECT p.product_id, p.active, %1 FROM jos_vm_product p")
                .arg(columns.join(QStringLiteral(", ")))
            + ofSku + QStringLiteral(" ORDER BY p.country_id, p.product_id"),
        QStringLiteral("SELECT pp.product_price_id, pp.product_id, pp.product_price FROM jos_vm_product_price pp JOIN "
                       "jos_vm_product p ON p.product_id = pp.product_id")
            + ofSku + QStringLiteral(" ORDER BY pp.product_id, pp.product_price_id"),
        QStringLiteral("SELECT picture FROM jos_kzo_pictures WHERE sku = %1 LIMIT 1")
            .arg(kzo::db::quoteFor(conn, QStringLiteral("jos_kzo_pictures"), QStringLiteral("sku"), sku))};
}

CardRows readCard(Connection &conn, const QString &sku)
{
    CardRows read;
    read.sku = sku;
    // Served from what a creation read with its commit, where it did.
    const QList<kzo::db::StatementResult> r = conn.batches().serve(cardStatements(conn, sku));
    // Field names are lowercased so that lookups by lowercase column names, as CardSave makes
    // them, find them whatever case the server returns.
    const auto rowsOf = [](const kzo::db::StatementResult &result) {
        QList<QVariantHash> rows;
        for (int row = 0; row < result.rows.size(); ++row) {
            QVariantHash values;
            for (int c = 0; c < result.record.count(); ++c)
                values.insert(result.record.fieldName(c).toLower(), result.rows.at(row).at(c));
            rows.append(values);
        }
        return rows;
    };
    read.products = rowsOf(r.at(0));
    read.prices = rowsOf(r.at(1));
    // No picture row leaves the picture empty.
    if (!r.at(2).rows.isEmpty())
        read.picture = r.at(2).rows.first().first().toByteArray();
    return read;
}

namespace {

// The condition that `column` of `table` holds `value`: byte for byte where
// it holds text (the collation would take "abc" for "ABC").
QString holds(Connection &conn, const QString &table, const QString &column, const QVariant &value)
{
    // Text columns with a charset are compared byte for byte; other columns, and a null value, use
    // the null-safe <=> so that null matches null.
    const kzo::db::ColumnInfo *info = conn.schema().tableInfo(table).column(column);
    const QString literal = conn.literal(value);
    if (info && !info->charset.isEmpty() && !value.isNull())
        return QStringLiteral("BINARY %1 = BINARY %2").arg(column, literal);
    return QStringLiteral("%1 <=> %2").arg(column, literal);
}

QString idsOf(const QList<QVariantHash> &rows, const QString &key)
{
    // Example: rows with ids 12 and 40 give "12,40"; no rows give an empty text.
    QStringList ids;
    for (const QVariantHash &row : rows)
        ids << QString::number(Dataset::toInt(row.value(key)));
    return ids.join(QLatin1Char(','));
}

QString shown(const QVariant &value)
{
    // Null shows as an empty text rather than whatever toText would make of it.
    return value.isNull() ? QString() : Dataset::toText(value);
}

// One card save: its statements, the checks of what they left and how to
// take them back where the tables keep what a failure left.
class CardSave
{
public:
    // Keeps references to `read` and `captions`, so it must not outlive them; `changed` is held by
    // value.
    CardSave(Connection &conn, const CardRows &read, const QVariantHash &changed, const QVariant &price,
             const QHash<QString, QString> &captions)
        : m_conn(conn), m_read(read), m_captions(captions), m_changed(changed),
          m_now(QString::number(kzo::unixLocalNow()))
    {
        // Only editable fields other than the price that appear in `changed`, in card order; this
        // order fixes the column positions that checks(), verify() and held() read.
        for (const CardField &f : cardFields())
            if (f.editable && f.column != PriceColumn && changed.contains(f.column))
                m_columns << f.column;
        // A price not in `changed` keeps the given one, which is still used to price rows that
        // have none.
        m_priceChanged = changed.contains(PriceColumn);
        m_price = m_priceChanged ? changed.value(PriceColumn) : price;
        if (m_priceChanged && shown(m_price).trimmed().isEmpty()) // no price is no zero price
            throw DbError(kzo::db::numberRefusal(conn, QStringLiteral("jos_vm_product_price"), PriceColumn, QString(),
                                                 caption(PriceColumn)));
        // Product rows with no price row at all are collected, to be priced in the same save.
        for (const QVariantHash &product : read.products) {
            bool priced = false;
            for (const QVariantHash &p : read.prices)
                priced = priced
                    || Dataset::toInt(p.value(QStringLiteral("product_id")))
                        == Dataset::toInt(product.value(QStringLiteral("product_id")));
            if (!priced)
                m_unpriced << product;
        }
        if (shown(m_price).trimmed().isEmpty())
            m_unpriced.clear(); // no price to give them
    }

    // The product update, the price update and the insert for unpriced rows, in that order; an
    // empty list means saveCard writes nothing.
    QStringList writes() const
    {
        QStringList w;
        if (!m_columns.isEmpty())
            w << productUpdate();
        // The price update needs price rows read; with none, only the insert for unpriced rows
        // carries the price.
        if (m_priceChanged && !m_read.prices.isEmpty())
            w << priceUpdate();
        if (!m_unpriced.isEmpty())
            w << QStringLiteral(
                     "INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, "
                     "product_price_vdate, product_price_edate, cdate, mdate, shopper_group_id, "
                     "price_quantity_start, price_quantity_end) SELECT p.product_id, %1, 'EUR', 0, 0, %2, %2, "
                     "5, 0, 0 FROM jos_vm_product p WHERE p.product_id IN (%3) AND NOT EXISTS (SELECT 1 FROM "
                     "jos_vm_product_price x WHERE x.product_id = p.product_id)")
                     .arg(m_conn.literal(m_price), m_now, idsOf(m_unpriced, QStringLiteral("product_id")));
        return w;
    }

    // What the rows hold after the writes: the changed columns, whether each
    // holds the typed value, and the price rows of the product rows.
    QStringList checks() const
    {
        // Each changed column is followed by a 1/0 flag of whether it holds the typed value, so a
        // result row reads product_id, c1, flag1, c2, flag2: value i at 1 + 2i, flag i at 2 + 2i.
        QString columns;
        for (const QString &c : m_columns)
            columns += QStringLiteral(", %1, %2").arg(c, holds(m_conn, Product, c, typed(c)));
        // The second check returns product id, price row id, price and its flag at index 3, for
        // every price row of the product rows, including rows this save inserted; a null price is
        // compared as 0.
        return {
            QStringLiteral("SELECT product_id%1 FROM jos_vm_product WHERE product_id IN (%2)")
                .arg(columns, idsOf(m_read.products, QStringLiteral("product_id"))),
            QStringLiteral("SELECT pp.product_id, pp.product_price_id, pp.product_price, %1 FROM jos_vm_product_price "
                           "pp WHERE pp.product_id IN (%2)")
                .arg(holds(m_conn, Price, QStringLiteral("product_price"), m_price.isNull() ? QVariant(0) : m_price),
                     idsOf(m_read.products, QStringLiteral("product_id")))};
    }

    // Throws ChangedMeanwhile (or a DbError) when the writes did not leave what was typed.
    void verify(const kzo::db::StatementResult &products, const kzo::db::StatementResult &prices) const
    {
        // No product row left at all means the SKU was removed meanwhile.
        if (products.rows.isEmpty())
            throw DbError(Text::goneMeanwhile(m_read.sku));
        // Every row must hold every typed value; the first one that does not names the field and
        // what it now holds.
        for (const QVariantList &row : products.rows)
            for (int i = 0; i < m_columns.size(); ++i)
                if (Dataset::toInt(row.at(2 + 2 * i)) != 1)
                    throw ChangedMeanwhile(Text::changedMeanwhile(caption(m_columns.at(i)), row.at(1 + 2 * i)));
        // Only price rows that were read are checked for the price; rows inserted for unpriced
        // products are checked below by presence alone.
        QSet<qint64> readPriceRows;
        for (const QVariantHash &p : m_read.prices)
            readPriceRows.insert(Dataset::toInt(p.value(QStringLiteral("product_price_id"))));
        QSet<qint64> pricedNow;
        for (const QVariantList &row : prices.rows) {
            pricedNow.insert(Dataset::toInt(row.at(0)));
            if (m_priceChanged && readPriceRows.contains(Dataset::toInt(row.at(1))) && Dataset::toInt(row.at(3)) != 1)
                throw ChangedMeanwhile(Text::changedMeanwhile(caption(PriceColumn), row.at(2)));
        }
        QSet<qint64> present;
        for (const QVariantList &row : products.rows)
            present.insert(Dataset::toInt(row.at(0)));
        // A product row still present but still without a price means the insert did not take
        // effect.
        for (const QVariantHash &p : m_unpriced) {
            const qint64 id = Dataset::toInt(p.value(QStringLiteral("product_id")));
            if (present.contains(id) && !pricedNow.contains(id))
                throw DbError(Text::cardLeft(m_read.sku));
        }
    }

    // The captions of the changed fields that the rows hold as typed
    // (`saved`) and of those they do not, everywhere (`notSaved`), from the
    // results of checks().
    void held(const kzo::db::StatementResult &products, const kzo::db::StatementResult &prices, QStringList &saved,
              QStringList &notSaved) const
    {
        // A column counts as saved only when at least one row exists and every row holds the typed
        // value; otherwise it is listed as not saved.
        for (int i = 0; i < m_columns.size(); ++i) {
            bool all = !products.rows.isEmpty();
            for (const QVariantList &row : products.rows)
                all = all && Dataset::toInt(row.at(2 + 2 * i)) == 1;
            (all ? saved : notSaved) << caption(m_columns.at(i));
        }
        // The price is reported only when it was typed, even when unpriced rows were priced.
        if (!m_priceChanged)
            return;
        QSet<qint64> readPriceRows;
        for (const QVariantHash &p : m_read.prices)
            readPriceRows.insert(Dataset::toInt(p.value(QStringLiteral("product_price_id"))));
        bool all = true;
        QSet<qint64> pricedNow;
        for (const QVariantList &row : prices.rows) {
            pricedNow.insert(Dataset::toInt(row.at(0)));
            if (readPriceRows.contains(Dataset::toInt(row.at(1))))
                all = all && Dataset::toInt(row.at(3)) == 1;
        }
        // The price counts as saved only when, besides the read price rows holding it, every
        // unpriced product now has a price row.
        for (const QVariantHash &p : m_unpriced)
            all = all && pricedNow.contains(Dataset::toInt(p.value(QStringLiteral("product_id"))));
        (all ? saved : notSaved) << caption(PriceColumn);
    }

    // Puts back what was read, where a row holds what this save wrote.
    QStringList undo() const
    {
        // Each restore applies only where the row still holds what this save typed, so a later
        // change by someone else is left alone.
        QStringList u;
        for (const QVariantHash &row : m_read.products) {
            // No changed columns means no product update was written, so there is nothing to
            // restore in product rows.
            if (m_columns.isEmpty())
                break;
            QStringList sets, ours;
            for (const QString &c : m_columns) {
                sets << c + QStringLiteral(" = ") + m_conn.literal(row.value(c));
                ours << holds(m_conn, Product, c, typed(c));
            }
            u << QStringLiteral("UPDATE jos_vm_product SET %1 WHERE product_id = %2 AND %3")
                     .arg(sets.join(QStringLiteral(", ")),
                          QString::number(Dataset::toInt(row.value(QStringLiteral("product_id")))),
                          ours.join(QStringLiteral(" AND ")));
        }
        // Restores each read price where the row holds the price this save wrote.
        if (m_priceChanged)
            for (const QVariantHash &p : m_read.prices)
                u << QStringLiteral(
                         "UPDATE jos_vm_product_price SET product_price = %1 WHERE product_price_id = %2 AND "
                         "product_id = %3 AND %4")
                         .arg(m_conn.literal(p.value(QStringLiteral("product_price"))),
                              QString::number(Dataset::toInt(p.value(QStringLiteral("product_price_id")))),
                              QString::number(Dataset::toInt(p.value(QStringLiteral("product_id")))),
                              holds(m_conn, Price, QStringLiteral("product_price"), m_price));
        // Deletes only the price rows this save inserted, found by product id, this save's cdate,
        // shopper group 5 and the written price.
        if (!m_unpriced.isEmpty())
            u << QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id IN (%1) AND cdate = %2 AND "
                                "shopper_group_id = 5 AND %3")
                     .arg(idsOf(m_unpriced, QStringLiteral("product_id")), m_now,
                          holds(m_conn, Price, QStringLiteral("product_price"), m_price));
        return u;
    }

private:
    inline static const QString Product = QStringLiteral("jos_vm_product");
    inline static const QString Price = QStringLiteral("jos_vm_product_price");

    QVariant typed(const QString &column) const { return m_changed.value(column); }
    // The dialog's caption comes first, then the card field's caption, then the bare column name.
    QString caption(const QString &column) const
    {
        if (m_captions.contains(column))
            return m_captions.value(column);
        const CardField *f = cardField(column);
        return f ? f->caption : column;
    }

    // The changed columns into every product row that still holds what was read.
    QString productUpdate() const
    {
        // Example: rows 12 and 40 with name changed from "A" to "B" give "SET product_name = 'B'
        // WHERE (product_id = 12 AND name holds 'A') OR (product_id = 40 AND name holds 'A')", so
        // a row changed meanwhile keeps its value and verify then fails.
        QStringList sets;
        for (const QString &c : m_columns)
            sets << c + QStringLiteral(" = ") + m_conn.literal(typed(c));
        QStringList rows;
        for (const QVariantHash &row : m_read.products) {
            QStringList same{QStringLiteral("product_id = ")
                             + QString::number(Dataset::toInt(row.value(QStringLiteral("product_id"))))};
            for (const QString &c : m_columns)
                same << holds(m_conn, Product, c, row.value(c));
            rows << QLatin1Char('(') + same.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        return QStringLiteral("UPDATE jos_vm_product SET %1 WHERE %2")
            .arg(sets.join(QStringLiteral(", ")), rows.join(QStringLiteral(" OR ")));
    }

    // The price into every price row that still holds what was read.
    QString priceUpdate() const
    {
        // Each read price row is updated only while it still holds the price that was read,
        // matched by both its own id and its product id.
        QStringList rows;
        for (const QVariantHash &p : m_read.prices)
            rows << QStringLiteral("(product_price_id = %1 AND product_id = %2 AND %3)")
                        .arg(QString::number(Dataset::toInt(p.value(QStringLiteral("product_price_id")))),
                             QString::number(Dataset::toInt(p.value(QStringLiteral("product_id")))),
                             holds(m_conn, Price, QStringLiteral("product_price"),
                                   p.value(QStringLiteral("product_price"))));
        return QStringLiteral("UPDATE jos_vm_product_price SET product_price = %1 WHERE %2")
            .arg(m_conn.literal(m_price), rows.join(QStringLiteral(" OR ")));
    }

    Connection &m_conn;
    const CardRows &m_read;
    const QHash<QString, QString> &m_captions;
    const QVariantHash m_changed;
    const QString m_now;
    QStringList m_columns;
    bool m_priceChanged = false;
    QVariant m_price;
    QList<QVariantHash> m_unpriced;
};

} // namespace

QString Text::rowsLeft(const QString &what)
{
    // Shown by the compensations of createInRegion and createProduct when taking back a failed
    // creation is itself in doubt.
    return QStringLiteral("New product rows of %1 may be left half-made (without price or category): check the "
                          "products of %1 before trying again.")
        .arg(what);
}

QString Text::cardLeft(const QString &sku)
{
    return QStringLiteral("The product card or the price of %1 may be saved only in part: check them before saving "
                          "again.")
        .arg(sku);
}

QString Text::changedMeanwhile(const QString &caption, const QVariant &now)
{
    return QStringLiteral("\"%1\" was changed by someone else since this product was opened; it now holds \"%2\". "
                          "Nothing has been saved: check your typing and save again to replace it.")
        .arg(caption, shown(now));
}

QString Text::seasonChangedMeanwhile(const QString &caption, const QString &regionName, const QString &now)
{
    return QStringLiteral("\"%1\" in %2 was changed by someone else since this product was opened; it now holds "
                          "\"%3\". Nothing has been saved: type it again to replace it.")
        .arg(caption, regionName, now);
}

QString Text::goneMeanwhile(const QString &sku)
{
    return QStringLiteral("The product %1 was removed by someone else since it was opened; nothing has been saved.")
        .arg(sku);
}

void saveCard(Connection &conn, const CardRows &read, const QVariantHash &changed, const QVariant &price,
              const QHash<QString, QString> &captions, const QStringList &thenRead)
{
    // A card with no rows is refused before any statement is sent.
    if (read.products.isEmpty())
        throw DbError(Text::goneMeanwhile(read.sku));
    // The constructor throws when the price was cleared, so nothing is sent in that case either.
    CardSave save(conn, read, changed, price, captions);
    const QStringList writes = save.writes();
    if (writes.isEmpty())
        return; // nothing changed, nothing missing
    // When the tables keep what a failure left, the undo statements put back the read values and
    // remove the inserted price rows.
    const kzo::db::Compensation takeBack{{QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price")},
                                         [&] { conn.batches().exec(save.undo()); },
                                         [&] { return Text::cardLeft(read.sku); }};
    // The writes with their checks in one exchange (the transaction opens in
    // it), the commit with the reads after it in a second.
    kzo::db::writeAllOrNothing(conn, takeBack, [&](kzo::db::Transaction &t) {
        // The writes and both checks in one exchange, so the last two results are the checks'
        // results.
        const QList<kzo::db::StatementResult> r = conn.batches().exec(writes + save.checks());
        // A throw here leaves the callback before the commit below is reached.
        save.verify(r.at(r.size() - 2), r.last());
        QList<kzo::db::StatementResult> after;
        // The commit carries the owner's reads, so the screen's data comes back in the same
        // exchange.
        t.commit({}, thenRead, after);
    });
}

namespace {

// "A", "A" and "B", "A", "B" and "C": the captions as the user sees them.
QString captionList(const QStringList &captions)
{
    QStringList quoted;
    for (const QString &c : captions)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    // Example: ["A", "B", "C"] gives "\"A\", \"B\" and \"C\""; a single caption stands alone.
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

CardAfterLoss cardAfterLoss(Connection &conn, const CardRows &read, const QVariantHash &changed, const QVariant &price,
                            const QHash<QString, QString> &captions, const QString &refusal)
{
    // Only the checks are run, no writes: they tell what the rows hold after the interrupted save.
    CardSave save(conn, read, changed, price, captions);
    const QList<kzo::db::StatementResult> r = conn.batches().exec(save.checks());
    QStringList saved, notSaved;
    save.held(r.at(0), r.at(1), saved, notSaved);
    CardAfterLoss left;
    // Whole when nothing is unsaved, nothing when nothing is saved; with nothing changed both are
    // set and the whole branch wins.
    left.whole = notSaved.isEmpty();
    left.nothing = saved.isEmpty();
    // An empty refusal means the connection was lost; a non-empty one means the server refused and
    // its text is appended.
    const QString lost = refusal.isEmpty()
        ? QStringLiteral("The connection to the database server was lost while the product %1 was being saved. ")
              .arg(read.sku)
        : QStringLiteral("The shop database refused the save of the product %1. ").arg(read.sku);
    const QString detail = refusal.isEmpty() ? QString() : backoffice::serverSaid(refusal);
    const QString again = QStringLiteral(" Your typing is still in the dialog: press Save to save it again.");
    // Example: saved ["Weight"], not saved ["Price", "EAN Code"] gives "\"Weight\" was saved;
    // \"Price\" and \"EAN Code\" were not." plus the hint to save again.
    if (left.whole)
        left.message = lost + QStringLiteral("All of it was saved: %1.").arg(captionList(saved));
    else if (left.nothing)
        left.message = lost + QStringLiteral("Nothing was saved.") + again;
    else
        left.message = lost
            + QStringLiteral("%1 %2 saved; %3 %4 not.")
                  .arg(captionList(saved), saved.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                       captionList(notSaved), notSaved.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"))
            + again;
    left.message += detail;
    return left;
}

// ---- Pictures

QByteArray pictureForStorage(const QImage &image)
{
    // Converting to RGB32 drops any alpha before JPEG encoding.
    QImage picture = image.convertToFormat(QImage::Format_RGB32);
    // Only larger pictures shrink, keeping proportions: 800x400 becomes 200x100, while 150x120
    // stays as it is.
    if (picture.width() > 200 || picture.height() > 200)
        picture = picture.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 80, written into `bytes` through the buffer.
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

QByteArray readPicture(Connection &conn, const QString &sku)
{
    // An empty array when the SKU has no picture row or a null picture.
    return scalar(conn,
                  QStringLiteral("SELECT picture FROM jos_kzo_pictures WHERE sku = %1 LIMIT 1").arg(conn.quote(sku)))
        .toByteArray();
}

namespace {

// Adds an empty picture row for the SKU when it has none.
QString ensurePictureRowSql(Connection &conn, const QString &sku)
{
    // One statement checks and inserts, so a SKU that already has a row is left as it is; FROM
    // DUAL gives the SELECT a table to select from.
    return QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) SELECT %1, NULL FROM DUAL WHERE NOT EXISTS "
                          "(SELECT 1 FROM jos_kzo_pictures WHERE sku = %1)")
        .arg(conn.quote(sku));
}

} // namespace

bool ensurePictureRow(Connection &conn, const QString &sku)
{
    // True only when this call added the row.
    return conn.execute(ensurePictureRowSql(conn, sku)) > 0;
}

bool storePicture(Connection &conn, const QString &sku, const QByteArray &jpeg)
{
    // The row and its picture in one exchange; where the table keeps each
    // statement, a failed picture leaves the row empty, as a new SKU has it.
    QList<kzo::db::StatementResult> written;
    // The row is ensured first and the picture written second; the first result tells whether the
    // row was new.
    kzo::db::writeAllOrNothing(conn,
                               {ensurePictureRowSql(conn, sku),
                                QStringLiteral("UPDATE jos_kzo_pictures SET picture = %1 WHERE sku = %2")
                                    .arg(conn.literal(jpeg), conn.quote(sku))},
                               {{QStringLiteral("jos_kzo_pictures")}, {}, {}}, {}, written);
    return written.at(0).rowsAffected > 0;
}

// ---- The new product dialog

QString typedSkuProblem(Connection &conn, const QString &sku)
{
    // Fewer than three characters are refused before any column check.
    if (sku.size() < 3)
        return Text::MinimumLength;
    // The columns the new SKU goes into, as typed.
    for (const QString &table : {QStringLiteral("jos_vm_product"), QStringLiteral("jos_kzo_pictures")}) {
        // The SKU is checked against the column of each table it goes into; the first refusal
        // found is returned.
        const QString why = kzo::db::refusal(conn, table,
                                             table == QLatin1String("jos_vm_product") ? QStringLiteral("product_sku")
                                                                                      : QStringLiteral("sku"),
                                             sku, QStringLiteral("Product SKU"), kzo::db::Lines::One);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

Creation createProduct(Connection &conn, const QString &sku, const QList<Region> &regions, bool publish,
                       const QStringList &thenRead)
{
    Creation result;
    NewProduct &created = result.created;
    created.sku = sku;
    // Refusals are returned in `result` before any statement is sent; only server errors throw.
    result.refusal = typedSkuProblem(conn, sku);
    // No ticked region is a refusal only once the SKU itself passed its checks.
    if (result.refusal.isEmpty() && regions.isEmpty())
        result.refusal = Text::NoRegionTicked;
    if (!result.refusal.isEmpty())
        return result;
    QList<int> ids;
    for (const Region &r : regions)
        ids << r.id;
    const QString s = conn.quote(sku);

    // What the creation depends on, in one exchange: the SKU in any product
    // row, the regions' first categories and the two picture names.
    const QList<kzo::db::StatementResult> read =
        conn.batches().exec({QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = %1").arg(s),
                             firstCategoriesSql(ids), QStringLiteral("SELECT UUID(), UUID()")});
    // A SKU with a row in any region is refused, not only one in a ticked region.
    if (read.at(0).rows.value(0).value(0).toInt() > 0) {
        result.refusal = Text::SkuExists;
        return result;
    }
    const QHash<int, int> categories = firstCategoriesOf(read.at(1));
    // Each ticked region must have a first category; the first one without is named, and nothing
    // is written.
    for (const Region &r : regions)
        if (!categories.contains(r.id)) {
            result.refusal = Text::noCategory(r.name);
            return result;
        }
    // Two UUIDs from the server give the thumbnail and full picture names, unique to this
    // creation.
    if (read.at(2).rows.isEmpty())
        throw DbError(QStringLiteral("The server gave no UUID."));
    created.thumbImage = read.at(2).rows.first().at(0).toString() + QStringLiteral(".jpg");
    created.fullImage = read.at(2).rows.first().at(1).toString() + QStringLiteral(".jpg");

    const QString now = QString::number(kzo::unixLocalNow());
    const QString thumb = conn.quote(created.thumbImage);
    QStringList rows;
    QList<kzo::db::WhenThen> categoryOfRegion;
    // One VALUES tuple per region, all sharing the SKU, timestamp, publish flag and picture names.
    for (int region : ids) {
        rows.append(QStringLiteral("(%1, %2, %3, %3, 0, 1, '%4', %5, %6, ' ', ' ', 0, 0, 0, 0, '', '', '', '', '', '', "
                                   "0, 'N', 0, 0, '1', '-', '', '', 1)")
                        .arg(s, fmtInt(region, 1), now, publish ? QStringLiteral("Y") : QStringLiteral("N"), thumb,
                             conn.quote(created.fullImage)));
        // The region-to-category pairs that the CASE in the link insert turns into each row's
        // category.
        categoryOfRegion.append({fmtInt(region, 1), fmtInt(categories.value(region), 1)});
    }
    // This creation's rows are the ones that carry its picture names.
    const QString ours =
        QStringLiteral(" FROM jos_vm_product WHERE product_thumb_image = %1 AND product_sku = %2").arg(thumb, s);
    // The product rows, then their zero prices and category links found through `ours`, then the
    // SKU's picture row; the result indexes below rely on this order.
    const QStringList writes{
        QStringLiteral(
            "INSERT INTO jos_vm_product (product_sku, country_id, cdate, mdate, product_in_stock, vendor_id, "
            "product_publish, product_thumb_image, product_full_image, product_s_desc, product_desc, "
            "product_weight, product_length, product_width, product_height, product_url, product_name, "
            "product_unit, ean, product_weight_uom, product_lwh_uom, product_available_date, "
            "product_special, product_discount_id, ship_code_id, product_packaging, location, attribute, "
            "custom_attribute, active) VALUES ")
            + rows.join(QStringLiteral(", ")),
        QStringLiteral(
            "INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, "
            "product_price_vdate, product_price_edate, cdate, mdate, shopper_group_id, price_quantity_start, "
            "price_quantity_end) SELECT product_id, 0, 'EUR', 0, 0, %1, %1, 5, 0, 0")
                .arg(now)
            + ours + QStringLiteral(" ORDER BY product_id"),
        QStringLiteral("INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) SELECT %1, "
                       "product_id, 1")
                .arg(kzo::db::caseOf(QStringLiteral("country_id"), categoryOfRegion))
            + ours + QStringLiteral(" ORDER BY product_id"),
        // The edit dialog that follows shows the new SKU's (empty) picture row.
        ensurePictureRowSql(conn, sku)};
    // Tables without transactions keep what a failure left: every row that
    // carries this creation's picture name goes, with its prices and links.
    const QString oursIds = QStringLiteral("SELECT product_id") + ours;
    // The links and prices go before the product rows, as their ids are a query of the product
    // rows that the last delete removes.
    const kzo::db::Compensation takeBack{
        {QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price"),
         QStringLiteral("jos_vm_product_category_xref"), QStringLiteral("jos_kzo_pictures")},
        [&] {
            conn.batches().exec(
                {QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id IN (%1)").arg(oursIds),
                 QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id IN (%1)").arg(oursIds),
                 QStringLiteral("DELETE") + ours});
        },
        [&] { return Text::rowsLeft(sku); }};
    // The writes, the read of the new rows' ids and what the screen reads
    // afterwards in one exchange.
    QList<kzo::db::StatementResult> results;
    // Results come back in order: the writes, the read of the new ids, then `thenRead`.
    kzo::db::writeAllOrNothing(
        conn, writes, takeBack,
        QStringList{QStringLiteral("SELECT product_id, country_id") + ours + QStringLiteral(" ORDER BY product_id")}
            + thenRead,
        results);
    // The picture row insert is the last write, so its result says whether this creation added the
    // row.
    created.pictureRowCreated = results.at(writes.size() - 1).rowsAffected > 0;
    QHash<int, int> idOfRegion;
    // Region to product id from this creation's rows.
    for (const QVariantList &row : results.at(writes.size()).rows)
        idOfRegion.insert(row.at(1).toInt(), row.at(0).toInt());
    // Ids follow the regions in the order they were passed; a region without a row gets 0.
    for (int region : ids)
        created.productIds.append(idOfRegion.value(region));
    return result;
}

void abandonNewProduct(Connection &conn, const NewProduct &created)
{
    // A creation that wrote nothing needs no statement.
    if (created.productIds.isEmpty() && !created.pictureRowCreated)
        return;
    QStringList writes;
    if (!created.productIds.isEmpty())
        writes << productRowsDeletion(kzo::db::idList(created.productIds));
    // The picture row goes only when this creation added it, so a row that existed before stays.
    if (created.pictureRowCreated)
        writes << QStringLiteral("DELETE FROM jos_kzo_pictures WHERE sku = %1").arg(conn.quote(created.sku));
    QList<kzo::db::StatementResult> results;
    // Sent without a compensation or reads after.
    kzo::db::writeAllOrNothing(conn, writes, {}, {}, results);
}

} // namespace products
