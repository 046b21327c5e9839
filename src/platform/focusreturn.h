#pragma once

namespace kzo {

// When a modal dialog closes, its owner's window takes the keyboard back,
// with the focus on the widget that had it before the dialog opened. A
// desktop's window manager usually does this; without one (a bare X
// server, a kiosk session) the keys would go nowhere until the user clicks
// the window. Another modal dialog still open takes it instead.
// Installing again changes nothing.
void installFocusReturn();

} // namespace kzo
