#include "shell/reconnect.h"

#include "shell/maindata.h"

using kzo::db::DbError;
using kzo::db::Query;

namespace reconnect {

QString quantitiesStatement(const kzo::db::Connection &conn, const QHash<QString, qint64> &quantities)
{
    QStringList cases;
    QStringList skus;
    for (auto it = quantities.constBegin(); it != quantities.constEnd(); ++it) {
        const QString sku = conn.quote(it.key());
        cases << QStringLiteral(" WHEN ") + sku + QStringLiteral(" THEN ") + QString::number(it.value());
        skus << sku;
    }
    return QStringLiteral("UPDATE userselection SET quantity = CASE sku") + cases.join(QString())
        + QStringLiteral(" ELSE quantity END WHERE sku IN (") + skus.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList restoreSession(TMainData &data, const QStringList &screenStatements)
{
    QStringList failures;
    kzo::db::Connection &conn = *data.MyConnection;
    try {
        // The fill writes every quantity as 0.
        QStringList table{data.MYSQLCreateSelection->statement(), data.MYSQLFillSelection->statement()};
        conn.execBatch(table + screenStatements);
    } catch (const DbError &e) {
        failures << e.message();
    }
    QList<Query *> open;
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
