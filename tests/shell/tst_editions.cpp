/*
 * Tests how the program turns an edition name into its look and its connection. The edition name
 * comes from the program's path, and from it the tests check the window and login captions, the
 * database block with its host, port and password, the presentation, the update address, and the
 * theme with per-user overrides and screen DPI. initTestCase writes kIni to a temporary folder,
 * points KZO_INI at it and sends per-user settings to the same folder. cleanup wipes those
 * settings after each test, so values one row stores do not reach the next. probe and compareTheme
 * let a row list only the theme values it cares about, by short name, in a QVariantMap.
 */
#include "platform/installation.h"
#include "platform/usersettings.h"
#include "shell/editions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using editions::HostRole;
using kzo::ColorValue;
using kzo::TTheme;

// Registers the enum with Qt's meta-type system so that QTest::addColumn<HostRole> and QTEST can
// store and compare it as a data column.
Q_DECLARE_METATYPE(HostRole)

namespace {

// The installation file every test reads through KZO_INI. [ports] maps 443 to 8443, which realPort
// is expected to return. [passwords] has no key for felunodraxshop and [update] none for tupashop,
// and the missing-value test relies on both gaps. The update bases differ on purpose in their
// trailing slash, one with and the rest without, so the URL rows also check that no slash is
// doubled.
const char kIni[] = R"([hosts]
main=main.db.example
second=second.db.example
port443=db443.example
internal=internal.db.example
external=external.db.example
internal_prefix=10.20.30.

[ports]
443=8443

[passwords]
default=stored-pw
broltoshop=brolto-pw
broltoshopdemo=demo-pw
kantrushop=kantru-pw
umboshop=umbo-pw
internal=internal-pw

[update]
broltoshop=http://brolto.example/
kantrushop=http://kantru.example
qorshop=http://shop.example
web=http://web.example
default=http://feed.example
)";

// One value of a built theme, by a short name ("ColorButton", "Odd.color").
QVariant probe(const TTheme &t, const QString &name)
{
    // Grid styles are held by pointer, so the values read are those of the theme passed in, not
    // copies made at an earlier point.
    const QHash<QString, const kzo::GridStyle *> styles = {
        {"Header", &t.Header}, {"BackGround", &t.BackGround},   {"Selectie", &t.Selectie}, {"Odd", &t.Odd},
        {"Even", &t.Even},     {"ShopCaption", &t.ShopCaption},
    };
    // A dotted name such as "Odd.color" is split at its first dot; dot > 0 means a name starting
    // with a dot falls through to the plain colour names below.
    if (const auto dot = name.indexOf('.'); dot > 0) {
        const kzo::GridStyle *s = styles.value(name.left(dot));
        const QString part = name.mid(dot + 1);
        // An unset colour comes back as an invalid QVariant, which is what a row's `none` holds,
        // so "BackGround.color" → none passes only when hasColor is false.
        if (part == "color")
            return s->hasColor ? QVariant(s->color) : QVariant();
        // Text colour follows the same rule: unset gives an invalid QVariant.
        if (part == "textColor")
            return s->hasTextColor ? QVariant(s->textColor) : QVariant();
        // Fonts come back as they are stored, so a row compares them against plain text such as an
        // empty string for no font.
        if (part == "font")
            return s->font;
        if (part == "fontHeight")
            return s->fontHeight;
    }
    // Top-level colours are looked up only after the dotted names, so a name with a dot never
    // reaches this table.
    const QHash<QString, ColorValue> colors = {
        {"ColorGradientStart", t.ColorGradientStart},
        {"ColorGradientStop", t.ColorGradientStop},
        {"ColorStatusStart", t.ColorStatusStart},
        {"ColorStatusStop", t.ColorStatusStop},
        {"ColorWarningGradientStart", t.ColorWarningGradientStart},
        {"ColorWarningGradientStop", t.ColorWarningGradientStop},
        {"ColorSplash", t.ColorSplash},
        {"ColorButton", t.ColorButton},
        {"ColorButtonText", t.ColorButtonText},
        {"ColorButtonHot", t.ColorButtonHot},
        {"ColorButtonHotText", t.ColorButtonHotText},
        {"ColorBack", t.ColorBack},
    };
    // Only names in this table are taken as colours; the rest must be ShopFont or DPISize.
    if (colors.contains(name))
        return colors.value(name);
    if (name == "ShopFont")
        return t.ShopFont;
    if (name == "DPISize")
        return t.DPISize;
    // qFatal stops the whole run, so a misspelt key in an expected map shows up at once instead of
    // being skipped or passing.
    qFatal("unknown theme value %s", qPrintable(name));
}

// Checks only the keys the row lists; every other theme value is left unchecked, so a row with two
// keys tests just those two.
void compareTheme(const TTheme &t, const QVariantMap &expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Goes through probe, so every key must be a name probe knows.
        const QVariant actual = probe(t, it.key());
        QVariant want = it.value();
        // Integer literals such as 0x46C6A3 are converted to the type probe returned, for example
        // ColorValue, before comparing. Text is left as text, and an invalid `none` stays invalid
        // so that it matches only an unset value.
        if (want.isValid() && want.typeId() != QMetaType::QString && want.typeId() != actual.typeId())
            want.convert(actual.metaType());
        // QFAIL records the failure and returns from compareTheme, so keys after the first
        // mismatch are not checked in that row.
        if (actual != want)
            QFAIL(qPrintable(
                QStringLiteral("%1: got %2, expected %3").arg(it.key(), actual.toString(), want.toString())));
    }
}

} // namespace

// Slots run in the order they are declared; all of them share the temporary folder and the
// environment that initTestCase sets up.
class TestEditions : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test, and must succeed or no later test has its installation file.
    void initTestCase();
    // Runs after each test, so values stored by overrides or dpi are gone before the next row
    // builds a theme.
    void cleanup();

    // Rows give a program path and the edition name expected from it.
    void nameFromPath_data();
    void nameFromPath();
    // Needs the temporary folder to create a file and a link to it.
    void nameFromSymlink();
    void windowCaption_data();
    void windowCaption();
    void loginCaption_data();
    void loginCaption();

    // Expects one fixed order of connection blocks; presentationFontIsThemeFont also walks this
    // same list.
    void blockOrder();
    void connectionBlock_data();
    void connectionBlock();
    void internalNetwork_data();
    void internalNetwork();
    // Expects an edition that is known but lacks a key to throw, instead of falling back to the
    // default key.
    void missingInstallationValueNamesFileAndKey();

    void presentation_data();
    void presentation();
    void updateFeedUrl_data();
    void updateFeedUrl();

    // Rows pair an edition with the theme values expected when nothing is stored for the user.
    void themeOfEdition_data();
    void themeOfEdition();
    void presentationFontIsThemeFont();
    // Rows store per-user values first, then check the theme built from them.
    void overrides_data();
    void overrides();
    void dpi_data();
    void dpi();

private:
    // Lives as long as the test object and holds kzo.ini, the per-user "config" folder and the
    // link made in nameFromSymlink.
    QTemporaryDir m_dir;
};

void TestEditions::initTestCase()
{
    // Every later step writes into this folder.
    QVERIFY(m_dir.isValid());
    // Per-user settings go to a private folder, never to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Per-user settings stored through QSettings go under the temporary "config" folder, which
    // cleanup removes.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));

    // The installation file is written once and read by every test that resolves hosts, ports,
    // passwords or update addresses.
    const QString ini = m_dir.filePath("kzo.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes kIni without its trailing NUL, since QIODevice::write(const char *) stops at the
    // terminator.
    f.write(kIni);
    f.close();
    // Sets the variable for this process only; the error-message test expects Installation::path()
    // to name this file.
    qputenv("KZO_INI", QFile::encodeName(ini));
}

void TestEditions::cleanup()
{
    // Removes every stored user value, so a row of overrides that writes a key does not change the
    // defaults another row expects.
    QDir(m_dir.filePath("config")).removeRecursively();
}

// The rows describe the rule: take the last path part, lower-case it and cut it before the first
// ".exe", in any case. Another extension such as ".bin" is kept. Example: "kantrushop.exe.exe" →
// "kantrushop".
void TestEditions::nameFromPath_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("edition");
    // Upper case and an upper-case ".EXE" give the lower-case name without the extension.
    QTest::newRow("upper case with .EXE") << "BROLTOSHOP.EXE"
                                          << "broltoshop";
    QTest::newRow("demo, upper case") << "BROLTOSHOPDEMO.EXE"
                                      << "broltoshopdemo";
    // A name with text after ".exe" is still cut at the first ".exe", so "shop.exe.bak" gives
    // "shop".
    QTest::newRow("part before the first .exe") << "shop.exe.bak"
                                                << "shop";
    QTest::newRow("twice .exe") << "kantrushop.exe.exe"
                                << "kantrushop";
    QTest::newRow("no .exe: whole name, lower case") << "TorvaShop"
                                                     << "torvashop";
    QTest::newRow("other extension kept") << "vuskshop.bin"
                                          << "vuskshop.bin";
    QTest::newRow("folder left out") << "/opt/kzo/bin/UmboShop.exe"
                                     << "umboshop";
    // The folder is dropped before cutting, so a ".exe" inside a folder name does not cut the
    // result.
    QTest::newRow("folder with .exe left out") << "/opt/old.exe/pelkshop"
                                               << "pelkshop";
    QTest::newRow("relative") << "./welbrisenshop"
                              << "welbrisenshop";
}

void TestEditions::nameFromPath()
{
    QFETCH(QString, argv0);
    QFETCH(QString, edition);
    QCOMPARE(editions::nameFromPath(argv0), edition);
}

// Expects the name of the link itself, not of its target; a link named "QorShop" pointing at "kzo"
// gives "qorshop".
void TestEditions::nameFromSymlink()
{
    // One executable with a link per edition: the link's name counts.
    const QString target = m_dir.filePath("kzo");
    // Creates an empty file for the link to point at.
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.close();
    const QString link = m_dir.filePath("QorShop");
    // QFile::link returns false if the link cannot be made, and the test stops there.
    QVERIFY(QFile::link(target, link));
    QCOMPARE(editions::nameFromPath(link), QStringLiteral("qorshop"));
}

// The rows describe the caption: the edition's first letter upper-cased, the rest unchanged, then
// " 1.49.0 User  : " with two spaces before the colon.
void TestEditions::windowCaption_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("caption");
    QTest::newRow("broltoshop") << "broltoshop"
                                << "Broltoshop 1.49.0 User  : ";
    QTest::newRow("rest unchanged") << "felunodraxshop"
                                    << "Felunodraxshop 1.49.0 User  : ";
    QTest::newRow("one letter") << "x"
                                << "X 1.49.0 User  : ";
    // An empty edition still gets the suffix, leaving a leading space.
    QTest::newRow("empty") << ""
                           << " 1.49.0 User  : ";
    // The name is cut to 255 characters before the suffix: 300 letters give "A" plus 254 letters,
    // 255 in all.
    QTest::newRow("cut after character 255")
        << QString(300, 'a') << QString("A" + QString(254, 'a') + " 1.49.0 User  : ");
}

void TestEditions::windowCaption()
{
    QFETCH(QString, edition);
    QFETCH(QString, caption);
    QCOMPARE(editions::windowCaption(edition), caption);
}

// The rows describe the login caption: the first letter upper-cased, the name up to and including
// its first "shop" with "Shop" capitalised, and anything after it dropped. One edition has a
// caption of its own, and one keeps the upper case of the word before "Shop".
void TestEditions::loginCaption_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("caption");
    QTest::newRow("broltoshop") << "broltoshop"
                                << "BroltoShop";
    QTest::newRow("broltoshopdemo: up to shop") << "broltoshopdemo"
                                                << "BroltoShop";
    QTest::newRow("felunodraxshop: own caption") << "felunodraxshop"
                                                 << "Felun/OdraxShop";
    QTest::newRow("vuskshop") << "vuskshop"
                              << "VuskShop";
    QTest::newRow("qorshop") << "qorshop"
                             << "QorShop";
    QTest::newRow("clovyshop") << "clovyshop"
                               << "ClovyShop";
    // Only the first "shop" counts: "myshopshop" → "My" + "Shop".
    QTest::newRow("first shop counts") << "myshopshop"
                                       << "MyShop";
    // A name without "shop" keeps only its first letter: "kzo" → "K" + "Shop".
    QTest::newRow("no shop: first letter + Shop") << "kzo"
                                                  << "KShop";
}

void TestEditions::loginCaption()
{
    QFETCH(QString, edition);
    QFETCH(QString, caption);
    QCOMPARE(editions::loginCaption(edition), caption);
}

// Collects each block's edition in the order connectionBlocks returns them.
void TestEditions::blockOrder()
{
    QStringList order;
    for (const auto &b : editions::connectionBlocks())
        order << b.edition;
    // Compared as a whole list, so adding, removing or moving a block means updating this list.
    QCOMPARE(order,
             QStringList({"umboshop", "vuskshop", "qorshop", "tupashop", "solverashop", "welbrisenshop", "pelkshop",
                          "felunodraxshop", "parvelshop", "kantrushop", "wembyshop", "torvashop", "tirondoshop",
                          "broltoshopdemo", "broltoshop"}));
}

// Each row gives the block an edition should get and what it resolves to through kIni.
void TestEditions::connectionBlock_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("blockEdition");
    QTest::addColumn<HostRole>("role");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("label");
    // An empty host stands for the role decided by the local network, checked in connectionBlock
    // against both possible hosts.
    QTest::addColumn<QString>("host"); // empty: decided by the local network
    QTest::addColumn<int>("realPort");
    // An empty password is not checked, because the password lookup for that edition throws; see
    // missingInstallationValueNamesFileAndKey.
    QTest::addColumn<QString>("password");

    QTest::newRow("broltoshopdemo") << "broltoshopdemo"
                                    << "broltoshopdemo" << HostRole::Main << 3306 << "qorlog_broltodemo"
                                    << "qorbroltodemo" << false << "BroltoShop DEMO"
                                    << "main.db.example" << 3306 << "demo-pw";
    QTest::newRow("broltoshop keeps the label") << "broltoshop"
                                                << "broltoshop" << HostRole::Main << 3306 << "qorlog_brolto"
                                                << "qorbrolto" << false << ""
                                                << "main.db.example" << 3306 << "brolto-pw";
    // Block port 443 is mapped through [ports] to 8443; the other rows keep 3306, which has no
    // entry there.
    QTest::newRow("kantrushop on the port-443 host") << "kantrushop"
                                                     << "kantrushop" << HostRole::Port443 << 443 << "qorlog_kantru"
                                                     << "qorkantru" << false << "KantruShop"
                                                     << "db443.example" << 8443 << "kantru-pw";
    // An edition without a block gets an empty block edition and the fallback values, with its
    // password from the "default" key.
    QTest::newRow("clovyshop: stored values") << "clovyshop"
                                              << "" << HostRole::Main << 3306 << "qorlog_brolto"
                                              << "qorbrolto" << false << ""
                                              << "main.db.example" << 3306 << "stored-pw";
    QTest::newRow("unknown name: stored values") << "nosuchshop"
                                                 << "" << HostRole::Main << 3306 << "qorlog_brolto"
                                                 << "qorbrolto" << false << ""
                                                 << "main.db.example" << 3306 << "stored-pw";
    // This edition has its own key in [passwords] and the row expects that key to be used.
    QTest::newRow("umboshop: own password") << "umboshop"
                                            << "umboshop" << HostRole::InternalOrExternal << 3306 << "umbo"
                                            << "kzo" << true << "UmboShop"
                                            << "" << 3306 << "umbo-pw";
    // This edition has no key of its own, and the row expects the shared "internal" key.
    QTest::newRow("vuskshop: shared internal password") << "vuskshop"
                                                        << "vuskshop" << HostRole::InternalOrExternal << 3306 << "vusk"
                                                        << "kzo" << true << "VUSKShop"
                                                        << "" << 3306 << "internal-pw";
    QTest::newRow("felunodraxshop on the second host")
        << "felunodraxshop"
        << "felunodraxshop" << HostRole::Second << 3306 << "qorlog_odrexane"
        << "qorodrexane" << false << "Felun/OdraxShop"
        << "second.db.example" << 3306 << "";
}

// QTEST compares each field with the row's column of that name.
void TestEditions::connectionBlock()
{
    QFETCH(QString, edition);
    const editions::ConnectionBlock b = editions::connectionBlock(edition);
    QTEST(b.edition, "blockEdition");
    QTEST(b.host, "role");
    QTEST(b.port, "port");
    QTEST(b.database, "database");
    QTEST(b.account, "account");
    QTEST(b.connectsInBlock, "connects");
    QTEST(b.label, "label");
    QFETCH(QString, host);
    // For the InternalOrExternal role the host depends on the machine's addresses, so either of
    // the two configured hosts is accepted.
    if (!host.isEmpty())
        QCOMPARE(editions::hostName(b.host), host);
    else
        QVERIFY(QStringList({"internal.db.example", "external.db.example"}).contains(editions::hostName(b.host)));
    // Checks the port after mapping through [ports], not the port stored in the block.
    QTEST(editions::realPort(b.port), "realPort");
    QFETCH(QString, password);
    // Reached only for rows that name a password.
    if (!password.isEmpty())
        QCOMPARE(editions::password(edition), password);
}

// Rows give the machine's addresses, the configured prefix and whether the machine counts as
// inside.
void TestEditions::internalNetwork_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("internal");
    // The prefix matches anywhere in an address, not only at its start, as the next row shows.
    QTest::newRow("prefix at the start") << QStringList{"10.20.30.40"} << "10.20.30." << true;
    QTest::newRow("prefix in the middle") << QStringList{"192.168.10.5"} << "168.10." << true;
    // Any one address that matches is enough.
    QTest::newRow("second adapter") << QStringList{"172.16.0.2", "10.20.30.7"} << "10.20.30." << true;
    QTest::newRow("other network") << QStringList{"10.20.31.40"} << "10.20.30." << false;
    // No addresses means outside.
    QTest::newRow("no addresses") << QStringList{} << "10.20.30." << false;
    // An empty prefix counts as outside even though the address is given.
    QTest::newRow("no prefix configured") << QStringList{"10.20.30.40"} << "" << false;
}

// Exercises the check with explicit addresses, so the result does not depend on the test machine's
// network.
void TestEditions::internalNetwork()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, prefix);
    QTEST(editions::onInternalNetwork(addresses, prefix), "internal");
}

void TestEditions::missingInstallationValueNamesFileAndKey()
{
    // Expects a known edition that lacks a [passwords] key to throw instead of using the "default"
    // password.
    try {
        editions::password(QStringLiteral("felunodraxshop"));
        // Reached only if no exception was thrown.
        QFAIL("no error for a missing password");
    } catch (const kzo::InstallationError &e) {
        // The message must name the edition and the installation file, so the missing key can be
        // found.
        QVERIFY2(e.message().contains("felunodraxshop"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(kzo::Installation::path()), qPrintable(e.message()));
    }
    // A known edition without an [update] key throws as well, unlike an unknown name, which falls
    // back to "default".
    QVERIFY_THROWS_EXCEPTION(kzo::InstallationError, editions::updateFeedUrl(QStringLiteral("tupashop")));
}

// Rows give an edition's login picture, font, theme set and whether it gets the full button set;
// an empty picture means none.
void TestEditions::presentation_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("themeSet");
    QTest::addColumn<bool>("fullButtons");
    QTest::newRow("broltoshop") << "broltoshop"
                                << "cxImage1"
                                << "Comic Sans MS"
                                << "broltoshop" << true;
    QTest::newRow("broltoshopdemo") << "broltoshopdemo"
                                    << "cxImage1"
                                    << "Comic Sans MS"
                                    << "broltoshopdemo" << false;
    // An edition can use another edition's theme set; this one uses kantrushop's.
    QTest::newRow("felunodraxshop") << "felunodraxshop"
                                    << "Odrexaneimage"
                                    << "Arial"
                                    << "kantrushop" << true;
    QTest::newRow("tirondoshop") << "tirondoshop"
                                 << "TirondoImage"
                                 << "Arial"
                                 << "parvelshop" << true;
    QTest::newRow("parvelshop") << "parvelshop"
                                << "ParvelImage"
                                << "Arial"
                                << "parvelshop" << false;
    QTest::newRow("vuskshop") << "vuskshop"
                              << ""
                              << "Comic Sans MS"
                              << "umboshop" << false;
    QTest::newRow("qorshop") << "qorshop"
                             << "QORImage"
                             << "Comic Sans MS"
                             << "umboshop" << false;
    QTest::newRow("welbrisenshop") << "welbrisenshop"
                                   << "WelbrisenImage"
                                   << "Comic Sans MS"
                                   << "broltoshopdemo" << false;
    // Editions without a block fall back to the "default" set, the same as an unknown name.
    QTest::newRow("clovyshop") << "clovyshop"
                               << ""
                               << "Comic Sans MS"
                               << "default" << false;
    QTest::newRow("unknown") << "nosuchshop"
                             << ""
                             << "Comic Sans MS"
                             << "default" << false;
}

// Compares each presentation field with its column by name.
void TestEditions::presentation()
{
    QFETCH(QString, edition);
    const editions::Presentation p = editions::presentation(edition);
    QTEST(p.loginPicture, "picture");
    QTEST(p.font, "font");
    QTEST(p.themeSet, "themeSet");
    QTEST(p.fullButtonSet, "fullButtons");
}

void TestEditions::updateFeedUrl_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("url");
    QTest::newRow("broltoshop") << "broltoshop"
                                << "http://brolto.example/updates/broltoshop.INF";
    // The demo uses the full edition's base but keeps its own file name.
    QTest::newRow("demo on the Brolto host") << "broltoshopdemo"
                                             << "http://brolto.example/updates/broltoshopdemo.INF";
    QTest::newRow("own host") << "kantrushop"
                              << "http://kantru.example/updates/kantrushop.INF";
    QTest::newRow("qorshop on the shop host") << "qorshop"
                                              << "http://shop.example/updates/qorshop.INF";
    QTest::newRow("welbrisenshop on the web host") << "welbrisenshop"
                                                   << "http://web.example/updates/welbrisenshop.INF";
    // Some editions share the "web" base instead of having a key of their own.
    QTest::newRow("clovyshop on the web host") << "clovyshop"
                                               << "http://web.example/updates/clovyshop.INF";
    // An unknown name takes the "default" base and broltoshop's file name, not its own.
    QTest::newRow("unknown: the Brolto feed") << "nosuchshop"
                                              << "http://feed.example/updates/broltoshop.INF";
}

// Reads kIni through KZO_INI; a known edition missing from [update] would throw here.
void TestEditions::updateFeedUrl()
{
    QFETCH(QString, edition);
    QTEST(editions::updateFeedUrl(edition), "url");
}

// Each row lists only the values it checks, since compareTheme ignores the rest; `none` is an
// invalid QVariant, meaning the colour is not set.
void TestEditions::themeOfEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QVariantMap>("expected");
    // Used where a grid style is expected to have no colour or text colour at all.
    const QVariant none;

    // Nothing is stored for the user, so these are the edition's own values and DPISize is the
    // default 96.
    QTest::newRow("broltoshop") << "broltoshop"
                                << QVariantMap{{"ColorGradientStart", 0xFFFFFF},
                                               {"ColorGradientStop", 0xFFFFFF},
                                               {"ColorSplash", 0x46C6A3},
                                               {"ColorStatusStart", 0x46C6A3},
                                               {"ColorStatusStop", 0x46C6A3},
                                               {"ColorWarningGradientStart", 0x1921E3},
                                               {"ColorWarningGradientStop", 0x1921E3},
                                               {"ColorButton", 0x374200},
                                               {"ColorButtonText", 0xFFFFFF},
                                               {"ColorButtonHot", 0x46C6A3},
                                               {"ColorButtonHotText", 0x374200},
                                               {"ColorBack", 0xFFFFFF},
                                               {"Header.color", 0x374200},
                                               {"Header.textColor", 0xFFFFFF},
                                               {"BackGround.color", 0xFFFFFF},
                                               {"Odd.color", kzo::cl3DLight},
                                               {"Even.color", 0xEFEFEF},
                                               {"Selectie.color", 0x46C6A3},
                                               {"ShopCaption.color", 0x374200},
                                               {"ShopCaption.textColor", 0x374200},
                                               {"Odd.textColor", 0x374200},
                                               {"Even.textColor", 0x374200},
                                               {"ShopFont", "Comic Sans MS"},
                                               {"Header.font", "Comic Sans MS"},
                                               {"Header.fontHeight", -11},
                                               {"ShopCaption.font", ""},
                                               {"DPISize", 96}};
    QTest::newRow("kantrushop") << "kantrushop"
                                << QVariantMap{{"ColorGradientStart", 0xFFFFFF},
                                               {"ColorSplash", 0xFFFFFF},
                                               {"ColorStatusStop", 0xFFFFFF},
                                               {"ColorWarningGradientStart", kzo::clWindow},
                                               {"ColorWarningGradientStop", kzo::clWindow},
                                               {"ColorButton", 0x374340},
                                               {"ColorButtonHot", 0x00B4F0},
                                               {"ColorButtonHotText", 0x404337},
                                               {"Header.color", 0x00B4F0},
                                               {"BackGround.color", 0xFFFFFF},
                                               {"Odd.color", 0xFFFFFF},
                                               {"Even.color", 0xCFD9D9},
                                               {"Selectie.color", 0x374340},
                                               {"Selectie.textColor", 0xFFFFFF},
                                               {"ShopCaption.textColor", 0x404337},
                                               {"Odd.textColor", 0x374340},
                                               {"ShopFont", "Arial"},
                                               {"Even.font", "Arial"},
                                               {"Selectie.font", "Arial"},
                                               {"BackGround.font", "Arial"}};
    // This set is shared; the qorshop row below checks two of its values through another edition.
    QTest::newRow("umboshop") << "umboshop"
                              << QVariantMap{{"ColorSplash", kzo::clWindow},
                                             {"ColorStatusStart", 0x755E0B},
                                             {"ColorWarningGradientStart", 0x0066FF},
                                             {"ColorWarningGradientStop", 0x0066FF},
                                             {"ColorButton", 0x6B6B6B},
                                             {"ColorButtonHot", 0x755E0B},
                                             {"ColorButtonHotText", 0xFFFFFF},
                                             {"Header.color", 0x755E0B},
                                             {"BackGround.color", 0x19979F},
                                             {"Odd.color", 0xFFFFFF},
                                             {"Even.color", 0xF8F8F8},
                                             {"Selectie.color", 0xAD981D},
                                             {"ShopFont", "Comic Sans MS"}};
    QTest::newRow("qorshop uses the umboshop set")
        << "qorshop" << QVariantMap{{"ColorButton", 0x6B6B6B}, {"Selectie.color", 0xAD981D}};
    // Header has a colour while BackGround has none.
    QTest::newRow("tupashop keeps the form's header") << "tupashop"
                                                      << QVariantMap{{"Header.color", 0x374200},
                                                                     {"BackGround.color", none},
                                                                     {"Odd.color", 0xD5D5FF},
                                                                     {"Selectie.color", 0x0000FF}};
    QTest::newRow("welbrisenshop uses the demo set")
        << "welbrisenshop"
        << QVariantMap{{"ColorButtonHotText", 0xFFFFFF}, {"ColorSplash", 0x46C6A3}, {"Odd.color", kzo::cl3DLight}};
    QTest::newRow("solverashop") << "solverashop" << QVariantMap{{"ColorStatusStart", 0x333333}, {"Header.color", 0}};
    QTest::newRow("tirondoshop uses the parvelshop set")
        << "tirondoshop" << QVariantMap{{"ColorButton", 0}, {"ColorButtonHot", 0xFFCC99}, {"Header.color", 0xD8AF79}};
    // An unknown edition gets the defaults: several colours are 0, the button colours are
    // kzo::clDefault, and BackGround has neither colour.
    QTest::newRow("unknown: defaults") << "nosuchshop"
                                       << QVariantMap{{"ColorGradientStart", 0},
                                                      {"ColorGradientStop", 0},
                                                      {"ColorSplash", 0},
                                                      {"ColorStatusStart", 0xFFFFFF},
                                                      {"ColorStatusStop", 0xFFFFFF},
                                                      {"ColorWarningGradientStart", 0x1921E3},
                                                      {"ColorWarningGradientStop", 0},
                                                      {"ColorButton", kzo::clDefault},
                                                      {"ColorButtonHot", kzo::clDefault},
                                                      {"ColorButtonText", 0},
                                                      {"ColorButtonHotText", 0},
                                                      {"ColorBack", 0xFFFFFF},
                                                      {"Header.color", 0x374200},
                                                      {"BackGround.color", none},
                                                      {"BackGround.textColor", none},
                                                      {"Selectie.color", 0x46C6A3},
                                                      {"Odd.color", kzo::cl3DLight},
                                                      {"Even.color", 0xEFEFEF},
                                                      {"Odd.textColor", kzo::clDefault},
                                                      {"ShopCaption.textColor", 0},
                                                      {"ShopFont", "Comic Sans MS"}};
}

// Builds the theme with nothing stored, since cleanup removed the previous row's settings.
void TestEditions::themeOfEdition()
{
    QFETCH(QString, edition);
    QFETCH(QVariantMap, expected);
    compareTheme(editions::buildTheme(edition), expected);
}

// Every edition with a block, plus one without and one unknown, must give the same font in its
// presentation as in its theme's ShopFont, so the two lookups have to be changed together.
void TestEditions::presentationFontIsThemeFont()
{
    QStringList names{"clovyshop", "nosuchshop"};
    for (const auto &b : editions::connectionBlocks())
        names << b.edition;
    for (const QString &e : names)
        QVERIFY2(editions::presentation(e).font == editions::buildTheme(e).ShopFont, qPrintable(e));
}

// Stored keys use the user-setting names, which differ from the theme's. For example ColorStart
// sets ColorGradientStart, WarningStart sets ColorWarningGradientStart, and ColorNormal sets both
// ColorBack and BackGround.color.
void TestEditions::overrides_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QVariantMap>("stored"); // strings are stored as text
    QTest::addColumn<QVariantMap>("expected");

    // Setting one row colour leaves the other at the edition's value.
    QTest::newRow("ColorEven: even rows only") << "kantrushop" << QVariantMap{{"ColorEven", 0x123456}}
                                               << QVariantMap{{"Even.color", 0x123456}, {"Odd.color", 0xFFFFFF}};
    QTest::newRow("ColorOdd: odd rows only") << "kantrushop" << QVariantMap{{"ColorOdd", 0x123456}}
                                             << QVariantMap{{"Odd.color", 0x123456}, {"Even.color", 0xCFD9D9}};
    // ColorButton also sets the odd and even row text, while the hot text and caption text keep
    // the edition's value.
    QTest::newRow("ColorButton: buttons and row text, not broltoshop's hot text")
        << "broltoshop" << QVariantMap{{"ColorButton", 0x0000FF}}
        << QVariantMap{{"ColorButton", 0x0000FF},
                       {"Odd.textColor", 0x0000FF},
                       {"Even.textColor", 0x0000FF},
                       {"ColorButtonHotText", 0x374200},
                       {"ShopCaption.textColor", 0x374200}};
    QTest::newRow("ColorButtonHotText: caption text too")
        << "broltoshop" << QVariantMap{{"ColorButtonHotText", 0x00FF00}}
        << QVariantMap{{"ColorButtonHotText", 0x00FF00}, {"ShopCaption.textColor", 0x00FF00}};
    // Text that is not a number is ignored, whether written as hex, a colour name or mixed
    // characters, and the edition's values stay.
    QTest::newRow("colour stored as text is ignored")
        << "broltoshop" << QVariantMap{{"ColorButton", "#FF0000"}, {"ColorHeader", "red"}, {"ColorEven", "12abc"}}
        << QVariantMap{{"ColorButton", 0x374200}, {"Header.color", 0x374200}, {"Even.color", 0xEFEFEF}};
    // Text holding a decimal number is read as that number and gives kzo::clWindow.
    QTest::newRow("registry number as text")
        << "nosuchshop" << QVariantMap{{"ColorSplash", "-16777211"}} << QVariantMap{{"ColorSplash", kzo::clWindow}};
    QTest::newRow("ColorNormal: cards and background")
        << "umboshop" << QVariantMap{{"ColorNormal", 0xABCDEF}}
        << QVariantMap{{"ColorBack", 0xABCDEF}, {"BackGround.color", 0xABCDEF}};
    QTest::newRow("ShopFont: windows and grid styles")
        << "kantrushop" << QVariantMap{{"ShopFont", "DejaVu Sans"}}
        << QVariantMap{{"ShopFont", "DejaVu Sans"}, {"Header.font", "DejaVu Sans"}, {"Even.font", "DejaVu Sans"}};
    // Each stored number reaches exactly one theme value, so the row uses 1 to 11 to tell them
    // apart.
    QTest::newRow("gradients, warning, splash, button colours")
        << "nosuchshop"
        << QVariantMap{{"ColorStart", 1},      {"ColorStop", 2},      {"ColorStatusStart", 3}, {"ColorStatusStop", 4},
                       {"WarningStart", 5},    {"WarningStop", 6},    {"ColorSplash", 7},      {"ColorButtonHot", 8},
                       {"ColorButtonText", 9}, {"ColorSelectie", 10}, {"ColorHeader", 11}}
        << QVariantMap{{"ColorGradientStart", 1},
                       {"ColorGradientStop", 2},
                       {"ColorStatusStart", 3},
                       {"ColorStatusStop", 4},
                       {"ColorWarningGradientStart", 5},
                       {"ColorWarningGradientStop", 6},
                       {"ColorSplash", 7},
                       {"ColorButtonHot", 8},
                       {"ColorButtonText", 9},
                       {"Selectie.color", 10},
                       {"Header.color", 11}};
}

// Stores the row's values for the edition, then builds that edition's theme so that it reads them.
void TestEditions::overrides()
{
    QFETCH(QString, edition);
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, expected);
    // Settings are per edition: values stored here affect only buildTheme for the same name.
    kzo::UserSettings user(edition);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Text is stored as text and everything else as an integer, so the rows can test how
        // stored text is read.
        if (it.value().typeId() == QMetaType::QString)
            user.setString(it.key(), it.value().toString());
        else
            user.setInteger(it.key(), it.value().toLongLong());
    }
    // The stored values are removed by cleanup after this row.
    compareTheme(editions::buildTheme(edition), expected);
}

// Rows give what is stored as AppliedDPI and the DPISize expected; an invalid value means nothing
// is stored.
void TestEditions::dpi_data()
{
    QTest::addColumn<QVariant>("applied"); // invalid: not stored
    QTest::addColumn<int>("dpi");
    QTest::newRow("nothing stored") << QVariant() << 96;
    QTest::newRow("120") << QVariant(120) << 120;
    // Zero and non-numeric text both fall back to 96, the same as nothing stored.
    QTest::newRow("zero") << QVariant(0) << 96;
    QTest::newRow("text") << QVariant("large") << 96;
}

// Uses one fixed edition, since only the stored AppliedDPI varies between rows.
void TestEditions::dpi()
{
    QFETCH(QVariant, applied);
    kzo::UserSettings user("broltoshop");
    // Text goes through setString, so the "text" row checks that non-numeric text is not taken as
    // a DPI.
    if (applied.typeId() == QMetaType::QString)
        user.setString("AppliedDPI", applied.toString());
    else if (applied.isValid())
        user.setInteger("AppliedDPI", applied.toInt());
    // Only DPISize is compared; the rest of the theme is covered by themeOfEdition.
    QTEST(editions::buildTheme("broltoshop").DPISize, "dpi");
}

// Creates the application object, runs every slot in order and returns the failure count as the
// exit code.
QTEST_MAIN(TestEditions)
#include "tst_editions.moc"
