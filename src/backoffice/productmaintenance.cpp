#include "backoffice/productmaintenance.h"

#include "db/clock.h"
#include "db/command.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "shell/maindata.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimeZone>


using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::MemTable;
using kzo::db::fmtInt;

namespace products {

namespace Text {

QString noCategory(const QString &regionName)
{
    return QStringLiteral("The region ") + regionName
        + QStringLiteral(" has no category yet; the product cannot be created there.");
}

QString maximumLength(int characters)
{
    return QStringLiteral("maximum length = %1").arg(characters);
}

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

QVariant scalar(Connection &conn, const QString &sql)
{
    QSqlQuery q = conn.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// The ids of a comma list as stored in more_country / view_country; blanks
// and anything that is no number are left out.
QStringList idsOfList(const QString &list)
{
    QStringList ids;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids;
}

QString idList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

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
    if (unixSeconds.isNull())
        return QVariant();
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(Dataset::toInt(unixSeconds), Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}

// Deletes product rows with their price rows and category links, in one
// exchange: the product rows first, so that the shop stops listing them at
// once and a failure part-way on tables without transactions leaves at most
// unlisted price rows and links. `productIds` is an SQL list of product ids
// (not a query of the product table, which the first delete changes).
void deleteProductRows(Connection &conn, const QString &productIds)
{
    conn.execBatch({QStringLiteral("DELETE FROM jos_vm_product WHERE product_id IN (%1)").arg(productIds),
                    QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id IN (%1)").arg(productIds),
                    QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id IN (%1)").arg(productIds)});
}

} // namespace

// ---- The account and the list

Account accountOf(const TMainData &data)
{
    Account a;
    const kzo::db::Query *u = data.qryUsers;
    if (!u || !u->isOpen() || u->recNo() < 0)
        return a;
    a.role = u->asString(QStringLiteral("function"));
    a.homeRegion = int(u->asInt(QStringLiteral("country_id")));
    const QVariant more = u->value(QStringLiteral("more_country"));
    a.moreCountry = more.isNull() ? QStringLiteral("0") : more.toString();
    a.viewCountry = u->asString(QStringLiteral("view_country"));
    return a;
}

QString regionListFilter(const Account &account)
{
    if (account.homeRegion == 0)
        return QString();
    QStringList ids;
    if (account.homeRegion != -1)
        ids.append(QString::number(account.homeRegion));
    if (account.moreCountry != QLatin1String("0"))
        ids += idsOfList(account.moreCountry);
    if (!account.viewCountry.isEmpty())
        ids += idsOfList(account.viewCountry);
    if (ids.isEmpty())
        return MatchesNothing;
    return QStringLiteral("country_id in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool restrictedRole(const QString &role)
{
    const QString r = role.trimmed();
    return r == QLatin1String("Shopper") || r == QLatin1String("Viewer") || r == QLatin1String("Limited Shopper");
}

bool seasonEdition(const QString &edition)
{
    const QString e = edition.toUpper();
    return e == QLatin1String("BROLTOSHOP") || e == QLatin1String("BROLTOSHOPDEMO");
}

Buttons buttonsFor(const QString &role, const QString &edition)
{
    Buttons b;
    b.showAllProducts = !restrictedRole(role);
    b.showInactive = b.showAllProducts;
    b.edit = !(role == QLatin1String("Shopper") || role == QLatin1String("Viewer")
               || role == QLatin1String("Warehouse Admin") || role == QLatin1String("Limited Shopper"));
    b.rename = role == QLatin1String("Shop Administrator") || role == QLatin1String("QOR Management");
    b.seasonColumns = seasonEdition(edition);
    b.recalculate = b.rename || b.seasonColumns;
    b.newProduct = b.rename || role == QLatin1String("QOR Employee");
    return b;
}

QString initialListCondition(const Account &account, const QString &edition, int selectedRegion,
                             const QString &regionFilter)
{
    QString f;
    if (restrictedRole(account.role)) {
        f = QStringLiteral("product_publish = 'Y'");
        if (account.homeRegion != 0)
            f = andJoin(f, regionFilter);
    }
    if (edition == QLatin1String("qorshop") && selectedRegion > 0 && f.isEmpty())
        f = regionFilter;
    return f;
}

QString searchListCondition(const Connection &conn, const Account &account, const QString &edition,
                            int selectedRegion, const QString &regionFilter, bool showAllProducts,
                            const QString &typed)
{
    const QString selected = QStringLiteral("country_id = ") + fmtInt(selectedRegion, 3);
    QString f;
    if (account.homeRegion > 0)
        f = selectedRegion > 0 ? selected : regionFilter; // "All Regions": the user's regions
    if (edition == QLatin1String("qorshop") && selectedRegion > 0)
        f = selected;
    if (account.homeRegion < 0)
        f = regionFilter;
    if (!showAllProducts)
        f = andJoin(f, QStringLiteral("product_publish = 'Y'"));
    if (!typed.isEmpty()) {
        const QString products = QStringLiteral("jos_vm_product");
        f = andJoin(f, QStringLiteral("(product_name like ")
                           + conn.quoteLikeFor(products, QStringLiteral("product_name"), typed)
                           + QStringLiteral(" or product_sku like ")
                           + conn.quoteLikeFor(products, QStringLiteral("product_sku"), typed) + QStringLiteral(" )"));
    }
    return f;
}

bool switchesSeasonEditing(const QString &role, bool editVisible, bool startColumn)
{
    return (editVisible && startColumn && role == QLatin1String("Shop Administrator"))
        || role == QLatin1String("QOR Management");
}

// ---- Regions and the status per region

QList<Region> readRegions(Connection &conn, const QString &regionFilter)
{
    QString sql = QStringLiteral("SELECT country_id, country_name FROM jos_country");
    if (!regionFilter.isEmpty())
        sql += QStringLiteral(" WHERE ") + regionFilter;
    sql += QStringLiteral(" ORDER BY country_name");
    QList<Region> regions;
    QSqlQuery q = conn.exec(sql);
    while (q.next())
        regions.append({q.value(0).toInt(), q.value(1).toString()});
    return regions;
}

QStringList skuRowsSql()
{
    return {QStringLiteral("SELECT jos_vm_product.*,"),
            QStringLiteral("  (SELECT product_price FROM jos_vm_product_price"),
            QStringLiteral("    WHERE jos_vm_product_price.product_id = jos_vm_product.product_id"),
            QStringLiteral("    ORDER BY product_price_id LIMIT 1) AS product_price"),
            QStringLiteral("FROM jos_vm_product WHERE product_sku = :sku"),
            QStringLiteral("ORDER BY country_id, product_id")};
}

void fillStatus(MemTable &status, const QList<Region> &regions)
{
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
    if (!skuRows.isOpen())
        return -1;
    const int col = skuRows.fieldIndex(QStringLiteral("country_id"));
    for (int r = 0; r < skuRows.recordCount(); ++r)
        if (Dataset::toInt(skuRows.valueAt(r, col)) == region)
            return r;
    return -1;
}

QHash<int, int> saldoToReceive(Connection &conn, const QList<int> &productIds)
{
    QHash<int, int> saldo;
    if (productIds.isEmpty())
        return saldo;
    // One round trip: every CALL, then one SELECT of all outputs.
    QString sql;
    QStringList outputs;
    for (int i = 0; i < productIds.size(); ++i) {
        sql += QStringLiteral("CALL QuerySaldoToReceive(%1, @Saldo%2); ").arg(fmtInt(productIds.at(i), 1)).arg(i);
        outputs.append(QStringLiteral("CAST(@Saldo%1 AS SIGNED)").arg(i));
    }
    sql += QStringLiteral("SELECT ") + outputs.join(QStringLiteral(", "));
    QSqlQuery q = conn.exec(sql);
    while (!q.isSelect()) {
        if (!q.nextResult()) {
            if (q.lastError().isValid())
                conn.fail(q, sql);
            throw DbError(QStringLiteral("QuerySaldoToReceive gave no result."), sql);
        }
    }
    if (q.next())
        for (int i = 0; i < productIds.size(); ++i)
            saldo.insert(productIds.at(i), q.value(i).toInt());
    return saldo;
}

void loadStatus(Connection &conn, MemTable &status, const Dataset &skuRows, bool withSaldo)
{
    const QDate today = kzo::localNow().date();
    auto sku = [&](int row, const char *field) { return skuRows.valueAt(row, skuRows.fieldIndex(QLatin1String(field))); };

    // The quantities to receive of the rows whose season has started, asked for together.
    QHash<int, int> saldo;
    if (withSaldo) {
        QList<int> ids;
        for (int r = 0; r < status.recordCount(); ++r) {
            const int row = rowOfRegion(skuRows, int(Dataset::toInt(status.valueAt(r, status.fieldIndex(QStringLiteral("CountryID"))))));
            if (row < 0 || sku(row, "startseason").isNull())
                continue;
            if (sku(row, "startseason").toDate() <= today)
                ids.append(int(Dataset::toInt(sku(row, "product_id"))));
        }
        saldo = saldoToReceive(conn, ids);
    }

    for (int r = 0; r < status.recordCount(); ++r) {
        status.setRecNo(r);
        const int row = rowOfRegion(skuRows, int(status.asInt(QStringLiteral("CountryID"))));
        status.edit();
        if (row >= 0) {
            const int productId = int(Dataset::toInt(sku(row, "product_id")));
            status.setValue(QStringLiteral("Check"), Dataset::toText(sku(row, "product_publish")) == QLatin1String("Y"));
            status.setValue(QStringLiteral("NoLongerUsed"), Dataset::toInt(sku(row, "active")) == 0);
            status.setValue(QStringLiteral("ProductID"), productId);
            status.setValue(QStringLiteral("Stock"), Dataset::toInt(sku(row, "product_in_stock")));
            status.setValue(QStringLiteral("Created"), wallClock(sku(row, "cdate")));
            const QVariant start = sku(row, "startseason");
            if (!start.isNull()) {
                const QVariant ordered = sku(row, "ordered");
                status.setValue(QStringLiteral("startseason"), start.toDate());
                status.setValue(QStringLiteral("Ordered"), ordered.isNull() ? QVariant() : QVariant(int(Dataset::toInt(ordered))));
                if (!withSaldo)
                    status.setValue(QStringLiteral("SaldoToReceive"), 0);
                else if (start.toDate() > today)
                    status.setValue(QStringLiteral("SaldoToReceive"), status.value(QStringLiteral("Ordered")));
                else
                    status.setValue(QStringLiteral("SaldoToReceive"), saldo.value(productId));
            } else {
                status.setValue(QStringLiteral("startseason"), QVariant());
                if (withSaldo) {
                    status.setValue(QStringLiteral("Ordered"), QVariant());
                    status.setValue(QStringLiteral("SaldoToReceive"), QVariant());
                }
            }
        } else {
            status.setValue(QStringLiteral("Check"), false);
            status.setValue(QStringLiteral("Stock"), 0);
            status.setValue(QStringLiteral("Created"), QVariant());
            if (withSaldo) {
                status.setValue(QStringLiteral("startseason"), QVariant());
                status.setValue(QStringLiteral("Ordered"), QVariant());
                status.setValue(QStringLiteral("ProductID"), QVariant());
                status.setValue(QStringLiteral("SaldoToReceive"), QVariant());
            } else {
                status.setValue(QStringLiteral("NoLongerUsed"), false);
                status.setValue(QStringLiteral("ProductID"), QVariant());
            }
        }
        status.post();
    }
    if (status.recordCount() > 0)
        status.first();
}

// ---- Writes of the screen

void setActive(TMainData &data, const QString &sku, bool active)
{
    data.DeActivateProduct->setParam(QStringLiteral("active"), active);
    data.DeActivateProduct->setParam(QStringLiteral("sku"), sku);
    data.DeActivateProduct->execute();
}

void setPublished(Connection &conn, int productId, bool published)
{
    conn.execute(QStringLiteral("update jos_vm_product set product_publish = '%1' where product_id = %2")
                     .arg(published ? QLatin1Char('Y') : QLatin1Char('N'))
                     .arg(fmtInt(productId, 1)));
}

void storeSeason(TMainData &data, int region, const QString &sku, const QDate &start, const QVariant &ordered)
{
    kzo::db::StoredProc *sp = data.spUpdateProductSeasonOrdered;
    sp->setParam(QStringLiteral("pCountryID"), region);
    sp->setParam(QStringLiteral("pSKU"), sku);
    sp->setParam(QStringLiteral("pStartSeason"), start.isValid() ? QVariant(start) : QVariant());
    sp->setParam(QStringLiteral("pOrdered"), ordered.isNull() ? QVariant() : QVariant(Dataset::toInt(ordered)));
    sp->execute();
}

QHash<int, int> firstCategories(Connection &conn, const QList<int> &regions)
{
    QHash<int, int> first;
    if (regions.isEmpty())
        return first;
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT c.country_id, c.category_id FROM jos_vm_category c WHERE c.country_id IN (%1) "
                       "AND c.list_order = (SELECT MIN(m.list_order) FROM jos_vm_category m WHERE m.country_id = "
                       "c.country_id) ORDER BY c.country_id, c.category_id")
            .arg(idList(regions)));
    while (q.next())
        if (!first.contains(q.value(0).toInt()))
            first.insert(q.value(0).toInt(), q.value(1).toInt());
    return first;
}

namespace {

QString categoryLinks(const QList<QPair<int, int>> &categoryAndProduct)
{
    QStringList values;
    for (const auto &cp : categoryAndProduct)
        values.append(QStringLiteral("(") + fmtInt(cp.first, 4) + QLatin1Char(',') + fmtInt(cp.second, 6)
                      + QStringLiteral(",1)"));
    return QStringLiteral("INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) Values")
        + values.join(QLatin1Char(','));
}

const char *const CopiedColumns[] = {
    "product_thumb_image", "product_full_image", "product_s_desc", "product_desc", "product_weight",
    "product_length", "product_width", "product_height", "product_name", "product_unit", "product_packaging",
    "ean", "product_weight_uom", "product_lwh_uom", "vrijveld1", "vrijveld2", "vrijveld3", "vrijveld4",
    "vrijveld5", "vrijveld6", "vrijveld7", "vrijveld8", "adminveld1", "adminveld2", "adminveld3", "adminveld4",
    "adminveld5", "hs_code"};

} // namespace

CreateOutcome createInRegion(Connection &conn, int sourceProductId, int region, int *newProductId)
{
    const QHash<int, int> categories = firstCategories(conn, {region});
    if (!categories.contains(region))
        return CreateOutcome::NoCategory;
    const QString now = QString::number(kzo::unixLocalNow());
    const QString source = fmtInt(sourceProductId, 1);
    const QString target = fmtInt(region, 1);

    QString columns = QStringLiteral("product_sku, country_id, cdate, mdate, product_in_stock, vendor_id, "
                                     "product_publish, product_url, product_available_date, product_special, "
                                     "product_discount_id, ship_code_id, attribute, custom_attribute, location");
    QString values = QStringLiteral("s.product_sku, %1, %2, %2, 0, 1, 'Y', '', 0, 'N', 0, 0, '', '', "
                                    "IF(s.location IS NULL OR s.location = '', '-', s.location)")
                         .arg(target, now);
    for (const char *c : CopiedColumns) {
        columns += QStringLiteral(", ") + QLatin1String(c);
        values += QStringLiteral(", s.") + QLatin1String(c);
    }

    int created = 0;
    // Tables without transactions keep what a failure left: the new row's
    // price and links go with it.
    const Connection::Compensation takeBack{
        {QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price"),
         QStringLiteral("jos_vm_product_category_xref")},
        [&] {
            if (created > 0)
                deleteProductRows(conn, QString::number(created));
        },
        [&] { return Text::rowsLeft(QString::number(created)); }};
    const CreateOutcome outcome = conn.allOrNothing(
        [&] {
            // Written only while the region has no row of the SKU: the check and
            // the insert are one statement.
            QSqlQuery insert = conn.exec(
                QStringLiteral("INSERT INTO jos_vm_product (%1) SELECT %2 FROM jos_vm_product s WHERE s.product_id = %3 "
                               "AND NOT EXISTS (SELECT 1 FROM jos_vm_product x WHERE x.product_sku = s.product_sku AND "
                               "x.country_id = %4)")
                    .arg(columns, values, source, target));
            if (insert.numRowsAffected() <= 0) {
                const bool sourceExists =
                    scalar(conn, QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_id = %1").arg(source))
                        .toInt()
                    > 0;
                return sourceExists ? CreateOutcome::AlreadyThere : CreateOutcome::NoSource;
            }
            created = insert.lastInsertId().toInt();
            const QString id = fmtInt(created, 1);
            // The price and the link in one exchange.
            conn.execBatch(
                {QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, "
                                "product_price_vdate, product_price_edate, cdate, mdate, shopper_group_id, "
                                "price_quantity_start, price_quantity_end) SELECT %1, COALESCE((SELECT "
                                "p.product_price FROM jos_vm_product_price p WHERE p.product_id = %2 ORDER BY "
                                "p.product_price_id LIMIT 1), 0), 'EUR', 0, 0, %3, %3, 5, 0, 0")
                     .arg(id, source, now),
                 categoryLinks({{categories.value(region), created}})});
            return CreateOutcome::Created;
        },
        takeBack);
    if (outcome != CreateOutcome::Created)
        return outcome;
    if (newProductId)
        *newProductId = created;
    return CreateOutcome::Created;
}

// ---- The product edit dialog

const QStringList &cardColumns()
{
    static const QStringList columns = {
        QStringLiteral("product_name"), QStringLiteral("product_length"), QStringLiteral("product_width"),
        QStringLiteral("product_lwh_uom"), QStringLiteral("product_weight"), QStringLiteral("product_height"),
        QStringLiteral("product_weight_uom"), QStringLiteral("product_unit"), QStringLiteral("ean"),
        QStringLiteral("location"), QStringLiteral("product_s_desc"), QStringLiteral("vrijveld1"),
        QStringLiteral("vrijveld2"), QStringLiteral("vrijveld3"), QStringLiteral("vrijveld4"),
        QStringLiteral("vrijveld5"), QStringLiteral("vrijveld6"), QStringLiteral("vrijveld7"),
        QStringLiteral("vrijveld8"), QStringLiteral("adminveld1"), QStringLiteral("adminveld2"),
        QStringLiteral("adminveld3"), QStringLiteral("adminveld4"), QStringLiteral("adminveld5"),
        QStringLiteral("hs_code"), QStringLiteral("minimum_stock")};
    return columns;
}

namespace {

// How to put back the card and price rows of `sku` as they are now, for the
// columns in `columns`. Tables without transactions keep what a failed write
// did: for them the rows are read first (one more exchange) and written back
// row by row in one exchange; a rollback does it for the others.
Connection::Compensation cardAsItIs(Connection &conn, const QString &sku, const QStringList &columns)
{
    Connection::Compensation back;
    back.tables = {QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price")};
    back.whatIsLeft = [sku] { return Text::cardLeft(sku); };
    if (conn.transactional(back.tables))
        return back;
    const QString ofSku = QStringLiteral(" WHERE p.product_sku = ") + conn.quote(sku);
    const QList<kzo::db::StatementResult> now = conn.execBatch(
        {QStringLiteral("SELECT p.product_id%1 FROM jos_vm_product p").arg(columns.isEmpty() ? QString() : QStringLiteral(", p.") + columns.join(QStringLiteral(", p."))) + ofSku,
         QStringLiteral("SELECT pp.product_price_id, pp.product_price FROM jos_vm_product_price pp JOIN jos_vm_product "
                        "p ON p.product_id = pp.product_id")
             + ofSku});
    QStringList undo;
    if (!columns.isEmpty())
        for (const QVariantList &row : now.at(0).rows) {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i)
                sets << columns.at(i) + QStringLiteral(" = ") + conn.literal(row.at(i + 1));
            undo << QStringLiteral("UPDATE jos_vm_product SET %1 WHERE product_id = %2")
                        .arg(sets.join(QStringLiteral(", ")), QString::number(row.at(0).toLongLong()));
        }
    for (const QVariantList &row : now.at(1).rows)
        undo << QStringLiteral("UPDATE jos_vm_product_price SET product_price = %1 WHERE product_price_id = %2")
                    .arg(conn.literal(row.at(1)), QString::number(row.at(0).toLongLong()));
    back.undo = [&conn, undo] {
        if (!undo.isEmpty())
            conn.execBatch(undo);
    };
    return back;
}

} // namespace

QString Text::rowsLeft(const QString &what)
{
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

void saveCard(Connection &conn, const QString &sku, const QVariantHash &card, const QString &price)
{
    QStringList columns;
    QStringList sets;
    for (const QString &column : cardColumns())
        if (card.contains(column)) {
            columns << column;
            sets << column + QStringLiteral(" = ") + conn.literal(card.value(column));
        }
    QStringList writes;
    if (!sets.isEmpty())
        writes << QStringLiteral("UPDATE jos_vm_product SET ") + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE product_sku = ") + conn.quote(sku);
    writes << QStringLiteral("UPDATE jos_vm_product_price left join jos_vm_product on "
                             "(jos_vm_product.product_id=jos_vm_product_price.product_id) SET product_price = %1 "
                             "WHERE product_sku = %2")
                  .arg(conn.quote(price.trimmed().isEmpty() ? QStringLiteral("0") : price.trimmed()), conn.quote(sku));
    // Both in one exchange with the server.
    conn.allOrNothing([&] { conn.execBatch(writes); }, cardAsItIs(conn, sku, columns));
}

QByteArray pictureForStorage(const QImage &image)
{
    QImage picture = image.convertToFormat(QImage::Format_RGB32);
    if (picture.width() > 200 || picture.height() > 200)
        picture = picture.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

QByteArray readPicture(Connection &conn, const QString &sku)
{
    return scalar(conn, QStringLiteral("SELECT picture FROM jos_kzo_pictures WHERE sku = %1 LIMIT 1").arg(conn.quote(sku)))
        .toByteArray();
}

bool ensurePictureRow(Connection &conn, const QString &sku)
{
    const QString s = conn.quote(sku);
    return conn.execute(QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) SELECT %1, NULL FROM DUAL WHERE NOT "
                                       "EXISTS (SELECT 1 FROM jos_kzo_pictures WHERE sku = %1)")
                            .arg(s))
        > 0;
}

void storePicture(Connection &conn, const QString &sku, const QByteArray &jpeg)
{
    kzo::db::Connection::Transaction tx(conn);
    ensurePictureRow(conn, sku);
    conn.execute(QStringLiteral("UPDATE jos_kzo_pictures SET picture = %1 WHERE sku = %2")
                     .arg(conn.literal(jpeg), conn.quote(sku)));
    tx.commit();
}

// ---- The new product dialog

QString newSkuProblem(Connection &conn, const QString &sku)
{
    if (sku.size() < 3)
        return Text::MinimumLength;
    if (sku.size() > 64)
        return Text::maximumLength(64);
    const QVariant found =
        scalar(conn, QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = %1").arg(conn.quote(sku)));
    return found.toInt() > 0 ? Text::SkuExists : QString();
}

NewProduct createProduct(Connection &conn, const QString &sku, const QList<int> &regions, bool publish)
{
    NewProduct created;
    created.sku = sku;
    if (regions.isEmpty())
        throw DbError(Text::NoRegionTicked);
    const QHash<int, int> categories = firstCategories(conn, regions);
    for (int region : regions)
        if (!categories.contains(region))
            throw DbError(Text::noCategory(QString::number(region)));
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT UUID(), UUID()"));
        if (!q.next())
            throw DbError(QStringLiteral("The server gave no UUID."));
        created.thumbImage = q.value(0).toString() + QStringLiteral(".jpg");
        created.fullImage = q.value(1).toString() + QStringLiteral(".jpg");
    }
    const QString now = QString::number(kzo::unixLocalNow());
    const QString s = conn.quote(sku);
    const QString thumb = conn.quote(created.thumbImage);
    QStringList rows;
    for (int region : regions)
        rows.append(QStringLiteral("(%1, %2, %3, %3, 0, 1, '%4', %5, %6, ' ', ' ', 0, 0, 0, 0, '', '', '', '', '', '', "
                                   "0, 'N', 0, 0, '1', '-', '', '', 1)")
                        .arg(s, fmtInt(region, 1), now, publish ? QStringLiteral("Y") : QStringLiteral("N"), thumb,
                             conn.quote(created.fullImage)));
    // This creation's rows are the ones that carry its picture names.
    const QString ours =
        QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_thumb_image = %1 AND product_sku = %2")
            .arg(thumb, s);
    // Tables without transactions keep what a failure left: every row that
    // carries this creation's picture name goes, with its prices and links.
    const Connection::Compensation takeBack{
        {QStringLiteral("jos_vm_product"), QStringLiteral("jos_vm_product_price"),
         QStringLiteral("jos_vm_product_category_xref")},
        [&] {
            conn.execBatch(
                {QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id IN (%1)").arg(ours),
                 QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id IN (%1)").arg(ours),
                 QStringLiteral("DELETE FROM jos_vm_product WHERE product_thumb_image = %1 AND product_sku = %2")
                     .arg(thumb, s)});
        },
        [&] { return Text::rowsLeft(sku); }};
    conn.allOrNothing(
        [&] {
            conn.execute(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, cdate, mdate, product_in_stock, "
                                        "vendor_id, product_publish, product_thumb_image, product_full_image, "
                                        "product_s_desc, product_desc, product_weight, product_length, product_width, "
                                        "product_height, product_url, product_name, product_unit, ean, "
                                        "product_weight_uom, product_lwh_uom, product_available_date, product_special, "
                                        "product_discount_id, ship_code_id, product_packaging, location, attribute, "
                                        "custom_attribute, active) VALUES ")
                         + rows.join(QStringLiteral(", ")));
            QList<QPair<int, int>> links;
            QStringList prices;
            QHash<int, int> idOfRegion;
            {
                QSqlQuery r = conn.exec(QStringLiteral("SELECT product_id, country_id FROM jos_vm_product WHERE "
                                                       "product_thumb_image = %1 AND product_sku = %2 ORDER BY product_id")
                                            .arg(thumb, s));
                while (r.next())
                    idOfRegion.insert(r.value(1).toInt(), r.value(0).toInt());
            }
            for (int region : regions) {
                const int id = idOfRegion.value(region);
                if (id <= 0)
                    throw DbError(QStringLiteral("The new product row of region %1 could not be read back.").arg(region));
                created.productIds.append(id);
                links.append({categories.value(region), id});
                prices.append(QStringLiteral("(%1, 0, 'EUR', 0, 0, %2, %2, 5, 0, 0)").arg(fmtInt(id, 1), now));
            }
            // The prices and the links in one exchange.
            conn.execBatch({QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price, "
                                           "product_currency, product_price_vdate, product_price_edate, cdate, mdate, "
                                           "shopper_group_id, price_quantity_start, price_quantity_end) VALUES ")
                                + prices.join(QStringLiteral(", ")),
                            categoryLinks(links)});
        },
        takeBack);
    return created;
}

void abandonNewProduct(Connection &conn, const NewProduct &created)
{
    if (created.productIds.isEmpty() && !created.pictureRowCreated)
        return;
    kzo::db::Connection::Transaction tx(conn);
    if (!created.productIds.isEmpty())
        deleteProductRows(conn, idList(created.productIds));
    if (created.pictureRowCreated)
        conn.execute(QStringLiteral("DELETE FROM jos_kzo_pictures WHERE sku = %1").arg(conn.quote(created.sku)));
    tx.commit();
}

} // namespace products
