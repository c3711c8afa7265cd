// Four worker processes post receipts, payments and journals into one
// database at once (quillmar-stress, with rollbacks injected after the
// counters are taken); afterwards every number runs without gap or repeat,
// every ledger row has its one cross-reference and the balances add up to
// what the workers say they committed.
#include "platform/db/classic_engine.h"
#include "platform/text/format.h"
#include "support/temp_database.h"
#include "support/test_servers.h"
#include "engine/ext_trust_account_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Each test skips itself when this tool was not built.
const QString kTool = QStringLiteral(QUILLMAR_BINARY_DIR "/bench/quillmar-stress");

qint64 field(const QString& totalLine, const QString& name)
{
    // The name is regex-escaped, so names with hyphens such as "ledger-rows" match literally, and
    // \b stops a name matching the tail of a longer one. An example: in "total receipts=30
    // payments=40", "payments" gives 40.
    const QRegularExpression re(QStringLiteral("\\b%1=(-?\\d+)").arg(QRegularExpression::escape(name)));
    const auto m = re.match(totalLine);
    EXPECT_TRUE(m.hasMatch()) << name.toStdString();
    // With no match, the failure is recorded but the test goes on, and the empty capture converts
    // to 0.
    return m.captured(1).toLongLong();
}

std::vector<int> ints(const QList<QVariantList>& rows)
{
    // The first column of each row, as an int and in row order, so it can be compared with oneTo.
    std::vector<int> v;
    for (const auto& r : rows)
        v.push_back(r.value(0).toInt());
    return v;
}

// The environment of a run with an engine root exported as the README
// shows, shared with isql or a backup.
QProcessEnvironment withExportedEngineRoot(const QString& root)
{
    // A failure to build the engine root is recorded with its error text. The returned environment
    // is the system one plus FIREBIRD set to the root and FIREBIRD_LOCK set to its lock folder.
    QString error;
    EXPECT_TRUE(db::makeClassicEngineRoot(root, &error)) << error.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", root);
    env.insert("FIREBIRD_LOCK", root + "/lock");
    return env;
}

std::vector<int> oneTo(int n)
{
    // Gives 1..n. For n of zero or less it is empty, so an empty table matches a zero counter.
    std::vector<int> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(Stress, FourProcessesPostingAtOnceKeepTheLedgerWhole)
{
    if (!QFileInfo::exists(kTool))
        GTEST_SKIP() << "quillmar-stress is not built (QUILLMAR_BENCH=OFF)";
    test::TempDatabase office;
    // The workers run the engine in Classic mode; this process lets go of the file first.
    office.conn()->detach();

    // 4 workers with 25 postings each, so the total line must report 100 postings.
    QProcess tool;
    tool.setProgram(kTool);
    tool.setArguments({"--database", office.path(), "--workers", "4", "--postings", "25"});
    tool.start();
    // Five minutes for the whole run.
    ASSERT_TRUE(tool.waitForFinished(300000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << out.toStdString() << err.toStdString();
    QString total;
    // If several lines start with "total ", the last one is kept.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("total ")))
            total = line;
    ASSERT_FALSE(total.isEmpty()) << out.toStdString();
    const qint64 receipts = field(total, "receipts");
    const qint64 payments = field(total, "payments");
    const qint64 journals = field(total, "journals");
    EXPECT_EQ(field(total, "postings"), 100);
    // A receipt or a payment writes one ledger row and a journal writes two. For example, 30
    // receipts, 40 payments and 30 journals give 30 + 40 + 60 = 130 rows.
    EXPECT_EQ(field(total, "ledger-rows"), receipts + payments + 2 * journals);

    // A fresh attach after the workers have ended reads only what they committed.
    auto conn = db::Connection::attach(office.params());
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    // value(0) is the single CONTROL row. If there were none, every counter would read 0.
    const QVariantList control = db::queryRows(tx, "SELECT LASTTRUSTSEQNO, LASTRECEIPTNO, LASTJOURNALNO, "
                                                   "LASTCHEQUENUMBER FROM CONTROL")
                                     .value(0);
    const int lastSeq = control.value(0).toInt();
    const int lastReceipt = control.value(1).toInt();
    const int lastJournal = control.value(2).toInt();
    const int lastCheque = control.value(3).toInt();

    // Sequence and document numbers: exactly 1..last, no gap, no repeat.
    EXPECT_EQ(lastSeq, field(total, "ledger-rows"));
    // SEQNO in order must be exactly 1..LASTTRUSTSEQNO. A gap, a repeat or a row past the counter
    // fails, so the counter and the rows it numbers must have committed or rolled back together.
    EXPECT_EQ(ints(db::queryRows(tx, "SELECT SEQNO FROM LEDGER ORDER BY SEQNO")), oneTo(lastSeq));
    EXPECT_EQ(lastReceipt, receipts);
    // The cast makes the numbers sort as integers, so "10" does not come before "2".
    EXPECT_EQ(ints(db::queryRows(tx, "SELECT CAST(RECEIPTNO AS INTEGER) FROM RECEIPT ORDER BY 1")), oneTo(lastReceipt));
    EXPECT_EQ(lastJournal, journals);
    // Each journal number must group exactly two GENJNL rows, one per side.
    const auto genjnl = db::queryRows(tx, "SELECT JOURNALNO, COUNT(*) FROM GENJNL GROUP BY JOURNALNO");
    EXPECT_EQ(genjnl.size(), lastJournal);
    std::vector<int> journalNumbers;
    for (const auto& r : genjnl) {
        EXPECT_EQ(r.value(1).toInt(), 2) << r.value(0).toString().toStdString();
        ASSERT_TRUE(r.value(0).toString().startsWith(QLatin1String("MJ")));
        // mid(2) strips the "MJ" prefix, so "MJ17" gives 17. GROUP BY gives no order, so the
        // numbers are sorted before the comparison.
        journalNumbers.push_back(r.value(0).toString().mid(2).toInt());
    }
    std::sort(journalNumbers.begin(), journalNumbers.end());
    EXPECT_EQ(journalNumbers, oneTo(lastJournal));
    std::vector<int> cheques;
    // Cheque references are six digits, for example "000007" → 7. Only type Cheque takes these
    // numbers, so EFT rows are left out here.
    for (const auto& r : db::queryRows(tx, "SELECT REF FROM CHEQUE WHERE CTYPE = 'Cheque' ORDER BY REF")) {
        EXPECT_EQ(r.value(0).toString().size(), 6);
        cheques.push_back(r.value(0).toString().toInt());
    }
    EXPECT_EQ(cheques, oneTo(lastCheque));
    // Counting every CHEQUE row of any type gives one row per payment.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM CHEQUE").toInt(), payments);

    // Each document has its ledger rows and each ledger row its one cross-reference.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MR'").toInt(), receipts);
    // Ledger types by document: MR for receipts, MC for payments, MJ for journals with two rows
    // each.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MC'").toInt(), payments);
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MJ'").toInt(), 2 * journals);
    // As many TXREF rows as sequence numbers. The next two queries show they are one per ledger
    // row and carry the right text.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM TXREF").toInt(), lastSeq);
    // The LEFT JOIN counts a ledger row with no cross-reference as 0, so it is reported like one
    // with two.
    EXPECT_TRUE(db::queryRows(tx, "SELECT L.SEQNO FROM LEDGER L LEFT JOIN TXREF X ON X.TRUSTSEQ = L.SEQNO "
                                  "GROUP BY L.SEQNO HAVING COUNT(X.TRUSTSEQ) <> 1")
                    .isEmpty());
    // LREF must be LTYPE followed by REF, for example "MC" + "000130" → "MC000130".
    EXPECT_TRUE(db::queryRows(tx, "SELECT L.SEQNO FROM LEDGER L JOIN TXREF X ON X.TRUSTSEQ = L.SEQNO "
                                  "WHERE X.LREF <> L.LTYPE || L.REF")
                    .isEmpty());

    // The balances add up to what was committed.
    qint64 sum = 0;
    // Each file in the ledger contributes its balance in cents. The total must equal the net the
    // workers reported as committed.
    for (const auto& r : db::queryRows(tx, "SELECT DISTINCT FILENUMBER FROM LEDGER"))
        sum += trust::FileBalanceMoney(tx, r.value(0).toString()).inCents();
    EXPECT_EQ(sum, field(total, "net-cents"));
}

TEST(Stress, AWorkerThatDiesOrARunThatOverstaysEndsTheToolAtOnce)
{
    if (!QFileInfo::exists(kTool))
        GTEST_SKIP() << "quillmar-stress is not built (QUILLMAR_BENCH=OFF)";
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Each case runs on a fresh database and names the exit code and the message that must end the
    // tool.
    const std::vector<Case> cases = {
        {"a worker killed holding CONTROL", {"--workers", "3", "--postings", "25", "--kill-worker", "2"}, 2,
         "worker 2 died of signal 9"},
        {"the time limit", {"--workers", "2", "--postings", "1000000", "--time-limit", "2"}, 3,
         "the run took longer than 2 s"},
    };
    for (const Case& c : cases) {
        test::TempDatabase office;
        office.conn()->detach();
        QProcess tool;
        tool.setProgram(kTool);
        // The database comes first, then the case's own options.
        tool.setArguments(QStringList{"--database", office.path()} + c.args);
        tool.start();
        // Far below the time limit's default: the tool must not wait for the others.
        ASSERT_TRUE(tool.waitForFinished(120000)) << c.name;
        // stdout and stderr are joined, so the message is found on either stream.
        const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.name << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(c.message)) << c.name << "\n" << out.toStdString();
        // A run ended this way must print no totals.
        EXPECT_FALSE(out.contains("total ")) << c.name;
    }
}

// Runs of the tool on one database, with an engine root exported.
class StressOnOneDatabase : public ::testing::Test {
protected:
    // GTEST_SKIP here skips the test body as well. The fixture's own connection is detached so the
    // tool's processes have the file, and the exported-root environment is built from the
    // temporary folder.
    void SetUp() override
    {
        if (!QFileInfo::exists(kTool))
            GTEST_SKIP() << "quillmar-stress is not built (QUILLMAR_BENCH=OFF)";
        office.conn()->detach();
        env = withExportedEngineRoot(root.path());
    }
    // Members are built in this order: the database, the root folder, then the environment that
    // points at it.
    test::TempDatabase office;
    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_F(StressOnOneDatabase, TheExportedEngineRootIsUsedAndASecondRunOnTheSameDatabaseKeepsItsReferencesApart)
{
    // Payments summed over both runs' total lines, to compare with the CHEQUE rows afterwards.
    qint64 payments = 0;
    for (int run = 1; run <= 2; ++run) {
        QProcess tool;
        // With --rollback-percent 0, every posting of both runs commits.
        tool.setProcessEnvironment(env);
        tool.setProgram(kTool);
        // The same seed both times: the same workers make the same EFT payments.
        tool.setArguments({"--database", office.path(), "--workers", "2", "--postings", "40", "--seed", "7",
                           "--rollback-percent", "0"});
        tool.start();
        ASSERT_TRUE(tool.waitForFinished(300000)) << run;
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << run;
        ASSERT_EQ(tool.exitCode(), 0) << run << out.toStdString() << err.toStdString();
        // The tool announces the engine root it used. It must be the exported one.
        EXPECT_TRUE(out.contains("engine root " + root.path() + "\n")) << out.toStdString();
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("total ")))
                payments += field(line, "payments");
    }
    // The lock manager's files are in the exported lock folder.
    EXPECT_FALSE(QDir(root.path() + "/lock").entryList(QDir::Files).isEmpty());

    auto conn = db::Connection::attach(office.params());
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    // The second run adds to the first run's cheques; it does not replace them.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM CHEQUE").toInt(), payments);
    // Over the EFT rows: how many there are, how many distinct references, and how many distinct
    // four-character pieces from the second character on.
    const QVariantList eft =
        db::queryRows(tx, "SELECT COUNT(*), COUNT(DISTINCT REF), COUNT(DISTINCT SUBSTRING(REF FROM 2 FOR 4)) "
                          "FROM CHEQUE WHERE CTYPE = 'EFT'")
            .value(0);
    // There must be some EFT rows, or the distinctness checks prove nothing.
    EXPECT_GT(eft.value(0).toInt(), 0);
    // Two runs with the same seed still never reuse an EFT reference.
    EXPECT_EQ(eft.value(1).toInt(), eft.value(0).toInt());
    // At most two distinct pieces, one per run.
    EXPECT_LE(eft.value(2).toInt(), 2);
    // The read-only transaction ends before the connection is detached.
    tx.commit();
    conn->detach();
}

// Two runs started together on one database: each draws its own run tag, so
// their EFT references never meet.
TEST_F(StressOnOneDatabase, TwoRunsStartedTogetherTakeTheirOwnRunTags)
{
    // Both tools are started before either is waited on, so they run at the same time.
    QProcess runs[2];
    for (QProcess& tool : runs) {
        tool.setProcessEnvironment(env);
        tool.setProgram(kTool);
        tool.setArguments({"--database", office.path(), "--workers", "1", "--postings", "30", "--seed", "7",
                           "--rollback-percent", "0"});
        tool.start();
    }
    QStringList tags;
    for (QProcess& tool : runs) {
        ASSERT_TRUE(tool.waitForFinished(300000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_EQ(tool.exitCode(), 0) << out.toStdString() << tool.readAllStandardError().toStdString();
        // MultilineOption lets ^ and $ match one line inside the whole output. The tag is four
        // word characters.
        const auto m = QRegularExpression(QStringLiteral("^run tag (\\w{4})$"), QRegularExpression::MultilineOption)
                           .match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        tags << m.captured(1);
    }
    EXPECT_NE(tags[0], tags[1]);
}

// Workstations of a Firebird server: the tool takes "host/port:path" as it
// stands and logs on with the programs' own credentials.
TEST(Stress, PostsThroughAServerWithTheProgramsCredentials)
{
    if (!QFileInfo::exists(kTool))
        GTEST_SKIP() << "quillmar-stress is not built (QUILLMAR_BENCH=OFF)";
    QString why;
    // Without a configured server this returns nothing and puts the reason in why, and the test is
    // skipped.
    const auto server = test::firebirdServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    test::TempDatabase office(server->server, server->credentials.user, server->credentials.password);
    const QString database = office.params().database;
    // The database name is in "server:path" form and is passed to the tool unchanged.
    ASSERT_TRUE(database.startsWith(server->server + ":")) << database.toStdString();
    office.conn()->detach();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both logon variables are removed, so the tool can log on only with the credentials in the
    // settings file.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    // The protected settings file the programs read: the server's credentials.
    env.insert("QUILLMAR_INI_DIR", QFileInfo(server->secretsFile).absolutePath());
    // Only the folder is passed, so the file in it must carry the name the programs look for.
    ASSERT_EQ(QFileInfo(server->secretsFile).fileName(), ProtectedSettings::kFileName);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setProgram(kTool);
    tool.setArguments({"--database", database, "--workers", "2", "--postings", "20", "--rollback-percent", "0"});
    tool.start();
    ASSERT_TRUE(tool.waitForFinished(300000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << out.toStdString() << tool.readAllStandardError().toStdString();
    qint64 postings = 0;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("total ")))
            postings = field(line, "postings");
    // 2 workers × 20 postings.
    EXPECT_EQ(postings, 40) << out.toStdString();

    auto conn = db::Connection::attach(office.params());
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    EXPECT_GT(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    tx.commit();
    conn->detach();
}
