/*
 * Fetches an update URL into memory with libcurl under a time limit and appends one dated line to
 * the log file, whatever the outcome. The result tells whether the host answered and with which
 * HTTP status. The body itself is only counted, never parsed.
 */
#include "platform/updatecheck.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <curl/curl.h>

namespace kzo {

namespace {

size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *buffer = static_cast<QByteArray *>(target);
    // The description file is small; anything past 1 MiB is not one.
    if (buffer->size() > (1 << 20))
        return 0;
    buffer->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

UpdateCheckResult runUpdateCheck(const QString &url, const QString &logFile, int timeoutSeconds)
{
    UpdateCheckResult result;
    // Being static, the global init runs once per process on the first call; if it fails, every
    // later call reports the check as unavailable.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CURL *curl = initialised ? curl_easy_init() : nullptr;
    if (!curl) {
        result.message = QStringLiteral("update check unavailable");
    } else {
        QByteArray body;
        const QByteArray u = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, u.constData());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "TWebUpdate");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeoutSeconds));
        // Lets the timeouts work without signals, so the call can run off the main thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK) {
            // Any HTTP answer counts as reached, a 404 included.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
            result.reached = true;
            result.message = QStringLiteral("HTTP %1, %2 bytes").arg(result.httpStatus).arg(body.size());
        } else {
            result.message = QStringLiteral("not reached: %1").arg(QString::fromUtf8(curl_easy_strerror(rc)));
        }
        curl_easy_cleanup(curl);
    }
    QFile log(logFile);
    // If the log cannot be opened, no line is written, but the result is still returned.
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        out << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << ' ' << url << ' '
            << result.message << '\n';
    }
    return result;
}

} // namespace kzo
