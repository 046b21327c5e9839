/*
 * Opens a path or address through the desktop, unless answers::ask yields a value, which is then
 * returned. An existing file goes as its absolute file URL, and any other text as a typed address.
 */
#include "platform/launcher.h"

#include "platform/answers.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kzo {

bool openDocument(const QString &pathOrUrl)
{
    if (const std::optional<QVariant> answer = answers::ask({answers::OpenDocument, pathOrUrl}))
        return answer->toBool();
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath())
                                                  : QUrl::fromUserInput(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

} // namespace kzo
