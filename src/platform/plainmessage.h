#pragma once

#include <QString>

class QWidget;

namespace kzo {

// The platform's plain message box (no theme), used for the few messages
// that come before or outside the themed dialogs. "\r" in the text is a
// line break.
void plainMessage(QWidget *parent, const QString &text);

// A message's text as a label shows it: the program's texts break their
// lines with "\r" (or "\r\n"), which a label takes for a blank.
QString withLineBreaks(const QString &text);

} // namespace kzo
