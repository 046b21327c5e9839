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
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            s += c;
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

bool isNumberType(const QVariant &v)
{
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
    case QMetaType::UChar:
        return true;
    default:
        return false;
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
    x.sec = dt.time().second() + dt.time().msec() / 1000.0;
    return x;
}

QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Excel keeps at most 32767 characters in a cell.
std::string utf8Cell(const QString &text)
{
    return text.left(32767).toUtf8().toStdString();
}

void check(lxw_error err, const QString &what)
{
    if (err != LXW_NO_ERROR)
        throw XlsxError(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(err)));
}

} // namespace

QString withXlsxExtension(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + QStringLiteral(".xlsx");
    return path + QStringLiteral(".xlsx");
}

void writeXlsx(const QString &path, const QString &sheetName, const QList<XlsxColumn> &columns,
               const QList<QVariantList> &rows)
{
    NumericLocaleGuard numericC;

    // Written beside the target first, so a failure leaves an older file alone.
    const QFileInfo target(path);
    const QString part = target.absoluteDir().filePath(QStringLiteral(".%1.%2.part")
                                                           .arg(target.fileName(),
                                                                QUuid::createUuid().toString(QUuid::Id128).left(8)));
    lxw_workbook *wb = workbook_new(QFile::encodeName(part).constData());
    if (!wb)
        throw XlsxError(QStringLiteral("Cannot create %1").arg(path));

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

    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *integer = workbook_add_format(wb);
    format_set_num_format(integer, "0");
    lxw_format *number = workbook_add_format(wb);
    format_set_num_format(number, "#,##0.00");
    lxw_format *money = workbook_add_format(wb);
    const QString symbol = QStringLiteral("\u20AC"); // the shop's currency, whatever the locale's
    const QString moneyFormat = symbol.isEmpty() || symbol.contains(QLatin1Char('"'))
                                    ? QStringLiteral("#,##0.00")
                                    : QStringLiteral("\"%1\"#,##0.00").arg(symbol);
    const std::string moneyFmt = moneyFormat.toUtf8().toStdString();
    format_set_num_format(money, moneyFmt.c_str());
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format_index(date, 14); // the spreadsheet's short date
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format_index(dateTime, 22); // short date and time

    const int ncol = int(columns.size());
    QList<int> widths(ncol, 0);
    for (int c = 0; c < ncol; ++c) {
        const std::string t = utf8Cell(columns[c].title);
        check(worksheet_write_string(ws, 0, lxw_col_t(c), t.c_str(), bold), path);
        widths[c] = int(columns[c].title.size());
    }

    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &row = rows[r];
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (int c = 0; c < ncol && c < row.size(); ++c) {
            const QVariant &v = row[c];
            if (v.isNull() || !v.isValid())
                continue;
            const lxw_col_t xc = lxw_col_t(c);
            XlsxKind kind = columns[c].kind;
            if (kind == XlsxKind::Auto) {
                if (isNumberType(v))
                    kind = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ? XlsxKind::Number
                                                                                            : XlsxKind::Integer;
                else if (v.typeId() == QMetaType::QDateTime)
                    kind = XlsxKind::DateTime;
                else if (v.typeId() == QMetaType::QDate)
                    kind = XlsxKind::Date;
                else if (v.typeId() == QMetaType::Bool) {
                    check(worksheet_write_boolean(ws, xr, xc, v.toBool(), nullptr), path);
                    widths[c] = std::max(widths[c], 5);
                    continue;
                } else
                    kind = XlsxKind::Text;
            }
            switch (kind) {
            case XlsxKind::Integer:
            case XlsxKind::Number:
            case XlsxKind::Money: {
                bool ok = false;
                const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
                if (!ok) {
                    const std::string t = utf8Cell(cellText(v));
                    check(worksheet_write_string(ws, xr, xc, t.c_str(), nullptr), path);
                    widths[c] = std::max(widths[c], int(cellText(v).size()));
                    break;
                }
                lxw_format *f = kind == XlsxKind::Integer ? integer : kind == XlsxKind::Number ? number : money;
                check(worksheet_write_number(ws, xr, xc, d, f), path);
                widths[c] = std::max(widths[c], int(QString::number(d, 'f', 2).size()) + 3);
                break;
            }
            case XlsxKind::Date:
            case XlsxKind::DateTime: {
                QDateTime dt;
                if (v.typeId() == QMetaType::QDate)
                    dt = QDateTime(v.toDate(), QTime(0, 0));
                else
                    dt = v.toDateTime();
                if (!dt.isValid())
                    break;
                if (kind == XlsxKind::Date)
                    dt.setTime(QTime(0, 0));
                lxw_datetime x = toLxw(dt);
                check(worksheet_write_datetime(ws, xr, xc, &x, kind == XlsxKind::Date ? date : dateTime), path);
                widths[c] = std::max(widths[c], kind == XlsxKind::Date ? 10 : 16);
                break;
            }
            case XlsxKind::Text:
            case XlsxKind::Auto: {
                const QString text = cellText(v);
                if (text.isEmpty())
                    break;
                const std::string t = utf8Cell(text);
                check(worksheet_write_string(ws, xr, xc, t.c_str(), nullptr), path);
                widths[c] = std::max(widths[c], int(text.size()));
                break;
            }
            }
        }
    }
    for (int c = 0; c < ncol; ++c) {
        const double w = columns[c].width > 0 ? columns[c].width : std::min(60, widths[c] + 2);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr);
    }

    closer.closed = true;
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
    }
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot replace %1").arg(path));
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw XlsxError(QStringLiteral("Cannot write %1").arg(path));
    }
}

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
            if (kind != XlsxKind::Text && kind != XlsxKind::Auto) {
                row.append(model.data(idx, Qt::EditRole));
                continue;
            }
            const QString shown = displayText ? displayText(idx) : model.data(idx, Qt::DisplayRole).toString();
            if (kind == XlsxKind::Auto) {
                const QVariant v = model.data(idx, Qt::EditRole);
                if (isNumberType(v) && shown == v.toString()) {
                    row.append(v);
                    continue;
                }
            }
            row.append(shown.isEmpty() ? QVariant() : QVariant(shown));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace kzo
