#pragma once
// The system information window of the general support tab: this
// workstation's facts in a read-only list that the user can copy for a
// support call.
#include <QDialog>

class QTableWidget;

namespace qm::maint {

class Tfrm_SysInfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_SysInfo(QWidget* parent = nullptr);
    QTableWidget* grid = nullptr;
};

} // namespace qm::maint
