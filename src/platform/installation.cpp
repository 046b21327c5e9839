/*
 * Reads settings from an INI file named by the KZO_INI environment variable, or else kzo.ini
 * beside the executable. Each key is addressed as "section/key", which QSettings reads as a key in
 * [section]. The two-argument value throws InstallationError, naming the file and the missing key,
 * when the file or key is absent. has and the fallback overload return false or the fallback
 * instead.
 */
#include "platform/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kzo {

QString Installation::path()
{
    const QString env = qEnvironmentVariable("KZO_INI");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kzo.ini"));
}

bool Installation::has(const QString &section, const QString &key)
{
    // A missing file answers false rather than letting QSettings read an empty store.
    if (!QFileInfo::exists(path()))
        return false;
    QSettings ini(path(), QSettings::IniFormat);
    return ini.contains(section + QLatin1Char('/') + key);
}

QString Installation::value(const QString &section, const QString &key)
{
    const QString file = path();
    if (!QFileInfo::exists(file))
        throw InstallationError(QStringLiteral("The installation file %1 was not found.").arg(file));
    QSettings ini(file, QSettings::IniFormat);
    const QString k = section + QLatin1Char('/') + key;
    if (!ini.contains(k))
        throw InstallationError(QStringLiteral("The installation file %1 has no value for \"%2\" in section [%3].")
                                    .arg(file, key, section));
    // Every value is returned as text; callers convert it themselves.
    return ini.value(k).toString();
}

QString Installation::value(const QString &section, const QString &key, const QString &fallback)
{
    // The fallback is used when the file or the key is missing, so this overload never throws.
    if (!has(section, key))
        return fallback;
    QSettings ini(path(), QSettings::IniFormat);
    return ini.value(section + QLatin1Char('/') + key).toString();
}

} // namespace kzo
