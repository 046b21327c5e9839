// A modal window that no test answers would wait for ctest's time limit of
// ten minutes and then say nothing of what it asked. Every test program
// watches the modal windows it shows: one still open after a while ends the
// test at once, naming its title and its text.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kUnansweredMs = 20000;

QString textOf(const QWidget *window)
{
    QStringList parts{window->windowTitle()};
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            parts << label->text();
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" | "));
}

class UnansweredWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->isModal()) {
                // A window shown again gets a watch of its own; an earlier one lapses.
                const int shown = w->property("kzoTestShown").toInt() + 1;
                w->setProperty("kzoTestShown", shown);
                QPointer<QWidget> window(w);
                QTimer::singleShot(kUnansweredMs, w, [window, shown] {
                    if (window && window->isVisible() && window->property("kzoTestShown").toInt() == shown)
                        qFatal("A modal window was left open with nobody to answer it (%s): %s",
                               window->metaObject()->className(), qPrintable(textOf(window)));
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void watchUnanswered()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        qApp->installEventFilter(new UnansweredWatch(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchUnanswered)
