#pragma once

// Spreadsheet (.xlsx) files written with libxlsxwriter: one sheet of
// column titles and rows of values, numbers as numbers, dates as dates and
// texts as texts.
//
// libxlsxwriter writes numbers with the C library's formatting, so the
// program keeps LC_NUMERIC at "C" (main.cpp); the writer also switches it
// to "C" itself while it writes.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

class QAbstractItemModel;
class QModelIndex;

namespace kzo {

// How a column's values are written.
enum class XlsxKind {
    Auto,       // by the value's type: numbers (whole ones as Identifier), dates, date-times, booleans, texts
    Text,       // always text
    Integer,    // whole number of things (a stock, a quantity), grouped as the screens show it: "#,##0"
    Identifier, // whole number that names a thing (an order number): its plain digits, format "0"
    Number,     // number, format "#,##0.00"
    Money,      // number in the locale's currency format
    Date,       // date, the spreadsheet's short date format
    DateTime,   // date and time
};

struct XlsxColumn
{
    QString title;
    XlsxKind kind = XlsxKind::Auto;
    double width = 0; // in characters; 0: from the title and the values
    // A date or date-time column's display pattern in Qt's form ("d MMM yyyy
    // HH:mm"), so the sheet shows it as the screens do; empty: the
    // spreadsheet's own short format.
    QString pattern = {};
};

// A Qt date/time pattern ("dd-MM-yyyy HH:mm") as a spreadsheet number format
// ("dd-mm-yyyy hh:mm"); literal text is quoted.
QString spreadsheetDateFormat(const QString &pattern);

// A file that cannot be written.
class XlsxError : public std::runtime_error
{
public:
    explicit XlsxError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Writes one sheet: a bold title row, then one row per entry of `rows`
// (values in column order; NULL or missing values leave the cell empty).
// Decimal texts (as the database gives them) in number columns are written
// as numbers. Throws XlsxError when the file cannot be written.
void writeXlsx(const QString &path, const QString &sheetName, const QList<XlsxColumn> &columns,
               const QList<QVariantList> &rows);

// The file name with its extension replaced by ".xlsx": the part of the
// file name after its last "." counts as the extension; a name without
// one gets ".xlsx" appended. Folders are left alone.
QString withXlsxExtension(const QString &path);

// The cells of a table model: every row, the given model columns in order,
// as a grid shows them. Text columns take the shown text (`displayText`
// when given, else the model's Qt::DisplayRole); number, money, date and
// date-time columns the model's Qt::EditRole value; Auto columns the
// Qt::EditRole value when the grid shows it unchanged (a number as its
// plain digits), else the shown text (a looked-up name, a caption).
using XlsxDisplayText = std::function<QString(const QModelIndex &index)>;
QList<QVariantList> modelRows(const QAbstractItemModel &model, const QList<int> &columns, const QList<XlsxKind> &kinds,
                              const XlsxDisplayText &displayText = {});

} // namespace kzo
