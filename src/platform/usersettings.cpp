#include "platform/usersettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace kzo {

namespace {

constexpr auto kOrganization = "KZO";
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the settings file readable by its owner only before anything is
// written into it, so that stored credentials are never readable by others.
void ensurePrivateFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        qWarning("Cannot create the settings file %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

} // namespace

UserSettings::UserSettings(const QString &edition) : m_edition(edition) { }

std::unique_ptr<QSettings> UserSettings::open() const
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganization),
                                       m_edition);
}

QString UserSettings::fileName() const
{
    return open()->fileName();
}

bool UserSettings::contains(const QString &name) const
{
    return open()->contains(name);
}

QString UserSettings::string(const QString &name) const
{
    const QVariant v = open()->value(name);
    // An ini value with unquoted commas reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

std::optional<qint64> UserSettings::integer(const QString &name) const
{
    const QVariant v = open()->value(name);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::QString: {
        // The ini format keeps every value as text: a whole number is one
        // that parses completely; "#FF0000" or "red" is of another kind.
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

void UserSettings::setString(const QString &name, const QString &value)
{
    write([&](QSettings &s) { s.setValue(name, value); });
}

void UserSettings::setInteger(const QString &name, qint64 value)
{
    write([&](QSettings &s) { s.setValue(name, value); });
}

void UserSettings::remove(const QString &name)
{
    if (!contains(name))
        return;
    write([&](QSettings &s) { s.remove(name); });
}

void UserSettings::write(const std::function<void(QSettings &)> &change)
{
    const QString path = fileName();
    ensurePrivateFile(path);
    {
        const auto s = open();
        change(*s);
        s->sync();
        if (s->status() != QSettings::NoError)
            qWarning("Cannot write the settings file %s", qPrintable(path));
    }
    // Saving replaces the file; make sure the new one is private too.
    QFile::setPermissions(path, kOwnerOnly);
}

} // namespace kzo
