#pragma once

// Typed text and numbers checked against the column they are written to,
// before any statement is sent: the server's own answer depends on its mode
// (an error when strict, a silent cut or zero when not), and its words are
// not the user's. Each refusal names the caption the user knows the input
// by, and says that nothing has been saved.

#include "db/connection.h"

#include <QString>
#include <QVariant>

namespace kzo::db {

// Whether a text was typed into a field of one line (a grid cell, a line
// edit: a line break in it can only have been pasted, and neither the field
// nor the web shop's pages show it) or into one of several lines (a memo).
enum class Lines {
    Several,
    One
};

// Why a typed text cannot be stored in a column, or an empty text when it can.
// `field` is the caption the user knows the input by.
QString textRefusal(const ColumnInfo &column, const QString &text, const QString &field, Lines lines = Lines::Several);

// Whether a typed number may be negative where it is stored.
enum class Sign {
    Any,
    NotNegative
};
// A typed number in the notation of a statement ("-1234.5"), or an empty text
// when the value is not a number. Texts are read as typed: "12.5", "12,5" and
// the user's locale ("1.234,5"); numbers are taken as they are.
QString numberText(const QVariant &value);
// Why a typed number cannot be stored in the column, or an empty text when it
// can: not a number, more digits or decimals than the column holds, outside an
// integer column's range, or negative where `sign` forbids it or the column is
// unsigned. `field` is the caption the user knows the input by.
QString numberRefusal(const ColumnInfo &column, const QVariant &value, const QString &field, Sign sign = Sign::Any);

// The same for table.column of the connection's schema.
// The refusal of a typed text (see textRefusal), or an empty text; an
// unknown column refuses only a line break where `lines` says so.
QString refusal(Connection &c, const QString &table, const QString &column, const QString &text, const QString &field,
                Lines lines = Lines::Several);
// Throws DbError with the refusal, if any: call before anything is written.
void checkText(Connection &c, const QString &table, const QString &column, const QString &text, const QString &field,
               Lines lines = Lines::Several);
// The refusal of a typed number (see numberRefusal); an unknown column still
// refuses what is not a number, or negative where `sign` says so.
QString numberRefusal(Connection &c, const QString &table, const QString &column, const QVariant &value,
                      const QString &field, Sign sign = Sign::Any);
void checkNumber(Connection &c, const QString &table, const QString &column, const QVariant &value,
                 const QString &field, Sign sign = Sign::Any);
// The highest whole number table.column holds; 0 when it is no integer column.
quint64 highestWholeNumber(Connection &c, const QString &table, const QString &column);

// Whether every character of the text exists in table.column's character set.
bool fits(const Connection &c, const QString &table, const QString &column, const QString &text);
// A text to compare with table.column (=, LIKE): its literal, or NULL when
// the column cannot hold it (no row can match, and the server would refuse
// the mix of character sets).
QString quoteFor(const Connection &c, const QString &table, const QString &column, const QString &text);
QString quoteLikeFor(const Connection &c, const QString &table, const QString &column, const QString &typed);

} // namespace kzo::db
