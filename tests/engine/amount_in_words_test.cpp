// The amount in words and the cheque's figure boxes.
#include "engine/amount_in_words.h"
#include "engine/cheque_digit_words.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qm::trust;

TEST(AmountInWords, Table)
{
    // In these cases "and" comes before a tens word of twenty or more, never before units or ten
    // (105, 110, 101000). Whole dollars end in "only". Zero dollars gives no number word, as in
    // "fifty cents" and "dollars only".
    const struct {
        double amount;
        const char* words;
    } cases[] = {
        {105, "one hundred five dollars only"},
        {110, "one hundred ten dollars only"},
        {120, "one hundred and twenty dollars only"},
        {125, "one hundred and twenty five dollars only"},
        {35, "thirty five dollars only"},
        {100, "one hundred dollars only"},
        {1020, "one thousand and twenty dollars only"},
        {101000, "one hundred one thousand dollars only"},
        {1000000, "one million dollars only"},
        {1000025, "one million and twenty five dollars only"},
        {2345.6, "two thousand three hundred and forty five dollars and sixty cents"},
        {20.10, "twenty dollars and ten cents"},
        {0.50, "fifty cents"},
        {0.05, "five cents"},
        {0.01, "one cents"},
        {0.29, "twenty nine cents"},
        {12.3456, "twelve dollars and thirty four cents"},  // cut, not rounded
        {0.999, "ninety nine cents"},
        {0, "dollars only"},
        {9999999.99, "nine million nine hundred and ninety nine thousand nine hundred and ninety nine dollars and ninety nine cents"},
        {2000000012.07, "two billion twelve dollars and seven cents"},
        {1234000000000.0, "one thousand two hundred and thirty four billion dollars only"},
        // Beyond the old behaviour: a negative amount has words, a tiny one is zero.
        {-125.5, "minus one hundred and twenty five dollars and fifty cents"},
        {-0.01, "minus one cents"},
        {1e-20, "dollars only"},
        {-1e-20, "dollars only"},
        {4.9e-7, "dollars only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.amount).toStdString(), c.words) << c.amount;
}

TEST(AmountInWords, SplitsDollarsAndCentsWithoutRounding)
{
    const struct {
        double amount;
        bool negative;
        qint64 dollars;
        int cents;
    } cases[] = {
        {2345.6, false, 2345, 60}, {12.3456, false, 12, 34}, {0.05, false, 0, 5},      {1e-20, false, 0, 0},
        {-7.5, true, 7, 50},       {1e15, false, 1000000000000000LL, 0},               {0.1 + 0.2, false, 0, 30},
        {9999999.99, false, 9999999, 99},
    };
    for (const auto& c : cases) {
        const AmountParts p = splitAmount(c.amount);
        EXPECT_EQ(p.negative, c.negative) << c.amount;
        EXPECT_EQ(p.dollars, c.dollars) << c.amount;
        EXPECT_EQ(p.cents, c.cents) << c.amount;
    }
}

// The documents pass whole cents: the same words and split as the amount's double.
TEST(AmountInWords, WholeCentsAsTheirDouble)
{
    const struct {
        qint64 cents;
        const char* words;
    } cases[] = {
        {12500, "one hundred and twenty five dollars only"},
        {234560, "two thousand three hundred and forty five dollars and sixty cents"},
        {5, "five cents"},
        {0, "dollars only"},
        {-12550, "minus one hundred and twenty five dollars and fifty cents"},
        {999999999, "nine million nine hundred and ninety nine thousand nine hundred and ninety nine dollars and ninety nine cents"},
        {123400000000000, "one thousand two hundred and thirty four billion dollars only"},
    };
    for (const auto& c : cases) {
        // Money::cents(12500) is 125.00. The Money path must agree with the double path both in
        // words and in the sign, dollars and cents of the split.
        const qm::Money m = qm::Money::cents(c.cents);
        EXPECT_EQ(AmountInWords(m).toStdString(), c.words) << c.cents;
        EXPECT_EQ(AmountInWords(m), AmountInWords(m.toDouble())) << c.cents;
        const AmountParts p = splitAmount(m), q = splitAmount(m.toDouble());
        EXPECT_EQ(std::tie(p.negative, p.dollars, p.cents), std::tie(q.negative, q.dollars, q.cents)) << c.cents;
    }
}

TEST(AmountInWords, BreakAtABlankWithinTheWidth)
{
    // The first part is 79 characters and ends just before the blank at index 79. Adding "
    // dollars" would pass 80, so the break is there and the blank is dropped from both parts.
    const QString words = AmountInWords(9999999.99);
    auto [first, rest] = splitWordsAt(words, 80);
    EXPECT_EQ(first, QStringLiteral("nine million nine hundred and ninety nine thousand nine hundred and ninety nine"));
    EXPECT_EQ(rest, QStringLiteral("dollars and ninety nine cents"));
    std::tie(first, rest) = splitWordsAt(QStringLiteral("fifty cents"), 80);
    // Words that fit the width come back whole, with an empty rest.
    EXPECT_EQ(first, QStringLiteral("fifty cents"));
    EXPECT_TRUE(rest.isEmpty());
}

TEST(ChequeDigitWords, Boxes)
{
    // Seven digit boxes, filled from the right, with "*****" in unused leading boxes and the cents
    // in the eighth. Zero dollars fills all seven with stars.
    const struct {
        qint64 dollars;
        int cents;
        ChequeDigits boxes;
    } cases[] = {
        {1234, 5, {"*****", "*****", "*****", "ONE", "TWO", "THREE", "FOUR", " 5"}},
        {10000, 0, {"*****", "*****", "ONE", "ZERO", "ZERO", "ZERO", "ZERO", "00"}},
        {0, 99, {"*****", "*****", "*****", "*****", "*****", "*****", "*****", "99"}},
        {9999999, 99, {"NINE", "NINE", "NINE", "NINE", "NINE", "NINE", "NINE", "99"}},
        {1000001, 10, {"ONE", "ZERO", "ZERO", "ZERO", "ZERO", "ZERO", "ONE", "10"}},
    };
    for (const auto& c : cases) {
        const auto got = ChequeDigitWords(c.dollars, c.cents);
        ASSERT_TRUE(got.has_value()) << c.dollars;
        EXPECT_EQ(*got, c.boxes) << c.dollars;
    }
    // Amounts the boxes cannot hold are refused.
    EXPECT_FALSE(ChequeDigitWords(10000000, 0).has_value());
    EXPECT_FALSE(ChequeDigitWords(123456789, 0).has_value());
    EXPECT_FALSE(ChequeDigitWords(-1, 0).has_value());
}
