// The money field: what it reads from what is typed, how it shows an
// amount, and that it holds whole cents only.
#include "platform/ui/money_edit.h"
#include "support/key_input.h"

#include <QApplication>
#include <QFocusEvent>

#include <gtest/gtest.h>

using qm::ui::MoneyEdit;

TEST(MoneyEdit, ReadsPlainAndMoneyTexts)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"", 0.0},          {"  ", 0.0},        {"-", 0.0},           {"1250.5", 1250.5}, {"$1,250.50", 1250.5},
        {"-$50.00", -50.0}, {"- 50", -50.0},    {".5", 0.5},          {"abc", std::nullopt},
        {"1.2.3", std::nullopt}, {"5-", std::nullopt}, {"1e5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoneyEdit::parse(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(MoneyEdit, ShowsTheMoneyFormWhenLeftAndHoldsWholeCents)
{
    MoneyEdit edit;
    edit.setText("-1234.5");
    EXPECT_EQ(edit.displayedAmount(), "-$1,234.50");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), "-$1,234.50");
    EXPECT_DOUBLE_EQ(edit.value(), -1234.5);

    // Money is whole cents: a third decimal cannot be typed, and an amount
    // given with more is held as the cents it shows.
    edit.clear();
    qm::test::typeText(&edit, "1234.565");
    EXPECT_EQ(edit.text(), "1234.56");
    EXPECT_DOUBLE_EQ(edit.value(), 1234.56);
    edit.setValue(1234.565);
    EXPECT_EQ(edit.text(), "$1,234.57");
    EXPECT_DOUBLE_EQ(edit.value(), 1234.57);
    edit.setText("100.004");
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), "$100.00");
    EXPECT_DOUBLE_EQ(edit.value(), 100.0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.text(), "100"); // typed again as a plain number
    edit.setText("7");
    EXPECT_DOUBLE_EQ(edit.value(), 7.0);

    edit.clear();
    EXPECT_DOUBLE_EQ(edit.value(), 0.0);
    EXPECT_TRUE(edit.hasValidValue());
}
