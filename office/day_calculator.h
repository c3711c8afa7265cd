#pragma once
// "Day Calculator": the days between two dates, counted with and without the
// start date, recalculated on every change of either date.
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace qm {

class TDlg_DayCalculator : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_DayCalculator(QWidget* parent = nullptr);

    QDateEdit* dte_Start;
    QDateEdit* dte_End;
    QLabel* Label4; // inclusive of the start date
    QLabel* Label6; // exclusive of the start date
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The empty date: the edit shows the blank mask "  /  /    ".
    static void clearDate(QDateEdit* edit);

private:
    void recalculate();
};

} // namespace qm
