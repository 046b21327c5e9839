/*
 * Keeps what the server reports about the schema's tables so writers can check values against each
 * column. The connection's first exchange sends readingStatement(), and take() files every row
 * into m_tables under the lower-cased table name. A table missing from that read is looked up on
 * first request with SHOW FULL COLUMNS, parsed by columnFromShow, and cached the same way.
 * hasTable and transactional(tables) both go through tableInfo, so each can send statements and
 * cache a table on first use.
 */
#include "db/schemafacts.h"

#include "db/batch.h"
#include "db/connection.h"

#include <QSqlQuery>

namespace kzo::db {

namespace {

// Parses one SHOW FULL COLUMNS row into the fields take() fills from information_schema. For
// example, type "decimal(10,2) unsigned" gives dataType "decimal", precision 10, scale 2 and
// isUnsigned. Collation "utf8mb4_general_ci" gives charset "utf8mb4".
ColumnInfo columnFromShow(const QString &name, const QString &type, const QString &collation, bool nullable)
{
    ColumnInfo c;
    c.name = name;
    c.nullable = nullable;
    const QString t = type.toLower();
    // The base type ends at the first "(" or blank, so "int(11) unsigned" and "int unsigned" both
    // give "int".
    c.dataType = t.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), 0, 0);
    // A collation of NULL or empty marks a column with no text, so charset stays empty.
    if (!collation.isEmpty() && collation != QLatin1String("NULL"))
        c.charset = collation.section(QLatin1Char('_'), 0, 0).toLower();
    // Text types have fixed byte limits here, where take() receives them from the server.
    // "varchar(40)" gives maxChars 40.
    if (c.dataType == QLatin1String("varchar") || c.dataType == QLatin1String("char"))
        c.maxChars = t.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toLongLong();
    else if (c.dataType == QLatin1String("tinytext"))
        c.maxBytes = 255;
    else if (c.dataType == QLatin1String("text"))
        c.maxBytes = 65535;
    else if (c.dataType == QLatin1String("mediumtext"))
        c.maxBytes = 16777215;
    if (c.dataType == QLatin1String("decimal")) {
        const QString digits = t.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        c.precision = digits.section(QLatin1Char(','), 0, 0).toInt();
        c.scale = digits.section(QLatin1Char(','), 1, 1).toInt();
    }
    c.isUnsigned = t.contains(QLatin1String(" unsigned"));
    return c;
}

} // namespace

// Searches the names ignoring case, as hasColumn does, and returns a pointer into columnInfo, or
// null when no column matches. The pointer lasts only while that list is unchanged.
const ColumnInfo *TableInfo::column(const QString &c) const
{
    for (const ColumnInfo &info : columnInfo)
        if (info.name.compare(c, Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

bool TableInfo::transactional() const
{
    static const QStringList engines{QStringLiteral("innodb"), QStringLiteral("xtradb"), QStringLiteral("rocksdb"),
                                     QStringLiteral("tokudb"), QStringLiteral("ndbcluster")};
    // An empty engine, as for temporary tables, is not in the list, so such a table counts as not
    // transactional.
    return engines.contains(engine.toLower());
}

QString SchemaFacts::readingStatement()
{
    // Every column of every table of the schema with its table's engine:
    // one statement, whatever the tables.
    return QStringLiteral("SELECT c.TABLE_NAME, c.COLUMN_NAME, c.COLUMN_KEY, c.EXTRA, c.IS_NULLABLE, c.DATA_TYPE, "
                          "c.CHARACTER_SET_NAME, "
                          "c.CHARACTER_MAXIMUM_LENGTH, t.ENGINE, c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.COLUMN_TYPE "
                          "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
                          "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE c.TABLE_SCHEMA = "
                          "DATABASE() ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION");
}

void SchemaFacts::take(const StatementResult &columns)
{
    // Rows come ordered by table and ordinal position, so appending keeps columns and columnInfo
    // in the table's column order.
    for (const QVariantList &row : columns.rows) {
        const auto value = [&row](int i) { return row.value(i); };
        const QString table = value(0).toString();
        TableInfo &info = m_tables[table.toLower()];
        info.name = table;
        info.engine = value(8).toString();
        ColumnInfo c;
        c.name = value(1).toString();
        c.dataType = value(5).toString().toLower();
        c.charset = value(6).toString().toLower();
        c.nullable = value(4).toString() == QLatin1String("YES");
        // A NULL CHARACTER_MAXIMUM_LENGTH, as for numeric columns, becomes -1, meaning no such
        // limit.
        const qint64 length = value(7).isNull() ? -1 : value(7).toLongLong();
        if (c.dataType == QLatin1String("varchar") || c.dataType == QLatin1String("char"))
            c.maxChars = length;
        else if (c.dataType.endsWith(QLatin1String("text")))
            c.maxBytes = length; // the server gives these in bytes
        if (c.dataType == QLatin1String("decimal")) {
            c.precision = value(9).toInt();
            c.scale = value(10).toInt();
        }
        c.isUnsigned = value(11).toString().contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
        info.columns.append(c.name);
        info.columnInfo.append(c);
        if (value(2).toString() == QLatin1String("PRI"))
            info.primaryKey.append(c.name);
        if (value(3).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            info.autoIncrement = c.name;
    }
}

const TableInfo &SchemaFacts::tableInfo(const QString &table)
{
    // The tables are read with the connection's first exchange.
    m_c.completeOpening();
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return it.value();
    TableInfo info;
    info.name = table;
    QString ident = table;
    // Doubling backticks keeps a name holding "`" inside the quoted identifier.
    ident.replace(QLatin1Char('`'), QLatin1String("``"));
    // A table made after the connection opened, or a temporary one.
    QSqlQuery q = m_c.exec(QStringLiteral("SHOW FULL COLUMNS FROM `%1`").arg(ident));
    while (q.next()) {
        const QString col = q.value(0).toString();
        info.columns.append(col);
        info.columnInfo.append(columnFromShow(col, q.value(1).toString(), q.value(2).toString(),
                                              q.value(3).toString() == QLatin1String("YES")));
        if (q.value(4).toString() == QLatin1String("PRI"))
            info.primaryKey.append(col);
        if (q.value(6).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            info.autoIncrement = col;
    }
    // Ends the column query before the engine query is sent on the same connection.
    q.finish();
    QSqlQuery e = m_c.exec(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = %1")
                               .arg(m_c.quote(table)));
    if (e.next())
        info.engine = e.value(0).toString();
    // The result is cached even when no columns came back, so the table is not asked for again
    // until forget().
    return m_tables.insert(key, info).value();
}

bool SchemaFacts::hasTable(const QString &table)
{
    m_c.completeOpening();
    if (m_tables.contains(table.toLower()))
        return true;
    // hasTable treats a DbError with native code 1146 as the table's absence and passes every
    // other error on.
    try {
        return !tableInfo(table).columns.isEmpty();
    } catch (const DbError &e) {
        if (e.nativeCode() == 1146) // no such table
            return false;
        throw;
    }
}

bool SchemaFacts::transactional(const QStringList &tables)
{
    // Stops at the first table that is not transactional; an empty list gives true.
    for (const QString &t : tables)
        if (!tableInfo(t).transactional())
            return false;
    return true;
}

} // namespace kzo::db
