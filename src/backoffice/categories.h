#pragma once

// Categories of a region and the links of product rows to them
// (jos_vm_category, jos_vm_product_category_xref): the statements of the
// category screen and its two dialogs. No widgets; every function throws
// kzo::db::DbError with the server's message on a database failure.

#include <QList>
#include <QString>
#include <QStringList>

namespace kzo::db {
class Connection;
}

namespace categories {

// The texts of the category screen and its dialogs.
namespace Text {
inline const QString RegionNotFound = QStringLiteral("Selected Region/Customer not found, please contact support");
inline const QString AllRegionsOnly =
    QStringLiteral("Sorry, assigning categories without selecting All Regions not allowed.");
inline const QString SelectProduct = QStringLiteral("At least select one product to asign to a category....");
inline const QString SelectCategory = QStringLiteral("Please select at least one Category to assign.");
inline const QString SelectToEdit = QStringLiteral("Please select a Category to edit first.");
inline const QString OneAtATime = QStringLiteral("Only one Category can be edited at a time.");
inline const QString NeedsText = QStringLiteral("A category must have some text....");
inline const QString Exists = QStringLiteral("That category already exists");
inline const QString ChooseReplacement =
    QStringLiteral("Please select a new category for the products with the deleted category");
inline const QString SameReplacement = QStringLiteral("Delete and replace with the same category is not possible...");
QString confirmDelete(const QString &name);
// A rename that found the category changed or gone meanwhile.
QString renamedMeanwhile(const QString &nameNow);
inline const QString DeletedMeanwhile =
    QStringLiteral("This category was deleted by someone else meanwhile; nothing has been saved.");
// The captions refusals of a typed name go by.
inline const QString NewNameCaption = QStringLiteral("New Name");
inline const QString AddNameCaption = QStringLiteral("New category name");
// What may be left when a failed change of links could not be taken back.
QString linksLeft();
} // namespace Text

// The screen's category list of a region (parameter :region).
QStringList categoryListSql();

// The product list of the screen (parameter :region): every product row of
// the region, or with categoryId > 0 only those linked to that category.
QStringList productListSql(int categoryId);

// The search condition added to the product list: the typed text anywhere in
// the SKU or the name (typed % and _ stay wildcards), within the region; a
// text of blanks only narrows to the region alone.
QString searchCondition(const kzo::db::Connection &c, const QString &typed, int region);

// Whether categories may be assigned: the region's parameter row may say
// "N" in CategorieEdit, which allows assignments only while the main window
// reads "All Regions".
bool assignmentAllowed(kzo::db::Connection &c, int region, bool allRegionsSelected);
// What an assignment to `productIds` reads before it writes (the region's
// permission, the links as they are where tables keep no transactions), to be
// read together ahead of assignmentAllowed and assignCategories, which take
// them from what the connection holds.
QStringList assignmentReads(kzo::db::Connection &c, int region, bool allRegionsSelected, const QList<int> &productIds);

// Replaces the category links of every product by exactly `categoryIds`, in
// one transaction of two statements whatever the numbers: the missing links
// are added first, then the others removed, so a failure loses no link. On
// tables without transactions the links are read first and put back after a
// failure; where the connection was lost in the middle, `takeBackAfterLoss`
// gets the statements that do it once connected again.
void assignCategories(kzo::db::Connection &c, const QList<int> &productIds, const QList<int> &categoryIds,
                      QStringList *takeBackAfterLoss = nullptr);

// The category ids linked to a product.
QList<int> linkedCategories(kzo::db::Connection &c, int productId);

// Writes a category's display order.
void setListOrder(kzo::db::Connection &c, int categoryId, int listOrder);

// ---- Rename dialog

enum class RenameOutcome {
    Renamed,
    Unchanged,        // the trimmed name equals the old one: nothing written
    Empty,            // nothing but blanks
    NotUnique,        // some region already has a category of that name (letter case aside)
    RenamedMeanwhile, // the category no longer holds the old name: nothing written
    Gone,             // the category was deleted meanwhile: nothing written
};

// Renames the category `categoryId` to the trimmed `typed` name, only while
// it still holds exactly `oldName`, the name read; with `allRegions` also the
// categories of exactly that name in the other regions, in the same
// statement. Where the category holds another name now, nothing is written
// and `nameNow` gets that name. A name the column cannot hold throws DbError
// with a refusal naming "New Name", before anything is written.
RenameOutcome renameCategory(kzo::db::Connection &c, int categoryId, const QString &oldName, const QString &typed,
                             bool allRegions, QString *nameNow = nullptr);

// ---- Add/delete dialog

enum class AddOutcome {
    Added,
    Empty,
    Exists // the region has a category of that name, letter case aside
};

// Adds a category at the end of the region's list (list_order = the number of
// the region's categories + 1), published, vendor 1. `newId` gets its id. A
// name the column cannot hold throws DbError with a refusal, before anything
// is written.
AddOutcome addCategory(kzo::db::Connection &c, const QString &typed, int region, int *newId = nullptr);

// Moves every product link of `categoryId` to `replacementId` (a product
// linked to both keeps one link) and deletes the category, in one
// transaction; links are moved before the row goes, so a failure part-way
// loses no link. On tables without transactions the links of both categories
// are read first and put back after a failure. `thenRead`: what the screens
// read afterwards, sent with the commit and held for them.
void deleteCategory(kzo::db::Connection &c, int categoryId, int replacementId, const QStringList &thenRead = {});

// After a deletion that a lost connection cut short, connected again, or
// that the shop database refused (`refusal`, the server's text): how many
// product links each of the two categories has and whether the deleted one
// is still there, read back, in words.
QString deletionAfterLoss(kzo::db::Connection &c, int categoryId, const QString &name, int replacementId,
                          const QString &replacementName, const QString &refusal = {});

} // namespace categories
