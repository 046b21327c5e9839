#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kzo::db {

// The SQL text of a dataset or command, kept as lines.
class SqlLines
{
public:
    QStringList sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    void setSQL(const QStringList &lines) { m_sql = lines; }
    void setSQL(const QString &text) { m_sql = QStringList{text}; }
    void clearSQL() { m_sql.clear(); }
    void addSQL(const QString &line) { m_sql.append(line); }

private:
    QStringList m_sql;
};

// ---- Number formats for SQL text built by hand -------------------------

// A whole number right-aligned with leading blanks in at least `width`
// characters; wider numbers keep all their digits ("  5", " 12", "1234").
QString fmtInt(qint64 value, int width);

// The 23-character exponent form: a blank or a minus sign, one digit, a
// point, 14 digits, "E", a sign and four exponent digits
// (" 1.25000000000000E+0001").
QString fmtExp(double value);

// ---- Reading SQL text ----------------------------------------------------
// All helpers skip string literals, quoted identifiers and comments, and
// look only at the top level (outside parentheses) where that matters.
// A literal is read as the server reads it: with `\` escaping the next
// character (the default), or under sql_mode NO_BACKSLASH_ESCAPES with the
// backslash an ordinary character (Connection::backslash() tells which).
enum class Backslash {
    Escapes,
    Plain
};

struct SqlParam
{
    QString name;   // without the colon
    int start = 0;  // offset of the colon
    int length = 0; // colon + name
};

// Named parameters (":region") in order of appearance, duplicates included.
QList<SqlParam> findParams(const QString &sql, Backslash b = Backslash::Escapes);

// Replaces each named parameter by the text that `literal` gives for it.
QString substituteParams(const QString &sql, const std::function<QString(const QString &name)> &literal,
                         Backslash b = Backslash::Escapes);

// Adds `condition` to the WHERE clause of the outermost SELECT: as the
// WHERE clause when there is none, else joined with AND; placed before
// GROUP BY / HAVING / ORDER BY / LIMIT. Both sides are parenthesised so an
// OR on either side keeps its meaning. An empty condition returns `sql`.
QString addCondition(const QString &sql, const QString &condition, Backslash b = Backslash::Escapes);

// The first table of the outermost FROM clause and its alias (the alias is
// the table name when none is given). Empty when there is no FROM.
struct FromTable
{
    QString table;
    QString alias;
};
FromTable firstFromTable(const QString &sql, Backslash b = Backslash::Escapes);

// True when the outermost statement has the clause ("ORDER", "GROUP", "LIMIT").
bool hasTopLevelClause(const QString &sql, const QString &keyword, Backslash b = Backslash::Escapes);

// Splits a script at the top-level semicolons; empty statements are dropped.
QStringList splitStatements(const QString &sql, Backslash b = Backslash::Escapes);

} // namespace kzo::db
