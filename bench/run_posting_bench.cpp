// The live fee run and the CONTROL lock: how long a run holds it, so that
// other workstations keep posting while a run goes in.
//
//   1. A fee run over every open file of the 1,000,000-row ledger (about
//      8,600 files charged a fee and one tax: some 17,000 rows written), while
//      another workstation posts a receipt every 50 ms with its three
//      attempts at the lock, 500 ms apart: the time the run holds the lock
//      against the longest the receipt's attempts can wait for it (goal: no
//      longer), and the receipts refused meanwhile (goal: none).
//   2. A fee run of 10 files (one file type), with a receipt posted by
//      another workstation between the run's computation and its lock, on
//      the 1,000,000-row ledger and on one of 10,000 rows with the same
//      history per file, alternately: the time under the lock should not
//      grow with the ledger (goal: within 1.5x).
//
// Each round posts into a copy of the cached ledger in a temporary folder of
// the data folder (--data=DIR, default /tmp/quillmar-bench); --rounds=N
// (default 3 for the large run, 7 for the small one). The figures are
// medians; the lowest and highest round stand beside them.
#include "bench_receipt.h"
#include "ledger_bench_data.h"
#include "quiet_prompter.h"
#include "platform/seams/prompter.h"
#include "engine/fee_posting.h"
#include "engine/posting_sequence.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace qm;
using namespace qm::trust;

namespace {

QString g_dataDir;
const QDate kStamp(2025, 1, 2);
constexpr int kSmallLedgerRows = 10000;
constexpr int kSmallLedgerFiles = bench::kFiles * kSmallLedgerRows / bench::kLedgerRows;
constexpr int kRunFiles = 10;

// The ledger of 10,000 rows: the large ledger's rows per file over a
// hundredth of its files.
QString smallLedger()
{
    return bench::cachedOffice(g_dataDir, QStringLiteral("ledger-10k-v1.fdb"), [](db::Transaction& tx) {
        bench::fillLedger(tx, kSmallLedgerRows, kSmallLedgerFiles);
        bench::fillAccounts(tx, kSmallLedgerFiles);
        bench::ledgerStatistics(tx);
    });
}

// A copy of a cached ledger for one round, removed after it.
struct Office {
    QTemporaryDir dir{g_dataDir + QStringLiteral("/runs-XXXXXX")};
    QString path;
    db::ConnectionPtr conn;
    explicit Office(const QString& source)
    {
        path = dir.filePath(QStringLiteral("office.fdb"));
        QFile::copy(source, path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn = bench::attach(path);
        db::Transaction tx(conn, db::TxKind::ReadCommitted);
        // The run's ten files have a type of their own.
        db::exec(tx, QStringLiteral("UPDATE TFILE SET FILETYPE = 'Ten' WHERE FILENUMBER IN (SELECT FIRST 10 "
                                    "FILENUMBER FROM TFILE WHERE STATUS = 'Open' ORDER BY FILENUMBER)"));
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET ALLOWOVERDRAW = 'F', LASTJOURNALNO = 0, FEEPOST = 0"));
        tx.commit();
    }
};

FeeRunPosting feeRun(db::Transaction& read, const QString& fileType)
{
    FeeRunPosting p;
    p.feeRunName = QStringLiteral("Keeping fee");
    p.feeName = QStringLiteral("Keeping");
    p.narration = QStringLiteral("Account keeping fee");
    p.feeOffset = QStringLiteral("H1");
    p.taxNarration = {QStringLiteral("Tax on fees"), QString(), QString()};
    p.fee = {Money::cents(1000), false, {10, 0, 0}, {QStringLiteral("H2"), QString(), QString()}};
    p.fileType = fileType;
    p.dateStamp = kStamp;
    p.user = QStringLiteral("Bench");
    p.run = ComputeFeeRun(read, p.fee, fileType, kStamp);
    read.commit();
    return p;
}

// Another workstation: its own attachment, posting a receipt to `file`.
struct Workstation {
    db::ConnectionPtr conn;
    db::Transaction read, tx;
    QString file;
    explicit Workstation(const QString& path, QString f)
        : conn(bench::attach(path)), read(conn, db::TxKind::ReadCommitted), tx(conn, db::TxKind::Snapshot),
          file(std::move(f))
    {
    }
    // The receipt through the file window's path: true when posted, false
    // when the lock could not be had in its attempts; throws on anything else.
    bool receipt()
    {
        PostingSteps steps = PostingSteps::of<ReceiptPosting>(QDate::currentDate());
        steps.texts.posted.clear();
        PostingSequence seq(steps);
        if (!seq.check(read).isDone())
            throw std::runtime_error("the receipt was refused by its checks");
        const Decision d = seq.post(
            tx,
            [&](PostingContext& c) { bench::writeReceipt(c, file, Money::cents(1250)); },
            {}, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        if (seq.outcome() == PostingOutcome::LockUnavailable)
            return false;
        if (!d.isDone())
            throw std::runtime_error("a receipt failed: " + seq.failure().toStdString());
        return true;
    }
};

struct Figures {
    std::vector<double> lockMs;
    int refused = 0, posted = 0, charged = 0, rows = 0;
    int runsRefused = 0; // runs that could not take the lock in their attempts
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString spread(const std::vector<double>& v)
{
    if (v.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1-%2").arg(*lo, 0, 'f', 1).arg(*hi, 0, 'f', 1);
}

// One round of the run over every open file with a workstation posting
// receipts every 50 ms from before the run is computed until it is posted.
void largeRunRound(Figures& f)
{
    Office office(bench::ledgerDatabase(g_dataDir));
    Workstation other(office.path, bench::benchFileNumber(0));
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, posted{0};
    std::string error;
    std::thread receipts([&] {
        try {
            while (!stop) {
                (other.receipt() ? posted : refused)++;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    db::Transaction read(office.conn, db::TxKind::ReadCommitted);
    db::Transaction tx(office.conn, db::TxKind::Snapshot);
    FeeRunPosting p = feeRun(read, QString());
    const Decision d = PostFeeRun(tx, p);
    stop = true;
    receipts.join();
    if (!error.empty())
        throw std::runtime_error(error);
    if (!d.isDone()) {
        if (p.lockHeldNs > 0)
            throw std::runtime_error("the fee run failed: " + d.text.toStdString());
        ++f.runsRefused; // every attempt met the lock
        return;
    }
    f.lockMs.push_back(p.lockHeldNs / 1e6);
    f.refused += refused;
    f.posted += posted;
    f.charged = p.run.charged;
    f.rows = db::queryValue(read, QStringLiteral("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'")).toInt();
    read.commit();
}

// One run of the ten files on `office`, with a receipt of another
// workstation between the run's computation and its lock.
double tenFileRun(Office& office, Workstation& other)
{
    db::Transaction read(office.conn, db::TxKind::ReadCommitted);
    db::Transaction tx(office.conn, db::TxKind::Snapshot);
    FeeRunPosting p = feeRun(read, QStringLiteral("Ten"));
    if (p.run.lines.size() != kRunFiles)
        throw std::runtime_error("the run does not have its ten files");
    if (!other.receipt())
        throw std::runtime_error("the receipt met the lock");
    const Decision d = PostFeeRun(tx, p);
    if (!d.isDone())
        throw std::runtime_error("the ten-file run failed: " + d.text.toStdString());
    return p.lockHeldNs / 1e6;
}

int takeRounds(int& argc, char** argv, int fallback)
{
    int rounds = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    return rounds;
}

} // namespace

int main(int argc, char** argv)
{
    g_dataDir = bench::takeDataDir(argc, argv);
    const int rounds = takeRounds(argc, argv, 0);
    QDir().mkpath(g_dataDir);
    bench::QuietPrompter prompter;
    ScopedPrompter scope(&prompter);
    try {
        // The cached ledgers are made before anything is timed.
        bench::ledgerDatabase(g_dataDir);
        smallLedger();

        // 2. Ten files on both ledgers, alternately.
        std::vector<double> small, large;
        {
            Office bigOffice(bench::ledgerDatabase(g_dataDir)), smallOffice(smallLedger());
            Workstation bigOther(bigOffice.path, bench::benchFileNumber(0));
            Workstation smallOther(smallOffice.path, bench::benchFileNumber(0));
            // A first run on each warms its cache alike.
            tenFileRun(bigOffice, bigOther);
            tenFileRun(smallOffice, smallOther);
            const int n = rounds > 0 ? rounds : 7;
            for (int i = 0; i < n; ++i) {
                if (i % 2) {
                    large.push_back(tenFileRun(bigOffice, bigOther));
                    small.push_back(tenFileRun(smallOffice, smallOther));
                } else {
                    small.push_back(tenFileRun(smallOffice, smallOther));
                    large.push_back(tenFileRun(bigOffice, bigOther));
                }
            }
        }
        const double smallMs = median(small), largeMs = median(large);
        std::printf("ten-file fee run under the CONTROL lock: %.2f ms on 1,000,000 rows (%s) vs %.2f ms on 10,000 "
                    "rows (%s), %zu runs each\n",
                    largeMs, qPrintable(spread(large)), smallMs, qPrintable(spread(small)), large.size());
        std::printf("ratio ten-file-run-lock %.2fx (%.2f ms vs %.2f ms)\n", smallMs > 0 ? largeMs / smallMs : 0.0,
                    largeMs, smallMs);

        // 1. The run over every open file, with receipts meanwhile.
        Figures f;
        const int n = rounds > 0 ? rounds : 3;
        for (int i = 0; i < n; ++i)
            largeRunRound(f);
        const double lockMs = median(f.lockMs);
        const double receiptWaitMs =
            (PostingSteps::of<ReceiptPosting>({}).lockAttempts - 1) * PostingSteps::of<ReceiptPosting>({}).lockWaitMs;
        std::printf("fee run of %d files (%d rows written) under the CONTROL lock: %.1f ms (%s), %zu runs; "
                    "receipts meanwhile every 50 ms: %d posted, %d refused\n",
                    f.charged, f.rows, lockMs, qPrintable(spread(f.lockMs)), f.lockMs.size(), f.posted, f.refused);
        std::printf("ratio large-run-lock %.2fx (%.1f ms vs %.0f ms)\n", lockMs / receiptWaitMs, lockMs,
                    receiptWaitMs);
        std::printf("receipts refused during the runs: %d of %d\n", f.refused, f.refused + f.posted);
        std::printf("runs refused for the lock: %d of %d\n", f.runsRefused, n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run_posting_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
