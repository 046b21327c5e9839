#include "shell/login.h"

#include "db/typedtext.h"
#include "platform/installation.h"
#include "platform/usersettings.h"
#include "shell/maindata.h"
#include "shell/regions.h"
#include "shell/schemacheck.h"

#include <QCryptographicHash>

#include <utility>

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

namespace {

// The statements of accountStatements with the account's id and home region
// given as SQL.
QStringList accountStatementsFor(TMainData &d, const QString &id, const QString &homeFilter)
{
    kzo::db::Query &countries = *d.dbCountry;
    kzo::db::Query &lists = *d.dbQuickLists;
    QStringList statements{d.dbParameters->openingStatement(), countries.openingStatement(QString())};
    if (!homeFilter.isEmpty())
        statements << countries.openingStatement(homeFilter);
    // The quick lists' statement with its :user written as `id`: a number
    // no account has stands in for it, then gives way.
    const QVariant user = lists.param(QStringLiteral("user"));
    constexpr qint64 standIn = -7700000000001;
    lists.setParam(QStringLiteral("user"), standIn);
    statements << lists.openingStatement().replace(QString::number(standIn), id);
    lists.setParam(QStringLiteral("user"), user);
    return statements;
}

// The log-in's statement, and the account set-up's reads written for the
// account `userName` names (its row of exactly that name first, as the
// log-in finds it), with the id and home region they were written for: one
// exchange. The log-in's own read is then served from it.
void readAccountAhead(TMainData &d, const QString &userName)
{
    kzo::db::Connection &c = *d.MyConnection;
    const QString name = c.quote(userName);
    const QString account = QStringLiteral("FROM jos_users WHERE username = %1 ORDER BY BINARY username = %1 DESC, id "
                                           "LIMIT 1")
                                .arg(name);
    const QString id = QStringLiteral("(SELECT id ") + account + QLatin1Char(')');
    const QString home = QStringLiteral("country_id = (SELECT country_id ") + account + QLatin1Char(')');
    const QStringList reads = accountStatementsFor(d, id, home);
    const QStringList statements =
        QStringList{d.qryUsers->openingStatement(), QStringLiteral("SELECT id, country_id ") + account} + reads;
    d.accountReadsAhead = {};
    QList<kzo::db::StatementResult> results = c.batches().exec(statements);
    c.batches().hold({results.takeFirst()});
    const kzo::db::StatementResult named = results.takeFirst();
    if (named.rows.isEmpty())
        return;
    d.accountReadsAhead.userId = named.value(0, QStringLiteral("id")).toLongLong();
    d.accountReadsAhead.homeRegion = named.value(0, QStringLiteral("country_id")).toLongLong();
    d.accountReadsAhead.results = results;
}

// The log-in's exchange is the connection's first: the one that reads the
// shop's tables. A shop database without what the program uses is named
// then, rather than failing later with a server message in mid-work.
void requireSchema(kzo::db::Connection &c)
{
    if (!c.isSetUp())
        return;
    const QStringList missing = schemacheck::missing(c);
    if (!missing.isEmpty())
        throw kzo::InstallationError(schemacheck::missingText(missing));
}

// A shop database the server does not have, or does not open to this
// program's account, is told in the user's words, with the server's own text
// as a detail; the program cannot work without it.
void requireDatabase(const kzo::db::Connection &c, const kzo::db::DbError &error)
{
    const QString text = databaseRefusedText(c.databaseName(), c.host(), c.userName(), error);
    if (!text.isEmpty())
        throw kzo::InstallationError(text);
}

LoginResult passwordResult(kzo::db::Query &users, const QString &userName, const QString &password)
{
    if (!users.locate(QStringLiteral("username"), userName))
        return LoginResult::UnknownUser;
    const QString stored = users.asString(QStringLiteral("password"));
    if (stored.isEmpty())
        return LoginResult::WrongPassword;
    // The password exactly as typed, blanks included: the password dialog
    // refuses blanks at its ends, so what was set is what is typed here.
    return passwordText(password, passwordSalt(stored)) == stored ? LoginResult::Accepted : LoginResult::WrongPassword;
}

} // namespace

QString databaseRefusedText(const QString &database, const QString &host, const QString &account,
                            const kzo::db::DbError &error)
{
    QString what;
    switch (error.nativeCode()) {
    case 1049: // unknown database
        what = QStringLiteral("The shop database \"%1\" does not exist on the database server %2.").arg(database, host);
        break;
    case 1044: // no rights on the database
    case 1142: // no rights on a table
    case 1143: // no rights on a column
        what = QStringLiteral("The shop database \"%1\" on the database server %2 is not open to this program's "
                              "account \"%3\".")
                   .arg(database, host, account);
        break;
    default: return {};
    }
    return what + QStringLiteral("\rPlease ask your IT department for help.\r\rThe server's words: ") + error.failure()
        + QStringLiteral("\r\rApplication closing.");
}

QStringList accountStatements(TMainData &data)
{
    kzo::db::Query &user = *data.qryUsers;
    const qint64 id = user.asInt(QStringLiteral("id"));
    data.dbQuickLists->setParam(QStringLiteral("user"), id);
    return accountStatementsFor(data, QString::number(id),
                                regions::homeFilter(int(user.asInt(QStringLiteral("country_id")))));
}

bool holdAccountReadsAhead(TMainData &data)
{
    TMainData::AccountReadsAhead ahead = std::exchange(data.accountReadsAhead, {});
    kzo::db::Query &user = *data.qryUsers;
    if (ahead.results.isEmpty() || !user.isOpen() || user.recNo() < 0
        || ahead.userId != user.asInt(QStringLiteral("id"))
        || ahead.homeRegion != user.asInt(QStringLiteral("country_id")))
        return false;
    const QStringList statements = accountStatements(data);
    // Read with the region narrowed whatever the home region; without one
    // the set-up does not ask for it.
    if (statements.size() < ahead.results.size())
        ahead.results.removeAt(2);
    for (int i = 0; i < statements.size(); ++i)
        ahead.results[i].sql = statements.at(i);
    data.MyConnection->batches().hold(ahead.results);
    return true;
}

LoginResult checkLogin(TMainData &data, const QString &userName, const QString &password)
{
    // The typed name reaches the SQL only as a literal of the layer's
    // quoting helper (the parameter and readAccountAhead's quote). The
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
    try {
        readAccountAhead(data, userName);
    } catch (const kzo::db::DbError &e) {
        requireDatabase(*data.MyConnection, e);
        requireSchema(*data.MyConnection);
        throw;
    }
    requireSchema(*data.MyConnection);
    users.open();
    const LoginResult result = passwordResult(users, userName, password);
    if (result != LoginResult::Accepted)
        data.accountReadsAhead = {};
    return result;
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
