/*
 * Sets up the shared unit calculator with seven area fields. Its conversion function rebuilds
 * every field from the one just edited, using calc::convertArea.
 */
#include "office/area_calculator.h"

#include "engine/calculators.h"

#include <algorithm>

namespace qm {

TDlg_AreaCalculator::TDlg_AreaCalculator(QWidget* parent)
    : TDlg_UnitCalculator(QStringLiteral("Dlg_AreaCalculator"), QStringLiteral("Area Calculator"),
                          {{"ced_Feet", "Feet", true},
                           {"ced_Yards", "Yards", true},
                           {"ced_Metres", "Metres", true},
                           {"ced_Acres", "Acres"},
                           {"ced_Hectares", "Hectares"},
                           {"ced_Miles", "Miles", true},
                           {"ced_Kilometres", "Kilometres", true}},
                          [](std::vector<double> values, int edited) {
                              // v starts zeroed, and copy_n takes the first kAreaUnits values, so
                              // values must hold at least that many. Each field's position is cast
                              // to calc::Area, so the field list's order is read as that
                              // enumeration's order.
                              calc::Areas v{};
                              std::copy_n(values.begin(), calc::kAreaUnits, v.begin());
                              v = calc::convertArea(v, static_cast<calc::Area>(edited), v[edited]);
                              return std::vector<double>(v.begin(), v.end());
                          },
                          parent)
{
}

} // namespace qm
