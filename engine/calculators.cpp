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

Lengths convertLength(Lengths v, Length edited, double value)
{
    v[edited] = value;
    auto fromMm = [&v](std::initializer_list<Length> units) {
        for (Length u : units) {
            switch (u) {
            case Centimetres: v[Centimetres] = v[Millimetres] / 10; break;
            case Inches: v[Inches] = v[Millimetres] / 25.4; break;
            case Feet: v[Feet] = v[Millimetres] / 304.8; break;
            case Yards: v[Yards] = v[Millimetres] / 914.4; break;
            case Metres: v[Metres] = v[Millimetres] / 1000; break;
            default: break;
            }
        }
    };
    switch (edited) {
    case Millimetres: fromMm({Centimetres, Inches, Feet, Yards, Metres}); break;
    case Centimetres:
        v[Millimetres] = v[Centimetres] * 10;
        fromMm({Inches, Feet, Yards, Metres});
        break;
    case Inches:
        v[Millimetres] = v[Inches] * 25.4;
        fromMm({Centimetres, Feet, Yards, Metres});
        break;
    case Feet:
        v[Inches] = v[Feet] * 12;
        v[Millimetres] = v[Inches] * 25.4;
        fromMm({Centimetres, Yards, Metres});
        break;
    case Yards:
        v[Millimetres] = v[Yards] * 914.4;
        fromMm({Inches, Centimetres, Feet, Metres});
        break;
    case Metres:
        v[Millimetres] = v[Metres] * 1000;
        fromMm({Inches, Centimetres, Feet, Yards});
        break;
    case Miles:
        v[Yards] = v[Miles] * 1760;
        v[Millimetres] = v[Yards] * 914.4;
        fromMm({Inches, Centimetres, Feet, Metres});
        break;
    case Rods:
        v[Feet] = v[Rods] * 16.5;
        v[Inches] = v[Feet] * 12;
        v[Millimetres] = v[Inches] * 25.4;
        fromMm({Centimetres, Yards, Metres});
        break;
    case Chains:
        v[Feet] = v[Chains] * 66;
        v[Inches] = v[Feet] * 12;
        v[Millimetres] = v[Inches] * 25.4;
        fromMm({Centimetres, Yards, Metres});
        break;
    case Links:
        v[Rods] = v[Links] / 25;
        v[Feet] = v[Rods] * 16.5;
        v[Inches] = v[Feet] * 12;
        v[Millimetres] = v[Inches] * 25.4;
        fromMm({Centimetres, Yards, Metres});
        break;
    case Kilometres:
        v[Metres] = v[Kilometres] * 1000;
        v[Millimetres] = v[Metres] * 1000;
        fromMm({Inches, Centimetres, Feet, Yards, Metres});
        break;
    }
    // The edited unit keeps what the user left in it.
    if (edited != Miles)
        v[Miles] = v[Yards] / 1760;
    if (edited != Rods)
        v[Rods] = v[Feet] / 16.5;
    if (edited != Chains)
        v[Chains] = v[Feet] / 66;
    if (edited != Links)
        v[Links] = v[Rods] * 25;
    if (edited != Kilometres)
        v[Kilometres] = v[Metres] / 1000;
    return v;
}

namespace {
constexpr double kFtPerSqYard = 9;
constexpr double kFtPerSqMetre = 10.7639;
constexpr double kFtPerAcre = 43560;
constexpr double kFtPerHectare = 107639.1041;
constexpr double kFtPerSqMile = 27878399.9996;
constexpr double kFtPerSqKm = 10763910.4167;
} // namespace

Areas convertArea(Areas v, Area edited, double value)
{
    v[edited] = value;
    auto fromFeet = [&v, edited](std::initializer_list<Area> units) {
        for (Area u : units) {
            if (u == edited)
                continue;
            switch (u) {
            case SqYards: v[SqYards] = v[SqFeet] / kFtPerSqYard; break;
            case SqMetres: v[SqMetres] = v[SqFeet] / kFtPerSqMetre; break;
            case Acres: v[Acres] = v[SqFeet] / kFtPerAcre; break;
            case Hectares: v[Hectares] = v[SqFeet] / kFtPerHectare; break;
            case SqMiles: v[SqMiles] = v[SqFeet] / kFtPerSqMile; break;
            case SqKilometres: v[SqKilometres] = v[SqFeet] / kFtPerSqKm; break;
            default: break;
            }
        }
    };
    switch (edited) {
    case SqFeet: break;
    case SqYards: v[SqFeet] = v[SqYards] * kFtPerSqYard; break;
    case SqMetres:
        v[SqYards] = v[SqMetres] * 1.1959;
        v[SqFeet] = v[SqYards] * kFtPerSqYard;
        fromFeet({Acres, Hectares, SqMiles});
        v[SqKilometres] = v[SqMetres] / 1000000;
        return v;
    case Acres: v[SqFeet] = v[Acres] * kFtPerAcre; break;
    case Hectares: v[SqFeet] = v[Hectares] * kFtPerHectare; break;
    case SqMiles: v[SqFeet] = v[SqMiles] * kFtPerSqMile; break;
    case SqKilometres:
        v[SqFeet] = v[SqKilometres] * kFtPerSqKm;
        v[SqYards] = v[SqFeet] / kFtPerSqYard;
        v[SqMetres] = v[SqKilometres] * 1000000;
        fromFeet({Acres, Hectares, SqMiles});
        return v;
    }
    fromFeet({SqYards, SqMetres, Acres, Hectares, SqMiles, SqKilometres});
    return v;
}

} // namespace qm::calc
