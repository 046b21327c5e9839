#include "backoffice/reservations.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/sqltext.h"

#include <QHash>
#include <QSqlQuery>

using kzo::db::Connection;
using kzo::db::DbError;

namespace reservations {

QString Text::partlySaved(const QString &sku)
{
    return QStringLiteral("The stock of %1 may still hold this change, with its reservation rows: check the stock and "
                          "the reservations of %1 before saving again.")
        .arg(sku);
}

QString Text::wouldBeNegative(const QString &region, int stock, int change)
{
    return QStringLiteral("The stock of %1 is now %2; a change of %3 would make it negative. Nothing was saved.")
        .arg(region, QString::number(stock), QString::number(change));
}

Sheet load(Connection &c, const QString &sku)
{
    Sheet sheet;
    sheet.sku = sku;
    QSqlQuery q = c.exec(QStringLiteral("SELECT p.country_id, p.product_in_stock, p.product_publish, c.country_name, "
                                        "c.external_stock, p.product_name FROM jos_vm_product p LEFT JOIN jos_country c ON "
                                        "c.country_id = p.country_id WHERE p.product_sku = %1 ORDER BY p.country_id")
                             .arg(c.quote(sku)));
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int stock = q.value(1).toInt();
        if (sheet.productName.isEmpty())
            sheet.productName = q.value(5).toString();
        const QString name = q.value(3).isNull() ? QStringLiteral("Region %1").arg(id) : q.value(3).toString();
        if (!q.value(4).isNull() && q.value(4).toLongLong() == 1)
            sheet.external.append({id, name, stock, stock});
        else
            sheet.internal.append({id, name, stock, stock, 0, q.value(2).toString() == QLatin1String("Y")});
    }
    return sheet;
}

void stepNewStock(RegionRow &row, int step)
{
    row.newStock = step > 0 ? row.newStock + 1 : (row.newStock >= 1 ? row.newStock - 1 : 0);
    row.difference = row.newStock - row.oldStock;
}

void typeNewStock(RegionRow &row, int value)
{
    row.newStock = value < 1 ? 0 : value;
    row.difference = row.newStock - row.oldStock;
}

void stepDifference(RegionRow &row, int step)
{
    if (step > 0 || row.newStock >= 1) {
        row.difference += step > 0 ? 1 : -1;
        row.newStock = row.oldStock + row.difference;
    } else {
        row.newStock = 0;
        row.difference = -row.oldStock;
    }
}

void typeDifference(RegionRow &row, int value)
{
    if (row.oldStock + value >= 1) {
        row.difference = value;
        row.newStock = row.oldStock + value;
    } else {
        row.newStock = 0;
        row.difference = -row.oldStock;
    }
}

Totals totals(const QList<RegionRow> &rows)
{
    Totals t;
    for (const RegionRow &r : rows) {
        t.oldStock += r.oldStock;
        t.newStock += r.newStock;
    }
    return t;
}

QString totalText(int value)
{
    return kzo::db::fmtInt(value, 5);
}

namespace {

struct Change
{
    int countryId;
    QString region;
    int change;
};

QString logRow(Connection &c, const QString &sku, int country, int quantity, int oldStock, int newStock, qint64 date,
               bool totalChange, int userId)
{
    const auto n = [](qint64 v) { return QString::number(v); };
    return QStringLiteral("(%1, %2, %3, %4, %5, %6, 1, %7, %8)")
        .arg(c.quote(sku), n(country), n(quantity), n(oldStock), n(newStock), n(date), n(totalChange ? 1 : 0), n(userId));
}

// One insert of the log rows of a save: a row per changed internal region,
// one total row when the internal total changed, a row per changed external region.
QString logInsert(Connection &c, const Sheet &sheet, int totalChange, int userId, qint64 now)
{
    QStringList rows;
    for (const RegionRow &r : sheet.internal)
        if (r.difference != 0)
            rows << logRow(c, sheet.sku, r.countryId, r.difference, r.oldStock, r.newStock, now, false, userId);
    if (totalChange != 0)
        rows << logRow(c, sheet.sku, 0, totalChange, 0, 0, now, true, userId);
    for (const ExternalRow &r : sheet.external)
        if (r.stock != r.originalStock)
            rows << logRow(c, sheet.sku, r.countryId, r.stock - r.originalStock, r.originalStock, r.stock, now, true, userId);
    return QStringLiteral("INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, oldstock, newstock, "
                          "`date`, xml_versturen, total_stock_change, user_id) VALUES ")
        + rows.join(QStringLiteral(", "));
}

} // namespace

SaveResult save(Connection &c, const Sheet &sheet, int userId, bool totalChangeAllowed)
{
    QList<Change> changes;
    for (const RegionRow &r : sheet.internal)
        if (r.difference != 0)
            changes.append({r.countryId, r.countryName, r.difference});
    for (const ExternalRow &r : sheet.external)
        if (r.stock != r.originalStock)
            changes.append({r.countryId, r.region, r.stock - r.originalStock});
    if (changes.isEmpty())
        return {SaveOutcome::NothingChanged, {}};
    const int totalChange = totals(sheet.internal).difference();
    if (totalChange != 0 && !totalChangeAllowed)
        return {SaveOutcome::Unbalanced, Text::TotalFixed};

    QStringList ids;
    QString cases;
    for (const Change &ch : changes) {
        ids << QString::number(ch.countryId);
        cases += QStringLiteral(" WHEN %1 THEN %2").arg(ch.countryId).arg(kzo::db::fmtInt(ch.change, 7));
    }
    const QString where = QStringLiteral(" WHERE product_sku = %1 AND country_id IN (%2)").arg(c.quote(sheet.sku), ids.join(QLatin1Char(',')));

    const auto stockUpdate = [&](const QString &sign) {
        return QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock ") + sign
            + QStringLiteral(" CASE country_id") + cases + QStringLiteral(" END") + where;
    };
    bool moved = false;
    qint64 lastLogRow = 0;
    const qint64 now = kzo::unixLocalNow();
    // Tables without transactions keep the stock and the log rows a failure
    // left: the stock moved back and this save's log rows deleted, in one
    // exchange. An insert of several rows that fails part-way may have kept
    // the first ones.
    const Connection::Compensation takeBack{
        {QStringLiteral("jos_vm_product"), QStringLiteral("jos_kzo_reservations")},
        [&] {
            if (moved)
                c.execBatch({stockUpdate(QStringLiteral("-")),
                             QStringLiteral("DELETE FROM jos_kzo_reservations WHERE id > %1 AND product_sku = %2 AND "
                                            "user_id = %3 AND `date` = %4")
                                 .arg(QString::number(lastLogRow), c.quote(sheet.sku), QString::number(userId),
                                      QString::number(now))});
        },
        [&] { return Text::partlySaved(sheet.sku); }};
    return c.allOrNothing(
        [&]() -> SaveResult {
            // The stock as stored now, held until the end: orders may have taken some.
            // With it the last log row so far, to find this save's rows again.
            QHash<int, int> stored;
            QSqlQuery q = c.exec(QStringLiteral("SELECT country_id, product_in_stock, (SELECT COALESCE(MAX(id), 0) "
                                                "FROM jos_kzo_reservations) FROM jos_vm_product")
                                 + where + QStringLiteral(" FOR UPDATE"));
            while (q.next()) {
                stored.insert(q.value(0).toInt(), q.value(1).toInt());
                lastLogRow = q.value(2).toLongLong();
            }
            for (const Change &ch : changes) {
                const int stock = stored.value(ch.countryId, 0);
                if (stock + ch.change < 0)
                    return {SaveOutcome::Refused, Text::wouldBeNegative(ch.region, stock, ch.change)};
            }
            if (stored.size() != changes.size())
                throw DbError(
                    QStringLiteral("The product %1 is no longer in every region shown. Nothing was saved.").arg(sheet.sku));

            // The stock, then the log rows that the order processor acts on, in
            // one exchange with the server.
            const QString update = stockUpdate(QStringLiteral("+"));
            try {
                c.execBatch({update, logInsert(c, sheet, totalChange, userId, now)});
            } catch (const DbError &e) {
                moved = e.sql() != update;
                throw;
            }
            moved = true; // a failing commit leaves both as well
            return {SaveOutcome::Saved, {}};
        },
        takeBack);
}

} // namespace reservations
