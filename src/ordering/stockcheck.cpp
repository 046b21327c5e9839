/*
 * Turns requested quantities into shortages and keeps them in TMainData::OutOfStock. findShortages
 * runs every request list through mergePerSku before comparing it with stock. The two
 * quantityAfterAnswer overloads map a dialog answer to the quantity left on a line. fillOutOfStock
 * writes the shortage list into the memory table and outOfStock reads it back, so that table is
 * the state shared between the two.
 */
#include "ordering/stockcheck.h"

#include "db/query.h"
#include "shell/maindata.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace stockcheck {

namespace {

// The table's Requested and Available values are written as int; clamping keeps 3000000000 at
// 2147483647 instead of letting it wrap.
int toInt32(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QList<Request> mergePerSku(const QList<Request> &requests)
{
    QList<Request> merged;
    // Maps each SKU to its row in merged, so a later request adds to the first one; A:2, B:1, A:3
    // gives A:5, B:1, with A's stock and description taken from its first request.
    QHash<QString, qsizetype> at;
    for (const Request &r : requests) {
        const auto it = at.constFind(r.sku);
        if (it == at.constEnd()) {
            at.insert(r.sku, merged.size());
            merged.append(r);
        } else {
            merged[*it].quantity += r.quantity;
        }
    }
    return merged;
}

QList<Shortage> findShortages(const QList<Request> &requests)
{
    QList<Shortage> shortages;
    for (const Request &r : mergePerSku(requests)) {
        // Strictly above: a quantity equal to the stock is not short.
        if (r.quantity > r.available)
            shortages.append(Shortage{r.sku, r.quantity, r.available, r.description});
    }
    return shortages;
}

qint64 quantityAfterAnswer(const Shortage &shortage, int answer)
{
    switch (answer) {
    case LowerToAvailable: return std::max<qint64>(0, shortage.available);
    case DeleteShort: return 0;
    default: return shortage.requested;
    }
}

qint64 quantityAfterAnswer(const QString &sku, qint64 requested, const QList<Shortage> &shortages, int answer)
{
    for (const Shortage &s : shortages) {
        // The min keeps an answer from raising a line: a line of 3 whose SKU is short (requested
        // 5, available 4) stays 3 under LowerToAvailable.
        if (s.sku == sku)
            return std::min(requested, quantityAfterAnswer(s, answer));
    }
    return requested;
}

void fillOutOfStock(TMainData &data, const QList<Shortage> &shortages)
{
    kzo::db::MemTable &t = *data.OutOfStock;
    if (!t.isOpen())
        t.open();
    // Emptied first, so the table holds only the latest check; an empty list leaves it empty and
    // the cursor unmoved.
    t.emptyTable();
    for (const Shortage &s : shortages) {
        t.append();
        t.setValue(QStringLiteral("SKU"), s.sku);
        t.setValue(QStringLiteral("Requested"), toInt32(s.requested));
        t.setValue(QStringLiteral("Available"), toInt32(s.available));
        t.setValue(QStringLiteral("Description"), s.description);
        t.post();
    }
    if (t.recordCount() > 0)
        t.first();
}

QList<Shortage> outOfStock(TMainData &data)
{
    QList<Shortage> rows;
    const kzo::db::MemTable &t = *data.OutOfStock;
    if (!t.isOpen())
        return rows;
    const int sku = t.fieldIndex(QStringLiteral("SKU"));
    const int req = t.fieldIndex(QStringLiteral("Requested"));
    const int av = t.fieldIndex(QStringLiteral("Available"));
    const int desc = t.fieldIndex(QStringLiteral("Description"));
    // Read by row index, so the table's cursor is not moved.
    for (int r = 0; r < t.recordCount(); ++r) {
        rows.append(Shortage{kzo::db::Dataset::toText(t.valueAt(r, sku)), kzo::db::Dataset::toInt(t.valueAt(r, req)),
                             kzo::db::Dataset::toInt(t.valueAt(r, av)), kzo::db::Dataset::toText(t.valueAt(r, desc))});
    }
    return rows;
}

} // namespace stockcheck
