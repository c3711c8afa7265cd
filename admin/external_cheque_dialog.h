#pragma once
// "Un-Presented Cheque": one cheque drawn in the previous trust account
// system that the bank has not presented yet.
#include "engine/opening_balances.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

class TDlg_ExternalCheque : public QDialog {
    Q_OBJECT
public:
    // `editedRef`: the number of the cheque being edited (it is no clash
    // with itself); empty for a new cheque.
    TDlg_ExternalCheque(db::ConnectionPtr conn, const QString& editedRef = {}, QWidget* parent = nullptr);

    QLineEdit* dbed_ChequeNo;
    QDateEdit* dted_ChequeDate;
    ui::MoneyEdit* ced_ChequeAmount;
    QLineEdit* dbed_ChequePayee;
    QLineEdit* dbed_ChequeDescr;
    QPushButton* btn_ChequeSave;
    QPushButton* btn_Cancel;

    void setCheque(const UnpresentedCheque& c);
    UnpresentedCheque cheque() const;

    // Enter in the number, and leaving it: the number as stored, or the
    // numeric warning with the field emptied; on leaving also the clash
    // warning. False when the focus goes back to the field.
    bool dbed_ChequeNoExit(bool leaving = true);
    void btn_ChequeSaveClick();

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    db::ConnectionPtr m_conn;
    QString m_editedRef;
};

} // namespace qm::trust
