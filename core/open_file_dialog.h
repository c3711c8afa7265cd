#pragma once
// "Enter File Number to Open": the number of a file to open, proposed from
// SelectedNumber. "Open" stores the text as typed in SelectedNumber and
// closes with Accepted; the caller pads it ("%10s"). Cancel (and Escape or
// the close box) closes with Rejected and leaves SelectedNumber alone.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class TDlg_OpenFile : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_OpenFile(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* ed_FileNumber;
    QPushButton* btn_Ok;
    QPushButton* btn_Cancel;
    QPushButton* btn_Help;

    void btn_OkClick();
    void btn_HelpClick();

    static const QString kHelpTopic;
};

} // namespace qm
