/*
 * Writes a table to a one-sheet .xlsx workbook through libxlsxwriter, and gathers such tables from
 * item models. writeXlsx puts bold titles in row 0 and the values from row 1 on. It picks each
 * cell's number or date format from its column's kind, or from the value itself for Auto, and
 * sizes each column by its widest cell. It writes to a hidden part file beside the target, which
 * replaces the target only after the workbook has closed without error. modelRows reads a model
 * into the row lists that writeXlsx takes. spreadsheetDateFormat turns a column's Qt date pattern
 * into a spreadsheet number format. Failures throw XlsxError.
 */
#include "platform/xlsx.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <clocale>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace kzo {

namespace {

// libxlsxwriter formats numbers with printf: a decimal comma would corrupt
// the file. Holds LC_NUMERIC at "C" while it is alive.
class NumericLocaleGuard
{
public:
    NumericLocaleGuard()
    {
        const char *current = std::setlocale(LC_NUMERIC, nullptr);
        // The locale name is copied, because the pointer setlocale returns may be overwritten by
        // its next call; when there is none, "C" is restored.
        m_saved = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~NumericLocaleGuard() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }

private:
    std::string m_saved;
};

QString sheetTitle(const QString &name)
{
    QString s;
    // Characters a sheet name may not hold are dropped, then the name is cut to 31. Example:
    // "Sales 1/2" becomes "Sales 12", and a name made only of such characters becomes "Sheet1".
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            s += c;
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

bool isNumberType(const QVariant &v)
{
    // Bool is not listed, so kindOf handles a bool in its own case.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

lxw_datetime toLxw(const QDateTime &dt)
{
    lxw_datetime x{};
    x.year = dt.date().year();
    x.month = dt.date().month();
    x.day = dt.date().day();
    x.hour = dt.time().hour();
    x.min = dt.time().minute();
    // Milliseconds become fractional seconds: 12 s and 250 ms give 12.25.
    x.sec = dt.time().second() + dt.time().msec() / 1000.0;
    return x;
}

QString cellText(const QVariant &v)
{
    // A byte array is decoded as UTF-8 text instead of going through QVariant's own conversion.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Excel keeps at most 32767 characters in a cell.
std::string utf8Cell(const QString &text)
{
    // left() counts UTF-16 units, so the cut is made at 32767 of those, before the conversion to
    // UTF-8.
    return text.left(32767).toUtf8().toStdString();
}

void check(lxw_error err, const QString &what)
{
    // The message joins `what`, which every call here passes as the output path, with the
    // library's own error text.
    if (err != LXW_NO_ERROR)
        throw XlsxError(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(err)));
}

} // namespace

// Each run of one letter is read as a Qt field and mapped to the spreadsheet's codes. Other
// letters are gathered and emitted in double quotes, and the listed separators pass through.
// Example: "dd.MM.yyyy h:mm" gives "dd.mm.yyyy h:mm AM/PM"; " AM/PM" is added because 'h' was used
// without an 'a' or 'A'.
QString spreadsheetDateFormat(const QString &pattern)
{
    QString out;
    bool twelveHours = false;
    QString literal;
    const auto flushLiteral = [&] {
        if (!literal.isEmpty())
            out += QLatin1Char('"') + literal + QLatin1Char('"');
        literal.clear();
    };
    for (int i = 0; i < pattern.size();) {
        const QChar ch = pattern.at(i);
        // A quoted run goes into the literal without its quotes, and a pair of quotes in a row
        // gives one quote. So "'at'" ends up as "at" inside double quotes, and an unclosed quote
        // takes the rest of the pattern.
        if (ch == QLatin1Char('\'')) { // quoted text; '' is a quote
            int end = i + 1;
            while (end < pattern.size() && pattern.at(end) != QLatin1Char('\''))
                ++end;
            literal += end == i + 1 ? QStringLiteral("'") : pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == ch)
            ++run;
        QString token;
        switch (ch.unicode()) {
        case 'd': token = QString(std::min(run, 4), QLatin1Char('d')); break;
        case 'M': token = QString(std::min(run, 4), QLatin1Char('m')); break;
        // Any run of 'y' shorter than four, even a single one, gives the two-digit year.
        case 'y': token = run >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
        case 'H': token = QString(std::min(run, 2), QLatin1Char('h')); break;
        case 'h':
            token = QString(std::min(run, 2), QLatin1Char('h'));
            twelveHours = true;
            break;
        case 'm': token = QString(std::min(run, 2), QLatin1Char('m')); break;
        case 's': token = QString(std::min(run, 2), QLatin1Char('s')); break;
        // A run of 'z' of any length becomes milliseconds, shown as three digits after a dot.
        case 'z': token = QStringLiteral(".000"); break;
        case 'A':
        case 'a': token = QStringLiteral("AM/PM"); break;
        case 'P':
        case 'p':
        case 't': break; // the rest of "AP", and the time zone: not shown
        default:
            if (QStringLiteral(" -/:.,()").contains(ch)) { // separators stand as they are
                flushLiteral();
                out += QString(run, ch);
            } else if (ch != QLatin1Char('"')) {
                literal += QString(run, ch);
            }
            i += run;
            continue;
        }
        flushLiteral();
        out += token;
        i += run;
    }
    flushLiteral();
    if (twelveHours && !out.contains(QStringLiteral("AM/PM")))
        out += QStringLiteral(" AM/PM");
    return out;
}

QString withXlsxExtension(const QString &path)
{
    // Only a dot after the last '/' or '\\' counts as an extension: "dir/report.csv" gives
    // "dir/report.xlsx", while "my.dir/report" gives "my.dir/report.xlsx".
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + QStringLiteral(".xlsx");
    return path + QStringLiteral(".xlsx");
}

namespace {

// The cell formats of one workbook.
struct Formats
{
    lxw_format *bold;
    lxw_format *integer;
    lxw_format *identifier;
    lxw_format *number;
    lxw_format *money;
    lxw_format *date;
    lxw_format *dateTime;
};

Formats addFormats(lxw_workbook *wb)
{
    // Each format comes from workbook_add_format and belongs to `wb`, which frees it when it
    // closes.
    Formats f{};
    f.bold = workbook_add_format(wb);
    format_set_bold(f.bold);
    f.integer = workbook_add_format(wb);
    // Integer shows thousands separators. Identifier shows the plain digits with none, as for an
    // id such as 1234567.
    format_set_num_format(f.integer, "#,##0");
    f.identifier = workbook_add_format(wb);
    format_set_num_format(f.identifier, "0");
    f.number = workbook_add_format(wb);
    format_set_num_format(f.number, "#,##0.00");
    f.money = workbook_add_format(wb);
    // The shop's currency, whatever the locale's.
    format_set_num_format(f.money, QStringLiteral("\"\u20AC\"#,##0.00").toUtf8().constData());
    f.date = workbook_add_format(wb);
    format_set_num_format_index(f.date, 14); // the spreadsheet's short date
    f.dateTime = workbook_add_format(wb);
    format_set_num_format_index(f.dateTime, 22); // short date and time
    return f;
}

// The kind a value of a column of kind Auto is written as (Auto for a bool).
// Such a column shows a whole number as its plain digits, as an id.
XlsxKind kindOf(const QVariant &v)
{
    // Double and Float are written as decimal numbers, and every other number type is written as
    // an id. Example: a qint64 of 1234567 shows as 1234567, not 1,234,567.
    if (isNumberType(v))
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ? XlsxKind::Number
                                                                                 : XlsxKind::Identifier;
    if (v.typeId() == QMetaType::QDateTime)
        return XlsxKind::DateTime;
    if (v.typeId() == QMetaType::QDate)
        return XlsxKind::Date;
    if (v.typeId() == QMetaType::Bool)
        return XlsxKind::Auto;
    return XlsxKind::Text;
}

// Writes a text cell; the width it needs.
int writeText(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QString &text, const QString &path)
{
    // An empty text writes no cell, so it never raises the column's width.
    if (text.isEmpty())
        return 0;
    const std::string t = utf8Cell(text);
    check(worksheet_write_string(ws, r, c, t.c_str(), nullptr), path);
    return int(text.size());
}

lxw_format *numberFormat(XlsxKind kind, const Formats &f)
{
    switch (kind) {
    case XlsxKind::Integer: return f.integer;
    case XlsxKind::Identifier: return f.identifier;
    case XlsxKind::Number: return f.number;
    // Money, and any kind not listed here, gets the money format.
    default: return f.money;
    }
}

// Writes one non-null value as `kind`; the width the cell needs. A date
// column's own format, when it has one, is `dateFormat`.
int writeCell(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QVariant &v, XlsxKind kind, const Formats &f,
              lxw_format *dateFormat, const QString &path)
{
    // An Auto column decides per value. A bool stays Auto and is written as a spreadsheet boolean,
    // with a width of 5.
    if (kind == XlsxKind::Auto) {
        kind = kindOf(v);
        if (kind == XlsxKind::Auto) {
            check(worksheet_write_boolean(ws, r, c, v.toBool(), nullptr), path);
            return 5;
        }
    }
    switch (kind) {
    case XlsxKind::Integer:
    case XlsxKind::Identifier:
    case XlsxKind::Number:
    case XlsxKind::Money: {
        bool ok = false;
        const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            return writeText(ws, r, c, cellText(v), path);
        check(worksheet_write_number(ws, r, c, d, numberFormat(kind, f)), path);
        // The width estimate is the value with two decimals, plus three: 1234.5 gives "1234.50",
        // which is 7 characters, so the width is 10.
        return int(QString::number(d, 'f', 2).size()) + 3;
    }
    case XlsxKind::Date:
    case XlsxKind::DateTime: {
        // A date becomes midnight of that day, and an invalid value leaves the cell empty and adds
        // no width.
        QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        if (!dt.isValid())
            return 0;
        if (kind == XlsxKind::Date)
            dt.setTime(QTime(0, 0));
        lxw_datetime x = toLxw(dt);
        // The column's own pattern, when it has one, wins over the built-in short date or
        // date-time format.
        lxw_format *format = dateFormat ? dateFormat : kind == XlsxKind::Date ? f.date : f.dateTime;
        check(worksheet_write_datetime(ws, r, c, &x, format), path);
        return kind == XlsxKind::Date ? 10 : 16;
    }
    case XlsxKind::Text:
    case XlsxKind::Auto: break;
    }
    return writeText(ws, r, c, cellText(v), path);
}

// Puts the written part file in the target's place.
void replaceWithPart(const QString &part, const QString &path)
{
    // The target is removed first, because QFile::rename does not overwrite an existing file. On
    // either failure the part file is deleted before the throw.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot replace %1").arg(path));
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot write %1").arg(path));
    }
}

} // namespace

void writeXlsx(const QString &path, const QString &sheetName, const QList<XlsxColumn> &columns,
               const QList<QVariantList> &rows)
{
    NumericLocaleGuard numericC;

    // Written beside the target first, so a failure leaves an older file alone.
    const QFileInfo target(path);
    // The part sits in the target's own directory, so the rename stays on one file system. Eight
    // characters of a fresh UUID keep two exports to the same name from sharing one part file.
    const QString part = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    lxw_workbook *wb = workbook_new(QFile::encodeName(part).constData());
    if (!wb)
        throw XlsxError(QStringLiteral("Cannot create %1").arg(path));

    // On any throw before the explicit close, this guard closes the workbook and deletes the part
    // file.
    struct Closer
    {
        lxw_workbook *wb;
        QString part;
        bool closed = false;
        ~Closer()
        {
            if (!closed) {
                workbook_close(wb);
                QFile::remove(part);
            }
        }
    } closer{wb, part};

    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetTitle(sheetName).toUtf8().constData());
    if (!ws)
        throw XlsxError(QStringLiteral("Cannot add the sheet to %1").arg(path));
    const Formats formats = addFormats(wb);

    const int ncol = int(columns.size());
    // Widths start at each title's length, and the cells can only raise them.
    QList<int> widths(ncol, 0);
    for (int c = 0; c < ncol; ++c) {
        const std::string t = utf8Cell(columns[c].title);
        check(worksheet_write_string(ws, 0, lxw_col_t(c), t.c_str(), formats.bold), path);
        widths[c] = int(columns[c].title.size());
    }
    std::vector<lxw_format *> dateFormats(std::size_t(ncol), nullptr);
    for (int c = 0; c < ncol; ++c) {
        // Only columns with a pattern get a format of their own; the others keep nullptr and use
        // the shared date formats.
        if (columns[c].pattern.isEmpty())
            continue;
        dateFormats[std::size_t(c)] = workbook_add_format(wb);
        format_set_num_format(dateFormats[std::size_t(c)],
                              spreadsheetDateFormat(columns[c].pattern).toUtf8().constData());
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &row = rows[r];
        // Values past the last column are ignored, and a short row leaves its remaining cells
        // empty; data goes in row r + 1, under the titles.
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            const QVariant &v = row[c];
            // A null or invalid value writes nothing and leaves an empty cell.
            if (v.isNull() || !v.isValid())
                continue;
            widths[c] = std::max(widths[c],
                                 writeCell(ws, lxw_row_t(r + 1), lxw_col_t(c), v, columns[c].kind, formats,
                                           dateFormats[std::size_t(c)], path));
        }
    }
    for (int c = 0; c < ncol; ++c) {
        // A column's own width wins; otherwise the widest cell plus two is used, at most 60.
        // Example: the title "Name" (4) and a longest value of 20 characters give 22.
        const double w = columns[c].width > 0 ? columns[c].width : std::min(60, widths[c] + 2);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr);
    }

    // The guard is marked closed before closing, so it never closes the workbook a second time,
    // even when workbook_close fails.
    closer.closed = true;
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
    }
    replaceWithPart(part, path);
}

// Builds one row per model row from the model columns listed in `columns`, in that order. `kinds`
// pairs with them by position, and a missing kind counts as Auto.
QList<QVariantList> modelRows(const QAbstractItemModel &model, const QList<int> &columns, const QList<XlsxKind> &kinds,
                              const XlsxDisplayText &displayText)
{
    QList<QVariantList> rows;
    const int n = model.rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QModelIndex idx = model.index(r, columns[i]);
            const XlsxKind kind = kinds.value(i, XlsxKind::Auto);
            // Number and date kinds take the edit-role value, so writeCell gets the raw number or
            // date rather than its formatted text.
            if (kind != XlsxKind::Text && kind != XlsxKind::Auto) {
                row.append(model.data(idx, Qt::EditRole));
                continue;
            }
            const QString shown = displayText ? displayText(idx) : model.data(idx, Qt::DisplayRole).toString();
            if (kind == XlsxKind::Auto) {
                const QVariant v = model.data(idx, Qt::EditRole);
                // An Auto cell keeps the raw number only when it is shown unchanged. So "1,234" or
                // "12 kg" stays the text the user sees, while a plain 42 stays a number.
                if (isNumberType(v) && shown == v.toString()) {
                    row.append(v);
                    continue;
                }
            }
            // An empty shown text becomes a null QVariant, which writeXlsx skips.
            row.append(shown.isEmpty() ? QVariant() : QVariant(shown));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace kzo
