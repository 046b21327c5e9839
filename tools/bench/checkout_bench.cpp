// 4. checkout: the time of one order of 1, 10 and 100 cart lines and the
// statements it sends, against the time of one round trip (SELECT 1) on
// the same connection. Uses the region's products with a delivery address
// of its own and leaves the shop as it found it.

#include "db/connection.h"
#include "db/sqltext.h"
#include "ordering/checkout.h"
#include "shell/maindata.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

using kzo::db::Connection;
using kzo::db::DbError;

namespace {

// The vector is taken by value, so sorting leaves the caller's copy alone. Empty gives 0. An even
// count averages the middle two: {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The fastest run, or 0 when there were none.
double best(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Nanoseconds to milliseconds as a double: 1,500,000 ns gives 1.5.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

void benchCheckout(TMainData &data, int region, int runs)
{
    Connection &conn = *data.MyConnection;
    const int user = 1;
    const QString address = QStringLiteral("kzobenchcheckout");
    // The 100-line cart needs 100 distinct products, so the product query is limited to this many.
    const int largest = 100;

    // The products the carts draw on, with stock for every run (set back at the end).
    QList<QPair<QString, qint64>> products; // SKU, stock before
    {
        // Ordered by SKU, so the same products are picked on every run. The stock is kept so it
        // can be set back at the end.
        QSqlQuery q = conn.exec(QStringLiteral("SELECT product_sku, product_in_stock FROM jos_vm_product "
                                               "WHERE country_id = %1 AND product_publish = 'Y' AND active = true "
                                               "ORDER BY product_sku LIMIT %2")
                                    .arg(region)
                                    .arg(largest));
        while (q.next())
            products.append({q.value(0).toString(), q.value(1).toLongLong()});
    }
    if (products.size() < largest)
        throw DbError(QStringLiteral("Region %1 has fewer than %2 products").arg(region).arg(largest));
    QStringList skus;
    for (const auto &p : products)
        skus.append(conn.quote(p.first));
    const QString skuList = skus.join(QStringLiteral(", "));
    // COALESCE gives 0 for an empty order table. The clean-up deletes every order with a higher
    // id.
    QSqlQuery maxOrder = conn.exec(QStringLiteral("SELECT COALESCE(MAX(order_id), 0) FROM jos_vm_orders"));
    const qint64 lastOldOrder = maxOrder.next() ? maxOrder.value(0).toLongLong() : 0;

    conn.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 1000000 WHERE country_id = %1 "
                                "AND product_sku IN (%2)")
                     .arg(region)
                     .arg(skuList));
    // Deleting first means a row left by an interrupted earlier run does not clash with the
    // insert.
    conn.execute(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id IN ('%1', '%1bt')").arg(address));
    // Two address rows: the delivery address (ST) under the bench id, and the sender (BT) under
    // the same id with "bt" appended.
    conn.execute(QStringLiteral("INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, "
                                "last_name, address_1, zip, city, country, phone_1, country_id, extra_field_5) VALUES "
                                "('%1', %2, 'ST', 'Bench Delivery', 'Bench', 'Street 1', '1000', 'City', 'NLD', '1', "
                                "%3, 'N'), ('%1bt', %2, 'BT', 'Bench Sender', 'Sender', 'Main 1', '2000', 'Town', "
                                "'NLD', '2', %3, 'N')")
                     .arg(address)
                     .arg(user)
                     .arg(region));
    // User 1's cart is emptied, so the first checkout sees only the bench lines.
    conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = %1").arg(user));

    // One round trip.
    std::vector<double> roundTrips;
    // Starting at -20 gives 20 untimed warm-up queries before the 200 timed ones.
    for (int i = -20; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = conn.exec(QStringLiteral("SELECT 1"));
        q.next();
        if (i >= 0)
            roundTrips.push_back(ms(t));
    }
    const double roundTrip = median(roundTrips);
    std::printf("4. checkout, region %d: one round trip (SELECT 1) %.3f ms (median of %zu)\n", region, roundTrip,
                roundTrips.size());

    int statements = 0;
    for (const int lines : {1, 10, 100}) {
        std::vector<double> times;
        int sent = 0;
        // Run -1 is an untimed warm-up order. It is still placed, and the clean-up removes it too.
        for (int run = -1; run < runs; ++run) {
            QStringList rows;
            for (int i = 0; i < lines; ++i)
                rows.append(QStringLiteral("(%1, %2, 'bench line', 1, 1, 1)").arg(user).arg(skus.at(i)));
            conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                                        "item_price, line_price) VALUES ")
                         + rows.join(QStringLiteral(", ")));
            checkout::OrderRequest req;
            req.userId = user;
            req.userEmail = QStringLiteral("bench@shop.example");
            req.region = region;
            req.userInfoId = address;
            req.texts.reference = QStringLiteral("BENCH-%1-%2").arg(lines).arg(run + 1);
            req.texts.customerNote = QStringLiteral("benchmark order");
            // The count is reset for each checkout. The observer is on only around placeOrder, so
            // the cart insert is not counted.
            statements = 0;
            conn.setStatementObserver([&statements](const QString &) { ++statements; });
            QElapsedTimer t;
            t.start();
            const checkout::Result r = checkout::placeOrder(conn, req);
            const double elapsed = ms(t);
            conn.setStatementObserver({});
            if (r.outcome != checkout::Outcome::Placed)
                throw DbError(
                    QStringLiteral("The benchmark order of %1 lines was not placed: %2").arg(lines).arg(r.message));
            if (run >= 0)
                times.push_back(elapsed);
            // The figure printed is the statement count of the last run.
            sent = statements;
        }
        const double b = best(times), m = median(times);
        std::printf("   %3d lines: %.2f / %.2f ms, %d statements per checkout (%.1f round trips' time; "
                    "%.3f ms per line)\n",
                    lines, b, m, sent, roundTrip > 0 ? m / roundTrip : 0.0, m / lines);
        std::fflush(stdout);
    }

    // The shop as it was.
    const QString newOrders = QStringLiteral("order_id > %1").arg(lastOldOrder);
    // Order lines, history and order addresses are deleted before the orders themselves, all by
    // the same id bound.
    conn.execute(QStringLiteral("DELETE FROM jos_vm_order_item WHERE ") + newOrders);
    conn.execute(QStringLiteral("DELETE FROM jos_vm_order_history WHERE ") + newOrders);
    conn.execute(QStringLiteral("DELETE FROM jos_vm_order_user_info WHERE ") + newOrders);
    conn.execute(QStringLiteral("DELETE FROM jos_vm_orders WHERE ") + newOrders);
    conn.execute(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id IN ('%1', '%1bt')").arg(address));
    // Each product's stock is set back one by one to the value read before the run.
    for (const auto &p : products)
        conn.execute(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = %1 WHERE country_id = %2 "
                                    "AND product_sku = %3")
                         .arg(p.second)
                         .arg(region)
                         .arg(conn.quote(p.first)));
}
