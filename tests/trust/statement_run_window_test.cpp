// The Statements window driven through its controls on a fresh office
// database: the checks stop it before any report runs, a preview shows every
// selected file's statement in one report window, and a run prints file
// after file with its commands disabled, going on past a statement that
// fails and naming it at the end.
#include "core/data_module.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "trust/statement_run_window.h"
#include "platform/ui/report/report_renderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::trust;

namespace {

const QString kReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");

// Fixture for the Statements window on a temporary database. Windows the window presents are
// collected in `shown` rather than displayed, and each printed statement is recorded in `printed`
// rather than sent to a printer. Prompts are answered by the scripted prompter, which `scope`
// installs for the fixture's lifetime.
class StatementRunWindow : public ::testing::Test {
protected:
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    // Declared after `prompter`, so it is constructed after it and destroyed before it, and never
    // refers to a destroyed prompter.
    ScopedPrompter scope{&prompter};
    // Raw report windows handed to the `present` callback; the destructor deletes them.
    std::vector<Tfrm_Report*> shown;
    struct Printed {
        QString file, printer;
        // True if Preview, Run or Exit was enabled at the moment a statement was printed; a run
        // expects all three disabled.
        bool commandsEnabled;
    };
    std::vector<Printed> printed;

    // Seeds CONTROL with company, default printer, statement heading, message and tax 1 settings.
    // Then adds holding account H2, file type A, and three open files 100, 200 and 300, each
    // linked to one client. Only file 200's client, "Alexander Smith", is longer than five
    // characters, which the run test depends on.
    StatementRunWindow()
    {
        module.connectTo(db.conn());
        // The window reaches data through the global `dm`, so it must point at this module before
        // any window is opened; the destructor resets it to null.
        dm = &module;
        sql("UPDATE CONTROL SET COMPANYNAME = 'Smith & Co', REPORTPRINTER = 'Office Laser', "
            "STATEMENTDESCRIPTION = 'Trust Statement', STATEMENTMESSAGE = 'Thank you', TAX1SELECT = 'T', "
            "TAX1NARRATION = 'GST collected'");
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H2', 'GST Payable')");
        sql("INSERT INTO FILETYPE (FILETYPE) VALUES ('A')");
        const char* names[] = {"Ann", "Alexander Smith", "Bo"};
        for (int i = 0; i < 3; ++i) {
            // Right-aligned in a width of 10: for i = 0 this gives seven spaces and "100", and the
            // client number is nine spaces and "1".
            const QString file = QStringLiteral("%1").arg((i + 1) * 100, 10);
            const QString client = QStringLiteral("%1").arg(i + 1, 10);
            sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'A')", {file});
            sql("INSERT INTO CLIENT (NUMBER, MAILINGNAME) VALUES (?, ?)", {client, names[i]});
            sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, 1)", {file, client});
        }
    }
    ~StatementRunWindow() override
    {
        for (Tfrm_Report* r : shown)
            delete r;
        dm = nullptr;
    }
    // Each statement runs in its own read-committed transaction and is committed at once.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, s, p);
        tx.commit();
    }
    // `workstation` becomes the context's report printer. The window keeps delete-on-close off so
    // the unique_ptr stays its only owner. `printStatement` is replaced after `FormCreate` so
    // printing records parameter 2 (the file), the printer, and whether any command was enabled.
    std::unique_ptr<Tfrm_StatementRun> open(const QString& reportsDir = kReportsDir, const QString& workstation = {})
    {
        ReportContext ctx;
        ctx.conn = db.conn();
        ctx.reportsDir = reportsDir;
        ctx.reportPrinter = workstation;
        ctx.present = [this](Tfrm_Report* r) { shown.push_back(r); };
        auto w = std::make_unique<Tfrm_StatementRun>(ctx);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->FormCreate();
        Tfrm_StatementRun* raw = w.get();
        // The raw pointer is captured because the unique_ptr is moved out on return.
        w->printStatement = [this, raw](const report::ReportData& data, const QString& printer) {
            printed.push_back({data.params.value(2).given, printer,
                               raw->btn_Preview->isEnabled() || raw->btn_Run->isEnabled() ||
                                   raw->btn_Exit->isEnabled()});
        };
        return w;
    }
    // Fills both dates with July 2024, which gets past the date checks.
    static void period(Tfrm_StatementRun& w)
    {
        w.dte_From->setDate(QDate(2024, 7, 1));
        w.dte_To->setDate(QDate(2024, 7, 31));
    }
};

// Each case opens a fresh window, queues a No answer for Run cases, and clicks Run or Preview. The
// expected prompt list must match exactly, and nothing may be shown or printed. Run must still be
// enabled afterwards.
TEST_F(StatementRunWindow, ChecksStopTheCommandBeforeAnyReport)
{
    using Setup = std::function<void(Tfrm_StatementRun&)>;
    const struct {
        const char* name;
        Setup setup;
        bool run;
        QStringList texts;
    } cases[] = {
        {"no dates", [](Tfrm_StatementRun&) {}, false, {"Please select a From Date!"}},
        {"no To", [](Tfrm_StatementRun& w) { w.dte_From->setDate(QDate(2024, 7, 1)); }, true,
         {"Please select a To Date!"}},
        {"no heading", [](Tfrm_StatementRun& w) { period(w), w.ed_Heading->setText(" "); }, false,
         {"Please enter a Statement Heading"}},
        {"no printer", [](Tfrm_StatementRun& w) { period(w), w.ed_ReportPrinter->clear(); }, true,
         {"Please select a Printer to print your Statements to!"}},
        {"tax 2 without account", [](Tfrm_StatementRun& w) { period(w), w.cbx_Tax[1]->setChecked(true); }, false,
         {"You have selected Tax 2 to show but not chosen a Holding Account, please rectify"}},
        {"run declined", [](Tfrm_StatementRun& w) { period(w); }, true, {kStatementRunQuestion}},
        {"nothing selected", [](Tfrm_StatementRun& w) { period(w), w.ed_From->setText("999"); }, false,
         {kNoStatementFiles}},
    };
    sql("UPDATE CONTROL SET REPORTPRINTER = NULL");
    for (const auto& c : cases) {
        auto w = open(kReportsDir, "Desk");
        // Cleared for each case so `texts()` holds only that case's prompts.
        prompter.clear();
        if (c.run)
            prompter.answer(BtnNo);
        c.setup(*w);
        (c.run ? w->btn_Run : w->btn_Preview)->click();
        EXPECT_EQ(prompter.texts(), c.texts) << c.name;
        EXPECT_TRUE(shown.empty()) << c.name;
        EXPECT_TRUE(printed.empty()) << c.name;
        EXPECT_TRUE(w->btn_Run->isEnabled()) << c.name;
    }
}

// The defaults come from the seeded CONTROL row, and TAX1SELECT = 'T' preselects tax 1. With three
// files there are three parts, and each starts one page after the last. Page numbers restart per
// part, so part 2's footer reads "Page 1 of 1".
TEST_F(StatementRunWindow, PreviewShowsEveryFileInOneWindow)
{
    auto w = open();
    EXPECT_EQ(w->ed_ReportPrinter->text(), "Office Laser");
    EXPECT_EQ(w->ed_Heading->text(), "Trust Statement");
    EXPECT_TRUE(w->cbx_Tax[0]->isChecked());
    EXPECT_TRUE(w->dbcbo_Tax[0]->isEnabled());
    EXPECT_FALSE(w->ed_Tax[1]->isEnabled());
    period(*w);
    w->btn_Preview->click();

    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(w->lastPreview(), shown[0]);
    const report::ReportRenderer* pages = shown[0]->renderer();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->partCount(), 3);
    EXPECT_EQ(pages->firstPageOf(1), 1);
    EXPECT_EQ(pages->firstPageOf(2), 2);
    EXPECT_TRUE(pages->footerText(2).endsWith("Page 1 of 1"));
    // The preselected first tax: its narration and the short name of the account shown.
    const auto& params = shown[0]->reportData()->params;
    // Parameter 2 carries the file number without its padding, "100" rather than the ten-character
    // stored value.
    EXPECT_EQ(params.value(2).given, "100");
    EXPECT_EQ(params.value(13).given, "GST collected");
    EXPECT_EQ(params.value(16).given, "GST Payable");
    EXPECT_EQ(w->ProgressBar->value(), 0);
    EXPECT_EQ(w->lbl_NowProcessing->text(), kNowProcessingFile);
    EXPECT_TRUE(printed.empty());
}

// The shipped Statement definition is copied with its query replaced by a cast of the client names
// to VARCHAR(5). "Ann" and "Bo" fit, but file 200's 15-character name fails. The run must print
// files 100 and 300 and report file 200 as not produced.
TEST_F(StatementRunWindow, RunGoesOnPastAFailingFileAndNamesIt)
{
    // A statement whose query cannot take a client name longer than five characters.
    QFile shipped(kReportsDir + "Statement.rpt");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QJsonObject def = QJsonDocument::fromJson(shipped.readAll()).object();
    def["sql"] = "SELECT CAST(:clientNames AS VARCHAR(5)) AS NAMES FROM RDB$DATABASE";
    def["columns"] = QJsonArray{QJsonObject{{"field", "NAMES"}, {"title", "Names"}}};
    def.remove("fieldFormats");
    def.remove("notes");
    QTemporaryDir reports;
    QFile f(reports.filePath("Statement.rpt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(def).toJson());
    f.close();

    // The workstation printer is given with surrounding spaces, and the field shows it trimmed to
    // "Desk Jet".
    auto w = open(reports.path(), " Desk Jet ");
    EXPECT_EQ(w->ed_ReportPrinter->text(), "Desk Jet");
    w->dbcbo_ApplyToFile->setCurrentIndex(1);
    period(*w);
    // Yes answers the run question, which is the first of the two prompts checked below.
    prompter.answer(BtnYes);
    w->btn_Run->click();

    ASSERT_EQ(printed.size(), 2u) << prompter.texts().join("|").toStdString();
    EXPECT_EQ(printed[0].file, "100");
    EXPECT_EQ(printed[1].file, "300");
    EXPECT_EQ(printed[0].printer, "Desk Jet");
    EXPECT_FALSE(printed[0].commandsEnabled);
    EXPECT_FALSE(printed[1].commandsEnabled);
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0], kStatementRunQuestion);
    const QString end = prompter.texts()[1];
    EXPECT_TRUE(end.startsWith(kStatementRunComplete + "\n\nStatements not produced: 1\n200: "))
        << end.toStdString();
    EXPECT_FALSE(end.contains("100:") || end.contains("300:"));
    EXPECT_TRUE(shown.empty());
    // The run clears the type and both dates, and its commands work again.
    EXPECT_EQ(w->dbcbo_ApplyToFile->currentIndex(), 0);
    EXPECT_EQ(w->dte_From->text().trimmed(), "");
    EXPECT_EQ(w->dte_To->text().trimmed(), "");
    EXPECT_TRUE(w->btn_Run->isEnabled() && w->btn_Preview->isEnabled() && w->btn_Exit->isEnabled());
}

} // namespace
