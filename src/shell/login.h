#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class TMainData;
namespace kzo::db {
class DbError;
}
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
// the logged-in user from then on. The account set-up's reads go in the same
// exchange, written for the account the name names (TMainData::accountReadsAhead).
// Throws kzo::db::DbError on a database error, and kzo::InstallationError
// when the shop database is missing, not open to the program's account, or
// lacks tables or columns the program uses (the log-in's exchange is the one
// that chooses the database and reads its tables).
LoginResult checkLogin(TMainData &data, const QString &userName, const QString &password);

// The words for a log-in whose shop database the server refused: missing
// (unknown database) or not open to the program's account (no rights on it or
// its tables), with the server's text as a detail; empty for any other failure.
QString databaseRefusedText(const QString &database, const QString &host, const QString &account,
                            const kzo::db::DbError &error);

// What the account set-up reads for the logged-in user (qryUsers' row), in
// one exchange: the parameters, the region list (whole, and narrowed to the
// home region as the selector leaves it) and the user's quick lists.
QStringList accountStatements(TMainData &data);
// Holds on the connection what the log-in read ahead for the account set-up,
// when it was read for the logged-in account; false when it was not (the
// set-up then reads accountStatements itself). Taken once.
bool holdAccountReadsAhead(TMainData &data);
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
