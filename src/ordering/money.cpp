/*
 * Converts decimal values into fixed-point Units of Scale decimals, rounds them to fewer decimals
 * and writes them back as text, all in integer arithmetic so sums never pass through doubles.
 */
#include "ordering/money.h"

namespace money {

std::optional<Units> toUnits(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Doubles are written with Scale + 1 decimals so the sixth digit can drive the rounding below;
    // any other value is parsed from its trimmed text.
    QString s = (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        ? QString::number(v.toDouble(), 'f', Scale + 1)
        : v.toString().trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    for (const QChar c : whole + fraction)
        if (!c.isDigit())
            return std::nullopt;
    Units u = 0;
    for (const QChar c : whole)
        u = u * 10 + c.digitValue();
    // Half up on the digit after the fifth: "1.234565" gives whole "1" and fraction "23456", so u
    // is 123456, and the sixth digit 5 raises it to 123457.
    const bool roundUp = fraction.size() > Scale && fraction.at(Scale).digitValue() >= 5;
    fraction = fraction.left(Scale).leftJustified(Scale, QLatin1Char('0'));
    for (const QChar c : fraction)
        u = u * 10 + c.digitValue();
    if (roundUp)
        ++u;
    return negative ? -u : u;
}

Units roundTo(Units u, int decimals)
{
    Units step = 1;
    for (int i = decimals; i < Scale; ++i)
        step *= 10;
    const Units mag = u < 0 ? -u : u;
    // step is 10 to the power Scale - decimals; for decimals 4 step is 10, and 1234565 becomes
    // (1234565 + 5) / 10 * 10 = 1234570.
    const Units r = (mag + step / 2) / step * step;
    return u < 0 ? -r : r;
}

QString unitsText(Units u, int decimals)
{
    const bool negative = u < 0;
    Units mag = negative ? -u : u;
    for (int i = decimals; i < Scale; ++i)
        mag /= 10; // callers round first
    Units divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    Units whole = mag / divisor;
    const Units frac = mag % divisor;
    QString w;
    do {
        w.prepend(QChar(QLatin1Char('0' + int(whole % 10))));
        whole /= 10;
    } while (whole > 0);
    QString f = QString::number(qint64(frac)).rightJustified(decimals, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + w + (decimals > 0 ? QStringLiteral(".") + f : QString());
}

} // namespace money
