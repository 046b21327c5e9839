#pragma once

// Calendar periods the date buttons of the order list and the reports pick.

#include <QDate>

namespace kzo {

// A range of whole days; a null date leaves that side open.
struct DateRange
{
    QDate start;
    QDate end;
};

DateRange thisMonth(const QDate &today);
// The calendar month before today's, on every day of the month.
DateRange lastMonth(const QDate &today);
// 1 January up to and including 31 December.
DateRange thisYear(const QDate &today);
DateRange lastYear(const QDate &today);

} // namespace kzo
