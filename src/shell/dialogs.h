#pragma once

#include "db/dberror.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace kzo::db {
class Connection;
}

class QLabel;
namespace kzo {
class GradientPanel;
class ThemedButton;
struct TTheme;
} // namespace kzo

// The shared message box: the text and "OK" on a warning gradient, without
// border or title bar. Enter and Escape close it.
class TdlgMessage : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgMessage(QWidget *owner = nullptr);
    // Themes the box and shows `text` in it, sized to the text and the screen.
    void present(const QString &text, const kzo::TTheme &theme);

private:
    kzo::GradientPanel *Panel;
    QLabel *lblDisplay;
    kzo::ThemedButton *RzButton1;
};

// The shared yes/no question. Neither button is the default: Enter presses
// the focused one. Escape answers "&No". Its result is 1 for "&Yes", 2 for "&No".
class TdlgYesNo : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgYesNo(QWidget *owner = nullptr);
    // Themes the box and asks `text`, the focus on "No" or on "Yes".
    void present(const QString &text, bool focusNo, const kzo::TTheme &theme);
    void reject() override;

private:
    kzo::GradientPanel *Panel;
    QLabel *lblDisplay;
    kzo::ThemedButton *cxButton1; // "&Yes"
    kzo::ThemedButton *cxButton2; // "&No"
};

// Shows `text` in a themed, modal message box over the owner's window,
// wrapped to fit the screen it opens on; returns when the user closed it.
// One box at a time: while a box shows, a new text is added to it (below
// what it shows) instead of opening a box over it. A text that only repeats
// the failure a lost connection caused is not shown (see ShowDbError).
void ShowMessageDialog(QWidget *owner, const QString &text);
// The connection whose loss the messages tell once (the data module's; null
// for none).
void watchConnectionForMessages(kzo::db::Connection *connection);
// The one way to show a database error to the user. A failure the lost
// connection caused is told once for that loss: the loss in plain words,
// with what the failed action adds to it (what it left written); a plain
// repetition of the loss stays quiet. With `captions` (see refusedSaveText)
// a refused save names the field as the user knows it.
void ShowDbError(QWidget *owner, const kzo::db::DbError &error, const QList<QPair<QString, QString>> &captions = {});
// Tells the loss of the watched connection, unless a message has told it already.
void ShowConnectionLost(QWidget *owner);
// Tells that the connection is back (with what could not be restored, if
// anything). A box that shows the loss shows this instead.
void ShowConnectionBack(QWidget *owner, const QString &failure = {});
// The watched connection's current loss needs no message of its own: the
// action that met it has connected again and gone on, or told it in its own words.
void ConnectionLossHandled();
// The words for a lost connection.
QString connectionLostText();
// The catch-show-refresh shape: runs `action`; a database error is shown
// through ShowDbError and then `afterFailure` runs (re-reading what the
// failure may have left changed). An error of that re-read is not told
// again: the screen keeps what it last read. True when the action went through.
bool guardDb(QWidget *owner, const std::function<void()> &action, const std::function<void()> &afterFailure = {});
// The words for a save that the server refused, naming the field as the
// user sees it: `captions` maps the written table's column names to the
// captions of their fields. A refusal that names no known column is told
// with the server's own text.
QString refusedSaveText(const kzo::db::DbError &error, const QList<QPair<QString, QString>> &captions);
// Asks a themed, modal yes/no question; true only for "&Yes". With `focusNo`
// the keyboard focus starts on "&No", otherwise on "&Yes".
bool AskYesNo(QWidget *owner, const QString &text, bool focusNo);

// The dialogs' widths for a text of `chars` characters at `dpi`:
// (chars * 8 + 12) / 96 * dpi and (chars * 11 + 10) / 96 * dpi, rounded to
// the nearest whole number with halves to the even neighbour.
int messageDialogWidth(int chars, int dpi);
int yesNoDialogWidth(int chars, int dpi);

// The dialogs exactly as the two routines above show them (themed, sized,
// focus set), built but not run.
std::unique_ptr<TdlgMessage> createMessageDialog(QWidget *owner, const QString &text);
std::unique_ptr<TdlgYesNo> createYesNoDialog(QWidget *owner, const QString &text, bool focusNo);

// "One moment..  preparing.....": always on top, shown while reports are
// mailed. One instance for the whole run (dlgPatience()).
class TdlgPatience : public QWidget
{
    Q_OBJECT
public:
    explicit TdlgPatience(QWidget *owner = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};
TdlgPatience *dlgPatience();

// "Please be patient while your order is being processed....": shows itself,
// centred over its owner, as soon as it is created.
class TdlgProcessing : public QWidget
{
    Q_OBJECT
public:
    explicit TdlgProcessing(QWidget *owner = nullptr);

private:
    QLabel *InfoLabel;
};
