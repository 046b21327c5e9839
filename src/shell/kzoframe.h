#pragma once

#include "platform/themedwidgets.h"

#include <QEvent>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kzo {

// The request to close the active tab ("window message 8000"). It is posted,
// never sent, so the tab closes only after the handler that asked returned.
// With a tab name it closes that tab, when it is open, instead.
class CloseTabEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 8000);
    explicit CloseTabEvent(const QString &tabName = QString()) : QEvent(EventType), m_tabName(tabName) { }
    QString tabName() const { return m_tabName; }

private:
    QString m_tabName;
};

// The request to bring a screen's tab to the front, opening the screen when
// it is not open, posted after the close requests it is to follow.
class ShowTabEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 8001);
    explicit ShowTabEvent(const QString &tabName) : QEvent(EventType), m_tabName(tabName) { }
    QString tabName() const { return m_tabName; }

private:
    QString m_tabName;
};

} // namespace kzo

// The base of every tab screen: the gradient panel `Panel` that carries the
// screen's controls, the "Back (F5)" button at the bottom right, the hook the
// main window asks before it closes the tab, and empty function-key hooks.
class TfrmKZOFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmKZOFrame(QWidget *parent = nullptr);
    ~TfrmKZOFrame() override;

    // Called once by the main window after the frame is on its tab sheet.
    virtual void Initialize() { }

    // Called after the connection to the server was lost and opened again,
    // once the data module's open datasets were read again: the screen
    // fills its own lists again (its own queries, the shared datasets a
    // failure left closed, lists copied into widgets), keeping the region,
    // the filters and the focused row, and never what the user is typing.
    // May throw kzo::db::DbError: the main window tells it with the message
    // that the connection is back. The base does nothing.
    virtual void ConnectionRestored() { }
    // Asked after the connection was opened again, before the session is
    // built anew: the statements that put back the screen's part of the
    // connection's own state (the quantities typed in the shop), run right
    // after the userselection table was made again. The base has none.
    virtual QStringList RestoringStatements() const { return {}; }

    // The screen's colours: the panel's gradient, and "Back (F5)" as a
    // themed button (left in the platform look when `themedBack` is false).
    void applyTheme(const kzo::TTheme &theme, bool gradient, bool themedBack);

    // Asked before the tab is closed; the base always allows it.
    virtual void TabSheetClosing(QObject *sender, bool &allowChange);

    // Function-key hooks of the main window's F1 to F12 (no F5: it closes the tab).
    virtual void ActionFk1(QObject *sender) { }
    virtual void ActionFk2(QObject *sender) { }
    virtual void ActionFk3(QObject *sender) { }
    virtual void ActionFk4(QObject *sender) { }
    virtual void ActionFk6(QObject *sender) { }
    virtual void ActionFk7(QObject *sender) { }
    virtual void ActionFk8(QObject *sender) { }
    virtual void ActionFk9(QObject *sender) { }
    virtual void ActionFk10(QObject *sender) { }
    virtual void ActionFk11(QObject *sender) { }
    virtual void ActionFk12(QObject *sender) { }
    virtual void ActionSk1(QObject *sender) { }
    virtual void ActionSk2(QObject *sender) { }
    virtual void ActionSk3(QObject *sender) { }
    virtual void ActionSk8(QObject *sender) { }

public Q_SLOTS:
    // Posts a CloseTabEvent to the window the frame lives in and returns.
    void btnSluitenClick();

protected:
    // Where a screen lays out its controls on Panel (above the bottom row).
    QVBoxLayout *contentLayout() const { return m_content; }
    // The bottom row: a stretch and "Back (F5)"; a screen may insert its own
    // buttons in front of them.
    QHBoxLayout *bottomRow() const { return m_bottom; }
    // Tab reaches these action buttons after the screen's fields, in this
    // order, and "Back (F5)" after them.
    void placeActionsLast(const QList<QWidget *> &buttons);

    kzo::GradientPanel *Panel;
    kzo::ThemedButton *btnSluiten; // "Back (F5)": the platform look until a screen themes it

private:
    QVBoxLayout *m_content;
    QHBoxLayout *m_bottom;
};
