// The reconciliation window driven through its controls on a real database:
// the lists and their ticks, the three tests, both reports, Accept, the first
// reconciliation, a failure while reconciling, and the statement page.
#include "engine/bank_reconciliation.h"
#include "engine/reconciliation_acceptance.h"
#include "engine/statement_matching.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/money_edit.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "trust/reconcile_window.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Report definitions are read from the source tree's reports folder.
const QString kReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");

// Builds a timestamp that defaults to noon. The seed data also uses 23:59:59 and 00:00:00 to test
// both edges of a statement day.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// T and F are the flag values stored in the tables. NUL stores SQL NULL, which the lists and
// figures must treat as "not set".
const QVariant T = QStringLiteral("T");
const QVariant F = QStringLiteral("F");
const QVariant NUL;

class ReconcileWindow : public ::testing::Test {
protected:
    test::TempDatabase db;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    // The window works from this fixed time, and the derived fixture moves it to its own day.
    FixedClock clock{at(2026, 4, 2, 9)};
    RecordingSleeper sleeper;
    QTemporaryDir files;
    QTemporaryDir iniDir;

    // The settings folder, clock and sleeper are installed before seeding and before any window
    // opens. TearDown removes them in the same spirit.
    void SetUp() override
    {
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toLocal8Bit());
        Clock::install(&clock);
        Sleeper::install(&sleeper);
        seed();
    }
    // Seeded so each exclusion shows: C4 is cancelled, C5 is another cheque type, C6 is external
    // and C8 was cleared at the bank, and none of them is listed. C3 and receipt 3 fall on the day
    // after the statement date. The C9 and receipt 5 rows have NULL flags.
    void seed()
    {
        // REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL
        const QVariantList cheques[] = {
            {"C1", at(2026, 3, 10), 100.00, "Cheque", T, F, F, F},
            {"C2", at(2026, 3, 31, 23, 59, 59), 50.00, "Cheque", F, F, F, F},
            {"C3", at(2026, 4, 1, 0, 0, 0), 70.00, "Cheque", T, F, F, F},
            {"C4", at(2026, 3, 15), 30.00, "Cheque", T, F, T, F},   // cancelled in the period
            {"C5", at(2026, 3, 16), 20.00, "PCheque", F, F, F, F},
            {"C6", at(2026, 3, 17), 10.00, "Cheque", F, F, F, T},   // external
            {"C7", at(2026, 2, 10), 40.00, "Cheque", T, F, F, F},   // drawn before the period
            {"C8", at(2026, 3, 5), 99.00, "Cheque", T, T, F, F},    // cleared at the bank before
            {"C9", at(2026, 3, 20), 5.00, "Cheque", NUL, NUL, NUL, NUL},
        };
        for (const auto& c : cheques)
            sql("INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                c);
        // RECEIPTNO, RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK, REXTERNAL, DEPOSITSLIPNO
        const QVariantList receipts[] = {
            {"1", at(2026, 3, 12), 500.00, T, F, F, 7},
            {"2", at(2026, 3, 31, 23, 59, 59), 25.00, F, F, F, 7},
            {"3", at(2026, 4, 1, 0, 0, 0), 60.00, T, F, F, 8},
            {"4", at(2026, 3, 20), 15.00, F, F, T, 8}, // external: counted, not listed
            {"5", at(2026, 3, 2), 8.00, NUL, NUL, NUL, NUL},
            {"6", at(2026, 3, 3), 77.00, T, T, F, 6},
        };
        for (const auto& r : receipts)
            sql("INSERT INTO RECEIPT (RECEIPTNO, RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK, REXTERNAL, DEPOSITSLIPNO) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                r);
        // SEQNO, LDATETIME, DB_AMOUNT, CR_AMOUNT
        const QVariantList ledger[] = {
            {1, at(2026, 1, 5), NUL, 1000.00},
            {2, at(2026, 3, 31, 23, 59, 59), NUL, 353.00},
            {3, at(2026, 4, 1, 0, 0, 0), 999.00, NUL},
        };
        for (const auto& l : ledger)
            sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                "VALUES (?, '         1', ?, ?, ?, 'MR')",
                l);
    }
    void TearDown() override
    {
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
        Clock::install(nullptr);
        Sleeper::install(nullptr);
        qunsetenv("QUILLMAR_INI_DIR");
    }

    // Each statement commits on its own, so the window and other connections see it.
    void sql(const QString& statement, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, statement, params);
        tx.commit();
    }
    // Reads in a read-only transaction, so the result reflects only what the window has committed.
    QList<QVariantList> rows(const QString& query)
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
        return db::queryRows(tx, query);
    }
    // The period before this one was accepted on 28/02/2026 at 1,000.00 each.
    void acceptedBefore()
    {
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?, LASTSTATEMENTBALANCE = 1000, CLOSINGCASHBOOKBAL = 1000",
            {at(2026, 2, 28, 0, 0, 0)});
    }

    // FormCreate must succeed before the window is used. A failure is recorded but the window is
    // still returned.
    std::unique_ptr<Tfrm_Reconcile> open()
    {
        ReportContext ctx;
        ctx.conn = db.conn();
        ctx.reportsDir = kReportsDir;
        auto w = std::make_unique<Tfrm_Reconcile>(ctx);
        EXPECT_TRUE(w->FormCreate());
        return w;
    }

    static QStringList column(db::DataSet* ds, const QString& field)
    {
        QStringList out;
        for (int i = 0; i < ds->recordCount(); ++i)
            out << ds->valueAt(i, field).toString();
        return out;
    }
    // Returns −1 when no record has the value.
    static int rowOf(db::DataSet* ds, const QString& field, const QString& value)
    {
        return static_cast<int>(column(ds, field).indexOf(value));
    }
    // Ticks through the model the grid uses, so the model's own refusals and locking apply.
    static bool tick(ui::DataSetModel* model, int row)
    {
        return model->setData(model->index(row, model->columnOf(QStringLiteral("CLEAR"))), Qt::Checked,
                              Qt::CheckStateRole);
    }
    QString lastText() const { return prompter.lastText(); }
};

// The i-th report parameter as the window supplied it.
QString param(const Tfrm_Report* r, int i) { return r->reportData()->params.at(i).given; }

} // namespace

TEST_F(ReconcileWindow, ListsTickOnlyClearAndReloadWithTheDateLimitOnEachPage)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Reconciling Bank Statement");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->ts_UnclCheques);
    // Before a statement date is set, the list runs by date and includes the next day's C3. The
    // cancelled, other-type, external and bank-cleared cheques are left out.
    EXPECT_EQ(column(w->qry_Cheque, "REF"), (QStringList{"C7", "C1", "C9", "C2", "C3"}));
    // Only the Clear tick can be changed in either list.
    for (ui::DataSetModel* m : {w->chequeModel, w->depositModel})
        for (int c = 0; c < m->columnCount(); ++c)
            EXPECT_EQ(bool(m->flags(m->index(0, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)),
                      m->columns().at(c).field == "CLEAR")
                << m->columns().at(c).field.toStdString();

    // Setting the date does not reload by itself; the page change that follows reloads the
    // deposits with the limit.
    w->setStatementDate(QDate(2026, 3, 31));
    w->PageControl1->setCurrentWidget(w->ts_UnclDeposits);
    // Grouped by slip: the receipts without a slip, then slip 7.
    EXPECT_EQ(column(w->qry_Receipt, "RECEIPTNO"), (QStringList{"5", "1", "2"}));
    ASSERT_EQ(w->tv_SlipGroups->topLevelItemCount(), 2);
    const auto group = [&](int i) {
        const QTreeWidgetItem* g = w->tv_SlipGroups->topLevelItem(i);
        return QStringList{g->text(0), g->text(1), g->text(2)};
    };
    // Each group row gives the slip, its receipt count and its total: 500 + 25 = 525 for slip 7.
    EXPECT_EQ(group(0), (QStringList{"", "1", "$8.00"}));
    EXPECT_EQ(group(1), (QStringList{"7", "2", "$525.00"}));
    EXPECT_EQ(w->lbl_DepositCount->text(), "3");
    // 8 + 500 + 25 = 533.
    EXPECT_EQ(w->depositFooter->text("AMOUNT"), "$533.00");

    w->PageControl1->setCurrentWidget(w->ts_UnclCheques);
    EXPECT_EQ(column(w->qry_Cheque, "REF"), (QStringList{"C7", "C1", "C9", "C2"})); // C3 is the next day's

    // A tick holds its row against other workstations until the page changes.
    ASSERT_TRUE(tick(w->chequeModel, rowOf(w->qry_Cheque, "REF", "C2")));
    auto other = db.attachAnother();
    {
        db::Transaction theirs(other, db::TxKind::ReadCommitted);
        EXPECT_THROW(db::exec(theirs, "UPDATE CHEQUE SET CANCELLED = 'T' WHERE REF = 'C2'"), db::LockConflict);
        EXPECT_EQ(db::queryValue(theirs, "SELECT CLEAR FROM CHEQUE WHERE REF = 'C2'"), F);
    }
    // Leaving the page commits the tick, so a fresh read now sees T.
    w->PageControl1->setCurrentWidget(w->ts_Reconcile);
    EXPECT_EQ(rows("SELECT CLEAR FROM CHEQUE WHERE REF = 'C2'"), (QList<QVariantList>{{T}}));

    // Reconcile reads a tick made since, committed first.
    w->PageControl1->setCurrentWidget(w->ts_UnclDeposits);
    // This tick is made without a page change; Reconcile must commit it first and count it.
    ASSERT_TRUE(tick(w->depositModel, rowOf(w->qry_Receipt, "RECEIPTNO", "5")));
    w->btn_ReconcileClick();
    // Receipt 1 (500) plus the newly ticked receipt 5 (8) gives 508.
    EXPECT_EQ(w->ced_PresentedReceipts->value(), 508.00);
    EXPECT_EQ(rows("SELECT CLEAR FROM RECEIPT WHERE RECEIPTNO = '5'"), (QList<QVariantList>{{T}}));
}

TEST_F(ReconcileWindow, EveryCommandWantsAStatementDate)
{
    auto w = open();
    // Each handler is called through a member pointer. Every one must stop at the same request for
    // a statement date, and none may produce a report.
    for (auto handler : {&Tfrm_Reconcile::btn_ReconcileClick, &Tfrm_Reconcile::BitBtn5Click,
                         &Tfrm_Reconcile::btn_FinalRecReportClick, &Tfrm_Reconcile::btn_AcceptReconClick}) {
        prompter.clear();
        (w.get()->*handler)();
        EXPECT_EQ(prompter.texts(), QStringList{kSelectReconciliationDate});
    }
    EXPECT_EQ(w->lastReport(), nullptr);
}

// A cheque cancelled in the period fails the cash-book test alone: both
// reports and Accept still go on, and Accept clears the cheque drawn before
// the period that was ticked now.
TEST_F(ReconcileWindow, ReportsAndAcceptWhenOnlyTheCashBookDisagrees)
{
    acceptedBefore();
    auto w = open();
    // Once a period has been accepted, the opening balance is taken from CONTROL and can no longer
    // be typed.
    EXPECT_FALSE(w->ced_OpeningBal->isEnabled());
    EXPECT_EQ(w->ced_OpeningBal->value(), 1000.00);
    w->PageControl1->setCurrentWidget(w->ts_Reconcile);
    w->setStatementDate(QDate(2026, 3, 31));
    // Computed closing balance: opening 1000 − presented cheques 140 (C1, C7) + presented receipts
    // 500 (receipt 1) = 1360. It equals this figure, so the statement test passes.
    w->ced_ActualBalance->setValue(1360.00);
    w->btn_Reconcile->click();
    EXPECT_EQ(lastText(), kCashBookMismatch);
    // The trust balance is 1360 − unpresented cheques 55 (C2, C9) + unpresented receipts 48 (2, 4,
    // 5) = 1353, which equals the ledger's 1353 up to the statement date. The cash-book figure is
    // 1000 − 215 + 548 = 1333, and the gap of 20 is the cash-book mismatch.
    const std::pair<ui::MoneyEdit*, double> figures[] = {
        {w->ced_PresentedCheques, 140.00},   {w->ced_PresentedReceipts, 500.00}, {w->ced_ClosingBalance, 1360.00},
        {w->ced_ClosingBalance2, 1360.00},   {w->ced_UnpresentedCheques, 55.00}, {w->ced_UnpresentedReceipts, 48.00},
        {w->ced_TrustBalance, 1353.00},      {w->ced_DrawnCheques, 215.00},      {w->ced_Receipts, 548.00},
        {w->ced_TrustBalance2, 1333.00},     {w->ced_TotalLedgerBal, 1353.00},   {w->ced_TotalCashBalance, 1353.00},
    };
    for (const auto& [edit, want] : figures)
        EXPECT_EQ(edit->value(), want) << edit->objectName().toStdString();
    // Reconciling alone does not mark the report as printed, so the final report stays disabled.
    EXPECT_EQ(rows("SELECT RECONCILEREPORTPRINTED FROM CONTROL"), (QList<QVariantList>{{F}}));
    EXPECT_FALSE(w->btn_FinalRecReport->isEnabled());

    // The draft sets the printed mark and enables the final report, but Accept waits for the final
    // report.
    w->BitBtn5->click();
    Tfrm_Report* draft = w->lastReport();
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->reportPath().endsWith("Reconciliation.rpt"));
    ASSERT_EQ(draft->reportData()->params.size(), 6);
    // The parameters are the statement date as year,month,day text, then the presented cheques,
    // presented receipts, unpresented cheques, unpresented receipts and trust balance.
    const QStringList six = {"2026,03,31", "140.00", "500.00", "55.00", "48.00", "1353.00"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(param(draft, i), six[i]) << i;
    // The report lists the un-presented items by the figures' rule for NULL flags.
    const auto footers = draft->reportData()->rowsOf(report::RowKind::GroupFooter);
    ASSERT_EQ(footers.size(), 2);
    EXPECT_EQ(footers[0].cents.back(), 5500); // C2 and C9, whose flags are NULL
    EXPECT_EQ(footers[1].cents.back(), 4800); // 2, 4 and 5
    EXPECT_EQ(rows("SELECT RECONCILEREPORTPRINTED FROM CONTROL"), (QList<QVariantList>{{T}}));
    EXPECT_TRUE(w->btn_FinalRecReport->isEnabled());
    EXPECT_FALSE(w->btn_AcceptRecon->isEnabled());

    w->btn_FinalRecReport->click();
    Tfrm_Report* final = w->lastReport();
    ASSERT_NE(final, draft);
    EXPECT_TRUE(final->reportPath().endsWith("FinalReconciliation.rpt"));
    ASSERT_EQ(final->reportData()->params.size(), 9);
    EXPECT_EQ(param(final, 6), "215.00");
    EXPECT_EQ(param(final, 7), "548.00");
    // The period start is the day after the previously accepted statement date.
    EXPECT_EQ(param(final, 8), "2026,03,01");
    EXPECT_TRUE(w->btn_AcceptRecon->isEnabled());

    prompter.clear();
    // Accept stamps only the ticked cheques dated in or before the period and not cancelled, which
    // are C1 and C7. It stores the statement balance and cash-book balance as the new openings.
    w->btn_AcceptRecon->click();
    EXPECT_EQ(prompter.texts(), QStringList{kAccepted});
    const QVariant stamp = at(2026, 3, 31, 0, 0, 0);
    EXPECT_EQ(rows("SELECT REF FROM CHEQUE WHERE STATEMENTDATE = '2026-03-31' ORDER BY REF"),
              (QList<QVariantList>{{"C1"}, {"C7"}}));
    EXPECT_EQ(rows("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE, CLOSINGCASHBOOKBAL FROM CONTROL"),
              (QList<QVariantList>{{stamp, 1360.00, 1353.00}}));
    EXPECT_EQ(w->ced_OpeningBal->value(), 1360.00);
    EXPECT_EQ(w->ced_OpeningBal3->value(), 1353.00);
}

// A closing balance one cent away from the computed 1360 must keep the final report and Accept
// disabled.
TEST_F(ReconcileWindow, ACentOutEnablesNothing)
{
    acceptedBefore();
    auto w = open();
    w->setStatementDate(QDate(2026, 3, 31));
    w->ced_ActualBalance->setValue(1360.01);
    w->btn_Reconcile->click();
    EXPECT_EQ(lastText(), kStatementBalanceMismatch);
    w->BitBtn5->click();
    EXPECT_NE(w->lastReport(), nullptr);
    EXPECT_FALSE(w->btn_FinalRecReport->isEnabled());
    // The handler is called directly, because the button is disabled. It must still leave Accept
    // off.
    w->btn_FinalRecReportClick();
    EXPECT_FALSE(w->btn_AcceptRecon->isEnabled());
    prompter.clear();
    // Accept is refused, and CONTROL keeps the previous statement balance.
    w->btn_AcceptReconClick();
    EXPECT_EQ(prompter.texts(), QStringList{kAcceptNotBalanced});
    EXPECT_EQ(rows("SELECT LASTSTATEMENTBALANCE FROM CONTROL"), (QList<QVariantList>{{1000.00}}));
}

// With no accepted period in CONTROL, both openings must be typed and the period start is asked
// for.
TEST_F(ReconcileWindow, FirstReconciliationTypesOpeningsAndAsksThePeriodStart)
{
    auto w = open();
    ASSERT_TRUE(w->ced_OpeningBal->isEnabled());
    ASSERT_TRUE(w->ced_OpeningBal3->isEnabled());
    w->ced_OpeningBal->setValue(1000.00);
    w->ced_OpeningBal3->setValue(1060.00);
    w->setStatementDate(QDate(2026, 3, 31));
    w->ced_ActualBalance->setValue(1360.00);
    w->btn_Reconcile->click();
    EXPECT_EQ(lastText(), kReconciledInBalance);
    w->BitBtn5->click();

    // Cancelling the period start ends the command.
    prompter.clear();
    // Rejecting the date dialog ends the final report command, so the last report is still the
    // draft.
    prompter.dialog([](QDialog&) { return int(QDialog::Rejected); });
    Tfrm_Report* draft = w->lastReport();
    w->btn_FinalRecReport->click();
    EXPECT_EQ(w->lastReport(), draft);
    EXPECT_EQ(prompter.texts().front(), kFirstReconciliationPeriodStart);

    prompter.clear();
    // The period start dialog opens with no date, and the date entered becomes the final report's
    // ninth parameter.
    prompter.dialog([](QDialog& d) {
        auto& entry = dynamic_cast<ui::TDlg_DateTimeEntry&>(d);
        EXPECT_EQ(entry.windowTitle(), kPeriodStartCaption);
        EXPECT_FALSE(entry.date().isValid());
        entry.setDate(QDate(2026, 3, 1));
        return int(QDialog::Accepted);
    });
    w->btn_FinalRecReport->click();
    // All scripted answers were used.
    EXPECT_TRUE(prompter.done());
    ASSERT_NE(w->lastReport(), draft);
    EXPECT_EQ(param(w->lastReport(), 8), "2026,03,01");
    w->btn_AcceptRecon->click();
    EXPECT_EQ(lastText(), kAccepted);
    w->close();

    // The next window opens with the accepted figures.
    auto next = open();
    EXPECT_FALSE(next->ced_OpeningBal->isEnabled());
    EXPECT_EQ(next->ced_OpeningBal->value(), 1360.00);
    EXPECT_EQ(next->ced_OpeningBal3->value(), 1353.00);
    EXPECT_EQ(column(next->qry_Cheque, "REF"), (QStringList{"C9", "C2", "C3"}));
}

TEST_F(ReconcileWindow, AFailureWhileReconcilingClearsTheFiguresAndSaysSo)
{
    acceptedBefore();
    auto w = open();
    w->setStatementDate(QDate(2026, 3, 31));
    w->ced_ActualBalance->setValue(1360.00);
    w->btn_Reconcile->click();
    ASSERT_EQ(w->ced_TrustBalance->value(), 1353.00);

    // The other connection edits the CONTROL row and holds its transaction open, so the window
    // cannot get the row while reconciling.
    auto other = db.attachAnother();
    db::Transaction theirs(other, db::TxKind::Snapshot);
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    prompter.clear();
    w->btn_Reconcile->click();
    // The failure gives exactly one message, and the figures it would have shown are emptied
    // rather than left stale.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(lastText().startsWith(kReconcileFailed)) << lastText().toStdString();
    for (ui::MoneyEdit* e : {w->ced_PresentedCheques, w->ced_TrustBalance, w->ced_TotalLedgerBal})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();

    // A report whose mark cannot be written is not shown.
    prompter.clear();
    // The draft must write its printed mark to the locked CONTROL row. When it cannot, no report
    // is shown and the final report stays off.
    w->BitBtn5->click();
    EXPECT_EQ(prompter.texts(), QStringList{kControlInUse});
    EXPECT_EQ(w->lastReport(), nullptr);
    EXPECT_FALSE(w->btn_FinalRecReport->isEnabled());
    // Releases the other connection's hold on CONTROL.
    theirs.rollback();
}

TEST_F(ReconcileWindow, StatementPageImportsMatchesAndClears)
{
    auto w = open();
    w->PageControl1->setCurrentWidget(w->ts_ReadStatement);
    const auto write = [&](const QString& name, const QByteArray& text) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    // A layout with one header line is written to a file and loaded through the file prompt. The
    // window's layout must then equal it.
    StatementLayout layout;
    layout.headerLines = 1;
    prompter.file(write("bank.json", layout.toJson()));
    w->btn_LoadLayout->click();
    EXPECT_EQ(w->statementLayout(), layout);

    // The statement is looked for in the user's own folders: the home folder
    // at first, then wherever the last one was read.
    const auto statementFolder = [this] {
        for (auto p = prompter.prompts.rbegin(); p != prompter.prompts.rend(); ++p)
            if (p->kind == ScriptedPrompter::Kind::File && p->caption == "Read Electronic Bank Statement")
                return p->folder;
        return QString("(no file dialog)");
    };
    // An empty file name answers the dialog as cancelled, which only shows which folder it opened
    // in.
    prompter.file(QString());
    w->btn_StatementWizard->click();
    EXPECT_EQ(statementFolder(), QDir::homePath());
    prompter.file(write("bad.csv", "No,Date,Text,Ref,Amount\n1,31/03/2026,Cheque,C2,-50.00\n"
                                   "2,31/13/2026,Cheque,C9,-5.00\n"));
    w->btn_StatementWizard->click();
    EXPECT_TRUE(lastText().startsWith("Line 3:")) << lastText().toStdString();
    // The dialog now opens in the folder of the last file chosen, even though that file failed to
    // import.
    prompter.file(QString());
    w->btn_StatementWizard->click();
    EXPECT_EQ(QDir(statementFolder()).canonicalPath(), QDir(files.path()).canonicalPath());
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 0);

    prompter.file(write("good.csv", "No,Date,Text,Ref,Amount\n1,31/03/2026,Cheque,C2,-50.00\n"
                                    "2,31/03/2026,Cheque,C9,-5.01\n3,31/03/2026,Cheque,c1,-100.00\n"
                                    "4,31/03/2026,Deposit,2,25.00\n"));
    w->btn_StatementWizard->click();
    EXPECT_EQ(lastText(), "4 statement lines were read from good.csv.");
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 4);
    // −50.00 − 5.01 − 100.00 + 25.00 = −130.01.
    EXPECT_EQ(w->statementFooter->text("AMOUNT"), "-$130.01");
    // Of a statement line, only its number and reference can be typed.
    for (int c = 0; c < w->statementModel->columnCount(); ++c) {
        const QString field = w->statementModel->columns().at(c).field;
        const auto flags = w->statementModel->flags(w->statementModel->index(0, c));
        const bool changeable =
            (flags & Qt::ItemIsEditable) || ((flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled));
        EXPECT_EQ(changeable, field == "RECNO" || field == "REF") << field.toStdString();
    }

    prompter.answer(BtnYes);
    w->BitBtn1->click();
    // Deposits are ticked by hand: the question promises cheques only.
    ASSERT_GE(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[prompter.prompts.size() - 2].text,
              "This will match off all statement debits with your un-presented cheques, continue?");
    EXPECT_EQ(lastText(), autoMatchCompletedText(1));
    EXPECT_EQ(rows("SELECT CLEAR FROM CHEQUE WHERE REF = 'C2'"), (QList<QVariantList>{{T}}));
    EXPECT_EQ(column(w->tbl_EStatement, "ACCEPT"), (QStringList{"T", "F", "F", "F"}));

    const QString saved = files.filePath("saved.json");
    // The layout saved here reads back equal to the one loaded.
    prompter.file(saved);
    w->btn_SaveLayout->click();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(StatementLayout::fromJson(f.readAll()), layout);

    // Lines can be added and, after the question, deleted.
    w->btn_InsertLine->click();
    // The new line's first column is set, then posted, so the count includes it.
    ASSERT_TRUE(w->statementModel->setData(w->statementModel->index(w->tbl_EStatement->currentRow(), 0), 9));
    w->tbl_EStatement->checkBrowseMode();
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 5);
    prompter.answer(BtnYes);
    w->btn_DeleteLine->click();
    EXPECT_EQ(prompter.prompts.back().text, kDeleteRecord);
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 4);

    // Answered No, the clear keeps all four lines; answered Yes, it deletes them and empties the
    // grid.
    prompter.answer(BtnNo);
    w->BitBtn8->click();
    EXPECT_EQ(lastText(), kClearStatementQuestion);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ESTATEMENT"), (QList<QVariantList>{{4}}));
    prompter.answer(BtnYes);
    w->BitBtn8->click();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ESTATEMENT"), (QList<QVariantList>{{0}}));
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 0);
}

// Another workstation reads statement lines while this window shows the
// statement: Clear Statement, answered Yes, does not delete lines the user
// has not seen, and says so.
TEST_F(ReconcileWindow, ClearStatementLeavesLinesReadElsewhereSinceItWasShown)
{
    auto w = open();
    const auto line = [](int recNo, const char* ref) {
        return ImportedStatementLine{recNo, at(2026, 3, 31), QStringLiteral("Cheque"), QString::fromLatin1(ref),
                                     Money::fromDouble(-10)};
    };
    {
        db::Transaction mine(db.conn(), db::TxKind::ReadCommitted);
        // Two lines are committed before the page is shown, so the window displays exactly these
        // two.
        ImportStatementLines(mine, {line(1, "A"), line(2, "B")});
        mine.commit();
    }
    w->PageControl1->setCurrentWidget(w->ts_ReadStatement);
    ASSERT_EQ(w->tbl_EStatement->recordCount(), 2);
    db::ConnectionPtr other = db.attachAnother();
    {
        db::Transaction theirs(other, db::TxKind::ReadCommitted);
        // Another connection adds a line numbered 1, which is stored after the existing lines as
        // RECNO 3, while the window still shows two lines.
        ImportStatementLines(theirs, {line(1, "C")});
        theirs.commit();
    }
    prompter.answer(BtnYes);
    // Because a line appeared that the window had not shown, the clear deletes nothing and says
    // the statement changed.
    w->BitBtn8->click();
    EXPECT_EQ(lastText(), kClearStatementChanged);
    EXPECT_EQ(rows("SELECT RECNO, REF FROM ESTATEMENT ORDER BY RECNO"),
              (QList<QVariantList>{{1, "A"}, {2, "B"}, {3, "C"}}));
    // Shown again, the statement clears.
    EXPECT_EQ(w->tbl_EStatement->recordCount(), 3);
    prompter.answer(BtnYes);
    w->BitBtn8->click();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ESTATEMENT"), (QList<QVariantList>{{0}}));
    // The other connection is detached before the fixture's database is torn down.
    other->detach();
}

namespace {

// Receipt 1,000 on 5 January (presented), an EFT payment of 200 on 10
// January, the January statement at 1,000; the payment is cancelled on 3
// February with its "CX" credit dated that day.
class ReconcileAfterALaterCancellation : public ReconcileWindow {
protected:
    // Replaces the base SetUp, so the base seed rows are absent and only the rows below exist. The
    // clock is set to the morning of the cancellation day.
    void SetUp() override
    {
        Clock::install(&clock);
        Sleeper::install(&sleeper);
        clock.set(at(2026, 2, 3, 9));
        sql("INSERT INTO RECEIPT (RECEIPTNO, RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK, REXTERNAL) "
            "VALUES ('1', ?, 1000, 'T', 'F', 'F')",
            {at(2026, 1, 5)});
        // The EFT payment is marked cancelled, with its cancellation time earlier that same
        // morning.
        sql("INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL, "
            "DATETIMECANCELLED) VALUES ('1CEFT1', ?, 200, 'EFT', 'F', 'F', 'T', 'F', ?)",
            {at(2026, 1, 10), at(2026, 2, 3, 8, 30)});
        // SEQNO, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE
        const QVariantList ledger[] = {
            {1, at(2026, 1, 5), NUL, 1000.00, "MR"},
            {2, at(2026, 1, 10), 200.00, NUL, "MC"},
            {3, at(2026, 2, 3, 8, 30), NUL, 200.00, "CX"},
        };
        // The receipt credit, the payment debit, and the CX credit that puts the payment back on
        // the cancellation day.
        for (const auto& l : ledger)
            sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                "VALUES (?, '       101', ?, ?, ?, ?)",
                l);
    }
};

} // namespace

TEST_F(ReconcileAfterALaterCancellation, JanuaryListsReportsAndAcceptsTheChequeAsUnpresented)
{
    auto w = open();
    w->ced_OpeningBal->setValue(0.00);
    w->ced_OpeningBal3->setValue(0.00);
    w->setStatementDate(QDate(2026, 1, 31));
    // Visiting the deposits page and then the cheques page reloads the cheque list with the new
    // date limit.
    w->PageControl1->setCurrentWidget(w->ts_UnclDeposits);
    w->PageControl1->setCurrentWidget(w->ts_UnclCheques);
    // At the January statement date the later-cancelled payment is still listed as unpresented.
    EXPECT_EQ(column(w->qry_Cheque, "REF"), QStringList{"1CEFT1"});

    w->PageControl1->setCurrentWidget(w->ts_Reconcile);
    // Opening 0 + presented receipt 1000 = 1000, which balances. The ledger up to the statement
    // date is 1000 − 200 = 800, because the CX credit comes later.
    w->ced_ActualBalance->setValue(1000.00);
    w->btn_Reconcile->click();
    EXPECT_EQ(lastText(), kReconciledInBalance);
    EXPECT_EQ(w->ced_UnpresentedCheques->value(), 200.00);
    EXPECT_EQ(w->ced_TotalLedgerBal->value(), 800.00);

    w->BitBtn5->click();
    const auto footers = w->lastReport()->reportData()->rowsOf(report::RowKind::GroupFooter);
    ASSERT_EQ(footers.size(), 1);
    EXPECT_EQ(footers[0].cents.back(), 20000); // the draft lists the cheque with the figures
    // ... by the number the bank knows, not its later cancellation reference.
    const auto items = w->lastReport()->reportData()->rowsOf(report::RowKind::Detail);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].cells.value(0).trimmed(), "EFT1");
    // Answers the period start question so the final report can run.
    prompter.dialog([](QDialog& d) {
        dynamic_cast<ui::TDlg_DateTimeEntry&>(d).setDate(QDate(2026, 1, 1));
        return int(QDialog::Accepted);
    });
    w->btn_FinalRecReport->click();
    const auto finalFooters = w->lastReport()->reportData()->rowsOf(report::RowKind::GroupFooter);
    ASSERT_EQ(finalFooters.size(), 1);
    EXPECT_EQ(finalFooters[0].cents.back(), 20000);
    ASSERT_TRUE(w->btn_AcceptRecon->isEnabled());
    prompter.clear();
    w->btn_AcceptRecon->click();
    EXPECT_EQ(prompter.texts(), QStringList{kAccepted});
    EXPECT_EQ(rows("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE FROM CONTROL"),
              (QList<QVariantList>{{at(2026, 1, 31, 0, 0, 0), 1000.00}}));

    // On the cancellation date the cheque has left the list.
    w->setStatementDate(QDate(2026, 2, 3));
    w->PageControl1->setCurrentWidget(w->ts_UnclDeposits);
    w->PageControl1->setCurrentWidget(w->ts_UnclCheques);
    EXPECT_TRUE(column(w->qry_Cheque, "REF").isEmpty());
}

// The grid refuses to tick a cancelled cheque, naming it and its
// cancellation; a tick already there can be taken off.
TEST_F(ReconcileAfterALaterCancellation, TheGridRefusesToTickACancelledCheque)
{
    auto w = open();
    w->setStatementDate(QDate(2026, 1, 31));
    w->PageControl1->setCurrentWidget(w->ts_UnclDeposits);
    w->PageControl1->setCurrentWidget(w->ts_UnclCheques);
    ASSERT_EQ(column(w->qry_Cheque, "REF"), QStringList{"1CEFT1"});
    const QModelIndex cell = w->chequeModel->index(0, w->chequeModel->columnOf("CLEAR"));
    prompter.clear();
    // The tick is refused through the model with a message, and nothing is written, as the
    // committed read after the page change shows.
    EXPECT_FALSE(w->chequeModel->setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(prompter.texts(), QStringList{"Cheque [EFT1] was cancelled on 03/02/2026 (reference 1CEFT1) and its "
                                            "amount has been credited back to the file, so it cannot be cleared. If "
                                            "the bank has paid this cheque, the payment must be posted again."});
    w->PageControl1->setCurrentWidget(w->ts_Reconcile);
    EXPECT_EQ(rows("SELECT CLEAR FROM CHEQUE"), (QList<QVariantList>{{"F"}}));

    // A tick set directly in the table, so the grid shows a cancelled cheque already ticked.
    sql("UPDATE CHEQUE SET CLEAR = 'T'");
    w->PageControl1->setCurrentWidget(w->ts_UnclCheques);
    prompter.clear();
    // Taking the tick off is allowed without any message, and leaving the page commits F.
    EXPECT_TRUE(w->chequeModel->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(prompter.texts().isEmpty());
    w->PageControl1->setCurrentWidget(w->ts_Reconcile);
    EXPECT_EQ(rows("SELECT CLEAR FROM CHEQUE"), (QList<QVariantList>{{"F"}}));
}
