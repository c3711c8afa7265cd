#pragma once
// TDlg_HoldAccList, "Holding Account List": the modal picker of holding
// accounts (HLDACC) with the columns "Account" and "Short Name". The caller
// creates it, shows it modally (through the Prompter) and frees it, then
// reads globals::SelectedNumber: the chosen ACCOUNTNUMBER as stored, or
// empty when nothing was chosen ("Exit", Escape, an empty list).
#include "platform/ui/data_grid.h"

#include <QDialog>

class QPushButton;

namespace qm::trust {

class TDlg_HoldAccList : public QDialog {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected; lists the holding accounts
    // as committed now (dm->tbl_HoldingAcc, read again).
    explicit TDlg_HoldAccList(QWidget* parent = nullptr);

    ui::DataGrid* dbgrd_HoldAcc = nullptr;
    ui::DataSetModel* gridModel = nullptr;
    QPushButton* btn_SearchOk = nullptr;   // "OK"
    QPushButton* btn_SearchExit = nullptr; // "Exit"

    // OK, a double-click and Enter in the grid: the focused account.
    void btn_SearchOkClick();
    // "Exit": nothing chosen.
    void btn_SearchExitClick();
    void reject() override; // Escape: as "Exit"
};

} // namespace qm::trust
