/*
 * Checks the money helpers in three groups: toCents and RoundCents against one table of amounts,
 * Format against printf-style codes that include a money form (m) and a grouped number form (n),
 * and the padding and trimming of file, client and account numbers.
 */
#include "platform/text/format.h"
#include "platform/text/money.h"

#include <gtest/gtest.h>

using namespace qm::text;

// Expected values show half-cents rounding away from zero even where the double lies just below
// the half: 2.675 gives 268, -0.005 gives -1, and -0.001 gives 0, not a negative zero.
TEST(Money, RoundsHalfAwayFromZeroAfterFifteenDigits)
{
    const struct {
        double in;
        qint64 cents;
    } cases[] = {{0.125, 13},   {1.005, 101},  {2.675, 268},         {-0.001, 0},       {-0.005, -1},
                 {-2.675, -268}, {100.004, 10000}, {0.0, 0},         {1e-20, 0},        {0.1 + 0.2, 30},
                 {9999999.995, 1000000000}, {12.3456, 1235}, {-250.0, -25000}};
    for (const auto& c : cases) {
        EXPECT_EQ(toCents(c.in), c.cents) << c.in;
        // RoundCents must agree with toCents, so 12.3456 is 1235 cents and 12.35 as a double.
        EXPECT_DOUBLE_EQ(RoundCents(c.in), c.cents / 100.0) << c.in;
    }
}

TEST(Money, FormatCodes)
{
    const struct {
        QString fmt;
        QVariantList args;
        QString out;
    } cases[] = {
        {"%15.2f", {0.125}, "           0.13"},
        {"%15.2f", {1.005}, "           1.01"},
        {"%15.2f", {-0.001}, "           0.00"},
        {"%15.2m", {-1234.56}, "     -$1,234.56"},
        {"%-15.2m", {1234.5}, "$1,234.50      "},
        {"%12.2m", {1000000}, "$1,000,000.00"},
        {"%-15.2n", {-1234567.891}, "-1,234,567.89  "},
        {"%10s", {"12"}, "        12"},
        {"%10s", {"a much longer value"}, "a much longer value"},
        {"%10.10s", {"a much longer value"}, "a much lon"},
        {"%-30.30s", {"abc"}, "abc                           "},
        {"%6.6d", {124}, "000124"},
        {"Line: %3d   Col: %3d", {7, 12}, "Line:   7   Col:  12"},
        {"100%%", {}, "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.fmt, c.args), c.out) << c.fmt.toStdString();
}

// Numbers are right-aligned to ten characters ("12" gets eight spaces) and longer ones are kept
// whole; an account starting with H is only trimmed.
TEST(Money, FileAndAccountNumbers)
{
    EXPECT_EQ(fileNumber("12"), "        12");
    EXPECT_EQ(fileNumber(" 12 "), "        12");
    EXPECT_EQ(fileNumber("12345678901"), "12345678901");
    EXPECT_EQ(clientNumber(" 7 "), "         7");
    EXPECT_EQ(accountNumber("H1"), "H1");
    EXPECT_EQ(accountNumber(" H12 "), "H12");
    EXPECT_EQ(accountNumber("123"), "       123");
    EXPECT_TRUE(isHoldingAccount("H1"));
    EXPECT_FALSE(isHoldingAccount("         1"));
}
