#include "shell/session.h"

#include "db/dataset.h"
#include "db/query.h"
#include "shell/maindata.h"
#include "shell/options.h"

namespace kzo {

namespace {

// A field of the logged-in account's row; null before a log-in, for a NULL
// and for a column the shop's table lacks.
QVariant userValue(const TMainData &data, const QString &field)
{
    const db::Query *u = data.qryUsers;
    return u && u->isOpen() && u->recordCount() > 0 && u->hasField(field) ? u->value(field) : QVariant();
}

} // namespace

Session::Session(TMainData &data, QObject *parent) : QObject(parent), m_data(data) { }

void Session::setRegion(int region)
{
    if (region == m_region)
        return;
    m_region = region;
    Q_EMIT regionChanged(region);
}

int Session::userId() const
{
    return int(db::Dataset::toInt(userValue(m_data, QStringLiteral("id"))));
}

QString Session::userName() const
{
    return db::Dataset::toText(userValue(m_data, QStringLiteral("username")));
}

QString Session::userRole() const
{
    return db::Dataset::toText(userValue(m_data, QStringLiteral("function")));
}

int Session::homeRegion() const
{
    return int(db::Dataset::toInt(userValue(m_data, QStringLiteral("country_id"))));
}

QString Session::userType() const
{
    return db::Dataset::toText(userValue(m_data, QStringLiteral("usertype")));
}

QString Session::userEmail() const
{
    return db::Dataset::toText(userValue(m_data, QStringLiteral("email")));
}

QVariant Session::moreCountries() const
{
    return userValue(m_data, QStringLiteral("more_country"));
}

QString Session::viewCountries() const
{
    return db::Dataset::toText(userValue(m_data, QStringLiteral("view_country")));
}

QString Session::userOptions() const
{
    return normalizedOptions(userValue(m_data, QStringLiteral("opties")));
}

QString Session::storeUserOption(int position, bool on)
{
    db::Query &users = *m_data.qryUsers;
    const QString field = QStringLiteral("opties");
    // Written only over the string as read: where another session of the
    // account changed an option meanwhile, the box is set again in the
    // string as it is now, so that option stays.
    users.setTypedEdits({{field, QStringLiteral("Program Options")}});
    for (bool again = true;; again = false) {
        const QString updated = withOption(normalizedOptions(users.value(field)), position, on);
        users.edit();
        users.setValue(field, updated);
        try {
            users.post();
            return updated;
        } catch (const db::WriteConflict &conflict) {
            users.cancel(); // the row holds the string as it is now
            if (!again || conflict.field().isEmpty())
                throw;
        } catch (...) {
            users.cancel();
            throw;
        }
    }
}

} // namespace kzo
