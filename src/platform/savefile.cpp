/*
 * Offers the program's save and open file dialogs; answers::ask is asked first each time, and when
 * it answers, its value is the path and no dialog is shown.
 */
#include "platform/savefile.h"

#include "platform/answers.h"

#include <QFileDialog>

namespace kzo {

QString askSaveFile(QWidget *owner, const QString &proposedName, const QStringList &nameFilters,
                    const QString &defaultSuffix)
{
    // Asked with the proposed name; an answer is returned as the path.
    if (const std::optional<QVariant> answer = answers::ask({answers::SaveFile, proposedName}))
        return answer->toString();
    QFileDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    dlg.setNameFilters(nameFilters);
    dlg.selectFile(proposedName);
    // A cancel, or an accepted dialog with no selected file, gives an empty path.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString askOpenFile(QWidget *owner, const QString &caption, const QString &nameFilter)
{
    // Here the question is keyed by the dialog's caption.
    if (const std::optional<QVariant> answer = answers::ask({answers::OpenFile, caption}))
        return answer->toString();
    return QFileDialog::getOpenFileName(owner, caption, QString(), nameFilter);
}

} // namespace kzo
