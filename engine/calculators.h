#pragma once
// The office calculators' arithmetic: days between two dates, and one length
// or area converted into every other unit by the chains of factors that the
// calculator windows have always used (a value is converted step by step, each
// unit from the ones already set, so the results match to the last digit).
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
// Every unit from the one the user left: `values` holds the current values,
// the edited unit keeps `value` and the other ten are set in order.
Lengths convertLength(Lengths values, Length edited, double value);

enum Area { SqFeet, SqYards, SqMetres, Acres, Hectares, SqMiles, SqKilometres };
inline constexpr int kAreaUnits = 7;
using Areas = std::array<double, kAreaUnits>;
Areas convertArea(Areas values, Area edited, double value);

} // namespace qm::calc
