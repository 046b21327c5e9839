#include "platform/edgestyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

#include <cmath>

namespace kzo {

namespace {

bool scaledByFraction(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    return std::abs(ratio - std::round(ratio)) > 0.01;
}

bool isTextBox(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// A text box on a screen whose scale is not a whole number.
bool boxScaledByFraction(const QWidget *widget)
{
    return widget && isTextBox(widget) && scaledByFraction(widget);
}

// A framed grid, tree or list on such a screen. It keeps the style's edge
// width: its columns are often sized to fill it exactly, and a wider margin
// would cost it a scroll bar.
bool viewScaledByFraction(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
    return area && !isTextBox(area) && area->frameShape() != QFrame::NoFrame && scaledByFraction(area);
}

// The edge as filled bands rather than lines: a band of one pixel covers at
// least one whole device pixel wherever it lies.
void fillEdge(QPainter *painter, const QRectF &r, const QColor &edge)
{
    painter->fillRect(QRectF(r.left(), r.top(), r.width(), 1), edge);
    painter->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), edge);
    painter->fillRect(QRectF(r.left(), r.top(), 1, r.height()), edge);
    painter->fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), edge);
}

QColor edgeColor(const QStyleOption *option)
{
    return option->palette.color(QPalette::Window).darker(140);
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
    if (element == PE_Frame && boxScaledByFraction(widget)) {
        const QRectF r(option->rect);
        painter->fillRect(r.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Base));
        fillEdge(painter, r, edgeColor(option));
        return;
    }
    if (element == PE_Frame && viewScaledByFraction(widget)) {
        fillEdge(painter, QRectF(option->rect), edgeColor(option));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void installEdgeStyle()
{
    QApplication::setStyle(new EdgeStyle);
}

} // namespace kzo
