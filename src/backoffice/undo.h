#pragma once

// Taking back what a failed transaction could not: tables that ignore
// transactions (MyISAM, as many shop databases have) keep every statement
// through a rollback, so the writes of several statements are ordered so
// that each can be taken back by a statement of its own.

#include <QStringList>

namespace kzo::db {
class Connection;
}

namespace backoffice {

// Whether the rollback that just ran left writes in place (the server's
// warning 1196).
bool rollbackKeptWrites(kzo::db::Connection &c);

// Runs the statements that take back the writes that ran, the last write's
// first; a statement that fails is passed over (the original failure is the
// one to report).
void undoWrites(kzo::db::Connection &c, const QStringList &undoOfEachWrite);

} // namespace backoffice
