/*
 * Small builders and fixes for widgets: fonts, edge-to-edge layouts, named buttons, labels, check
 * boxes and timers, window placement, pop-up edges, and a length limit for text editors.
 * fieldCaption reuses namedLabel and also sets the field's accessible name through spokenCaption.
 * limitLength stores the limit and the last accepted text as dynamic properties on the editor
 * itself. lengthLimit and the textChanged handlers read those properties back later. The handler
 * restores the accepted text whenever a change goes over the limit, and shows tooLongText in a
 * tool tip.
 */
#include "platform/widgethelpers.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolTip>

#include "platform/themedwidgets.h"
#include "platform/windowrules.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kzo {

QFont pixelFont(const QFont &base, int pixels, bool bold)
{
    // Copying `base` keeps its family, style and other settings, so only the pixel size and the
    // weight change.
    QFont f(base);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void setFontFamily(QWidget *w, const QString &family)
{
    if (family.isEmpty())
        return;
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

void fillWith(QWidget *holder, QWidget *child)
{
    // The layout is parented to `holder`, so it is installed on it; zero margins let the child
    // reach every edge.
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

GradientPanel *addPanel(QWidget *window)
{
    // The panel is a child of the window, so the window owns and deletes it.
    auto *panel = new GradientPanel(window);
    panel->setObjectName(QStringLiteral("Panel"));
    fillWith(window, panel);
    return panel;
}

namespace {

// A widget of type W with its text and object name.
template <typename W> W *named(const QString &name, const QString &text, QWidget *parent)
{
    // W must take (text, parent) in its constructor, as QLabel, QCheckBox and ThemedButton do in
    // the calls here.
    auto *w = new W(text, parent);
    w->setObjectName(name);
    return w;
}

// What a screen reader says for a caption.
QString spokenCaption(const QString &text)
{
    QString spoken;
    spoken.reserve(text.size());
    // Example: "&Save as:" loses the mnemonic '&' and the colon and gives "Save as". simplified()
    // then trims the ends and joins runs of blanks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(':'))
            continue;
        if (c == QLatin1Char('&')) {
            // A lone '&' marks the mnemonic and is not read; "&&" shows one '&'.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        spoken.append(c);
    }
    return spoken.simplified();
}

} // namespace

ThemedButton *namedButton(const QString &name, const QString &text, QWidget *parent)
{
    return named<ThemedButton>(name, text, parent);
}

QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent, QWidget *buddy)
{
    auto *l = named<QLabel>(name, text, parent);
    l->setTextFormat(Qt::PlainText); // names from the database show as typed, never as markup
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QLabel *fieldCaption(const QString &name, const QString &text, QWidget *parent, QWidget *field)
{
    QLabel *l = namedLabel(name, text, parent, field);
    // This is set after namedLabel, so the field's accessible name is the spoken form of the
    // caption rather than the raw text with '&' and ':'.
    field->setAccessibleName(spokenCaption(text));
    return l;
}

QTimer *namedSingleShot(QObject *owner, const QString &name, int ms)
{
    // The timer is parented to `owner`, so it is deleted with it; it is configured here but not
    // started.
    auto *timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

QCheckBox *namedCheckBox(const QString &name, const QString &text, QWidget *parent)
{
    return named<QCheckBox>(name, text, parent);
}

void centreOver(QWidget *w, QWidget *over, bool orScreen)
{
    QRect area;
    // When `w` is itself over's window there is no area to centre on, so the case falls to the
    // screen or to no move. Example: a 400×300 widget over a window frame at (100,100) sized
    // 800×600 goes to (299,249), because QRect::center() is (499,399).
    if (over && over->window() != w)
        area = over->window()->frameGeometry();
    else if (QScreen *s = orScreen ? w->screen() : nullptr)
        area = s->availableGeometry();
    else
        return;
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

void keepOnScreen(QWidget *w)
{
    QScreen *s = w->screen();
    if (!s)
        return;
    const QRect screen = s->availableGeometry();
    const QRect frame = w->frameGeometry();
    QPoint at = frame.topLeft();
    // The upper bound of the clamp never drops below the left edge, so a frame wider than the
    // screen lands at that edge. Example: on a screen from 0 to 1919, a frame 800 wide at x 1500
    // has a bound of 1120, so the widget moves 380 to the left.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    // Only the frame's shift is added to pos(), so the move covers the same distance whichever
    // origin pos() measures from.
    w->move(w->pos() + (at - frame.topLeft()));
}

void setPopupEdge(QWidget *content)
{
    QWidget *popup = content ? content->parentWidget() : nullptr;
    // Only a content widget whose parent is a top-level window with a layout is changed. The
    // visible edge is that layout's margins, showing the pop-up's own background.
    if (!popup || !popup->isWindow() || !popup->layout())
        return;
    // Only the window colour is set on each, so both keep following the
    // application's palette otherwise.
    QPalette own = content->palette();
    own.setColor(QPalette::Window, own.color(QPalette::Window));
    QPalette edge = popup->palette();
    edge.setColor(QPalette::Window, windowEdgeColor());
    popup->setPalette(edge);
    popup->setAutoFillBackground(true);
    // These margins leave a strip WindowEdgeWidth wide around the content, where the pop-up's
    // edge-coloured Window fill shows through.
    popup->layout()->setContentsMargins(WindowEdgeWidth, WindowEdgeWidth, WindowEdgeWidth, WindowEdgeWidth);
    content->setPalette(own);
}

void setDatePopup(QCalendarWidget *calendar)
{
    if (!calendar)
        return;
    setPopupEdge(calendar);
    // Each weekend day's current foreground is passed through readableShade against the calendar's
    // Base colour.
    const QColor base = calendar->palette().color(QPalette::Base);
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat format = calendar->weekdayTextFormat(day);
        format.setForeground(readableShade(format.foreground().color(), base, base));
        calendar->setWeekdayTextFormat(day, format);
    }
}

namespace {

const char *kLimit = "kzoLengthLimit";
const char *kAccepted = "kzoAcceptedText";

void announceTooLong(QWidget *editor, int maxLength)
{
    // The tip appears at the editor's bottom-left corner, mapped to screen coordinates.
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), tooLongText(maxLength), editor);
}

} // namespace

QString tooLongText(int maxLength)
{
    return QObject::tr("At most %1 characters fit here; the longer text was not taken.").arg(maxLength);
}

int lengthLimit(const QWidget *editor)
{
    // An editor without the property gives an invalid QVariant, whose toInt() is 0.
    return editor->property(kLimit).toInt();
}

void limitLength(QLineEdit *editor, int maxLength)
{
    // One more than fits: a longer paste reaches the check below instead of
    // being cut to size by the editor without a word.
    editor->setMaxLength(maxLength + 1);
    editor->setProperty(kLimit, maxLength);
    // The text present now counts as the first accepted text, so a refused first change restores
    // it.
    editor->setProperty(kAccepted, editor->text());
    QObject::connect(editor, &QLineEdit::textChanged, editor, [editor, maxLength](const QString &text) {
        if (text.size() <= maxLength) {
            editor->setProperty(kAccepted, text);
            return;
        }
        // setText emits textChanged again with a text that fits, so the nested call only stores it
        // and stops. Example: with a limit of 10, pasting "xyz" after "abcdefgh" leaves the cursor
        // at 11; the editor gets back "abcdefgh" with the cursor at 8.
        const int cursor = editor->cursorPosition();
        const QString accepted = editor->property(kAccepted).toString();
        editor->setText(accepted);
        editor->setCursorPosition(std::min<int>(cursor, int(accepted.size())));
        announceTooLong(editor, maxLength);
    });
}

void limitLength(QPlainTextEdit *editor, int maxLength)
{
    editor->setProperty(kLimit, maxLength);
    editor->setProperty(kAccepted, editor->toPlainText());
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [editor, maxLength] {
        const QString text = editor->toPlainText();
        if (text.size() <= maxLength) {
            editor->setProperty(kAccepted, text);
            return;
        }
        // setPlainText moves the cursor, so the position is read first and set again after the
        // restore. The nested textChanged stores the restored text.
        const int position = editor->textCursor().position();
        const QString accepted = editor->property(kAccepted).toString();
        editor->setPlainText(accepted);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(std::min<int>(position, int(accepted.size())));
        editor->setTextCursor(cursor);
        announceTooLong(editor, maxLength);
    });
}

} // namespace kzo
