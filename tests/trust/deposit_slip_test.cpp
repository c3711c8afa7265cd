// Deposit-slip acceptance on closing the slip's report window: the slip
// number rises under the CONTROL lock and exactly the receipts the slip
// showed are marked banked, with other workstations holding rows.
#include "platform/db/control_lock.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/temp_database.h"
#include "engine/deposit_slip_acceptance.h"
#include "office/report_launchers.h"
#include "office/report_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Builds a report context from a connection, reports folder and printer name; every other field
// keeps its default.
ReportContext contextOf(db::ConnectionPtr conn, const QString& reportsDir, const QString& printer)
{
    ReportContext c;
    c.conn = std::move(conn);
    c.reportsDir = reportsDir;
    c.reportPrinter = printer;
    return c;
}

const QString kReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");

// Slip number 41 and four receipts: 102 is already banked, 101 has a null BANKED and 100 and 103
// are 'F', so the unbanked 100, 101 and 103 make up the slip.
void seed(const test::TempDatabase& db)
{
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    db::exec(tx, "UPDATE CONTROL SET COMPANYNAME = 'Smith & Co', DEPOSITSLIPNUMBER = 41");
    const QList<QVariantList> receipts = {
        {"100", "         1", "Cheque", 600.00, "F"},
        {"101", "         2", "Cash", 400.00, QVariant()},
        {"102", "         1", "Cheque", 50.00, "T"},
        {"103", "         3", "Cheque", 25.50, "F"},
    };
    for (const auto& r : receipts)
        db::exec(tx, "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, RTYPE, AMOUNT, BANKED, RDATETIME) "
                     "VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP)",
                 r);
    tx.commit();
}

int slipNumber(const test::TempDatabase& db)
{
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    return db::queryValue(tx, "SELECT DEPOSITSLIPNUMBER FROM CONTROL").toInt();
}

// Receipt numbers marked banked, sorted, so lists compare in a fixed order.
QStringList banked(const test::TempDatabase& db)
{
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    QStringList out;
    for (const auto& r : db::queryRows(tx, "SELECT RECEIPTNO FROM RECEIPT WHERE BANKED = 'T' ORDER BY RECEIPTNO"))
        out << r[0].toString();
    return out;
}

// Uninstalls the sleeper when the scope ends, including when a failed ASSERT returns from the test
// early.
struct SleeperScope {
    explicit SleeperScope(Sleeper* s) { Sleeper::install(s); }
    ~SleeperScope() { Sleeper::install(nullptr); }
};

} // namespace

TEST(DepositSlip, ClosingTheSlipAcceptsExactlyWhatItShowed)
{
    // What the second connection interferes with before the slip is closed.
    enum class Hold { Nothing, Receipt101, Control, Deleted103 };
    struct Case {
        const char* name;
        Btn answer;
        Hold hold;
        int number;
        QStringList banked;
        QString lastText;
        std::vector<int> waits;
    };
    // No leaves 41 and only 102 banked, and the question is the last message; Yes gives 42 and all
    // four banked; a held 101 stays unbanked after two recorded waits of 500; a held CONTROL row
    // keeps 41 and marks nothing; a deleted 103 still gives 42 but reports failure.
    const std::vector<Case> cases = {
        {"No changes nothing", BtnNo, Hold::Nothing, 41, {"102"}, kAcceptDepositSlipQuestion, {}},
        {"Yes raises the number and banks the slip's receipts", BtnYes, Hold::Nothing, 42,
         {"100", "101", "102", "103"}, kDepositsAccepted, {}},
        {"a receipt held elsewhere stays unbanked, the others are marked", BtnYes, Hold::Receipt101, 42,
         {"100", "102", "103"}, kDepositsFailed, {500, 500}},
        {"CONTROL held elsewhere marks nothing", BtnYes, Hold::Control, 41, {"102"}, kDepositsFailed, {500, 500}},
        {"a receipt of the slip deleted meanwhile is not reported as banked", BtnYes, Hold::Deleted103, 42,
         {"100", "101", "102"}, kDepositsFailed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDatabase db;
        seed(db);
        ScriptedPrompter sp;
        ScopedPrompter scope(&sp);
        RecordingSleeper sleeper;
        SleeperScope sleeperScope(&sleeper);

        QPointer<Tfrm_Report> w = launchDepositSlip(contextOf(db.conn(), kReportsDir, "DeskJet"));
        ASSERT_TRUE(w && w->reportData());
        // Cash receipt 101 comes first, then cheques 100 and 103.
        EXPECT_EQ(w->reportData()->keys, QStringList({"101", "100", "103"})); // by type: Cash, then Cheque
        EXPECT_TRUE(w->reportData()->headerLines.contains("Deposit Slip No. 41"));

        // A receipt posted after the slip was shown is not on it.
        {
            db::Transaction tx(db.conn(), db::TxKind::Snapshot);
            // Receipt 104 is unbanked but posted after the slip was shown; no case expects it
            // banked, so acceptance must use the slip's own receipts rather than a fresh query.
            db::exec(tx, "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT, BANKED) VALUES ('104', '         1', 9, 'F')");
            if (c.hold == Hold::Deleted103)
                db::exec(tx, "DELETE FROM RECEIPT WHERE RECEIPTNO = '103'");
            tx.commit();
        }
        // Another workstation holds a row.
        db::ConnectionPtr other = db.attachAnother();
        // Held open through the close so its row stays locked while acceptance runs.
        db::Transaction held(other, c.hold == Hold::Control ? db::TxKind::Snapshot : db::TxKind::ReadCommitted);
        if (c.hold == Hold::Receipt101)
            db::queryRows(held, "SELECT * FROM RECEIPT WHERE RECEIPTNO = '101' WITH LOCK");
        if (c.hold == Hold::Control) {
            ASSERT_TRUE(db::editControlRow(held, 1, 0));
        }

        sp.clear();
        sp.answer(c.answer);
        // Closing asks the question; flushing deferred deletes lets the QPointer go null once the
        // window has freed itself.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w); // the window frees itself

        // Releases the other connection's hold before the results are read.
        held.rollback();
        EXPECT_EQ(slipNumber(db), c.number);
        EXPECT_EQ(banked(db), c.banked);
        ASSERT_FALSE(sp.prompts.empty());
        EXPECT_EQ(sp.prompts[0].text, kAcceptDepositSlipQuestion);
        // Every case starts with the same Yes/No confirmation.
        EXPECT_EQ(sp.prompts[0].buttons, BtnYes | BtnNo);
        EXPECT_EQ(sp.prompts[0].type, MsgType::Confirmation);
        EXPECT_EQ(sp.lastText(), c.lastText);
        EXPECT_EQ(sp.prompts.back().type, MsgType::Confirmation);
        EXPECT_EQ(sleeper.waits, c.waits);
        EXPECT_TRUE(sp.unexpected.isEmpty());
        other->detach();
    }
}

TEST(DepositSlip, OnlyTheDepositSlipAsksAndAFailedSlipStillAsks)
{
    test::TempDatabase db;
    seed(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);

    // A slip that was never shown accepts nothing, whatever the answer.
    const std::vector<std::pair<Btn, QStringList>> answers = {
        {BtnNo, {kAcceptDepositSlipQuestion}},
        {BtnYes, {kAcceptDepositSlipQuestion, kNoSlipNothingAccepted}},
    };
    for (const auto& [answer, texts] : answers) {
        SCOPED_TRACE(answer == BtnYes ? "Yes" : "No");
        // Without the slip in the reports folder the launch fails with error 501 and the window
        // has no report data.
        QTemporaryDir empty; // a reports folder without the slip
        sp.clear();
        QPointer<Tfrm_Report> w = launchDepositSlip(contextOf(db.conn(), empty.path() + "\\", ""));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->reportData(), nullptr);
        EXPECT_TRUE(sp.lastText().startsWith("Error 501: "));
        sp.clear();
        sp.answer(answer);
        w->close();
        // Closing a slip that failed to load still asks; Yes then only reports that nothing was
        // accepted, and the number and banked receipts stay as seeded.
        EXPECT_EQ(sp.texts(), texts);
        EXPECT_EQ(slipNumber(db), 41);
        EXPECT_EQ(banked(db), QStringList{"102"});
    }

    sp.clear();
    // Scripts an empty answer to any input request while the standard report launches.
    sp.input("");
    QPointer<Tfrm_Report> w =
        launchStandardReport(StandardReport::OutstandingBalances, contextOf(db.conn(), kReportsDir, ""));
    ASSERT_TRUE(w && w->reportData());
    sp.clear();
    w->close();
    // Closing a report other than the deposit slip asks nothing.
    EXPECT_TRUE(sp.prompts.empty());
}

TEST(DepositSlip, ClosingTheMdiChildRunsTheAcceptance)
{
    test::TempDatabase db;
    seed(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    QMdiArea mdi;
    ReportContext ctx = contextOf(db.conn(), kReportsDir, "");
    // The present callback puts the report in an MDI sub-window, so it is the frame that gets
    // closed, and that close must still run the acceptance.
    ctx.present = [&](Tfrm_Report* w) { mdi.addSubWindow(w)->showMaximized(); };
    QPointer<Tfrm_Report> w = launchDepositSlip(ctx);
    ASSERT_TRUE(w && w->reportData());
    ASSERT_EQ(mdi.subWindowList().size(), 1);
    sp.answer(BtnYes);
    mdi.subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(slipNumber(db), 42);
    EXPECT_EQ(banked(db), QStringList({"100", "101", "102", "103"}));
    EXPECT_EQ(sp.lastText(), kDepositsAccepted);
}

// A slip with nothing on it (every receipt banked) has nothing to accept:
// closing it asks nothing and leaves the slip number alone.
TEST(DepositSlip, AnEmptySlipAsksNothing)
{
    test::TempDatabase db;
    seed(db);
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE RECEIPT SET BANKED = 'T'");
        tx.commit();
    }
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    QPointer<Tfrm_Report> w = launchDepositSlip(contextOf(db.conn(), kReportsDir, ""));
    ASSERT_TRUE(w && w->reportData());
    // Every receipt is banked, so the slip has no detail lines.
    EXPECT_EQ(w->reportData()->detailCount, 0);
    sp.clear();
    w->close();
    EXPECT_TRUE(sp.prompts.empty()) << sp.texts().join('|').toStdString();
    EXPECT_EQ(slipNumber(db), 41);
}

// Two workstations show the same slip; the second to accept it finds the
// slip number moved on by the first, accepts nothing and says so: the slip
// is counted once.
TEST(DepositSlip, TheSameSlipAcceptedOnTwoWorkstationsIsCountedOnce)
{
    // Two connections stand for two workstations, each showing slip 41.
    test::TempDatabase db;
    seed(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    db::ConnectionPtr other = db.attachAnother();
    QPointer<Tfrm_Report> mine = launchDepositSlip(contextOf(db.conn(), kReportsDir, ""));
    QPointer<Tfrm_Report> theirs = launchDepositSlip(contextOf(other, kReportsDir, ""));
    ASSERT_TRUE(mine && mine->reportData() && theirs && theirs->reportData());
    // Theirs is accepted first; mine then finds the slip accepted elsewhere, so the number rises
    // only once, to 42.
    for (const auto& [w, said] : {std::pair{theirs, kDepositsAccepted}, std::pair{mine, kSlipAcceptedElsewhere}}) {
        sp.clear();
        sp.answer(BtnYes);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sp.texts(), (QStringList{kAcceptDepositSlipQuestion, said}));
    }
    EXPECT_EQ(slipNumber(db), 42);
    EXPECT_EQ(banked(db), QStringList({"100", "101", "102", "103"}));
    other->detach();
}
