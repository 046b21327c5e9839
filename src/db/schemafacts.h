#pragma once

// What the layer knows of the shop's tables: their columns, keys, engines
// and character sets, as the server tells them. The shop's schema is not
// ours, so nothing here comes from a schema file.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kzo::db {

class Connection;
struct StatementResult;

// What the layer knows of one column: what text it can hold.
struct ColumnInfo
{
    QString name;
    QString dataType;     // lower case: varchar, text, int, decimal, ...
    QString charset;      // lower case; empty for columns that hold no text
    qint64 maxChars = -1; // char/varchar: characters; -1 when not limited that way
    qint64 maxBytes = -1; // text/blob types: bytes; -1 when not limited that way
    bool nullable = true;
    int precision = -1;      // decimal: digits in all; -1 when not a decimal column
    int scale = -1;          // decimal: digits after the point
    bool isUnsigned = false; // numbers: no negative values
};

// What the layer knows of a table it writes to.
struct TableInfo
{
    QString name;
    QStringList columns;          // as the server spells them
    QStringList primaryKey;       // columns of the primary key, in order
    QString autoIncrement;        // the auto-increment column, if any
    QString engine;               // as the server names it; empty when unknown (temporary tables)
    QList<ColumnInfo> columnInfo; // in the order of columns
    bool hasColumn(const QString &c) const { return columns.contains(c, Qt::CaseInsensitive); }
    const ColumnInfo *column(const QString &c) const;
    // Whether ROLLBACK undoes what a transaction wrote to this table. MyISAM,
    // Aria and MEMORY tables keep every statement at once.
    bool transactional() const;
};

// The facts of the schema's tables, owned by the connection
// (Connection::schema()): read for all of them in one statement with the
// connection's first exchange; a table made later (or a temporary one) is
// read when first asked. Typed text and numbers are checked against these columns by
// the functions of db/typedtext.h.
class SchemaFacts
{
public:
    explicit SchemaFacts(Connection &c) : m_c(c) { }
    SchemaFacts(const SchemaFacts &) = delete;
    SchemaFacts &operator=(const SchemaFacts &) = delete;

    const TableInfo &tableInfo(const QString &table);
    // Whether the schema has the table (as read when the connection opened, or since).
    bool hasTable(const QString &table);
    // Forgets every table: each is read again when next asked (the
    // connection opened again, or the schema changed outside the layer).
    void forget() { m_tables.clear(); }
    // Whether every one of the tables undoes its writes on ROLLBACK.
    bool transactional(const QStringList &tables);

    // The statement that reads every column of every table of the schema,
    // and taking in its result: the connection sends it with its first exchange.
    static QString readingStatement();
    void take(const StatementResult &columns);

private:
    Connection &m_c;
    QHash<QString, TableInfo> m_tables; // by lower-case name
};

} // namespace kzo::db
