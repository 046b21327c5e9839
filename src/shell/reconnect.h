#pragma once

// The session state that goes with a connection and is built again after a
// lost connection was opened anew: the connection's own userselection table
// (with the quantities typed in the shop), and every open dataset of the data
// module. No widgets: the main window calls it and then lets each open screen
// fill its own lists (TfrmKZOFrame::ConnectionRestored).

#include <QHash>
#include <QString>
#include <QStringList>

class TMainData;
namespace kzo::db {
class Connection;
}

namespace reconnect {

// One statement that gives each SKU of the new userselection table its typed
// quantity (SKUs no longer offered are left out).
QString quantitiesStatement(const kzo::db::Connection &conn, const QHash<QString, qint64> &quantities);

// Creates and fills the userselection table of the new session with the
// typed quantities the program holds (data.typedQuantities) and runs
// `screenStatements` after it (what the open screens put back), then reads
// every open dataset of the data module again.
// Sends the table's statements as one exchange and the datasets' reads as
// another. Returns the messages of what failed; empty when all was restored.
QStringList restoreSession(TMainData &data, const QStringList &screenStatements);

} // namespace reconnect
