#include "backoffice/conversions.h"

#include "db/datasetmodel.h"
#include "db/query.h"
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
    for (const char *field : {"product_sku", "navitrans_sku"})
        if (row.asString(QString::fromLatin1(field)).trimmed().isEmpty())
            return BothNeeded;
    return QString();
}

bool addRow(DatasetModel &model)
{
    Dataset &ds = *model.dataset();
    if (model.hasAppended() && !ds.isModified())
        return true;
    if (!model.postAppended())
        return false;
    ds.append();
    return true;
}

bool save(DatasetModel &model)
{
    Dataset &ds = *model.dataset();
    if (model.hasAppended())
        return model.postAppended();
    if (ds.state() != Dataset::Edit)
        return true;
    ds.post();
    return true;
}

bool hasRow(const Dataset &conversions)
{
    return conversions.isOpen() && conversions.recNo() >= 0;
}

void deleteRow(Dataset &conversions)
{
    if (!hasRow(conversions))
        return;
    conversions.deleteRecord();
}

} // namespace conversions
