/*
 * Works out everything that depends on the edition name the program was started as: its database
 * connection values, values from the installation file, its log-in presentation and its colour
 * theme. Three tables (the theme sets, the presentations and the connection blocks) are searched
 * one entry at a time by name, and an unknown name falls back to fixed default values. For three
 * editions, the host is chosen by matching the local IPv4 addresses against a prefix from the
 * installation file. buildTheme builds the theme in layers: defaults, the edition's set, the DPI,
 * the per-user overrides, and finally the values derived from the result.
 */
#include "shell/editions.h"

#include "platform/installation.h"
#include "platform/usersettings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>
#include <limits>
#include <optional>

using kzo::ColorValue;
using kzo::Installation;
using kzo::InstallationError;
using kzo::TTheme;

namespace editions {

namespace {

// Used by loginCaption to find where the trailing "shop" begins in an edition name.
const QString kShop = QStringLiteral("shop");

// The three editions whose host depends on the local network.
bool usesInternalOrExternalHost(const QString &edition)
{
    // Must list the same editions as the InternalOrExternal blocks in connectionBlocks. password
    // relies on it to fall back to the "internal" key.
    return edition == u"umboshop" || edition == u"vuskshop" || edition == u"welbrisenshop";
}

QStringList localIPv4Addresses()
{
    QStringList result;
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            result << a.toString();
    }
    return result;
}

// One column of the theme table. A missing style colour keeps the form's.
struct ThemeSet
{
    const char *name;
    ColorValue gradient; // ColorGradientStart and ColorGradientStop
    ColorValue splash;
    ColorValue status; // ColorStatusStart and ColorStatusStop
    ColorValue warningStart;
    ColorValue warningStop;
    ColorValue button;
    ColorValue buttonText;
    ColorValue buttonHot;
    ColorValue buttonHotText;
    // An unset optional leaves the default theme's grid style as it was, because applySet only
    // calls setColor when a value is present.
    std::optional<ColorValue> header;
    std::optional<ColorValue> background;
    std::optional<ColorValue> odd;
    std::optional<ColorValue> even;
    std::optional<ColorValue> selectie;
    const char *font; // nullptr keeps the default
};

using kzo::clWindow;
// A short name so that the table's rows can write "none" for an unset style colour.
constexpr auto none = std::nullopt;

// clang-format off
const ThemeSet kThemeSets[] = {
    // name             gradient  splash    status    warnStart warnStop  button    btnText   btnHot    btnHotText
    {"broltoshop",      0xFFFFFF, 0x46C6A3, 0x46C6A3, 0x1921E3, 0x1921E3, 0x374200, 0xFFFFFF, 0x46C6A3,
     0x374200 /* the set's ColorButton */,
     /* header, background, odd, even, selectie */ 0x374200, 0xFFFFFF, none, none, none, "Comic Sans MS"},
    {"broltoshopdemo",  0xFFFFFF, 0x46C6A3, 0x46C6A3, 0x1921E3, 0x1921E3, 0x374200, 0xFFFFFF, 0x46C6A3, 0xFFFFFF,
     none, none, none, none, none, nullptr},
    {"kantrushop",      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, clWindow, clWindow, 0x374340, 0xFFFFFF, 0x00B4F0, 0x404337,
     0x00B4F0, 0xFFFFFF, 0xFFFFFF, 0xCFD9D9, 0x374340, "Arial"},
    {"parvelshop",      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, clWindow, clWindow, 0x000000, 0xFFFFFF, 0xFFCC99, 0x404337,
     0xD8AF79, 0xFFFFFF, 0xFFFFFF, 0xCFD9D9, 0xC0C0C0, "Arial"},
    {"umboshop",        0xFFFFFF, clWindow, 0x755E0B, 0x0066FF, 0x0066FF, 0x6B6B6B, 0xFFFFFF, 0x755E0B, 0xFFFFFF,
     0x755E0B, 0x19979F, 0xFFFFFF, 0xF8F8F8, 0xAD981D, nullptr},
    {"solverashop",     0xFFFFFF, 0xFFFFFF, 0x333333, 0x0099FF, 0x0099FF, 0x374200, 0xFFFFFF, 0x46C6A3, 0xFFFFFF,
     0x000000, 0x19979F, 0xD5D5FF, 0xF4F4F4, 0x0000FF, nullptr},
    {"tupashop",        0xFFFFFF, 0x46C6A3, 0x46C6A3, 0x1921E3, 0x1921E3, 0x374200, 0xFFFFFF, 0x46C6A3, 0xFFFFFF,
     none, none, 0xD5D5FF, 0xF4F4F4, 0x0000FF, nullptr},
};
// clang-format on

struct EditionEntry
{
    const char *edition;
    // Its themeSet names a row of kThemeSets. Several editions share one set (felunodraxshop uses
    // "kantrushop"), and "default" matches no row, so such an edition keeps the plain defaults.
    Presentation presentation;
};

const QString kComic = QStringLiteral("Comic Sans MS");
const QString kArial = QStringLiteral("Arial");

const QList<EditionEntry> &presentations()
{
    // Built on the first call and kept for the rest of the run; presentation and isListedEdition
    // both search it by exact name.
    static const QList<EditionEntry> list = {
        {"broltoshop", {QStringLiteral("cxImage1"), kComic, QStringLiteral("broltoshop"), true}},
        {"broltoshopdemo", {QStringLiteral("cxImage1"), kComic, QStringLiteral("broltoshopdemo"), false}},
        {"kantrushop", {QStringLiteral("KantruImage"), kArial, QStringLiteral("kantrushop"), true}},
        {"felunodraxshop", {QStringLiteral("Odrexaneimage"), kArial, QStringLiteral("kantrushop"), true}},
        {"parvelshop", {QStringLiteral("ParvelImage"), kArial, QStringLiteral("parvelshop"), false}},
        {"wembyshop", {QStringLiteral("WembyImage"), kArial, QStringLiteral("kantrushop"), true}},
        {"torvashop", {QStringLiteral("TorvaImage"), kArial, QStringLiteral("kantrushop"), true}},
        {"tirondoshop", {QStringLiteral("TirondoImage"), kArial, QStringLiteral("parvelshop"), true}},
        {"pelkshop", {QStringLiteral("PelkImage"), kArial, QStringLiteral("kantrushop"), true}},
        {"umboshop", {QString(), kComic, QStringLiteral("umboshop"), false}},
        {"solverashop", {QStringLiteral("SolveraImage"), kComic, QStringLiteral("solverashop"), false}},
        {"tupashop", {QString(), kComic, QStringLiteral("tupashop"), false}},
        {"vuskshop", {QString(), kComic, QStringLiteral("umboshop"), false}},
        {"qorshop", {QStringLiteral("QORImage"), kComic, QStringLiteral("umboshop"), false}},
        {"welbrisenshop", {QStringLiteral("WelbrisenImage"), kComic, QStringLiteral("broltoshopdemo"), false}},
        {"clovyshop", {QString(), kComic, QStringLiteral("default"), false}},
    };
    return list;
}

// The form's grid styles and the theme defaults.
TTheme defaultTheme()
{
    const QString tahoma = QStringLiteral("Tahoma");
    // ColorWarningGradientStop, the gradient colours and the splash colour are not set here;
    // applySet or the user's overrides give them their values.
    TTheme t;
    t.ColorWarningGradientStart = 0x1921E3;
    t.ColorBack = 0xFFFFFF;
    t.ColorButton = kzo::clDefault;
    t.ColorButtonHot = kzo::clDefault;
    t.ColorStatusStart = 0xFFFFFF;
    t.ColorStatusStop = 0xFFFFFF;
    t.ColorButtonText = 0;
    t.ShopFont = kComic;
    t.Header = {true, 0x374200, true, 0xFFFFFF, tahoma, -11};
    t.BackGround = {false, 0, false, 0, tahoma, -11};
    t.Selectie = {true, 0x46C6A3, true, 0xFFFFFF, tahoma, -11};
    t.Odd = {true, kzo::cl3DLight, false, 0, tahoma, -11};
    t.Even = {true, 0xEFEFEF, false, 0, tahoma, -11};
    // ShopCaption keeps its empty font: unlike the five grid styles, buildTheme never copies
    // ShopFont into it.
    t.ShopCaption = {true, 0x374200, false, 0, QString(), 0};
    return t;
}

void setColor(kzo::GridStyle &style, ColorValue color)
{
    // The flag has to be set together with the colour; otherwise the style's colour would not
    // count as given.
    style.hasColor = true;
    style.color = color;
}

void setTextColor(kzo::GridStyle &style, ColorValue color)
{
    style.hasTextColor = true;
    style.textColor = color;
}

void applySet(TTheme &t, const ThemeSet &s)
{
    // Start and stop get the same value, so an edition set always gives a flat gradient; only the
    // per-user ColorStart and ColorStop can make them differ.
    t.ColorGradientStart = t.ColorGradientStop = s.gradient;
    t.ColorSplash = s.splash;
    t.ColorStatusStart = t.ColorStatusStop = s.status;
    t.ColorWarningGradientStart = s.warningStart;
    t.ColorWarningGradientStop = s.warningStop;
    t.ColorButton = s.button;
    t.ColorButtonText = s.buttonText;
    t.ColorButtonHot = s.buttonHot;
    t.ColorButtonHotText = s.buttonHotText;
    if (s.header)
        setColor(t.Header, *s.header);
    if (s.background)
        setColor(t.BackGround, *s.background);
    if (s.odd)
        setColor(t.Odd, *s.odd);
    if (s.even)
        setColor(t.Even, *s.even);
    if (s.selectie)
        setColor(t.Selectie, *s.selectie);
    if (s.font)
        t.ShopFont = QString::fromLatin1(s.font);
}

// The per-user colour overrides, in the order they are applied.
void applyOverrides(TTheme &t, const kzo::UserSettings &user)
{
    // Applies a setting only when the user has it stored; an absent key leaves the value from the
    // defaults or the edition's set.
    const auto color = [&user](const char *name, auto &&apply) {
        if (const auto v = user.integer(QLatin1String(name)))
            apply(static_cast<ColorValue>(*v));
    };
    color("ColorStart", [&](ColorValue c) { t.ColorGradientStart = c; });
    color("ColorStop", [&](ColorValue c) { t.ColorGradientStop = c; });
    color("ColorStatusStart", [&](ColorValue c) { t.ColorStatusStart = c; });
    color("ColorStatusStop", [&](ColorValue c) { t.ColorStatusStop = c; });
    color("WarningStart", [&](ColorValue c) { t.ColorWarningGradientStart = c; });
    color("WarningStop", [&](ColorValue c) { t.ColorWarningGradientStop = c; });
    color("ColorHeader", [&](ColorValue c) { setColor(t.Header, c); });
    color("ColorNormal", [&](ColorValue c) {
        // ColorNormal is the one override that changes two things: the theme's back colour and the
        // BackGround grid style.
        t.ColorBack = c;
        setColor(t.BackGround, c);
    });
    color("ColorSelectie", [&](ColorValue c) { setColor(t.Selectie, c); });
    // An empty font name would only fall back to the platform font: keep the theme's.
    if (const QString font = user.string(QStringLiteral("ShopFont")); !font.isEmpty())
        t.ShopFont = font;
    color("ColorButton", [&](ColorValue c) { t.ColorButton = c; });
    color("ColorButtonText", [&](ColorValue c) { t.ColorButtonText = c; });
    color("ColorButtonHotText", [&](ColorValue c) { t.ColorButtonHotText = c; });
    color("ColorButtonHot", [&](ColorValue c) { t.ColorButtonHot = c; });
    color("ColorSplash", [&](ColorValue c) { t.ColorSplash = c; });
    color("ColorOdd", [&](ColorValue c) { setColor(t.Odd, c); });
    color("ColorEven", [&](ColorValue c) { setColor(t.Even, c); });
}

// Tells updateFeedUrl whether the name belongs to a known edition at all.
bool isListedEdition(const QString &edition)
{
    return std::any_of(presentations().cbegin(), presentations().cend(),
                       [&edition](const EditionEntry &e) { return edition == QLatin1String(e.edition); });
}

} // namespace

QString nameFromPath(const QString &argv0)
{
    // The name as started, without resolving links: one executable serves
    // every edition through a link per edition.
    const QString name = QFileInfo(argv0).fileName().toLower();
    // Searches for the first ".exe" anywhere in the name, after lowering the case, so "Brolto.EXE"
    // gives "brolto" and "a.exe.bak" gives "a".
    const qsizetype exe = name.indexOf(QLatin1String(".exe"));
    return exe >= 0 ? name.left(exe) : name;
}

QString windowCaption(const QString &edition)
{
    // Keeps at most 255 characters of the edition: the first one in upper case, then up to 254
    // more. For example, "broltoshop" gives "Broltoshop 1.49.0 User  : ".
    return edition.left(1).toUpper() + edition.mid(1, 254) + QStringLiteral(" 1.49.0 User  : ");
}

QString loginCaption(const QString &edition)
{
    // Handled as a special case because its caption contains a slash that the name cannot hold.
    if (edition == u"felunodraxshop")
        return QStringLiteral("Felun/OdraxShop");
    const qsizetype shop = edition.indexOf(kShop);
    // For example, "kantrushop" has "shop" at index 6, which gives the middle "antru" and the
    // caption "KantruShop". "broltoshopdemo" gives "BroltoShop". A name without "shop", or with it
    // at index 1 or lower, keeps only its capitalised first letter, so "abc" gives "AShop".
    const QString middle = shop > 1 ? edition.mid(1, shop - 1) : QString();
    return edition.left(1).toUpper() + middle + QStringLiteral("Shop");
}

const QList<ConnectionBlock> &connectionBlocks()
{
    using enum HostRole;
    // The fields are edition, host role, protocol port, database, account, connectsInBlock and
    // label. Every edition appears once, so connectionBlock finds the only match.
    static const QList<ConnectionBlock> blocks = {
        {"umboshop", InternalOrExternal, 3306, "umbo", "kzo", true, "UmboShop"},
        {"vuskshop", InternalOrExternal, 3306, "vusk", "kzo", true, "VUSKShop"},
        {"qorshop", Main, 3306, "qorlog_shop", "qorshop", true, "QORShop"},
        {"tupashop", Main, 3306, "qorlog_tupa", "qortupa", true, "TupaShop"},
        {"solverashop", Main, 3306, "qorlog_solvera", "qorsolvera", true, "SolveraShop"},
        {"welbrisenshop", InternalOrExternal, 3306, "welbrisen", "kzo", true, "WelbrisenShop"},
        {"pelkshop", Main, 3306, "qorlog_pelk", "qorpelk", false, "PelkShop"},
        {"felunodraxshop", Second, 3306, "qorlog_odrexane", "qorodrexane", false, "Felun/OdraxShop"},
        {"parvelshop", Second, 3306, "qorlog_parvel", "qorparvel", false, "ParvelShop"},
        {"kantrushop", Port443, 443, "qorlog_kantru", "qorkantru", false, "KantruShop"},
        {"wembyshop", Port443, 443, "qorlog_wemby", "qorwemby", false, "WembyShop"},
        {"torvashop", Port443, 443, "qorlog_torva", "qortorva", false, "TorvaShop"},
        {"tirondoshop", Main, 3306, "qorlog_tirondo", "qortirondo", false, "TirondoShop"},
        {"broltoshopdemo", Main, 3306, "qorlog_broltodemo", "qorbroltodemo", false, "BroltoShop DEMO"},
        {"broltoshop", Main, 3306, "qorlog_brolto", "qorbrolto", false, QString()},
    };
    return blocks;
}

ConnectionBlock connectionBlock(const QString &edition)
{
    for (const ConnectionBlock &b : connectionBlocks()) {
        if (b.edition == edition)
            return b;
    }
    // The values stored with the data module.
    return {QString(), HostRole::Main, 3306, QStringLiteral("qorlog_brolto"), QStringLiteral("qorbrolto"),
            false,     QString()};
}

QString hostName(HostRole role)
{
    const QString hosts = QStringLiteral("hosts");
    switch (role) {
    case HostRole::Main: return Installation::value(hosts, QStringLiteral("main"));
    case HostRole::Second: return Installation::value(hosts, QStringLiteral("second"));
    case HostRole::Port443: return Installation::value(hosts, QStringLiteral("port443"));
    // An empty or missing prefix never matches, so the role resolves to the "external" key.
    case HostRole::InternalOrExternal: {
        const QString prefix = Installation::value(hosts, QStringLiteral("internal_prefix"));
        return Installation::value(hosts,
                                   onInternalNetwork(localIPv4Addresses(), prefix) ? QStringLiteral("internal")
                                                                                   : QStringLiteral("external"));
    }
    }
    // Reached only for a value outside the four enumerators; the result is an empty host name.
    return {};
}

QString port443Host()
{
    return hostName(HostRole::Port443);
}

int realPort(int protocolPort)
{
    const QString key = QString::number(protocolPort);
    const QString text = Installation::value(QStringLiteral("ports"), key, key);
    bool ok = false;
    // The text is trimmed first, so " 3307 " is read as 3307. Anything that is not an integer from
    // 1 to 65535 throws an InstallationError naming the file and the key.
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw InstallationError(
            QStringLiteral("The installation file %1 has no valid port for \"%2\" in section [ports].")
                .arg(Installation::path(), key));
    return port;
}

QString password(const QString &edition)
{
    const QString section = QStringLiteral("passwords");
    // Takes the edition from the block rather than the argument, so any edition without a block
    // reads the "default" key.
    const QString own = connectionBlock(edition).edition;
    if (own.isEmpty())
        return Installation::value(section, QStringLiteral("default"));
    // The three network-dependent editions may share the "internal" password instead of having
    // keys of their own.
    if (usesInternalOrExternalHost(own) && !Installation::has(section, own))
        return Installation::value(section, QStringLiteral("internal"));
    return Installation::value(section, own);
}

bool onInternalNetwork(const QStringList &localAddresses, const QString &internalPrefix)
{
    if (internalPrefix.isEmpty())
        return false;
    for (const QString &address : localAddresses) {
        if (address.contains(internalPrefix))
            return true;
    }
    return false;
}

Presentation presentation(const QString &edition)
{
    for (const EditionEntry &e : presentations()) {
        if (edition == QLatin1String(e.edition))
            return e.presentation;
    }
    // An unknown edition gets no log-in picture, Comic Sans MS, and the "default" set, which
    // matches no theme row, without the full button set.
    return {QString(), kComic, QStringLiteral("default"), false};
}

QString updateFeedUrl(const QString &edition)
{
    // By default both the [update] key and the file name are the edition itself. For example,
    // broltoshopdemo reads the "broltoshop" key but asks for "broltoshopdemo.INF".
    QString key = edition;
    QString file = edition;
    if (edition == u"broltoshopdemo") {
        key = QStringLiteral("broltoshop");
    } else if (edition == u"welbrisenshop" || edition == u"clovyshop") {
        key = QStringLiteral("web");
    } else if (!isListedEdition(edition)) {
        // No edition of ours: the feed stored with the update component.
        key = QStringLiteral("default");
        file = QStringLiteral("broltoshop");
    }
    QString base = Installation::value(QStringLiteral("update"), key);
    // Removes every trailing slash, so a base such as "X//" still gives exactly one slash before
    // "updates".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/updates/") + file + QStringLiteral(".INF");
}

TTheme buildTheme(const QString &edition)
{
    TTheme t = defaultTheme();

    const QString set = presentation(edition).themeSet;
    for (const ThemeSet &s : kThemeSets) {
        // Uses the first row with this name; if no row matches, the defaults stay unchanged.
        if (set == QLatin1String(s.name)) {
            applySet(t, s);
            break;
        }
    }

    const kzo::UserSettings user(edition);
    const auto dpi = user.integer(QStringLiteral("AppliedDPI"));
    // The stored DPI is used only when it is positive and fits in an int; otherwise the theme uses
    // 96.
    t.DPISize = dpi && *dpi > 0 && *dpi <= std::numeric_limits<int>::max() ? int(*dpi) : 96;

    // Runs after the edition's set, so a user's stored colour always wins over it.
    applyOverrides(t, user);

    // Comes after the overrides on purpose, so the derived text colours follow the user's own
    // button colours: Odd and Even rows take ColorButton as their text colour.
    setTextColor(t.ShopCaption, t.ColorButtonHotText);
    setTextColor(t.Odd, t.ColorButton);
    setTextColor(t.Even, t.ColorButton);
    // Copies ShopFont into the five grid styles, so a user's ShopFont also reaches the grids and
    // replaces the default Tahoma.
    for (kzo::GridStyle *style : {&t.Header, &t.BackGround, &t.Selectie, &t.Odd, &t.Even})
        style->font = t.ShopFont;
    return t;
}

} // namespace editions
