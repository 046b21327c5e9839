/*
 * Computes whole-month and whole-year ranges around a day, first to last day inclusive.
 */
#include "shell/periods.h"

namespace kzo {

DateRange thisMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // For 15 February 2024: 1 February, then 1 March, minus one day, gives 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

DateRange lastMonth(const QDate &today)
{
    return thisMonth(QDate(today.year(), today.month(), 1).addMonths(-1));
}

DateRange thisYear(const QDate &today)
{
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

DateRange lastYear(const QDate &today)
{
    return thisYear(today.addYears(-1));
}

} // namespace kzo
