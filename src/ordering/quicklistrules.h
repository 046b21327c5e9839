#pragma once

// Quick lists: named copies of a user's shopping cart (SKU, description and,
// optionally, quantity per line), kept in jos_kzo_quicklists and
// jos_kzo_quicklists_items. A list is permanent ('Y') or one-time ('N'); a
// one-time list is deleted once it has been put into the cart. The data
// module's dbQuickLists (the user's lists, by description) and its detail
// dbQuickListItems (the current list's items) are shared by the shop screen,
// the quick-list screen and the save/move dialog, so the current list of
// one is the current list of the others.
//
// How the shop screen (TfrmShoppingCart) uses this unit:
//
//   QuickListSelect          a lookup over data.dbQuickLists: key "id",
//                            shows "description", sorted by text.
//   QuickListSelectPropertiesChange (the chosen id, -1 / invalid when cleared):
//       switch (loadQuickList(data, session.userId(), id, session.region())) {
//       case QuickListChoice::Empty:
//           ShowMessageDialog(this, QuickListText::Empty);   // buttons keep their state
//           return;
//       case QuickListChoice::Loaded:
//           CalculateQuantities(false);                      // cards and total
//           break;
//       case QuickListChoice::NotFound:
//           break;
//       }
//       show btnQuickListClear, hide btnMovetoQuicklist;
//     loadQuickList writes the quantities of the list's items that have a
//     card into userselection, installs the list's card query
//     (shop::quickListCardSql) in dbCartSelection and opens it; the items
//     without a card in the region are handed back to be named.
//   QuickListSelectEnter, btnQuickListsClick: the question
//       QuickListText::QuantitiesLost (focus on "&Yes"); "View Quicklists"
//       then asks the session for "Quicklists1" (the screen TfrmQuickLists).
//   btnMovetoQuicklistClick ("Save to Quicklist"):
//       ShowMoveToQuickListDialog(this, data, session.userId());
//     It shows QuickListText::NothingInCart itself for an empty cart, runs the
//     save/move dialog and writes the list (and, for a move, empties the
//     cart and refreshes dbShoppingCart). Returns the dialog's result.
//   AddToShoppingCart, while a list is chosen: run the merge, the deletion
//   of a one-time list and the reset of the selection in one transaction:
//       {
//           kzo::db::Transaction tx(*data.MyConnection);
//           ... merge the cards into jos_kzo_shoppingcart ...
//           deleteOneTimeQuickList(data, listId);   // joins tx; nothing for a permanent list
//           data.MySQLZeroSelection->execute();
//           tx.commit();
//       }
//       refreshQuickLists(data, session.userId());  // also after a failure
//     (catch kzo::db::DbError around the block, refresh the datasets the
//     merge wrote through, and show e.message().)
//
// Every function here throws kzo::db::DbError with the server's message on
// a database failure; a write of several statements then leaves nothing
// behind (one transaction) and the quick-list datasets are read again.

#include <QString>
#include <QStringList>
#include <QVariant>

class TMainData;
namespace kzo::db {
class Dataset;
} // namespace kzo::db

// The texts of the quick-list dialogs and questions.
namespace QuickListText {
inline const QString Empty = QStringLiteral("Quicklist is empty....");
inline const QString NothingInCart = QStringLiteral("There is nothing in the cart to move to a quicklist.");
inline const QString FillInDescription = QStringLiteral("Please fill in a description for the Quicklist first.");
inline const QString DescriptionExists =
    QStringLiteral("Description already exists, please use a different description.");
inline const QString QuantitiesLost = QStringLiteral("Quantities selected will be lost, continue ?");
inline const QString DeleteList = QStringLiteral("Are you sure you want to delete this Quicklist ?");
// "Are you sure you want to delete " + sku + " from this Quicklist ?"
QString deleteItem(const QString &sku);
// The items of a chosen list that have no card in the region, one a line
// after "These Quicklist items are not for sale in this region and are left out:".
QString withoutCard(const QStringList &items);
} // namespace QuickListText

// The results of the save/move dialog, as its buttons set them.
enum class QuickListSave : int {
    Move = 1,              // save with quantities and empty the cart
    Back = 2,              // nothing written
    WithoutQuantities = 4, // every item with quantity 0; cart kept
    WithQuantities = 6,    // cart kept
};

// Opens dbQuickLists for the account `user` and dbQuickListItems when closed.
void openQuickLists(TMainData &data, int user);
// Reads the lists and the current list's items again (the current list
// kept); opens them for `user` when closed.
void refreshQuickLists(TMainData &data, int user);

// The check of a typed description against the user's lists in `lists`:
// empty when it may be used, otherwise the message to show. The trimmed text
// must not be empty and must not equal (letter case counts) the stored
// description of a list other than `exceptId`.
QString quickListDescriptionProblem(const kzo::db::Dataset &lists, const QString &typed, const QVariant &exceptId = {});

// Saves the cart of the account `user` (the rows of dbShoppingCart, in order) as a
// new list with the description as typed; items get line 1, 2, ... and the
// cart quantities, or 0 for WithoutQuantities. Move also empties the cart.
// One transaction. Refuses a description in use (QuickListText::
// DescriptionExists, checked again in the database) by throwing DbError.
// Afterwards dbQuickLists stands on the new list, dbShoppingCart is refreshed
// (for a move) and on its first row. Returns the new list's id.
int saveCartToQuickList(TMainData &data, int user, const QString &description, bool permanent, QuickListSave mode);

enum class QuickListChoice {
    NotFound,
    Empty,
    Loaded
};
// The selector's choice: positions dbQuickLists on the list; for a list with
// items writes the quantity of each item that has a card into userselection
// (one statement; where a SKU is listed twice, its last line counts), then
// installs the list's cards in dbCartSelection (condition cleared, opened)
// and takes their quantities into data.typedQuantities.
// Quantities typed earlier for other SKUs stay. The items that have no card
// (not published in the region) go into `withoutCard` as "SKU description",
// in list order; their quantities are not written, so the total counts only
// what the add-to-cart can cart.
QuickListChoice loadQuickList(TMainData &data, int user, const QVariant &listId, int region,
                              QStringList *withoutCard = nullptr);

// Deletes a one-time list and its items ("DELETE FROM jos_kzo_quicklists_items
// where id = ..." and the list's row); a permanent or unknown list stays.
// Runs inside the caller's open transaction, or in one of its own. Reads no
// dataset again: call refreshQuickLists afterwards. Returns whether it deleted.
bool deleteOneTimeQuickList(TMainData &data, int listId);

// Deletes the current item of dbQuickListItems.
void deleteQuickListItem(TMainData &data);
// Deletes the current list of dbQuickLists with its items (one transaction)
// and reads the lists of `user` again.
void deleteQuickList(TMainData &data, int user);
// Writes a new description (as typed) into the current list. The name is not
// tested: an empty one, or one that another of the user's lists holds, is
// stored as well.
void renameQuickList(TMainData &data, const QString &description);
