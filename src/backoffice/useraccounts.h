#pragma once

// The rules of the user administration, without widgets: roles and the
// shop group they imply, the region comma lists, blocking, new accounts,
// the sender ('BT') address and the search condition. The users screen
// (TfrmUsers) reads its widgets, calls these and shows the outcome.
// Every function that touches the database throws kzo::db::DbError with the
// server's message.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TMainData;
namespace kzo::db {
class Connection;
class Dataset;
class Query;
} // namespace kzo::db

namespace useraccounts {

// The eight roles (jos_users.function), in the order the role list shows them.
const QStringList &roles();
// Whether the role may block, add, change roles and home regions.
bool administers(const QString &role);
// Whether an account of this role is one that only "Shop Administrator" and
// "QOR Management" may rename, re-address or give a password:
// "Shop Administrator", "QOR Management" and "QOR Employee".
bool guardedAccount(const QString &role);
// Why the logged-in role may not change the log-in name, e-mail or password
// of an account of `accountRole`, or an empty text when it may.
QString accountChangeRefusal(const QString &loggedInRole, const QString &accountRole);
// The shop group (usertype) a role implies; `current` for "Limited Shopper"
// and for a text that is no role.
QString userTypeFor(const QString &role, const QString &current);

// A region of the users screen's lists.
struct Region
{
    int id = 0;
    QString name;
    int number = 0; // country_nummer
};
// Every region of the shop, by country_nummer (a statement of its own:
// the shared region list may be narrowed to the selected region). The
// statement's result is taken from the connection's held reads where
// regionsStatement() was read ahead with others.
QString regionsStatement();
QList<Region> allRegions(kzo::db::Connection &c);

// A stored comma list as the screen reads it: NULL counts as "0" (none).
QString storedList(const QVariant &value);
// Whether the comma list names the region.
bool listHas(const QString &list, int region);

// One row of the region ticks.
struct Tick
{
    int region = 0;
    bool shop = false; // may shop there (more_country)
    bool view = false; // may only view there (view_country)
};
// The ticks of `regions` for a user's two lists.
QList<Tick> ticksFor(const QList<Region> &regions, const QVariant &moreCountry, const QVariant &viewCountry);
// A tick changed by the user: the two ticks of a row exclude each other.
void setTick(Tick &tick, bool shopColumn, bool ticked);
// The comma list after a change of ticks: the ids of `old` that no tick row
// shows stay as they were, then the ticked ids in the order of the rows;
// an empty list is "0".
QString listAfter(const QString &old, const QList<Tick> &ticks, bool shopColumn);
// Writes both lists into the current row of `users` and posts it.
void writeLists(kzo::db::Dataset &users, const QList<Tick> &ticks);

// The block value after a click: "0" becomes "1", anything else "0".
QString toggledBlock(const QString &block);
// Blocks or unblocks the current user of `users` (posted).
void toggleBlock(kzo::db::Dataset &users);
// Sets the role of the current user of `users` and the shop group it implies (one post).
void setRole(kzo::db::Dataset &users, const QString &role);

// The search condition of the users list: name, username or e-mail like
// % text %, every text through the quoting helper; empty for a blank text.
QString searchCondition(const kzo::db::Connection &c, const QString &typed);

// The captions the users screen shows jos_users' columns by (refusals and
// conflicts name them).
QHash<QString, QString> userCaptions(bool qorshop);
// The sender address grid's rows: caption and jos_vm_user_info column.
const QList<QPair<QString, QString>> &senderAddressRows();

// Why account `id` cannot be given the log-in name `name`, or an empty text
// when it can: it is empty or begins or ends with a blank, or another account
// has it, compared exactly as the log-in compares names (letter case and
// blanks count).
QString userNameRefusal(kzo::db::Connection &c, int id, const QString &name);

// The first of "Loginname", "Loginname2", "Loginname3", ... that no account
// has (compared exactly, letter case included, as the log-in compares).
QString freeUserName(kzo::db::Connection &c, const QString &base);
// Appends and posts a new account to dbUsers (its condition cleared): full
// name "Full Username", a free log-in name, role "Shopper", group
// "Registered", not blocked, no further regions, home region `region`, no
// password yet. dbUsers then stands on it; returns its id.
int addUser(TMainData &data, int region);

// Makes the user's sender ('BT') address when it has none ("-default-", the
// user's e-mail, a fresh id), in one statement that writes nothing when one
// exists, and reads dbAddressFrom for the user, in one exchange (for 0: no
// address, and nothing sent).
void showSenderAddress(TMainData &data, int userId);

} // namespace useraccounts
