#pragma once

// The customer details (per-region parameter rows of jos_kzo_parameters and
// the region rows of jos_country), without widgets. The customer screen
// (TfrmCustomer) shows a region list and the parameter row of the focused
// region; it edits a parameter dataset of its own, never the shared
// dbParameters, which the rest of the program reads as the selected
// region's row and which is read again after every save.
// Every function that touches the database throws kzo::db::DbError.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/gridfield.h"

class TMainData;
namespace kzo::db {
class Connection;
class Dataset;
class Query;
} // namespace kzo::db

namespace customerdetails {

// The rows of the parameter grid, in order.
const QList<kzo::GridField> &parameterRows();

inline const QString AddQuestion = QStringLiteral("Are you sure you want to create a new Customer ?");
inline const QString CustomerAdded = QStringLiteral("Nieuwe Klant is aangemaakt");
inline const QString PictureUnreadable = QStringLiteral("The file could not be read as a picture.");

// The region list of the screen: the regions the main window's region list
// holds (its condition copied), by navitrans_region descending; `withIt`
// (reads the screen makes next) is read in the same exchange and held.
void openRegions(kzo::db::Query &regions, const kzo::db::Query &shared, const QStringList &withIt = {});

// The statement showRegion reads for the region (`parameters` set up for
// it, nothing read); empty while the row is being edited.
QString regionRowStatement(kzo::db::Query &parameters, int region);

// Why region `id` cannot be named `name`, or an empty text when it can:
// another region has that name, compared as the region lists tell names
// apart (without regard to letter case or blanks at either end).
QString regionNameRefusal(kzo::db::Connection &c, int id, const QString &name);

// Reads `parameters` ("SELECT * FROM jos_kzo_parameters WHERE ID = :id")
// for the region; a pending edit is saved first. Without a region (id 0 or
// less) it holds no row.
void showRegion(TMainData &data, kzo::db::Query &parameters, int region);

// Stores a pending edit of the parameter row and reads the shared
// dbParameters again (it stays on the row it stood on). Nothing pending
// does nothing. On an error the edit stays.
void save(TMainData &data, kzo::db::Query &parameters);

// A new customer for the operator's edition, in one transaction: a region
// "New Customer name" whose country_nummer is its own id, its first
// category "All Unspecified products" (list order 1) and its parameter row
// with klantNaam "New customer name". Where the tables keep no transaction,
// what a failure left is deleted again. Returns the new region's id.
int addCustomer(kzo::db::Connection &c);

} // namespace customerdetails
