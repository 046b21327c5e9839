#pragma once

// A small banded report renderer for printed documents and lists.
//
// A report is a page set-up, data counted in groups of rows, and six bands:
// the page header (top of every page), the group header and footer (around
// each group's rows), the detail band (once per row), the summary (after
// the last group) and the page footer (bottom of every page). A band is a
// list of elements placed in millimetres within the band: texts, lines,
// boxes, pictures and free drawing. Texts and pictures take their content
// from callbacks that get the context (group, row, page numbers), so the
// same layout serves any data.
//
// Bands never split over pages: a band that does not fit in what is left of
// the page starts a new one. Texts marked `grow` take as many lines as they
// need; the band grows with them and elements below them move down.
//
// Rendering lays out all pages first, so a text can show "page x of y",
// counted per group (each group starting a new page) or over the whole report.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QPrinter;
class QDialog;
class QWidget;

namespace kzo {

// Where a band is being printed.
struct ReportContext
{
    int group = -1; // 0-based group, -1 outside groups (summary, or no data)
    int row = -1;   // 0-based row within the group: the detail row; in page
                    // headers and footers the next row of the page; else -1
    int page = 1;   // page number, counted per group when the report says so
    int pages = 1;  // pages of the group (or of the report)
    int sheet = 1;  // page number within the whole report
    int sheets = 1; // pages of the whole report
};

using ReportText = std::function<QString(const ReportContext &)>;
using ReportImage = std::function<QImage(const ReportContext &)>;
using ReportDraw = std::function<void(QPainter &, const QRectF &pixelRect, const ReportContext &)>;

struct ReportElement
{
    enum Kind {
        Text,
        Line,
        Box,
        Picture,
        Draw
    };
    Kind kind = Text;
    QRectF rect;              // millimetres within the band; a width of 0 reaches to the band's right edge
    QFont font;               // Text
    QColor color = Qt::black; // Text, Line, Box
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;     // Text: break into lines at the rect's width
    bool grow = false;     // Text: wrap and grow downwards to fit (moves what lies below)
    qreal penWidth = 0.26; // Line, Box: millimetres
    QColor fill;           // Box: filled when valid
    ReportText text;       // Text
    ReportImage image;     // Picture: stretched in proportion, centred in rect
    ReportDraw draw;       // Draw: paints into the element's rect (device pixels)
};

struct ReportBand
{
    qreal height = 0; // millimetres; 0 with no elements: absent
    QList<ReportElement> elements;
    // Group header only: printed again at the top of every further page of its group.
    bool repeatOnEveryPage = false;
    // When set and false for a context, the band is left out there.
    std::function<bool(const ReportContext &)> printWhen;
    // Painted under the elements (shading), from the left edge over
    // `backgroundWidth` millimetres; 0: the band's full width.
    std::function<QColor(const ReportContext &)> background;
    qreal backgroundWidth = 0;

    bool isEmpty() const { return height <= 0 && elements.isEmpty(); }

    // Adders for the common elements; all return the added element for tweaks.
    ReportElement &addText(qreal left, qreal top, qreal width, qreal height, const QFont &font, ReportText text,
                           Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    ReportElement &addLabel(qreal left, qreal top, const QFont &font, const QString &caption, qreal width = 0);
    ReportElement &addLine(qreal left, qreal top, qreal length); // horizontal; length 0: to the right edge
    ReportElement &addVLine(qreal left, qreal top, qreal length);
    ReportElement &addBox(qreal left, qreal top, qreal width, qreal height);
    ReportElement &addPicture(qreal left, qreal top, qreal width, qreal height, ReportImage image);
    ReportElement &addDraw(qreal left, qreal top, qreal width, qreal height, ReportDraw draw);
};

// The family the documents and reports are laid out for: metric-compatible
// with Arial and installed by the project's scripts, so printed output does
// not depend on the fonts a machine happens to have.
inline constexpr const char *kReportFontFamily = "Liberation Sans";

// A font of the reports: family, size in points, style. "Arial", the family
// the layouts were designed with, is asked for as the report family.
QFont reportFont(qreal pointSize, bool bold = false, bool underline = false,
                 const QString &family = QString::fromLatin1(kReportFontFamily));

class Report
{
public:
    // Page set-up
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // millimetres
    QString title;                             // the document's title (PDF, print job, preview)
    QString creator;                           // the PDF's creator, when set

    // Data: `groups` groups, `rowsIn(group)` detail rows in each (1 group of
    // 0 rows when not set). Each group starts on a new page when
    // `newPagePerGroup`; page numbers restart per group when `pagesPerGroup`.
    int groups = 1;
    std::function<int(int group)> rowsIn;
    bool newPagePerGroup = true;
    bool pagesPerGroup = true;
    // Caption of a group in the preview's outline ("Order 12").
    std::function<QString(int group)> groupCaption;

    ReportBand pageHeader;
    ReportBand groupHeader;
    ReportBand detail;
    ReportBand groupFooter;
    ReportBand summary;
    ReportBand pageFooter;

    // The printable area (page less margins) in millimetres.
    QSizeF bodySize() const;
    QPageLayout pageLayout() const;

    // Lays the report out for a device (texts measured with its fonts).
    struct PlacedBand
    {
        const ReportBand *band = nullptr;
        ReportContext context;
        qreal top = 0; // millimetres from the top of the printable area
        qreal height = 0;
        QList<QRectF> rects; // the elements' final rects (millimetres, page coordinates)
    };
    struct Page
    {
        int group = -1;
        QList<PlacedBand> bands;
    };
    QList<Page> layout(const QPaintDevice *device) const;

    // Sets the device's page layout and paints the pages `firstPage` to
    // `lastPage` (1-based; 0: to the last one), numbered as in the whole
    // report; returns the number of pages painted.
    int render(QPagedPaintDevice *device, int firstPage = 1, int lastPage = 0) const;
    // Paints pages already laid out onto a painter that is active on `device`.
    void paint(QPainter &painter, QPagedPaintDevice *device, const QList<Page> &pages) const;
};

// ---- Tables -------------------------------------------------------------------

// A report of a table model, as a grid prints it: a title, the column
// captions on every page, one row per model row (shaded alternately), and
// optional footer texts under the columns after the last row. The model's
// texts and pictures are copied when the report is made.
struct TableReportColumn
{
    int modelColumn = 0;
    QString caption;                         // empty: the model's header text
    qreal width = 30;                        // millimetres
    Qt::Alignment alignment = Qt::AlignLeft; // horizontal; rows are centred vertically
    bool picture = false;                    // the cell's picture (Qt::DecorationRole, or image bytes in Qt::EditRole)
    QString footer;                          // text under the column after the last row
};

struct TableReportOptions
{
    QString title; // printed at the top of every page (and the document's title)
    QList<TableReportColumn> columns;
    qreal rowHeight = 6; // millimetres
    qreal fontSize = 9;  // points
    QString fontFamily = QString::fromLatin1(kReportFontFamily);
    QColor shading = QColor(0xE8, 0xE8, 0xE8); // every second row; invalid: none
    bool pageNumbers = true;                   // "Page x of y" at the bottom
};

Report tableReport(const QAbstractItemModel &model, const TableReportOptions &options);

// ---- Preview and printing -------------------------------------------------

// Shows the report in a print preview (maximised, one page at a time, an
// outline of the groups and pages), from which the user prints. Modal.
void showReportPreview(QWidget *owner, const Report &report);
// The preview window as showReportPreview runs it, built but not run.
std::unique_ptr<QDialog> createReportPreview(QWidget *owner, const Report &report);

// The printer and paper chosen in the printer set-up: every later print
// job starts from them (the report keeps its own orientation and margins).
struct PrinterChoice
{
    QString printerName;
    QPageSize pageSize;
};
std::optional<PrinterChoice> printerChoice();
void setPrinterChoice(const std::optional<PrinterChoice> &choice);
// The report as a print job lays it out: on the chosen paper, if any.
Report onChosenPaper(const Report &report);
// Sets a printer to the chosen printer and paper.
void applyPrinterChoice(QPrinter &printer);
// The printer set-up dialog; its choice is kept for every later print job.
void printerSetup(QWidget *owner);

// Prints the report to a printer that is already set up (no dialog).
void printReport(const Report &report, QPrinter *printer);

// ---- Number and date formats ----------------------------------------------

// Formats a number with a display format of the form "#,0.00;-#,0.00;zero":
// up to three sections (positive; negative; zero). "0" is a digit that is
// always shown, "#" one shown when needed, "." the locale's decimal
// separator, a "," anywhere asks for the locale's thousands separators, "$"
// is the locale's currency symbol, text between quotes is literal, any other
// character is written as it stands. Without a negative section a negative
// number gets a minus sign in front.
QString formatNumber(const QString &format, double value, const QLocale &locale = QLocale());

// Formats a date-time with a display format: d, dd, m, mm (minutes after h
// or hh), mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss; "/" is the locale's date
// separator and ":" its time separator; text between quotes is literal.
QString formatDateTime(const QString &format, const QDateTime &value, const QLocale &locale = QLocale());

// The locale's date and time separators, as its short formats show them.
QChar dateSeparator(const QLocale &locale = QLocale());
QChar timeSeparator(const QLocale &locale = QLocale());

} // namespace kzo
