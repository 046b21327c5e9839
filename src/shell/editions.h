#pragma once

#include "platform/theme.h"

#include <QString>
#include <QStringList>

// The editions of the program: one executable serves every shop; the name it
// is started as selects the shop.
namespace editions {

// The edition name from the file name the program was started as:
// lower case, without folder; when it contains ".exe" only the part before
// the first ".exe".
QString nameFromPath(const QString &argv0);

// The window caption's edition part: first letter upper case, the rest as is
// (up to character 255), then " 1.49.0 User  : ".
QString windowCaption(const QString &edition);

// The log-in window's caption ("BroltoShop", "Felun/OdraxShop", ...).
QString loginCaption(const QString &edition);

// Which database host an edition uses.
enum class HostRole {
    Main,
    Second,
    Port443,
    InternalOrExternal
};

// The connection values of an edition's block in the edition table.
struct ConnectionBlock
{
    QString edition; // empty for the values stored with the data module
    HostRole host = HostRole::Main;
    int port = 3306; // the protocol port of the table (3306 or 443)
    QString database;
    QString account;
    bool connectsInBlock = false;
    QString label; // lblProgram caption; empty: unchanged ("Brolto Shop")
};

// The blocks in the order the start-up tests them.
const QList<ConnectionBlock> &connectionBlocks();
// The block of an edition, or the stored values for an edition without one.
ConnectionBlock connectionBlock(const QString &edition);

// Installation values (kzo.ini): the host name of a role, for umboshop &
// co. decided by the local network address; the real port for a protocol
// port; the password of an edition ("default" for the stored values).
QString hostName(HostRole role);
QString port443Host();
int realPort(int protocolPort);
QString password(const QString &edition);
// The internal-or-external rule: internal when any local IPv4 address text
// contains the installation's internal prefix.
bool onInternalNetwork(const QStringList &localAddresses, const QString &internalPrefix);

// Presentation and services of an edition.
struct Presentation
{
    QString loginPicture; // component name of the log-in picture, empty: none
    QString font;         // "Comic Sans MS" or "Arial"
    QString themeSet;     // "broltoshop", ..., "default"
    bool fullButtonSet = false;
};
Presentation presentation(const QString &edition);

// The update description file's URL: <base>/updates/<edition>.INF, base
// from the installation file's [update] section (edition key or "default").
QString updateFeedUrl(const QString &edition);

// The theme: defaults, the edition's set, the DPI, the per-user overrides,
// then the derived values.
kzo::TTheme buildTheme(const QString &edition);

} // namespace editions
