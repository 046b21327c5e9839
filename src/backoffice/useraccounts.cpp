/*
 * Holds the rules behind the user-account screen. These cover roles and which of them may change
 * protected accounts, how a role maps to a user type, and how the comma-separated region lists
 * more_country and view_country are read, ticked and written back. They also cover checks for
 * log-in names, generating a free log-in name, adding a default account, and making sure a user
 * has a sender address row before it is shown. The tick functions work in order: ticksFor reads
 * the stored lists, setTick changes one region, and writeLists merges the result with the stored
 * lists and posts only what changed.
 */
#include "backoffice/useraccounts.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "shell/maindata.h"

#include <QSet>
#include <QSqlQuery>

using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::Query;

namespace useraccounts {

const QStringList &roles()
{
    static const QStringList list = {
        QStringLiteral("Shopper"),
        QStringLiteral("Manager"),
        QStringLiteral("QOR Employee"),
        QStringLiteral("QOR Management"),
        QStringLiteral("Warehouse Admin"),
        QStringLiteral("Viewer"),
        QStringLiteral("Shop Administrator"),
        QStringLiteral("Limited Shopper"),
    };
    return list;
}

bool administers(const QString &role)
{
    // Only these two roles can change the log-in name, e-mail or password of guarded accounts.
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("QOR Management");
}

bool guardedAccount(const QString &role)
{
    return administers(role) || role == QLatin1String("QOR Employee");
}

QString accountChangeRefusal(const QString &loggedInRole, const QString &accountRole)
{
    // An empty result means the change is allowed. For example, a Manager editing a QOR Employee
    // account is refused, while the same Manager editing a Shopper account is allowed.
    if (administers(loggedInRole) || !guardedAccount(accountRole))
        return {};
    return QStringLiteral("Only a Shop Administrator or QOR Management can change the log-in name, e-mail or password "
                          "of a %1 account. Nothing has been changed.")
        .arg(accountRole);
}

QString userTypeFor(const QString &role, const QString &current)
{
    static const QHash<QString, QString> groups = {
        {QStringLiteral("Shopper"), QStringLiteral("Registered")},
        {QStringLiteral("Manager"), QStringLiteral("Administrator")},
        {QStringLiteral("QOR Employee"), QStringLiteral("Administrator")},
        {QStringLiteral("QOR Management"), QStringLiteral("Super Administrator")},
        {QStringLiteral("Warehouse Admin"), QStringLiteral("Registered")},
        {QStringLiteral("Viewer"), QStringLiteral("Registered")},
        {QStringLiteral("Shop Administrator"), QStringLiteral("Super Administrator")},
    };
    // Roles not in the map, such as "Limited Shopper", keep the user type the account already has.
    return groups.value(role, current);
}

QString regionsStatement()
{
    return QStringLiteral("SELECT country_id, country_name, country_nummer FROM jos_country "
                          "ORDER BY country_nummer, country_id");
}

QList<Region> allRegions(Connection &c)
{
    const kzo::db::StatementResult held = kzo::db::readOnce(c, regionsStatement());
    QList<Region> list;
    for (int r = 0; r < held.rows.size(); ++r)
        list.append({held.value(r, QStringLiteral("country_id")).toInt(),
                     held.value(r, QStringLiteral("country_name")).toString(),
                     held.value(r, QStringLiteral("country_nummer")).toInt()});
    return list;
}

QString storedList(const QVariant &value)
{
    // A NULL list is read as "0", the stored form of an empty list.
    return value.isNull() ? QStringLiteral("0") : Dataset::toText(value);
}

bool listHas(const QString &list, int region)
{
    // Wrapping both strings in commas matches whole ids only. For example, with list "12,3" and
    // region 2, ",12,3," does not contain ",2,".
    return (QLatin1Char(',') + list + QLatin1Char(','))
        .contains(QLatin1Char(',') + QString::number(region) + QLatin1Char(','));
}

QList<Tick> ticksFor(const QList<Region> &regions, const QVariant &moreCountry, const QVariant &viewCountry)
{
    const QString more = storedList(moreCountry);
    const QString view = storedList(viewCountry);
    QList<Tick> ticks;
    for (const Region &r : regions)
        ticks.append({r.id, listHas(more, r.id), listHas(view, r.id)});
    return ticks;
}

void setTick(Tick &tick, bool shopColumn, bool ticked)
{
    (shopColumn ? tick.shop : tick.view) = ticked;
    // A region is either in the shop list or in the view-only list, never both. Ticking one column
    // clears the other, while unticking leaves the other column as it is.
    if (ticked)
        (shopColumn ? tick.view : tick.shop) = false;
}

QString listAfter(const QString &old, const QList<Tick> &ticks, bool shopColumn)
{
    // Ids for regions shown as ticks are rebuilt from the ticks alone. Ids for regions that are
    // not shown survive from the old list.
    QSet<QString> shown;
    for (const Tick &t : ticks)
        shown.insert(QString::number(t.region));
    QStringList ids;
    for (const QString &part : old.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = part.trimmed();
        // The 0 placeholder and repeated ids are dropped. For example, old "5,0,7,5" with region 7
        // unticked and region 8 ticked for the shop gives "5,8".
        if (id.isEmpty() || id == QLatin1String("0") || shown.contains(id) || ids.contains(id))
            continue;
        ids.append(id);
    }
    for (const Tick &t : ticks)
        if (shopColumn ? t.shop : t.view)
            ids.append(QString::number(t.region));
    // An empty result is stored as "0", the same form storedList reads back.
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

void writeLists(Dataset &users, const QList<Tick> &ticks)
{
    const QString more = listAfter(storedList(users.value(QStringLiteral("more_country"))), ticks, true);
    const QString view = listAfter(storedList(users.value(QStringLiteral("view_country"))), ticks, false);
    // Only a list that changes is written (and checked against what was read).
    users.edit();
    // The NULL check makes a NULL column get written as "0", even though storedList already reads
    // it as "0".
    if (more != Dataset::toText(users.value(QStringLiteral("more_country")))
        || users.isNull(QStringLiteral("more_country")))
        users.setValue(QStringLiteral("more_country"), more);
    if (view != Dataset::toText(users.value(QStringLiteral("view_country")))
        || users.isNull(QStringLiteral("view_country")))
        users.setValue(QStringLiteral("view_country"), view);
    users.post();
}

QString toggledBlock(const QString &block)
{
    // Any value other than "0", including an empty one, toggles to "0".
    return block == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

void toggleBlock(Dataset &users)
{
    const QString next = toggledBlock(users.asString(QStringLiteral("block")));
    users.edit();
    users.setValue(QStringLiteral("block"), next);
    users.post();
}

void setRole(Dataset &users, const QString &role)
{
    // The role and the user type are posted together, so a role never stays paired with an old
    // group. Unknown roles keep the current user type.
    const QString group = userTypeFor(role, users.asString(QStringLiteral("usertype")));
    users.edit();
    users.setValue(QStringLiteral("function"), role);
    users.setValue(QStringLiteral("usertype"), group);
    users.post();
}

QString searchCondition(const Connection &c, const QString &typed)
{
    const QString s = typed.trimmed();
    // Blank input gives an empty condition, which the caller can take to mean no search filter.
    if (s.isEmpty())
        return QString();
    // Each column's own literal: a character its character set lacks matches
    // no row there, rather than the server refusing the mix.
    const QString users = QStringLiteral("jos_users");
    return QStringLiteral("name like %1 OR username like %2 OR email like %3")
        .arg(kzo::db::quoteLikeFor(c, users, QStringLiteral("name"), s),
             kzo::db::quoteLikeFor(c, users, QStringLiteral("username"), s),
             kzo::db::quoteLikeFor(c, users, QStringLiteral("email"), s));
}

QHash<QString, QString> userCaptions(bool qorshop)
{
    // The qorshop variant relabels the region columns as customers. The column names stay the
    // same.
    const QString regions = qorshop ? QStringLiteral("Additional Customers") : QStringLiteral("Additional Regions");
    return {
        {QStringLiteral("username"), QStringLiteral("Login name")},
        {QStringLiteral("name"), QStringLiteral("Full Name")},
        {QStringLiteral("block"), QStringLiteral("Status")},
        {QStringLiteral("country_id"), qorshop ? QStringLiteral("Customer") : QStringLiteral("Default Region")},
        {QStringLiteral("function"), QStringLiteral("Function")},
        {QStringLiteral("more_country"), regions + QStringLiteral(" (Shop)")},
        {QStringLiteral("view_country"), regions + QStringLiteral(" (View Only)")},
        {QStringLiteral("password"), QStringLiteral("Password")},
    };
}

const QList<QPair<QString, QString>> &senderAddressRows()
{
    // Each pair is a caption followed by the column it shows, in display order.
    static const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Company"), QStringLiteral("company")},
        {QStringLiteral("Title"), QStringLiteral("title")},
        {QStringLiteral("Last name"), QStringLiteral("last_name")},
        {QStringLiteral("First name"), QStringLiteral("first_name")},
        {QStringLiteral("Middle name"), QStringLiteral("middle_name")},
        {QStringLiteral("phone_1"), QStringLiteral("phone_1")},
        {QStringLiteral("phone_2"), QStringLiteral("phone_2")},
        {QStringLiteral("fax"), QStringLiteral("fax")},
        {QStringLiteral("address_1"), QStringLiteral("address_1")},
        {QStringLiteral("address_2"), QStringLiteral("address_2")},
        {QStringLiteral("City"), QStringLiteral("city")},
        {QStringLiteral("Country"), QStringLiteral("country")},
        {QStringLiteral("zip"), QStringLiteral("zip")},
        {QStringLiteral("user_email"), QStringLiteral("user_email")},
    };
    return rows;
}

QString userNameRefusal(Connection &c, int id, const QString &name)
{
    // Nobody logs in with an empty name, and blanks around a name are not
    // typed at the log-in: the account could no longer be used.
    if (name.trimmed().isEmpty())
        return QStringLiteral("\"Login name\" is empty. Please type the name the account logs in with; nothing has "
                              "been saved.");
    if (name.trimmed() != name)
        return QStringLiteral("\"Login name\" begins or ends with a blank, which nobody types at the log-in. Please "
                              "remove it; nothing has been saved.");
    // The log-in reads the accounts the column's collation matches and takes
    // the one whose name is exactly the typed one: two accounts with exactly
    // one name would leave one of them unable to log in.
    QSqlQuery q = c.exec(QStringLiteral("SELECT username FROM jos_users WHERE username = %1 AND id <> %2")
                             .arg(kzo::db::quoteFor(c, QStringLiteral("jos_users"), QStringLiteral("username"), name))
                             .arg(id));
    while (q.next())
        if (q.value(0).toString() == name)
            return QStringLiteral("The log-in name \"%1\" is already used by another account. Please choose another; "
                                  "nothing has been saved.")
                .arg(name);
    return {};
}

QString freeUserName(Connection &c, const QString &base)
{
    QString escaped = base;
    // Backslash is escaped first, so the backslashes added for % and _ are not escaped again. This
    // makes the base match literally as a prefix.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    QSqlQuery q = c.exec(QStringLiteral("SELECT username FROM jos_users WHERE username LIKE %1")
                             .arg(c.quoteLikePattern(escaped + QLatin1Char('%'))));
    QSet<QString> taken;
    while (q.next())
        taken.insert(q.value(0).toString());
    // Otherwise numbers from 2 upwards are tried. For example, with Loginname and Loginname2
    // taken, the result is Loginname3. The loop always ends, because the taken set is finite.
    if (!taken.contains(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

int addUser(TMainData &data, int region)
{
    Query &users = *data.dbUsers;
    // The filter is cleared so the appended row belongs to the unfiltered set.
    users.setFilterSQL(QString());
    if (!users.isOpen())
        users.open();
    // The free name is chosen before the append, so the query does not run while a row is being
    // inserted.
    const QString userName = freeUserName(*data.MyConnection, QStringLiteral("Loginname"));
    users.append();
    try {
        users.setValue(QStringLiteral("name"), QStringLiteral("Full Username"));
        users.setValue(QStringLiteral("username"), userName);
        users.setValue(QStringLiteral("email"), QString(QLatin1String("")));
        users.setValue(QStringLiteral("password"), QString(QLatin1String("")));
        users.setValue(QStringLiteral("usertype"), QStringLiteral("Registered"));
        users.setValue(QStringLiteral("function"), QStringLiteral("Shopper"));
        users.setValue(QStringLiteral("params"), QStringLiteral(" "));
        users.setValue(QStringLiteral("registerDate"), kzo::localNow());
        users.setValue(QStringLiteral("block"), QStringLiteral("0"));
        users.setValue(QStringLiteral("country_id"), region);
        users.setValue(QStringLiteral("more_country"), QStringLiteral("0"));
        users.setValue(QStringLiteral("view_country"), QStringLiteral("0"));
        users.post();
    } catch (...) {
        // Any failure, including in post, cancels the half-filled row before the exception is
        // rethrown, so the dataset is not left in insert state.
        users.cancel();
        throw;
    }
    // Reads the id of the row just posted, which is the dataset's current row after post.
    return int(users.asInt(QStringLiteral("id")));
}

void showSenderAddress(TMainData &data, int userId)
{
    Connection &c = *data.MyConnection;
    Query &from = *data.dbAddressFrom;
    // A zero or negative id opens the query with a NULL parameter instead of a user's id.
    from.setParam(QStringLiteral("id"), userId > 0 ? QVariant(userId) : QVariant());
    if (userId > 0) {
        // The one statement either writes the whole row or nothing: there is
        // nothing to take back.
        const kzo::db::Compensation nothingToUndo{
            {QStringLiteral("jos_vm_user_info")}, [] {}, [] { return QString(); }};
        QList<kzo::db::StatementResult> results;
        // NOT EXISTS makes the insert idempotent: a user's default BT row is created only once,
        // with its e-mail copied from jos_users. The query's opening statement is passed along so
        // its rows are read in the same exchange.
        kzo::db::writeAllOrNothing(
            c,
            {QStringLiteral("INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, address_type_name, "
                            "user_email) SELECT REPLACE(UUID(), '-', ''), id, 'BT', '-default-', email FROM jos_users "
                            "WHERE id = %1 AND NOT EXISTS (SELECT 1 FROM jos_vm_user_info WHERE user_id = %1 AND "
                            "address_type = 'BT')")
                 .arg(userId)},
            nothingToUndo, {from.openingStatement()}, results);
    }
    // Opens the query the first time and refreshes it afterwards, so the address shown reflects
    // the row just ensured.
    from.isOpen() ? from.refresh() : from.open();
}

} // namespace useraccounts
