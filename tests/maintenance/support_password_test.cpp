// The support password of the day, on injected dates.
#include "maintenance/support_password.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace qm::maint;

// Over 400 consecutive days each password has three to five digits and no leading zero, and
// repeated calls on one day agree. More than 390 of them are distinct, and another secret gives
// another password on the first day.
TEST(SupportPassword, ThreeToFiveDigitsThatChangeWithTheDayAndTheSite)
{
    const QString secret = QStringLiteral("office-7f3a");
    QSet<QString> seen;
    const QDate start(2026, 1, 1);
    for (int i = 0; i < 400; ++i) {
        const QDate day = start.addDays(i);
        const QString p = supportPasswordOfTheDay(secret, day);
        ASSERT_GE(p.size(), 3) << p.toStdString();
        ASSERT_LE(p.size(), 5) << p.toStdString();
        ASSERT_NE(p.front(), QLatin1Char('0'));
        for (QChar ch : p)
            ASSERT_TRUE(ch.isDigit()) << p.toStdString();
        EXPECT_EQ(p, supportPasswordOfTheDay(secret, day)); // the same all day
        seen.insert(p);
    }
    EXPECT_GT(seen.size(), 390); // a day's password says next to nothing about another's
    EXPECT_NE(supportPasswordOfTheDay(secret, start), supportPasswordOfTheDay(QStringLiteral("other"), start));
}

// Only the exact string is accepted. Leading or trailing space, an empty entry and the next day's
// password are refused. With no secret there is no password, and an empty entry never matches.
TEST(SupportPassword, TypedExactly)
{
    const QString secret = QStringLiteral("office-7f3a");
    const QDate day(2026, 12, 13);
    const QString p = supportPasswordOfTheDay(secret, day);
    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {p, true},
        {QLatin1Char(' ') + p, false},
        {p + QLatin1Char(' '), false},
        {QString(), false},
        {supportPasswordOfTheDay(secret, day.addDays(1)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSupportPassword(c.typed, secret, day), c.accepted) << '"' << c.typed.toStdString() << '"';
    // Without a site secret there is no password to type.
    EXPECT_TRUE(supportPasswordOfTheDay(QString(), day).isEmpty());
    EXPECT_FALSE(isSupportPassword(QString(), QString(), day));
}
