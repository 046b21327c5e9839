// Text boxes show their whole edge on a screen scaled to 150 %, where the
// platform style's edge faded on three sides.
#include "common/contrast.h"
#include "platform/edgestyle.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

class TestEdgeStyle : public QObject
{
    Q_OBJECT

public:
    // The scale is the screen's: it is set before the application starts.
    static void initMain() { qputenv("QT_SCALE_FACTOR", "1.5"); }

private slots:
    void initTestCase() { kzo::installEdgeStyle(); }

    void boxShowsEachSide_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QSize>("size");
        for (const char *box : {"plain text box", "rich text box"}) {
            // Odd and even sizes end on a whole and on half a device pixel.
            QTest::newRow(qPrintable(QStringLiteral("%1, odd").arg(QLatin1String(box))))
                << QString::fromLatin1(box) << QSize(301, 121);
            QTest::newRow(qPrintable(QStringLiteral("%1, even").arg(QLatin1String(box))))
                << QString::fromLatin1(box) << QSize(300, 120);
        }
    }
    void boxShowsEachSide()
    {
        QFETCH(QString, box);
        QFETCH(QSize, size);
        QWidget window;
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(9, 9, 9, 9);
        QWidget *framed = box == QLatin1String("plain text box") ? static_cast<QWidget *>(new QPlainTextEdit(&window))
                                                                 : new QTextEdit(&window);
        layout->addWidget(framed);
        window.resize(size + QSize(18, 18));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatioF(), 1.5);

        const QImage shot = window.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRect g = framed->geometry();
        const int left = int(std::floor(g.left() * ratio));
        const int top = int(std::floor(g.top() * ratio));
        const int right = int(std::ceil((g.right() + 1) * ratio)) - 1;
        const int bottom = int(std::ceil((g.bottom() + 1) * ratio)) - 1;
        // The side's own device pixel or the one inside it draws the edge,
        // darker than the white around it, as the style draws it unscaled.
        const auto edgeAt = [&](int x, int y, int dx, int dy) {
            double best = 1.0;
            for (int step = 0; step < 2; ++step)
                best = std::max(best, testui::contrast(shot.pixelColor(x + step * dx, y + step * dy), Qt::white));
            return best;
        };
        const int midX = (left + right) / 2;
        const int midY = (top + bottom) / 2;
        const struct
        {
            const char *side;
            double contrast;
        } sides[] = {
            {"left", edgeAt(left, midY, 1, 0)},
            {"right", edgeAt(right, midY, -1, 0)},
            {"top", edgeAt(midX, top, 0, 1)},
            {"bottom", edgeAt(midX, bottom, 0, -1)},
        };
        for (const auto &s : sides)
            QVERIFY2(s.contrast >= 1.6,
                     qPrintable(QStringLiteral("%1 side: %2:1").arg(QLatin1String(s.side)).arg(s.contrast)));
    }
};

QTEST_MAIN(TestEdgeStyle)
#include "tst_edgestyle.moc"
