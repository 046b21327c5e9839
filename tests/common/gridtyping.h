#pragma once

// Entering a value in a line of a vertical grid (kzo::PropertyGrid) as the
// user does: typed into its editor (through the input method, so that any
// character arrives as typed) and the edit ended with Enter, or on a choice
// line the choice stored as `typed` picked.
#include "platform/propertygrid.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <utility>

namespace testshell {

inline void enterLine(kzo::PropertyGrid *grid, const QString &line, const QString &typed)
{
    QWidget *editor = grid->editor(line);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int choice = combo->findData(typed);
        QVERIFY(combo->isEnabled() && choice >= 0);
        combo->setCurrentIndex(choice);
        Q_EMIT combo->activated(choice);
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    QVERIFY2(edit && !edit->isReadOnly(), qPrintable(line));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QInputMethodEvent typing;
    typing.setCommitString(typed);
    QApplication::sendEvent(edit, &typing);
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit, Qt::Key_Return);
}

// How typed keys reach the program. Slow: one at a time, the program idle
// in between (every timer, posted event and deferred deletion runs between
// two keys). Fast: a burst already queued when the program gets to it, as
// fast typing (or a busy program) delivers it: each key goes to the widget
// that has the window's focus when the key is handled, with no other event
// handled in between.
enum class Typing {
    Slow,
    Fast
};

// Types `text` into the focused widget of `inWindow`'s window, each key
// handed to the window as the platform hands it over (and, typed slowly,
// with the program idle after each key).
inline void typeKeys(QWidget *inWindow, const QString &text, Typing typing)
{
    QWindow *window = inWindow->window()->windowHandle();
    QVERIFY2(window, "the window is not shown");
    for (const QChar c : text) {
        const int key = c.toUpper().unicode(); // Qt::Key of a printable ASCII character
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        if (typing == Typing::Slow)
            QTest::qWait(20);
    }
}

// The columns "typed", "fast" and "refusal" (the message expected, empty
// when the input is taken) of a typing test, with each case as two rows:
// typed slowly and typed fast.
inline void addTypingRows(const QList<std::pair<const char *, QString>> &cases)
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QString>("refusal");
    for (const auto &[typed, refusal] : cases) {
        QTest::addRow("\"%s\" typed slowly", typed) << QString::fromLatin1(typed) << false << refusal;
        QTest::addRow("\"%s\" typed fast", typed) << QString::fromLatin1(typed) << true << refusal;
    }
}

} // namespace testshell
