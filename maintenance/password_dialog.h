#pragma once
// The password prompt that guards the maintenance program's dangerous
// commands. The entry is masked and read once by the caller.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qm::maint {

class TDlg_Password : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_Password(QWidget* parent = nullptr);
    QString password() const;

    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

} // namespace qm::maint
