#pragma once

#include <QString>

namespace kzo {

// The silent update check at start-up: fetches the edition's update
// description file and notes the outcome in the log file. The program does
// not replace itself; a host that cannot be reached only leaves a log line.
struct UpdateCheckResult
{
    bool reached = false; // the host answered
    long httpStatus = 0;
    QString message; // what went into the log
};

UpdateCheckResult runUpdateCheck(const QString &url, const QString &logFile = QStringLiteral("WUPDATE.LOG"),
                                 int timeoutSeconds = 5);

} // namespace kzo
