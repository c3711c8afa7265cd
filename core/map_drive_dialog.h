#pragma once
// "Map to a network drive": asks for the login that connects the site's drive.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class TDlg_MapDrive : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_MapDrive(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QPushButton* Button2;
};

} // namespace qm
