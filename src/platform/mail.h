#pragma once

// Sending files by mail: by SMTP (libcurl, STARTTLS on port 587 unless the
// installation says otherwise), or handed to the desktop mail client
// (xdg-email), which shows the message to the user before it is sent.

#include <QString>
#include <stdexcept>

namespace kzo {

// A mail that could not be sent or handed over; the message is the
// server's or the mail client's.
class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The mail server of the installation file's [mail] section: host, port
// (default 587), user, password and starttls (default 1; 0 only for a local
// receiver without TLS). Throws InstallationError when host is missing.
struct SmtpServer
{
    QString host;
    int port = 587;
    QString user;
    QString password;
    bool startTls = true;
    int timeoutSeconds = 60;
};
SmtpServer installationSmtpServer();

struct MailMessage
{
    QString senderName; // shown before the address, in double quotes
    QString senderAddress;
    QString recipient;
    QString subject;
    QString text;       // the plain text; also sent as the HTML part
    QString attachment; // path of the one attached file; empty: none
};

// Sends the message; throws MailError with the server's answer.
void sendSmtp(const SmtpServer &server, const MailMessage &message);

// Hands the message (subject, text and attachment; no recipient) to the
// desktop mail client through xdg-email; throws MailError when it fails.
void openInMailClient(const MailMessage &message);

// The folder for files that are only mailed: TEMP when set, else the
// system's temporary folder.
QString mailTempFolder();

// Deletes the file when the program ends (a file handed to the mail
// client, which reads it after xdg-email has returned).
void deleteAtExit(const QString &path);

} // namespace kzo
