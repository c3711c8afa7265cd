#pragma once
// "Easy Setup Assistant": takes a new office through the settings the rest
// of the program needs (CONTROL, users, printers, templates) and through the
// transfer of its trust position from its previous system (un-presented
// cheques, opening file balances, Commit).
//
// CONTROL is held locked only while a settings page is shown, so the file
// numbering of the balances page and the Commit never wait for the
// assistant itself; leaving a settings page, and every way of closing the
// window, writes back what was edited under a lock taken afresh.
#include "admin/control_fields.h"
#include "engine/opening_balances.h"
#include "engine/session.h"

#include <QSet>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace qm::ui {
class MoneyEdit;
}

namespace qm {
class UserAccountsPanel;
}

namespace qm::trust {

class TDlg_FileAndBalance;

class Tfrm_SetupAssistant : public QWidget {
    Q_OBJECT
public:
    enum Page {
        Introduction, AddressStandards, Defaults, UserSetup, CompanyInformation, BankAccounts, SelectPrinters,
        ChequePrinting, ReceiptPrinting, TrustAccounting, UnPresentedCheques, FileBalances, Reconcile,
        Congratulations, PageCount
    };

    explicit Tfrm_SetupAssistant(Session session, QWidget* parent = nullptr);
    ~Tfrm_SetupAssistant() override;

    QStackedWidget* Notebook1;
    std::array<QPushButton*, 10> links{}; // "Introduction" ... "Trust Accounting", pages 0 to 9
    QPushButton* btn_Close;
    QPushButton* btn_Back;
    QPushButton* btn_Next;
    QPushButton* btn_Help;

    // The edit, check box or drop-down that shows a CONTROL column.
    QWidget* controlField(const QString& column) const;
    QLabel* lbl_BSB;
    QCheckBox* dbcbo_AutoFileNumbering;
    QLineEdit* dbed_LastFileNo;
    QComboBox* cbo_ReconciliationPeriod;
    std::array<QComboBox*, 5> prtcbo_Printers{}; // letter, cheque, receipt, fax, report
    QCheckBox *dbcbx_ChequeTxt, *dbcbx_ChequeLaser, *dbcbx_ReceiptTxt, *dbcbx_ReceiptLaser;
    QLineEdit *dbed_CheqTxtTemplate, *dbed_CheqLaserTemplate, *dbed_ReceiptTemplateTxt, *dbed_ReceiptTemplateLaser;
    std::array<QPushButton*, 4> LMDFileOpenEdit{}; // pickers 1 to 4
    QPushButton *btn_ModifyChequeTemplate, *btn_TestChequeTemplate, *btn_ReceiptTemplate, *btn_TestReceiptTemplate;

    // The users and their rights.
    UserAccountsPanel* Users;

    // Trust-account section.
    QTableWidget* dxDBGrid1; // un-presented cheques: Date, Cheque Number, Amount
    QPushButton *btn_ChequeNew, *btn_ChequeEdit, *btn_ChequeDelete;
    QTableWidget* dxDBGrid2; // file balances: Date, File Number, Client Lastname, Amount
    QPushButton *btn_BalNew, *btn_BalEdit, *btn_BalDelete;
    QDateEdit* dte_StatementDate; // shows blank at its lowest date: "no date"
    ui::MoneyEdit *ced_TotalFileBal, *ced_TotalCheques, *ced_TotalRecBalance;
    QPushButton* btn_Reports;
    QPushButton* btn_Commit;

    int currentPage() const;
    // The one navigation: "Next >", "< Back" or a link (pages 0 to 9).
    void btn_NextClick(QObject* sender);
    void btn_BackClick();
    void btn_CloseClick();
    void btn_HelpClick();
    void kindTicked(QCheckBox* ticked);
    void btn_ModifyChequeTemplateClick();
    void btn_ReceiptTemplateClick();
    void btn_TestChequeTemplateClick();
    void btn_TestReceiptTemplateClick();
    void pickTemplate(int index);
    void btn_ChequeNewClick();
    void btn_ChequeEditClick();
    void btn_ChequeDeleteClick();
    void btn_BalNewClick();
    void btn_BalEditClick();
    void btn_BalDeleteClick();
    void btn_ReportsClick();
    void btn_CommitClick();

    // The file dialog as it is shown (tests fill it before it is run).
    std::function<void(TDlg_FileAndBalance&)> prepareFileDialog;
    // The receipt numbers the last Commit gave the opening balances.
    QStringList committedReceipts;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    using Kind = ControlFields::Kind;

    QWidget* newPage(Page p, const QString& name, const QString& title);
    QLineEdit* textField(const QString& column, Kind kind = Kind::Text);
    QCheckBox* flagField(const QString& column, const QString& caption);
    void buildSettingsPages();
    void buildTemplatePage(Page p, bool cheque);
    void buildUserPage();
    void buildTrustPages();
    void setField(const QString& column, const QVariant& value);
    void showControlRow(const QVariantMap& row);
    static bool isSettingsPage(int page);
    // Takes CONTROL for a settings page; `show` refreshes the edits from it.
    void holdControl(bool show);
    // Writes the edited columns under a lock taken afresh; false, with the
    // reason shown, when they could not be written.
    bool postControl();
    void moveTo(int page);
    void preparePage(int page);
    void showTemplateKind(QCheckBox* text, QCheckBox* laser, QLineEdit* textEdit, QPushButton* textPicker,
                          QLineEdit* laserEdit, QPushButton* laserPicker);
    void modifyTemplate(bool cheque);
    QVariantMap postedControl();
    // Fills a grid from `sql`; the key (result column `key`) is kept on the second cell.
    void fillGrid(QTableWidget* g, const QString& sql, const std::function<QStringList(const QVariantList&)>& cells,
                  int key);
    void refreshCheques();
    void refreshBalances();
    void refreshTotals();
    bool runFileDialog(TDlg_FileAndBalance& dlg);
    QString selectedKey(QTableWidget* grid, int column) const;
    // Reads in a fresh transaction; a database error is shown. False then.
    bool reading(const std::function<void(db::Transaction&)>& read);

    Session m_session;
    db::Transaction m_controlTx; // holds CONTROL while a settings page is shown
    db::Transaction m_tx;        // users and the trust-account section
    ControlFields m_fields{this};
    bool m_closed = false;
    bool m_trustSectionClosedHelp = false; // Help leads to the corrections topic
};

// Opens the assistant for a user with the Supervisor right (else the
// no-access warning and nothing opens) as a child of `area`.
QWidget* openSetupAssistant(QMdiArea* area);

} // namespace qm::trust
