#pragma once

// Money as fixed point: 1 unit = 0.00001, the scale of the price columns.
// Prices are read as text (the driver's high precision) and summed without
// going through doubles.
//
//   const auto price = money::toUnits(q.value(0));        // "12.50000" -> 1250000
//   money::Units total = money::roundTo(*price * 3, 4);
//   money::unitsText(total, 4);                            // "37.5000"

#include <QString>
#include <QVariant>

#include <optional>

namespace money {

using Units = __int128;
constexpr int Scale = 5;

// A decimal value (text or number) in units, rounded half up at the sixth
// decimal; nullopt for NULL or text that is no decimal number.
std::optional<Units> toUnits(const QVariant &v);

// Rounded to `decimals` (at most Scale), halves away from zero.
Units roundTo(Units u, int decimals);

// The value with `decimals` decimals ("-12.3400"); round first.
QString unitsText(Units u, int decimals);

} // namespace money
