#pragma once

// Tab and Shift+Tab in reading order: the focus moves among the controls the
// user sees, group by group: the controls of one layout (a column, a row, a
// grid, a box of fields) one after the other, the groups of a layout in the
// order the layout places them (left to right, top to bottom, a grid line by
// line); controls placed by hand go by their lines on screen. The controls
// inside a list or grid come right after the list itself. Only what is
// visible and enabled is reached, so a hidden or covered control never takes
// a key; a control in a scrolled area is scrolled into view. A date field
// first walks its own parts. In a grid cell being typed, Tab and Shift+Tab
// go on to the grid's next or previous cell that takes typing, line by line.

#include <QList>
#include <functional>

class QWidget;

namespace kzo {

// The part of the window that Tab goes round for the focused widget (a tab
// screen rather than its whole window); null: the whole window.
using TabScope = std::function<QWidget *(QWidget *focused)>;

// Takes Tab and Shift+Tab in every window of the application from now on.
// Installing again only replaces the scope.
void installReadingOrderTabs(TabScope scope = {});

// Where the places do not tell the order (controls placed by hand, fields
// below the buttons they feed): Tab takes these controls of `container`
// first, in this order, each with the controls inside it; the container's
// other controls follow in reading order.
void setTabOrderFirst(QWidget *container, const QList<QWidget *> &controls);

// Where a screen's action buttons stand among its fields: Tab takes these
// controls of `container` last, in this order, after its other controls.
void setTabOrderLast(QWidget *container, const QList<QWidget *> &controls);

// The controls that Tab visits in `root`, in their order.
QList<QWidget *> readingOrder(QWidget *root);

// Gives the focus of `root`'s window to the first control Tab visits in
// `root`; the focus stays where it is while `root` is hidden.
void focusFirstStop(QWidget *root);

// The same, unless the focus is already on a visible control in `root` (one
// the screen chose).
void focusFirstStopUnlessShown(QWidget *root);

} // namespace kzo
