#include "platform/widgethelpers.h"

#include "platform/themedwidgets.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace kzo {

QFont pixelFont(const QFont &base, int pixels, bool bold)
{
    QFont f(base);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void setFontFamily(QWidget *w, const QString &family)
{
    if (family.isEmpty())
        return;
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

GradientPanel *addPanel(QDialog *dialog)
{
    auto *panel = new GradientPanel(dialog);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

ThemedButton *namedButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new ThemedButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

void centreOver(QWidget *w, QWidget *over, bool orScreen)
{
    QRect area;
    if (over && over->window() != w)
        area = over->window()->frameGeometry();
    else if (QScreen *s = orScreen ? w->screen() : nullptr)
        area = s->availableGeometry();
    else
        return;
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

int runDialog(QDialog *dialog, DialogRunHook hook)
{
    if (hook)
        return hook(dialog);
    QPointer<QDialog> alive(dialog);
    const int result = dialog->exec();
    return alive ? result : QDialog::Rejected;
}

} // namespace kzo
