/*
 * Applies application-wide rules to top-level windows through one event filter on the application
 * object. For plain windows and dialogs, the filter raises the contents margins once on Show, to
 * leave room for a drawn edge. It draws that edge on Paint, and on Show and Resize it fits the
 * window into its screen's available area. The kEdged and kFitting properties on each window
 * record whether it has an edge and whether a fit is under way.
 */
#include "platform/windowrules.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kzo {

namespace {

const char *kEdged = "kzoWindowEdge";
const char *kFitting = "kzoFitting";

bool isAppWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    // Any other window type, such as a pop-up or a tool tip, is left alone by every rule.
    return type == Qt::Window || type == Qt::Dialog;
}

// A frameless window, and a dialog (which a bare X server shows without a
// frame), keeps its contents one edge inside its border.
void addEdge(QWidget *w)
{
    const bool framed = !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() != Qt::Dialog;
    // kEdged makes this run once per window, so the margins are raised only on the first Show.
    if (w->property(kEdged).toBool() || framed)
        return;
    w->setProperty(kEdged, true);
    const QMargins m = w->contentsMargins();
    w->setContentsMargins(std::max(m.left(), WindowEdgeWidth), std::max(m.top(), WindowEdgeWidth),
                          std::max(m.right(), WindowEdgeWidth), std::max(m.bottom(), WindowEdgeWidth));
}

void paintEdge(QWidget *w)
{
    QPainter p(w);
    p.setPen(QPen(windowEdgeColor(), WindowEdgeWidth));
    p.setBrush(Qt::NoBrush);
    // The half-pixel insets centre the 1-pixel pen on the outermost pixels: a 400×300 window gets
    // a rectangle from (0.5,0.5) to (399.5,299.5).
    p.drawRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

class WindowRules : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize && type != QEvent::Paint) || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!isAppWindow(w))
            return false;
        if (type == QEvent::Paint) {
            if (w->property(kEdged).toBool())
                paintEdge(w);
            // Returning false lets every event go on to the window as usual.
            return false;
        }
        if (type == QEvent::Show)
            addEdge(w);
        if (w->isVisible() && !w->property(kFitting).toBool()) {
            // fitToScreen may resize the window, and the resize sends a Resize event back through
            // this filter; the flag stops that nested call.
            w->setProperty(kFitting, true);
            fitToScreen(w);
            w->setProperty(kFitting, false);
        }
        return false;
    }
};

} // namespace

QColor windowEdgeColor()
{
    return QColor(0x5F, 0x5F, 0x5F);
}

void fitInto(QWidget *window, const QRect &available)
{
    if (!window || available.isEmpty())
        return;
    const QRect frame = window->frameGeometry();
    // Example: with an available area of 1920×1040, a 30-pixel title bar and a 1000×1200 window,
    // the room is 1920×1010 and the window is sized 1000×1010. A minimum height above 1010 is
    // lowered first, so the resize can take effect.
    const QSize decoration = frame.size() - window->size();
    const QSize room = available.size() - decoration;
    if (window->width() > room.width() || window->height() > room.height()) {
        const QSize target = window->size().boundedTo(room);
        if (window->minimumWidth() > target.width())
            window->setMinimumWidth(target.width());
        if (window->minimumHeight() > target.height())
            window->setMinimumHeight(target.height());
        window->resize(target);
    }
    const QRect now = window->frameGeometry();
    // The clamp bounds never pass the left or top edge, so a frame still larger than the area
    // keeps its top left corner inside it.
    const int x =
        std::clamp(now.x(), available.left(), std::max(available.left(), available.right() - now.width() + 1));
    const int y =
        std::clamp(now.y(), available.top(), std::max(available.top(), available.bottom() - now.height() + 1));
    if (x != now.x() || y != now.y())
        window->move(x, y);
}

void fitToScreen(QWidget *window)
{
    if (!window)
        return;
    if (QScreen *s = window->screen())
        fitInto(window, s->availableGeometry());
}

void installWindowRules()
{
    // One filter serves for the life of the program, parented to the application; a call made
    // before the QApplication exists does nothing.
    static WindowRules *rules = nullptr;
    if (!rules && qApp) {
        rules = new WindowRules(qApp);
        qApp->installEventFilter(rules);
    }
}

} // namespace kzo
