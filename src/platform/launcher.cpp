#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kzo {

namespace {
LauncherHook g_hook;
}

void setLauncherHook(LauncherHook hook)
{
    g_hook = std::move(hook);
}

bool openDocument(const QString &pathOrUrl)
{
    if (g_hook)
        return g_hook(pathOrUrl);
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath())
                                                  : QUrl::fromUserInput(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

} // namespace kzo
