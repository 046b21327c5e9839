/*
 * Implements the shared display formats. Every function asks the default QLocale at the moment it
 * is called, so a change of default locale shows in the next text produced. The functions that
 * take a value return an empty string for NULL or invalid input.
 */
#include "db/displayformats.h"

#include "db/dataset.h"
#include "db/typedtext.h"

#include <QLocale>

#include <cmath>

namespace kzo::db {

QString moneyText(const QVariant &amount)
{
    if (!amount.isValid() || amount.isNull())
        return QString();
    const double value = Dataset::toFloat(amount);
    const QString digits = QLocale().toString(std::abs(value), 'f', 2);
    // Negative only when the rounded digits are not zero, so -0.004 reads as the zero amount
    // without a minus sign.
    const bool negative = value < 0 && digits != QLocale().toString(0.0, 'f', 2);
    // The sign goes before the currency sign, not between it and the digits.
    return (negative ? QStringLiteral("-") : QString()) + QStringLiteral("\u20AC") + digits;
}

QString wholeNumberText(qint64 value)
{
    return QLocale().toString(value);
}

QString wholeNumberText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QString n = numberText(value);
    bool whole = false;
    const qint64 v = n.toLongLong(&whole);
    // A value that is not whole, such as "4.5", is shown as stored.
    return whole ? wholeNumberText(v) : value.toString();
}

QString decimalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // The number exactly as stored ("-1234.5"), then in the user's notation.
    const QString n = numberText(value);
    // A value numberText cannot read is shown as its plain text.
    if (n.isEmpty())
        return value.toString();
    const bool negative = n.startsWith(QLatin1Char('-'));
    const QString digits = negative ? n.mid(1) : n;
    const QLocale locale;
    QString text = (negative ? locale.negativeSign() : QString())
        + locale.toString(digits.section(QLatin1Char('.'), 0, 0).toLongLong());
    if (const QString fraction = digits.section(QLatin1Char('.'), 1); !fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return text;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, dateFormat()) : QString();
}

QString dateTimeText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? QLocale().toString(dateTime, dateTimeFormat()) : QString();
}

QString dateFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString dateTimeFormat()
{
    return QLocale().dateTimeFormat(QLocale::ShortFormat);
}

} // namespace kzo::db
