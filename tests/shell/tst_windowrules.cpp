/*
 * Checks the window rules of the platform layer: fitInto places a widget inside a given rectangle,
 * moving it first and shrinking it only when it is larger than the rectangle, even when its size
 * is fixed. initTestCase installs the rules once before any window is shown, and the later tests
 * depend on them: windows shown too large, or growing after they are shown, must end up inside
 * their screen's available area. The last two tests check that dialogs, framed or not, get a
 * border painted in windowEdgeColor over their own content.
 */
#include "platform/windowrules.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

class TestWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitInto_data();
    void fitInto();
    void shownWindowsFitTheirScreen();
    void windowThatGrowsStaysOnScreen();
    void dialogShowsItsEdge_data();
    void dialogShowsItsEdge();
    void fileDialogShowsItsEdge();
};

void TestWindowRules::initTestCase()
{
    // Installed once, before any test shows a window.
    kzo::installWindowRules();
}

void TestWindowRules::fitInto_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // The log-in window at 150 % and 144 DPI on a 1200-pixel screen (logical pixels).
    QTest::newRow("taller than the screen, fixed")
        << QRect(100, 0, 482, 858) << true << QRect(0, 0, 1280, 800) << QRect(100, 0, 482, 800);
    QTest::newRow("wider and taller") << QRect(0, 0, 1600, 1000) << false << QRect(0, 0, 1366, 738)
                                      << QRect(0, 0, 1366, 738);
    QTest::newRow("below the bottom: moved up")
        << QRect(200, 500, 400, 400) << false << QRect(0, 0, 1366, 768) << QRect(200, 368, 400, 400);
    QTest::newRow("left of a second screen")
        << QRect(1500, -20, 300, 200) << true << QRect(1600, 0, 1024, 768) << QRect(1600, 0, 300, 200);
    QTest::newRow("inside: unchanged") << QRect(10, 10, 300, 200) << true << QRect(0, 0, 1024, 768)
                                       << QRect(10, 10, 300, 200);
}

void TestWindowRules::fitInto()
{
    QFETCH(QRect, geometry);
    QFETCH(bool, fixed);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QWidget w;
    // A fixed size sets minimum and maximum alike, so the fixed rows check that fitInto still
    // shrinks such a widget.
    if (fixed)
        w.setFixedSize(geometry.size());
    else
        w.resize(geometry.size());
    w.move(geometry.topLeft());
    kzo::fitInto(&w, available);
    QCOMPARE(w.geometry(), expected);
}

void TestWindowRules::shownWindowsFitTheirScreen()
{
    QDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Name quicklist :"), &dialog));
    const QRect available = dialog.screen()->availableGeometry();
    // The dialog is asked to be 200 pixels wider and 300 taller than the available area; once
    // shown, its whole frame must lie within that area.
    dialog.setFixedSize(available.width() + 200, available.height() + 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(available.contains(dialog.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
}

void TestWindowRules::windowThatGrowsStaysOnScreen()
{
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    const QRect available = window.screen()->availableGeometry();
    window.setFixedSize(300, available.height() / 2);
    window.move(available.topLeft() + QPoint(20, available.height() / 3));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setFixedHeight(available.height() + 100); // the log-in window grows for its fields
    // QTRY_VERIFY2 waits, since the window is corrected only after the new height has been
    // applied.
    QTRY_VERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1 %2").arg(window.y()).arg(window.height())));
}

void TestWindowRules::dialogShowsItsEdge_data()
{
    QTest::addColumn<bool>("frameless");
    QTest::newRow("frameless") << true;
    // A window manager may draw no frame (a bare X server), so a framed
    // dialog gets the edge too.
    QTest::newRow("framed") << false;
}

void TestWindowRules::dialogShowsItsEdge()
{
    QFETCH(bool, frameless);
    QDialog dialog(nullptr, frameless ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog);
    auto *layout = new QVBoxLayout(&dialog);
    // With no margins the white panel covers the whole dialog, so any edge pixel must be painted
    // over the child.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(&dialog); // a white panel from edge to edge
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    layout->addWidget(panel);
    dialog.resize(200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QImage image = dialog.grab().toImage();
    const QColor edge = kzo::windowEdgeColor();
    // The midpoints of the four sides and the top-left corner of the 200 x 120 image, whose last
    // column and row are 199 and 119; the centre must stay white.
    for (const QPoint &at : {QPoint(0, 0), QPoint(100, 0), QPoint(0, 60), QPoint(199, 60), QPoint(100, 119)})
        QVERIFY2(image.pixelColor(at) == edge, qPrintable(image.pixelColor(at).name()));
    QCOMPARE(image.pixelColor(100, 60), QColor(Qt::white));
}

// A save dialog of the platform's own (as the exports open) over a white
// window: its edge shows.
void TestWindowRules::fileDialogShowsItsEdge()
{
    QFileDialog dialog;
    // Qt's own widget dialog is used instead of the native one, so grab() can read its pixels.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.resize(500, 350);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    // The midpoint of each side of the 500 x 350 image must be the edge colour.
    for (const QPoint &at : {QPoint(0, 175), QPoint(250, 0), QPoint(499, 175), QPoint(250, 349)})
        QVERIFY2(image.pixelColor(at) == kzo::windowEdgeColor(), qPrintable(image.pixelColor(at).name()));
}

QTEST_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
