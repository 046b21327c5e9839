/*
 * Gives the current local time, or the time a test fixed, until resetClock clears it.
 */
#include "db/clock.h"

namespace kzo {

namespace {
QDateTime g_fixed;
}

QDateTime localNow()
{
    if (g_fixed.isValid())
        return g_fixed;
    return QDateTime::currentDateTime();
}

qint64 unixLocalNow()
{
    const QDateTime now = localNow();
    // The wall-clock fields are read as UTC, so local 14:00 becomes the epoch seconds of 14:00
    // UTC.
    return QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
}

void setClockForTesting(const QDateTime &localWallClock)
{
    g_fixed = localWallClock;
}

void resetClock()
{
    g_fixed = QDateTime();
}

} // namespace kzo
