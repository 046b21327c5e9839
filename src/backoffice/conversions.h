#pragma once

// The SKU conversion table (jos_kzo_ewsnavitrans: a shop SKU and the SKU of
// the same article in the Navitrans logistics system), without widgets. The
// screen's grid edits the data module's dbNaviTransSKU through a
// DatasetModel; these are its three buttons and the rule for a new row.

#include <QList>
#include <QString>
#include <QVariantHash>

class TMainData;
namespace kzo::db {
class Dataset;
class DatasetModel;
} // namespace kzo::db

namespace conversions {

inline const QString BothNeeded = QStringLiteral("Fill in both the product_sku and the navitrans_sku.");
inline const QString DeleteQuestion = QStringLiteral("Are you sure you want to delete this row ?");

// Opens dbNaviTransSKU, or reads it again when it is open.
void open(TMainData &data);
// Why a row cannot be stored (a SKU left empty), or an empty text.
QString rowProblem(const kzo::db::Dataset &row);
// Why a row cannot be written on a table without a key of its own where
// other rows hold its shop SKU (as the database compares them: letter case
// and trailing blanks aside): which pair it is and which are there already.
QString sharedSkuRefusal(const QVariantHash &row, const QList<QVariantHash> &sharing);
// "Toevoegen": a new row in insert mode for the user to type into. A row
// appended before is posted first (when that fails nothing is added); an
// appended row still empty is kept rather than a second one made.
// Returns whether the grid now stands on an appended row.
bool addRow(kzo::db::DatasetModel &model);
// "Opslaan": posts the appended row or the pending edit; nothing pending
// does nothing. Returns false when the row was refused or failed (reported
// through the model).
bool save(kzo::db::DatasetModel &model);
// Whether "Verwijder" has a row to act on.
bool hasRow(const kzo::db::Dataset &conversions);
// "Verwijder" (after the question): drops an appended row, deletes a stored
// one. Throws kzo::db::DbError.
void deleteRow(kzo::db::Dataset &conversions);

} // namespace conversions
