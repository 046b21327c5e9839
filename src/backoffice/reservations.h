#pragma once

// Stock reservations of one SKU: the stock of each region's product row.
// Internal regions hold reservations out of one common stock, whose total a
// save keeps unless a staff user allows a change; a region whose
// jos_country.external_stock is 1 keeps its stock in an external warehouse
// and is edited apart. A save writes the product rows and the log rows in
// jos_kzo_reservations that the order processor passes on (xml_versturen 1).
// No widgets; database failures throw kzo::db::DbError.

#include <QList>
#include <QString>

namespace kzo::db {
class Connection;
}

namespace reservations {

namespace Text {
inline const QString TotalFixed = QStringLiteral("Amount of total stock can not be changed.");
// A move that stock taken meanwhile (or a typed external stock) would make negative.
QString wouldBeNegative(const QString &region, int stock, int change);
// What may be left when a failed save could not be taken back.
QString partlySaved(const QString &sku);
// Closing the editor while a save cut short waits for the connection.
QString cutPending(const QString &sku);
} // namespace Text

// One internal region of the SKU. Invariant after every edit:
// difference == newStock - oldStock and newStock >= 0.
struct RegionRow
{
    int countryId = 0;
    QString countryName;
    int oldStock = 0;
    int newStock = 0;
    int difference = 0;
    bool published = false;
};

// One external region of the SKU; its stock is taken as typed.
struct ExternalRow
{
    int countryId = 0;
    QString region;
    int stock = 0;
    int originalStock = 0;
};

struct Sheet
{
    QString sku;
    QString productName;
    QList<RegionRow> internal;
    QList<ExternalRow> external;
};

// The SKU's product rows, one per region, in region order: classified by the
// region's own row in jos_country (a region missing there counts as internal,
// shown by its id). Price rows play no part, so no region is counted twice.
Sheet load(kzo::db::Connection &c, const QString &sku);

// The editing rules of an internal row.
void stepNewStock(RegionRow &row, int step);    // "+" (1) or "-" (-1) on the new stock
void typeNewStock(RegionRow &row, int value);   // a typed new stock (empty counts as 0)
void stepDifference(RegionRow &row, int step);  // "+" or "-" on the difference
void typeDifference(RegionRow &row, int value); // a typed difference (empty counts as 0)

// What a user types into a row: the new stock or the difference.
enum class Figure {
    NewStock,
    Difference
};
struct Typed
{
    int value = 0;
    QString refusal; // empty: `value` is taken
};
// A typed figure of a row as the number to take (an empty text counts as 0),
// or why it cannot be taken, naming the column typed into: not a whole
// number, or a new stock beyond what the stock column holds. A figure that
// makes the new stock less than 1 is taken (the new stock becomes 0).
Typed typedFigure(kzo::db::Connection &c, const RegionRow &row, Figure figure, const QString &typed);
// The stock typed into an external row, taken as typed (an empty text counts
// as 0), or why it cannot be taken, naming "Stock": not a whole number, or
// below 0 or beyond what the stock column holds.
Typed typedExternalStock(kzo::db::Connection &c, const QString &typed);

struct Totals
{
    int oldStock = 0;
    int newStock = 0;
    int difference() const { return newStock - oldStock; }
};
Totals totals(const QList<RegionRow> &rows);

// A whole number as the screens write it ("2,350"), right-aligned in 5
// characters, as the totals show it.
QString totalText(int value);

enum class SaveOutcome {
    Saved,
    NothingChanged, // no statement was sent
    Unbalanced,     // the internal total changed without the staff override
    Refused,        // some stock would become negative: `message` says where
};

struct SaveResult
{
    SaveOutcome outcome = SaveOutcome::NothingChanged;
    QString message;
};

// What a save was about to write, to find it again after a cut.
struct Attempt
{
    struct Region
    {
        int countryId = 0;
        QString name;
        int before = 0; // the stock read under the save's lock
        int change = 0;
        bool external = false;
    };
    QString sku;
    int userId = 0;
    qint64 date = 0;
    qint64 lastLogRow = 0; // the newest log row before the save
    QList<Region> regions; // the changed ones
    int logRows = 0;
    bool sent = false;       // the writes went to the server
    bool logWritten = false; // the server wrote the log rows before the save failed
};

// Writes the changes of the sheet in one transaction, in two exchanges with
// the server: the product rows of the changed regions are locked and read,
// and every change is refused when the stock stored now (orders may have
// taken some meanwhile) would become negative; then one insert of the log
// rows (a row per changed internal region, one total row when the internal
// total changed, a row per changed external region, each with the stock as
// read under the lock and the stock it becomes), one relative stock update
// for all changed regions, and the commit. The log rows go first: no stock
// moves without them. Where the log table has transactions and the stock
// table has none, the log rows are committed before the stock is moved (a
// rollback would take back the rows and leave the stock moved); a failed
// stock update then takes them back. `attempt` gets what the writes are,
// from the moment they may be sent. `thenRead` (what the screen reads
// again afterwards) goes with the commit and is held for the datasets,
// unless the log rows are committed apart.
SaveResult save(kzo::db::Connection &c, const Sheet &sheet, int userId, bool totalChangeAllowed,
                Attempt *attempt = nullptr, const QStringList &thenRead = {});

enum class CutOutcome {
    Saved,    // the save was written whole before the connection was lost
    NotSaved, // nothing of it is left: the stock and the log are as before
    Partly,   // some of it is left and could not be taken back
};

struct CutResult
{
    CutOutcome outcome = CutOutcome::NotSaved;
    QString message;
};

// After a save that a lost connection cut short, connected again: reads
// back what the shop database holds of it; a save not written whole is
// taken back (its log rows, and the stock it moved where the stock still
// holds what it made of it) and read back again. The message says what is
// left, in the user's words.
CutResult settleCut(kzo::db::Connection &c, const Attempt &attempt);

// After a save the shop database refused with the connection up (what it
// wrote taken back already, by the transaction or by statements): reads
// back what the shop database holds of it, takes back what is left, and
// says so in the user's words, the server's own text as a detail.
CutResult settleRefusal(kzo::db::Connection &c, const Attempt &attempt, const QString &serverText);

} // namespace reservations
