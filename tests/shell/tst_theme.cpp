/*
 * Covers the platform theme layer in three groups: turning $BBGGRR colour values into QColor, with
 * a fallback for clDefault and palette colours for system constants; the per-user settings files
 * (owner-only permissions, integer parsing, removing keys); and the painting of themed widgets,
 * checked by grabbing them and comparing pixels through near(). initTestCase points QSettings'
 * user scope into a temporary directory before any UserSettings exists, and cleanup deletes that
 * directory after each test and each data row. Every settings test therefore starts without a
 * file, which settingsFileIsPrivate and removeMissingValue check for.
 */
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/usersettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

using kzo::ColorValue;

// Needed so QTest::addColumn, QFETCH and QTEST can carry std::optional<qint64> in the
// integerValues rows.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// In $BBGGRR order the low byte is red, so 0x0000FF is pure red and 0xFF0000 pure blue.
constexpr ColorValue kRed = 0x0000FF; // $BBGGRR
constexpr ColorValue kGreen = 0x00FF00;
constexpr ColorValue kBlue = 0xFF0000;

// True when red, green and blue each differ by at most tolerance; alpha is ignored. For example
// (252, 3, 0) is near red with the default 4, while (250, 0, 0) is not.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The #rrggbb name, used as the failure message of the pixel checks.
QString describe(const QColor &c)
{
    return c.name();
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void toQColor_data();
    void toQColor();

    void settingsFileIsPrivate();
    void settingsFileMadePrivateAgain();
    void integerValues_data();
    void integerValues();
    void removeMissingValue();

    void gradientPanel();
    void buttonNormalAndHot();
    void buttonDisabledIsGreyed();
    void buttonShowsKeyboardFocus();
    void themeButtonParts();
    void themeFontsKeepsSizes();

private:
    // Holds the redirected settings for the whole run and is deleted with it when the test object
    // is destroyed.
    QTemporaryDir m_dir;
};

void TestTheme::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // Must run before any UserSettings is made; settingsFileIsPrivate checks that its file lands
    // under this path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
}

void TestTheme::cleanup()
{
    // Runs after every test function and data row, so each one starts without settings files.
    QDir(m_dir.filePath("config")).removeRecursively();
}

// Columns are the stored value, the fallback colour and the expected QColor; expected palette
// colours are read from the running application's palette.
void TestTheme::toQColor_data()
{
    const QPalette pal = QGuiApplication::palette();
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<QColor>("fallback");
    QTest::addColumn<QColor>("color");
    QTest::newRow("$0000FF is red") << kRed << QColor() << QColor(255, 0, 0);
    QTest::newRow("$FF0000 is blue") << kBlue << QColor() << QColor(0, 0, 255);
    // 0x374200 splits into blue 0x37, green 0x42 and red 0x00, so the expected QColor lists those
    // bytes in reverse.
    QTest::newRow("$374200") << ColorValue(0x374200) << QColor() << QColor(0x00, 0x42, 0x37);
    // Value 0 is black and does not mean "use the fallback", so the white fallback is ignored.
    QTest::newRow("black") << ColorValue(0) << QColor(Qt::white) << QColor(0, 0, 0);
    QTest::newRow("clDefault: fallback") << kzo::clDefault << QColor(Qt::green) << QColor(Qt::green);
    // With an invalid fallback, clDefault falls back to the palette's button colour.
    QTest::newRow("clDefault: button colour") << kzo::clDefault << QColor() << pal.color(QPalette::Button);
    // A system colour constant maps to its palette role even when a valid fallback is given.
    QTest::newRow("clWindow") << kzo::clWindow << QColor(Qt::green) << pal.color(QPalette::Window);
    QTest::newRow("cl3DLight") << kzo::cl3DLight << QColor() << pal.color(QPalette::Light);
}

void TestTheme::toQColor()
{
    QFETCH(ColorValue, value);
    QFETCH(QColor, fallback);
    QTEST(kzo::toQColor(value, fallback), "color");
}

void TestTheme::settingsFileIsPrivate()
{
    // The constructor alone must not create the file; the first write does, and that file must
    // carry owner read and write bits only.
    kzo::UserSettings s("broltoshop");
    QVERIFY(s.fileName().startsWith(m_dir.filePath("config")));
    QVERIFY(s.fileName().endsWith("/KZO/broltoshop.conf"));
    QVERIFY(!QFile::exists(s.fileName()));

    s.setString("UserName", "anna");
    s.setInteger("AutoLogin", 1);
    const auto perms = QFile::permissions(s.fileName());
    QVERIFY(perms & QFile::ReadOwner);
    QVERIFY(perms & QFile::WriteOwner);
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

    // A second instance on the same name reads back what the first one wrote.
    const kzo::UserSettings again("broltoshop");
    QCOMPARE(again.string("UserName"), QStringLiteral("anna"));
    QCOMPARE(again.integer("AutoLogin"), std::optional<qint64>(1));
}

void TestTheme::settingsFileMadePrivateAgain()
{
    kzo::UserSettings s("kantrushop");
    // The directory must be made by hand because cleanup removed the whole config tree.
    QDir().mkpath(QFileInfo(s.fileName()).absolutePath());
    QFile f(s.fileName());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The file starts readable by group and others; a single write must take those read bits away
    // again.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    s.setString("Password", "secret");
    QVERIFY(!(QFile::permissions(s.fileName()) & (QFile::ReadGroup | QFile::ReadOther)));
}

void TestTheme::integerValues_data()
{
    QTest::addColumn<QString>("text"); // stored as text, as the ini file keeps it
    QTest::addColumn<std::optional<qint64>>("value");
    // Integers must parse when negative and above the 32-bit signed limit, as 4278190085 is; every
    // text that is not a whole decimal number gives an empty optional rather than 0.
    QTest::newRow("number") << "120" << std::optional<qint64>(120);
    QTest::newRow("negative") << "-16777211" << std::optional<qint64>(-16777211);
    QTest::newRow("large colour") << "4278190085" << std::optional<qint64>(4278190085LL);
    QTest::newRow("hex colour text") << "#FF0000" << std::optional<qint64>();
    QTest::newRow("colour name") << "red" << std::optional<qint64>();
    QTest::newRow("number with text") << "12abc" << std::optional<qint64>();
    QTest::newRow("decimal") << "1.5" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
}

void TestTheme::integerValues()
{
    QFETCH(QString, text);
    kzo::UserSettings s("umboshop");
    s.setString("ColorButton", text);
    // Reads through a new instance on the same name, and a key never written also gives an empty
    // optional.
    QTEST(kzo::UserSettings("umboshop").integer("ColorButton"), "value");
    QCOMPARE(s.integer("Missing"), std::optional<qint64>());
}

void TestTheme::removeMissingValue()
{
    kzo::UserSettings s("vuskshop");
    // Removing a key that was never stored must not create the file.
    s.remove("Password"); // nothing stored: no error, no file
    QVERIFY(!QFile::exists(s.fileName()));
    s.setString("Password", "x");
    s.setString("UserName", "y");
    s.remove("Password");
    QVERIFY(!s.contains("Password"));
    QVERIFY(s.contains("UserName"));
}

void TestTheme::gradientPanel()
{
    kzo::GradientPanel panel;
    // Red at the top and blue at the bottom, as the pixel checks below expect.
    panel.setGradient(kRed, kBlue);
    auto *layout = new QVBoxLayout(&panel);
    auto *child = new QLabel("child", &panel);
    layout->addWidget(child);
    panel.resize(60, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // The child is laid out inside the panel.
    QVERIFY(panel.rect().contains(child->geometry()));
    QVERIFY(child->width() > 0);

    // Pixels are taken at x = 2 on the first, last and middle row; halfway between 255 and 0 each
    // of red and blue is about 128, hence (128, 0, 128) with a wider tolerance of 6.
    const QImage image = panel.grab().toImage();
    const QColor top = image.pixelColor(2, 0);
    const QColor bottom = image.pixelColor(2, image.height() - 1);
    QVERIFY2(near(top, Qt::red), qPrintable(describe(top)));
    QVERIFY2(near(bottom, Qt::blue), qPrintable(describe(bottom)));
    const QColor middle = image.pixelColor(2, image.height() / 2);
    QVERIFY2(near(middle, QColor(128, 0, 128), 6), qPrintable(describe(middle)));
}

void TestTheme::buttonNormalAndHot()
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new kzo::ThemedButton("Login", &window);
    button->setGeometry(50, 50, 120, 40);
    // Red is the normal face and green the hot face, as the pixel checks at (1, 1) show.
    button->setColors(kRed, kGreen, 0xFFFFFF, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Hover state follows mouse events, so each change is awaited with QTRY_VERIFY before the
    // button is grabbed; the final move shows the hot face going back to red.
    QTest::mouseMove(&window, QPoint(10, 10));
    QTRY_VERIFY(!button->isHot());
    QImage image = button->grab().toImage();
    QVERIFY2(near(image.pixelColor(1, 1), Qt::red), qPrintable(describe(image.pixelColor(1, 1))));

    QTest::mouseMove(button, button->rect().center());
    QTRY_VERIFY(button->isHot());
    image = button->grab().toImage();
    QVERIFY2(near(image.pixelColor(1, 1), Qt::green), qPrintable(describe(image.pixelColor(1, 1))));

    QTest::mouseMove(&window, QPoint(10, 10));
    QTRY_VERIFY(!button->isHot());
    image = button->grab().toImage();
    QVERIFY(near(image.pixelColor(1, 1), Qt::red));
}

void TestTheme::buttonDisabledIsGreyed()
{
    // The button is never shown; grab() still paints it.
    kzo::ThemedButton button("Exit");
    button.resize(120, 40);
    button.setColors(kRed, kGreen, 0xFFFFFF, 0);
    const QColor enabled = button.grab().toImage().pixelColor(1, 1);
    button.setEnabled(false);
    const QColor disabled = button.grab().toImage().pixelColor(1, 1);
    QVERIFY(near(enabled, Qt::red));
    // The disabled face must differ from red by more than 40 in at least one channel and have
    // lower HSV saturation than the enabled face.
    QVERIFY2(!near(disabled, Qt::red, 40), qPrintable(describe(disabled)));
    QVERIFY2(disabled.hsvSaturation() < enabled.hsvSaturation(), qPrintable(describe(disabled)));
}

void TestTheme::buttonShowsKeyboardFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *button = new kzo::ThemedButton("Login", &window);
    // In $BBGGRR, 0x800000 puts 0x80 in the blue byte.
    button->setColors(0x800000, kGreen, 0xFFFFFF, 0); // white reads on navy
    button->setFixedSize(120, 40);
    layout->addWidget(other);
    layout->addWidget(button);
    window.show();
    // The window must be active, or setFocus would not give any widget focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Pixels of the text colour along the top of the face, away from the label.
    const auto frameDots = [button] {
        const QImage image = button->grab().toImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixelColor(x, 2), Qt::white, 60) ? 1 : 0;
        return n;
    };
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // Without focus no such pixel may appear; with tab focus more than 10 must.
    QCOMPARE(frameDots(), 0);
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    QVERIFY(frameDots() > 10);
}

void TestTheme::themeButtonParts()
{
    kzo::TTheme t;
    t.ColorButton = 0x374200;
    t.ColorButtonHot = 0x46C6A3;
    t.ColorButtonText = 0xFFFFFF;
    t.ColorButtonHotText = 0x404337;
    t.ShopFont = "DejaVu Sans";

    kzo::ThemedButton partly;
    // With only ButtonNormal and ButtonHot set, the two face colours are copied but the text
    // colours stay 0 and the font is not changed; the call with no flags copies all four colours
    // and the shop font.
    kzo::themeButton(&partly, t, kzo::ButtonNormal | kzo::ButtonHot);
    QCOMPARE(partly.normalColor(), ColorValue(0x374200));
    QCOMPARE(partly.hotColor(), ColorValue(0x46C6A3));
    QCOMPARE(partly.textColor(), ColorValue(0));
    QCOMPARE(partly.hotTextColor(), ColorValue(0));
    QVERIFY(partly.font().family() != t.ShopFont);

    kzo::ThemedButton fully;
    kzo::themeButton(&fully, t);
    QCOMPARE(fully.textColor(), ColorValue(0xFFFFFF));
    QCOMPARE(fully.hotTextColor(), ColorValue(0x404337));
    QCOMPARE(fully.font().family(), t.ShopFont);
}

void TestTheme::themeFontsKeepsSizes()
{
    QWidget window;
    auto *label = new QLabel("Name", &window);
    QFont big = label->font();
    big.setPointSize(21);
    label->setFont(big);
    auto *edit = new QLineEdit(&window);
    auto *check = new QCheckBox("Remember", &window);
    auto *button = new kzo::ThemedButton("Login", &window);
    // Records the edit's own size so the test can check themeFonts changes only the family.
    const int editSize = edit->font().pointSize();

    kzo::TTheme t;
    t.ShopFont = "DejaVu Serif";
    kzo::themeFonts(&window, t);

    QCOMPARE(window.font().family(), t.ShopFont);
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(edit), static_cast<QWidget *>(check),
                       static_cast<QWidget *>(button)})
        QCOMPARE(w->font().family(), t.ShopFont);
    // The label's explicit 21 points and the edit's size survive, while every widget gets the shop
    // font family.
    QCOMPARE(label->font().pointSize(), 21);
    QCOMPARE(edit->font().pointSize(), editSize);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
