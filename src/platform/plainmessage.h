#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kzo {

// The platform's plain message box (no theme), used for the few messages
// that come before or outside the themed dialogs. "\r" in the text is a
// line break.
void plainMessage(QWidget *parent, const QString &text);

// Tests answer the box through a hook instead of a modal window.
using PlainMessageHook = std::function<void(const QString &text)>;
void setPlainMessageHook(PlainMessageHook hook);

} // namespace kzo
