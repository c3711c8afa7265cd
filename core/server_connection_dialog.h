#pragma once
// "Server Connection Error": shown while the office database cannot be reached.
// When the server refused the login, it asks for the server's user name and
// password too (kept in the protected settings file, never in QUILLMAR.INI).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class TDlg_ServerConnection : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ServerConnection(QWidget* parent = nullptr);
    QPlainTextEdit* memo_ErrorMessage;
    QLineEdit* edt_ServerAlias;
    QLineEdit* edt_Server;
    QLineEdit* edt_ServerPath;
    QComboBox* cbo_ServerProtocol;
    // The server's login, shown when the server refused the one stored.
    QLineEdit* edt_User;
    QLineEdit* edt_Password;
    void askForLogin(const QString& user);
    bool asksForLogin() const;
    QPushButton* btn_Retry;
    QPushButton* btn_Cancel;
    QPushButton* btn_Help;

private:
    QWidget* m_login;
};

} // namespace qm
