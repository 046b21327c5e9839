#pragma once

#include <QString>
#include <stdexcept>

namespace kzo::db {

// An error from the database server or from the data-access layer itself.
// message() carries the server's own text where the server produced one.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &sql = {}, int nativeCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(nativeCode)
    { }

    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    int nativeCode() const { return m_code; }

    // The server went away or the link broke (client errors 2006, 2013, 2055),
    // or the server ended the session and said so before closing it ("Connection
    // was killed" 1927, "Server shutdown in progress" 1053): the connection is
    // gone and with it the session's temporary tables.
    bool isConnectionLost() const
    {
        return m_code == 2006 || m_code == 2013 || m_code == 2055 || m_code == 1927 || m_code == 1053;
    }

    // The same failure with what the failed action adds to it (what it left
    // written), after a blank line: the first part stays the failure itself.
    DbError withAddition(const QString &addition) const
    {
        return DbError(m_message + kAdditionBreak + addition, m_sql, m_code);
    }
    // The failure itself and what the action added (empty for none).
    QString failure() const
    {
        const qsizetype cut = m_message.indexOf(kAdditionBreak);
        return cut < 0 ? m_message : m_message.left(cut);
    }
    QString addition() const
    {
        const qsizetype cut = m_message.indexOf(kAdditionBreak);
        return cut < 0 ? QString() : m_message.mid(cut + kAdditionBreak.size()).trimmed();
    }

private:
    static constexpr QLatin1StringView kAdditionBreak{"\r\r"};

    QString m_message;
    QString m_sql;
    int m_code;
};

} // namespace kzo::db
