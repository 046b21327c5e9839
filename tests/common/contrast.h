#pragma once

// The contrast of text on its background as WCAG 2 defines it (1 to 21;
// 4.5 is the least for body text), for tests that check what a widget paints.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace testui {

inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether `painted` is `colour` as the style draws it (it shades sections
// and selections a little from top to bottom).
inline bool shadeOf(const QColor &painted, const QColor &colour, int tolerance = 24)
{
    return std::abs(painted.red() - colour.red()) <= tolerance
        && std::abs(painted.green() - colour.green()) <= tolerance
        && std::abs(painted.blue() - colour.blue()) <= tolerance;
}

// The colour the window paints at `w`'s top-left corner (what lies under a
// label that fills no background of its own), from a grab of the window.
inline QColor paintedUnder(QWidget *w)
{
    QWidget *top = w->window();
    const QImage image = top->grab().toImage();
    const QPoint p = w->mapTo(top, QPoint(1, 1));
    return image.pixelColor(p);
}

} // namespace testui
