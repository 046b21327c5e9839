// Typed numbers checked against the column they are written to, before any
// statement is sent: the server's own answer to a bad number depends on its
// mode (an error when strict, a silent cut or zero when not), and its words
// are not the user's.
#include "db/typedtext.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace kzo::db {

namespace {

const QRegularExpression &plainNumber()
{
    // An optional sign, digits, and an optional point with digits, nothing else: "-.5", "7." and
    // "+0" match; "1e3" and "1,5" do not.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    return re;
}

// "+007.50" -> "7.5"; empty when the text is not a plain number.
QString normalised(const QString &text)
{
    const QRegularExpressionMatch m = plainNumber().match(text);
    if (!m.hasMatch())
        return {};
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    // Both parts empty means the text was only a sign or a point, such as "-" or ".", which is no
    // number.
    if (whole.isEmpty() && fraction.isEmpty())
        return {};
    // Leading zeros go but one digit stays, so "000" becomes "0"; trailing fraction zeros go, so
    // "7.50" becomes "7.5".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString n = whole;
    if (!fraction.isEmpty())
        n += QLatin1Char('.') + fraction;
    // A minus is kept only for a nonzero result, so "-0.00" becomes "0".
    if (m.captured(1) == QLatin1String("-") && n != QLatin1String("0"))
        n.prepend(QLatin1Char('-'));
    return n;
}

QString fromDouble(double d)
{
    if (!std::isfinite(d))
        return {};
    char buf[400];
    // Fixed notation with no precision gives the shortest digits that read back as the same
    // double, without an exponent; the buffer holds the longest finite double in that form. NaN
    // and infinity give empty text.
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return {};
    return normalised(QString::fromLatin1(buf, int(r.ptr - buf)));
}

// The user's notation when the text is written in it with its thousands
// separators, as the screens show numbers ("2,350", "1,234.5"; "1.234,5"):
// "2,350" is then two thousand three hundred and fifty, not 2.35.
QString fromGrouped(const QString &text)
{
    const QLocale locale;
    // A locale set to write no group separators never matches this reading.
    if (locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return {};
    // One to three digits not starting with 0, at least one separator followed by exactly three
    // digits, then an optional decimal part. With comma grouping, "2,350" and "1,234.5" match;
    // "2,35", "0,350" and "2350" do not and go on to the other readings.
    const QRegularExpression grouped(QStringLiteral("^[+-]?[1-9]\\d{0,2}(%1\\d{3})+(%2\\d*)?$")
                                         .arg(QRegularExpression::escape(locale.groupSeparator()),
                                              QRegularExpression::escape(locale.decimalPoint())));
    if (!grouped.match(text).hasMatch())
        return {};
    QString plain = text;
    plain.remove(locale.groupSeparator());
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    return normalised(plain);
}

QString fromTyped(QString text)
{
    // Inner spaces are dropped too, so "1 000" reads as 1000.
    text = text.trimmed();
    text.remove(QLatin1Char(' '));
    // Readings are tried in order and the first number wins. In a locale grouping with "." and
    // using a decimal comma, "2,350" fails the grouped and plain readings and is read as 2.35 by
    // the decimal comma below.
    QString n = fromGrouped(text);
    if (!n.isEmpty())
        return n;
    n = normalised(text);
    if (!n.isEmpty())
        return n;
    // A decimal comma, as many users type it.
    if (text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.'))) {
        n = normalised(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        if (!n.isEmpty())
            return n;
    }
    // The user's own notation, with its group separators.
    const QLocale locale;
    // The last reading removes the locale's group separators wherever they stand and turns its
    // decimal point into ".".
    QString local = text;
    local.remove(locale.groupSeparator());
    local.replace(locale.decimalPoint(), QStringLiteral("."));
    return normalised(local);
}

struct IntegerRange
{
    qint64 min;
    quint64 max;
};

bool integerRange(const ColumnInfo &c, IntegerRange *range)
{
    struct Type
    {
        const char *name;
        int bits;
    };
    // The name must equal dataType exactly. An n-bit signed type runs from -2^(n-1) to 2^(n-1)-1
    // and an unsigned one from 0 to 2^n-1: tinyint gives -128..127, tinyint unsigned 0..255.
    static const Type types[] = {{"tinyint", 8}, {"smallint", 16}, {"mediumint", 24},
                                 {"int", 32},    {"integer", 32},  {"bigint", 64}};
    for (const Type &t : types) {
        if (c.dataType != QLatin1String(t.name))
            continue;
        if (c.isUnsigned) {
            range->min = 0;
            // 64 bits come from numeric_limits, because shifting a 64-bit 1 by 64 places is not
            // defined.
            range->max = t.bits == 64 ? std::numeric_limits<quint64>::max() : (quint64(1) << t.bits) - 1;
        } else {
            range->min = t.bits == 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (t.bits - 1));
            range->max = t.bits == 64 ? quint64(std::numeric_limits<qint64>::max()) : (quint64(1) << (t.bits - 1)) - 1;
        }
        return true;
    }
    // Every other type, decimal included, has no integer range here.
    return false;
}

QString outOfRange(const QString &field, const QString &min, const QString &max)
{
    return QStringLiteral("\"%1\" must lie between %2 and %3 in the shop database. Please correct it; nothing has "
                          "been saved.")
        .arg(field, min, max);
}

QString integerRefusal(const IntegerRange &range, const QString &n, const QString &field, Sign sign)
{
    // After normalising, a point means a real fraction, because trailing zeros are gone: "5.0"
    // became "5" and passes, "5.5" is refused.
    if (n.contains(QLatin1Char('.')))
        return QStringLiteral("\"%1\" must be a whole number. Please correct it; nothing has been saved.").arg(field);
    bool ok = false;
    bool inRange;
    // Negative text is parsed signed against min, other text unsigned against max, so a bigint
    // unsigned value above the signed limit still parses. Text too long for either parse fails ok
    // and counts as out of range.
    if (n.startsWith(QLatin1Char('-'))) {
        const qint64 v = n.toLongLong(&ok);
        inRange = ok && v >= range.min;
    } else {
        const quint64 v = n.toULongLong(&ok);
        inRange = ok && v <= range.max;
    }
    // The lowest number named is the lowest the field takes.
    const qint64 lowest = sign == Sign::NotNegative ? 0 : range.min;
    return inRange ? QString() : outOfRange(field, QString::number(lowest), QString::number(range.max));
}

QString decimalRefusal(const ColumnInfo &c, const QString &n, const QString &field, Sign sign)
{
    const QString digits = n.startsWith(QLatin1Char('-')) ? n.mid(1) : n;
    // Fraction digits counted after the point: for a column of precision 5 and scale 2, "123.456"
    // has 3 and is refused.
    const qsizetype fraction =
        digits.contains(QLatin1Char('.')) ? digits.size() - digits.indexOf(QLatin1Char('.')) - 1 : 0;
    if (fraction > c.scale)
        return c.scale == 0
            ? QStringLiteral("\"%1\" must be a whole number. Please correct it; nothing has been saved.").arg(field)
            : QStringLiteral("\"%1\" has %2 decimals; the shop database stores at most %3. Please round it; nothing "
                             "has been saved.")
                  .arg(field)
                  .arg(fraction)
                  .arg(c.scale);
    const QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const int wholeDigits = c.precision - c.scale;
    // A whole part of "0" has no whole digits, so 0.5 fits even a column whose digits are all
    // decimals. With precision 5 and scale 2, "1234.5" has 4 whole digits against 3 and is
    // refused, naming -999.99 to 999.99.
    if (whole != QLatin1String("0") && whole.size() > wholeDigits) {
        // With no whole digits the bound shows as "0" plus the decimals: precision 2 and scale 2
        // give 0.99.
        QString max = QString(wholeDigits > 0 ? wholeDigits : 1, QLatin1Char(wholeDigits > 0 ? '9' : '0'));
        if (c.scale > 0)
            max += QLatin1Char('.') + QString(c.scale, QLatin1Char('9'));
        return outOfRange(
            field, c.isUnsigned || sign == Sign::NotNegative ? QStringLiteral("0") : QLatin1Char('-') + max, max);
    }
    return {};
}

} // namespace

QString numberText(const QVariant &value)
{
    // Integers are written exactly, doubles through fromDouble, and every other type, text
    // included, through fromTyped.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return fromDouble(value.toDouble());
    default: return value.isNull() ? QString() : fromTyped(value.toString());
    }
}

QString numberRefusal(const ColumnInfo &column, const QVariant &value, const QString &field, Sign sign)
{
    const QString n = numberText(value);
    // Blank input and unreadable input get different messages; the second quotes what was typed.
    if (n.isEmpty()) {
        const QString typed = value.toString().trimmed();
        return typed.isEmpty()
            ? QStringLiteral("\"%1\" needs a number. Please fill it in; nothing has been saved.").arg(field)
            : QStringLiteral("\"%1\" must be a number; \"%2\" is not one. Please correct it; nothing has been saved.")
                  .arg(field, typed);
    }
    // The sign is tested before any range, so a negative value for an unsigned column gets this
    // plain message.
    if (n.startsWith(QLatin1Char('-')) && (sign == Sign::NotNegative || column.isUnsigned))
        return QStringLiteral("\"%1\" cannot be negative. Please correct it; nothing has been saved.").arg(field);
    IntegerRange range;
    if (integerRange(column, &range))
        return integerRefusal(range, n, field, sign);
    // Other columns, and decimals without a precision, get no range check; only being a number and
    // the sign were tested.
    if (column.dataType == QLatin1String("decimal") && column.precision > 0)
        return decimalRefusal(column, n, field, sign);
    return {};
}

QString numberRefusal(Connection &conn, const QString &table, const QString &column, const QVariant &value,
                      const QString &field, Sign sign)
{
    const ColumnInfo *c = conn.schema().tableInfo(table).column(column);
    // A column the schema does not know is checked with a ColumnInfo that carries only its name.
    ColumnInfo unknown;
    unknown.name = column;
    return kzo::db::numberRefusal(c ? *c : unknown, value, field, sign);
}

quint64 highestWholeNumber(Connection &conn, const QString &table, const QString &column)
{
    const ColumnInfo *c = conn.schema().tableInfo(table).column(column);
    IntegerRange range;
    // 0 for a column the schema does not know or that is no integer type.
    return c && integerRange(*c, &range) ? range.max : 0;
}

void checkNumber(Connection &c, const QString &table, const QString &column, const QVariant &value,
                 const QString &field, Sign sign)
{
    // The refusal is thrown as a DbError, so the caller's statement is never sent.
    const QString why = numberRefusal(c, table, column, value, field, sign);
    if (!why.isEmpty())
        throw DbError(why);
}

} // namespace kzo::db
