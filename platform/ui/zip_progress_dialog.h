#pragma once
// "Compressing Quillmar": overall and per-file progress while an archive packs or unpacks.
#include <QDialog>

class QProgressBar;

namespace qm {

class TDlg_ZipProgress : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_ZipProgress(QWidget* parent = nullptr);
    QProgressBar* OverallProgress;
    QProgressBar* FileProgress;
};

} // namespace qm
