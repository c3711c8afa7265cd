// The short date, the old date codes and the end-of-day bound.
#include "platform/text/dates.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets the test framework print failing QString values as quoted text rather than as raw bytes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace qm::text;

TEST(Dates, OldDateCodes)
{
    // Day 5 and month 3 differ, so each case shows whether a code was read as a day or as a month.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const struct {
        QString codes, qt, text;
    } cases[] = {
        {"ddddd", "dd/MM/yyyy", "05/03/2024"},
        {"dd-mm-yyyy", "dd-MM-yyyy", "05-03-2024"},
        {"hh:nn:ss", "hh:mm:ss", "14:07:09"},
        {"hh:mm:ss", "hh:mm:ss", "14:07:09"},
        {"ddddd hh:mm:ss", "dd/MM/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
        {"mm/dd/yyyy hh:mm", "MM/dd/yyyy hh:mm", "03/05/2024 14:07"},
        {"d/m/yy", "d/M/yy", "5/3/24"},
        {"yyyymmdd", "yyyyMMdd", "20240305"},
        {"dddd, d mmmm yyyy", "dddd, d MMMM yyyy", "Tuesday, 5 March 2024"},
        {"ddd mmm", "ddd MMM", "Tue Mar"},
        {"h:mm am/pm", "h:mm ap", "2:07 pm"},
        {"hh:mm AM/PM", "hh:mm AP", "02:07 PM"},
        {"hh'h'mm", "hh'h'mm", "14h07"},
        {"\"Date:\" ddddd", "'Date: 'dd/MM/yyyy", "Date: 05/03/2024"},
        {"\"It's\" dd", "'It''s 'dd", "It's 05"},
        {"'It''s' dd", "'Its 'dd", "Its 05"}, // two quoted texts, as the old code read them
        {"c", "dd/MM/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
        {"tt", "hh:mm:ss", "14:07:09"},
    };
    for (const auto& c : cases) {
        // The old codes are streamed after the check, so a failure names the case it came from.
        EXPECT_EQ(qtDateFormat(c.codes), c.qt) << c.codes.toStdString();
        // Old "mm" reads as a month in a date but as minutes after "hh"; "nn" is minutes too, and
        // "c" and "tt" expand to whole date and time patterns.
        EXPECT_EQ(FormatDateTime(c.codes, when), c.text) << c.codes.toStdString();
    }
}

TEST(Dates, ShortDateIsASetting)
{
    const QDate d(2024, 3, 5);
    EXPECT_EQ(shortDateFormat(), "dd/MM/yyyy");
    EXPECT_EQ(formatShortDate(d), "05/03/2024");
    // The setting governs formatShortDate and also the old "ddddd" code, so both follow it.
    setShortDateFormat("yyyy-MM-dd");
    EXPECT_EQ(formatShortDate(d), "2024-03-05");
    EXPECT_EQ(FormatDateTime("ddddd", QDateTime(d, QTime(1, 2))), "2024-03-05");
    // An empty setting brings back the default dd/MM/yyyy.
    setShortDateFormat({});
    EXPECT_EQ(formatShortDate(d), "05/03/2024");
}

// The cases cross a leap day, a non-leap end of February and a year end.
TEST(Dates, EndOfDayIsTheNextMidnight)
{
    const struct {
        QDate day;
        QDateTime bound;
    } cases[] = {
        {QDate(2024, 2, 28), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {QDate(2023, 2, 28), QDateTime(QDate(2023, 3, 1), QTime(0, 0))},
        {QDate(2024, 12, 31), QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endOfDayBound(c.day), c.bound);
        // The bound is exclusive: the last millisecond of the day still falls before it.
        EXPECT_LT(QDateTime(c.day, QTime(23, 59, 59, 999)), endOfDayBound(c.day));
        // The bound equals the start of the following day.
        EXPECT_EQ(startOfDay(c.day.addDays(1)), endOfDayBound(c.day));
    }
}
