#pragma once

// The shop's rules on product rows that the ordering screens and the back
// office both read, written once as SQL:
// - a product row's price is that of its first price row (the lowest
//   product_price_id);
// - a SKU's stock in a region is that of the region's published, active row
//   of exactly that SKU (letter case counts) with the lowest product_id.

#include <QHash>
#include <QList>
#include <QString>

namespace productrules {

// The price of the product row named by the SQL expression `productId`, as
// a sub-select.
QString firstPriceSql(const QString &productId);

// For a statement over many product rows: joins each row of
// jos_vm_product to its first price row, which the statement then reads as
// `priceTable` (e.g. "jos_vm_product_price"); one grouped read instead of a
// sub-select per row.
QString firstPriceJoin(const QString &priceTable = QStringLiteral("jos_vm_product_price"));

// The product_id of the row that holds the stock of the SKU (an SQL
// expression) in the region (an SQL expression), as a sub-select; NULL when
// the region has no such row.
QString stockRowSql(const QString &sku, const QString &region);

// The same rule over product rows read whole (a locking read cannot use the
// sub-select): each SKU of `region` with the row that holds its stock.
struct ProductRowFacts
{
    int id = 0;
    QString sku;
    int region = 0;
    QString publish; // 'Y' when published
    bool active = false;
};
QHash<QString, ProductRowFacts> stockRows(const QList<ProductRowFacts> &rows, int region);

} // namespace productrules
