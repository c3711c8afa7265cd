// The calculator windows driven through their edits: each value left
// converts into the others, the kept values stay whole while only five
// decimals show, and the day calculator follows both dates.
#include "office/area_calculator.h"
#include "office/day_calculator.h"
#include "office/length_calculator.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Types into the edit and leaves it, as the user does with the Tab key.
void enter(TCalcEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    e->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}
void leaveUntouched(TCalcEdit* e)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

TCalcEdit* edit(QDialog& d, const char* name)
{
    auto* e = d.findChild<TCalcEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

} // namespace

TEST(CalculatorWindows, LengthFieldsConvertAndKeepTheirFullValue)
{
    TDlg_LengthCalculator d;
    EXPECT_EQ(d.windowTitle(), "Length Calculator");
    const struct {
        const char* edited;
        const char* typed;
        const char* field;
        const char* shown;
    } cases[] = {
        {"ced_Chains", "1", "ced_Feet", "66.00000"},
        {"ced_Chains", "1", "ced_Rods", "4.00000"},
        {"ced_Chains", "1", "ced_Links", "100.00000"},
        {"ced_Inches", "1", "ced_Centimetres", "2.54000"},
        {"ced_Miles", "1", "ced_Yards", "1,760.00000"},
        {"ced_Miles", "1", "ced_Metres", "1,609.34400"},
        {"ced_Kilometres", "-2", "ced_Metres", "-2,000.00000"},
        {"ced_Metres", "1,000", "ced_Kilometres", "1.00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edited) + " -> " + c.field);
        enter(edit(d, c.edited), c.typed);
        EXPECT_EQ(edit(d, c.field)->text(), c.shown);
    }
    // 1 inch, then Miles left untouched: miles shows 0.00002 but converts
    // from its whole value, so inches stays 1.
    enter(edit(d, "ced_Inches"), "1");
    EXPECT_EQ(edit(d, "ced_Miles")->text(), "0.00002");
    leaveUntouched(edit(d, "ced_Miles"));
    EXPECT_EQ(edit(d, "ced_Inches")->text(), "1.00000");
    EXPECT_EQ(edit(d, "ced_Millimetres")->text(), "25.40000");
    // Calculate moves the focus out of the edited field, which converts.
    d.show();
    QApplication::setActiveWindow(&d);
    auto* feet = edit(d, "ced_Feet");
    feet->setFocus();
    feet->setText("3");
    d.CalculateBtn->click();
    EXPECT_EQ(edit(d, "ced_Yards")->text(), "1.00000");
    EXPECT_EQ(feet->text(), "3.00000");
    d.ExitBtn->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(CalculatorWindows, AreaFieldsConvert)
{
    TDlg_AreaCalculator d;
    EXPECT_EQ(d.windowTitle(), "Area Calculator");
    enter(edit(d, "ced_Acres"), "1");
    EXPECT_EQ(edit(d, "ced_Feet")->text(), "43,560.00000");
    EXPECT_EQ(edit(d, "ced_Metres")->text().left(7), "4,046.8");
    enter(edit(d, "ced_Miles"), "1");
    EXPECT_EQ(edit(d, "ced_Miles")->text(), "1.00000");
    EXPECT_EQ(edit(d, "ced_Acres")->text(), "640.00000");
    // Hectares shows five decimals of a longer value; leaving it untouched
    // keeps the square miles at exactly 1.
    leaveUntouched(edit(d, "ced_Hectares"));
    EXPECT_EQ(edit(d, "ced_Miles")->text(), "1.00000");
    // 10,000 square metres are one hectare exactly.
    enter(edit(d, "ced_Metres"), "10000");
    EXPECT_EQ(edit(d, "ced_Hectares")->text(), "1.00000");
    EXPECT_EQ(edit(d, "ced_Feet")->text(), "107,639.10417");
    EXPECT_EQ(edit(d, "ced_Kilometres")->text(), "0.01000");
}

TEST(CalculatorWindows, DayCalculatorCountsBetweenTheDates)
{
    TDlg_DayCalculator d;
    EXPECT_EQ(d.windowTitle(), "Day Calculator");
    const struct {
        QDate start, end;
        const char* inclusive;
        const char* exclusive;
    } cases[] = {
        {{2024, 3, 1}, {2024, 3, 1}, "1 days", "0 days"},
        {{2024, 2, 28}, {2024, 3, 1}, "3 days", "2 days"},
        {{2024, 3, 1}, {2024, 2, 28}, "-1 days", "-2 days"},
    };
    for (const auto& c : cases) {
        d.dte_Start->setDate(c.start);
        d.dte_End->setDate(c.end);
        EXPECT_EQ(d.Label4->text(), c.inclusive);
        EXPECT_EQ(d.Label6->text(), c.exclusive);
    }
    // An empty date shows the blank mask and no result.
    for (QDateEdit* empty : {d.dte_Start, d.dte_End}) {
        TDlg_DayCalculator::clearDate(empty);
        EXPECT_EQ(empty->text(), "  /  /    ");
        EXPECT_EQ(d.Label4->text(), "");
        EXPECT_EQ(d.Label6->text(), "");
        empty->setDate(QDate(2024, 3, 1));
        EXPECT_FALSE(d.Label4->text().isEmpty());
    }
    d.OKBtn->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}
