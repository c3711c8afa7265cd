// Postings per second: a receipt and a journal through the full posting path
// (CONTROL lock in a fresh transaction, rules under the lock, counters,
// document, ledger and cross-reference rows, commit) against the same
// statements issued bare (prepared once, no lock, no checks). Each run posts
// into a fresh database in a temporary folder of the data folder (--data=DIR,
// default /tmp/quillmar-bench); every commit is written
// through to the disk, as in the office.
#include "ledger_bench_data.h"
#include "quiet_prompter.h"
#include "ratio_reporter.h"
#include "platform/seams/prompter.h"
#include "engine/journal_posting.h"
#include "engine/posting_transaction.h"
#include "engine/receipt_posting.h"

#include <QDialog>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qm;
using namespace qm::trust;

namespace {

QString g_dataDir;

struct FreshOffice {
    QTemporaryDir dir{g_dataDir + QStringLiteral("/posting-XXXXXX")};
    db::ConnectionPtr conn;
    FreshOffice()
    {
        db::NewOfficeOptions o;
        o.path = dir.filePath(QStringLiteral("office.fdb"));
        o.adminPassword = QStringLiteral("bench");
        o.version = QStringLiteral(QUILLMAR_VERSION);
        conn = db::createOfficeDatabase(o);
    }
    // Both sides of the comparison wait for the disk at every commit.
    bool forcedWrites()
    {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        return db::queryValue(tx, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt() == 1;
    }
    // Pages written so far: with forced writes each one waits for the disk.
    qint64 pageWrites()
    {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        return db::queryValue(tx, QStringLiteral("SELECT I.MON$PAGE_WRITES FROM MON$DATABASE D "
                                                 "JOIN MON$IO_STATS I ON I.MON$STAT_ID = D.MON$STAT_ID"))
            .toLongLong();
    }
};

const QString kFile = QStringLiteral("       123");

void BM_Receipt_FullPath(benchmark::State& state)
{
    FreshOffice office;
    if (!office.forcedWrites()) {
        state.SkipWithError("forced writes are off");
        return;
    }
    bench::QuietPrompter prompter;
    ScopedPrompter scope(&prompter);
    db::Transaction tx(office.conn, db::TxKind::Snapshot);
    PostingTexts texts = ReceiptPosting::texts();
    texts.posted.clear();
    const qint64 writesBefore = office.pageWrites();
    for (auto _ : state) {
        ReceiptPosting r;
        r.fileNumber = kFile;
        r.user = QStringLiteral("Bench");
        r.postedAt = QDateTime::currentDateTime();
        r.type = QStringLiteral("Cash");
        r.payer = QStringLiteral("Payer");
        r.purpose = QStringLiteral("Purpose");
        r.amount = Money::cents(12550);
        PostingTransaction t(tx, texts);
        t.lockedPeriodOn(r.postedAt.date());
        if (t.run([&](PostingContext& c) { r.write(c); }) != PostingOutcome::Posted) {
            state.SkipWithError("a posting failed");
            return;
        }
    }
    state.counters["page_writes"] = benchmark::Counter(static_cast<double>(office.pageWrites() - writesBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("postings");
}
BENCHMARK(BM_Receipt_FullPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Journal_FullPath(benchmark::State& state)
{
    FreshOffice office;
    bench::QuietPrompter prompter;
    ScopedPrompter scope(&prompter);
    db::Transaction tx(office.conn, db::TxKind::Snapshot);
    PostingTexts texts = JournalPosting::texts();
    texts.posted.clear();
    {
        // Money on the file the journals take it from.
        ReceiptPosting r;
        r.fileNumber = kFile;
        r.postedAt = QDateTime::currentDateTime();
        r.amount = Money::fromDouble(1e9);
        PostingTransaction(tx, ReceiptPosting::texts()).run([&](PostingContext& c) { r.write(c); });
    }
    const qint64 writesBefore = office.pageWrites();
    for (auto _ : state) {
        JournalPosting j;
        j.fromAccount = QStringLiteral("123");
        j.toAccount = QStringLiteral("H1");
        j.user = QStringLiteral("Bench");
        j.postedAt = QDateTime::currentDateTime();
        j.description = QStringLiteral("Journal");
        j.amount = Money::cents(1000);
        PostingTransaction t(tx, texts);
        // The rules again under the lock.
        t.lockedPeriodOn(j.postedAt.date()).coverFrom(kFile, j.postedAt.date(), j.amount);
        if (t.run([&](PostingContext& c) { j.write(c); }) != PostingOutcome::Posted) {
            state.SkipWithError("a posting failed");
            return;
        }
    }
    state.counters["page_writes"] = benchmark::Counter(static_cast<double>(office.pageWrites() - writesBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("postings");
}
BENCHMARK(BM_Journal_FullPath)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statements of a receipt, prepared once, without the lock and the rules.
void BM_Receipt_BareStatements(benchmark::State& state)
{
    FreshOffice office;
    if (!office.forcedWrites()) {
        state.SkipWithError("forced writes are off");
        return;
    }
    db::Transaction tx(office.conn, db::TxKind::Snapshot);
    tx.start();
    db::Statement counter(tx, QStringLiteral("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 1, "
                                             "EASYSETUPCOMPLETE = 2 RETURNING LASTRECEIPTNO, DEPOSITSLIPNUMBER"));
    db::Statement receipt(tx, QStringLiteral("INSERT INTO RECEIPT (RDATETIME, RECEIPTNO, FILENUMBER, VORP, BSB, PAIDBY, "
                                             "DRAWER, PARTICULARS, BANKNAME, BRANCHNAME, RTYPE, AMOUNT, BANKED, CLEAR, "
                                             "CLEAREDATBANK, ACCEPT, REXTERNAL, EXTERNALORIGIN, DEPOSITSLIPNO) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::Statement seq(tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = COALESCE(LASTTRUSTSEQNO, 0) + 1 "
                                         "RETURNING LASTTRUSTSEQNO"));
    db::Statement ledger(tx, QStringLiteral("INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, "
                                            "DETAILS, DB_AMOUNT, CR_AMOUNT, LTYPE, JNL) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::Statement xref(tx, QStringLiteral("INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)"));
    const QString f = QStringLiteral("F");
    const qint64 writesBefore = office.pageWrites();
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTime();
        tx.start();
        counter.execute();
        counter.next();
        const QString no = QString::number(counter.value(0).toInt());
        receipt.execute({QDateTime(now.date(), QTime(0, 0)), no, kFile, QString(""), QString(), QStringLiteral("Payer"),
                         QString(), QStringLiteral("Purpose"), QString(), QString(), QStringLiteral("Cash"), 125.5,
                         QVariant(), f, f, f, f, f, counter.value(1)});
        seq.execute();
        seq.next();
        const int s = seq.value(0).toInt();
        ledger.execute({s, kFile, QString(""), now, QStringLiteral("Bench"), no, QStringLiteral("Payer"),
                        QStringLiteral("Purpose"), QVariant(), 125.5, QStringLiteral("MR"), QVariant()});
        xref.execute({s, QStringLiteral("MR") + no});
        tx.commit(); // the prepared statements belong to the attachment and run in the next transaction
    }
    state.counters["page_writes"] = benchmark::Counter(static_cast<double>(office.pageWrites() - writesBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("postings");
}
BENCHMARK(BM_Receipt_BareStatements)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_dataDir = bench::takeDataDir(argc, argv);
    QDir().mkpath(g_dataDir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter(
        std::vector<bench::RatioReporter::Pair>{{"BM_Receipt_FullPath", "BM_Receipt_BareStatements"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
