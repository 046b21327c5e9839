// Framed boxes, grids, trees and lists show their whole edge on a screen
// scaled to 150 %, where the platform style's edge faded on three sides.
#include "common/contrast.h"
#include "platform/edgestyle.h"
#include "platform/gridstyles.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

// A framed widget of the kind named, with a few rows where it has rows
// (`rows` many, so that a vertical scroll bar shows where there are more
// than fit).
QWidget *framedOfKind(const QString &kind, int rows, QWidget *parent)
{
    // A view the program paints in the theme's grid styles.
    const QLatin1String styled(" in grid styles");
    if (kind.endsWith(styled)) {
        auto *view = static_cast<QAbstractItemView *>(framedOfKind(kind.chopped(styled.size()), rows, parent));
        kzo::applyGridStyles(view);
        return view;
    }
    if (kind == QLatin1String("plain text box"))
        return new QPlainTextEdit(parent);
    if (kind == QLatin1String("rich text box"))
        return new QTextEdit(parent);
    if (kind == QLatin1String("list")) {
        auto *list = new QListWidget(parent);
        for (int r = 0; r < rows; ++r)
            list->addItem(QStringLiteral("Region %1").arg(r));
        return list;
    }
    if (kind == QLatin1String("tree")) {
        auto *tree = new QTreeWidget(parent);
        tree->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Items")});
        for (int r = 0; r < rows; ++r)
            new QTreeWidgetItem(tree, {QStringLiteral("Brochures %1").arg(r), QString::number(r)});
        return tree;
    }
    auto *table = new QTableView(parent);
    auto *model = new QStandardItemModel(rows, 3, table);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("BRO-BR-%1").arg(r * 3 + c)));
    table->setModel(model);
    return table;
}

// A window in white, the one widget in it `margin` pixels from its edge.
struct WhiteWindow
{
    QWidget window;
    explicit WhiteWindow(int margin)
    {
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(margin, margin, margin, margin);
    }
    void add(QWidget *w) { window.layout()->addWidget(w); }
};

} // namespace

class TestEdgeStyle : public QObject
{
    Q_OBJECT

public:
    // The scale is the screen's: it is set before the application starts.
    static void initMain() { qputenv("QT_SCALE_FACTOR", "1.5"); }

private slots:
    void initTestCase() { kzo::installEdgeStyle(); }

    void framedShowsEachSide_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("rows");
        for (const char *kind : {"plain text box", "rich text box", "table", "tree", "list", "table in grid styles",
                                 "tree in grid styles", "list in grid styles"}) {
            const QString k = QString::fromLatin1(kind);
            // Odd and even sizes and places end on a whole and on half a
            // device pixel.
            QTest::newRow(qPrintable(k + QStringLiteral(", odd"))) << k << QSize(301, 121) << 9 << 2;
            QTest::newRow(qPrintable(k + QStringLiteral(", even"))) << k << QSize(300, 120) << 10 << 2;
            if (k == QLatin1String("plain text box") || k == QLatin1String("rich text box"))
                continue;
            // More rows than fit: the scroll bar lies along the right side.
            QTest::newRow(qPrintable(k + QStringLiteral(", scrolled, odd"))) << k << QSize(301, 121) << 9 << 40;
            QTest::newRow(qPrintable(k + QStringLiteral(", scrolled, even"))) << k << QSize(300, 120) << 10 << 40;
        }
    }
    void framedShowsEachSide()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(int, margin);
        QFETCH(int, rows);
        WhiteWindow white(margin);
        QWidget *framed = framedOfKind(kind, rows, &white.window);
        white.add(framed);
        white.window.resize(size + QSize(2 * margin, 2 * margin));
        white.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&white.window));
        QCOMPARE(white.window.devicePixelRatioF(), 1.5);

        const QImage shot = white.window.grab().toImage();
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
        // Along each side, away from the corners and from the header's and
        // scroll bar's own lines.
        const int alongX = left + (right - left) / 3;
        const int alongY = top + 2 * (bottom - top) / 3;
        const struct
        {
            const char *side;
            double contrast;
        } sides[] = {
            {"left", edgeAt(left, alongY, 1, 0)},
            {"right", edgeAt(right, alongY, -1, 0)},
            {"top", edgeAt(alongX, top, 0, 1)},
            {"bottom", edgeAt(alongX, bottom, 0, -1)},
        };
        for (const auto &s : sides)
            QVERIFY2(s.contrast >= 1.6,
                     qPrintable(QStringLiteral("%1 side: %2:1").arg(QLatin1String(s.side)).arg(s.contrast)));
    }

    // A tree whose columns fill it to the pixel, as the shop's categories
    // are sized, keeps all its columns in view: the edge takes no room from
    // its inside.
    void tightViewNeedsNoScrollBar_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"tree", "table", "tree in grid styles", "table in grid styles"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void tightViewNeedsNoScrollBar()
    {
        QFETCH(QString, kind);
        WhiteWindow white(9);
        auto *view = static_cast<QAbstractItemView *>(framedOfKind(kind, 3, &white.window));
        white.add(view);
        auto *table = qobject_cast<QTableView *>(view);
        if (table)
            table->verticalHeader()->hide();
        const auto setWidth = [&](int column, int width) {
            if (table)
                table->setColumnWidth(column, width);
            else
                static_cast<QTreeWidget *>(view)->setColumnWidth(column, width);
        };
        setWidth(0, 203);
        setWidth(1, 56);
        if (table)
            table->setColumnHidden(2, true);
        // The platform's edge of one pixel on each side, as the columns were
        // sized for.
        view->setFixedSize(203 + 56 + 2, 200);
        white.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&white.window));
        QCOMPARE(view->viewport()->width(), 203 + 56);
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestEdgeStyle)
#include "tst_edgestyle.moc"
