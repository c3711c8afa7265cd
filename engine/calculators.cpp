#include "engine/calculators.h"

namespace qm::calc {

std::optional<DayCount> countDays(const QDate& start, const QDate& end)
{
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    const qint64 n = start.daysTo(end);
    return DayCount{n + 1, n};
}

QString daysText(qint64 n)
{
    return QString::number(n) + QStringLiteral(" days");
}

namespace {

// Each unit in one base unit, from the exact definitions: 1 inch = 25.4 mm,
// 1 foot = 12 inches, 1 yard = 3 feet, 1 mile = 1760 yards, 1 rod = 16.5 feet,
// 1 chain = 4 rods = 100 links; areas are the squares of those lengths, with
// 1 acre = 4840 square yards and 1 hectare = 10,000 square metres. Every unit
// goes through the base with one multiplication and one division, so every
// row converts back to the value it came from.
constexpr double kMmPerFoot = 304.8;
constexpr std::array<double, kLengthUnits> kMillimetresPer = {
    1,                      // millimetres
    10,                     // centimetres
    25.4,                   // inches
    kMmPerFoot,             // feet
    3 * kMmPerFoot,         // yards: 914.4
    1000,                   // metres
    1760 * 3 * kMmPerFoot,  // miles: 1,609,344
    16.5 * kMmPerFoot,      // rods: 5,029.2
    66 * kMmPerFoot,        // chains: 20,116.8
    0.66 * kMmPerFoot,      // links: 201.168
    1000000,                // kilometres
};

constexpr double kSqMetresPerSqFoot = 0.09290304; // 0.3048 squared
constexpr double kSqMetresPerSqYard = 9 * kSqMetresPerSqFoot;
constexpr std::array<double, kAreaUnits> kSqMetresPer = {
    kSqMetresPerSqFoot,                     // square feet
    kSqMetresPerSqYard,                     // square yards: 0.83612736
    1,                                      // square metres
    4840 * kSqMetresPerSqYard,              // acres: 4,046.8564224
    10000,                                  // hectares
    1760.0 * 1760.0 * kSqMetresPerSqYard,   // square miles: 2,589,988.110336
    1000000,                                // square kilometres
};

// The edited unit keeps exactly what the user left in it; every other unit
// is set from it through the base.
template <std::size_t N>
std::array<double, N> convertThroughBase(const std::array<double, N>& basePer, int edited, double value)
{
    std::array<double, N> v{};
    const double base = value * basePer[static_cast<std::size_t>(edited)];
    for (std::size_t u = 0; u < N; ++u)
        v[u] = static_cast<int>(u) == edited ? value : base / basePer[u];
    return v;
}

} // namespace

Lengths convertLength(Lengths, Length edited, double value)
{
    return convertThroughBase(kMillimetresPer, edited, value);
}

Areas convertArea(Areas, Area edited, double value)
{
    return convertThroughBase(kSqMetresPer, edited, value);
}

} // namespace qm::calc
