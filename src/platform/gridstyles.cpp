/*
 * Turns the theme's grid styles into palettes and, for tables and trees, a proxy style owned by
 * each view. applyGridStyles sets the style font, then sends a PropertyGrid to styleVerticalGrid
 * and every other view to styleTable. A colour is taken only when its part bit is in `parts` and
 * the style has that colour; an invalid QColor means the palette keeps its own. Each chosen text
 * colour is passed through readableOn, or readableTextColor for the shared row text, against the
 * colour it lies on. Both the Active and Inactive groups are set, so the colours stay the same
 * when the window loses focus.
 */
#include "platform/gridstyles.h"

#include "platform/propertygrid.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>

namespace kzo {

namespace {

// The colour a style gives, or an invalid colour when the style gives none.
QColor styleColor(const GridStyle &s, int parts, int part)
{
    // Callers test isValid on the result to decide whether to touch the palette at all.
    return (parts & part) && s.hasColor ? toQColor(s.color) : QColor();
}

QColor styleTextColor(const GridStyle &s, int parts, int part, const QColor &fallback)
{
    // The fallback is returned when the part is not asked for or the style has no text colour, and
    // it is also handed to toQColor.
    return (parts & part) && s.hasTextColor ? toQColor(s.textColor, fallback) : fallback;
}

// The Disabled group is left as it is; only applyHeaderStyle sets that group as well.
void setBothGroups(QPalette &pal, QPalette::ColorRole role, const QColor &c)
{
    pal.setColor(QPalette::Active, role, c);
    pal.setColor(QPalette::Inactive, role, c);
}

// Paints the rows of one grid: even and odd rows and the selection in their
// style colours, each cell's text readable on what lies under it.
class RowStyle : public QProxyStyle
{
public:
    // An invalid colour here means no style colour for that case, and the row is left to the base
    // style.
    QColor even, odd, selection, selectionText;

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        if (pe == PE_PanelItemViewRow) {
            if (const auto *v = qstyleoption_cast<const QStyleOptionViewItem *>(opt)) {
                const QColor back = rowColor(*v);
                // With no valid row colour the row is painted by QProxyStyle as usual.
                if (back.isValid()) {
                    p->fillRect(v->rect, back);
                    return;
                }
            }
        }
        // The grid's edge as the program's style draws it (it keeps the edge
        // whole on a screen scaled by a fraction).
        if (pe == PE_Frame && QApplication::style() != this) {
            QApplication::style()->drawPrimitive(pe, opt, p, w);
            return;
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        if (ce == CE_ItemViewItem) {
            if (const auto *v = qstyleoption_cast<const QStyleOptionViewItem *>(opt)) {
                // The option is const, so the palette is changed on a copy.
                QStyleOptionViewItem o(*v);
                readable(o);
                QProxyStyle::drawControl(ce, &o, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }

private:
    // A selected row counts as selected here only when a selection colour is set; otherwise the
    // default highlight applies.
    bool selected(const QStyleOptionViewItem &v) const { return (v.state & State_Selected) && selection.isValid(); }

    QColor rowColor(const QStyleOptionViewItem &v) const
    {
        if (selected(v))
            return selection;
        // The view marks alternate rows with the Alternate feature because styleTable turns
        // alternating row colours on.
        return (v.features & QStyleOptionViewItem::Alternate) ? odd : even;
    }

    void readable(QStyleOptionViewItem &o) const
    {
        if (selected(o)) {
            setBothGroups(o.palette, QPalette::Highlight, selection);
            setBothGroups(o.palette, QPalette::HighlightedText, readableOn(selectionText, selection));
            return;
        }
        // A cell's own background brush takes precedence over the row colour; with neither, the
        // palette's Base is what the text must read on.
        QColor back = o.backgroundBrush.style() != Qt::NoBrush ? o.backgroundBrush.color() : rowColor(o);
        if (!back.isValid())
            back = o.palette.color(QPalette::Base);
        // The text is made readable in each group separately, from that group's current text
        // colour.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            o.palette.setColor(group, QPalette::Text, readableOn(o.palette.color(group, QPalette::Text), back));
    }
};

void styleTable(QAbstractItemView *view, int parts, const TTheme &t)
{
    QPalette pal = view->palette();
    const QColor even = styleColor(t.Even, parts, StyleEven);
    const QColor odd = styleColor(t.Odd, parts, StyleOdd);
    const QColor background = styleColor(t.BackGround, parts, StyleBackGround);
    const QColor selection = styleColor(t.Selectie, parts, StyleSelectie);

    // Odd and Even share their text colour: it has to read on both.
    const GridStyle &rowText = t.Odd.hasTextColor ? t.Odd : t.Even;
    // The Odd text colour is used when set, else the Even one, and the palette's text is the
    // fallback.
    QColor text = styleTextColor(rowText, parts, StyleOdd | StyleEven, pal.color(QPalette::Text));
    // The shared text colour must read on both row colours; a missing row colour counts as Base.
    text = readableTextColor(text, even.isValid() ? even : pal.color(QPalette::Base),
                             odd.isValid() ? odd : pal.color(QPalette::Base));
    setBothGroups(pal, QPalette::Text, text);
    if (background.isValid())
        setBothGroups(pal, QPalette::Base, background);
    if (odd.isValid())
        setBothGroups(pal, QPalette::AlternateBase, odd);
    QColor selectionText = styleTextColor(t.Selectie, parts, StyleSelectie, pal.color(QPalette::HighlightedText));
    if (selection.isValid()) {
        selectionText = readableOn(selectionText, selection);
        setBothGroups(pal, QPalette::Highlight, selection);
        setBothGroups(pal, QPalette::HighlightedText, selectionText);
    }
    view->setPalette(pal);
    // This turns on the Alternate feature that RowStyle::rowColor reads for odd rows.
    view->setAlternatingRowColors(true);

    // One row painter per grid, replaced when the grid is styled again.
    auto *rows = new RowStyle;
    // Parenting to the view ties the row painter's lifetime to the view and marks it as this
    // function's own for the next restyle.
    rows->setParent(view);
    rows->even = even;
    rows->odd = odd;
    rows->selection = selection;
    rows->selectionText = selectionText;
    QStyle *previous = view->style();
    view->setStyle(rows);
    // Only a style parented to this view, an earlier RowStyle, is deleted, never a shared style;
    // deleteLater is used because it may still be in use this turn.
    if (previous && previous->parent() == view)
        previous->deleteLater();

    if (parts & StyleHeader) {
        if (auto *table = qobject_cast<QTableView *>(view)) {
            applyHeaderStyle(table->horizontalHeader(), t);
            // Row captions, where a grid shows them, are headers too.
            if (!table->verticalHeader()->isHidden())
                applyHeaderStyle(table->verticalHeader(), t);
        } else if (auto *tree = qobject_cast<QTreeView *>(view))
            applyHeaderStyle(tree->header(), t);
    }
}

void styleVerticalGrid(PropertyGrid *grid, int parts, const TTheme &t)
{
    QPalette pal = grid->palette();
    // The content of a vertical grid uses the Odd style only; Even is not read.
    const QColor content = styleColor(t.Odd, parts, StyleOdd);
    if (content.isValid()) {
        setBothGroups(pal, QPalette::Base, content);
        const QColor text = styleTextColor(t.Odd, parts, StyleOdd, pal.color(QPalette::Text));
        setBothGroups(pal, QPalette::Text, readableOn(text, content));
    }
    const QColor selection = styleColor(t.Selectie, parts, StyleSelectie);
    if (selection.isValid()) {
        setBothGroups(pal, QPalette::Highlight, selection);
        setBothGroups(pal, QPalette::HighlightedText,
                      readableOn(styleTextColor(t.Selectie, parts, StyleSelectie, Qt::white), selection));
    }
    grid->setPalette(pal);
    const QColor header = styleColor(t.Header, parts, StyleHeader);
    // The caption colours change only when the Header style has a colour of its own.
    if (header.isValid())
        grid->setCaptionColors(
            header, readableOn(styleTextColor(t.Header, parts, StyleHeader, pal.color(QPalette::Text)), header));
}

} // namespace

void applyHeaderStyle(QWidget *bar, const TTheme &t)
{
    if (!bar)
        return;
    // The style font is applied even when the Header style has no colour.
    setFontFamily(bar, t.ShopFont);
    if (!t.Header.hasColor)
        return;
    const QColor back = toQColor(t.Header.color);
    QPalette pal = bar->palette();
    // With no header text colour, the bar's own ButtonText is made readable on the header colour.
    const QColor text =
        readableOn(t.Header.hasTextColor ? toQColor(t.Header.textColor) : pal.color(QPalette::ButtonText), back);
    // The Disabled group is set too, so a disabled bar keeps the header colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Button, back);
        pal.setColor(group, QPalette::ButtonText, text);
    }
    bar->setPalette(pal);
}

void applyGridStyles(QAbstractItemView *view, int parts, const TTheme &t)
{
    if (!view)
        return;
    // The style font is set before the view is sent to either styler.
    setFontFamily(view, t.ShopFont);
    if (auto *grid = qobject_cast<PropertyGrid *>(view))
        styleVerticalGrid(grid, parts, t);
    else
        styleTable(view, parts, t);
}

} // namespace kzo
