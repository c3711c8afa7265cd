#pragma once
// "Supervisor Options": the office's settings in the CONTROL row, its users
// and their rights, and the deletion of a file that never held money. Run
// modally; the main window reopens its tables when it returns.
//
// The window holds the CONTROL row locked from its creation, so no posting
// runs while a supervisor changes counters and printers. It writes back only
// the columns the supervisor edited, under a lock taken afresh, because the
// user page commits the window's transaction (the office's users and the
// site settings share one transaction, as everywhere else) and so frees the
// row: a posting made meanwhile must never be undone by a stale copy.
#include "admin/control_fields.h"
#include "engine/supervisor_options.h"
#include "platform/db/firebird.h"

#include <QDialog>
#include <QSet>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qm {

class UserAccountsPanel;

class Tfrm_Supervisor : public QDialog {
    Q_OBJECT
public:
    // Opens on the page named (a page's object name, "ts_CompanyDetails" ...;
    // unknown or empty: the first). Throws db::DbError when the CONTROL row
    // cannot be taken.
    Tfrm_Supervisor(db::ConnectionPtr conn, const QString& page, QWidget* parent = nullptr);
    ~Tfrm_Supervisor() override;

    QTabWidget* PageControl1;
    QWidget* ts_CompanyDetails;
    QWidget* ts_BankAccounts;
    QWidget* ts_SystemControls;
    QWidget* ts_Printers;
    QWidget* ts_UserDefinition;
    QWidget* ts_FileDeletion;
    QWidget* ts_SystemDirectories;

    // The edit, check box or drop-down that shows a CONTROL column.
    QWidget* controlField(const QString& column) const;
    // A page's "&Save" and "E&xit".
    static QPushButton* saveButton(QWidget* page);
    static QPushButton* exitButton(QWidget* page);

    QCheckBox* dbcbo_AutoFileNumbering;
    QLineEdit* dbed_StartAutoNumberingAt;
    QComboBox* cbo_ReconciliationPeriod;
    QLabel* lbl_StateDefault;
    std::array<QLabel*, 5> lbl_Address{}; // "Address 1" ... "Postcode" of the company page

    // Printers: the edit of each CONTROL printer and its drop-down.
    QComboBox* prtcbo_LetterPrinter;
    QComboBox* prtcbo_ChequePrinter;
    QComboBox* prtcbo_ReceiptPrinter;
    QComboBox* prtcbo_FaxPrinter;
    QComboBox* prtcbo_ReportPrinter;
    QCheckBox* dbcbx_ChequeTxt;
    QCheckBox* dbcbx_ChequeLaser;
    QCheckBox* dbcbx_ReceiptTxt;
    QCheckBox* dbcbx_ReceiptLaser;
    QLineEdit* LMDFileOpenEdit1; // cheque text template
    QLineEdit* LMDFileOpenEdit2; // receipt text template
    QLineEdit* LMDFileOpenEdit3; // cheque Word template
    QLineEdit* LMDFileOpenEdit4; // receipt Word template
    std::array<QPushButton*, 4> btn_PickTemplate{};
    QPushButton* btn_ModifyChequeTemplate;
    QPushButton* btn_ModifyReceiptTemplate;

    // User Definition.
    QComboBox* DBLookupCombo1;
    QLineEdit* dbed_UserName;
    QLineEdit* dbed_Password; // masked, never shows the stored value
    QLineEdit* dbed_FirstName;
    QLineEdit* dbed_LastName;
    QLineEdit* dbed_Initials;
    QLineEdit* dbed_Prefix;
    QLineEdit* dbed_BusinessTitle;
    QLineEdit* dbed_Extension;
    QLineEdit* dbed_Fax;
    QLineEdit* dbed_Mobile;
    QLineEdit* dbed_Home;
    QLineEdit* dbed_Email;
    std::array<QCheckBox*, 5> cb_Access{};
    QPushButton* btnUserAdd;
    QPushButton* btnUserEdit;
    QPushButton* btnUserDelete;
    QPushButton* btnUserSave;
    QPushButton* btn_UserCancel;

    // File Deletion.
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* btn_FileDelete;

    void PageControl1Change();
    void btnSysOpSaveClick();
    void btnSysOpExitClick();
    void dbcbo_AutoFileNumberingClick(bool ticked);
    void btn_ModifyChequeTemplateClick();
    void btn_ModifyReceiptTemplateClick();
    void DBLookupCombo1Change();
    void btnUserAddClick();
    void btnUserEditClick();
    void btnUserDeleteClick();
    void btnUserSaveClick();
    void btn_UserCancelClick();
    void Edit1KeyPress();
    void btn_FileDeleteClick();

    // The columns edited since the last save.
    QStringList editedColumns() const;

    // Where the archive database comes from (null when there is none): its
    // receipt and cheque numbers are taken too, so the last printed numbers
    // may not go below them either.
    void setArchiveSource(std::function<db::ConnectionPtr()> archive) { m_archive = std::move(archive); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    using Kind = ControlFields::Kind;

    QWidget* addPage(QWidget* page, const QString& caption);
    QLineEdit* textField(const QString& column, Kind kind = Kind::Text);
    QCheckBox* flagField(const QString& column, const QString& caption);
    void addControlButtons(QWidget* page, const QString& helpTopic);
    void buildCompanyPage();
    void buildBankPage();
    void buildSystemControlsPage();
    void buildPrintersPage();
    void buildUserPage();
    void buildFileDeletionPage();
    void buildDirectoriesPage();
    void showControlRow(const QVariantMap& row);
    void setField(const QString& column, const QVariant& value); // as the user would, marked edited
    // Saves the edits, telling why when nothing could be saved.
    Decision::Kind saveEdits();
    void holdControl();
    void pairTicked(QCheckBox* ticked, QCheckBox* partner, QLineEdit* own, QPushButton* ownPicker,
                    QLineEdit* other, QPushButton* otherPicker);
    void modifyTemplate(QLineEdit* edit);
    void pickTemplate(int index);

    db::ConnectionPtr m_conn;
    std::function<db::ConnectionPtr()> m_archive;
    db::Transaction m_tx;     // holds the CONTROL row; the user page's writes
    db::Transaction m_readTx; // lookups
    db::Transaction m_fileTx; // a file's deletion
    ControlFields m_fields{this};
    bool m_closing = false;
    UserAccountsPanel* m_users = nullptr;
    QString m_fileToDelete;
};

} // namespace qm
