/*
 * Describes the columns of the stock list, top-10 and order-detail reports, and derives from one
 * ReportColumns list what each consumer needs: the SQL select list, the grid's columns, the
 * spreadsheet's columns and the footer texts. Picture columns belong to the grid and the printed
 * report but are left out of the select list and the sheet, so sheetColumnNumbers and sheetColumns
 * skip the same entries to stay aligned with the model's column numbers. A column with an
 * expression is selected under its field name, so the grid and lookups by field see one name
 * either way.
 */
#include "backoffice/reportcolumns.h"

#include "backoffice/reportlogic.h"
#include "db/displayformats.h"
#include "shell/datasetview.h"

#include <QStringList>

using kzo::db::Column;

namespace reports {

// Pictures are not selected; a column total with expression sum(x) becomes "sum(x) as total", one
// without an expression just its field. The extra items come last.
QString selectList(const ReportColumns &columns, const QStringList &extra)
{
    QStringList items;
    for (const ReportColumn &c : columns) {
        if (c.isPicture())
            continue;
        items << (c.expression.isEmpty() ? c.field : c.expression + QStringLiteral(" as ") + c.field);
    }
    items << extra;
    return items.join(QStringLiteral(", "));
}

// Matches ignore letter case; the first match wins, and -1 means no column has that field.
int columnOfField(const ReportColumns &columns, const QString &field)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<Column> gridColumns(const ReportColumns &columns)
{
    QList<Column> grid;
    for (const ReportColumn &c : columns)
        grid.append({c.caption, c.field, c.gridWidth, false, c.kind});
    return grid;
}

namespace {

// An explicit sheet kind wins over the one derived from the grid kind.
kzo::XlsxKind sheetKindOf(const ReportColumn &c)
{
    if (c.sheetKind)
        return *c.sheetKind;
    // A text stays text in the sheet (a SKU of digits is no number).
    return c.kind == Column::Text ? kzo::XlsxKind::Text : xlsxKindOf(c.kind);
}

} // namespace

// The numbers are indices into the column list, which are also the model's column numbers.
QList<int> sheetColumnNumbers(const ReportColumns &columns)
{
    QList<int> numbers;
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].isPicture())
            numbers << i;
    return numbers;
}

QList<kzo::XlsxColumn> sheetColumns(const ReportColumns &columns)
{
    QList<kzo::XlsxColumn> sheet;
    for (int i : sheetColumnNumbers(columns))
        sheet.append(sheetColumn(columns[i].caption, sheetKindOf(columns[i])));
    return sheet;
}

// With no format the value is rounded: text "# of products %1" and value 12.6 give "# of products
// 13".
QString footerText(const ReportFooter &footer, double value)
{
    if (footer.kind == ReportFooter::None)
        return QString();
    return footer.text.arg(footer.format ? footer.format(value) : QString::number(qRound64(value)));
}

// ---- The reports' columns ----------------------------------------------------------

namespace {

ReportColumn column(const QString &field, const QString &expression, const QString &caption, Column::Kind kind,
                    int gridWidth, qreal printWidth = 30, Qt::Alignment printAlignment = Qt::AlignLeft)
{
    ReportColumn c;
    c.field = field;
    c.expression = expression;
    c.caption = caption;
    c.kind = kind;
    c.gridWidth = gridWidth;
    c.printWidth = printWidth;
    c.printAlignment = printAlignment;
    return c;
}

} // namespace

ReportColumns stockListColumns()
{
    ReportColumn sku = column(QStringLiteral("product_sku"), {}, QStringLiteral("SKU"), Column::Text, 194, 50);
    sku.footer = {ReportFooter::Count, QStringLiteral("# of products %1"), {}};
    ReportColumn picture = column(QStringLiteral("picture"), {}, QStringLiteral("Picture"), Column::Picture, 44, 14);
    // The picture column refers to the product_sku field, the first column of this list.
    picture.pictureOf = QStringLiteral("product_sku");
    // The value is stock times price summed per SKU; its footer sums it and formats the total with
    // stockValueText.
    ReportColumn value =
        column(QStringLiteral("total"), QStringLiteral("sum(product_in_stock*jos_vm_product_price.product_price)"),
               QStringLiteral("Value"), Column::Money, 96, 55, Qt::AlignRight);
    value.footer = {ReportFooter::Sum, QStringLiteral("Total Value %1"), stockValueText};
    return {sku, picture,
            column(QStringLiteral("name"), QStringLiteral("max(product_name)"), QStringLiteral("Product Name"),
                   Column::Text, 407, 120),
            column(QStringLiteral("stock"), QStringLiteral("sum(product_in_stock)"), QStringLiteral("Stock"),
                   Column::Integer, 80, 25, Qt::AlignRight),
            value};
}

ReportColumns top10Columns()
{
    // "quantity" has no caption of its own: the header shows the field's name.
    return {
        column(QStringLiteral("order_item_sku"), {}, QStringLiteral("SKU"), Column::Text, 205),
        column(QStringLiteral("name"), QStringLiteral("max(order_item_name)"), QStringLiteral("Product Name"),
               Column::Text, 302),
        column(QStringLiteral("orders"), QStringLiteral("count(jos_vm_order_item.order_id)"),
               QStringLiteral("# of orders"), Column::Integer, 72),
        column(QStringLiteral("quantity"), QStringLiteral("sum(product_quantity)"), QStringLiteral("quantity"),
               Column::Integer, 80),
        column(QStringLiteral("total"), QStringLiteral("sum(product_item_price*product_quantity)"),
               QStringLiteral("Value"), Column::Money, 80),
    };
}

ReportColumns orderDetailColumns()
{
    ReportColumn order = column(QStringLiteral("order_id"), QStringLiteral("jos_vm_order_item.order_id"),
                                QStringLiteral("QRO Order nr."), Column::Text, 87, 25, Qt::AlignRight);
    // The order number is a text column in the grid but is written to the sheet as an identifier.
    order.sheetKind = kzo::XlsxKind::Identifier;
    // The line's time as stored (local wall clock counted as UTC), without the server's time zone.
    const ReportColumn date =
        column(QStringLiteral("date"),
               QStringLiteral("date_add('1970-01-01 00:00:00', interval jos_vm_order_item.cdate second)"),
               QStringLiteral("Order date"), Column::Date, 90, 25, Qt::AlignRight);
    ReportColumn quantity = column(QStringLiteral("product_quantity"), {}, QStringLiteral("Quantity"), Column::Integer,
                                   77, 35, Qt::AlignHCenter);
    // The total is rounded to a whole number before formatting, so 41.0 becomes
    // wholeNumberText(41).
    quantity.footer = {ReportFooter::Sum, QStringLiteral("Total Quantity : %1"),
                       [](double total) { return kzo::db::wholeNumberText(qRound64(total)); }};
    return {order,
            date,
            quantity,
            column(QStringLiteral("name"), QStringLiteral("jos_users.name"), QStringLiteral("Shopped by"), Column::Text,
                   202, 55),
            column(QStringLiteral("company"), {}, QStringLiteral("Destination"), Column::Text, 253, 60),
            column(QStringLiteral("city"), {}, QStringLiteral("Destination City"), Column::Text, 156, 40),
            column(QStringLiteral("country"), {}, QStringLiteral("Country"), Column::Text, 65, 20)};
}

} // namespace reports
