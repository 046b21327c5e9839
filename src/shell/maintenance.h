#pragma once

// The main window's work on the shop's data, without widgets: the repair of
// the contacts and the count of a user's stored cart lines.

#include <QString>

class TMainData;
namespace kzo::db {
class Connection;
}

namespace maintenance {

// Gives every product without a price row one of 0, then rebuilds the
// contacts from the users' names. Stands or falls as a whole: in one
// transaction, and where the tables keep what a failure left, the price rows
// added are deleted again by their ids. Returns the number of price rows
// added. Throws kzo::db::DbError, saying what a failure left.
int repopulateContacts(TMainData &data);

// The user's lines in the stored shopping cart.
int storedCartLines(kzo::db::Connection &conn, int userId);

} // namespace maintenance
