#pragma once

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kzo {

class GradientPanel;
class ThemedButton;

// `base` at a size of `pixels` pixels, bold or not.
QFont pixelFont(const QFont &base, int pixels, bool bold = false);

// Sets a widget's font name; an empty name leaves the font alone.
void setFontFamily(QWidget *w, const QString &family);

// Lays `child` over the whole of `holder`, from edge to edge.
void fillWith(QWidget *holder, QWidget *child);

// A gradient panel named "Panel" filling the window from edge to edge.
GradientPanel *addPanel(QWidget *window);

// A themed button, a label and a check box with their object names. The
// label's buddy, when given, takes the focus of its shortcut and its name.
ThemedButton *namedButton(const QString &name, const QString &text, QWidget *parent);
QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent, QWidget *buddy = nullptr);
QCheckBox *namedCheckBox(const QString &name, const QString &text, QWidget *parent);

// A named label for an input field (its buddy) that also gives the field its
// accessible name: the caption's words without colons, mnemonic marks and
// runs of blanks ("Track && Trace :" is read as "Track & Trace").
QLabel *fieldCaption(const QString &name, const QString &text, QWidget *parent, QWidget *field);

// A stopped single-shot timer of `owner` with an object name, which calls
// `slot` on `owner` `ms` milliseconds after each start.
QTimer *namedSingleShot(QObject *owner, const QString &name, int ms);
template <typename Owner, typename Slot> QTimer *namedSingleShot(Owner *owner, const QString &name, int ms, Slot slot)
{
    QTimer *timer = namedSingleShot(static_cast<QObject *>(owner), name, ms);
    QObject::connect(timer, &QTimer::timeout, owner, slot);
    return timer;
}

// Places a top-level widget over the middle of `over`'s window. Without such
// a window it stays where it is, or with `orScreen` goes to the middle of its
// screen.
void centreOver(QWidget *w, QWidget *over, bool orScreen = false);
// Moves a top-level widget as little as needed to have it wholly on its
// screen (its top left corner first where it is larger).
void keepOnScreen(QWidget *w);

// A pop-up (a date picker's calendar) gets the windows' edge, so it stands
// out over a white screen; `content` is the widget the pop-up shows.
void setPopupEdge(QWidget *content);
// A date field's calendar pop-up: the windows' edge, and the weekend's red
// days in a shade that reads on the calendar's background.
void setDatePopup(QCalendarWidget *calendar);

// Refuses a typed or pasted text longer than `maxLength` characters instead
// of cutting it: the editor keeps the text it had and a tool tip says why.
void limitLength(QLineEdit *editor, int maxLength);
void limitLength(QPlainTextEdit *editor, int maxLength);
// The limit that limitLength gave the editor; 0 when none.
int lengthLimit(const QWidget *editor);
// The announcement of a refused text.
QString tooLongText(int maxLength);

} // namespace kzo
