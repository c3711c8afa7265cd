// Postings per second: a receipt, a payment (cheque) and a journal through
// the full posting path of the file window (the rules' checks before the
// lock, the CONTROL lock in a fresh transaction, the rules again under it,
// counters, document, ledger and cross-reference rows, commit), each against
// its own statements issued bare (prepared once, no lock, no checks), on a
// file whose ledger already holds 1,000 and 100,000 rows. Each posting path
// also reports the time it held the CONTROL lock (median over its postings,
// "lock_ms"), and the *_LockHeldBySize benchmarks post alternately on both
// files to compare that time by file size: it should not grow with the
// file's history; BM_TwoWorkstationPayments_LockHeldBySize does the same
// with another workstation's payment from the same file between each
// posting's check and its lock (the balance noted before the lock is then
// confirmed from the row posted since alone).
// Each run posts into a copy of a cached office in a temporary folder of the
// data folder (--data=DIR, default /tmp/quillmar-bench); every commit is
// written through to the disk, as in the office. Every ratio is the median of
// interleaved rounds (five unless the command line says otherwise).
#include "bench_receipt.h"
#include "ledger_bench_data.h"
#include "quiet_prompter.h"
#include "ratio_reporter.h"
#include "platform/seams/prompter.h"
#include "engine/journal_posting.h"
#include "engine/payment_number.h"
#include "engine/payment_posting.h"
#include "engine/posting_sequence.h"
#include "engine/receipt_posting.h"

#include <QTemporaryDir>

#include <cstdio>
#include <array>
#include <map>

#include <benchmark/benchmark.h>

using namespace qm;
using namespace qm::trust;

namespace {

QString g_dataDir;
const QString kFile = QStringLiteral("       123");
const QString kFileTyped = QStringLiteral("123");
const QString kHolding = QStringLiteral("H1");
constexpr int kSmallFile = 1000;
constexpr int kLargeFile = 100000;

// An office whose file kFile holds `rows` LEDGER rows over the two years
// before today, with money enough for every payment and journal to come.
QString officeTemplate(int rows)
{
    return bench::cachedOffice(g_dataDir, QStringLiteral("posting-file-%1-v1.fdb").arg(rows), [&](db::Transaction& tx) {
        db::Statement insert(tx, QStringLiteral("INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, "
                                                "PAYEE, DETAILS, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                                                "VALUES (?, ?, '', ?, 'Bench', ?, 'Payee', 'Details', ?, ?, ?)"));
        const QDateTime start(QDate::currentDate().addYears(-2), QTime(9, 0));
        const qint64 span = start.secsTo(QDateTime(QDate::currentDate().addDays(-1), QTime(17, 0)));
        for (int i = 0; i < rows; ++i) {
            const bool credit = i == 0 || i % 3 != 0;
            const double amount = i == 0 ? 1e9 : 100.25;
            insert.execute({i + 1, kFile, start.addSecs(span * i / rows), QString::number(i + 1),
                            credit ? QVariant() : QVariant(amount), credit ? QVariant(amount) : QVariant(),
                            credit ? QStringLiteral("MR") : QStringLiteral("MC")});
        }
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = ?"), {rows});
        db::exec(tx, QStringLiteral("INSERT INTO HLDACC (ACCOUNTNUMBER) VALUES (?)"), {kHolding});
        tx.commit();
        bench::ledgerStatistics(tx);
    });
}

// A copy of the office for one round, removed after it.
struct Office {
    QTemporaryDir dir{g_dataDir + QStringLiteral("/posting-XXXXXX")};
    db::ConnectionPtr conn;
    explicit Office(int rows)
    {
        const QString path = dir.filePath(QStringLiteral("office.fdb"));
        QFile::copy(officeTemplate(rows), path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn = bench::attach(path);
    }
    // Both sides of the comparison wait for the disk at every commit.
    bool forcedWrites()
    {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        return db::queryValue(tx, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt() == 1;
    }
};

double medianMs(std::vector<qint64> ns)
{
    std::vector<double> ms(ns.begin(), ns.end());
    for (double& m : ms)
        m /= 1e6;
    return bench::RatioReporter::median(ms);
}

// The full path of one posting as the file window takes it, on one office:
// the checks (locked period, the overdraw rule on the debited account), then
// the posting transaction with the body.
template <typename Posting>
struct WindowPath {
    Office office;
    bench::QuietPrompter prompter;
    db::Transaction read{office.conn, db::TxKind::ReadCommitted};
    db::Transaction tx{office.conn, db::TxKind::Snapshot};
    QString failure;
    explicit WindowPath(int rows) : office(rows) {}

    // The time the posting held the CONTROL lock; nothing when it failed.
    std::optional<qint64> post(const QString& debited, Money debit, const std::function<void(PostingContext&)>& body,
                               const std::function<void(PostingSequence&, db::Transaction&)>& beforePost = {})
    {
        ScopedPrompter scope(&prompter);
        PostingSteps steps = PostingSteps::of<Posting>(QDate::currentDate());
        steps.texts.posted.clear();
        steps.debitAccount = debited;
        steps.debit = debit;
        PostingSequence seq(steps);
        if (!seq.check(read).isDone()) {
            failure = QStringLiteral("refused by the checks");
            return std::nullopt;
        }
        if (beforePost)
            beforePost(seq, read); // the window's number dialog
        if (!seq.post(tx, body).isDone()) {
            failure = seq.failure();
            return std::nullopt;
        }
        return seq.lockHeldNs();
    }
};

template <typename Posting>
void postThroughTheWindowPath(benchmark::State& state, const char* kind, const QString& debited, Money debit,
                              const std::function<void(PostingContext&)>& body,
                              const std::function<void(PostingSequence&, db::Transaction&)>& beforePost = {})
{
    WindowPath<Posting> path(static_cast<int>(state.range(0)));
    if (!path.office.forcedWrites()) {
        state.SkipWithError("forced writes are off");
        return;
    }
    std::vector<qint64> held;
    for (auto _ : state) {
        const std::optional<qint64> ns = path.post(debited, debit, body, beforePost);
        if (!ns) {
            state.SkipWithError(("a posting failed: " + path.failure.toStdString()).c_str());
            return;
        }
        held.push_back(*ns);
    }
    state.counters["lock_ms"] = medianMs(held);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(kind) + " on a file of " + std::to_string(state.range(0)) + " rows");
}

// The time under the lock on the small file and on the large one, posted
// alternately so that the disk's busy moments fall on both alike.
struct HeldBySize {
    std::vector<qint64> small, large;
};
std::map<std::string, HeldBySize> g_heldBySize;

template <typename Posting>
void lockHeldBySize(benchmark::State& state, const char* kind, const QString& debited, Money debit,
                    const std::function<void(PostingContext&)>& body,
                    const std::function<void(PostingSequence&, db::Transaction&)>& beforePost = {})
{
    WindowPath<Posting> small(kSmallFile), large(kLargeFile);
    HeldBySize& held = g_heldBySize[kind];
    bool largeFirst = false;
    for (auto _ : state) {
        for (WindowPath<Posting>* path : largeFirst ? std::array{&large, &small} : std::array{&small, &large}) {
            const std::optional<qint64> ns = path->post(debited, debit, body, beforePost);
            if (!ns) {
                state.SkipWithError(("a posting failed: " + path->failure.toStdString()).c_str());
                return;
            }
            (path == &small ? held.small : held.large).push_back(*ns);
        }
        largeFirst = !largeFirst;
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.SetLabel(std::string(kind) + ", alternately on files of 1,000 and 100,000 rows");
}

// Two workstations debiting one account: the first checks the overdraw
// rule (noting the balance), the second posts a payment from the same
// account meanwhile, then the first posts. Under the lock the first finds
// the second's row posted since its note: the time it holds the lock, on
// the file of 1,000 rows and on the one of 100,000, posted alternately.
template <typename Posting>
void twoWorkstationsBySize(benchmark::State& state, const char* kind, Money debit,
                           const std::function<void(PostingContext&)>& body,
                           const std::function<void(PostingSequence&, db::Transaction&)>& beforePost = {})
{
    struct Pair {
        WindowPath<Posting> first;
        db::ConnectionPtr otherConn;
        std::unique_ptr<db::Transaction> otherRead, otherTx;
        explicit Pair(int rows) : first(rows)
        {
            otherConn = bench::attach(first.office.dir.filePath(QStringLiteral("office.fdb")));
            otherRead = std::make_unique<db::Transaction>(otherConn, db::TxKind::ReadCommitted);
            otherTx = std::make_unique<db::Transaction>(otherConn, db::TxKind::Snapshot);
        }
    };
    Pair small(kSmallFile), large(kLargeFile);
    HeldBySize& held = g_heldBySize[kind];
    bool largeFirst = false;
    for (auto _ : state) {
        for (Pair* p : largeFirst ? std::array{&large, &small} : std::array{&small, &large}) {
            ScopedPrompter scope(&p->first.prompter);
            PostingSteps steps = PostingSteps::of<Posting>(QDate::currentDate());
            steps.texts.posted.clear();
            steps.debitAccount = kFile;
            steps.debit = debit;
            PostingSequence mine(steps), theirs(steps);
            if (!mine.check(p->first.read).isDone() || !theirs.check(*p->otherRead).isDone()) {
                state.SkipWithError("refused by the checks");
                return;
            }
            if (beforePost)
                beforePost(theirs, *p->otherRead);
            if (!theirs.post(*p->otherTx, body).isDone()) {
                state.SkipWithError(("the other workstation's posting failed: " + theirs.failure().toStdString()).c_str());
                return;
            }
            if (beforePost)
                beforePost(mine, p->first.read);
            if (!mine.post(p->first.tx, body).isDone()) {
                state.SkipWithError(("a posting failed: " + mine.failure().toStdString()).c_str());
                return;
            }
            (p == &small ? held.small : held.large).push_back(mine.lockHeldNs());
        }
        largeFirst = !largeFirst;
    }
    state.SetItemsProcessed(4 * state.iterations());
    state.SetLabel(std::string(kind) + ", two workstations on one file, files of 1,000 and 100,000 rows alternately");
}

void writeReceipt(PostingContext& c) { bench::writeReceipt(c, kFile, Money::cents(12550)); }

const Money kPaid = Money::cents(12550);
QString g_chequeNumber;
// The window's number dialog: the proposed number, confirmed, taken with the lock.
void askChequeNumber(PostingSequence& seq, db::Transaction& read)
{
    g_chequeNumber = nextChequeNumberProposal(read);
    seq.setsCounter(Counter::Cheque, g_chequeNumber.toInt());
}
void writePayment(PostingContext& c)
{
    PaymentPosting p;
    p.fileNumber = kFile;
    p.user = QStringLiteral("Bench");
    p.postedAt = QDateTime::currentDateTime();
    p.type = QStringLiteral("Cheque");
    p.number = g_chequeNumber;
    p.payee = QStringLiteral("Payee");
    p.description = QStringLiteral("Purpose");
    p.amount = kPaid;
    p.write(c);
}

const Money kMoved = Money::cents(1000);
void writeJournal(PostingContext& c)
{
    JournalPosting j;
    j.fromAccount = kFileTyped;
    j.toAccount = kHolding;
    j.user = QStringLiteral("Bench");
    j.postedAt = QDateTime::currentDateTime();
    j.description = QStringLiteral("Journal");
    j.amount = kMoved;
    j.write(c);
}

void BM_Receipt_FullPath(benchmark::State& state)
{
    postThroughTheWindowPath<ReceiptPosting>(state, "receipts", QString(), Money(), writeReceipt);
}
void BM_Payment_FullPath(benchmark::State& state)
{
    postThroughTheWindowPath<PaymentPosting>(state, "cheques", kFile, kPaid, writePayment, askChequeNumber);
}
void BM_Journal_FullPath(benchmark::State& state)
{
    postThroughTheWindowPath<JournalPosting>(state, "journals", kFile, kMoved, writeJournal);
}
void BM_Receipt_LockHeldBySize(benchmark::State& state)
{
    lockHeldBySize<ReceiptPosting>(state, "receipts", QString(), Money(), writeReceipt);
}
void BM_Payment_LockHeldBySize(benchmark::State& state)
{
    lockHeldBySize<PaymentPosting>(state, "cheques", kFile, kPaid, writePayment, askChequeNumber);
}
void BM_Journal_LockHeldBySize(benchmark::State& state)
{
    lockHeldBySize<JournalPosting>(state, "journals", kFile, kMoved, writeJournal);
}

// The bare statements of a posting, prepared once: `write` runs them in a
// fresh transaction, then the commit.
struct Bare {
    Office office;
    db::Transaction tx;
    explicit Bare(int rows) : office(rows), tx(office.conn, db::TxKind::Snapshot) { tx.start(); }
};

void runBare(benchmark::State& state, Bare& b, const char* kind, const std::function<void()>& write)
{
    if (!b.office.forcedWrites()) {
        state.SkipWithError("forced writes are off");
        return;
    }
    for (auto _ : state) {
        b.tx.start();
        write();
        b.tx.commit(); // the prepared statements belong to the attachment and run in the next transaction
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(kind) + " on a file of " + std::to_string(state.range(0)) + " rows");
}

// The LEDGER row and its TXREF row with the next sequence number.
struct BareLedger {
    db::Statement seq, ledger, xref;
    explicit BareLedger(db::Transaction& tx)
        : seq(tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = COALESCE(LASTTRUSTSEQNO, 0) + 1 "
                                 "RETURNING LASTTRUSTSEQNO")),
          ledger(tx, QStringLiteral("INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, "
                                    "DETAILS, DB_AMOUNT, CR_AMOUNT, LTYPE, JNL) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          xref(tx, QStringLiteral("INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)"))
    {
    }
    void post(const QString& account, const QDateTime& at, const QString& ref, const QVariant& debit,
              const QVariant& credit, const QString& ltype, const QVariant& jnl)
    {
        seq.execute();
        seq.next();
        const int s = seq.value(0).toInt();
        ledger.execute({s, account, QString(""), at, QStringLiteral("Bench"), ref, QStringLiteral("Payee"),
                        QStringLiteral("Purpose"), debit, credit, ltype, jnl});
        xref.execute({s, jnl.isNull() ? ltype + ref : jnl});
    }
};

void BM_Receipt_BareStatements(benchmark::State& state)
{
    Bare b(static_cast<int>(state.range(0)));
    db::Statement counter(b.tx, QStringLiteral("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 1, "
                                               "EASYSETUPCOMPLETE = 2 RETURNING LASTRECEIPTNO, DEPOSITSLIPNUMBER"));
    db::Statement receipt(b.tx, QStringLiteral("INSERT INTO RECEIPT (RDATETIME, RECEIPTNO, FILENUMBER, VORP, BSB, "
                                               "PAIDBY, DRAWER, PARTICULARS, BANKNAME, BRANCHNAME, RTYPE, AMOUNT, "
                                               "BANKED, CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL, EXTERNALORIGIN, "
                                               "DEPOSITSLIPNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                               "?, ?, ?, ?)"));
    BareLedger ledger(b.tx);
    const QString f = QStringLiteral("F");
    runBare(state, b, "receipts", [&] {
        const QDateTime now = QDateTime::currentDateTime();
        counter.execute();
        counter.next();
        const QString no = QString::number(counter.value(0).toInt());
        receipt.execute({QDateTime(now.date(), QTime(0, 0)), no, kFile, QString(""), QString(), QStringLiteral("Payer"),
                         QString(), QStringLiteral("Purpose"), QString(), QString(), QStringLiteral("Cash"), 125.5,
                         QVariant(), f, f, f, f, f, counter.value(1)});
        ledger.post(kFile, now, no, QVariant(), 125.5, QStringLiteral("MR"), QVariant());
    });
}

void BM_Payment_BareStatements(benchmark::State& state)
{
    Bare b(static_cast<int>(state.range(0)));
    db::Statement counter(b.tx, QStringLiteral("UPDATE CONTROL SET LASTCHEQUENUMBER = COALESCE(LASTCHEQUENUMBER, 0) + 1, "
                                               "EASYSETUPCOMPLETE = 2 RETURNING LASTCHEQUENUMBER"));
    db::Statement cheque(b.tx, QStringLiteral("INSERT INTO CHEQUE (DATETIME, FILENUMBER, REF, VORP, PAYEE, DESCRIPTION, "
                                              "CTYPE, CLEAR, CLEAREDATBANK, CANCEL, CANCELLED, ACCEPT, CEXTERNAL, "
                                              "EXTERNALORIGIN, AMOUNT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                              "?, ?)"));
    BareLedger ledger(b.tx);
    const QString f = QStringLiteral("F");
    runBare(state, b, "cheques", [&] {
        const QDateTime now = QDateTime::currentDateTime();
        counter.execute();
        counter.next();
        const QString ref = QStringLiteral("%1").arg(counter.value(0).toInt(), 6, 10, QLatin1Char('0'));
        cheque.execute({now, kFile, ref, QString(""), QStringLiteral("Payee"), QStringLiteral("Purpose"),
                        QStringLiteral("Cheque"), f, f, f, f, f, f, f, 125.5});
        ledger.post(kFile, now, ref, 125.5, QVariant(), QStringLiteral("MC"), QVariant());
    });
}

void BM_Journal_BareStatements(benchmark::State& state)
{
    Bare b(static_cast<int>(state.range(0)));
    db::Statement counter(b.tx, QStringLiteral("UPDATE CONTROL SET LASTJOURNALNO = COALESCE(LASTJOURNALNO, 0) + 1, "
                                               "EASYSETUPCOMPLETE = 2 RETURNING LASTJOURNALNO"));
    db::Statement genjnl(b.tx, QStringLiteral("INSERT INTO GENJNL (FILENUMBER, BFILENUMBER, VORP, GDATETIME, GUSER, "
                                              "DESCRIPTION, DB_AMOUNT, CR_AMOUNT, JOURNALNO) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    BareLedger ledger(b.tx);
    runBare(state, b, "journals", [&] {
        const QDateTime now = QDateTime::currentDateTime();
        counter.execute();
        counter.next();
        const QString no = QString::number(counter.value(0).toInt());
        const QString jnl = QStringLiteral("MJ") + no;
        genjnl.execute({kFile, QVariant(), QString(""), now, QStringLiteral("Bench"), QStringLiteral("Journal"), 10.0,
                        QVariant(), jnl});
        genjnl.execute({kHolding, QVariant(), QString(""), now, QStringLiteral("Bench"), QStringLiteral("Journal"),
                        QVariant(), 10.0, jnl});
        ledger.post(kFile, now, no, 10.0, QVariant(), QStringLiteral("MJ"), jnl);
        ledger.post(kHolding, now, no, QVariant(), 10.0, QStringLiteral("MJ"), jnl);
    });
}

// The payments of two workstations on one account.
void BM_TwoWorkstationPayments_LockHeldBySize(benchmark::State& state)
{
    twoWorkstationsBySize<PaymentPosting>(state, "two-ws", kPaid, writePayment, askChequeNumber);
}

#define POSTING_BENCHMARK(name) \
    BENCHMARK(name)->Arg(kSmallFile)->Arg(kLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()
POSTING_BENCHMARK(BM_Receipt_FullPath);
POSTING_BENCHMARK(BM_Receipt_BareStatements);
POSTING_BENCHMARK(BM_Payment_FullPath);
POSTING_BENCHMARK(BM_Payment_BareStatements);
POSTING_BENCHMARK(BM_Journal_FullPath);
POSTING_BENCHMARK(BM_Journal_BareStatements);
BENCHMARK(BM_Receipt_LockHeldBySize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Payment_LockHeldBySize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Journal_LockHeldBySize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoWorkstationPayments_LockHeldBySize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_dataDir = bench::takeDataDir(argc, argv);
    QDir().mkpath(g_dataDir);
    std::vector<char*> args;
    // Each posting waits for the disk, which other work on the machine
    // shares: rounds of about half a second, so each holds a few dozen postings.
    bench::addDefaultRounds(argc, argv, args, 2.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The cached offices are made before any round is timed.
    officeTemplate(kSmallFile);
    officeTemplate(kLargeFile);
    std::vector<bench::RatioReporter::Pair> pairs;
    for (const char* kind : {"Receipt", "Payment", "Journal"})
        for (int rows : {kSmallFile, kLargeFile})
            pairs.push_back({std::string("BM_") + kind + "_FullPath/" + std::to_string(rows),
                             std::string("BM_") + kind + "_BareStatements/" + std::to_string(rows)});
    bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [kind, held] : g_heldBySize) {
        const double small = medianMs(held.small), large = medianMs(held.large);
        std::printf("lock %-9s %.3f ms on the file of 100,000 rows vs %.3f ms on the file of 1,000: %.2fx "
                    "(medians of the time held under the CONTROL lock, %zu postings each, posted alternately)\n",
                    kind.c_str(), large, small, small > 0 ? large / small : 0.0, held.large.size());
    }
    benchmark::Shutdown();
    return 0;
}
