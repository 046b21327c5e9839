#include "platform/focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kzo {

namespace {

bool isModalDialog(const QWidget *w)
{
    return w->isWindow() && w->windowModality() != Qt::NonModal && w->windowType() != Qt::Popup
        && w->windowType() != Qt::ToolTip;
}

// The window that should hold the keyboard now that `closed` is gone: a
// modal dialog still open, else the closed dialog's owner, else the
// program's main window.
QWidget *heir(QWidget *owner)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (owner && owner->isVisible())
        return owner;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

void giveKeyboardBack(QWidget *closed, QWidget *owner)
{
    QWidget *active = QApplication::activeWindow();
    if (active && active != closed && active->isVisible())
        return; // someone (the window manager, a new window) has it already
    if (QWidget *w = heir(owner); w && w != closed)
        w->activateWindow(); // the window puts the focus back on its last focused widget
}

class FocusReturn : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!isModalDialog(w))
            return false;
        // After the dialog's own event loop has ended and the closing has
        // gone through; the dialog may be deleted by then.
        QPointer<QWidget> closed(w);
        QPointer<QWidget> owner(w->parentWidget() ? w->parentWidget()->window() : nullptr);
        QTimer::singleShot(0, this, [closed, owner] { giveKeyboardBack(closed.data(), owner.data()); });
        return false;
    }
};

} // namespace

void installFocusReturn()
{
    static FocusReturn *watch = nullptr;
    if (!watch && qApp) {
        watch = new FocusReturn(qApp);
        qApp->installEventFilter(watch);
    }
}

} // namespace kzo
