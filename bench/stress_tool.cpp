// quillmar-stress: several workstations posting into one database at once.
//
//   quillmar-stress --database DB [--workers N] [--postings M] [--seed S]
//                   [--rollback-percent P] [--firebird-root DIR] [--time-limit SECONDS]
//
// Starts N worker processes (this program again, with --worker) that each
// commit M postings - receipts, payments and journals, chosen at random -
// through the posting transaction, against the one database DB (made when it
// does not exist). Some postings are made to fail on purpose after their
// counters were taken, so they must roll back whole. Each worker reports
// what it committed; the totals are printed last, as
//   total postings=... receipts=... payments=... journals=... ledger-rows=...
//         rolled-back=... refused=... lock-failures=... net-cents=...
//   net posted $...
//   rate postings-per-second=... seconds=...
// where net-cents is what the committed postings added to the sum of all
// balances (receipts less payments; journals add nothing) and the rate is
// the committed postings over the time from the first worker's start to the
// last one's end.
//
// A worker that dies (a signal, or a non-zero exit) is reported as soon as it
// ends; the others are then stopped, since they may wait on what it held, and
// the tool exits with 2. A run that outlives --time-limit (600 s unless
// given) is stopped the same way and exits with 3. For the tool's own test,
// --kill-worker W makes worker W kill itself in the middle of its first
// posting, with CONTROL locked.
//
// Several processes on one embedded database need the engine in Classic
// mode (platform/db/classic_engine.h). With --firebird-root the program makes
// that root there; else, when FIREBIRD is exported, it uses the engine root
// (and FIREBIRD_LOCK) of its environment, so that isql or a backup run beside
// it shares its lock manager; else it makes a private root in a temporary
// folder. The workers inherit FIREBIRD and FIREBIRD_LOCK.
//
// DB is a local path or a server's database ("host:path", "host/port:path"),
// which must exist. The user and password are the programs' own: the
// [Database] section of the protected settings file (in QUILLMAR_INI_DIR or
// the usual folder), unless ISC_USER and ISC_PASSWORD are exported.
//
// EFT references carry a tag of the run ("E", the tag, the worker, the
// number): drawn at random, so that two runs started together do not share
// one, and moved on while a reference in the database starts with it, so
// that the tool can run again on the same database.
#include "platform/db/classic_engine.h"
#include "platform/db/firebird.h"
#include "platform/db/schema.h"
#include "platform/ini/protected_settings.h"
#include "platform/text/format.h"
#include "platform/text/money.h"
#include "platform/seams/prompter.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/journal_posting.h"
#include "engine/payment_posting.h"
#include "engine/posting_transaction.h"
#include "engine/receipt_posting.h"

#include "quiet_prompter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <map>
#include <memory>

using namespace qm;
using namespace qm::trust;

namespace {

struct Options {
    QString database;
    int workers = 4;
    int postings = 25;
    quint32 seed = 0;
    int rollbackPercent = 20;
    QString firebirdRoot;
    int timeLimitSeconds = 600;
    int killWorker = 0;
    int worker = 0; // 0: the parent
    QString runTag; // the run's part of every EFT reference (four characters)
};

void usage()
{
    std::fprintf(stderr, "usage: quillmar-stress --database DB|HOST[/PORT]:PATH [--workers N] [--postings M] [--seed S]\n"
                         "                       [--rollback-percent P] [--firebird-root DIR] [--time-limit SECONDS]\n");
}

bool parse(const QStringList& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        bool ok = true;
        if (a == QLatin1String("--database"))
            o.database = value();
        else if (a == QLatin1String("--workers"))
            o.workers = value().toInt(&ok);
        else if (a == QLatin1String("--postings"))
            o.postings = value().toInt(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = value().toUInt(&ok);
        else if (a == QLatin1String("--rollback-percent"))
            o.rollbackPercent = value().toInt(&ok);
        else if (a == QLatin1String("--firebird-root"))
            o.firebirdRoot = value();
        else if (a == QLatin1String("--time-limit"))
            o.timeLimitSeconds = value().toInt(&ok);
        else if (a == QLatin1String("--kill-worker"))
            o.killWorker = value().toInt(&ok);
        else if (a == QLatin1String("--worker"))
            o.worker = value().toInt(&ok);
        else if (a == QLatin1String("--run-tag"))
            o.runTag = value();
        else
            return false;
        if (!ok)
            return false;
    }
    return !o.database.isEmpty() && o.workers > 0 && o.postings >= 0 && o.rollbackPercent >= 0 &&
           o.rollbackPercent < 100 && o.timeLimitSeconds > 0;
}

// What one worker committed (and what it did not).
struct Tally {
    qint64 receipts = 0, payments = 0, journals = 0, ledgerRows = 0;
    qint64 rolledBack = 0, refused = 0, lockFailures = 0, netCents = 0;

    QString line() const
    {
        return QStringLiteral("postings=%1 receipts=%2 payments=%3 journals=%4 ledger-rows=%5 rolled-back=%6 "
                              "refused=%7 lock-failures=%8 net-cents=%9")
            .arg(receipts + payments + journals)
            .arg(receipts)
            .arg(payments)
            .arg(journals)
            .arg(ledgerRows)
            .arg(rolledBack)
            .arg(refused)
            .arg(lockFailures)
            .arg(netCents);
    }
    static std::optional<Tally> fromLine(const QString& text)
    {
        static const QRegularExpression re(
            QStringLiteral("receipts=(-?\\d+) payments=(-?\\d+) journals=(-?\\d+) ledger-rows=(-?\\d+) "
                           "rolled-back=(-?\\d+) refused=(-?\\d+) lock-failures=(-?\\d+) net-cents=(-?\\d+)"));
        const auto m = re.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        Tally t;
        qint64* fields[] = {&t.receipts, &t.payments,     &t.journals,     &t.ledgerRows,
                            &t.rolledBack, &t.refused, &t.lockFailures, &t.netCents};
        for (int i = 0; i < 8; ++i)
            *fields[i] = m.captured(i + 1).toLongLong();
        return t;
    }
    void add(const Tally& o)
    {
        receipts += o.receipts;
        payments += o.payments;
        journals += o.journals;
        ledgerRows += o.ledgerRows;
        rolledBack += o.rolledBack;
        refused += o.refused;
        lockFailures += o.lockFailures;
        netCents += o.netCents;
    }
};

struct Injected : std::runtime_error {
    Injected() : std::runtime_error("rollback injected by the stress test") {}
};

// "host:path" or "host/port:path": a server's database ("C:..." is a path).
bool onAServer(const QString& database) { return database.indexOf(QLatin1Char(':')) > 1; }

// The database with the programs' credentials.
db::ConnectParams connectParams(const QString& database)
{
    db::ConnectParams params;
    params.database = database;
    const QString user = qEnvironmentVariable("ISC_USER"), password = qEnvironmentVariable("ISC_PASSWORD");
    if (!password.isEmpty()) {
        params.user = user.isEmpty() ? params.user : user;
        params.password = password;
        return params;
    }
    try {
        const DatabaseCredentials c = ProtectedSettings().databaseCredentials();
        params.user = c.user;
        params.password = c.password;
    } catch (const ProtectedSettingsError& e) {
        throw std::runtime_error(e.text().toStdString());
    }
    return params;
}

int runWorker(const Options& o)
{
    bench::QuietPrompter prompter;
    Prompter::install(&prompter);
    QRandomGenerator rng(o.seed);
    auto conn = db::Connection::attach(connectParams(o.database));
    db::Transaction tx(conn, db::TxKind::Snapshot);
    db::Transaction read(conn, db::TxKind::ReadCommitted);
    const QString user = QStringLiteral("Stress%1").arg(o.worker);
    const QStringList accounts = {text::fileNumber("1"), text::fileNumber("2"), text::fileNumber("3"),
                                  text::fileNumber("4"), text::fileNumber("5"), text::fileNumber("6"),
                                  QStringLiteral("H1"),  QStringLiteral("H2")};
    auto anyAccount = [&]() { return accounts[static_cast<int>(rng.bounded(static_cast<quint32>(accounts.size())))]; };
    // Amounts in whole cents, as the windows hand them over.
    auto anyAmount = [&](int maxCents) { return Money::cents(rng.bounded(1, maxCents)); };

    Tally tally;
    int eftNo = 0;
    const qint64 giveUp = 100LL * (o.postings + 1);
    for (qint64 tries = 0; tally.receipts + tally.payments + tally.journals < o.postings; ++tries) {
        if (tries > giveUp) {
            std::fprintf(stderr, "worker %d: gave up after %lld tries\n", o.worker, static_cast<long long>(tries));
            return 3;
        }
        const QDateTime now = QDateTime::currentDateTime();
        const QDate today = now.date();
        const int kind = static_cast<int>(rng.bounded(10));
        const bool inject = static_cast<int>(rng.bounded(100)) < o.rollbackPercent;
        const bool injectEarly = rng.bounded(2) == 0; // right after the counters, or after every row
        bool injected = false;

        std::unique_ptr<PostingTransaction> t;
        std::function<void(PostingContext&)> write;
        qint64 cents = 0;
        int rows = 1;
        ReceiptPosting r;
        PaymentPosting p;
        JournalPosting j;
        Counter taken = Counter::Receipt;
        if (kind < 4) {
            r.fileNumber = anyAccount();
            r.user = user;
            r.postedAt = now;
            r.type = QStringList{"Cheque", "Cash", "EFT"}[static_cast<int>(rng.bounded(3))];
            r.payer = QStringLiteral("Payer %1").arg(o.worker);
            r.purpose = QStringLiteral("Stress receipt");
            r.amount = rng.bounded(10) == 0 ? -anyAmount(200000) : anyAmount(200000);
            cents = r.amount.inCents();
            t = std::make_unique<PostingTransaction>(tx, ReceiptPosting::texts());
            t->lockAttempts(ReceiptPosting::kLockAttempts, ReceiptPosting::kLockWaitMs);
            write = [&](PostingContext& c) { r.write(c); };
            taken = Counter::Receipt;
        } else if (kind < 7) {
            p.fileNumber = anyAccount();
            p.user = user;
            p.postedAt = now;
            p.type = rng.bounded(2) == 0 ? QStringLiteral("Cheque") : QStringLiteral("EFT");
            if (!p.isCheque())
                p.number = QStringLiteral("E%1%2%3")
                               .arg(o.runTag)
                               .arg(o.worker, 2, 36, QLatin1Char('0'))
                               .arg(++eftNo, 0, 36);
            p.payee = QStringLiteral("Payee %1").arg(o.worker);
            p.description = QStringLiteral("Stress payment");
            p.amount = anyAmount(50000);
            cents = -p.amount.inCents();
            // A workstation without a screen says No to an overdraft.
            const bool covered = CheckOverdraw(read, p.fileNumber, today, p.amount).isDone();
            read.commit();
            if (!covered) {
                ++tally.refused;
                continue;
            }
            t = std::make_unique<PostingTransaction>(tx, PaymentPosting::texts());
            t->lockAttempts(PaymentPosting::kLockAttempts, PaymentPosting::kLockWaitMs);
            t->coverFrom(p.fileNumber, today, p.amount);
            // The proposed cheque number (the last one + 1), confirmed under the lock.
            write = [&](PostingContext& c) {
                if (p.isCheque())
                    p.number = QString::number(c.control().value(QStringLiteral("LASTCHEQUENUMBER")).toInt() + 1);
                p.write(c);
            };
            taken = Counter::Cheque;
        } else {
            j.fromAccount = anyAccount();
            do
                j.toAccount = anyAccount();
            while (j.toAccount == j.fromAccount);
            j.user = user;
            j.postedAt = now;
            j.description = QStringLiteral("Stress journal");
            j.amount = anyAmount(50000);
            rows = 2;
            const bool covered = CheckOverdraw(read, j.fromAccount, today, j.amount).isDone();
            read.commit();
            if (!covered) {
                ++tally.refused;
                continue;
            }
            t = std::make_unique<PostingTransaction>(tx, JournalPosting::texts());
            t->lockAttempts(JournalPosting::kLockAttempts, JournalPosting::kLockWaitMs);
            t->coverFrom(text::accountNumber(j.fromAccount), today, j.amount);
            write = [&](PostingContext& c) { j.write(c); };
            taken = Counter::Journal;
        }

        const PostingOutcome outcome = t->run([&](PostingContext& c) {
            if (o.killWorker == o.worker)
                std::raise(SIGKILL);
            if (inject && injectEarly) {
                if (taken == Counter::Cheque)
                    c.setCounter(Counter::Cheque, c.control().value(QStringLiteral("LASTCHEQUENUMBER")).toInt() + 1);
                else
                    c.takeCounter(taken);
                injected = true;
                throw Injected();
            }
            write(c);
            if (inject) {
                injected = true;
                throw Injected();
            }
        });
        switch (outcome) {
        case PostingOutcome::Posted:
            if (kind < 4)
                ++tally.receipts;
            else if (kind < 7)
                ++tally.payments;
            else
                ++tally.journals;
            tally.ledgerRows += rows;
            tally.netCents += cents;
            break;
        case PostingOutcome::Unknown:
        case PostingOutcome::Failed:
            if (!injected) {
                std::fprintf(stderr, "worker %d: a posting failed: %s\n", o.worker, qPrintable(t->failure()));
                return 2;
            }
            ++tally.rolledBack;
            break;
        case PostingOutcome::Refused:
        case PostingOutcome::Asked: // a deeper overdraft: a workstation without a screen says No
            ++tally.refused;
            break;
        case PostingOutcome::LockUnavailable:
            ++tally.lockFailures;
            break;
        }
    }
    std::printf("result worker=%d %s\n", o.worker, qPrintable(tally.line()));
    std::fflush(stdout);
    return 0;
}

// A tag no EFT reference of the database starts with yet: four base-36
// characters drawn at random (two runs started in one second each draw
// their own), moved on while one is taken.
QString freeRunTag(const QString& database)
{
    auto conn = db::Connection::attach(connectParams(database));
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    constexpr qint64 kTags = 36LL * 36 * 36 * 36;
    qint64 n = static_cast<qint64>(QRandomGenerator::system()->bounded(static_cast<quint32>(kTags)));
    QString tag;
    for (;;) {
        tag = QString::number(n, 36).rightJustified(4, QLatin1Char('0'));
        if (db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE REF STARTING WITH ?"),
                           {QStringLiteral("E") + tag})
                .toInt() == 0)
            break;
        n = (n + 1) % kTags;
    }
    tx.commit();
    conn->detach();
    return tag;
}

int runParent(const Options& o)
{
    // The engine root in Classic mode for this process and its workers.
    std::unique_ptr<QTemporaryDir> tmp;
    QString root = o.firebirdRoot;
    if (root.isEmpty() && qEnvironmentVariableIsSet("FIREBIRD")) {
        // The environment's own: FIREBIRD and FIREBIRD_LOCK stay as exported.
        std::printf("engine root %s\n", qPrintable(qEnvironmentVariable("FIREBIRD")));
    } else {
        if (root.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            root = tmp->path();
        }
        QString error;
        if (!db::makeClassicEngineRoot(root, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        db::useFirebirdRoot(root);
        std::printf("engine root %s\n", qPrintable(root));
    }
    QString startError;
    if (!db::startEmbeddedEngine(&startError)) {
        std::fprintf(stderr, "%s\n", qPrintable(startError));
        return 1;
    }

    const QString database = onAServer(o.database) ? o.database : QFileInfo(o.database).absoluteFilePath();
    if (!onAServer(database) && !QFileInfo::exists(database)) {
        db::NewOfficeOptions n;
        n.path = database;
        // A throw-away office: nobody logs on to it.
        n.adminPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
        n.version = QStringLiteral(QUILLMAR_VERSION);
        const db::ConnectParams params = connectParams(database);
        n.user = params.user;
        n.password = params.password;
        db::createOfficeDatabase(n)->detach();
        std::printf("created %s\n", qPrintable(database));
    }

    const QString runTag = freeRunTag(database);
    std::printf("run tag %s\n", qPrintable(runTag));
    const quint32 seed = o.seed ? o.seed : QRandomGenerator::system()->generate();
    std::printf("%d workers x %d postings, seed %u, %d%% rolled back on purpose\n", o.workers, o.postings, seed,
                o.rollbackPercent);
    std::fflush(stdout);
    // Each worker is dealt with as it ends, in whatever order; the first
    // failure, or the time limit, stops the rest.
    std::vector<std::unique_ptr<QProcess>> workers;
    QEventLoop loop;
    int running = 0;
    QString stopped; // why the run was cut short
    auto stopAll = [&](const QString& why) {
        if (stopped.isEmpty())
            stopped = why;
        for (const auto& p : workers)
            if (p->state() != QProcess::NotRunning)
                p->kill();
    };
    QElapsedTimer clock;
    clock.start();
    Tally total;
    int failed = 0;
    for (int w = 1; w <= o.workers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcess* proc = p.get();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setProgram(QCoreApplication::applicationFilePath());
        QStringList args = {"--worker", QString::number(w), "--database", database, "--postings",
                            QString::number(o.postings), "--seed", QString::number(seed + static_cast<quint32>(w)),
                            "--rollback-percent", QString::number(o.rollbackPercent), "--run-tag", runTag};
        if (o.killWorker)
            args << "--kill-worker" << QString::number(o.killWorker);
        p->setArguments(args);
        QObject::connect(proc, &QProcess::finished, &loop, [&, w, proc](int code, QProcess::ExitStatus status) {
            const QString out = QString::fromUtf8(proc->readAllStandardOutput());
            const QString err = QString::fromUtf8(proc->readAllStandardError()).trimmed();
            const auto t = Tally::fromLine(out);
            if (status == QProcess::NormalExit && code == 0 && t) {
                total.add(*t);
                std::printf("worker %d %s\n", w, qPrintable(t->line()));
            } else if (!stopped.isEmpty()) {
                std::printf("worker %d stopped\n", w);
            } else {
                ++failed;
                const QString how = status == QProcess::CrashExit ? QStringLiteral("died of signal %1").arg(code)
                                                                  : QStringLiteral("failed (exit %1)").arg(code);
                std::printf("worker %d %s: %s\n", w, qPrintable(how), qPrintable(err));
                std::fprintf(stderr, "worker %d %s; stopping the other workers\n", w, qPrintable(how));
                stopAll(QStringLiteral("worker %1 %2").arg(w).arg(how));
            }
            std::fflush(stdout);
            if (--running == 0)
                loop.quit();
        });
        p->start();
        if (!p->waitForStarted()) {
            ++failed;
            std::fprintf(stderr, "worker %d could not start: %s\n", w, qPrintable(p->errorString()));
            workers.push_back(std::move(p));
            stopAll(QStringLiteral("a worker could not start"));
            break;
        }
        ++running;
        workers.push_back(std::move(p));
    }
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        std::fprintf(stderr, "the run took longer than %d s; stopping the workers\n", o.timeLimitSeconds);
        stopAll(QStringLiteral("the time limit"));
    });
    limit.start(std::chrono::seconds(o.timeLimitSeconds));
    if (running > 0)
        loop.exec();

    if (!stopped.isEmpty()) {
        std::printf("stopped early: %s\n", qPrintable(stopped));
        std::fflush(stdout);
        return timedOut && failed == 0 ? 3 : 2;
    }
    std::printf("total %s\n", qPrintable(total.line()));
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("net posted %s\n", qPrintable(text::formatMoney(text::fromCents(total.netCents))));
    std::printf("rate postings-per-second=%.1f seconds=%.2f\n",
                static_cast<double>(total.receipts + total.payments + total.journals) / seconds, seconds);
    std::fflush(stdout);
    return failed ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        usage();
        return 64;
    }
    try {
        if (o.worker > 0) {
            // The parent set FIREBIRD and FIREBIRD_LOCK in our environment.
            QString error;
            if (!db::startEmbeddedEngine(&error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            return runWorker(o);
        }
        return runParent(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
