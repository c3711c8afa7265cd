// Display pictures of money and rates.
#include "platform/text/format_float.h"

#include <gtest/gtest.h>

using qm::text::formatFloat;

namespace {
// One row of the table: a display picture, the value passed to formatFloat and the exact text
// expected.
struct Case {
    const char* picture;
    double value;
    const char* expected;
};
} // namespace

TEST(FormatFloat, PicturesOfMoneyRatesAndSections)
{
    // Sections after a semicolon serve negatives and zero: -0.004 rounds to 0.00, takes the third
    // section and gives Nil. 999.995 rounds up into a new thousands group: $1,000.00.
    const Case cases[] = {
        {"$#####,0.00", 1234.5, "$1,234.50"},
        {"$#####,0.00", -1234.5, "-$1,234.50"},
        {"$#####,0.00", 0.0, "$0.00"},
        {"$#####,0.00", 0.5, "$0.50"},
        {"$#####,0.00", 1234567.891, "$1,234,567.89"},
        {"$#####,0.00", 123.0, "$123.00"},
        // Money rounding: half away from zero after 15 significant digits.
        {"$#####,0.00", 1.005, "$1.01"},
        {"$#####,0.00", 0.125, "$0.13"},
        {"$#####,0.00", -0.125, "-$0.13"},
        {"$#####,0.00", 999.995, "$1,000.00"},
        // A value that rounds to zero shows no sign.
        {"$#####,0.00", -0.001, "$0.00"},
        {"#####,0.0000", 5.25, "5.2500"},
        {"#####,0.0000", 12345.67891, "12,345.6789"},
        {"#####,0.0000", 0.00005, "0.0001"},
        {"0.00", 1234.5, "1234.50"},
        {"#.##", 0.5, ".5"},
        {"#.##", 1.0, "1"},
        {"000", 7.0, "007"},
        {"0.00;(0.00)", -3.0, "(3.00)"},
        {"0.00;(0.00);Nil", 0.0, "Nil"},
        {"0.00;(0.00);Nil", -0.004, "Nil"},
        {"0.00' kg'", 1.5, "1.50 kg"},
        {"##-##", 1234.0, "12-34"},
    };
    // A failing row prints its picture and value, so the case can be found without counting rows.
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture << " of " << c.value;
}
