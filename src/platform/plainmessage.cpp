#include "platform/plainmessage.h"

#include "platform/answers.h"

#include <QMessageBox>

namespace kzo {

void plainMessage(QWidget *parent, const QString &text)
{
    if (answers::ask({answers::PlainMessage, text}))
        return;
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, QString(), shown, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace kzo
