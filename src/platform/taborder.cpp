#include "platform/taborder.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace kzo {

namespace {

// Controls whose tops differ by less than this stand on one line.
constexpr int kLineTolerance = 10;

bool takesTab(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() && w->isEnabled();
}

// `items` in reading order by their rectangles `rectOf`.
template <typename T, typename Rect> void sortByLines(QList<T> &items, Rect rectOf)
{
    std::stable_sort(items.begin(), items.end(), [&](T a, T b) { return rectOf(a).top() < rectOf(b).top(); });
    // Lines: each begins with the highest item left; those starting
    // within the tolerance below it join it. Then left to right.
    QList<T> out;
    int i = 0;
    while (i < items.size()) {
        const int lineTop = rectOf(items.at(i)).top();
        int j = i;
        while (j < items.size() && rectOf(items.at(j)).top() < lineTop + kLineTolerance)
            ++j;
        QList<T> line = items.mid(i, j - i);
        std::stable_sort(line.begin(), line.end(), [&](T a, T b) { return rectOf(a).left() < rectOf(b).left(); });
        out << line;
        i = j;
    }
    items = out;
}

// `widgets` in reading order by their rectangles in `root`.
void sortByLines(QList<QWidget *> &widgets, const QWidget *root)
{
    sortByLines(widgets, [root](const QWidget *w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); });
}

// The controls that setTabOrderFirst and setTabOrderLast put first and last
// in a widget, kept by the widget.
class PlacedControls : public QObject
{
public:
    explicit PlacedControls(QWidget *container) : QObject(container) { setObjectName(QStringLiteral("kzoTabPlaced")); }
    QList<QPointer<QWidget>> first;
    QList<QPointer<QWidget>> last;
    static PlacedControls *of(const QWidget *container)
    {
        return container->findChild<PlacedControls *>(QStringLiteral("kzoTabPlaced"), Qt::FindDirectChildrenOnly);
    }
    static PlacedControls *made(QWidget *container)
    {
        PlacedControls *placed = of(container);
        return placed ? placed : new PlacedControls(container);
    }
};

// The order of the controls of a window: each group (a layout, or a widget
// holding controls) whole before the next, the groups of a layout in the
// layout's own order, which is how it places them: a row from the left, a
// column from the top, a grid line by line. Widgets placed by hand, outside
// any layout, go by their lines on screen. A list or grid is followed by the
// controls inside it, by their lines.
struct GroupWalk
{
    const QWidget *root;
    const QSet<QWidget *> &takers;
    const QSet<QWidget *> &holders;
    QList<QWidget *> &order;
    QSet<QWidget *> visited;
    QSet<QWidget *> held; // controls placed last, passed over until their container's end

    void visit(QWidget *w)
    {
        if (visited.contains(w) || held.contains(w))
            return;
        visited.insert(w);
        if (takers.contains(w))
            order << w;
        if (qobject_cast<QAbstractItemView *>(w)) {
            QList<QWidget *> inside;
            for (QWidget *t : std::as_const(takers))
                if (t != w && w->isAncestorOf(t))
                    inside << t;
            sortByLines(inside, root);
            order << inside;
            return;
        }
        visitInside(w);
    }

    void visitInside(QWidget *w)
    {
        const PlacedControls *placed = PlacedControls::of(w);
        QList<QWidget *> last;
        if (placed) {
            for (QWidget *control : placed->first)
                if (control && holders.contains(control))
                    visit(control);
            for (QWidget *control : placed->last)
                if (control && holders.contains(control) && !held.contains(control))
                    last << control;
            for (QWidget *control : std::as_const(last))
                held.insert(control);
        }
        QSet<QWidget *> laidOut;
        if (QLayout *layout = w->layout())
            visitLayout(layout, laidOut);
        QList<QWidget *> loose;
        for (QObject *o : w->children()) {
            auto *child = qobject_cast<QWidget *>(o);
            if (child && holders.contains(child) && !laidOut.contains(child))
                loose << child;
        }
        sortByLines(loose, root);
        for (QWidget *child : std::as_const(loose))
            visit(child);
        for (QWidget *control : std::as_const(last)) {
            held.remove(control);
            visit(control);
        }
    }

    void visitLayout(QLayout *layout, QSet<QWidget *> &laidOut)
    {
        for (QLayoutItem *item : itemsInOrder(layout)) {
            if (QWidget *child = item->widget()) {
                laidOut.insert(child);
                if (holders.contains(child))
                    visit(child);
            } else if (QLayout *inner = item->layout()) {
                visitLayout(inner, laidOut);
            }
        }
    }

    // The items of a layout as it places them.
    QList<QLayoutItem *> itemsInOrder(QLayout *layout) const
    {
        QList<QLayoutItem *> items;
        for (int i = 0; i < layout->count(); ++i)
            items << layout->itemAt(i);
        if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
            if (box->direction() == QBoxLayout::BottomToTop || box->direction() == QBoxLayout::RightToLeft)
                std::reverse(items.begin(), items.end());
        } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            const auto cell = [grid](QLayoutItem *item) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
                return std::pair(row, column);
            };
            std::stable_sort(items.begin(), items.end(),
                             [&](QLayoutItem *a, QLayoutItem *b) { return cell(a) < cell(b); });
        } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            const auto cell = [form](QLayoutItem *item) {
                int row = 0;
                QFormLayout::ItemRole role = QFormLayout::LabelRole;
                form->getItemPosition(form->indexOf(item), &row, &role);
                return std::pair(row, int(role));
            };
            std::stable_sort(items.begin(), items.end(),
                             [&](QLayoutItem *a, QLayoutItem *b) { return cell(a) < cell(b); });
        } else {
            sortByLines(items, [](QLayoutItem *item) { return item->geometry(); });
        }
        return items;
    }
};

// A date field moves between its parts before it lets Tab go on.
bool dateFieldTakesTab(const QWidget *w, bool forward)
{
    const auto *date = qobject_cast<const QDateTimeEdit *>(w);
    if (!date)
        return false;
    if (!date->specialValueText().isEmpty() && date->dateTime() == date->minimumDateTime())
        return false; // blank: no parts to walk
    const int section = date->currentSectionIndex();
    return forward ? section < date->sectionCount() - 1 : section > 0;
}

// What a view keeps to itself: whether an editor is open for typing, and
// ending that editor as Enter does (its typing stored, the editor closed).
struct ViewInside : QAbstractItemView
{
    static bool typing(const QAbstractItemView *v) { return (v->*(&ViewInside::state))() == EditingState; }
    static void store(QAbstractItemView *v, QWidget *editor) { (v->*(&ViewInside::commitData))(editor); }
    static void close(QAbstractItemView *v, QWidget *editor)
    {
        (v->*(&ViewInside::closeEditor))(editor, QAbstractItemDelegate::NoHint);
    }
};

// The grid in whose current cell `w` is the editor opened for typing (not a
// control placed in a cell for good); null: none.
QAbstractItemView *typingInCell(const QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(p);
        if (!view)
            continue;
        if (!ViewInside::typing(view) || !view->viewport()->isAncestorOf(w))
            return nullptr;
        QWidget *editor = view->indexWidget(view->currentIndex());
        while (editor && editor->focusProxy())
            editor = editor->focusProxy();
        return editor == w ? view : nullptr;
    }
    return nullptr;
}

// The cell of `table` after the one at `row` and `column` (before it, going
// back) that takes typing, line by line; an invalid index: none before the
// grid's end (its start). Never round from the last line to the first: the
// keys that follow would overwrite a line the user did not mean.
QModelIndex nextTypingCell(const QTableView *table, int row, int column, bool forward)
{
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    const int rows = model->rowCount();
    const int columns = header->count();
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return {};
    int visual = header->visualIndex(column);
    for (int step = 0; step < rows * columns; ++step) {
        visual += forward ? 1 : -1;
        if (visual >= columns || visual < 0) {
            visual = forward ? 0 : columns - 1;
            row += forward ? 1 : -1;
            if (row < 0 || row >= rows)
                return {};
        }
        const int at = header->logicalIndex(visual);
        if (table->isRowHidden(row) || table->isColumnHidden(at))
            continue;
        const QModelIndex cell = model->index(row, at);
        if (cell.flags() & Qt::ItemIsEditable)
            return cell;
    }
    return {};
}

// Tab in a cell being typed: the typing goes into the cell as Enter puts it
// there, then the next cell that takes typing opens, so that the keys that
// follow go on in the grid, never to a control outside it or to a cell that
// would only search with them. False, with the typing stored: no such cell
// before the grid's end (start), the Tab leaves the grid as from the grid.
bool moveTypingOn(QTableView *table, bool forward)
{
    // Storing the typing may read the rows again: the cell is kept by its place.
    const QModelIndex cell = table->currentIndex();
    const int row = cell.row();
    const int column = cell.column();
    QWidget *editor = table->indexWidget(cell);
    ViewInside::store(table, editor);
    if (table->indexWidget(table->model()->index(row, column)) == editor) // not dropped by a new read
        ViewInside::close(table, editor);
    const QModelIndex next = nextTypingCell(table, row, column, forward);
    if (!table->isAncestorOf(QApplication::focusWidget()) && table->isVisible())
        table->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (!next.isValid())
        return false;
    table->setCurrentIndex(next);
    if (table->currentIndex() == next)
        table->edit(next);
    return true;
}

class ReadingOrderTabs : public QObject
{
public:
    explicit ReadingOrderTabs(QObject *parent) : QObject(parent) { }
    TabScope scope;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // With nothing focused the window, or the hidden control that last
        // had the focus, hears the key: Tab then starts at the first control.
        QWidget *focused = QApplication::focusWidget();
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || QApplication::activePopupWidget())
            return false;
        if (focused ? target != focused : !(target->isWindow() || !target->isVisible()))
            return false;
        if (!focused)
            focused = target;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (dateFieldTakesTab(focused, forward))
            return false;
        if (QAbstractItemView *view = typingInCell(focused)) {
            auto *table = qobject_cast<QTableView *>(view);
            if (!table || table->rootIndex().isValid())
                return false; // the view moves on by itself
            if (moveTypingOn(table, forward))
                return true;
            focused = table;
        }
        QWidget *root = scope ? scope(focused) : nullptr;
        if (!root || (!root->isAncestorOf(focused) && focused->isVisible()))
            root = focused->window();
        const QList<QWidget *> order = readingOrder(root);
        const int n = int(order.size());
        int at = int(order.indexOf(focused));
        if (at < 0 && (focused->isWindow() || !focused->isVisible()) && n > 0)
            at = forward ? n - 1 : 0; // from nowhere: the first or the last control
        if (at < 0)
            return false; // a control that Tab does not visit: the toolkit's own order
        QWidget *next = order.at(((forward ? at + 1 : at - 1) % n + n) % n);
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // A control in a scrolled area is brought into view.
        for (QWidget *p = next->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(next);
        return true;
    }
};

ReadingOrderTabs *g_tabs = nullptr;

} // namespace

QList<QWidget *> readingOrder(QWidget *root)
{
    QSet<QWidget *> takers;
    QSet<QWidget *> holders; // the takers and every widget they lie in, below `root`
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!takesTab(w) || w->window() != root->window())
            continue;
        takers.insert(w);
        for (QWidget *p = w; p && p != root && !holders.contains(p); p = p->parentWidget())
            holders.insert(p);
    }
    QList<QWidget *> order;
    GroupWalk{root, takers, holders, order, {}, {}}.visitInside(root);
    return order;
}

void focusFirstStop(QWidget *root)
{
    if (!root || !root->isVisible())
        return;
    const QList<QWidget *> order = readingOrder(root);
    if (!order.isEmpty())
        order.first()->setFocus(Qt::OtherFocusReason);
}

void focusFirstStopUnlessShown(QWidget *root)
{
    const QWidget *focused = root ? root->window()->focusWidget() : nullptr;
    if (!focused || !focused->isVisible() || !root->isAncestorOf(focused))
        focusFirstStop(root);
}

void setTabOrderFirst(QWidget *container, const QList<QWidget *> &controls)
{
    PlacedControls *placed = PlacedControls::made(container);
    placed->first.clear();
    for (QWidget *control : controls)
        placed->first << control;
}

void setTabOrderLast(QWidget *container, const QList<QWidget *> &controls)
{
    PlacedControls *placed = PlacedControls::made(container);
    placed->last.clear();
    for (QWidget *control : controls)
        placed->last << control;
}

void installReadingOrderTabs(TabScope scope)
{
    if (!g_tabs) {
        g_tabs = new ReadingOrderTabs(qApp);
        qApp->installEventFilter(g_tabs);
    }
    g_tabs->scope = std::move(scope);
}

} // namespace kzo
