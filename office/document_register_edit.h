#pragma once
// "Document Tracking - Register Update": the register row being added or
// edited. The dialog writes into the register's query as the user types;
// the register posts or cancels the row by the dialog's result (Cancel:
// mrCancel; "Save" and "Print Document Receipt": mrOk) and prints the
// receipt once the row is saved, so that it carries the register number.
#include "platform/seams/seams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm::db {
class DataSet;
class Transaction;
} // namespace qm::db
namespace qm::ui {
class DataBinding;
}

namespace qm::trust {

class Tfrm_DocRegEdit : public QDialog {
    Q_OBJECT
public:
    // `row`: the register's query in edit or insert; `lookups`: where the
    // document types and files are read; `user`: who ticks.
    Tfrm_DocRegEdit(db::DataSet& row, db::Transaction& lookups, const QString& user, const Clock& clock,
                    QWidget* parent = nullptr);
    ~Tfrm_DocRegEdit() override;

    QComboBox* dblcbo_Type;
    QLineEdit* dbed_DocRef;
    QLineEdit* dbed_FileNumber;
    QPushButton* btn_FileSearch;
    QLabel* lbl_ClientName;
    QLineEdit* dbed_ReceivedFrom;
    QLineEdit* dbed_RAddress1;
    QLineEdit* dbed_RAddress2;
    QLineEdit* dbed_RSuburb;
    QLineEdit* dbed_RState;
    QLineEdit* dbed_RPostcode;
    QCheckBox* dbchk_Received;
    QDateTimeEdit* dbed_DateReceived;
    QLineEdit* dbed_ReceivedBy;
    QLineEdit* dbed_RContact;
    QLineEdit* dbed_RPhone;
    QLineEdit* dbed_SentTo;
    QLineEdit* dbed_SAddress1;
    QLineEdit* dbed_SAddress2;
    QLineEdit* dbed_SSuburb;
    QLineEdit* dbed_SState;
    QLineEdit* dbed_SPostcode;
    QCheckBox* dbchk_Sent;
    QDateTimeEdit* dbed_DateSent;
    QLineEdit* dbed_SentBy;
    QLineEdit* dbed_SContact;
    QLineEdit* dbed_SPhone;
    QPlainTextEdit* dbmem_Notes;
    QPushButton* btn_Save;
    QPushButton* btn_Cancel;
    QPushButton* btn_PrintReceipt;
    QPushButton* btn_Help;

    // Whether the dialog was closed by "Print Document Receipt".
    bool receiptRequested() const { return m_receipt; }

    // Handlers.
    void btn_FileSearchClick();
    void dbchk_ReceivedClick(bool on);
    void dbchk_SentClick(bool on);

private:
    void showClientName();

    db::DataSet& m_row;
    db::Transaction& m_lookups;
    QString m_user;
    const Clock& m_clock;
    ui::DataBinding* m_binding;
    bool m_receipt = false;
};

} // namespace qm::trust
