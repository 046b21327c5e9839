/*
 * Formats numbers for hand-built SQL and reads SQL text without a parser. walk is the single
 * lexer: it skips literals, quoted identifiers and comments, and reports each remaining character
 * with its parenthesis depth. topLevelWords builds on walk to collect depth-0 words, which
 * addCondition, firstFromTable and hasTopLevelClause search for keywords. findParams,
 * substituteParams and splitStatements call walk directly, so all of these share one view of what
 * is code.
 */
#include "db/sqltext.h"

#include <cmath>

namespace kzo::db {

QString fmtInt(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

QString fmtExp(double value)
{
    // Infinities and NaN print as zero.
    if (!std::isfinite(value))
        value = 0.0;
    // Negative zero keeps the blank sign.
    const bool negative = std::signbit(value) && value != 0.0;
    // "d.ddddddddddddddde+XX" from Qt; rebuild the exponent as sign + 4 digits.
    QString mantissa = QString::number(std::fabs(value), 'e', 14);
    // Example: -0.00123 gives "1.23000000000000e-03", so the exponent is -3 and the result is
    // "-1.23000000000000E-0003"; 1.25 gives " 1.25000000000000E+0000".
    const int e = mantissa.indexOf(QLatin1Char('e'));
    int exponent = mantissa.mid(e + 1).toInt();
    mantissa.truncate(e);
    return (negative ? QStringLiteral("-") : QStringLiteral(" ")) + mantissa + QLatin1Char('E')
        + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QString::number(std::abs(exponent)).rightJustified(4, QLatin1Char('0'));
}

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Walks the SQL text and calls `visit` for every character that is plain
// code (not in a literal, quoted identifier or comment) with its depth in
// parentheses. Returning false from `visit` stops the walk. `comment`, when
// given, hears of every comment as [start, end).
void walk(const QString &sql, Backslash backslash, const std::function<bool(int pos, int depth)> &visit,
          const std::function<void(int start, int end)> &comment = {})
{
    const int n = sql.size();
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar q = c;
            ++i;
            while (i < n) {
                const QChar d = sql.at(i);
                // With escapes on, a backslash skips the next character, so \' does not close the
                // literal; backticks never take escapes.
                if (d == QLatin1Char('\\') && q != QLatin1Char('`') && backslash == Backslash::Escapes) {
                    i += 2;
                    continue;
                }
                if (d == q) {
                    // A doubled quote ('' inside '...') stays inside the literal.
                    if (i + 1 < n && sql.at(i + 1) == q) { // doubled quote
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote. An unclosed literal runs to the end of the text.
            ++i;
            continue;
        }
        // "--" only opens a comment when a blank follows; "a--b" stays code. The newline ending a
        // line comment is visited as code.
        if (c == QLatin1Char('#')
            || (c == QLatin1Char('-') && i + 2 < n && sql.at(i + 1) == QLatin1Char('-') && sql.at(i + 2).isSpace())) {
            const int start = i;
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            if (comment)
                comment(start, i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int start = i;
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
            if (comment)
                comment(start, i);
            continue;
        }
        // Depth rises before "(" is visited and falls after ")" is visited, so both parentheses
        // report the inner depth. In "f(a)", f is at 0 and "(", a and ")" are at 1.
        if (c == QLatin1Char('('))
            ++depth;
        if (!visit(i, depth))
            return;
        if (c == QLatin1Char(')') && depth > 0)
            --depth;
        ++i;
    }
}

// One top-level word: its upper-cased text and its [start, end) offsets in the SQL.
struct Word
{
    QString upper;
    int start;
    int end;
};

// Top-level words (depth 0) in order.
QList<Word> topLevelWords(const QString &sql, Backslash b)
{
    QList<Word> words;
    int wordStart = -1;
    int last = -2;
    auto flush = [&](int end) {
        if (wordStart >= 0)
            words.append({sql.mid(wordStart, end - wordStart).toUpper(), wordStart, end});
        wordStart = -1;
    };
    walk(sql, b, [&](int pos, int depth) {
        const QChar c = sql.at(pos);
        const bool contiguous = pos == last + 1;
        last = pos;
        if (depth == 0 && isIdentChar(c)) {
            if (wordStart >= 0 && !contiguous)
                flush(pos);
            if (wordStart < 0)
                wordStart = pos;
        } else {
            flush(pos);
        }
        return true;
    });
    // When nothing was visited, wordStart is still -1 and this flush adds nothing.
    flush(last + 1);
    return words;
}

// Keywords that end a WHERE condition at the top level; addCondition inserts before the first one
// after FROM.
bool isClauseAfterWhere(const QString &w)
{
    static const QStringList clauses = {QStringLiteral("GROUP"),    QStringLiteral("HAVING"), QStringLiteral("ORDER"),
                                        QStringLiteral("LIMIT"),    QStringLiteral("WINDOW"), QStringLiteral("FOR"),
                                        QStringLiteral("LOCK"),     QStringLiteral("UNION"),  QStringLiteral("INTO"),
                                        QStringLiteral("PROCEDURE")};
    return clauses.contains(w);
}

} // namespace

QList<SqlParam> findParams(const QString &sql, Backslash b)
{
    QList<SqlParam> params;
    int skipUntil = -1;
    walk(sql, b, [&](int pos, int) {
        // skipUntil passes over the rest of a name already taken as a parameter.
        if (pos < skipUntil || sql.at(pos) != QLatin1Char(':'))
            return true;
        // "::" and ":=" are not parameters; neither is a colon inside a word (times like 10:30).
        if (pos > 0 && (sql.at(pos - 1) == QLatin1Char(':') || isIdentChar(sql.at(pos - 1))))
            return true;
        int end = pos + 1;
        while (end < sql.size() && isIdentChar(sql.at(end)))
            ++end;
        // A lone colon or one followed by a digit (":1") is not a named parameter. Example: in "x
        // = :region", the name is "region", start is the colon's offset and length is 7.
        if (end == pos + 1 || sql.at(pos + 1).isDigit())
            return true;
        params.append({sql.mid(pos + 1, end - pos - 1), pos, end - pos});
        skipUntil = end;
        return true;
    });
    return params;
}

QString substituteParams(const QString &sql, const std::function<QString(const QString &)> &literal, Backslash b)
{
    const QList<SqlParam> params = findParams(sql, b);
    if (params.isEmpty())
        return sql;
    QString out;
    // Reserves about 16 characters per parameter for the substituted literals.
    out.reserve(sql.size() + 16 * params.size());
    int from = 0;
    for (const SqlParam &p : params) {
        out += QStringView(sql).mid(from, p.start - from);
        // literal is called once per occurrence, so a name used twice is asked for twice.
        out += literal(p.name);
        from = p.start + p.length;
    }
    out += QStringView(sql).mid(from);
    return out;
}

QString addCondition(const QString &sql, const QString &condition, Backslash b)
{
    const QString cond = condition.trimmed();
    if (cond.isEmpty())
        return sql;
    // Only depth-0 words are searched, so a WHERE inside a subquery or a function's parentheses is
    // never taken for the outer one.
    const QList<Word> words = topLevelWords(sql, b);
    int fromIdx = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].upper == QLatin1String("FROM")) {
            fromIdx = i;
            break;
        }
    }
    // Comments belong to the text around them: the condition never goes
    // into one (a condition after "-- ..." would be no condition at all).
    QList<std::pair<int, int>> comments;
    walk(
        sql, b, [](int, int) { return true; },
        [&](int start, int end) {
            comments.append({start, end});
        });
    // Walks back over whitespace, over whole comments and, when asked, over semicolons, returning
    // the position just after the last code character before pos.
    const auto backOverBlanks = [&](int pos, bool semicolons) {
        while (pos > 0) {
            const QChar c = sql.at(pos - 1);
            if (c.isSpace() || (semicolons && c == QLatin1Char(';'))) {
                --pos;
                continue;
            }
            bool inComment = false;
            for (const auto &[start, end] : comments) {
                if (pos - 1 >= start && pos - 1 < end) {
                    pos = start;
                    inComment = true;
                    break;
                }
            }
            if (!inComment)
                break;
        }
        return pos;
    };
    int whereWord = -1;
    // Trailing blanks, comments and a final semicolon stay after the added condition.
    int endPos = backOverBlanks(int(sql.size()), true);
    // Only the first top-level WHERE after FROM counts. A text with no top-level FROM is searched
    // from its first word.
    for (int i = fromIdx < 0 ? 0 : fromIdx + 1; i < words.size(); ++i) {
        const QString &w = words[i].upper;
        if (w == QLatin1String("WHERE") && whereWord < 0) {
            whereWord = i;
        } else if (isClauseAfterWhere(w)) {
            // "FOR UPDATE", "LOCK IN SHARE MODE", "ORDER BY", "GROUP BY"...
            if ((w == QLatin1String("ORDER") || w == QLatin1String("GROUP"))
                && (i + 1 >= words.size() || words[i + 1].upper != QLatin1String("BY")))
                continue;
            // Semicolons are not skipped here, since they can only trail at the very end.
            endPos = backOverBlanks(words[i].start, false);
            break;
        }
    }
    const QString tail = sql.mid(endPos);
    if (whereWord < 0)
        return sql.left(endPos) + QStringLiteral(" WHERE (") + cond + QStringLiteral(")") + tail;
    // Example: "SELECT * FROM t WHERE a=1 OR b=2 ORDER BY c;" with "x=3" becomes "SELECT * FROM t
    // WHERE (a=1 OR b=2) AND (x=3) ORDER BY c;".
    const int condStart = words[whereWord].end;
    const QString existing = sql.mid(condStart, endPos - condStart).trimmed();
    return sql.left(condStart) + QStringLiteral(" (") + existing + QStringLiteral(") AND (") + cond
        + QStringLiteral(")") + tail;
}

FromTable firstFromTable(const QString &sql, Backslash b)
{
    // The FROM of the outermost statement: the first top-level FROM.
    int fromEnd = -1;
    for (const Word &w : topLevelWords(sql, b)) {
        if (w.upper == QLatin1String("FROM")) {
            fromEnd = w.end;
            break;
        }
    }
    if (fromEnd < 0)
        return {};
    auto skipSpace = [&](int p) {
        while (p < sql.size() && sql.at(p).isSpace())
            ++p;
        return p;
    };
    // Reads a name made of backtick-quoted parts, identifier characters and dots, so "`db`.`t`"
    // reads as "db.t". An unclosed backtick stops the read.
    auto readName = [&](int &p) {
        QString name;
        while (p < sql.size()) {
            if (sql.at(p) == QLatin1Char('`')) {
                const int close = sql.indexOf(QLatin1Char('`'), p + 1);
                if (close < 0)
                    break;
                name += sql.mid(p + 1, close - p - 1);
                p = close + 1;
            } else if (isIdentChar(sql.at(p))) {
                while (p < sql.size() && isIdentChar(sql.at(p)))
                    name += sql.at(p++);
            } else if (sql.at(p) == QLatin1Char('.') && !name.isEmpty()) {
                name += sql.at(p++);
            } else {
                break;
            }
        }
        return name;
    };
    // When a subquery or other non-name follows FROM, table and alias are both empty.
    int p = skipSpace(fromEnd);
    FromTable t;
    t.table = readName(p);
    // A schema prefix is dropped: "db.t" gives table "t".
    if (t.table.contains(QLatin1Char('.')))
        t.table = t.table.section(QLatin1Char('.'), -1);
    t.alias = t.table;
    p = skipSpace(p);
    int save = p;
    QString next = readName(p);
    // The optional AS is skipped before the alias.
    if (next.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
        p = skipSpace(p);
        save = p;
        next = readName(p);
    }
    static const QStringList keywords = {
        QStringLiteral("WHERE"),         QStringLiteral("JOIN"),  QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),
        QStringLiteral("INNER"),         QStringLiteral("OUTER"), QStringLiteral("CROSS"),    QStringLiteral("NATURAL"),
        QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("ON"),    QStringLiteral("USING"),    QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),         QStringLiteral("LIMIT"), QStringLiteral("HAVING"),   QStringLiteral("FOR"),
        QStringLiteral("LOCK"),          QStringLiteral("UNION"), QStringLiteral("WINDOW"),   QStringLiteral("USE"),
        QStringLiteral("IGNORE"),        QStringLiteral("FORCE"), QStringLiteral("PARTITION")};
    Q_UNUSED(save);
    // A following keyword is no alias. "FROM orders o WHERE" gives alias "o", while "FROM orders
    // WHERE" keeps alias "orders".
    if (!next.isEmpty() && !keywords.contains(next.toUpper()))
        t.alias = next;
    return t;
}

bool hasTopLevelClause(const QString &sql, const QString &keyword, Backslash b)
{
    const QString k = keyword.toUpper();
    bool afterFrom = false;
    // Matches only after the first top-level FROM, so a statement without FROM gives false; the
    // keyword is compared upper-cased.
    for (const Word &w : topLevelWords(sql, b)) {
        if (w.upper == QLatin1String("FROM"))
            afterFrom = true;
        else if (afterFrom && w.upper == k)
            return true;
    }
    return false;
}

QStringList splitStatements(const QString &sql, Backslash b)
{
    // Statements end at top-level semicolons; a piece that holds only
    // blanks and comments is no statement.
    QStringList result;
    int from = 0;
    bool hasCode = false;
    auto flush = [&](int end) {
        // Only visited characters set hasCode. Comments and literals are never visited, so a piece
        // of only comments is dropped, and a semicolon inside a literal never splits. "a; ;b"
        // gives "a" and "b".
        if (hasCode)
            result.append(sql.mid(from, end - from).trimmed());
        from = end + 1;
        hasCode = false;
    };
    walk(sql, b, [&](int pos, int) {
        if (sql.at(pos) == QLatin1Char(';'))
            flush(pos);
        else if (!sql.at(pos).isSpace())
            hasCode = true;
        return true;
    });
    flush(int(sql.size()));
    return result;
}

} // namespace kzo::db
