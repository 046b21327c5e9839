/*
 * Rebuilds a session's server-side state on the connection. restoreSession recreates and fills
 * userselection, writes back the nonzero typed quantities in one UPDATE from quantitiesStatement,
 * and runs the screens' statements in the same batch. It then rereads every open Query child of
 * data together. Failures in either step are collected as messages rather than thrown, so the
 * reread runs even after the batch failed.
 */
#include "shell/reconnect.h"

#include "db/statements.h"
#include "shell/maindata.h"

using kzo::db::DbError;
using kzo::db::Query;

namespace reconnect {

QString quantitiesStatement(const kzo::db::Connection &conn, const QHash<QString, qint64> &quantities)
{
    QList<kzo::db::WhenThen> typed;
    QStringList skus;
    for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it) {
        // Each SKU is quoted once, and the same text goes into both the CASE and the IN list.
        const QString sku = conn.quote(it.key());
        typed.append({sku, QString::number(it.value())});
        skus << sku;
    }
    return QStringLiteral("UPDATE userselection SET quantity = ")
        + kzo::db::caseOf(QStringLiteral("sku"), typed, QStringLiteral("quantity")) + QStringLiteral(" WHERE sku IN (")
        + skus.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList restoreSession(TMainData &data, const QStringList &screenStatements)
{
    QStringList failures;
    kzo::db::Connection &conn = *data.MyConnection;
    try {
        // The fill writes every quantity as 0; the quantities typed before
        // (or while the server was away) go back as the program knows them.
        QStringList table{data.MYSQLCreateSelection->statement(), data.MYSQLFillSelection->statement()};
        const QHash<QString, qint64> typed = data.typedQuantities.nonZero();
        // An UPDATE is added only for a non-empty map, so its IN list always holds at least one
        // SKU.
        if (!typed.isEmpty())
            table << quantitiesStatement(conn, typed);
        // One batch runs the create, the fill, the quantities and then the screens' statements, in
        // that order.
        conn.batches().exec(table + screenStatements);
    } catch (const DbError &e) {
        failures << e.message();
    }
    QList<Query *> open;
    // Only queries open at this point are reread; findChildren also searches below direct
    // children.
    for (Query *q : data.findChildren<Query *>())
        if (q->isOpen())
            open << q;
    try {
        Query::readTogether(open);
    } catch (const DbError &e) {
        failures << e.message();
    }
    return failures;
}

} // namespace reconnect
