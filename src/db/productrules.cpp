/*
 * Builds SQL fragments for the shop's price and stock-row rules, and applies the stock-row rule in
 * C++ to rows that were already read. firstPriceSql and firstPriceJoin both pick the price row
 * with the lowest product_price_id, one as a sub-select per row and the other as a grouped join.
 * stockRowSql and stockRows both pick, for each SKU of a region, the published, active row with
 * the lowest product_id.
 */
#include "db/productrules.h"

namespace productrules {

QString firstPriceSql(const QString &productId)
{
    // productId is pasted into the text as it is, so it must be an SQL expression, such as a
    // column name, and not a raw value.
    return QStringLiteral("(select pp.product_price from jos_vm_product_price pp where pp.product_id = ") + productId
        + QStringLiteral(" order by pp.product_price_id limit 1)");
}

QString firstPriceJoin(const QString &priceTable)
{
    return QStringLiteral("join (select product_id, min(product_price_id) as price_id from jos_vm_product_price group "
                          "by product_id) as one_price on (one_price.product_id = jos_vm_product.product_id) join "
                          "jos_vm_product_price %1 on (%1.product_price_id = one_price.price_id)")
        .arg(priceTable);
}

QString stockRowSql(const QString &sku, const QString &region)
{
    // BINARY makes the second comparison case-sensitive, so the SKUs 'ab12' and 'AB12' name
    // different rows.
    return QStringLiteral(
               "(SELECT sr.product_id FROM jos_vm_product sr WHERE sr.product_sku = %1 AND BINARY "
               "sr.product_sku = %1 AND sr.country_id = %2 AND sr.product_publish = 'Y' AND sr.active = true "
               "ORDER BY sr.product_id LIMIT 1)")
        .arg(sku, region);
}

QHash<QString, ProductRowFacts> stockRows(const QList<ProductRowFacts> &rows, int region)
{
    QHash<QString, ProductRowFacts> chosen; // keyed by the SKU as stored: letter case counts
    for (const ProductRowFacts &r : rows) {
        if (r.region != region || r.publish != QLatin1String("Y") || !r.active)
            continue;
        const auto it = chosen.find(r.sku);
        // A later row replaces the chosen one only when its id is lower. For example, rows with
        // ids 7 and then 3 for one SKU keep 3.
        if (it == chosen.end() || r.id < it->id)
            chosen.insert(r.sku, r);
    }
    return chosen;
}

} // namespace productrules
