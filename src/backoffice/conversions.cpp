/*
 * Backs the SKU conversion screen. open reads dbNaviTransSKU again, or opens it. save checks an
 * edited row with rowProblem before posting it. addRow posts any pending appended row before
 * appending another. deleteRow acts only when the dataset stands on a record. sharedSkuRefusal
 * builds the message shown when other rows already hold a row's shop SKU.
 */
#include "backoffice/conversions.h"

#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "shell/maindata.h"

using kzo::db::Dataset;
using kzo::db::DatasetModel;

namespace conversions {

void open(TMainData &data)
{
    kzo::db::Query &q = *data.dbNaviTransSKU;
    q.isOpen() ? q.refresh() : q.open();
}

QString rowProblem(const Dataset &row)
{
    // Both SKUs are checked for blank text first, so an empty field is reported as BothNeeded
    // before any column check runs.
    const QStringList fields{QStringLiteral("product_sku"), QStringLiteral("navitrans_sku")};
    for (const QString &field : fields)
        if (row.asString(field).trimmed().isEmpty())
            return BothNeeded;
    // Each SKU as the table can hold it; the columns have no captions of
    // their own, so the user knows them by their names.
    const auto *q = qobject_cast<const kzo::db::Query *>(&row);
    // The column checks need a Query with a connection. For any other Dataset only the blank check
    // applies.
    if (!q || !q->connection())
        return QString();
    for (const QString &field : fields) {
        // The field name doubles as the caption in the message, and the first field refused is the
        // one reported.
        const QString why = kzo::db::refusal(*q->connection(), q->updatingTable(), field, row.asString(field), field,
                                             kzo::db::Lines::One);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString sharedSkuRefusal(const QVariantHash &row, const QList<QVariantHash> &sharing)
{
    const auto sku = [](const QVariantHash &r) { return Dataset::toText(r.value(QStringLiteral("product_sku"))); };
    const auto pair = [&sku](const QVariantHash &r) {
        return QStringLiteral("shop SKU \"%1\" and navitrans SKU \"%2\"")
            .arg(sku(r), Dataset::toText(r.value(QStringLiteral("navitrans_sku"))));
    };
    // The others: every row but this one (once, should it be there twice).
    QStringList others;
    // Only the first entry whose pair text matches this row is skipped as itself. A second
    // identical entry counts among the others.
    bool self = false;
    bool spelledOtherwise = false;
    for (const QVariantHash &r : sharing) {
        if (!self && pair(r) == pair(row)) {
            self = true;
            continue;
        }
        others.append(pair(r));
        // An SKU like "ab1 " beside "AB1" sets this flag, which adds the note on letter case and
        // trailing blanks.
        spelledOtherwise = spelledOtherwise || sku(r) != sku(row);
    }
    // Empty when the list held nothing but this pair, or nothing at all; the row then names its
    // own pair.
    if (others.isEmpty())
        others.append(pair(row)); // the very same pair twice
    return QStringLiteral("The row of %1 cannot be changed or deleted: the table holds this shop SKU already, in the "
                          "row of %2%3. The table has no key of its own to tell these rows apart, so nothing was "
                          "written.")
        .arg(pair(row), others.join(QStringLiteral("; and in the row of ")),
             spelledOtherwise ? QStringLiteral(" (the shop database takes SKUs that differ only in letter case or "
                                               "trailing blanks as the same)")
                              : QString());
}

bool addRow(DatasetModel &model)
{
    Dataset &ds = *model.dataset();
    // An appended row still unmodified is reused, and it counts as success.
    if (model.hasAppended() && !ds.isModified())
        return true;
    // When the pending appended row fails to post, no new row is appended.
    if (!model.postAppended())
        return false;
    ds.append();
    return true;
}

bool save(DatasetModel &model)
{
    Dataset &ds = *model.dataset();
    // An appended row is posted through the model; rowProblem is called only on the edit path
    // below.
    if (model.hasAppended())
        return model.postAppended();
    if (ds.state() != Dataset::Edit)
        return true;
    const QString problem = rowProblem(ds);
    // A row problem is raised as a DbError, so callers handle it like a database failure.
    if (!problem.isEmpty())
        throw kzo::db::DbError(problem);
    ds.post();
    return true;
}

bool hasRow(const Dataset &conversions)
{
    // recNo of 0 or more means the dataset stands on a record.
    return conversions.isOpen() && conversions.recNo() >= 0;
}

void deleteRow(Dataset &conversions)
{
    if (!hasRow(conversions))
        return;
    conversions.deleteRecord();
}

} // namespace conversions
