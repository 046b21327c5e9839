#pragma once

#include <QColor>
#include <QRect>

class QWidget;

namespace kzo {

// Keeps a top-level window inside `available` (a screen's available area):
// a window larger than the area is made as large as the area (its fixed or
// minimum size lowered where it must), and a window partly outside is moved
// in. The window frame, where there is one, counts.
void fitInto(QWidget *window, const QRect &available);
// The same for the available area of the screen the window is on.
void fitToScreen(QWidget *window);

// The edge drawn around windows that have no frame of their own.
QColor windowEdgeColor();
constexpr int WindowEdgeWidth = 1;

// Applies the window rules to every top-level window and dialog of the
// program from now on: each is fitted to its screen when it is shown and
// whenever it grows, and each frameless one and each dialog gets a visible edge.
void installWindowRules();

} // namespace kzo
