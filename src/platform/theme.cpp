#include "platform/theme.h"

#include "platform/themedwidgets.h"

#include <QGuiApplication>
#include <QPalette>

namespace kzo {

namespace {

// System colour constants: the high byte is $FF, the low byte the index of
// the system colour. The palette gives their look here.
QColor systemColor(quint32 index, const QPalette &pal)
{
    switch (index) {
    case 0x05: return pal.color(QPalette::Window);          // clWindow
    case 0x08: return pal.color(QPalette::WindowText);      // clWindowText
    case 0x0D: return pal.color(QPalette::Highlight);       // clHighlight
    case 0x0E: return pal.color(QPalette::HighlightedText); // clHighlightText
    case 0x0F: return pal.color(QPalette::Button);          // clBtnFace
    case 0x10: return pal.color(QPalette::Mid);             // clBtnShadow
    case 0x12: return pal.color(QPalette::ButtonText);      // clBtnText
    case 0x14: return pal.color(QPalette::Light);           // clBtnHighlight
    case 0x15: return pal.color(QPalette::Shadow);          // cl3DDkShadow
    case 0x16: return pal.color(QPalette::Light);           // cl3DLight
    default: return pal.color(QPalette::Window);
    }
}

TTheme &current()
{
    static TTheme t;
    return t;
}

// The selection of every list, pop-up list and calendar that is no themed
// grid of its own takes the style Selectie, with text that reads on it.
void applySelectionColours(const TTheme &t)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    static const QPalette system = QGuiApplication::palette();
    QPalette pal = QGuiApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor back = system.color(group, QPalette::Highlight);
        QColor text = system.color(group, QPalette::HighlightedText);
        if (t.Selectie.hasColor) {
            back = toQColor(t.Selectie.color, back);
            if (t.Selectie.hasTextColor)
                text = toQColor(t.Selectie.textColor, text);
        }
        pal.setColor(group, QPalette::Highlight, back);
        pal.setColor(group, QPalette::HighlightedText, readableOn(text, back));
    }
    QGuiApplication::setPalette(pal);
}

} // namespace

QColor toQColor(ColorValue value, const QColor &fallback)
{
    if (value == clDefault)
        return fallback.isValid() ? fallback : QGuiApplication::palette().color(QPalette::Button);
    if ((value & 0xFF000000u) == 0xFF000000u)
        return systemColor(value & 0xFFu, QGuiApplication::palette());
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

const TTheme &theme()
{
    return current();
}

void setTheme(const TTheme &t)
{
    current() = t;
    applySelectionColours(t);
}

} // namespace kzo
