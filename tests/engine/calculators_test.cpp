// The calculators' arithmetic: days across a leap day and reversed, and the
// length and area chains from one edited unit.
#include "engine/calculators.h"

#include <gtest/gtest.h>

using namespace qm::calc;

TEST(Calculators, DaysCountWithAndWithoutTheStartDate)
{
    const struct {
        QDate start, end;
        qint64 inclusive, exclusive;
    } cases[] = {
        {{2024, 3, 1}, {2024, 3, 1}, 1, 0},
        {{2024, 2, 28}, {2024, 3, 1}, 3, 2},  // leap day between
        {{2023, 2, 28}, {2023, 3, 1}, 2, 1},  // no leap day
        {{2024, 3, 1}, {2024, 2, 28}, -1, -2}, // reversed dates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        const auto n = countDays(c.start, c.end);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->inclusive, c.inclusive);
        EXPECT_EQ(n->exclusive, c.exclusive);
    }
    EXPECT_EQ(daysText(-2), "-2 days");
    EXPECT_FALSE(countDays({}, {2024, 3, 1}).has_value());
    EXPECT_FALSE(countDays({2024, 3, 1}, {}).has_value());
}

TEST(Calculators, LengthChains)
{
    const struct {
        Length edited;
        double value;
        Length unit;
        double expected;
    } cases[] = {
        {Chains, 1, Feet, 66},       {Chains, 1, Rods, 4},         {Chains, 1, Links, 100},
        {Chains, 1, Chains, 1},      {Inches, 1, Centimetres, 2.54}, {Inches, 1, Millimetres, 25.4},
        {Miles, 1, Yards, 1760},     {Miles, 1, Metres, 1609.344}, {Miles, 1, Kilometres, 1.609344},
        {Links, 25, Rods, 1},        {Kilometres, 2, Metres, 2000}, {Kilometres, 2, Miles, 2000000 / 914.4 / 1760},
        {Feet, 3, Yards, 1},         {Rods, 2, Feet, 33},          {Metres, 1, Inches, 1000 / 25.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "edited " << c.edited << " unit " << c.unit);
        const Lengths v = convertLength({}, c.edited, c.value);
        EXPECT_NEAR(v[c.unit], c.expected, 1e-9 * std::max(1.0, c.expected));
    }
    // The edited unit keeps exactly what was entered, whatever the others held.
    Lengths before{};
    before.fill(7);
    EXPECT_EQ(convertLength(before, Miles, 0.3)[Miles], 0.3);
}

// Hand values from the exact definitions (1 ft = 0.3048 m, 1 yd = 0.9144 m,
// 1 acre = 4,840 yd², 1 ha = 10,000 m², 1 mile = 1,760 yd).
TEST(Calculators, AreaAgainstHandValues)
{
    const struct {
        Area edited;
        double value;
        Area unit;
        double expected;
    } cases[] = {
        {SqMetres, 10000, Hectares, 1},
        {SqMetres, 10000, SqFeet, 107639.1041670972},
        {SqMetres, 10000, SqYards, 11959.90046301080},
        {SqMetres, 10000, Acres, 2.471053814671653},
        {SqMetres, 10000, SqKilometres, 0.01},
        {SqMetres, 1, SqYards, 1.195990046301080},
        {Hectares, 1, SqFeet, 107639.1041670972},
        {Hectares, 1, SqMetres, 10000},
        {Acres, 1, SqFeet, 43560},
        {Acres, 1, SqYards, 4840},
        {Acres, 1, SqMetres, 4046.8564224},
        {SqMiles, 1, Acres, 640},
        {SqMiles, 1, SqFeet, 27878400},
        {SqMiles, 1, SqKilometres, 2.589988110336},
        {SqYards, 1, SqFeet, 9},
        {SqFeet, 1, SqMetres, 0.09290304},
        {SqKilometres, 1, Hectares, 100},
        {SqKilometres, 1, SqMetres, 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "edited " << c.edited << " unit " << c.unit);
        EXPECT_NEAR(convertArea({}, c.edited, c.value)[c.unit], c.expected, 1e-12 * c.expected);
    }
    // The edited unit keeps exactly what was entered, whatever the others held.
    Areas before{};
    before.fill(7);
    EXPECT_EQ(convertArea(before, SqMetres, 0.3)[SqMetres], 0.3);
}

// Every row of both tables converts back: a value entered in one unit, read
// in another and entered there gives the first value again.
TEST(Calculators, EveryRowRoundTrips)
{
    for (int from = 0; from < kLengthUnits; ++from)
        for (int to = 0; to < kLengthUnits; ++to) {
            SCOPED_TRACE(::testing::Message() << "length " << from << " -> " << to);
            const double there = convertLength({}, Length(from), 12.345)[to];
            EXPECT_NEAR(convertLength({}, Length(to), there)[from], 12.345, 1e-12);
        }
    for (int from = 0; from < kAreaUnits; ++from)
        for (int to = 0; to < kAreaUnits; ++to) {
            SCOPED_TRACE(::testing::Message() << "area " << from << " -> " << to);
            const double there = convertArea({}, Area(from), 12.345)[to];
            EXPECT_NEAR(convertArea({}, Area(to), there)[from], 12.345, 1e-12);
        }
}
