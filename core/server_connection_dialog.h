#pragma once
// "Server Connection Error": shown while the office database cannot be reached.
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
    QPushButton* btn_Retry;
    QPushButton* btn_Cancel;
    QPushButton* btn_Help;
};

} // namespace qm
