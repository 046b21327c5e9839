#include "platform/taborder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QHash>
#include <QKeyEvent>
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

// The list or grid that `w` lies in (the outermost below `root`), or `w`.
QWidget *anchorOf(QWidget *w, const QWidget *root)
{
    QWidget *anchor = w;
    for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p))
            anchor = p;
    return anchor;
}

// `widgets` in reading order by their rectangles in `root`.
void sortByLines(QList<QWidget *> &widgets, const QWidget *root)
{
    const auto rectOf = [root](const QWidget *w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); };
    std::stable_sort(widgets.begin(), widgets.end(),
                     [&](const QWidget *a, const QWidget *b) { return rectOf(a).top() < rectOf(b).top(); });
    // Lines: each begins with the highest control left; those starting
    // within the tolerance below it join it. Then left to right.
    QList<QWidget *> out;
    int i = 0;
    while (i < widgets.size()) {
        const int lineTop = rectOf(widgets.at(i)).top();
        int j = i;
        while (j < widgets.size() && rectOf(widgets.at(j)).top() < lineTop + kLineTolerance)
            ++j;
        QList<QWidget *> line = widgets.mid(i, j - i);
        std::stable_sort(line.begin(), line.end(),
                         [&](const QWidget *a, const QWidget *b) { return rectOf(a).left() < rectOf(b).left(); });
        out << line;
        i = j;
    }
    widgets = out;
}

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
        QWidget *focused = QApplication::focusWidget();
        if (watched != focused || !focused || QApplication::activePopupWidget())
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (dateFieldTakesTab(focused, forward))
            return false;
        QWidget *root = scope ? scope(focused) : nullptr;
        if (!root || !root->isAncestorOf(focused))
            root = focused->window();
        const QList<QWidget *> order = readingOrder(root);
        const int at = int(order.indexOf(focused));
        if (at < 0)
            return false; // a control that Tab does not visit: the toolkit's own order
        const int n = int(order.size());
        QWidget *next = order.at(((forward ? at + 1 : at - 1) % n + n) % n);
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

ReadingOrderTabs *g_tabs = nullptr;

} // namespace

QList<QWidget *> readingOrder(QWidget *root)
{
    // Groups by anchor: a list or grid with the controls inside it, or a
    // control by itself.
    QList<QWidget *> anchors;
    QHash<QWidget *, QList<QWidget *>> inside;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!takesTab(w) || w->window() != root->window())
            continue;
        QWidget *anchor = anchorOf(w, root);
        if (!anchors.contains(anchor))
            anchors << anchor;
        if (anchor != w)
            inside[anchor] << w;
    }
    sortByLines(anchors, root);
    QList<QWidget *> order;
    for (QWidget *anchor : std::as_const(anchors)) {
        if (takesTab(anchor))
            order << anchor;
        QList<QWidget *> own = inside.value(anchor);
        sortByLines(own, root);
        order << own;
    }
    return order;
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
