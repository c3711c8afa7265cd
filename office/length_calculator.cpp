/*
 * Sets up the shared unit calculator with eleven length boxes and a conversion callback that
 * recomputes every box from the one just edited.
 */
#include "office/length_calculator.h"

#include "engine/calculators.h"

#include <algorithm>

namespace qm {

TDlg_LengthCalculator::TDlg_LengthCalculator(QWidget* parent)
    : TDlg_UnitCalculator(QStringLiteral("Dlg_LengthCalculator"), QStringLiteral("Length Calculator"),
                          {{"ced_Millimetres", "Millimetres"},
                           {"ced_Centimetres", "Centimetres"},
                           {"ced_Inches", "Inches"},
                           {"ced_Feet", "Feet"},
                           {"ced_Yards", "Yards"},
                           {"ced_Metres", "Metres"},
                           {"ced_Miles", "Miles"},
                           {"ced_Rods", "Rods"},
                           {"ced_Chains", "Chains"},
                           {"ced_Links", "Links"},
                           {"ced_Kilometres", "Kilometres"}},
                          [](std::vector<double> values, int edited) {
                              // The callback gets the values of all boxes and the index of the
                              // edited one; copy_n reads kLengthUnits values, so the list must
                              // hold at least that many.
                              calc::Lengths v{};
                              std::copy_n(values.begin(), calc::kLengthUnits, v.begin());
                              // The edited index is cast to calc::Length, so the order of the
                              // boxes above must match that enum's order.
                              v = calc::convertLength(v, static_cast<calc::Length>(edited), v[edited]);
                              return std::vector<double>(v.begin(), v.end());
                          },
                          parent)
{
}

} // namespace qm
