#pragma once

// Tab and Shift+Tab in reading order: the focus moves among the controls the
// user sees, line by line from the top, each line from left to right, the
// controls inside a list or grid right after the list itself. Only what is
// visible and enabled is reached, so a hidden or covered control never takes
// a key. A date field first walks its own parts, and a property grid keeps
// its own round of its lines.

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

// The controls that Tab visits in `root`, in their order.
QList<QWidget *> readingOrder(QWidget *root);

} // namespace kzo
