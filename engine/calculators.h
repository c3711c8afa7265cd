#pragma once
// The office calculators' arithmetic: days between two dates, and one length
// or area converted into every other unit by factors that follow the exact
// definitions of the units (1 yard = 0.9144 m, 1 acre = 4,840 square yards),
// so that converting a result back gives the value it came from.
#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace qm::calc {

struct DayCount {
    qint64 inclusive = 0; // counting the start date
    qint64 exclusive = 0; // end date minus start date
};
// Nothing when either date is missing; a start after the end gives
// negative counts.
std::optional<DayCount> countDays(const QDate& start, const QDate& end);
// "<n> days".
QString daysText(qint64 n);

enum Length { Millimetres, Centimetres, Inches, Feet, Yards, Metres, Miles, Rods, Chains, Links, Kilometres };
inline constexpr int kLengthUnits = 11;
using Lengths = std::array<double, kLengthUnits>;
// Every unit from the one the user left: the edited unit keeps `value` and
// the other ten are set from it (`values`, the values before, are replaced).
Lengths convertLength(Lengths values, Length edited, double value);

enum Area { SqFeet, SqYards, SqMetres, Acres, Hectares, SqMiles, SqKilometres };
inline constexpr int kAreaUnits = 7;
using Areas = std::array<double, kAreaUnits>;
Areas convertArea(Areas values, Area edited, double value);

} // namespace qm::calc
