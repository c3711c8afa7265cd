#pragma once
// "Current File Balance & Details": a file brought from the previous trust
// account system, its main client and the balance it holds.
#include "engine/opening_balances.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

class TDlg_FileAndBalance : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_FileAndBalance(QWidget* parent = nullptr);

    QLineEdit *edt_Surname, *edt_GivenNames, *edt_Title, *edt_MailingName, *edt_Salutation, *edt_Address1,
        *edt_Address2, *edt_Suburb, *edt_State, *edt_Postcode, *edt_Country;
    QPushButton* btn_LinkClient;
    QCheckBox* AutoFileNumber;
    QLineEdit* edt_FileNumber;
    QLineEdit* edt_Description;
    ui::MoneyEdit* ced_ReceiptAmount;
    QLineEdit *edt_Workphone, *edt_HomePhone, *edt_Fax, *edt_Mobile, *edt_Email;
    QPushButton* btn_Save;
    QPushButton* btn_Cancel;

    void setDetails(const FileAndBalance& d);
    FileAndBalance details() const;
    // An existing file: its number cannot change.
    void lockNumbering();

    // Save: a balance below zero is refused and the dialog stays open.
    void btn_SaveClick();
    void AutoFileNumberClick();
    void edt_TitleExit();
    // Leaving a changed, non-blank suburb looks its postcode up.
    void edt_SuburbExit();
    // The chosen client's name and address copied into the edits (a new
    // client row is made from them; the chosen one is not linked).
    void btn_LinkClientClick();
    // The client picker; tests replace it. Returns the chosen client's
    // number, empty when none was chosen.
    std::function<QString()> pickClient;
    db::ConnectionPtr conn;

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    bool m_suburbChanged = false;
};

} // namespace qm::trust
