/*
 * Runs one pass of four steps over the shop tables: handed-over orders, re-queued orders, optional
 * confirmation, then reservation rows. Each step first reads candidate ids with a SELECT, then
 * writes each id in its own transaction with an UPDATE that repeats the SELECT's state conditions.
 * A write counts only when exactly one row changed, so a row changed between read and write is
 * skipped and left out of the Result. The optional beforeWrite hook runs in that gap. Steps run in
 * a fixed order, so a later step sees what an earlier step wrote in the same pass.
 */
#include "processor.h"

#include "db/clock.h"
#include "db/transaction.h"

#include <QSqlQuery>
#include <QVariant>

using kzo::db::Connection;

namespace orderprocessor {

namespace {

// Collects the first column of every row as a 64-bit id, in the query's order; no rows gives an
// empty list.
QList<qint64> ids(Connection &c, const QString &sql)
{
    QList<qint64> out;
    QSqlQuery q = c.exec(sql);
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

// Runs `write` in a transaction that is committed only when it reports success.
template <typename F> bool inTransaction(Connection &c, F &&write)
{
    kzo::db::Transaction t(c);
    if (!write())
        return false; // rolled back
    t.commit();
    return true;
}

} // namespace

Result runOnce(Connection &c, const Options &options, const BeforeWrite &beforeWrite)
{
    Result result;
    // Wraps the optional hook so that an empty std::function is never invoked.
    auto before = [&](const char *step, qint64 id) {
        if (beforeWrite)
            beforeWrite(step, id);
    };
    const qint64 now = kzo::unixLocalNow();

    // 1. Orders handed over by the checkout.
    const QString settled = QString::number(now - options.settleSeconds);
    for (qint64 id : ids(c,
                         QStringLiteral("SELECT order_id FROM jos_vm_orders o WHERE emailversturen = 1 AND "
                                        "(EXISTS (SELECT 1 FROM jos_vm_order_user_info a WHERE a.order_id = "
                                        "o.order_id AND a.address_type = 'ST') OR cdate <= %1) ORDER BY order_id")
                             .arg(settled))) {
        before("take", id);
        // The UPDATE repeats emailversturen = 1 but not the address or age test, so only a flag
        // cleared since the SELECT makes it change 0 rows, roll back and stay unreported.
        const bool done = inTransaction(c, [&] {
            return c.execute(QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 0, xmlverstuurd = 1, xmldate = "
                                            "NOW() WHERE order_id = %1 AND emailversturen = 1")
                                 .arg(id))
                == 1;
        });
        if (done)
            result.taken.append(id);
    }

    // 2. Orders the order list asked to send again, whatever their status.
    for (qint64 id :
         ids(c,
             QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE xmlverstuurd = 0 AND emailversturen = "
                            "0 AND xmldate IS NOT NULL ORDER BY order_id"))) {
        before("resend", id);
        const bool done = inTransaction(c, [&] {
            return c.execute(
                       QStringLiteral("UPDATE jos_vm_orders SET xmlverstuurd = 1, xmldate = NOW() WHERE order_id = "
                                      "%1 AND xmlverstuurd = 0 AND emailversturen = 0 AND xmldate IS NOT NULL")
                           .arg(id))
                == 1;
        });
        if (done)
            result.resent.append(id);
    }

    // 3. Confirmation by the warehouse: the order, its pending lines and a history row.
    if (options.confirmAfterMinutes >= 0) {
        // The cutoff stays an SQL expression that the server evaluates in both the SELECT and the
        // UPDATE, e.g. 30 gives "NOW() - INTERVAL 30 MINUTE". With 0, orders taken in step 1 of
        // this same pass can already be confirmed.
        const QString sentBefore = QStringLiteral("NOW() - INTERVAL %1 MINUTE").arg(options.confirmAfterMinutes);
        for (qint64 id : ids(c,
                             QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE order_status = 'P' AND "
                                            "emailversturen = 0 AND xmlverstuurd = 1 AND xmldate <= %1 ORDER BY "
                                            "order_id")
                                 .arg(sentBefore))) {
            before("confirm", id);
            const bool done = inTransaction(c, [&] {
                // Only the order row's count decides success; the line update and the history
                // insert are not checked, so an order without pending lines is still confirmed and
                // gets its history row.
                if (c.execute(QStringLiteral("UPDATE jos_vm_orders SET order_status = 'C' WHERE order_id = %1 AND "
                                             "order_status = 'P' AND emailversturen = 0 AND xmlverstuurd = 1 AND "
                                             "xmldate <= %2")
                                  .arg(id)
                                  .arg(sentBefore))
                    != 1)
                    return false;
                c.execute(QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'C' WHERE order_id = %1 AND "
                                         "order_status = 'P'")
                              .arg(id));
                c.execute(QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                                         "customer_notified, comments) VALUES (%1, 'C', NOW(), 1, 'Order confirmed by "
                                         "the warehouse')")
                              .arg(id));
                return true;
            });
            if (done)
                result.confirmed.append(id);
        }
    }

    // 4. Stock changes of the reservation editor.
    for (qint64 id :
         ids(c, QStringLiteral("SELECT id FROM jos_kzo_reservations WHERE xml_versturen = 1 ORDER BY id"))) {
        // Reservation ids come from a separate table and are reported in their own list, so they
        // can share values with order ids.
        before("reservation", id);
        const bool done = inTransaction(c, [&] {
            return c.execute(QStringLiteral("UPDATE jos_kzo_reservations SET xml_versturen = 0 WHERE id = %1 AND "
                                            "xml_versturen = 1")
                                 .arg(id))
                == 1;
        });
        if (done)
            result.reservations.append(id);
    }
    return result;
}

} // namespace orderprocessor
