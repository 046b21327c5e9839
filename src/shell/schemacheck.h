#pragma once

#include <QStringList>

namespace kzo::db {
class Connection;
}

namespace schemacheck {

// The tables and columns of the shop database that the program reads or
// writes by name and that a shop of this family may lack (the program's own
// tables and columns are added to a shop by hand).
// Returns "table.column" for each missing column, "table" for a missing table.
QStringList missing(kzo::db::Connection &conn);

// The start-up's message for a schema that lacks them.
QString missingText(const QStringList &missing);

} // namespace schemacheck
