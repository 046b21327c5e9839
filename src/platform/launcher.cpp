#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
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

void printerSetup(QWidget *owner)
{
    static QPrinter printer(QPrinter::HighResolution);
    QPageSetupDialog dlg(&printer, owner);
    dlg.exec();
}

} // namespace kzo
