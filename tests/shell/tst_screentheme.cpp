// The theme on the screens and dialogs as the user opens them: the texts in
// the shop font, the buttons in the theme's button colours, the grids'
// headers and rows in the theme's grid styles.
#include "backoffice/screens.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "ordering/screens.h"
#include "platform/propertygrid.h"
#include "platform/themedwidgets.h"
#include "shell/kzoframe.h"
#include "shell/settingssandbox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Tess (5), Shop Administrator of region 7, with two regions and their
// parameter rows, categories and SKU conversions.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, name, password, `function`, usertype, opties, country_id, more_country, view_country)
VALUES (5, 'tess', 'Tess', '', 'Shop Administrator', 'Registered', '0100000000', 7, '0', '0');
INSERT INTO jos_country (country_id, country_name, navitrans_region) VALUES (7, 'Netherlands', 2), (8, 'Belgium', 1);
INSERT INTO jos_kzo_parameters (ID, klantNaam, ToonCustomerRef) VALUES (7, 'Brolto Nederland', 'J'), (8, 'Brolto Belgie', 'J');
INSERT INTO jos_vm_category (category_id, category_name, country_id, list_order)
VALUES (1, 'Brochures', 7, 1), (2, 'Displays', 7, 2), (3, 'Samples', 7, 3);
INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku)
VALUES ('BRO-BR-003', 'NV410003'), ('BRO-DS-010', 'NV410010'), ('BRO-DS-011', 'NV410011');
)SQL";

// The theme of the test, every value told apart from the platform's look.
const QString kShopFont = QStringLiteral("Liberation Serif");
constexpr kzo::ColorValue kButton = 0x374200;     // dark green
constexpr kzo::ColorValue kButtonHot = 0x46C6A3;  // light green
constexpr kzo::ColorValue kButtonText = 0xFFFFFF; // white
constexpr kzo::ColorValue kButtonHotText = 0x404337;
constexpr kzo::ColorValue kHeader = 0x00B4F0;   // amber
constexpr kzo::ColorValue kOdd = 0xFFE0C0;      // light blue
constexpr kzo::ColorValue kEven = 0xCCFFFF;     // light yellow
constexpr kzo::ColorValue kSelectie = 0x8080FF; // salmon

QColor rgb(kzo::ColorValue v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

kzo::TTheme testTheme()
{
    kzo::TTheme t = kzo::theme();
    t.ShopFont = kShopFont;
    t.ColorButton = kButton;
    t.ColorButtonHot = kButtonHot;
    t.ColorButtonText = kButtonText;
    t.ColorButtonHotText = kButtonHotText;
    const auto style = [](kzo::ColorValue back, kzo::ColorValue text) {
        return kzo::GridStyle{true, back, true, text, kShopFont, -11};
    };
    t.Header = style(kHeader, 0x000000);
    t.Odd = style(kOdd, 0x000000);
    t.Even = style(kEven, 0x000000);
    t.Selectie = style(kSelectie, 0x000000);
    return t;
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The texts of `window` not in the shop font: labels, edits, buttons and grids.
void fontFaults(QWidget *window, QStringList &faults)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible()
            || !(qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)
                 || qobject_cast<QAbstractItemView *>(w)))
            continue;
        if (w->font().family() != kShopFont)
            faults << QStringLiteral("%1 is in %2").arg(nameOf(w), w->font().family());
    }
}

// The buttons not in the theme's colours; an enabled one is also painted in
// its normal colour.
void buttonFaults(QWidget *window, QStringList &faults)
{
    for (kzo::ThemedButton *b : window->findChildren<kzo::ThemedButton *>()) {
        if (!b->isVisible())
            continue;
        if (b->normalColor() != kButton || b->hotColor() != kButtonHot || b->textColor() != kButtonText
            || b->hotTextColor() != kButtonHotText)
            faults << QStringLiteral("%1 has the colours %2 %3 %4 %5")
                          .arg(nameOf(b))
                          .arg(b->normalColor(), 0, 16)
                          .arg(b->hotColor(), 0, 16)
                          .arg(b->textColor(), 0, 16)
                          .arg(b->hotTextColor(), 0, 16);
        if (!b->isEnabled())
            continue;
        const QColor face = b->grab().toImage().pixelColor(1, b->height() / 2);
        if (!near(face, rgb(kButton), 6))
            faults << QStringLiteral("%1 is painted %2").arg(nameOf(b), face.name());
    }
}

// A table's header in the Header style and its rows in Even, Odd and
// Selectie, as painted.
void tableFaults(QTableView *view, QStringList &faults)
{
    QHeaderView *header = view->horizontalHeader();
    const QImage head = header->grab().toImage();
    const QColor face = head.pixelColor(header->sectionSize(0) - 6, head.height() / 2);
    if (!near(face, rgb(kHeader), 64)) // the platform's shading around it
        faults << QStringLiteral("%1's header is %2").arg(nameOf(view), face.name());
    const QImage rows = view->viewport()->grab().toImage();
    for (int r = 0; r < std::min(3, view->model()->rowCount()); ++r) {
        const kzo::ColorValue expected = view->selectionModel()->isRowSelected(r, QModelIndex()) ? kSelectie
            : r % 2 == 0                                                                         ? kEven
                                                                                                 : kOdd;
        const QColor drawn = rows.pixelColor(rows.width() - 4, view->rowViewportPosition(r) + 3);
        if (!near(drawn, rgb(expected), 6))
            faults << QStringLiteral("%1's row %2 is %3, not %4")
                          .arg(nameOf(view))
                          .arg(r)
                          .arg(drawn.name(), rgb(expected).name());
    }
}

// A vertical grid's captions in the Header style and its content in Odd.
void verticalGridFaults(kzo::PropertyGrid *grid, QStringList &faults)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect caption = grid->visualRect(grid->model()->index(1, 0));
    const QRect content = grid->visualRect(grid->model()->index(1, 1));
    const QColor captionDrawn = image.pixelColor(caption.right() - 3, caption.top() + 3);
    const QColor contentDrawn = image.pixelColor(content.right() - 3, content.top() + 3);
    if (!near(captionDrawn, rgb(kHeader), 6))
        faults << QStringLiteral("%1's captions are %2").arg(nameOf(grid), captionDrawn.name());
    if (!near(contentDrawn, rgb(kOdd), 6))
        faults << QStringLiteral("%1's content is %2").arg(nameOf(grid), contentDrawn.name());
}

QStringList themeFaults(QWidget *window)
{
    QStringList faults;
    fontFaults(window, faults);
    buttonFaults(window, faults);
    for (QTableView *view : window->findChildren<QTableView *>()) {
        if (!view->isVisible())
            continue;
        if (auto *grid = qobject_cast<kzo::PropertyGrid *>(view))
            verticalGridFaults(grid, faults);
        else
            tableFaults(view, faults);
    }
    return faults;
}

} // namespace

class TestScreenTheme : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isActive());
        registerOrderingScreens();
        registerBackofficeScreens();
    }
    void init() { setUpShop(QStringLiteral("thm"), QString::fromLatin1(kFixture)); }
    void cleanup() { tearDownShop(); }

    // Each screen opened from the main window, and the category screen's
    // "Add / Remove Category" dialog as its button opens it.
    void screensAndDialogsTakeTheTheme_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("button"); // on the screen, opening the dialog to look at; empty: the screen
        QTest::newRow("Customer Details") << "Customer"
                                          << "";
        QTest::newRow("SKU Conversion Table") << "SKUConversion"
                                              << "";
        QTest::newRow("Add / Remove Category") << "Categories"
                                               << "btnAddRemove";
        QTest::newRow("Orders, as every screen") << "Orders"
                                                 << "";
    }
    void screensAndDialogsTakeTheTheme()
    {
        QFETCH(QString, tab);
        QFETCH(QString, button);
        // Tess's main window at the size of a 1366 x 768 screen, with the test's theme.
        TfrmKZOFrame *frame = openScreen(QStringLiteral("tess"), 7, tab, [](TMainForm &form) {
            kzo::setTheme(testTheme());
            form.resize(1366, 738);
        });
        QVERIFY(frame);
        QTest::qWait(20);
        QStringList faults;
        if (button.isEmpty()) {
            faults = themeFaults(frame);
        } else {
            bool shown = false;
            kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *dialog) {
                                  dialog->show();
                                  shown = QTest::qWaitForWindowExposed(dialog);
                                  faults = themeFaults(dialog);
                                  return int(QDialog::Rejected);
                              }));
            QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, qPrintable(button)), Qt::LeftButton);
            QVERIFY2(shown, "the dialog did not open");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestScreenTheme)
#include "tst_screentheme.moc"
