#pragma once

#include <QString>

namespace kzo {

// Opens a document or web address with the desktop's launcher (the help
// manual, a carrier's tracking page). Returns whether the launcher took it.
bool openDocument(const QString &pathOrUrl);

} // namespace kzo
