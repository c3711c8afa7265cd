#pragma once
// "Reconciling Bank Statement": the user ticks the cheques and deposits the
// bank statement shows as cleared, types the statement's closing balance and
// reconciles the bank statement, the cash book and the trust ledger; prints
// the draft and final reports and accepts the reconciliation; reads the
// bank's statement file and matches its debits with the open cheques.
//
// Ticks are posted to the window's own transaction as they are made (the row
// stays locked against other workstations) and committed on every page
// change and before anything reads them: Reconcile, either report, Accept,
// matching, import, Clear Statement and closing.
#include "engine/bank_reconciliation.h"
#include "engine/reconciliation_acceptance.h"
#include "engine/statement_import.h"
#include "platform/report/report_param.h"
#include "office/report_launchers.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qm::db {
class DataSet;
}
namespace qm::ui {
class DataGrid;
class DataSetModel;
class GridFooter;
class MoneyEdit;
} // namespace qm::ui

namespace qm::trust {

inline const QString kFirstReconciliationPeriodStart = QStringLiteral(
    "This is the first time you have done a Reconciliation within Quillmar, the following dialog box will alow you to "
    "enter the Starting date of the reconciliation period, click ok to proceed");
inline const QString kPeriodStartCaption = QStringLiteral("Enter Start Date of reconciliation period");
inline const QString kReconcileFailed = QStringLiteral(
    "The reconciliation could not be completed, so its figures have been cleared. Please try again.\n\n");
inline const QString kControlInUse =
    QStringLiteral("Another workstation is posting at the moment, please try again.");
inline const QString kRowInUse = QStringLiteral("This row is being changed by another user, please try again later!");
inline const QString kDeleteRecord = QStringLiteral("Delete record?");

// The draft report's six parameters: the statement date ("YYYY,MM,DD"), the
// presented cheques and receipts, the un-presented cheques and deposits and
// the calculated trust account balance, amounts as decimal text.
report::ReportParams reconciliationReportParams(const QDate& statementDate, const ReconciliationFigures& f);
// The final report's nine: the draft's six, the cheques drawn and the
// receipts of the period, and the period start.
report::ReportParams finalReconciliationReportParams(const QDate& statementDate, const ReconciliationFigures& f,
                                                     const QDate& periodStart);

class Tfrm_Reconcile : public QWidget {
    Q_OBJECT
public:
    // `reports` names the connection, the reports folder, the printer and
    // how a report window is put on screen.
    explicit Tfrm_Reconcile(ReportContext reports, QWidget* parent = nullptr);
    ~Tfrm_Reconcile() override;

    // Reads the opening of the reconciliation and loads the lists; false
    // (after saying why) when the database could not be read.
    bool FormCreate();

    QTabWidget* PageControl1;
    QWidget* ts_UnclCheques;
    QWidget* ts_UnclDeposits;
    QWidget* ts_Reconcile;
    QWidget* ts_ReadStatement;

    ui::DataGrid* grd_Cheques;
    ui::GridFooter* chequeFooter;
    ui::DataGrid* grd_Deposits;
    ui::GridFooter* depositFooter;
    QLabel* lbl_DepositCount;
    QTreeWidget* tv_SlipGroups; // "Slip No.", count and sum of each slip
    ui::DataGrid* grd_Statement;
    ui::GridFooter* statementFooter;
    QLabel* lbl_Layout;

    QDateEdit* dte_StatementDate;
    ui::MoneyEdit* ced_OpeningBal;
    ui::MoneyEdit* ced_PresentedCheques;
    ui::MoneyEdit* ced_PresentedReceipts;
    ui::MoneyEdit* ced_ClosingBalance;
    ui::MoneyEdit* ced_ActualBalance;
    ui::MoneyEdit* ced_ClosingBalance2;
    ui::MoneyEdit* ced_UnpresentedCheques;
    ui::MoneyEdit* ced_UnpresentedReceipts;
    ui::MoneyEdit* ced_TrustBalance;
    ui::MoneyEdit* ced_TotalLedgerBal;
    ui::MoneyEdit* ced_OpeningBal3;
    ui::MoneyEdit* ced_DrawnCheques;
    ui::MoneyEdit* ced_Receipts;
    ui::MoneyEdit* ced_TrustBalance2;
    ui::MoneyEdit* ced_TotalCashBalance;

    QPushButton* btn_Reconcile;
    QPushButton* BitBtn5; // "Draft Reconcile Report"
    QPushButton* btn_FinalRecReport;
    QPushButton* btn_AcceptRecon;
    QPushButton* BitBtn3; // "Exit"
    QPushButton* btn_StatementWizard;
    QPushButton* BitBtn1; // "Auto Match Cheques on Statement"
    QPushButton* BitBtn8; // "Clear Statement"
    QPushButton* btn_LoadLayout;
    QPushButton* btn_SaveLayout;
    QPushButton* btn_InsertLine;
    QPushButton* btn_DeleteLine;
    QPushButton* HelpBtn;
    QPushButton* BitBtn6;
    QPushButton* BitBtn4;
    QPushButton* BitBtn7;

    db::DataSet* qry_Cheque;
    db::DataSet* qry_Receipt;
    db::DataSet* tbl_EStatement;
    ui::DataSetModel* chequeModel;
    ui::DataSetModel* depositModel;
    ui::DataSetModel* statementModel;

    // The statement date; null while the date box is empty.
    QDate statementDate() const;
    void setStatementDate(const QDate& d);
    // The statement layout that the next import reads files with.
    const StatementLayout& statementLayout() const { return m_layout; }
    // The last report window this window opened.
    Tfrm_Report* lastReport() const { return m_report; }

    void btn_ReconcileClick();
    void BitBtn5Click();
    void btn_FinalRecReportClick();
    void btn_AcceptReconClick();
    void BitBtn1Click();
    void btn_StatementWizardClick();
    void BitBtn8Click();
    void btn_LoadLayoutClick();
    void btn_SaveLayoutClick();
    void btn_InsertLineClick();
    void btn_DeleteLineClick();
    void PageControl1Change(int page);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildChequePage();
    void buildDepositPage();
    void buildReconcilePage();
    void buildStatementPage();
    void connectModel(ui::DataSetModel* model);
    void showOpening();
    void commitTicks();
    void reloadPage(int page);
    void showSlipGroups();
    void showFigures(const ReconciliationFigures& f);
    void clearFigures();
    ReconciliationFigures figuresOnScreen() const;
    ReconciliationInput inputOnScreen(const QDate& statementDate) const;
    bool balancedOnScreen() const;
    // Marks CONTROL that a report was shown; false (after saying why) when it could not.
    bool markReportPrinted();
    void showReport(const QString& file, const report::ReportParams& params);
    void refreshStatement();

    ReportContext m_reports;
    std::shared_ptr<db::Transaction> m_tx;
    ReconciliationStart m_start;
    bool m_haveFigures = false;
    std::optional<ReconciliationFigures> m_finalFigures;
    StatementLayout m_layout;
    QPointer<Tfrm_Report> m_report;
};

} // namespace qm::trust
