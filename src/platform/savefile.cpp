#include "platform/savefile.h"

#include <QFileDialog>

namespace kzo {

namespace {
SaveFileHook g_hook;
}

void setSaveFileHook(SaveFileHook hook)
{
    g_hook = std::move(hook);
}

QString askSaveFile(QWidget *owner, const QString &proposedName, const QStringList &nameFilters,
                    const QString &defaultSuffix)
{
    if (g_hook)
        return g_hook(proposedName);
    QFileDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    dlg.setNameFilters(nameFilters);
    dlg.selectFile(proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

} // namespace kzo
