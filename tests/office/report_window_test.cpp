// The report window driven through its buttons: preview, export to PDF,
// printing on a missing printer, and a report that cannot run.
#include "platform/print/folder_print_sink.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_preview.h"
#include "platform/ui/report/report_renderer.h"
#include "support/fake_office_print_services.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "printing/print_services.h"
#include "office/report_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using report::ReportParam;

namespace {

const QString kReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports");

// Inserts 60 ledger rows dated 1 January 2026 at 9:00, each with a credit of ten times its number;
// the first test expects the report text to say "Total of 60 ledgers".
void seed(const test::TempDatabase& db)
{
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    // The file number is right-aligned in ten characters. For example, i = 7 gives "         7"
    // with a credit of 70.0.
    for (int i = 1; i <= 60; ++i)
        db::exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT) VALUES (?, ?, ?, ?)",
                 {QStringLiteral("%1").arg(i, 10), i, QDateTime(QDate(2026, 1, 1), QTime(9, 0)), 10.0 * i});
    // The rows are written only at commit, and the report reads them after that.
    tx.commit();
}

// Returns null when no button has that name, so a renamed button makes the caller's click fail on
// null.
QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

} // namespace

TEST(ReportWindow, PreviewsExportsAndReportsPrinterFailures)
{
    test::TempDatabase db;
    seed(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    ReportLaunch launch;
    launch.conn = db.conn();
    launch.reportsDir = kReportsDir;
    launch.printer = "NoSuchPrinter";
    // The report gets two parameters: a date string and a name that contains an ampersand. The
    // printer name is one no machine is expected to have, and the Print branch below relies on
    // that.
    QPointer<Tfrm_Report> w = ShowReport(launch, "outsbal.RPT",
                                         {ReportParam::set("2026,06,30"), ReportParam::set("Smith & Co")});
    ASSERT_TRUE(w);
    // An empty prompt list means the report ran without any error or question. If it is not empty,
    // the streamed texts show which prompts appeared.
    EXPECT_TRUE(sp.prompts.empty()) << sp.texts().join('|').toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Quillmar Report");
    ASSERT_TRUE(w->renderer());
    EXPECT_EQ(w->preview()->renderer(), w->renderer());
    EXPECT_TRUE(button(w, "btn_Print")->isEnabled());
    EXPECT_EQ(w->findChild<QLabel*>("lbl_Pages")->text(), QStringLiteral("%1 page(s)").arg(w->renderer()->pageCount()));
    EXPECT_TRUE(w->renderer()->document().toPlainText().contains("Total of 60 ledgers"));
    // Grabbing paints the preview's pages offscreen. That drawing is checked only by not failing.
    w->preview()->grab(); // paints the visible pages

    QTemporaryDir dir;
    // The scripted file name has no extension, and the check below expects the export to add
    // ".pdf".
    sp.file(dir.filePath("balances"));
    button(w, "btn_ExportPdf")->click();
    QFile pdf(dir.filePath("balances.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Only the four-byte PDF signature is compared, not the rest of the file.
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    EXPECT_TRUE(sp.unexpected.isEmpty());

    sp.clear();
    // Which branch runs depends on the test machine. With no printers at all, Print offers a PDF
    // instead and BtnNo declines it. With any printer, the missing named one gives error 508.
    if (report::availablePrinters().isEmpty()) {
        // Nowhere to print at all: Print says so and offers the PDF instead.
        sp.answer(BtnNo);
        button(w, "btn_Print")->click();
        EXPECT_EQ(sp.texts(), QStringList{report::kNowhereToPrintText});
    } else {
        button(w, "btn_Print")->click();
        EXPECT_EQ(sp.texts(), QStringList{"Error 508: The printer \"NoSuchPrinter\" is not available."});
        EXPECT_EQ(sp.prompts[0].type, MsgType::Custom);
    }

    sp.clear();
    button(w, "btn_Close")->click();
    // Close deletes the window later, so flushing deferred deletes is what lets the QPointer
    // become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(sp.prompts.empty());
}

TEST(ReportWindow, AReportThatCannotRunLeavesTheWindowOpenAndEmpty)
{
    test::TempDatabase db;
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    Tfrm_Report w(db.conn());
    // The window lives on the stack, so delete-on-close is turned off to keep a close from
    // deleting it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // The error text joins the directory and the file name with one slash.
    EXPECT_FALSE(w.runReport(kReportsDir, "NoSuch.rpt", "", {}));
    EXPECT_EQ(sp.texts(), QStringList{QStringLiteral("Error 501: Cannot open the report file %1/NoSuch.rpt.")
                                          .arg(kReportsDir)});
    EXPECT_EQ(w.lastError(), sp.lastText());
    // A failed run leaves no report data and leaves only Close enabled.
    EXPECT_EQ(w.reportData(), nullptr);
    EXPECT_FALSE(button(&w, "btn_Print")->isEnabled());
    EXPECT_FALSE(button(&w, "btn_ExportPdf")->isEnabled());
    EXPECT_TRUE(button(&w, "btn_Close")->isEnabled());

    // A prompt cancelled by the user.
    sp.clear();
    sp.cancelInput();
    // The directory here ends in a slash. With input cancelled, the run stops with error 506.
    EXPECT_FALSE(w.runReport(kReportsDir + "/", "OutsBal.rpt", "", {}));
    EXPECT_EQ(sp.lastText(), "Error 506: Request cancelled by the user.");
}

// A workstation that prints to a folder prints its reports there too: one
// PDF job for the report's printer, whether or not such a printer exists.
TEST(ReportWindow, PrintGoesToTheRawPrintFolder)
{
    test::TempDatabase db;
    seed(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    QTemporaryDir folder;
    print::FolderPrintSink sink(folder.path());
    test::FakeOfficePrintServices services(sink);
    // These services send printing to the folder sink. They are uninstalled before the window
    // closes, so later tests run without them.
    installProgramPrintServices(&services.services);
    ReportLaunch launch;
    launch.conn = db.conn();
    launch.reportsDir = kReportsDir;
    launch.printer = "Office";
    QPointer<Tfrm_Report> w = ShowReport(launch, "OutsBal.rpt",
                                         {ReportParam::set("2026,06,30"), ReportParam::set("Smith & Co")});
    ASSERT_TRUE(w);
    button(w, "btn_Print")->click();
    EXPECT_TRUE(sp.prompts.empty()) << sp.texts().join('|').toStdString();
    // The job file name carries the printer's name between dashes. Exactly one PDF must match that
    // pattern.
    const QStringList jobs = QDir(folder.path()).entryList({"*-Office-*.pdf"}, QDir::Files);
    ASSERT_EQ(jobs.size(), 1) << QDir(folder.path()).entryList().join(", ").toStdString();
    QFile pdf(QDir(folder.path()).filePath(jobs[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(4), "%PDF");
    installProgramPrintServices(nullptr);
    button(w, "btn_Close")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
