/*
 * Sends a message with at most one attached file, either straight to an SMTP server through
 * libcurl or through xdg-email to the desktop mail client, and reads the server settings from the
 * installation file. sendSmtp sets the envelope and the Subject, From and To headers, then builds
 * a multipart/mixed body of a plain/HTML alternative followed by the file. Every libcurl object
 * sits in a CurlCleanup, so it is freed on return or on a thrown MailError. Files handed to the
 * client are removed when the program ends.
 */
#include "platform/mail.h"

#include "platform/installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <curl/curl.h>
#include <memory>

namespace kzo {

// Only host is required. A non-numeric port gives 0 through toInt. starttls is on for any value
// but "0", so "no" still asks for TLS.
SmtpServer installationSmtpServer()
{
    SmtpServer s;
    const QString section = QStringLiteral("mail");
    s.host = Installation::value(section, QStringLiteral("host"));
    s.port = Installation::value(section, QStringLiteral("port"), QStringLiteral("587")).toInt();
    s.user = Installation::value(section, QStringLiteral("user"), QString());
    s.password = Installation::value(section, QStringLiteral("password"), QString());
    s.startTls = Installation::value(section, QStringLiteral("starttls"), QStringLiteral("1")) != QLatin1String("0");
    return s;
}

namespace {

// True for empty text. A control character such as tab, CR or LF, or anything past "~", makes the
// text go encoded.
bool printableAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A header value: plain when it is printable ASCII, else RFC 2047 words.
QByteArray headerText(const QString &text)
{
    if (printableAscii(text))
        return text.toLatin1();
    // For example, "Zoë" gives "=?UTF-8?B?", then the Base64 of its four UTF-8 bytes, then "?=",
    // as one encoded word.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// A file name as a MIME parameter: `filename="..."` when it is printable
// ASCII (quoted as a quoted-string), else the RFC 2231 form
// `filename*=UTF-8''...` with every byte outside the plain characters
// percent-encoded, as mail clients read accented names.
QByteArray fileNameParameter(const QString &name)
{
    // Examples: a"b.pdf gives filename="a\"b.pdf". Backslashes are doubled before quotes are
    // escaped, so the added backslashes are not doubled again. "é.pdf" gives
    // filename*=UTF-8''%C3%A9.pdf.
    if (printableAscii(name)) {
        QByteArray quoted = name.toLatin1();
        quoted.replace('\\', "\\\\");
        quoted.replace('"', "\\\"");
        return "filename=\"" + quoted + "\"";
    }
    // Left as they are: RFC 2231's attribute characters (letters, digits and
    // these marks); space, "*", "'", "%" and the tspecials are encoded.
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

// The media type of an attached file, by its extension.
const char *attachmentType(const QString &path)
{
    // Only .pdf and .xlsx, in any letter case, get their own type; every other file goes as
    // application/octet-stream.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    if (suffix == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "application/octet-stream";
}

QByteArray angle(const QString &address)
{
    return "<" + address.trimmed().toUtf8() + ">";
}

// Owns the libcurl objects that sendSmtp makes. The header lists are handed over without ownership
// (last argument 0), so they are freed here. The mime tree owns the alternative attached as its
// subparts and is freed before the handle it was made for.
struct CurlCleanup
{
    CURL *curl = nullptr;
    curl_slist *recipients = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *inlineHeaders = nullptr;
    curl_slist *fileHeaders = nullptr;
    curl_mime *mime = nullptr;
    ~CurlCleanup()
    {
        if (mime)
            curl_mime_free(mime);
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        curl_slist_free_all(inlineHeaders);
        curl_slist_free_all(fileHeaders);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

// Keeps one line of text free of line breaks (a header must stay one header).
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

void sendSmtp(const SmtpServer &server, const MailMessage &m)
{
    // Checked before connecting, so a missing file is reported by its path and nothing is sent.
    if (!m.attachment.isEmpty() && !QFile::exists(m.attachment))
        throw MailError(QStringLiteral("The file to send is missing: ") + m.attachment);
    CurlCleanup c;
    c.curl = curl_easy_init();
    if (!c.curl)
        throw MailError(QStringLiteral("The mail library could not be started."));
    char errors[CURL_ERROR_SIZE] = {0};
    const QByteArray url = "smtp://" + server.host.toUtf8() + ":" + QByteArray::number(server.port);
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray from = angle(m.senderAddress);
    curl_easy_setopt(c.curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.curl, CURLOPT_USE_SSL, long(server.startTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (!user.isEmpty()) {
        curl_easy_setopt(c.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c.curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c.curl, CURLOPT_MAIL_FROM, from.constData());
    // The recipient list must live until curl_easy_perform, so c holds it.
    c.recipients = curl_slist_append(c.recipients, angle(m.recipient).constData());
    curl_easy_setopt(c.curl, CURLOPT_MAIL_RCPT, c.recipients);
    curl_easy_setopt(c.curl, CURLOPT_TIMEOUT, long(server.timeoutSeconds));
    curl_easy_setopt(c.curl, CURLOPT_CONNECTTIMEOUT, long(server.timeoutSeconds));

    // For an SMTP mime mail, libcurl sends the CURLOPT_HTTPHEADER list as the message's top-level
    // headers.
    const QByteArray subject = "Subject: " + headerText(oneLine(m.subject));
    const QByteArray fromHeader = "From: \"" + headerText(oneLine(m.senderName)) + "\" " + from;
    const QByteArray toHeader = "To: " + angle(m.recipient);
    for (const QByteArray &h : {subject, fromHeader, toHeader})
        c.headers = curl_slist_append(c.headers, h.constData());
    curl_easy_setopt(c.curl, CURLOPT_HTTPHEADER, c.headers);

    // multipart/mixed: the text as plain and HTML alternatives, then the file.
    c.mime = curl_mime_init(c.curl);
    curl_mime *alt = curl_mime_init(c.curl);
    const QByteArray text = m.text.toUtf8();
    const QByteArray html = "<html><body>" + m.text.toHtmlEscaped().toUtf8() + "</body></html>";
    curl_mimepart *part = curl_mime_addpart(alt);
    curl_mime_data(part, text.constData(), size_t(text.size()));
    curl_mime_type(part, "text/plain; charset=utf-8");
    part = curl_mime_addpart(alt);
    curl_mime_data(part, html.constData(), size_t(html.size()));
    curl_mime_type(part, "text/html; charset=utf-8");
    part = curl_mime_addpart(c.mime);
    curl_mime_subparts(part, alt);
    curl_mime_type(part, "multipart/alternative");
    c.inlineHeaders = curl_slist_append(c.inlineHeaders, "Content-Disposition: inline");
    curl_mime_headers(part, c.inlineHeaders, 0);
    if (!m.attachment.isEmpty()) {
        part = curl_mime_addpart(c.mime);
        const QByteArray path = QFile::encodeName(m.attachment);
        curl_mime_filedata(part, path.constData());
        curl_mime_encoder(part, "base64");
        // The name goes in a disposition of our own: the library would send
        // an accented name as raw bytes.
        curl_mime_filename(part, nullptr);
        curl_mime_type(part, attachmentType(m.attachment));
        const QByteArray disposition =
            "Content-Disposition: attachment; " + fileNameParameter(QFileInfo(m.attachment).fileName());
        c.fileHeaders = curl_slist_append(c.fileHeaders, disposition.constData());
        curl_mime_headers(part, c.fileHeaders, 0);
    }
    curl_easy_setopt(c.curl, CURLOPT_MIMEPOST, c.mime);

    const CURLcode rc = curl_easy_perform(c.curl);
    if (rc != CURLE_OK) {
        // libcurl's own error buffer is preferred; the generic text for the code is only a
        // fallback.
        QString message = QString::fromUtf8(errors).trimmed();
        if (message.isEmpty())
            message = QString::fromUtf8(curl_easy_strerror(rc));
        throw MailError(QStringLiteral("The mail could not be sent: ") + message);
    }
}

void openInMailClient(const MailMessage &m)
{
    // The recipient is left for the user to fill in the client; only subject, body and file are
    // passed.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), m.subject, QStringLiteral("--body"),
                     m.text};
    if (!m.attachment.isEmpty())
        args << QStringLiteral("--attach") << m.attachment;
    QProcess p;
    p.start(QStringLiteral("xdg-email"), args);
    if (!p.waitForStarted(10000))
        throw MailError(QStringLiteral("The desktop mail client could not be started (xdg-email)."));
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // xdg-email explains itself in its last line ("no method available ...").
        const QStringList lines =
            QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A 150-character last line becomes its first 97 characters and "...", 100 characters in
        // all.
        QString reason = lines.isEmpty() ? QString() : lines.last().trimmed();
        if (reason.size() > 100)
            reason = reason.left(97) + QStringLiteral("...");
        throw MailError(QStringLiteral("The desktop mail client could not open the message")
                        + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
    }
}

QString mailTempFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : QDir::cleanPath(temp);
}

namespace {

// Removes each collected path when destroyed. A file already gone is passed over, since the result
// of remove is not checked.
struct FilesAtExit
{
    QStringList paths;
    ~FilesAtExit()
    {
        for (const QString &p : paths)
            QFile::remove(p);
    }
};

} // namespace

void deleteAtExit(const QString &path)
{
    // Made at the first call and destroyed at normal program end, which is when the files are
    // removed; a path given twice is kept once.
    static FilesAtExit files;
    if (!files.paths.contains(path))
        files.paths << path;
}

} // namespace kzo
