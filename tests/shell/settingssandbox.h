#pragma once

#include "platform/usersettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Points the per-user settings at a temporary folder, so tests never touch
// the real user's remembered log-in. Call before the first settings access.
class SettingsSandbox
{
public:
    SettingsSandbox()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    bool isActive() const
    {
        return m_dir.isValid() && kzo::UserSettings(QStringLiteral("probe")).fileName().startsWith(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};
