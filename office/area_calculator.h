#pragma once
// "Area Calculator": seven units, each converted into the others when the
// focus leaves it.
#include "office/unit_calculator.h"

namespace qm {

class TDlg_AreaCalculator : public TDlg_UnitCalculator {
    Q_OBJECT
public:
    explicit TDlg_AreaCalculator(QWidget* parent = nullptr);
};

} // namespace qm
