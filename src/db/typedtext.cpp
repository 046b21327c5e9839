// Typed texts checked against the columns they are written to (numbers: numbercheck.cpp).
#include "db/typedtext.h"

#include <algorithm>

namespace kzo::db {

namespace {

bool holdsOnlyBmp(const QString &text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return false;
    return true;
}

// Whether every character of the text exists in the character set.
bool fitsCharset(const QString &charset, const QString &text)
{
    if (charset.isEmpty() || charset.startsWith(QLatin1String("utf8mb4")) || charset.startsWith(QLatin1String("utf16"))
        || charset == QLatin1String("utf32") || charset == QLatin1String("binary"))
        return true;
    if (charset == QLatin1String("utf8") || charset == QLatin1String("utf8mb3") || charset == QLatin1String("ucs2"))
        return holdsOnlyBmp(text);
    if (charset == QLatin1String("ascii")) {
        for (const QChar c : text)
            if (c.unicode() > 0x7f)
                return false;
        return true;
    }
    if (charset == QLatin1String("latin1")) {
        // The server's latin1 is Windows-1252.
        static const QString extra = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
        for (const QChar c : text)
            if (c.unicode() > 0xff && !extra.contains(c))
                return false;
        return true;
    }
    return holdsOnlyBmp(text); // other sets: at least no 4-byte characters
}

// A line break in a field of one line.
QString lineBreakRefusal(const QString &text, const QString &field, Lines lines)
{
    const auto breaksLine = [](QChar ch) {
        return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator
            || ch == QChar::ParagraphSeparator;
    };
    if (lines == Lines::Several || std::none_of(text.begin(), text.end(), breaksLine))
        return {};
    return QStringLiteral("\"%1\" holds a line break, but it is a field of one line. Please put the text on one "
                          "line; nothing has been saved.")
        .arg(field);
}

} // namespace

QString textRefusal(const ColumnInfo &column, const QString &text, const QString &field, Lines lines)
{
    if (const QString why = lineBreakRefusal(text, field, lines); !why.isEmpty())
        return why;
    if (!fitsCharset(column.charset, text))
        return QStringLiteral("\"%1\" contains a character that the shop database cannot store (such as an emoji). "
                              "Please remove it; nothing has been saved.")
            .arg(field);
    const qint64 chars = text.toUcs4().size();
    if (column.maxChars >= 0 && chars > column.maxChars)
        return QStringLiteral("\"%1\" is %2 characters long; the shop database stores at most %3. Please shorten it; "
                              "nothing has been saved.")
            .arg(field)
            .arg(chars)
            .arg(column.maxChars);
    if (column.maxBytes >= 0 && text.toUtf8().size() > column.maxBytes)
        return QStringLiteral("\"%1\" is too long for the shop database (at most %2 bytes). Please shorten it; nothing "
                              "has been saved.")
            .arg(field)
            .arg(column.maxBytes);
    return {};
}

QString refusal(Connection &c, const QString &table, const QString &column, const QString &text, const QString &field,
                Lines lines)
{
    const ColumnInfo *info = c.schema().tableInfo(table).column(column);
    return info ? textRefusal(*info, text, field, lines) : lineBreakRefusal(text, field, lines);
}

void checkText(Connection &c, const QString &table, const QString &column, const QString &text, const QString &field,
               Lines lines)
{
    const QString why = refusal(c, table, column, text, field, lines);
    if (!why.isEmpty())
        throw DbError(why);
}

bool fits(const Connection &c, const QString &table, const QString &column, const QString &text)
{
    // Every character set holds ASCII: nothing to ask (the log-in's name
    // goes in the connection's first exchange, before the tables are known).
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
        return true;
    // The cache of what the server said is filled on demand; asking does not change the connection.
    const ColumnInfo *info = const_cast<Connection &>(c).schema().tableInfo(table).column(column);
    return !info || fitsCharset(info->charset, text);
}

QString quoteFor(const Connection &c, const QString &table, const QString &column, const QString &text)
{
    return fits(c, table, column, text) ? c.quote(text) : QStringLiteral("NULL");
}

QString quoteLikeFor(const Connection &c, const QString &table, const QString &column, const QString &typed)
{
    return fits(c, table, column, typed) ? c.quoteLike(typed) : QStringLiteral("NULL");
}

} // namespace kzo::db
