#pragma once

// Renaming an SKU, in every region or in one region (customer). The SKU
// text keys the product rows, the picture, the order lines, the cart and
// quick-list lines. No widgets; database failures throw kzo::db::DbError.

#include <QString>
#include <QStringList>

namespace kzo::db {
class Connection;
}

namespace renamesku {

namespace Text {
inline const QString Empty = QStringLiteral("SKU needs to contain at least something");
inline const QString Same = QStringLiteral("SKU is the same as before, consider it done...... ;)");
inline const QString ChooseRegion = QStringLiteral("Please choose a Region/Customer first");
inline const QString ExistsSomewhere = QStringLiteral("That SKU already exists for some Regions");
inline const QString ExistsInRegion = QStringLiteral("That SKU already exists for that Region/Customer");
inline const QString PictureKept = QStringLiteral("Plaatje niet vervangen er bestond al een plaatje voor die SKU");
QString notFound(const QString &sku);
// What may be left when a failed rename could not be taken back.
QString partlyRenamed(const QString &oldSku, const QString &newSku);
} // namespace Text

// The caption the user knows the new SKU by.
inline const QString NewSkuCaption = QStringLiteral("New SKU");

struct Request
{
    QString oldSku;
    QString typed; // the new SKU as typed
    bool allRegions = true;
    int region = 0; // with allRegions false: the region; 0 none chosen
};

enum class Outcome {
    Renamed,
    Empty,    // nothing but blanks typed
    Same,     // the trimmed text equals the old SKU (letter case counts)
    NoRegion, // one region wanted but none chosen
    Refused,  // a column the new SKU goes into cannot hold it
    Exists,   // the new SKU is in use where it would go
    NotFound, // no product row of the old SKU where it would be renamed
};

struct Result
{
    Outcome outcome = Outcome::Renamed;
    QString newSku;           // trimmed
    bool pictureKept = false; // the new SKU had a picture already: the old one stays
    QString message;          // what to show for an outcome other than Renamed
};

// Renames in one transaction. In all regions: the product rows, the order
// lines, the picture, the cart and the quick-list lines, and the SKU
// conversion rows of the old SKU unless the new one has its own. In one region: that
// region's product rows and order lines; the picture is copied, since the
// other regions keep the old SKU. A new SKU that differs from the old one
// only in letter case is allowed. Two exchanges: what it depends on, then
// every write with the commit and `thenRead` (what the screen reads
// afterwards, held for the datasets).
Result rename(kzo::db::Connection &c, const Request &request, const QStringList &thenRead = {});

// After a rename that a lost connection cut short, connected again, or that
// the shop database refused (`refusal`, the server's text): which tables
// carry which SKU, read back.
struct AfterLoss
{
    bool whole = false;   // everything carries the new SKU
    bool nothing = false; // nothing carries it
    QString productSku;   // the SKU the product rows in reach now carry (the old one while any does)
    QString message;
};
AfterLoss afterLoss(kzo::db::Connection &c, const Request &request, const QString &refusal = {});

} // namespace renamesku
