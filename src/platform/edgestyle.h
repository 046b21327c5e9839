#pragma once

#include <QProxyStyle>

namespace kzo {

// The program's style: the platform's own, except the edge of text boxes,
// grids, trees and lists. On a screen scaled by a fraction (150 %) the
// style's edge of one pixel falls between device pixels, so that it fades and
// the inside covers its right and bottom side; there the whole edge is drawn
// on device pixels. A text box keeps a wider margin for it; a grid keeps the
// width it has, as its columns may be sized to fill it.
class EdgeStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};

// Makes EdgeStyle the style of every widget of the program from now on.
void installEdgeStyle();

} // namespace kzo
