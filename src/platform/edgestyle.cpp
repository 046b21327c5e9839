#include "platform/edgestyle.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

#include <cmath>

namespace kzo {

namespace {

// A text box on a screen whose scale is not a whole number. Grids and lists
// keep the style's edge: their columns are often sized to fill them exactly,
// and a wider margin would cost them a scroll bar.
bool boxScaledByFraction(const QWidget *widget)
{
    if (!qobject_cast<const QPlainTextEdit *>(widget) && !qobject_cast<const QTextEdit *>(widget))
        return false;
    const qreal ratio = widget->devicePixelRatioF();
    return std::abs(ratio - std::round(ratio)) > 0.01;
}

} // namespace

int EdgeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Two pixels: the edge, and a margin in the box's colour that takes what
    // the inside's rounding to device pixels spills over.
    if (metric == PM_DefaultFrameWidth && boxScaledByFraction(widget))
        return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void EdgeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    if (element != PE_Frame || !boxScaledByFraction(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Filled bands rather than lines: a band of one pixel covers at least one
    // whole device pixel wherever it lies.
    const QRectF r(option->rect);
    painter->fillRect(r.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Base));
    const QColor edge = option->palette.color(QPalette::Window).darker(140);
    painter->fillRect(QRectF(r.left(), r.top(), r.width(), 1), edge);
    painter->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), edge);
    painter->fillRect(QRectF(r.left(), r.top(), 1, r.height()), edge);
    painter->fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), edge);
}

void installEdgeStyle()
{
    QApplication::setStyle(new EdgeStyle);
}

} // namespace kzo
