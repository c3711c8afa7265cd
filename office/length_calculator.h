#pragma once
// "Length Calculator": eleven units, each converted into the others when the
// focus leaves it.
#include "office/unit_calculator.h"

namespace qm {

class TDlg_LengthCalculator : public TDlg_UnitCalculator {
    Q_OBJECT
public:
    explicit TDlg_LengthCalculator(QWidget* parent = nullptr);
};

} // namespace qm
