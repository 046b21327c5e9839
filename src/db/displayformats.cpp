#include "db/displayformats.h"

#include "db/dataset.h"

#include <QLocale>

#include <cmath>

namespace kzo::db {

QString moneyText(const QVariant &amount)
{
    if (!amount.isValid() || amount.isNull())
        return QString();
    const double value = Dataset::toFloat(amount);
    const QString digits = QLocale().toString(std::abs(value), 'f', 2);
    const bool negative = value < 0 && digits != QLocale().toString(0.0, 'f', 2);
    return (negative ? QStringLiteral("-") : QString()) + QStringLiteral("\u20AC") + digits;
}

QString wholeNumberText(qint64 value)
{
    return QLocale().toString(value);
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
