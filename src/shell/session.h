#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class TMainData;

namespace kzo {

// What the screens and dialogs know of the running log-in: the edition, the
// selected region and the account. The main window owns it and keeps it
// current; screens receive it with the data module instead of reaching up
// into the main window, and ask for navigation through its signals.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(TMainData &data, QObject *parent = nullptr);

    // The edition name the program was started as.
    QString edition() const { return m_edition; }
    void setEdition(const QString &edition) { m_edition = edition; }

    // The selected region: a country_id, 0 for all regions, -1 for several.
    int region() const { return m_region; }
    void setRegion(int region);

    // The logged-in account (the data module's user row); 0 / empty before a log-in.
    int userId() const;
    QString userName() const; // the log-in name
    QString userRole() const; // the account's function ("Shop Administrator", ...)
    int homeRegion() const;   // the account's own country_id
    QString userType() const; // "usertype": a "Viewer" looks but does not export
    QString userEmail() const;
    // The account's further regions ("more_country"), as stored; null when
    // it has none.
    QVariant moreCountries() const;
    // The regions the account may only view ("view_country"), as stored.
    QString viewCountries() const;
    // The account's options string, normalized (see normalizedOptions):
    // the defaults before a log-in.
    QString userOptions() const;
    // Writes one position of the account's options (one UPDATE of its row)
    // and returns the new string. On an error the row is left unchanged and
    // kzo::db::DbError is thrown.
    QString storeUserOption(int position, bool on);

    // Asks the main window to run one of its actions by object name
    // ("Addresses2", "Quicklists1", ...); nothing happens without a window.
    void requestAction(const QString &actionName) { Q_EMIT actionRequested(actionName); }

Q_SIGNALS:
    void regionChanged(int region);
    void actionRequested(const QString &actionName);

private:
    TMainData &m_data;
    QString m_edition;
    int m_region = 0;
};

} // namespace kzo
