#pragma once

// Entering a value in a line of a vertical grid (kzo::PropertyGrid) as the
// user does: typed into its editor (through the input method, so that any
// character arrives as typed) and the edit ended with Enter, or on a choice
// line the choice stored as `typed` picked.
#include "platform/propertygrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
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

// Where the keys typed now go: "editor R,C" (the editor open in that cell
// of `grid`), "grid R,C" (the grid itself, on that cell), or the object name
// of the control that has the focus.
inline QString typingGoesTo(const QTableView *grid)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("nothing");
    const auto cell = [](const QModelIndex &i) { return QStringLiteral("%1,%2").arg(i.row()).arg(i.column()); };
    if (focused == grid)
        return QStringLiteral("grid ") + cell(grid->currentIndex());
    const QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (grid->indexWidget(model->index(r, c)) == focused)
                return QStringLiteral("editor ") + cell(model->index(r, c));
    return focused->objectName();
}

// Keys as the user presses them in `grid`'s window, step by step: text
// typed; "Tab", "Shift+Tab", "Ctrl+A", "Enter" or "Escape" followed by where
// the keys go then, as typingGoesTo says (e.g. "Tab editor 2,1"); or
// "shows" and the text the focused editor holds then.
inline void pressInGrid(QTableView *grid, const QStringList &steps)
{
    const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys{
        {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
        {QStringLiteral("Shift+Tab"), {Qt::Key_Backtab, Qt::ShiftModifier}}, // as the keyboard sends it
        {QStringLiteral("Ctrl+A"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("Escape"), {Qt::Key_Escape, Qt::NoModifier}},
    };
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("shows "))) {
            const auto shown = [] {
                const auto *editor = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
                return editor ? editor->text() : QStringLiteral("<no editor>");
            };
            QTRY_COMPARE(shown(), step.mid(6));
            continue;
        }
        const auto key = keys.constFind(step.section(QLatin1Char(' '), 0, 0));
        if (key == keys.cend()) {
            typeKeys(grid, step, Typing::Slow);
            continue;
        }
        QTest::keyClick(QApplication::focusWidget(), key->first, key->second);
        QTRY_COMPARE(typingGoesTo(grid), step.section(QLatin1Char(' '), 1));
    }
}

} // namespace testshell
