#pragma once
// The splash window shown while the main window opens the database.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace qm {

class TDlg_SplashScreen : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_SplashScreen(QWidget* parent = nullptr);
    QProgressBar* ProgressBar;
    QLabel* klVersionText;
    QLabel* lbVerNum;
    QLabel* picture;
    void setGauge(int position);
};

} // namespace qm
