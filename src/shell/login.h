#pragma once

#include <QString>
#include <optional>

class TMainData;
namespace kzo {
class UserSettings;
}

// The log-in check against the shop's accounts (jos_users) and the log-in
// values remembered per edition. No widgets; the log-in window calls these.

// The salt of a stored password ("<md5>:<salt>"): the characters after the
// first ":", at most 32; without ":" the first 32 characters of the text.
QString passwordSalt(const QString &stored);
// The stored form of a password with a salt: the MD5 of the password (as
// UTF-8, as the server digests text on our connection) followed by the salt,
// in lower-case hex, then ":" and the salt. Computed here, so no statement
// ever carries a typed password.
QString passwordText(const QString &password, const QString &salt);

enum class LoginResult {
    Accepted,
    UnknownUser, // no account has exactly this name (letter case counts)
    WrongPassword,
};

// Looks the account up by its exact name and checks the password with the
// server's MD5. On success qryUsers stays open on the account's row: it is
// the logged-in user from then on. Throws kzo::db::DbError on a database error.
LoginResult checkLogin(TMainData &data, const QString &userName, const QString &password);
inline bool CheckLogin(TMainData &data, const QString &userName, const QString &password)
{
    return checkLogin(data, userName, password) == LoginResult::Accepted;
}

// The log-in values remembered in the edition's user settings.
struct StoredCredentials
{
    std::optional<QString> userName; // "UserName"
    std::optional<QString> password; // "Password", as typed
    bool autoLogin = false;          // "AutoLogin" exists
};

StoredCredentials readStoredCredentials(kzo::UserSettings &settings);

// After a successful log-in: the user name is kept with "Remember Username",
// the password only together with it, auto-login only with all three boxes;
// whatever is not kept is removed.
void rememberCredentials(kzo::UserSettings &settings, const QString &userName, const QString &password,
                         bool rememberUser, bool rememberPassword, bool autoLogin);

// Forgets the remembered log-in ("UserName", "Password", "AutoLogin"); the
// theme overrides beside them stay.
void forgetCredentials(kzo::UserSettings &settings);
