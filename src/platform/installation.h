#pragma once

#include <QString>
#include <stdexcept>

namespace kzo {

// A value that the installation file lacks; the message names file and key.
class InstallationError : public std::runtime_error
{
public:
    explicit InstallationError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The installation file: "kzo.ini" beside the executable, or the file that
// the environment variable KZO_INI names. It holds what differs per
// installation: database hosts, ports, passwords, update, mail and
// tracking hosts.
class Installation
{
public:
    // The file in use.
    static QString path();
    // A value; throws InstallationError naming the file and key when it is missing.
    static QString value(const QString &section, const QString &key);
    // A value, or `fallback` when the file or key is missing.
    static QString value(const QString &section, const QString &key, const QString &fallback);
    static bool has(const QString &section, const QString &key);
};

} // namespace kzo
