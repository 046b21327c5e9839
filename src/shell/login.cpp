#include "shell/login.h"

#include "db/typedtext.h"
#include "platform/usersettings.h"
#include "shell/maindata.h"

#include <QCryptographicHash>

namespace {
const QString kUserName = QStringLiteral("UserName");
const QString kPassword = QStringLiteral("Password");
const QString kAutoLogin = QStringLiteral("AutoLogin");
constexpr int kMaxSaltLength = 32;
} // namespace

QString passwordSalt(const QString &stored)
{
    // indexOf gives -1 without ":", so the salt then starts at the first character.
    return stored.mid(stored.indexOf(QLatin1Char(':')) + 1, kMaxSaltLength);
}

QString passwordText(const QString &password, const QString &salt)
{
    const QByteArray digest = QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest) + QLatin1Char(':') + salt;
}

LoginResult checkLogin(TMainData &data, const QString &userName, const QString &password)
{
    // The typed name is a bound parameter, never part of the SQL text. The
    // column's collation ignores letter case and may return another account
    // first, so the row whose name equals the typed one exactly is located.
    kzo::db::Query &users = *data.qryUsers;
    // A name the column cannot hold (a 4-byte character on utf8mb3) names no
    // account; the server would refuse the comparison.
    if (!kzo::db::fits(*data.MyConnection, QStringLiteral("jos_users"), QStringLiteral("username"), userName))
        return LoginResult::UnknownUser;
    users.close();
    users.setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = :username"));
    users.setParam(QStringLiteral("username"), userName);
    users.open();
    if (!users.locate(QStringLiteral("username"), userName))
        return LoginResult::UnknownUser;

    const QString stored = users.asString(QStringLiteral("password"));
    if (stored.isEmpty())
        return LoginResult::WrongPassword;
    // The password exactly as typed, blanks included: the password dialog
    // refuses blanks at its ends, so what was set is what is typed here.
    return passwordText(password, passwordSalt(stored)) == stored ? LoginResult::Accepted : LoginResult::WrongPassword;
}

StoredCredentials readStoredCredentials(kzo::UserSettings &settings)
{
    StoredCredentials c;
    if (settings.contains(kUserName))
        c.userName = settings.string(kUserName);
    if (settings.contains(kPassword))
        c.password = settings.string(kPassword);
    c.autoLogin = settings.contains(kAutoLogin);
    return c;
}

void rememberCredentials(kzo::UserSettings &settings, const QString &userName, const QString &password,
                         bool rememberUser, bool rememberPassword, bool autoLogin)
{
    if (rememberUser)
        settings.setString(kUserName, userName);
    else
        settings.remove(kUserName);

    if (rememberUser && rememberPassword)
        settings.setString(kPassword, password);
    else
        settings.remove(kPassword);

    if (rememberUser && rememberPassword && autoLogin)
        settings.setInteger(kAutoLogin, 1);
    else
        settings.remove(kAutoLogin);
}

void forgetCredentials(kzo::UserSettings &settings)
{
    settings.remove(kUserName);
    settings.remove(kPassword);
    settings.remove(kAutoLogin);
}
