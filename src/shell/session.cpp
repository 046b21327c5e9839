#include "shell/session.h"

#include "shell/maindata.h"
#include "shell/options.h"

namespace kzo {

namespace {

const db::Query *userRow(const TMainData &data)
{
    const db::Query *u = data.qryUsers;
    return u && u->isOpen() && u->recordCount() > 0 ? u : nullptr;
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
    const db::Query *u = userRow(m_data);
    return u ? int(u->asInt(QStringLiteral("id"))) : 0;
}

QString Session::userName() const
{
    const db::Query *u = userRow(m_data);
    return u ? u->asString(QStringLiteral("username")) : QString();
}

QString Session::userRole() const
{
    const db::Query *u = userRow(m_data);
    return u ? u->asString(QStringLiteral("function")) : QString();
}

int Session::homeRegion() const
{
    const db::Query *u = userRow(m_data);
    return u ? int(u->asInt(QStringLiteral("country_id"))) : 0;
}

QString Session::userType() const
{
    const db::Query *u = userRow(m_data);
    return u ? u->asString(QStringLiteral("usertype")) : QString();
}

QString Session::userEmail() const
{
    const db::Query *u = userRow(m_data);
    return u ? u->asString(QStringLiteral("email")) : QString();
}

QVariant Session::moreCountries() const
{
    const db::Query *u = userRow(m_data);
    return u && !u->isNull(QStringLiteral("more_country")) ? u->value(QStringLiteral("more_country")) : QVariant();
}

QString Session::userOptions() const
{
    const db::Query *u = userRow(m_data);
    return normalizedOptions(u && u->hasField(QStringLiteral("opties")) ? u->value(QStringLiteral("opties"))
                                                                        : QVariant());
}

} // namespace kzo
