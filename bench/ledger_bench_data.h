#pragma once
// The generated ledger the balance benchmarks run on: 1,000,000 LEDGER rows
// over 10,000 files and two years, the files' TFILE rows and a few holding
// accounts, made once and kept in a cached database file (in --data=DIR,
// else $QUILLMAR_BENCH_DATA, else /tmp/quillmar-bench).
#include "platform/db/firebird.h"
#include "platform/db/schema.h"
#include "platform/text/format.h"
#include "platform/text/money.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <functional>

namespace qm::bench {

inline constexpr int kFiles = 10000;
inline constexpr int kLedgerRows = 1000000;
inline constexpr int kHoldingAccounts = 10;
inline const QDate kLedgerFirstDay(2023, 1, 1);
inline const QDate kLedgerLastDay(2024, 12, 31);

// Takes --data=DIR (or --data DIR) out of the arguments before the
// benchmark library reads them.
inline QString takeDataDir(int& argc, char** argv)
{
    QString dir = qEnvironmentVariable("QUILLMAR_BENCH_DATA");
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            dir = QString::fromLocal8Bit(argv[i] + 7);
            continue;
        }
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    return dir.isEmpty() ? QStringLiteral("/tmp/quillmar-bench") : dir;
}

inline QString benchFileNumber(int i) { return text::fileNumber(QString::number(i + 1)); }

// Writes the ledger: rows in date order (as postings arrive), each to a
// random one of `files` files, 60 % credits; amounts in whole cents.
inline void fillLedger(db::Transaction& tx, int rows = kLedgerRows, int files = kFiles)
{
    QRandomGenerator rng(1000000);
    db::Statement insert(tx, QStringLiteral("INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, "
                                            "DETAILS, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                                            "VALUES (?, ?, '', ?, 'Bench', ?, 'Payee', 'Details', ?, ?, ?)"));
    const qint64 span = QDateTime(kLedgerFirstDay, QTime(0, 0)).secsTo(QDateTime(kLedgerLastDay.addDays(1), QTime(0, 0)));
    const QDateTime start(kLedgerFirstDay, QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        const int seq = i + 1;
        const QDateTime at = start.addSecs(span * i / rows);
        const QString file = benchFileNumber(static_cast<int>(rng.bounded(files)));
        const double amount = text::fromCents(rng.bounded(1, 500000));
        const bool isCredit = rng.bounded(10) < 6;
        insert.execute({seq, file, at, QString::number(seq), isCredit ? QVariant() : QVariant(amount),
                        isCredit ? QVariant(amount) : QVariant(), isCredit ? QStringLiteral("MR") : QStringLiteral("MC")});
        if (seq % 100000 == 0) {
            tx.commit();
            std::fprintf(stderr, "  %d rows\n", seq);
        }
    }
    db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = ?"), {rows});
    tx.commit();
}

// The names the balance reports join: every file (one in ten archived) and
// the holding accounts.
inline void fillAccounts(db::Transaction& tx, int files = kFiles)
{
    db::Statement file(tx, QStringLiteral("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, STATUS, DATE_OPENED) "
                                          "VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < files; ++i)
        file.execute({benchFileNumber(i), QStringLiteral("Client %1").arg(i + 1),
                      i % 10 == 9 ? QStringLiteral("Archived") : QStringLiteral("Open"),
                      QDateTime(kLedgerFirstDay, QTime(0, 0))});
    db::Statement holding(tx, QStringLiteral("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, ?)"));
    for (int i = 1; i <= kHoldingAccounts; ++i)
        holding.execute({QStringLiteral("H%1").arg(i), QStringLiteral("Holding %1").arg(i)});
    tx.commit();
}

// Fresh index statistics of LEDGER for the optimiser.
inline void ledgerStatistics(db::Transaction& tx)
{
    for (const char* index : {"LEDGER_FILE_DATE", "LEDGER_LDATETIME", "UQ_LEDGER_SEQNO"})
        db::exec(tx, QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index)));
    tx.commit();
}

// A cached office database in `dataDir`: made on first use by `fill` (in one
// snapshot transaction, under a temporary name so that an interrupted run
// leaves nothing half made), reused after.
inline QString cachedOffice(const QString& dataDir, const QString& name,
                            const std::function<void(db::Transaction&)>& fill)
{
    QDir().mkpath(dataDir);
    const QString path = QDir(dataDir).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    db::NewOfficeOptions o;
    o.path = partial;
    o.adminPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
    o.version = QStringLiteral(QUILLMAR_VERSION);
    auto conn = db::createOfficeDatabase(o);
    {
        db::Transaction tx(conn, db::TxKind::Snapshot);
        fill(tx);
        tx.commit();
    }
    conn->detach();
    QFile::rename(partial, path);
    return path;
}

// The cached ledger database, made on first use (about a minute).
inline QString ledgerDatabase(const QString& dataDir)
{
    return cachedOffice(dataDir, QStringLiteral("ledger-1m-v2.fdb"), [&](db::Transaction& tx) {
        std::fprintf(stderr, "Generating %d ledger rows over %d files in %s\n", kLedgerRows, kFiles,
                     qPrintable(dataDir));
        fillLedger(tx);
        fillAccounts(tx);
        ledgerStatistics(tx);
    });
}

inline db::ConnectionPtr attach(const QString& path)
{
    db::ConnectParams p;
    p.database = path;
    return db::Connection::attach(p);
}

// The main() of a benchmark over the generated ledger: takes --data=DIR,
// makes (or reuses) the ledger database and stores its path in `database`;
// prints the ratios of `pairs` last, each the median of kRounds
// interleaved rounds unless the command line asks for other rounds.
inline int runLedgerBenchmarks(int argc, char** argv, QString& database,
                               std::vector<RatioReporter::Pair> pairs = {})
{
    const QString dir = takeDataDir(argc, argv);
    std::vector<char*> args;
    if (!pairs.empty())
        addDefaultRounds(argc, argv, args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    database = ledgerDatabase(dir);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace qm::bench
