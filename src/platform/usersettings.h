#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace kzo {

// Per-user settings of one edition: QSettings("KZO", <edition>), on Linux
// ~/.config/KZO/<edition>.conf, kept readable by its owner only. Holds the
// remembered log-in ("UserName", "Password", "AutoLogin") and the theme
// overrides ("ColorStart", ..., "ShopFont"), and "AppliedDPI".
class UserSettings
{
public:
    explicit UserSettings(const QString &edition);

    QString edition() const { return m_edition; }
    QString fileName() const;

    bool contains(const QString &name) const;
    // The value as text; empty when missing.
    QString string(const QString &name) const;
    // The value when it is stored as a whole number; a missing value or one
    // of another kind (a colour stored as text) gives nothing.
    std::optional<qint64> integer(const QString &name) const;

    void setString(const QString &name, const QString &value);
    void setInteger(const QString &name, qint64 value);
    // Removing a value that does not exist is not an error.
    void remove(const QString &name);

private:
    std::unique_ptr<QSettings> open() const;
    // Applies `change`, saves, and keeps the file private to its owner.
    void write(const std::function<void(QSettings &)> &change);

    QString m_edition;
};

} // namespace kzo
