#include "backoffice/reservations.h"

#include "backoffice/afterloss.h"
#include "db/clock.h"
#include "db/connection.h"
#include "db/displayformats.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"

#include <QHash>
#include <QSqlQuery>

#include <climits>

using kzo::db::Connection;
using kzo::db::DbError;

namespace reservations {

QString Text::partlySaved(const QString &sku)
{
    return QStringLiteral("The stock of %1 may still hold this change, with its reservation rows: check the stock and "
                          "the reservations of %1 before saving again.")
        .arg(sku);
}

QString Text::cutPending(const QString &sku)
{
    return QStringLiteral("The last save of the stock of %1 was cut short by the lost connection. The editor stays "
                          "open until the connection is back, to find out and tell what that save left.")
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

namespace {

// How a typed figure becomes a stock: as it stands, or added to a row's old
// stock; an internal row's new stock goes no lower than 0, an external
// stock is taken as typed.
struct FigureRule
{
    QString caption;
    qint64 from = 0;            // what the figure is added to
    bool negativeToZero = true; // a figure below -from makes the stock 0
};

// A typed whole number for the stock column, or why it cannot be taken,
// naming the rule's caption.
Typed typedStockNumber(Connection &c, const FigureRule &rule, const QString &typed)
{
    const QString &caption = rule.caption;
    const qint64 from = rule.from;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const QString n = kzo::db::numberText(text);
    if (n.isEmpty() || n.contains(QLatin1Char('.')))
        return {0,
                QStringLiteral("\"%1\" must be a whole number; \"%2\" is not one. Please correct it; the row keeps "
                               "its figures.")
                    .arg(caption, text)};
    // The most the stock column holds, and the sheet (whole numbers of 32 bits).
    const quint64 column =
        kzo::db::highestWholeNumber(c, QStringLiteral("jos_vm_product"), QStringLiteral("product_in_stock"));
    const qint64 highest = qint64(column > 0 ? qMin<quint64>(column, INT_MAX) : INT_MAX);
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    const bool negative = n.startsWith(QLatin1Char('-'));
    if (negative && rule.negativeToZero)
        return {int(ok ? qMax(v, -from) : -from), {}}; // below the old stock: the new stock becomes 0
    if (!ok || negative || v > highest - from) {
        QString range = QStringLiteral("between %1 and %2").arg(-from).arg(highest - from);
        if (caption == QLatin1String("Difference"))
            range += QStringLiteral(", for a new stock between 0 and %1,").arg(highest);
        return {0,
                QStringLiteral("\"%1\" must lie %2 in the shop database. Please correct it; the row keeps its "
                               "figures.")
                    .arg(caption, range)};
    }
    return {int(v), {}};
}

} // namespace

Typed typedFigure(Connection &c, const RegionRow &row, Figure figure, const QString &typed)
{
    if (figure == Figure::NewStock)
        return typedStockNumber(c, {QStringLiteral("NewStock")}, typed);
    return typedStockNumber(c, {QStringLiteral("Difference"), row.oldStock}, typed);
}

Typed typedExternalStock(Connection &c, const QString &typed)
{
    return typedStockNumber(c, {QStringLiteral("Stock"), 0, false}, typed);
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
    return kzo::db::wholeNumberText(value).rightJustified(5);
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

namespace {

// The stock update of a save ("+") or its take-back ("-").
QString stockUpdate(Connection &c, const Attempt &a, const QString &sign)
{
    return QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock ") + sign + QLatin1Char(' ')
        + perRegion(a, [](const Attempt::Region &r) { return kzo::db::fmtInt(r.change, 7); }) + regionCondition(c, a);
}

// What takes back a save that was not written whole: with its log rows
// written the stock may have moved, and goes back where it still holds what
// the save made of it; then the log rows of every region whose stock is as
// before the save (and the total row) are deleted, while the order processor
// has not passed them on. Rows of a region whose stock stays moved are kept:
// the order processor is to hear of the move.
QStringList takeBack(Connection &c, const Attempt &a, bool stockMayHaveMoved)
{
    QStringList undo;
    if (stockMayHaveMoved)
        undo << stockUpdate(c, a, QStringLiteral("-")) + QStringLiteral(" AND product_in_stock = ")
                + perRegion(a, [](const Attempt::Region &r) { return QString::number(r.before + r.change); });
    undo << QStringLiteral("DELETE ") + ownLogRows(c, a)
            + QStringLiteral(
                " AND xml_versturen = 1 AND (country_id = 0 OR country_id IN (SELECT country_id FROM jos_vm_product")
            + regionCondition(c, a) + QStringLiteral(" AND product_in_stock = ")
            + perRegion(a, [](const Attempt::Region &r) { return QString::number(r.before); }) + QStringLiteral("))");
    return undo;
}

// What the shop database holds of a save: the stock of its regions and how
// many of its log rows.
struct Held
{
    QHash<int, qint64> stock;
    qint64 logRows = 0;

    bool whole(const Attempt &a) const
    {
        for (const Attempt::Region &r : a.regions)
            if (!stock.contains(r.countryId) || stock.value(r.countryId) != r.before + r.change)
                return false;
        return logRows == a.logRows;
    }
    bool untouched(const Attempt &a) const
    {
        for (const Attempt::Region &r : a.regions)
            if (stock.contains(r.countryId) && stock.value(r.countryId) != r.before)
                return false;
        return logRows == 0;
    }
};

QStringList readHeld(Connection &c, const Attempt &a)
{
    return {QStringLiteral("SELECT country_id, product_in_stock FROM jos_vm_product") + regionCondition(c, a),
            QStringLiteral("SELECT COUNT(*) ") + ownLogRows(c, a)};
}

Held held(const QList<kzo::db::StatementResult> &results)
{
    Held h;
    const qsizetype at = results.size() - 2;
    for (const QVariantList &row : results.at(at).rows)
        h.stock.insert(row.at(0).toInt(), row.at(1).toLongLong());
    const auto &count = results.at(at + 1).rows;
    h.logRows = count.isEmpty() ? 0 : count.first().first().toLongLong();
    return h;
}

// "Austria 10, Belgium 4", each with how it stands to the save when `how`.
QString stockOf(const Attempt &a, const Held &h, bool how)
{
    QStringList regions;
    for (const Attempt::Region &r : a.regions) {
        if (!h.stock.contains(r.countryId)) {
            regions << QStringLiteral("%1 no longer there").arg(r.name);
            continue;
        }
        const qint64 n = h.stock.value(r.countryId);
        QString text = QStringLiteral("%1 %2").arg(r.name, QString::number(n));
        if (how) {
            if (n == r.before)
                text += QStringLiteral(" (as before the save)");
            else if (n == r.before + r.change)
                text += QStringLiteral(" (changed by this save by %1)").arg(r.change);
            else
                text += QStringLiteral(" (was %1 at the save)").arg(r.before);
        }
        regions << text;
    }
    return regions.join(QStringLiteral(", "));
}

QString rowsText(qint64 n)
{
    return n == 1 ? QStringLiteral("1 reservation row") : QStringLiteral("%1 reservation rows").arg(n);
}

} // namespace

namespace {

// What a save that failed part-way left, read back (and taken back where
// it is not whole), in words; `why` says how it failed ("the connection to
// the database server was lost", "the shop database refused it").
CutResult settle(Connection &c, const Attempt &a, const QString &why, bool lost)
{
    const QString again = QStringLiteral(" Your changes are still in the editor: press Save to save them again.");
    if (!a.sent)
        return {CutOutcome::NotSaved,
                QStringLiteral("The reservation of %1 was not saved: %2 before anything was written.").arg(a.sku, why)
                    + again};
    const Held before = held(c.batches().exec(readHeld(c, a)));
    if (lost && before.whole(a))
        return {CutOutcome::Saved,
                QStringLiteral("The reservation of %1 was saved before the connection was lost: the stock is now %2, "
                               "and its %3 for the order processor are written.")
                    .arg(a.sku, stockOf(a, before, false), rowsText(a.logRows))};
    Held now = before;
    QStringList takenBack;
    // A refused save was taken back before it was reported: by the
    // transaction, or by statements where the tables keep what was written.
    if (!lost && a.logWritten && before.logRows == 0)
        takenBack << QStringLiteral("its ") + rowsText(a.logRows);
    if (!before.untouched(a)) {
        const QStringList undo = takeBack(c, a, before.logRows > 0);
        now = held(c.batches().exec(undo + readHeld(c, a)));
        if (before.logRows > now.logRows)
            takenBack << QStringLiteral("its ") + rowsText(before.logRows - now.logRows);
        QStringList moved;
        for (const Attempt::Region &r : a.regions)
            if (before.stock.value(r.countryId, r.before) != r.before
                && now.stock.value(r.countryId, r.before) == r.before)
                moved << r.name;
        if (!moved.isEmpty())
            takenBack << QStringLiteral("the stock change of ") + moved.join(QStringLiteral(", "));
    }
    if (now.untouched(a)) {
        // (A refusal that wrote nothing known: the server took back what
        // the refused statement began.)
        const QString what = !takenBack.isEmpty()
            ? QStringLiteral(" while it was being written, and what it had written (%1) has been taken back")
                  .arg(takenBack.join(QStringLiteral(" and ")))
            : lost ? QStringLiteral(" before anything was written")
                   : QString();
        return {CutOutcome::NotSaved,
                QStringLiteral("The reservation of %1 was not saved: %2%3. The stock is as before: %4.")
                        .arg(a.sku, why, what, stockOf(a, now, false))
                    + again};
    }
    return {CutOutcome::Partly,
            QStringLiteral("The reservation of %1 was written in part, and not all of it could be taken back. The "
                           "shop database now holds: stock %2; %3 of its %4 for the order processor. Please check "
                           "the stock and the reservations of %1 before saving again.")
                .arg(a.sku, stockOf(a, now, true), QString::number(now.logRows), rowsText(a.logRows))};
}

} // namespace

CutResult settleCut(Connection &c, const Attempt &a)
{
    return settle(c, a, QStringLiteral("the connection to the database server was lost"), true);
}

CutResult settleRefusal(Connection &c, const Attempt &a, const QString &serverText)
{
    CutResult r = settle(c, a, QStringLiteral("the shop database refused it"), false);
    r.message += backoffice::serverSaid(serverText);
    return r;
}

SaveResult save(Connection &c, const Sheet &sheet, int userId, bool totalChangeAllowed, Attempt *attempt,
                const QStringList &thenRead)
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
    // A log that rolls back beside stock that does not: the log rows are
    // committed first, the stock moved after them.
    const bool logCommittedFirst = c.schema().transactional({QStringLiteral("jos_kzo_reservations")})
        && !c.schema().transactional({QStringLiteral("jos_vm_product")});
    QList<kzo::db::StatementResult> written;
    bool stockFailedAfterLog = false;
    // Tables without transactions keep what a failure left: it is taken
    // back in one exchange.
    const kzo::db::Compensation undo{{QStringLiteral("jos_vm_product"), QStringLiteral("jos_kzo_reservations")},
                                     [&] { c.batches().exec(takeBack(c, a, !written.isEmpty())); },
                                     [&] { return Text::partlySaved(sheet.sku); }};
    try {
        return kzo::db::writeAllOrNothing(c, undo, [&](kzo::db::Transaction &t) -> SaveResult {
            // The stock as stored now, held until the end: orders may have
            // taken some, and the log rows record it. With it the last log
            // row so far, to find this save's rows again.
            const QList<kzo::db::StatementResult> read = c.batches().exec(
                {QStringLiteral("SELECT country_id, product_in_stock, (SELECT COALESCE(MAX(id), 0) FROM "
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
                throw DbError(QStringLiteral("The product %1 is no longer in every region shown. Nothing was saved.")
                                  .arg(sheet.sku));

            // The log rows first, which the order processor passes on, then
            // the stock, and the commit, in one exchange.
            if (attempt) {
                *attempt = a;
                attempt->sent = true;
            }
            const QString log = logInsert(c, a, totalChange);
            const QString stock = stockUpdate(c, a, QStringLiteral("+"));
            try {
                if (logCommittedFirst)
                    t.commit({log}, {stock}, written);
                else
                    t.commit({log, stock}, thenRead, written);
            } catch (const DbError &) {
                stockFailedAfterLog = t.committed();
                if (attempt)
                    attempt->logWritten = !written.isEmpty();
                throw;
            }
            return {SaveOutcome::Saved, {}};
        });
    } catch (const DbError &e) {
        // The log rows stand without the stock move: taken back now, or by
        // the caller once connected again when the connection went.
        if (!stockFailedAfterLog || c.causedByLoss(e))
            throw;
        try {
            c.batches().exec(takeBack(c, a, true));
        } catch (const DbError &) {
            throw e.withAddition(Text::partlySaved(sheet.sku));
        }
        throw;
    }
}

} // namespace reservations
