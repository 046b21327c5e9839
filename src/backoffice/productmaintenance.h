#pragma once

// The rules and writes of the product screen, its status per region, the
// product edit dialog and the new product dialog. No widgets: the screen
// and the dialogs read their controls, call these and show the outcome.
//
// One SKU has one jos_vm_product row per region, each with its price row(s)
// in jos_vm_product_price and its category link(s). SKUs are compared the
// way the database compares them (its collation: "abc" equals "ABC"), so
// every look-up by SKU is a WHERE product_sku = '...' on the server.
//
// Every function throws kzo::db::DbError with the server's message; a write
// of several statements then leaves nothing behind.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/dberror.h"

class TMainData;
namespace kzo {
class Session;
namespace db {
class Connection;
class Dataset;
class MemTable;
} // namespace db
} // namespace kzo

namespace products {

namespace Text {
inline const QString SelectOne = QStringLiteral("Please select at least one product");
inline const QString CreatedElsewhere = QStringLiteral(
    "Somebody just created this product for this country already, do not modify stock for one product at multiple "
    "PCs !!");
inline const QString MinimumLength = QStringLiteral("minimum length = 3");
inline const QString SkuExists = QStringLiteral("SKU already exists...");
inline const QString NoRegionTicked = QStringLiteral("Please tick at least one region.");
inline const QString PictureUnreadable = QStringLiteral("The file could not be read as a picture.");
// "The region <name> has no category yet; the product cannot be created there."
QString noCategory(const QString &regionName);
// The status grid's question for a click in "Published".
QString publishQuestion(bool published, bool exists, const QString &regionName);
// What may be left when a failed card save could not be taken back.
QString cardLeft(const QString &sku);
// A save refused because another program changed a field the user changed too.
QString changedMeanwhile(const QString &caption, const QVariant &now);
// A save of an SKU whose rows another program removed meanwhile.
QString goneMeanwhile(const QString &sku);
// A product name left empty.
QString nameEmpty(const QString &caption);
// A season figure typed into the status grid that another program changed
// meanwhile in that region; `now` as the grid shows it.
QString seasonChangedMeanwhile(const QString &caption, const QString &regionName, const QString &now);
// A typed season date that is no date.
QString notADate(const QString &caption, const QString &typed);
// What may be left when a failed creation could not be taken back.
QString rowsLeft(const QString &what);
} // namespace Text

// ---- The account and the list

// What the screen needs of the logged-in account besides its regions (whose
// condition is reports::accountRegions' filter).
struct Account
{
    QString role = {};  // jos_users.function, as stored
    int homeRegion = 0; // country_id
};
Account accountOf(const kzo::Session &session);

// Shoppers, viewers and limited shoppers see only published products.
bool restrictedRole(const QString &role);
// The editions that show the season figures (Brolto and its demo).
bool seasonEdition(const QString &edition);

// What a role gets on the screen (letter case of the role counts, except
// for the restriction to published products, which ignores end blanks).
struct Buttons
{
    bool showAllProducts = true; // the list is not limited to published rows
    bool showInactive = false;   // "Show InActive Products" and "Deactivate Product"
    bool edit = false;           // "Edit" and "Change Reservations"
    bool rename = false;         // "Rename SKU"
    bool recalculate = false;    // "Recalculate"
    bool newProduct = false;     // "New Product"
    bool seasonColumns = false;  // "Start", "Ordered", "Saldo to Receive"
};
Buttons buttonsFor(const QString &role, const QString &edition);

// The list condition when the screen opens.
QString initialListCondition(const Account &account, const QString &edition, int selectedRegion,
                             const QString &regionFilter);
// The list condition after a search (typed text quoted, % and _ wildcards).
QString searchListCondition(const kzo::db::Connection &conn, const Account &account, const QString &edition,
                            int selectedRegion, const QString &regionFilter, bool showAllProducts,
                            const QString &typed);

// Whether a click in the status grid switches season editing on.
bool switchesSeasonEditing(const QString &role, bool editVisible, bool startColumn);

// ---- Regions and the status per region

struct Region
{
    int id = 0;
    QString name;
};
// The user's regions by name, read with the screen's own query (served
// from what the connection holds of reports::regionsStatement when it holds it).
QList<Region> readRegions(kzo::db::Connection &conn, const QString &regionFilter);

// The rows of one SKU (parameter :sku): every region, active or not, each
// with the price of its first price row (NULL without one).
QStringList skuRowsSql();

// One status row per region, as the screen opens (the table emptied first).
void fillStatus(kzo::db::MemTable &status, const QList<Region> &regions);
// Rewrites every status row from the SKU's rows, with the quantities still
// to receive as QuerySaldoToReceive gives them where the season has started
// (the quantity ordered where it has not).
void loadStatus(kzo::db::Connection &conn, kzo::db::MemTable &status, const kzo::db::Dataset &skuRows);
// QuerySaldoToReceive for each product row, all in one round trip, or none
// where the connection holds the outputs (read with saldoStatements).
QHash<int, int> saldoToReceive(kzo::db::Connection &conn, const QList<int> &productIds);
// The statements that read those quantities: a CALL per product row, then
// one SELECT of their outputs.
QStringList saldoStatements(const QList<int> &productIds);
// The product rows whose quantities to receive loadStatus asks for: the
// first row of the SKU in each region of the status whose season has
// started (in `onlyRegion` alone when it is given).
QList<int> seasonStartedRows(const kzo::db::MemTable &status, const kzo::db::Dataset &skuRows, int onlyRegion = 0);
// The first row of the SKU in a region; -1 when it has none.
int rowOfRegion(const kzo::db::Dataset &skuRows, int region);

// ---- Writes of the screen

// Every row of the SKU active or inactive (DeActivateProduct).
void setActive(TMainData &data, const QString &sku, bool active);
// Publishes or hides one product row.
void setPublished(kzo::db::Connection &conn, int productId, bool published);
// A season date as typed: as the screens show dates (the user's short date)
// or dd-mm-yyyy, yyyy-mm-dd, dd.mm.yyyy, dd/mm/yyyy; an invalid date when it
// is none.
QDate seasonDate(const QString &typed);
// Stores one season figure typed into the status grid ("startseason" or
// "ordered"; NULL for empty) in the SKU's rows of a region, only where the
// column still holds `shown`, the value the grid showed: the other figure
// keeps what is stored. False when another program changed the column
// meanwhile (nothing written); a region without a row stores nothing.
bool storeSeasonFigure(kzo::db::Connection &conn, int region, const QString &sku, const QString &column,
                       const QVariant &shown, const QVariant &typed);

enum class CreateOutcome {
    Created,
    AlreadyThere,
    NoCategory,
    NoSource
};
// Creates the SKU in a region from its row `sourceProductId` (another
// region's): the product row (published), its price row with the source's
// price and the link to the region's first category. Refused when the
// region has a row of the SKU already or has no category; nothing is
// written then. One transaction. `newProductId` gets the new row's id.
CreateOutcome createInRegion(kzo::db::Connection &conn, int sourceProductId, int region, int *newProductId = nullptr);

// The first category (lowest list_order) of each region; regions without any are left out.
QHash<int, int> firstCategories(kzo::db::Connection &conn, const QList<int> &regions);

// ---- The product card

enum class FieldKind {
    Text,
    Decimal,
    Integer
};

// One field of the product card. The one list of them (cardFields) is what
// the edit dialog shows and edits, what its save writes, what the product
// screen's card shows and what a creation in a further region copies.
struct CardField
{
    QString column;        // of jos_vm_product; PriceColumn: of the price rows
    QString caption;       // as the user knows it (free fields: named by the parameters)
    QString editLine = {}; // the edit dialog's line; empty: edited elsewhere (the memo) or not there
    QString cardLine = {}; // the product screen card's line; empty: shown elsewhere or not there
    FieldKind kind = FieldKind::Text;
    int decimals = 4;
    bool editable = true;   // false: shown only (the SKU)
    bool copied = true;     // a creation in a further region copies it
    bool cardAtEnd = false; // the card shows it below the free fields
    QString editHint = {};
    QString cardHint = {};
};
inline const QString PriceColumn = QStringLiteral("product_price");
const QList<CardField> &cardFields();
// The field of a column; nullptr when the card has none.
const CardField *cardField(const QString &column);
// The free fields (vrijveld1-8) and admin fields (adminveld1-5), by number.
bool isFreeField(const CardField &field);
int freeFieldNumber(const CardField &field);
bool isAdminField(const CardField &field);

// The SKU's rows as the edit dialog read them: what a save compares with.
struct CardRows
{
    QString sku;
    // Each product row of the SKU: product_id, active and every card column.
    QList<QVariantHash> products;
    // Each price row of those: product_price_id, product_id, product_price.
    QList<QVariantHash> prices;
    QByteArray picture;
    // The row the dialog shows: the first one of `active`'s state, else the first.
    int shownRow(bool active) const;
    // The price of product row `row` (-1: none, NULL): that of its first
    // price row, as productrules::firstPriceSql reads it (`prices` come in
    // product_price_id order).
    QVariant priceOf(int row) const;
};
// The reads of readCard, to be sent ahead with a write.
QStringList cardStatements(kzo::db::Connection &conn, const QString &sku);
// Reads the SKU's rows, price rows and picture in one exchange, or none
// where their results are held (sent with a write's commit).
CardRows readCard(kzo::db::Connection &conn, const QString &sku);

// A save refused because another program changed a field meanwhile.
class ChangedMeanwhile : public kzo::db::DbError
{
public:
    using DbError::DbError;
};

// Saves the fields the user changed (column -> typed value; PriceColumn for
// the price) into every row of `read`, where each still holds what was read;
// a row of `read` without a price row gets one with `price` (the price the
// dialog shows, when it has one), as a new product's price row. When another
// program changed one of those fields meanwhile nothing is kept and
// ChangedMeanwhile names the field (by `captions`, column -> caption) and what it
// holds now. Two exchanges: the writes with their check, then the commit
// with `thenRead` (what the screen reads again afterwards, held for the
// datasets).
void saveCard(kzo::db::Connection &conn, const CardRows &read, const QVariantHash &changed, const QVariant &price,
              const QHash<QString, QString> &captions = {}, const QStringList &thenRead = {});

// After a card save that a lost connection cut short, connected again, or
// that the shop database refused (`refusal`, the server's text): the rows
// read back, and which of the changed fields they hold as typed.
struct CardAfterLoss
{
    bool whole = false;   // every changed field was saved
    bool nothing = false; // none was
    QString message;
};
CardAfterLoss cardAfterLoss(kzo::db::Connection &conn, const CardRows &read, const QVariantHash &changed,
                            const QVariant &price, const QHash<QString, QString> &captions = {},
                            const QString &refusal = {});

// ---- Pictures

// A picture as stored: scaled down to fit 200 x 200 (proportions kept), JPEG of quality 80.
QByteArray pictureForStorage(const QImage &image);
// The picture of the SKU (NULL bytes when it has no picture row).
QByteArray readPicture(kzo::db::Connection &conn, const QString &sku);
// Adds an empty picture row for the SKU when it has none; whether it added one.
bool ensurePictureRow(kzo::db::Connection &conn, const QString &sku);
// Stores the picture in the SKU's picture row, adding the row when it has
// none, in one exchange; whether it added the row.
bool storePicture(kzo::db::Connection &conn, const QString &sku, const QByteArray &jpeg);

// ---- The new product dialog

// Why a typed SKU (trimmed) cannot be created as typed, or empty text: its
// length, or a character or length the columns it goes into cannot hold.
QString typedSkuProblem(kzo::db::Connection &conn, const QString &sku);

struct NewProduct
{
    QString sku;
    QList<int> productIds; // one row per region, in region order
    QString thumbImage;    // the two picture names of this creation
    QString fullImage;
    bool pictureRowCreated = false; // its (empty) picture row was added for the edit dialog
};
// A creation, or why there is none.
struct Creation
{
    QString refusal; // empty: created
    NewProduct created;
};
// Creates the SKU in the regions: one product row (active, published or
// not), one price row of 0 and one link to the region's first category per
// region, all carrying the same two new picture names, and the SKU's empty
// picture row. Refused (nothing written) for a typed SKU of typedSkuProblem,
// no region, an SKU that a product row of any region and state holds
// (the database's comparison) or a region without a category. Two
// exchanges whatever the number of regions: the reads, then the writes in
// one transaction with its commit and `thenRead` (what the screen reads
// afterwards, held for the datasets).
Creation createProduct(kzo::db::Connection &conn, const QString &sku, const QList<Region> &regions, bool publish,
                       const QStringList &thenRead = {});
// Takes a new SKU away again: exactly the rows createProduct wrote (by
// their ids, with price rows and category links) and the picture row when
// the edit dialog added it. One transaction, in one exchange.
void abandonNewProduct(kzo::db::Connection &conn, const NewProduct &created);

} // namespace products
