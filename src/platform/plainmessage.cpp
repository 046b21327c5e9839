#include "platform/plainmessage.h"

#include <QMessageBox>

namespace kzo {

namespace {
PlainMessageHook g_hook;
}

void setPlainMessageHook(PlainMessageHook hook)
{
    g_hook = std::move(hook);
}

void plainMessage(QWidget *parent, const QString &text)
{
    if (g_hook) {
        g_hook(text);
        return;
    }
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, QString(), shown, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace kzo
