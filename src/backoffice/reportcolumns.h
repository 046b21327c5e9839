#pragma once

// The columns of the report screens (stock list, product ranking,
// product-order detail), each described once: what the query reads, what
// the grid shows, how the print and the PDF lay it out, how the spreadsheet
// writes it and what its footer says. The SELECT, the grid, the printed
// report and the sheet all take their columns from these lists.

#include "db/datasetmodel.h"
#include "platform/xlsx.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace reports {

// The text under a column after the last row.
struct ReportFooter
{
    enum Kind {
        None,
        Count,
        Sum
    };
    Kind kind = None;
    QString text;                          // "%1" stands for the count or the sum
    std::function<QString(double)> format; // how the number is written; empty: plain whole number
};

struct ReportColumn
{
    QString field;      // the column's name in the query's rows
    QString expression; // what the SELECT reads as `field`; empty: the field itself
    QString caption;    // the header on screen, on paper and in the sheet
    kzo::db::Column::Kind kind = kzo::db::Column::Text;
    int gridWidth = 80;                           // pixels
    qreal printWidth = 30;                        // millimetres; a picture prints at least 1.4 rows wide
    Qt::Alignment printAlignment = Qt::AlignLeft; // horizontal
    std::optional<kzo::XlsxKind> sheetKind;       // how the sheet writes it; none: as its kind says
    ReportFooter footer;
    // A picture column is not read with the rows: its pictures are read
    // apart, by the value of this field (the SKU).
    QString pictureOf;

    bool isPicture() const { return kind == kzo::db::Column::Picture; }
};

using ReportColumns = QList<ReportColumn>;

// The SELECT list of the columns read with the rows ("expression as field"),
// followed by `extra` (fields the screen reads but does not show).
QString selectList(const ReportColumns &columns, const QStringList &extra = {});
// The number of the column showing `field`; -1 when none does.
int columnOfField(const ReportColumns &columns, const QString &field);
// The grid's columns.
QList<kzo::db::Column> gridColumns(const ReportColumns &columns);
// The columns the sheet writes (pictures are not), in order, and their titles and kinds.
QList<int> sheetColumnNumbers(const ReportColumns &columns);
QList<kzo::XlsxColumn> sheetColumns(const ReportColumns &columns);
// A column's footer for the count of rows or the sum of its values.
QString footerText(const ReportFooter &footer, double value);

// The stock list: SKU, picture, name, stock and value; the count of SKUs and
// the total value in the footer.
ReportColumns stockListColumns();
// The product ranking: SKU, name, number of order lines, quantity, value.
ReportColumns top10Columns();
// The product-order detail: order, date, quantity, who ordered and where it
// went; the total quantity in the footer.
ReportColumns orderDetailColumns();

} // namespace reports
