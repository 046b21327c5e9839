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

} // namespace testshell
