/*
 * Shows a text in an icon-less platform box, unless answers::ask yields a value first.
 */
#include "platform/plainmessage.h"

#include "platform/answers.h"

#include <QMessageBox>

namespace kzo {

void plainMessage(QWidget *parent, const QString &text)
{
    if (answers::ask({answers::PlainMessage, text}))
        return;
    QMessageBox box(QMessageBox::NoIcon, QString(), withLineBreaks(text), QMessageBox::Ok, parent);
    box.exec();
}

QString withLineBreaks(const QString &text)
{
    QString shown = text;
    // Pairs are replaced before single CRs, so "a\r\nb" gives one break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace kzo
