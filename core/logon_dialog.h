#pragma once
// "User Logon": gathers a user's name and password, or the new password,
// and shows what the engine's logon and password change decided.
#include "platform/db/firebird.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class TDlg_Logon : public QDialog {
    Q_OBJECT
public:
    // `tx` is the program's explicit transaction; the dialog refreshes,
    // commits or rolls it back as each step needs.
    TDlg_Logon(db::Transaction& tx, const QString& lastUser, QWidget* parent = nullptr);

    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QLineEdit* edNewPassword;
    QCheckBox* CheckBox1;
    QPushButton* btn_OK;
    QPushButton* btn_Exit;
    QLineEdit* edResult;
    QLabel* lblUserName;
    QLabel* lblPassword;

    // Enter in the password field; the OK button does the same and then
    // closes the dialog when the logon is done.
    void performLogon(bool fromOkButton = false);
    bool done() const { return m_done; }
    bool inChangeMode() const { return m_changeMode; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void verify();
    void changePassword();
    db::Transaction& m_tx;
    bool m_done = false;
    bool m_changeMode = false;
    int m_userCount = 0;
};

} // namespace qm
