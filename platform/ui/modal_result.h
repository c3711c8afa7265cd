#pragma once
// Result codes of the program's modal dialogs beyond QDialog's own two.
// exec() and result() return one of these; Accepted and Rejected keep their
// QDialog values so that plain accept()/reject() still mean OK and Cancel.
#include <QDialog>

namespace qm::ui {

enum ModalResult : int {
    mrCancel = QDialog::Rejected, // 0
    mrOk = QDialog::Accepted,     // 1
    mrYes = 2,
    mrNo = 3,
    mrAbort = 4,
    mrRetry = 5,
    mrIgnore = 6,
};

} // namespace qm::ui
