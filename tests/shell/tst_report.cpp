// The report renderer: page groups and their page numbers, growing texts,
// page set-up, pictures, and the number and date formats.

#include "common/filecheck.h"
#include "platform/answers.h"
#include "platform/report.h"

#include <QApplication>
#include <QDialog>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using kzo::Report;
using kzo::ReportBand;
using kzo::ReportContext;

// Each case builds a Report, renders it into a PDF in m_dir and reads the file back through the
// filecheck helpers: text per page, word boxes in points, or a picture of the page.
class TestReport : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for all cases, removed with the test object; initTestCase stops the
    // run if it could not be made.
    QTemporaryDir m_dir;

    // Returns the path of name.pdf; render returns the number of pages, passed back in *pages when
    // asked. Cases use different names so their files do not overwrite one another.
    QString renderPdf(const Report &r, const QString &name, int *pages = nullptr)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
        QPdfWriter writer(path);
        const int n = r.render(&writer);
        if (pages)
            *pages = n;
        return path;
    }

    // Wraps a constant as a report text that ignores its context.
    static kzo::ReportText fixed(const QString &s)
    {
        return [s](const ReportContext &) { return s; };
    }

    // Three groups: 60 rows of 10 mm (over several pages), 2 rows, none.
    static Report groupedReport(bool pagesPerGroup)
    {
        // Each text names its band and group, the detail text also its row, so the page texts show
        // where every band landed. The page footer prints page and pages, which restart per group
        // when pagesPerGroup is set, and sheet and sheets, which count over the whole document.
        Report r;
        r.groups = 3;
        // Group 0 has 60 rows, group 1 two and group 2 none.
        r.rowsIn = [](int g) { return g == 0 ? 60 : g == 1 ? 2 : 0; };
        r.pagesPerGroup = pagesPerGroup;
        const QFont f = kzo::reportFont(10);
        r.pageHeader.height = 10;
        r.pageHeader.addText(0, 0, 100, 0, f,
                             [](const ReportContext &c) { return QStringLiteral("Head%1").arg(c.group); });
        r.groupHeader.height = 8;
        // The column header is printed again at the top of each further page of its group.
        r.groupHeader.repeatOnEveryPage = true;
        r.groupHeader.addText(0, 1, 100, 0, f,
                              [](const ReportContext &c) { return QStringLiteral("Columns%1").arg(c.group); });
        r.detail.height = 10;
        r.detail.addText(0, 1, 100, 0, f,
                         [](const ReportContext &c) { return QStringLiteral("Row%1x%2").arg(c.group).arg(c.row); });
        r.groupFooter.height = 12;
        r.groupFooter.addText(0, 1, 100, 0, f,
                              [](const ReportContext &c) { return QStringLiteral("Foot%1").arg(c.group); });
        r.pageFooter.height = 8;
        r.pageFooter.addText(0, 1, 150, 0, f, [](const ReportContext &c) {
            return QStringLiteral("Page %1 of %2 sheet %3 of %4").arg(c.page).arg(c.pages).arg(c.sheet).arg(c.sheets);
        });
        return r;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Body height per page: 297 mm less twice 6.35 mm gives 284.3 mm; less 10 + 8 + 8 mm of page
    // header, column header and page footer leaves 258.3 mm, room for 25 rows of 10 mm. The 60
    // rows take 25 + 25 + 10, and the third page still has room for the 12 mm group footer.
    void groupsStartPagesAndCountTheirOwnPages()
    {
        int pages = 0;
        const QString pdf = renderPdf(groupedReport(true), QStringLiteral("groups"), &pages);
        const QStringList text = filecheck::pdfPages(pdf);
        // 60 rows of 10 mm on A4 with 6.35 mm margins: three pages; each
        // further group on a page of its own, also one without rows.
        QCOMPARE(pages, 5);
        QCOMPARE(text.size(), 5);
        QVERIFY(text[0].contains(QLatin1String("Page 1 of 3 sheet 1 of 5")));
        QVERIFY(text[2].contains(QLatin1String("Page 3 of 3 sheet 3 of 5")));
        // Page numbers restart with each group while the sheet count goes on: group 1 is page 1 of
        // 1 but sheet 4 of 5.
        QVERIFY(text[3].contains(QLatin1String("Page 1 of 1 sheet 4 of 5")));
        QVERIFY(text[4].contains(QLatin1String("Page 1 of 1 sheet 5 of 5")));
        // The page header shows the page's group; the column header repeats
        // on every page of its group; the footer comes once, after the rows.
        for (int p = 0; p < 3; ++p) {
            QVERIFY(text[p].contains(QLatin1String("Head0")));
            QVERIFY(text[p].contains(QLatin1String("Columns0")));
        }
        QVERIFY(!text[1].contains(QLatin1String("Foot0")));
        QVERIFY(text[2].contains(QLatin1String("Foot0")));
        QVERIFY(text[2].contains(QLatin1String("Row0x59")));
        QVERIFY(text[3].contains(QLatin1String("Head1")) && text[3].contains(QLatin1String("Row1x1")));
        // Group 2 has no rows yet gets its page with column header and footer.
        QVERIFY(text[4].contains(QLatin1String("Columns2")) && text[4].contains(QLatin1String("Foot2")));
        // Every row printed once, none split.
        const QString all = text.join(QString());
        for (int r = 0; r < 60; ++r)
            QCOMPARE(all.count(QStringLiteral("Row0x%1 ").arg(r)) + all.count(QStringLiteral("Row0x%1\n").arg(r)), 1);
    }

    // Without pagesPerGroup, page and pages count over the whole report, so the fourth sheet is
    // page 4 of 5.
    void pageNumbersOverTheWholeReport()
    {
        const QStringList text = filecheck::pdfPages(renderPdf(groupedReport(false), QStringLiteral("whole")));
        QCOMPARE(text.size(), 5);
        QVERIFY(text[3].contains(QLatin1String("Page 4 of 5")));
    }

    // A five-line text ('\r' separates the lines) in a box 5 mm high with grow set, one label
    // below it at 8 mm, one beside it at x = 120 mm, and a summary band after the detail.
    void growingTextMovesWhatFollows()
    {
        Report r;
        r.groups = 1;
        r.rowsIn = [](int) { return 1; };
        const QFont f = kzo::reportFont(11);
        r.detail.height = 20;
        r.detail.addText(10, 2, 60, 5, f, fixed(QStringLiteral("GrowFirst\rline two\rline three\rline four\rGrowLast")))
            .grow = true;
        r.detail.addLabel(10, 8, f, QStringLiteral("Below"));
        r.detail.addLabel(120, 2, f, QStringLiteral("Beside"));
        r.summary.height = 10;
        r.summary.addLabel(10, 0, f, QStringLiteral("Summary"));
        const QString pdf = renderPdf(r, QStringLiteral("grow"));
        const auto words = filecheck::pdfWords(pdf);
        const auto first = filecheck::findWord(words, QStringLiteral("GrowFirst"));
        const auto last = filecheck::findWord(words, QStringLiteral("GrowLast"));
        const auto below = filecheck::findWord(words, QStringLiteral("Below"));
        const auto beside = filecheck::findWord(words, QStringLiteral("Beside"));
        const auto summary = filecheck::findWord(words, QStringLiteral("Summary"));
        // Checks the last line was found before positions are compared; the next check wants four
        // line steps of at least 0.9 × 11 pt, that is 39.6 pt, between the first and last line.
        QVERIFY(!last.text.isEmpty());
        // The five lines are all there, each below the one before.
        QVERIFY(last.yMin > first.yMin + 4 * 11 * 0.9);
        // What lay below the text moved below its last line; what lay
        // beside it stayed; the band grew, so the next band moved too.
        QVERIFY(below.yMin >= last.yMax - 0.5);
        // Rounded to whole points, the label beside starts level with the first line.
        QCOMPARE(qRound(beside.yMin), qRound(first.yMin));
        // Within rounding: pdftotext reports boxes to a thousandth of a point.
        QVERIFY2(summary.yMin >= below.yMax - 0.05,
                 qPrintable(QStringLiteral("%1 < %2").arg(summary.yMin).arg(below.yMax)));
    }

    // A4 in points: 210 × 297 mm at 72/25.4 points per millimetre; landscape swaps the sides.
    void pageSetupPlacesTheBodyWithinTheMargins_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSizeF>("points");
        QTest::newRow("portrait") << int(QPageLayout::Portrait) << QSizeF(595.3, 841.9);
        QTest::newRow("landscape") << int(QPageLayout::Landscape) << QSizeF(841.9, 595.3);
    }

    void pageSetupPlacesTheBodyWithinTheMargins()
    {
        QFETCH(int, orientation);
        QFETCH(QSizeF, points);
        Report r;
        r.orientation = QPageLayout::Orientation(orientation);
        // 20 mm left and right, 15 mm top and bottom.
        r.margins = QMarginsF(20, 15, 20, 15);
        r.pageHeader.height = 10;
        r.pageHeader.addLabel(0, 0, kzo::reportFont(10), QStringLiteral("Corner"));
        // A text of width 0 aligned right is expected to end at the right margin, so it marks the
        // right edge of the body.
        r.pageHeader.addText(0, 0, 0, 0, kzo::reportFont(10), fixed(QStringLiteral("RightEdge")),
                             Qt::AlignRight | Qt::AlignTop);
        const QString pdf = renderPdf(r, QStringLiteral("setup"));
        const auto sizes = filecheck::pdfPageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        QVERIFY(qAbs(sizes[0].width() - points.width()) < 1 && qAbs(sizes[0].height() - points.height()) < 1);
        const auto words = filecheck::pdfWords(pdf);
        const auto corner = filecheck::findWord(words, QStringLiteral("Corner"));
        const auto right = filecheck::findWord(words, QStringLiteral("RightEdge"));
        // Points per millimetre, about 2.835: the 20 mm margin is about 56.7 pt, so in portrait
        // RightEdge should end near 595.3 − 56.7 = 538.6 pt.
        const double mm = 72.0 / 25.4;
        QVERIFY2(qAbs(corner.xMin - 20 * mm) < 2, qPrintable(QString::number(corner.xMin)));
        QVERIFY2(qAbs(corner.yMin - 15 * mm) < 3, qPrintable(QString::number(corner.yMin)));
        QVERIFY2(qAbs(right.xMax - (points.width() - 20 * mm)) < 2, qPrintable(QString::number(right.xMax)));
    }

    void picturesKeepTheirProportionsCentred()
    {
        // A square picture in a 40 x 20 mm frame: 20 x 20 mm in the middle.
        QImage square(10, 10, QImage::Format_RGB32);
        square.fill(Qt::red);
        Report r;
        r.margins = QMarginsF(10, 10, 10, 10);
        r.pageHeader.height = 30;
        // The picture keeps its proportions within the frame: a square in a 40 × 20 mm frame
        // becomes 20 × 20 mm, from x 10 to 30 mm of the frame.
        r.pageHeader.addPicture(0, 0, 40, 20, [square](const ReportContext &) { return square; });
        r.pageHeader.addBox(0, 0, 40, 20);
        const QString pdf = renderPdf(r, QStringLiteral("picture"));
        // The probes below are in millimetres from the page corner with the 10 mm margin added, so
        // frame position 20 is page position 30.
        const QImage page = filecheck::pdfPageMillimetres(pdf);
        QVERIFY(!page.isNull());
        auto isRed = [&](int x, int y) {
            const QColor c = page.pixelColor(x, y);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        QVERIFY(isRed(10 + 20, 10 + 10));  // centre
        QVERIFY(isRed(10 + 12, 10 + 3));   // inside the square
        // Frame x 5 and 35 lie outside the square's 10 to 30 mm.
        QVERIFY(!isRed(10 + 5, 10 + 10));  // left of it, inside the frame
        QVERIFY(!isRed(10 + 35, 10 + 10)); // right of it
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // '$' stands for the locale's currency symbol: € for nl_NL and de_DE, $ for en_US.
        // Thousands and decimal separators come from the locale too, and the part after ';' is
        // used for negatives.
        const QString price = QStringLiteral("$#,0.00;-$#,0.00");
        const QString qty = QStringLiteral("#,0;-#,0");
        QTest::newRow("price nl") << price << 1234.5 << "nl_NL" << QStringLiteral("€1.234,50");
        QTest::newRow("negative price nl") << price << -1234.5 << "nl_NL" << QStringLiteral("-€1.234,50");
        QTest::newRow("price en") << price << 1234.5 << "en_US" << QStringLiteral("$1,234.50");
        QTest::newRow("price de millions") << price << 1234567.891 << "de_DE" << QStringLiteral("€1.234.567,89");
        QTest::newRow("small price") << price << 0.5 << "en_US" << QStringLiteral("$0.50");
        QTest::newRow("quantity") << qty << 12345.0 << "nl_NL" << QStringLiteral("12.345");
        QTest::newRow("negative quantity") << qty << -8.0 << "nl_NL" << QStringLiteral("-8");
        QTest::newRow("zero quantity") << qty << 0.0 << "en_US" << QStringLiteral("0");
        // With a single section a minus is put before the result.
        QTest::newRow("one section negative")
            << QStringLiteral("#,0.00") << -1234.5 << "en_US" << QStringLiteral("-1,234.50");
        // -0.001 rounds to 0.00 and then shows no sign.
        QTest::newRow("rounded to zero, no sign")
            << QStringLiteral("0.00") << -0.001 << "en_US" << QStringLiteral("0.00");
        // 0.125 is exact in binary, so this is a true half, and it rounds up to 0.13.
        QTest::newRow("halves away from zero") << QStringLiteral("0.00") << 0.125 << "en_US" << QStringLiteral("0.13");
        // '#' digits are dropped when zero, along with the decimal separator: 2.0 gives "2".
        QTest::newRow("optional decimals") << QStringLiteral("0.##") << 1.5 << "nl_NL" << QStringLiteral("1,5");
        QTest::newRow("optional decimals whole") << QStringLiteral("0.##") << 2.0 << "nl_NL" << QStringLiteral("2");
        // The comma turns on grouping although it stands by the symbol; the blank is kept as text.
        QTest::newRow("symbol and blank before")
            << QStringLiteral("€, 0.00") << 1234.5 << "nl_NL" << QStringLiteral("€ 1.234,50");
        QTest::newRow("quoted text") << QStringLiteral("\"Total: \"0 'pcs'") << 5.0 << "en_US"
                                     << QStringLiteral("Total: 5 pcs");
        // A third section is used for zero.
        QTest::newRow("zero section") << QStringLiteral("0;-0;'none'") << 0.0 << "en_US" << QStringLiteral("none");
        // '0' digits pad: 7 gives "007".
        QTest::newRow("leading zeros") << QStringLiteral("000") << 7.0 << "en_US" << QStringLiteral("007");
    }

    void formatNumber()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(kzo::formatNumber(format, value, QLocale(locale)), expected);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // '/' in a format becomes the locale's date separator: '-' in nl_NL, '/' in en_US, '.' in
        // de_DE.
        QTest::newRow("date nl") << "dd/mm/yyyy"
                                 << "nl_NL"
                                 << "10-12-2026";
        QTest::newRow("date en") << "dd/mm/yyyy"
                                 << "en_US"
                                 << "10/12/2026";
        QTest::newRow("date de") << "dd/mm/yyyy"
                                 << "de_DE"
                                 << "10.12.2026";
        QTest::newRow("short") << "d/m/yy"
                               << "en_US"
                               << "10/12/26";
        // "mm" right after "hh" means minutes and month otherwise; "nn" always means minutes.
        QTest::newRow("minutes after hours") << "hh:mm:ss"
                                             << "en_US"
                                             << "09:05:07";
        QTest::newRow("n for minutes") << "hhnnss"
                                       << "en_US"
                                       << "090507";
        // "mmmm" gives the full month name in the locale's language.
        QTest::newRow("month name") << "d mmmm yyyy"
                                    << "en_US"
                                    << "10 December 2026";
        QTest::newRow("quoted") << "'on' dd-mm"
                                << "en_US"
                                << "on 10-12";
    }

    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // One fixed moment with single-digit hour, minute and second, so the leading zeros show.
        const QDateTime t(QDate(2026, 12, 10), QTime(9, 5, 7));
        QCOMPARE(kzo::formatDateTime(format, t, QLocale(locale)), expected);
    }

    // 70 rows of SKU, a picture and a stock of r × 10; three columns of 40, 15 and 25 mm, the
    // third captioned "Units" and given a footer text.
    void tableReportPrintsAGrid()
    {
        QStandardItemModel model(70, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("SKU"), QStringLiteral("Picture"), QStringLiteral("Stock")});
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (int r = 0; r < 70; ++r) {
            // Numbers padded to three digits so "SKU1" cannot match inside "SKU10"; each must
            // appear once in the whole document.
            model.setItem(r, 0, new QStandardItem(QStringLiteral("SKU%1").arg(r, 3, 10, QLatin1Char('0'))));
            auto *pic = new QStandardItem;
            pic->setData(red, Qt::DecorationRole);
            model.setItem(r, 1, pic);
            model.setItem(r, 2, new QStandardItem(QString::number(r * 10)));
        }
        kzo::TableReportOptions o;
        o.title = QStringLiteral("StockTitle");
        o.columns = {{0, QString(), 40, Qt::AlignLeft, false, QString()},
                     {1, QString(), 15, Qt::AlignLeft, true, QString()},
                     {2, QStringLiteral("Units"), 25, Qt::AlignRight, false, QStringLiteral("FooterTotal")}};
        o.rowHeight = 8;
        Report r = kzo::tableReport(model, o);
        r.orientation = QPageLayout::Landscape;
        r.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
        r.creator = QStringLiteral("QORL");
        const QString pdf = renderPdf(r, QStringLiteral("table"));
        const QStringList pages = filecheck::pdfPages(pdf);
        // Landscape with 8 mm rows spreads the 70 rows over at least three pages, each with the
        // title, the captions and its own "Page p of n".
        QVERIFY(pages.size() >= 3);
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY(pages[p].contains(QLatin1String("StockTitle")));
            QVERIFY(pages[p].contains(QLatin1String("SKU")) && pages[p].contains(QLatin1String("Units")));
            QVERIFY(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
        }
        const QString all = pages.join(QString());
        for (int i = 0; i < 70; ++i)
            QCOMPARE(all.count(QStringLiteral("SKU%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
        // The footer text comes once, on the last page.
        QVERIFY(pages.last().contains(QLatin1String("FooterTotal")));
        QVERIFY(!pages.first().contains(QLatin1String("FooterTotal")));
        // The creator set on the report shows in the PDF's information, as pdfinfo reports it.
        const QString info = QString::fromUtf8(filecheck::run(QStringLiteral("pdfinfo"), {pdf}));
        QVERIFY(info.contains(QLatin1String("QORL")));
        // Numbers right-aligned in their column: "690" ends where "0" ends.
        const auto words = filecheck::pdfWords(pdf);
        // 690 is the last row's stock, 69 × 10, and 0 the first row's; right alignment puts their
        // right edges within a point of one another.
        const auto big = filecheck::findWord(words, QStringLiteral("690"));
        const auto small = filecheck::findWord(words, QStringLiteral("0"));
        QVERIFY(qAbs(big.xMax - small.xMax) < 1);
    }

    // Two 30 mm columns make a 60 mm table, and the shading of a shaded row must stop there, so x
    // 57 mm is shaded and 63 mm is not.
    void tableShadingEndsWithTheLastColumn()
    {
        QStandardItemModel model(4, 2);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("x")));
        kzo::TableReportOptions o;
        o.columns = {{0, QString(), 30, Qt::AlignLeft, false, QString()},
                     {1, QString(), 30, Qt::AlignLeft, false, QString()}};
        o.rowHeight = 8;
        o.shading = QColor(0x40, 0x80, 0xFF);
        Report r = kzo::tableReport(model, o);
        r.margins = QMarginsF(10, 10, 10, 10);
        const QImage page = filecheck::pdfPageMillimetres(renderPdf(r, QStringLiteral("shading")));
        QVERIFY(!page.isNull());
        auto shaded = [&](int x, int y) {
            return page.pixelColor(x, y).blue() > 200 && page.pixelColor(x, y).red() < 120;
        };
        // The second row (shaded) lies 14 to 22 mm below the top margin, under the column captions.
        const int y = 10 + 19;
        QVERIFY(shaded(10 + 3, y));
        QVERIFY(shaded(10 + 57, y));
        QVERIFY(!shaded(10 + 63, y));
        QVERIFY(!shaded(10 + 150, y));
        QVERIFY(!shaded(10 + 3, 10 + 11)); // the first row is not shaded
    }

    // showReportPreview blocks in a modal dialog, so the checks run from a zero-delay timer inside
    // its event loop and close the dialog to let the call return. If no modal dialog shows, every
    // value stays -1 and the comparisons fail.
    void previewShowsThePagesWithAnOutline()
    {
        Report r = groupedReport(true);
        r.title = QStringLiteral("Grouped");
        r.groupCaption = [](int g) { return QStringLiteral("Group %1").arg(g); };
        int pages = -1, groups = -1, firstGroupPages = -1;
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            title = w->windowTitle();
            auto *view = w->findChild<QPrintPreviewWidget *>(QStringLiteral("PreviewPages"));
            auto *outline = w->findChild<QTreeWidget *>(QStringLiteral("PreviewOutline"));
            // The outline has one top-level item per group and, under it, one item per page of
            // that group.
            if (view && outline) {
                view->updatePreview();
                pages = view->pageCount();
                groups = outline->topLevelItemCount();
                firstGroupPages = outline->topLevelItem(0)->childCount();
                // Selecting the second group must move the view to its first page, the fourth
                // sheet (currentPage counts from 1); otherwise pages is set to -2 so that the
                // check on pages fails.
                outline->setCurrentItem(outline->topLevelItem(1));
                if (view->currentPage() != 4)
                    pages = -2;
            }
            w->close();
        });
        kzo::showReportPreview(nullptr, r);
        QCOMPARE(title, QStringLiteral("Grouped"));
        QCOMPARE(pages, 5);
        QCOMPARE(groups, 3);
        QCOMPARE(firstGroupPages, 3);
    }

    // With the ReportPreview answer set, showReportPreview hands the report to the hook; the case
    // has no timer to close a dialog, so it depends on that. The answer is cleared right after.
    void previewHookReceivesTheReport()
    {
        QString seen;
        kzo::answers::set(kzo::answers::ReportPreview,
                          kzo::answers::seeingReport([&](const Report &r) { seen = r.title; }));
        Report r;
        r.title = QStringLiteral("Hooked");
        kzo::showReportPreview(nullptr, r);
        kzo::answers::set(kzo::answers::ReportPreview, {});
        QCOMPARE(seen, QStringLiteral("Hooked"));
    }

    // A page size chosen through setPrinterChoice applies to every later preview and to printers
    // set up with applyPrinterChoice, while each report keeps its own orientation. Clearing the
    // choice brings previews back to A4.
    void printerSetupChoiceStartsEveryLaterJob()
    {
        QPageSize seen;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        kzo::answers::set(kzo::answers::ReportPreview, kzo::answers::seeingReport([&](const Report &r) {
                              seen = r.pageSize;
                              orientation = r.orientation;
                          }));
        Report r;
        r.orientation = QPageLayout::Landscape;
        kzo::setPrinterChoice(kzo::PrinterChoice{QString(), QPageSize(QPageSize::Letter)});
        kzo::showReportPreview(nullptr, r);
        QCOMPARE(seen.id(), QPageSize::Letter);
        QCOMPARE(orientation, QPageLayout::Landscape); // the report keeps its own orientation
        QPrinter printer;
        kzo::applyPrinterChoice(printer);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        kzo::setPrinterChoice(std::nullopt);
        kzo::showReportPreview(nullptr, r);
        QCOMPARE(seen.id(), QPageSize::A4);
        kzo::answers::set(kzo::answers::ReportPreview, {});
    }

    // createReportPreview returns the dialog without running it; both sides must reach 80 % of the
    // screen's available area.
    void previewOpensAtAUsableSize()
    {
        // Without a window manager to maximise it, the preview still covers most of the screen.
        Report r;
        r.title = QStringLiteral("Sized");
        const auto dlg = kzo::createReportPreview(nullptr, r);
        const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(dlg->width() >= area.width() * 0.8 && dlg->height() >= area.height() * 0.8,
                 qPrintable(QStringLiteral("%1 x %2").arg(dlg->width()).arg(dlg->height())));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
