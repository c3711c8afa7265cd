// Bank reconciliation against its limits, each measured in the same run:
//   the figures on the 1,000,000-row ledger against the balance of every
//     account at the statement date (one plain scan of the same ledger);
//   automatic matching of 50,000 statement lines with 50,000 un-presented
//     cheques, four in five of which match: in memory against one pass over
//     both lists, and on the database (marking the matched cheques and
//     lines) against reading both lists and against the floor of reading
//     them and marking every row by one keyless statement per side;
//   importing a 50,000-line statement against reading and splitting its
//     lines plus one bound insert per line, both in one transaction.
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "engine/bank_reconciliation.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/statement_import.h"
#include "engine/statement_matching.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace qm;

namespace {

QString g_database;
constexpr int kLines = 50000;
const QDate kStatementDate(2024, 12, 31);

void BM_ReconcileFigures(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    trust::ReconciliationInput in;
    in.statementDate = kStatementDate;
    for (auto _ : state)
        benchmark::DoNotOptimize(trust::Reconcile(tx, in).figures.ledgerBalance);
}
BENCHMARK(BM_ReconcileFigures)->Unit(benchmark::kMillisecond);

void BM_BalancesAtEndOf(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(trust::BalancesAtEndOf(tx, kStatementDate).size());
}
BENCHMARK(BM_BalancesAtEndOf)->Unit(benchmark::kMillisecond);

// Every cheque has a line, in another order; one line in ten has another
// amount and one in ten is a credit, so four in five match.
struct MatchData {
    std::vector<trust::StatementLine> lines;
    std::vector<trust::MatchableCheque> cheques;
};
qint64 chequeCents(int i) { return 1000 + (i * 37) % 100000; }
// The cheque line i refers to, and the line's amount in cents.
int lineCheque(int i) { return (i * 7919) % kLines; }
qint64 lineCents(int i)
{
    const qint64 cents = chequeCents(lineCheque(i));
    return i % 10 == 3 ? cents : (i % 10 == 7 ? -(cents + 1) : -cents);
}
QString chequeRef(int i) { return QString::number(100000 + i); }

const MatchData& matchData()
{
    static const MatchData data = [] {
        MatchData d;
        for (int i = 0; i < kLines; ++i) {
            d.cheques.push_back({chequeRef(i), Money::cents(chequeCents(i)), false, false});
            d.lines.push_back({QByteArray(), chequeRef(lineCheque(i)), Money::cents(lineCents(i)).toVariant()});
        }
        return d;
    }();
    return data;
}

void BM_MatchByReference(benchmark::State& state)
{
    const MatchData& d = matchData();
    std::size_t matched = 0;
    for (auto _ : state) {
        matched = trust::matchByReference(d.lines, d.cheques).size();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetLabel(QStringLiteral("%1 of %2 lines matched").arg(matched).arg(kLines).toStdString());
}
BENCHMARK(BM_MatchByReference)->Unit(benchmark::kMillisecond);

// The limit: each cheque and each line looked at once (its reference hashed,
// its amount read), with nothing kept.
void BM_OnePassOverBothLists(benchmark::State& state)
{
    const MatchData& d = matchData();
    for (auto _ : state) {
        size_t h = 0;
        qint64 sum = 0;
        for (const auto& c : d.cheques) {
            h ^= qHash(c.ref);
            sum += c.amount.inCents();
        }
        for (const auto& l : d.lines) {
            h ^= qHash(l.ref);
            sum += Money::fromVariant(l.amount).inCents();
        }
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OnePassOverBothLists)->Unit(benchmark::kMillisecond);

// The office of the matching on the database: the same cheques, not yet
// presented, and the same statement lines, made once and cached.
QString matchDatabase(const QString& ledger)
{
    return bench::cachedOffice(QFileInfo(ledger).path(), QStringLiteral("reconcile-50k-v1.fdb"), [](db::Transaction& tx) {
        db::Statement cheque(tx, QStringLiteral("INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, CTYPE, PAYEE, AMOUNT, "
                                                "CLEAR, CLEAREDATBANK, CANCEL, CANCELLED, ACCEPT, CEXTERNAL, "
                                                "EXTERNALORIGIN) VALUES (?, '         1', ?, 'Cheque', 'Payee', ?, "
                                                "'F', 'F', 'F', 'F', 'F', 'F', 'F')"));
        db::Statement line(tx, QStringLiteral("INSERT INTO ESTATEMENT (RECNO, SDATETIME, DESCRIPTION, REF, AMOUNT, "
                                              "ACCEPT) VALUES (?, ?, 'Cheque', ?, ?, 'F')"));
        const QDateTime at(kStatementDate.addDays(-30), QTime(9, 0));
        for (int i = 0; i < kLines; ++i) {
            cheque.execute({chequeRef(i), at, text::fromCents(chequeCents(i))});
            line.execute({i + 1, at, chequeRef(lineCheque(i)), text::fromCents(lineCents(i))});
        }
    });
}

// Matching on the database: both lists read, the matches found, and each
// matched cheque and line marked; rolled back after each round, untimed.
void BM_AutoMatchStatement(benchmark::State& state)
{
    auto conn = bench::attach(matchDatabase(g_database));
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    int matched = 0;
    for (auto _ : state) {
        matched = trust::AutoMatchStatement(tx, kStatementDate);
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
    state.counters["matched"] = matched;
    state.SetLabel(QStringLiteral("%1 of %2 lines matched").arg(matched).arg(kLines).toStdString());
}
BENCHMARK(BM_AutoMatchStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two lists the matching reads, read the same way.
void readBothLists(db::Transaction& tx)
{
    std::vector<trust::MatchableCheque> cheques;
    {
        db::Statement st(tx, QStringLiteral("SELECT REF, AMOUNT, CANCELLED, CLEAREDATBANK FROM CHEQUE "
                                            "WHERE (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                                            "AND (CANCELLED IS NULL OR CANCELLED <> 'T') "
                                            "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') "
                                            "AND (CTYPE IS NULL OR CTYPE <> ?) AND DATETIME < ?"));
        st.execute({trust::kPrintedChequeType, text::endOfDayBound(kStatementDate)});
        while (st.next())
            cheques.push_back({st.value(0).toString(), Money::fromVariant(st.value(1)),
                               trust::flagSet(st.value(2)), trust::flagSet(st.value(3))});
    }
    std::vector<trust::StatementLine> lines;
    {
        db::Statement st(tx, QStringLiteral("SELECT RDB$DB_KEY, REF, AMOUNT FROM ESTATEMENT ORDER BY RECNO"));
        st.execute();
        while (st.next())
            lines.push_back({st.value(0).toByteArray(), st.value(1).toString(), st.value(2)});
    }
    benchmark::DoNotOptimize(cheques.size() + lines.size());
}

// The limit of reading: both lists, nothing marked.
void BM_ReadBothLists(benchmark::State& state)
{
    auto conn = bench::attach(matchDatabase(g_database));
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    for (auto _ : state) {
        readBothLists(tx);
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadBothLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of reading and marking: both lists read, then every cheque and
// every line marked by one keyless statement per side (more rows than the
// matches, none looked up): what a new version of each marked row costs.
void BM_ReadAndMarkEveryRow(benchmark::State& state)
{
    auto conn = bench::attach(matchDatabase(g_database));
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    for (auto _ : state) {
        readBothLists(tx);
        db::exec(tx, QStringLiteral("UPDATE CHEQUE SET CLEAR = 'T'"));
        db::exec(tx, QStringLiteral("UPDATE ESTATEMENT SET ACCEPT = 'T'"));
        state.PauseTiming();
        tx.rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadAndMarkEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime();

const QString& statementText()
{
    static const QString text = [] {
        QString t = QStringLiteral("No,Date,Description,Ref,Amount\n");
        for (int i = 0; i < kLines; ++i)
            t += QStringLiteral("%1,%2,Cheque %3,%3,-%4.%5\n")
                     .arg(i + 1)
                     .arg(QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("dd/MM/yyyy")))
                     .arg(100000 + i)
                     .arg(10 + i % 5000)
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
        return t;
    }();
    return text;
}

void BM_ImportStatement(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    trust::StatementLayout layout;
    layout.headerLines = 1;
    for (auto _ : state) {
        const trust::StatementParse p = trust::parseStatement(statementText(), layout);
        if (!p.ok()) {
            state.SkipWithError(p.error.toStdString().c_str());
            return;
        }
        trust::ImportStatementLines(tx, p.lines);
        tx.rollback();
    }
}
BENCHMARK(BM_ImportStatement)->Unit(benchmark::kMillisecond);

// The limit: the lines split into fields, the date and amount read, and each
// stored with one bound insert, nothing checked.
void BM_SplitAndInsert(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    for (auto _ : state) {
        db::Statement st(tx, QStringLiteral("INSERT INTO ESTATEMENT (RECNO, SDATETIME, DESCRIPTION, REF, AMOUNT, ACCEPT) "
                                            "VALUES (?, ?, ?, ?, ?, 'F')"));
        const QStringList rows = statementText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList f = rows.at(i).split(QLatin1Char(','));
            st.execute({f.at(0).toInt(), QDateTime::fromString(f.at(1), QStringLiteral("dd/MM/yyyy")), f.at(2),
                        f.at(3), f.at(4).toDouble()});
        }
        tx.rollback();
    }
}
BENCHMARK(BM_SplitAndInsert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::runLedgerBenchmarks(argc, argv, g_database,
                                          {{"BM_ReconcileFigures", "BM_BalancesAtEndOf", true},
                                           {"BM_MatchByReference", "BM_OnePassOverBothLists", true},
                                           {"BM_AutoMatchStatement", "BM_ReadBothLists", true},
                                           {"BM_AutoMatchStatement", "BM_ReadAndMarkEveryRow", true},
                                           {"BM_ReadAndMarkEveryRow", "BM_ReadBothLists", true},
                                           {"BM_ImportStatement", "BM_SplitAndInsert", true}});
}
