#pragma once
// The report launchers of the main window's reporting menus and of the file
// window. Each builds its report's parameters (pure functions, below) and
// runs the launch sequence (ShowReport). None tests an access right.
//
//   main window handler                 call
//   OutstandingBalances1Click           launchStandardReport(StandardReport::OutstandingBalances, ctx)
//   OverdrawnAccounts1Click             ... StandardReport::OverdrawnAccounts
//   LedgerActivityReport1Click          ... StandardReport::LedgerActivity
//   ChequeRegister1Click                ... StandardReport::ChequeRegister
//   ReceiptSummaryReport1Click          ... StandardReport::ReceiptSummary
//   JournalReport1Click                 ... StandardReport::JournalReport
//   ZeroBalances1Click                  ... StandardReport::ZeroBalances
//   FilesOpenByType1Click               ... StandardReport::FilesOpenedByDate
//   LettersCreatedByDateByTime1Click    ... StandardReport::LettersCreatedByDate
//   BankDepositSlip1Click               launchDepositSlip(ctx)
//   OpenSavedReports1Click              launchSavedReport(ctx, ServerHome)
//   file window btn_PrintVendorLedgerClick  launchClientLedger(ctx, CurrentFileNo)
//   file window btn_FileNotesPrintClick     launchFileNotesList(ctx, CurrentFileNo)
//   document register "Print Documents Received" / "Sent": StandardReport::DocumentsReceived / DocumentsSent
#include "engine/file_clients.h"
#include "platform/db/firebird.h"
#include "platform/report/report_param.h"
#include "office/report_window.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <utility>

namespace qm::trust {

// The shared settings a launcher needs (passed in, not read from globals).
struct ReportContext {
    db::ConnectionPtr conn;
    QString reportsDir;    // ReportsDir
    QString reportPrinter; // ReportPrinter: this workstation's; blank: CONTROL.REPORTPRINTER
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QWidget* owner = nullptr;
    std::function<void(Tfrm_Report*)> present; // see ReportLaunch
};

// The program's own context: the data module's connection, ReportsDir,
// ReportPrinter and the short date format; the caller presents the window.
ReportContext programReportContext(QWidget* owner);

// Runs the main window's report command named by its handler
// ("OutstandingBalances1Click", "BankDepositSlip1Click", ...; see above).
// Returns the report window, or nullptr when nothing was shown.
Tfrm_Report* launchMainWindowReport(const QString& handler, QWidget* owner);

// The workstation's printer, else (when blank after trimming) the office's.
QString resolvePrinter(const QString& workstationName, const QString& controlName);

// Reports whose parameters are only prompted ones and the company name.
enum class StandardReport {
    OutstandingBalances,  // "OutsBal.rpt": 1 prompted; 2 company
    OverdrawnAccounts,    // "OverDrawn.rpt": 1 prompted; 2 company
    LedgerActivity,       // "Activity.rpt": 1, 2 prompted; 3 company
    ChequeRegister,       // "DrawnCheques.rpt": 1, 2 prompted; 3 company
    ReceiptSummary,       // "Receipts.rpt": 1, 2 prompted; 3 company
    JournalReport,        // "Journals.rpt": 1, 2 prompted; 3 company
    ZeroBalances,         // "ZeroBal.rpt": 1 prompted; 2 company
    FilesOpenedByDate,    // "FilesOpenedByDate.rpt": 1 company; 2, 3, 4 prompted
    LettersCreatedByDate, // "LettersCreatedByDate.rpt": 1 company; 2, 3 prompted
    DocumentsReceived,    // "DocsReceived.rpt": 1, 2 prompted; 3 company
    DocumentsSent,        // "DocsSent.rpt": 1, 2 prompted; 3 company
};

QString standardReportFile(StandardReport r);
report::ReportParams standardReportParams(StandardReport r, const QString& companyName);

// "DepositSlip.rpt": CONTROL's COMPANYNAME, ADDRESS1, ADDRESS2, SUBURB,
// STATE, POSTCODE, VOICE, DEPOSITSLIPNUMBER (as text), TRUSTBANK1TITLE,
// TRUSTBANK1BSB and TRUSTBANK1ACCOUNTNO; none prompted.
report::ReportParams depositSlipParams(const QVariantMap& control);

// "Ledger.rpt": 1 and 2 the period ("YYYY,MM,DD"), 3 the file number
// trimmed, 4 the side ("Vendor"), 5 the clients' mailing names joined by
// " & ", 6 the first client's address lines, 7 its suburb, state and
// postcode, 8 the company name, 9 to 11 empty.
report::ReportParams ledgerParams(const QDate& first, const QDate& last, const QString& fileNo, const QString& side,
                                  const QList<LedgerClient>& clients, const QString& companyName);

// "FileNotesAgenda.rpt": 1 the file number as stored (10 characters).
report::ReportParams fileNotesParams(const QString& currentFileNo);

// "DailyAgenda.rpt": 1 "T" to list completed items too, 2 "T" for every
// author, 3 the author listed otherwise (the daily agenda's [Diary] filter).
report::ReportParams dailyAgendaParams(bool withCompleted, bool everyAuthor, const QString& author);

// The launchers. Each returns the report window (nullptr when nothing was opened).
Tfrm_Report* launchStandardReport(StandardReport r, const ReportContext& ctx);
Tfrm_Report* launchDepositSlip(const ReportContext& ctx);
Tfrm_Report* launchClientLedger(const ReportContext& ctx, const QString& currentFileNo);
Tfrm_Report* launchFileNotesList(const ReportContext& ctx, const QString& currentFileNo);
Tfrm_Report* launchDailyAgendaList(const ReportContext& ctx, bool withCompleted, bool everyAuthor,
                                   const QString& author);
// Shows a report as a maximised MDI child beside `window` (a window of its
// own when `window` is not in an MDI area).
void presentAsMdiChild(QWidget* window, Tfrm_Report* report);
// A report saved as a text file (a fee or interest run's), in a report
// window of its own, freed when it closes; nullptr, the reason said, when
// the file cannot be read.
Tfrm_Report* textReportWindow(const QString& path);
// Asks for a saved report ("Select a saved report") in ServerHome's
// "SavedReports" folder and runs it with no parameter set (all prompted).
Tfrm_Report* launchSavedReport(const ReportContext& ctx, const QString& serverHome);

} // namespace qm::trust
