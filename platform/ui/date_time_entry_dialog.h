#pragma once
// "Date Time Entry": a date and a time with OK and Cancel. Callers set the
// caption, the date (or clear it) and the time, show it modally and read
// date() and time() after OK. OK with no date is refused: the dialog says so
// and stays open.
#include <QDate>
#include <QDialog>
#include <QTime>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace qm::ui {

class TDlg_DateTimeEntry : public QDialog {
    Q_OBJECT
public:
    // The date is today's (by the program's clock), the time now.
    explicit TDlg_DateTimeEntry(QWidget* parent = nullptr);

    QLabel* Label1;         // "Date:"
    QDateEdit* dte_TranDate;
    QLabel* Label2;         // "Time"
    QTimeEdit* tme_TranTime;
    QPushButton* BitBtn1;   // OK
    QPushButton* BitBtn2;   // Cancel

    // A null date clears the date box.
    void setDate(const QDate& date);
    QDate date() const; // null when cleared
    void setTime(const QTime& time);
    QTime time() const;
    QDateTime dateTime() const; // null when the date is cleared

    static const QString kNoDateText;

    void accept() override;
};

} // namespace qm::ui
