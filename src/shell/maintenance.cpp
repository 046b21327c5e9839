#include "shell/maintenance.h"

#include "db/batch.h"
#include "db/command.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "shell/maindata.h"

#include <QSqlQuery>
#include <QStringList>

namespace maintenance {

int repopulateContacts(TMainData &data)
{
    kzo::db::Connection &conn = *data.MyConnection;
    kzo::db::Query &priceless = *data.qryPriceless;
    priceless.isOpen() ? priceless.refresh() : priceless.open();
    priceless.fetchAll();
    // A price row of 0 for each, then the contacts rebuilt from the names,
    // in one exchange however many rows there are. The prices come first:
    // the contacts are rebuilt from the names, so rebuilding them again is
    // harmless.
    QStringList writes;
    for (int i = 0; i < priceless.recordCount(); ++i)
        writes.append(QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (%1, 0)")
                          .arg(conn.literal(priceless.valueAt(i, 0))));
    for (kzo::db::Script *script : {data.RepopulateContactScript1, data.RepopulateContactScript2}) {
        const QString text = script->statement();
        writes.append(kzo::db::splitStatements(text, conn.backslashIn(text)));
    }
    // The price list shown is read again with the commit.
    kzo::db::Query &prices = *data.dbProductPrice;
    const QStringList after = prices.isOpen() ? QStringList{prices.openingStatement()} : QStringList{};

    QList<kzo::db::StatementResult> results;
    const auto added = [&] { // product_price_id of each price row written
        QStringList ids;
        for (const kzo::db::StatementResult &r : results)
            if (r.sql.startsWith(QLatin1String("INSERT")) && r.lastInsertId.isValid())
                ids.append(r.lastInsertId.toString());
        return ids;
    };
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_vm_product_price"), QStringLiteral("jos_vm_user_info")};
    undo.undo = [&] {
        const QStringList ids = added();
        if (!ids.isEmpty())
            conn.execute(QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_price_id IN (%1)")
                             .arg(ids.join(QStringLiteral(", "))));
        results.clear();
    };
    undo.whatIsLeft = [&] {
        const QStringList ids = added();
        return ids.isEmpty() ? QStringLiteral("Some contacts may have been rebuilt already.")
                             : QStringLiteral("Price rows of 0 were added and are left: ")
                + ids.join(QStringLiteral(", ")) + QStringLiteral(" (product_price_id).");
    };
    kzo::db::writeAllOrNothing(conn, writes, undo, after, results);
    if (prices.isOpen())
        prices.refresh();
    return priceless.recordCount();
}

int storedCartLines(kzo::db::Connection &conn, int userId)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_shoppingcart WHERE user_id = ")
                            + QString::number(userId));
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace maintenance
