#pragma once

// How money, dates and whole numbers read wherever a screen, document or
// file gives no display format of its own (the formats a screen does give,
// such as the stock report's "€, 0.00", keep theirs). One place for each, so
// an amount or a date reads the same in every grid, label and export.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kzo::db {

// An amount of money: the shop's currency (the euro, as the orders store it)
// directly before the amount, two decimals, the user's locale separators,
// "-" before a negative amount ("€1,234.50", "-€0.50"); empty for NULL.
// Never the locale's own currency.
QString moneyText(const QVariant &amount);

// A whole number with the user's thousands separator ("2,345").
QString wholeNumberText(qint64 value);
// The same for a stored value (a number or its text); empty for NULL, and
// a text that is no whole number as it stands.
QString wholeNumberText(const QVariant &value);

// A stored decimal as a person reads it: every decimal it holds and no
// padding zeros, with the user's separators ("114.0000" -> "114",
// "1234.50" -> "1,234.5", "0.12350" -> "0.1235"); empty for NULL. Read back
// (numberText) it is the stored number, unrounded.
QString decimalText(const QVariant &value);

// A date in the user's short date format; empty when invalid.
QString dateText(const QDate &date);
// A date and time: the short date and the user's short time; empty when invalid.
QString dateTimeText(const QDateTime &dateTime);
// The pattern of dateText, for date editors and spreadsheet cells.
QString dateFormat();
// The pattern of dateTimeText.
QString dateTimeFormat();

} // namespace kzo::db
