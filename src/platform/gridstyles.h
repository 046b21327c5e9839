#pragma once

#include "platform/theme.h"

class QAbstractItemView;
class QWidget;

namespace kzo {

// The main window's grid styles a grid takes.
enum GridStylePart {
    StyleEven = 0x1,        // even rows (the first, the third, ...)
    StyleOdd = 0x2,         // odd rows; the content of a vertical grid
    StyleHeader = 0x4,      // column headers and footers; the captions of a vertical grid
    StyleSelectie = 0x8,    // selected rows, focused or not
    StyleBackGround = 0x10, // the area below the rows
    StyleRows = StyleEven | StyleOdd | StyleHeader | StyleSelectie,
};

// Paints a grid with the theme's grid styles named in `parts`: row, header
// and selection colours, their text colours and the style font. Text on a
// style colour is drawn so it reads (readableOn). A table's header takes the
// Header style; a vertical grid (PropertyGrid) its captions and category lines.
void applyGridStyles(QAbstractItemView *view, int parts = StyleRows, const TTheme &t = theme());
// The Header style on a header or footer bar painted from the palette's
// button colours.
void applyHeaderStyle(QWidget *bar, const TTheme &t = theme());

} // namespace kzo
