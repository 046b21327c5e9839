#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kzo {

// The one save dialog of the program: every screen that writes a file the
// user names asks here. `proposedName` is the name put into the dialog (no
// folder), `nameFilters` its file-type entries, `defaultSuffix` the
// extension added to a name typed without one (empty: none added).
// Returns the chosen path, or an empty text when the user cancelled.
QString askSaveFile(QWidget *owner, const QString &proposedName, const QStringList &nameFilters,
                    const QString &defaultSuffix = {});

// The one open dialog of the program, for a file the user picks to load:
// `caption` is its title, `nameFilter` its file-type entries (";;" between
// them). Returns the chosen path, or an empty text when the user cancelled.
QString askOpenFile(QWidget *owner, const QString &caption, const QString &nameFilter);

} // namespace kzo
