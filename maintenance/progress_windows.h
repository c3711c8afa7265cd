#pragma once
// The progress windows of the archive commands and of the download.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm::maint {

// "Archive Progress": files checked and archived so far, and a button that
// asks the run to stop after the file it is on.
class TDlg_ArchiveProgress : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ArchiveProgress(QWidget* parent = nullptr);
    QProgressBar* ProgressBar;
    QLabel* Label3; // records checked
    QLabel* Label4; // records archived
    QLabel* Label5; // hidden stop flag: "0", "1" once Stop was pressed
    QPushButton* BitBtn1;

    // Shows the counts (of `total`) and lets the window's events run;
    // false once Stop was pressed.
    bool step(int checked, int archived, int total);
    void reject() override {} // no way out but Stop
};

// "Progress Meter": the download's percentage.
class TDlg_ProgressMeter : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ProgressMeter(QWidget* parent = nullptr);
    QProgressBar* ProgressBar;
};

} // namespace qm::maint
