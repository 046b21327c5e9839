#include "backoffice/reservations.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"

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
    QSqlQuery q =
        c.exec(QStringLiteral("SELECT p.country_id, p.product_in_stock, p.product_publish, c.country_name, "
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

QString logRow(Connection &c, const QString &sku, int country, int quantity, int oldStock, int newStock, qint64 date,
               bool totalChange, int userId)
{
    const auto n = [](qint64 v) { return QString::number(v); };
    return QStringLiteral("(%1, %2, %3, %4, %5, %6, 1, %7, %8)")
        .arg(c.quote(sku), n(country), n(quantity), n(oldStock), n(newStock), n(date), n(totalChange ? 1 : 0),
             n(userId));
}

// One insert of the log rows of a save, with the stock as the save read it
// under its lock: a row per changed internal region, one total row when the
// internal total changed, a row per changed external region.
QString logInsert(Connection &c, const Attempt &a, int totalChange)
{
    QStringList rows;
    for (const Attempt::Region &r : a.regions)
        if (!r.external)
            rows << logRow(c, a.sku, r.countryId, r.change, r.before, r.before + r.change, a.date, false, a.userId);
    if (totalChange != 0)
        rows << logRow(c, a.sku, 0, totalChange, 0, 0, a.date, true, a.userId);
    for (const Attempt::Region &r : a.regions)
        if (r.external)
            rows << logRow(c, a.sku, r.countryId, r.change, r.before, r.before + r.change, a.date, true, a.userId);
    return QStringLiteral("INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, oldstock, newstock, "
                          "`date`, xml_versturen, total_stock_change, user_id) VALUES ")
        + rows.join(QStringLiteral(", "));
}

QString regionCondition(Connection &c, const Attempt &a)
{
    QList<int> ids;
    for (const Attempt::Region &r : a.regions)
        ids << r.countryId;
    return QStringLiteral(" WHERE product_sku = %1 AND country_id IN (%2)").arg(c.quote(a.sku), kzo::db::idList(ids));
}

// CASE country_id WHEN <region> THEN <value> ... END
QString perRegion(const Attempt &a, const std::function<QString(const Attempt::Region &)> &value)
{
    QList<kzo::db::WhenThen> branches;
    for (const Attempt::Region &r : a.regions)
        branches.append({QString::number(r.countryId), value(r)});
    return kzo::db::caseOf(QStringLiteral("country_id"), branches);
}

// The log rows this save wrote: newer than the last one before it, of its SKU, user and time.
QString ownLogRows(Connection &c, const Attempt &a)
{
    return QStringLiteral(
               "FROM jos_kzo_reservations WHERE id > %1 AND product_sku = %2 AND user_id = %3 AND `date` = %4")
        .arg(QString::number(a.lastLogRow), c.quote(a.sku), QString::number(a.userId), QString::number(a.date));
}

// The caption of a region's figure as the editor shows it: the new stock or
// the difference of an internal region, the stock of an external one.
QString caption(const Attempt::Region &r, bool stock)
{
    const QString column =
        r.external ? QStringLiteral("Stock") : (stock ? QStringLiteral("NewStock") : QStringLiteral("Difference"));
    return column + QStringLiteral(" of ") + r.name;
}

} // namespace

QString whatIsLeft(Connection &c, const Attempt &a)
{
    const QList<kzo::db::StatementResult> now = c.batches().exec(
        {QStringLiteral("SELECT country_id, product_in_stock FROM jos_vm_product") + regionCondition(c, a),
         QStringLiteral("SELECT COUNT(*) ") + ownLogRows(c, a)});
    QHash<int, qint64> stock;
    for (const QVariantList &row : now.at(0).rows)
        stock.insert(row.at(0).toInt(), row.at(1).toLongLong());
    QStringList regions;
    for (const Attempt::Region &r : a.regions) {
        if (!stock.contains(r.countryId)) {
            regions << QStringLiteral("%1 no longer there").arg(r.name);
            continue;
        }
        const qint64 n = stock.value(r.countryId);
        QString how;
        if (n == r.before)
            how = QStringLiteral("not changed");
        else if (n == r.before + r.change)
            how = QStringLiteral("changed by %1").arg(r.change);
        else
            how = QStringLiteral("was %1 at the save").arg(r.before);
        regions << QStringLiteral("%1 %2 (%3)").arg(r.name, QString::number(n), how);
    }
    const qint64 written = now.at(1).rows.isEmpty() ? 0 : now.at(1).rows.first().first().toLongLong();
    QString rows;
    if (written == 0)
        rows = QStringLiteral("none of its %1 reservation rows is written").arg(a.logRows);
    else if (written == a.logRows)
        rows = QStringLiteral("all of its %1 reservation rows are written").arg(a.logRows);
    else
        rows = QStringLiteral("%1 of its %2 reservation rows are written").arg(written).arg(a.logRows);
    return QStringLiteral("The save of the stock of %1 was cut short. The shop database now holds: stock %2; %3. "
                          "Check the stock and the reservations of %1 before saving again.")
        .arg(a.sku, regions.join(QStringLiteral(", ")), rows);
}

SaveResult save(Connection &c, const Sheet &sheet, int userId, bool totalChangeAllowed, Attempt *attempt)
{
    Attempt a;
    a.sku = sheet.sku;
    a.userId = userId;
    for (const RegionRow &r : sheet.internal)
        if (r.difference != 0)
            a.regions.append({r.countryId, r.countryName, 0, r.difference, false});
    for (const ExternalRow &r : sheet.external)
        if (r.stock != r.originalStock)
            a.regions.append({r.countryId, r.region, 0, r.stock - r.originalStock, true});
    if (a.regions.isEmpty())
        return {SaveOutcome::NothingChanged, {}};
    const int totalChange = totals(sheet.internal).difference();
    if (totalChange != 0 && !totalChangeAllowed)
        return {SaveOutcome::Unbalanced, Text::TotalFixed};
    a.logRows = int(a.regions.size()) + (totalChange != 0 ? 1 : 0);
    a.date = kzo::unixLocalNow();
    // Every change as the log's column holds it, before anything is sent.
    const QString log = QStringLiteral("jos_kzo_reservations");
    for (const Attempt::Region &r : a.regions)
        kzo::db::checkNumber(c, log, QStringLiteral("quantity"), r.change, caption(r, false));
    kzo::db::checkNumber(c, log, QStringLiteral("quantity"), totalChange, QStringLiteral("Difference"));

    const QString where = regionCondition(c, a);
    const auto stockUpdate = [&](const QString &sign) {
        return QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock ") + sign
            + QLatin1Char(' ') + perRegion(a, [](const Attempt::Region &r) { return kzo::db::fmtInt(r.change, 7); })
            + where;
    };
    QList<kzo::db::StatementResult> written;
    // Tables without transactions keep what a failure left: this save's log
    // rows are deleted, and the stock of a region that holds what this save
    // made of it is moved back, in one exchange.
    const kzo::db::Compensation takeBack{
        {QStringLiteral("jos_vm_product"), QStringLiteral("jos_kzo_reservations")},
        [&] {
            QStringList undo{QStringLiteral("DELETE ") + ownLogRows(c, a)};
            if (!written.isEmpty()) // the log rows went in: the stock update ran, perhaps in part
                undo << stockUpdate(QStringLiteral("-")) + QStringLiteral(" AND product_in_stock = ")
                        + perRegion(a, [](const Attempt::Region &r) { return QString::number(r.before + r.change); });
            c.batches().exec(undo);
        },
        [&] { return Text::partlySaved(sheet.sku); }};
    return kzo::db::writeAllOrNothing(c, takeBack, [&](kzo::db::Transaction &t) -> SaveResult {
        // The stock as stored now, held until the end: orders may have
        // taken some, and the log rows record it. With it the last log
        // row so far, to find this save's rows again.
        const QList<kzo::db::StatementResult> read =
            c.batches().exec({QStringLiteral("SELECT country_id, product_in_stock, (SELECT COALESCE(MAX(id), 0) FROM "
                                             "jos_kzo_reservations) FROM jos_vm_product")
                              + where + QStringLiteral(" FOR UPDATE")});
        QHash<int, qint64> stored;
        for (const QVariantList &row : read.first().rows) {
            stored.insert(row.at(0).toInt(), row.at(1).toLongLong());
            a.lastLogRow = row.at(2).toLongLong();
        }
        for (Attempt::Region &r : a.regions) {
            const qint64 stock = stored.value(r.countryId, 0);
            if (stock + r.change < 0)
                return {SaveOutcome::Refused, Text::wouldBeNegative(r.name, int(stock), r.change)};
            const QString why =
                kzo::db::numberRefusal(c, QStringLiteral("jos_vm_product"), QStringLiteral("product_in_stock"),
                                       stock + r.change, caption(r, true), kzo::db::Sign::NotNegative);
            if (!why.isEmpty())
                return {SaveOutcome::Refused, why};
            r.before = int(stock);
        }
        if (stored.size() != a.regions.size())
            throw DbError(
                QStringLiteral("The product %1 is no longer in every region shown. Nothing was saved.").arg(sheet.sku));

        // The log rows first, which the order processor passes on, then
        // the stock, and the commit, in one exchange: a write cut short
        // leaves no stock moved without its rows.
        if (attempt) {
            *attempt = a;
            attempt->sent = true;
        }
        t.commit({logInsert(c, a, totalChange), stockUpdate(QStringLiteral("+"))}, {}, written);
        return {SaveOutcome::Saved, {}};
    });
}

} // namespace reservations
