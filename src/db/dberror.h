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

    // The server went away or the link broke (client errors 2006, 2013, 2055):
    // the connection is gone and with it the session's temporary tables.
    bool isConnectionLost() const { return m_code == 2006 || m_code == 2013 || m_code == 2055; }

private:
    QString m_message;
    QString m_sql;
    int m_code;
};

} // namespace kzo::db
