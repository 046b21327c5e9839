#pragma once

// Reading written files back in tests: PDF through poppler's command-line
// tools (pdftotext, pdfinfo, pdfimages, pdftoppm), spreadsheets through
// python3's openpyxl.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace filecheck {

// Runs a program and returns its standard output; fails the test when it
// cannot run or exits with an error.
inline QByteArray run(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        qFatal("%s did not start", qPrintable(program));
    p.waitForFinished(timeoutMs);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
               p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// The text of a PDF, laid out as on the page; pages are separated by "\f".
inline QString pdfText(const QString &pdf)
{
    // Compatibility forms (the "fi" ligature a font may set) read as letters.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
        .normalized(QString::NormalizationForm_KC);
}

// The text of each page.
inline QStringList pdfPages(const QString &pdf)
{
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Page sizes in points (1/72 inch).
inline QList<QSizeF> pdfPageSizes(const QString &pdf)
{
    const QString info = QString::fromUtf8(
        run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"), pdf}));
    QList<QSizeF> sizes;
    static const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    auto it = re.globalMatch(info);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

// A word of a PDF with its box in points from the page's top left.
struct Word
{
    QString text;
    int page = 0; // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline QList<Word> pdfWords(const QString &pdf)
{
    const QString html =
        QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}))
            .normalized(QString::NormalizationForm_KC);
    QList<Word> words;
    int page = 0;
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        w.page = page;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        w.text = m.captured(5);
        w.text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        w.text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        w.text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        w.text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.append(w);
    }
    return words;
}

// The first word with this text (page 0: on any page); text empty when none.
inline Word findWord(const QList<Word> &words, const QString &text, int page = 0)
{
    for (const Word &w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return w;
    return Word{};
}

// Images of a PDF as pdfimages lists them: page, width and height in pixels.
struct PdfImage
{
    int page = 0;
    int width = 0;
    int height = 0;
};

inline QList<PdfImage> pdfImages(const QString &pdf)
{
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<PdfImage> images;
    for (int i = 2; i < lines.size(); ++i) { // two heading lines
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() < 5 || f.at(2) != QLatin1String("image"))
            continue;
        images.append({f.at(0).toInt(), f.at(3).toInt(), f.at(4).toInt()});
    }
    return images;
}

// Page `page` of a PDF rasterised at 25.4 dpi: one pixel per millimetre.
inline QImage pdfPageMillimetres(const QString &pdf, int page = 1)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("25.4"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
         stem});
    return QImage(stem + QStringLiteral(".png"));
}

// The active sheet of a workbook: {"sheet": title, "rows": [[cell...]...]},
// each cell {"type": none|bool|int|float|datetime|str, "value": ..., "format": number format}.
inline QJsonObject xlsxSheet(const QString &path)
{
    static const char *script = R"PY(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None:
            cells.append({"type": "none"})
        elif isinstance(v, bool):
            cells.append({"type": "bool", "value": v})
        elif isinstance(v, int):
            cells.append({"type": "int", "value": v, "format": c.number_format})
        elif isinstance(v, float):
            cells.append({"type": "float", "value": v, "format": c.number_format})
        elif isinstance(v, datetime.datetime):
            cells.append({"type": "datetime", "value": v.isoformat(), "format": c.number_format})
        else:
            cells.append({"type": "str", "value": str(v), "bold": bool(c.font and c.font.b)})
    rows.append(cells)
print(json.dumps({"sheet": ws.title, "rows": rows}))
)PY";
    // Debian's interpreter, which has python3-openpyxl (another python3 may come first on the PATH).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    const QByteArray json = run(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    return QJsonDocument::fromJson(json).object();
}

} // namespace filecheck
