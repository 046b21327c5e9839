#include "shell/maintenance.h"

#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "shell/maindata.h"

#include <QSqlQuery>
#include <QStringList>

namespace maintenance {

int repopulateContacts(TMainData &data)
{
    kzo::db::Connection &conn = *data.MyConnection;
    // The prices come first: the contacts are rebuilt from the names, so
    // rebuilding them again is harmless.
    QStringList added; // product_price_id of each price row written
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_vm_product_price"), QStringLiteral("jos_vm_user_info")};
    undo.undo = [&] {
        if (!added.isEmpty())
            conn.execute(QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_price_id IN (%1)")
                             .arg(added.join(QStringLiteral(", "))));
        added.clear();
    };
    undo.whatIsLeft = [&] {
        return added.isEmpty() ? QStringLiteral("Some contacts may have been rebuilt already.")
                               : QStringLiteral("Price rows of 0 were added and are left: ")
                + added.join(QStringLiteral(", ")) + QStringLiteral(" (product_price_id).");
    };
    try {
        return kzo::db::writeAllOrNothing(conn, undo, [&] {
            kzo::db::Query &priceless = *data.qryPriceless;
            priceless.isOpen() ? priceless.refresh() : priceless.open();
            priceless.fetchAll();
            kzo::db::Query &prices = *data.dbProductPrice;
            if (!prices.isOpen())
                prices.open();
            for (int i = 0; i < priceless.recordCount(); ++i) {
                prices.append();
                prices.setValue(QStringLiteral("product_id"), priceless.valueAt(i, 0));
                prices.setValue(QStringLiteral("product_price"), 0);
                prices.post();
                added.append(prices.lastInsertId().toString());
            }
            data.RepopulateContactScript1->execute();
            data.RepopulateContactScript2->execute();
            return priceless.recordCount();
        });
    } catch (const kzo::db::DbError &) {
        // Rows appended to the price list before the failure are gone again.
        try {
            if (data.dbProductPrice->isOpen())
                data.dbProductPrice->refresh();
        } catch (const kzo::db::DbError &) { }
        throw;
    }
}

int storedCartLines(kzo::db::Connection &conn, int userId)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_shoppingcart WHERE user_id = ")
                            + QString::number(userId));
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace maintenance
