/*
 * Pins Money's parsing of typed amounts into whole cents and its arithmetic: a table gives each
 * typed string's cent value, or no value where parsing must refuse, and a second test fixes how
 * doubles round and that sums and comparisons stay in exact cents.
 */
#include "engine/money.h"

#include <gtest/gtest.h>

using qm::Money;

TEST(MoneyValue, ParsesWhatIsTypedAndRefusesAThirdDecimal)
{
    const struct {
        const char* typed;
        std::optional<qint64> cents;
    } cases[] = {
        {"0", 0},          {"12", 1200},        {"12.5", 1250},        {"12.50", 1250},
        {".05", 5},        {"1,234.56", 123456}, {"-$1,234.56", -123456}, {"$-3", -300},
        {" 7.10 ", 710},   {"1234.565", {}},     {"1,23.00", {}},        {"12a", {}},
        {"", {}},          {"-", {}},            {"--5", {}},            {"1.2.3", {}},
    };
    for (const auto& c : cases) {
        const auto got = Money::parse(QString::fromLatin1(c.typed));
        ASSERT_EQ(got.has_value(), c.cents.has_value()) << c.typed;
        if (got) {
            EXPECT_EQ(got->inCents(), *c.cents) << c.typed;
        }
    }
}

TEST(MoneyValue, DoublesMeetTheOneRoundingRuleAndSumsStayExact)
{
    // 1.005 gives 101 though its double lies just below 1.005, and -0.125 gives -13, a half taken
    // away from zero.
    EXPECT_EQ(Money::fromDouble(1.005).inCents(), 101);
    EXPECT_EQ(Money::fromDouble(-0.125).inCents(), -13);
    EXPECT_EQ(Money::fromVariant(QVariant()).inCents(), 0);
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += Money::fromDouble(0.1);
    EXPECT_EQ(sum, Money::cents(100));
    EXPECT_EQ((Money::cents(5) - Money::cents(7)).format(), QStringLiteral("-$0.02"));
    EXPECT_LT(Money::cents(-1), Money());
}
