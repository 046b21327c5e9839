/*
 * Checks the theme helpers against what actually reaches the screen: it grabs tables, a property
 * grid and themed buttons as images and counts pixels near expected colours. The helpers in the
 * anonymous namespace compare colours per channel and build minimal grid styles. Each slot builds
 * its own theme, widget and model, so no state is shared between tests. The exposure wait comes
 * before every grab, so the widgets have been laid out and painted when they are sampled.
 */
#include "platform/gridstyles.h"
#include "platform/propertygrid.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using kzo::ColorValue;

namespace {

// $BBGGRR as the theme keeps it.
QColor rgb(ColorValue v)
{
    return kzo::toQColor(v);
}

// Each of red, green and blue must differ by at most `tolerance`; alpha is ignored, so a
// translucent pixel can still match.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of `area` are close to `colour` (text strokes).
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 60)
{
    // Both QRect edges are inclusive here because right() and bottom() name the last pixel. The
    // default tolerance of 60 is loose so that anti-aliased text edges still count.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Builds an enabled style with the given back. The text flag is set only when a text colour is
// passed, and the colour is 0 otherwise. The remaining fields stay fixed for every test.
kzo::GridStyle style(ColorValue back, std::optional<ColorValue> text = {})
{
    return {true, back, text.has_value(), text.value_or(0), QString(), -11};
}

} // namespace

// Each slot sets its own theme colours and checks rendered pixels or palettes against them.
class TestGridStyles : public QObject
{
    Q_OBJECT

private slots:
    void readableOn_data();
    void readableOn();
    void rowsHeaderAndBackground();
    void selectedRowTextReads_data();
    void selectedRowTextReads();
    void verticalGridCaptionsAndContent();
    void hotButtonTextReads();
    void glyphTakesTheTextColour();
};

// A text colour that already reads on its back is kept, as with white on button green. Otherwise
// black or white is expected. Under $BBGGRR, 0x00B4F0 is R=F0 G=B4 B=00 (amber), so white becomes
// black, and 0x0000FF is pure red.
void TestGridStyles::readableOn_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QColor>("expected");
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    QTest::newRow("white on the selection green") << white << rgb(0x46C6A3) << black;
    QTest::newRow("white on the button green") << white << rgb(0x374200) << white;
    QTest::newRow("button green on the even grey") << rgb(0x374200) << rgb(0xEFEFEF) << rgb(0x374200);
    QTest::newRow("black on dark grey") << black << rgb(0x333333) << white;
    QTest::newRow("white on amber header") << white << rgb(0x00B4F0) << black;
    // Identical text and back colours give no contrast, so a replacement must be chosen; here it
    // is white.
    QTest::newRow("same colour as the back") << rgb(0x374200) << rgb(0x374200) << white;
    QTest::newRow("red selection, white text") << white << rgb(0x0000FF) << black;
}

void TestGridStyles::readableOn()
{
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    QFETCH(QColor, expected);
    const QColor shown = kzo::readableOn(text, back);
    QCOMPARE(shown.name(), expected.name());
    // Whatever colour is chosen must also reach a contrast ratio of at least 4.5 against the back;
    // on failure the message prints the actual ratio.
    QVERIFY2(kzo::contrastRatio(shown, back) >= 4.5, qPrintable(QString::number(kzo::contrastRatio(shown, back))));
}

// Rows alternate starting from row 0, so rows 0 and 2 take Even and row 1 takes Odd. Empty
// viewport space takes BackGround.
void TestGridStyles::rowsHeaderAndBackground()
{
    kzo::TTheme t;
    t.Even = style(0xCCFFFF);          // light yellow
    t.Odd = style(0xFFE0C0, 0x374200); // light blue, green text
    t.Selectie = style(0x46C6A3, 0xFFFFFF);
    t.Header = style(0x00B4F0, 0xFFFFFF); // amber, white text
    t.BackGround = style(0xB0B0B0);

    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("Row %1").arg(r)));
    model.setHorizontalHeaderLabels({QStringLiteral("SKU"), QStringLiteral("Name")});
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.resize(300, 200);
    kzo::applyGridStyles(&view, kzo::StyleRows | kzo::StyleBackGround, t);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QImage image = view.viewport()->grab().toImage();
    const auto rowPixel = [&](int row) {
        // Sampling 95 px into column 1 and 3 px below the row top lands on plain background, clear
        // of the short "Row n" text.
        return image.pixelColor(view.columnViewportPosition(1) + 95, view.rowViewportPosition(row) + 3);
    };
    QVERIFY2(near(rowPixel(0), rgb(0xCCFFFF)), qPrintable(rowPixel(0).name()));
    QVERIFY2(near(rowPixel(1), rgb(0xFFE0C0)), qPrintable(rowPixel(1).name()));
    QVERIFY2(near(rowPixel(2), rgb(0xCCFFFF)), qPrintable(rowPixel(2).name()));
    // This point is 10 px below the last row, in viewport area that holds no cell.
    const QColor below = image.pixelColor(5, view.rowViewportPosition(2) + view.rowHeight(2) + 10);
    QVERIFY2(near(below, rgb(0xB0B0B0)), qPrintable(below.name()));

    // The header in the Header colour, its white text drawn black on amber.
    QHeaderView *header = view.horizontalHeader();
    const QImage head = header->grab().toImage();
    // The sample is 6 px left of the first section's right edge at mid height, away from the
    // caption and the section divider.
    const QColor face = head.pixelColor(header->sectionSize(0) - 6, head.height() / 2);
    QVERIFY2(near(face, rgb(0x00B4F0), 64), qPrintable(face.name())); // the style's shading around it
    // The caption area is the first section inset by 2 px, so any white found there would be text
    // drawn as set rather than switched.
    const QRect caption(2, 2, header->sectionSize(0) - 4, head.height() - 4);
    QVERIFY(pixelsNear(head, caption, Qt::black) > 0);
    // The tighter tolerance of 30 lets light shading pass while still catching any near-white text
    // stroke.
    QCOMPARE(pixelsNear(head, caption, Qt::white, 30), 0);
}

// The first case switches white on light green to black. The second case, 0x800000, is navy in
// $BBGGRR, so its black text must turn white. The third keeps white because it already reads on
// 0x374200.
void TestGridStyles::selectedRowTextReads_data()
{
    QTest::addColumn<ColorValue>("selection");
    QTest::addColumn<ColorValue>("textColor");
    QTest::addColumn<QColor>("drawn");
    QTest::addColumn<QColor>("notDrawn");
    QTest::newRow("white on light green")
        << ColorValue(0x46C6A3) << ColorValue(0xFFFFFF) << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("user's navy, black text")
        << ColorValue(0x800000) << ColorValue(0x000000) << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("readable as set") << ColorValue(0x374200) << ColorValue(0xFFFFFF) << QColor(Qt::white)
                                     << QColor(Qt::black);
}

void TestGridStyles::selectedRowTextReads()
{
    QFETCH(ColorValue, selection);
    QFETCH(ColorValue, textColor);
    QFETCH(QColor, drawn);
    QFETCH(QColor, notDrawn);
    kzo::TTheme t;
    t.Even = style(0xEFEFEF);
    t.Odd = style(0xFFFFFF);
    t.Selectie = style(selection, textColor);

    QStandardItemModel model(2, 1);
    // The repeated M's give wide strokes, so enough text pixels are drawn to pass the count of
    // more than 10.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Order 1001 MMMM")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("Order 1002 MMMM")));
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(300, 120);
    kzo::applyGridStyles(&view, kzo::StyleRows, t);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Row 1 is selected only after exposure, and focus is then cleared, so the inactive selection
    // colours are the ones checked.
    view.selectRow(1);
    view.clearFocus(); // a selection without the focus keeps its style

    const QImage image = view.viewport()->grab().toImage();
    const QRect row(0, view.rowViewportPosition(1), view.viewport()->width(), view.rowHeight(1));
    // The sample sits 3 px from the row's right edge, far past the text in the stretched column,
    // so it shows the pure selection back.
    QVERIFY2(near(image.pixelColor(row.right() - 3, row.top() + 2), rgb(selection)),
             qPrintable(image.pixelColor(row.right() - 3, row.top() + 2).name()));
    // Trimming one pixel off the top and bottom keeps grid lines out of both counts.
    QVERIFY(pixelsNear(image, row.adjusted(0, 1, 0, -1), drawn, 40) > 10);
    QCOMPARE(pixelsNear(image, row.adjusted(0, 1, 0, -1), notDrawn, 40), 0);
}

void TestGridStyles::verticalGridCaptionsAndContent()
{
    kzo::TTheme t;
    t.Odd = style(0xFFE0C0, 0xFFFFFF); // white text would vanish on light blue
    t.Header = style(0x374200, 0xFFFFFF);
    t.Selectie = style(0x46C6A3, 0xFFFFFF);
    kzo::PropertyGrid grid;
    grid.addCategory(QStringLiteral("cat"), QStringLiteral("Product details"));
    grid.addRow({.name = QStringLiteral("GridSKU"), .caption = QStringLiteral("Product SKU")});
    // Styles are applied before the second row is added, so the checks also cover rows created
    // afterwards.
    kzo::applyGridStyles(&grid, kzo::StyleOdd | kzo::StyleSelectie | kzo::StyleHeader, t);
    grid.addRow({.name = QStringLiteral("GridName"), .caption = QStringLiteral("Name")}); // added later

    // All three lines, the category and both rows, must show column 0 in the Header colours with
    // white text, which is kept because it reads on dark green.
    for (int line = 0; line < 3; ++line) {
        QCOMPARE(grid.item(line, 0)->background().color().name(), rgb(0x374200).name());
        QCOMPARE(grid.item(line, 0)->foreground().color().name(), QColor(Qt::white).name());
    }
    auto *editor = qobject_cast<QLineEdit *>(grid.editor(QStringLiteral("GridName")));
    QVERIFY(editor);
    // The later row's editor takes the Odd back. Its white text must come out black on light blue,
    // and the selection text must be black on the light-green Selectie.
    QCOMPARE(editor->palette().color(QPalette::Base).name(), rgb(0xFFE0C0).name());
    QCOMPARE(editor->palette().color(QPalette::Text).name(), QColor(Qt::black).name());
    QCOMPARE(editor->palette().color(QPalette::Highlight).name(), rgb(0x46C6A3).name());
    QCOMPARE(editor->palette().color(QPalette::HighlightedText).name(), QColor(Qt::black).name());
}

void TestGridStyles::hotButtonTextReads()
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new kzo::ThemedButton(QStringLiteral("Ship order"), &window);
    button->setGeometry(50, 50, 160, 40);
    button->setColors(0x374200, 0x46C6A3, 0xFFFFFF, 0xFFFFFF); // white on light green when hot
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A 6 px inset keeps the button border and its shading out of the pixel counts.
    const QRect label = button->rect().adjusted(6, 6, -6, -6);

    QImage image = button->grab().toImage();
    QVERIFY(pixelsNear(image, label, Qt::white, 40) > 10); // normal: white reads on dark green

    // Moving the mouse over the button makes it hot; QTRY_VERIFY polls until that state is reached
    // before grabbing again.
    QTest::mouseMove(button, button->rect().center());
    QTRY_VERIFY(button->isHot());
    image = button->grab().toImage();
    QVERIFY(pixelsNear(image, label, Qt::black, 60) > 10);
    // Once hot, no near-white stroke may remain, so the white hot text must have been replaced
    // rather than drawn over.
    QCOMPARE(pixelsNear(image, label, Qt::white, 30), 0);
}

// A dark glyph on a dark button would not be seen: it is drawn in the text
// colour, white on the dark green and black on the light green when hot.
void TestGridStyles::glyphTakesTheTextColour()
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new kzo::ThemedButton(QString(), &window);
    button->setGeometry(50, 50, 60, 40);
    // The hot text colour here is black, which is what the glyph must take on once the button is
    // hot.
    button->setColors(0x374200, 0x46C6A3, 0xFFFFFF, 0x000000);
    QPixmap dark(16, 16);
    dark.fill(QColor(0x20, 0x20, 0x20));
    button->setGlyph(QIcon(dark));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect inside = button->rect().adjusted(6, 6, -6, -6);

    QImage image = button->grab().toImage();
    // The 16x16 glyph covers 256 pixels. More than 100 white pixels within a tolerance of only 10
    // means the glyph is recoloured and not merely lightened.
    QVERIFY(pixelsNear(image, inside, Qt::white, 10) > 100);
    // None of the pixmap's own dark grey may survive inside the button.
    QCOMPARE(pixelsNear(image, inside, QColor(0x20, 0x20, 0x20), 10), 0);

    QTest::mouseMove(button, button->rect().center());
    QTRY_VERIFY(button->isHot());
    image = button->grab().toImage();
    QVERIFY(pixelsNear(image, inside, Qt::black, 10) > 100);
}

// QTEST_MAIN creates the application object and runs every private slot, with each _data slot
// feeding the test of the same name.
QTEST_MAIN(TestGridStyles)
#include "tst_gridstyles.moc"
