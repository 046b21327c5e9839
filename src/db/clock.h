#pragma once

#include <QDateTime>

namespace kzo {

// The one clock of the program. The shop stores times as "local wall-clock
// time counted as if it were UTC"; tests can set the clock.
QDateTime localNow();
qint64 unixLocalNow();
void setClockForTesting(const QDateTime &localWallClock);
void resetClock();

} // namespace kzo
