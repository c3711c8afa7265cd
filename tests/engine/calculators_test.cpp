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

TEST(Calculators, AreaChains)
{
    const struct {
        Area edited;
        double value;
        Area unit;
        double expected;
        double tolerance;
    } cases[] = {
        {Acres, 1, SqFeet, 43560, 1e-9},
        {Acres, 1, SqMetres, 4046.86, 0.01},
        {Acres, 1, Acres, 1, 0},
        {SqMiles, 1, SqMiles, 1, 0},
        {SqMiles, 1, Acres, 640, 1e-6},
        {SqYards, 1, SqFeet, 9, 0},
        {SqMetres, 1, SqYards, 1.1959, 1e-12},
        {SqMetres, 1, SqKilometres, 1e-6, 1e-18},
        {SqKilometres, 1, SqMetres, 1000000, 0},
        {SqKilometres, 1, Hectares, 100, 1e-6},
        {Hectares, 1, SqFeet, 107639.1041, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "edited " << c.edited << " unit " << c.unit);
        EXPECT_NEAR(convertArea({}, c.edited, c.value)[c.unit], c.expected, c.tolerance);
    }
}
