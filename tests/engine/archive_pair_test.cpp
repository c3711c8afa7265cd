// The office database and its archive database as a pair: a move cut off by
// a killed program (at each step of its commit, at each write of the engine
// inside it, or at random) is finished or undone at the next start, and so is
// one whose recovery was itself killed; archiving again after the live
// database went back to an earlier copy neither doubles nor loses a file's
// rows, the archive carries the live tables' keys, and a file whose numbers
// are taken again in the live database stays in the archive.
#include "engine/file_archive.h"
#include "engine/supervisor_options.h"
#include "platform/db/classic_engine.h"
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"
#include "support/archive_crash.h"
#include "support/temp_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>

using namespace qm;
using namespace qm::trust;

namespace {

const QDate kStatement(2024, 6, 30);
const QDateTime kNow(QDate(2024, 7, 15), QTime(9, 30));

QString number(int n) { return QString::number(n).rightJustified(10); }

// Per file and table: the row count and the money in cents, wherever the
// rows stand.
using Figures = std::map<QString, std::vector<qint64>>;

Figures figures(const db::ConnectionPtr& conn, const QStringList& files)
{
    Figures out;
    db::Transaction t(conn, db::TxKind::ReadOnly);
    for (const QString& f : files) {
        std::vector<qint64> v;
        const char* queries[] = {
            "SELECT COUNT(*), SUM(ROUND((COALESCE(CR_AMOUNT, 0) - COALESCE(DB_AMOUNT, 0)) * 100, 0)) "
            "FROM LEDGER WHERE FILENUMBER = ?",
            "SELECT COUNT(*), SUM(TRUSTSEQ) FROM TXREF WHERE TRUSTSEQ IN (SELECT SEQNO FROM LEDGER WHERE FILENUMBER = ?)",
            "SELECT COUNT(*), SUM(ROUND(AMOUNT * 100, 0)) FROM RECEIPT WHERE FILENUMBER = ?",
            "SELECT COUNT(*), SUM(ROUND(AMOUNT * 100, 0)) FROM CHEQUE WHERE FILENUMBER = ?",
        };
        for (const char* q : queries) {
            const QVariantList r = db::queryRows(t, QString::fromLatin1(q), {f}).value(0);
            v.push_back(r.value(0).toLongLong());
            v.push_back(qRound64(r.value(1).toDouble()));
        }
        out[f] = v;
    }
    t.commit();
    return out;
}

bool nothing(const std::vector<qint64>& v)
{
    return std::all_of(v.begin(), v.end(), [](qint64 x) { return x == 0; });
}

struct ArchivePair : ::testing::Test {
    test::TempDatabase office;
    QString archivePath;
    db::ConnectionPtr live;
    db::ConnectionPtr archive;
    int seq = 0;

    void SetUp() override
    {
        archivePath = office.dir() + "/archive.fdb";
        db::ConnectParams p;
        p.database = archivePath;
        archive = db::createArchiveDatabase(p);
        live = office.conn();
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    }
    void TearDown() override { detachBoth(); }
    db::ConnectParams archiveParams() const
    {
        db::ConnectParams p;
        p.database = archivePath;
        p.dialect = 3;
        return p;
    }
    // The embedded engine lets one process at a time open a file: this one
    // lets go while another works on the pair.
    void detachBoth()
    {
        office.detachFirst();
        if (live)
            live->detach();
        live.reset();
        if (archive)
            archive->detach();
        archive.reset();
    }
    void attachBoth()
    {
        live = db::Connection::attach(office.params());
        archive = db::Connection::attach(archiveParams());
    }
    void sql(const QString& s, const QVariantList& p = {}, db::ConnectionPtr conn = nullptr)
    {
        db::Transaction t(conn ? conn : live, db::TxKind::Snapshot);
        db::exec(t, s, p);
        t.commit();
    }
    QVariant value(const db::ConnectionPtr& conn, const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(conn, db::TxKind::ReadOnly);
        return db::queryValue(t, s, p);
    }
    QString status(const QString& f)
    {
        return value(live, "SELECT STATUS FROM TFILE WHERE FILENUMBER = ?", {f}).toString().trimmed();
    }
    // A closed file whose money came in by receipt and went out by cleared cheque.
    void closedFile(int n)
    {
        const QString f = number(n);
        const QDateTime in(kStatement.addDays(-60), QTime(10, 0)), out(kStatement.addDays(-50), QTime(10, 0));
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, DATE_CLOSED) VALUES (?, 'Closed', ?)",
            {f, QDateTime(kStatement.addDays(-40), QTime(0, 0))});
        ledger(f, in, 0, 100 + n, "MR");
        sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT, RDATETIME, CLEAREDATBANK) VALUES (?, ?, ?, ?, 'T')",
            {QString::number(100 + n), f, 100 + n, in});
        ledger(f, out, 100 + n, 0, "PC");
        sql("INSERT INTO CHEQUE (REF, FILENUMBER, AMOUNT, DATETIME, CLEAREDATBANK, CTYPE) "
            "VALUES (?, ?, ?, ?, 'T', 'Cheque')",
            {QString::number(200 + n), f, 100 + n, out});
    }
    void ledger(const QString& f, const QDateTime& at, double db, double cr, const QString& type)
    {
        ++seq;
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE, DETAILS) "
            "VALUES (?, ?, ?, ?, ?, ?, 'row')",
            {f, seq, at, db, cr, type});
        sql("INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)", {seq, type + QString::number(seq)});
    }
    // Runs `command` ("archive" or "restore") on the pair in a child process
    // that dies at `step` of its first file's commit; returns its exit code.
    int runKilledChild(const QString& command, const QString& step)
    {
        detachBoth();
        const int code = test::runKilledArchiveCommand(office.path(), archivePath, command, step);
        attachBoth();
        return code;
    }
    // Every file whole on exactly one side, as the figures were before.
    void expectOneSideEach(const Figures& before, const QStringList& files, const char* what)
    {
        const Figures here = figures(live, files), there = figures(archive, files);
        for (const QString& f : files) {
            const bool inLive = !nothing(here.at(f)), inArchive = !nothing(there.at(f));
            EXPECT_NE(inLive, inArchive) << what << " file " << f.trimmed().toStdString();
            EXPECT_EQ(inLive ? here.at(f) : there.at(f), before.at(f)) << what << " file " << f.trimmed().toStdString();
            const bool archivedStatus = status(f) == kArchivedStatus;
            EXPECT_EQ(archivedStatus, inArchive) << what << " file " << f.trimmed().toStdString();
            EXPECT_EQ(value(archive, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {f}).toInt(),
                      inArchive ? 1 : 0)
                << what << " file " << f.trimmed().toStdString();
        }
    }
    // Every table of both databases can be read through.
    void expectWholeScans(const char* what)
    {
        for (const char* table : {"TFILE", "LEDGER", "TXREF", "RECEIPT", "CHEQUE"}) {
            for (const db::ConnectionPtr& c : {live, archive}) {
                try {
                    value(c, QStringLiteral("SELECT COUNT(*) FROM ") + table);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << what << " " << table << ": " << e.what();
                }
            }
        }
    }
    // What the next start of either program does, then what it must leave:
    // nothing in limbo on either side (as the engine lists it), every table
    // read through, every file whole on exactly one side, no move record.
    QStringList nextStart(const Figures& before, const QStringList& files, const std::string& what)
    {
        detachBoth();
        attachBoth();
        const QStringList log =
            recoverArchiveMovesAtStart(live, [this] { return db::Connection::attach(archiveParams()); });
        EXPECT_TRUE(db::limboTransactionIds(live).isEmpty()) << what << " " << log.join('|').toStdString();
        EXPECT_TRUE(db::limboTransactionIds(archive).isEmpty()) << what << " " << log.join('|').toStdString();
        expectWholeScans(what.c_str());
        expectOneSideEach(before, files, what.c_str());
        EXPECT_EQ(value(live, "SELECT COUNT(*) FROM TWOPHASEMOVE").toInt(), 0) << what;
        return log;
    }
    // The command runs again to its end, and the files end where it sends them.
    void runAgainToItsEnd(const QString& command, const Figures& before, const QStringList& files,
                          const std::string& what)
    {
        const bool restoring = command == QLatin1String("restore");
        const ArchiveRun next =
            restoring ? restoreAllArchivedFiles(live, archive, kNow) : archiveClosedFiles(live, archive, kNow);
        EXPECT_FALSE(next.stopped) << what;
        for (const QString& f : files)
            EXPECT_EQ(status(f), restoring ? kClosedStatus : kArchivedStatus) << what << " " << next.log.join('|').toStdString();
        expectOneSideEach(before, files, what.c_str());
    }
    // Every file back in the live database ("restore") or in the archive
    // ("archive"), whatever a killed run left.
    void allTo(const QString& side)
    {
        if (side == QLatin1String("archive"))
            archiveClosedFiles(live, archive, kNow);
        else
            restoreAllArchivedFiles(live, archive, kNow);
    }
    // Runs `command` in a child killed just before the engine's write `n`
    // after `step`; the pair is let go and taken up again around it.
    test::WriteKill killedAtWrite(const QString& command, const QString& step, long n)
    {
        detachBoth();
        const test::WriteKill k = test::runArchiveCommandKilledAtWrite(office.path(), archivePath, command, step, n);
        attachBoth();
        return k;
    }
};

} // namespace

TEST_F(ArchivePair, AMoveKilledAtEachStepIsFinishedOrUndoneByTheNextStart)
{
    struct Case {
        const char* command;
        const char* step;
        bool limbo;          // the step leaves a side in limbo
        bool firstFileMoved; // where the cut-off file belongs once settled
    };
    const Case cases[] = {
        {"archive", "recorded", false, false},       {"archive", "prepared-first", true, false},
        {"archive", "prepared-second", true, false}, {"archive", "committed-first", true, true},
        {"archive", "committed-second", false, true}, {"restore", "recorded", false, false},
        {"restore", "prepared-first", true, false},  {"restore", "prepared-second", true, false},
        {"restore", "committed-first", true, true},  {"restore", "committed-second", false, true},
    };
    const QStringList files{number(1), number(2), number(3)};
    for (int n = 1; n <= 3; ++n)
        closedFile(n);
    const Figures before = figures(live, files);

    for (const Case& c : cases) {
        const std::string name = std::string(c.command) + " killed " + c.step;
        const bool restoring = QLatin1String(c.command) == QLatin1String("restore");
        if (restoring) {
            ASSERT_EQ(archiveClosedFiles(live, archive, kNow).moved, 3) << name;
        }

        EXPECT_EQ(runKilledChild(QString::fromLatin1(c.command), QString::fromLatin1(c.step)), 75) << name;
        // Left in limbo: found, with advice, on the side the step left prepared.
        const QList<db::LimboTransaction> limbo = db::pairLimbo(live, archive);
        EXPECT_EQ(limbo.isEmpty(), !c.limbo) << name;
        for (const db::LimboTransaction& t : limbo)
            EXPECT_NE(t.advice, db::LimboTransaction::Action::Leave) << name << " " << t.reason.toStdString();

        // The next start: every file whole on one side.
        const QStringList log = nextStart(before, files, name);
        EXPECT_EQ(log.size(), limbo.size()) << name << log.join('|').toStdString();
        // The cut-off file is the first the command took.
        const bool firstArchived = status(files[0]) == kArchivedStatus;
        EXPECT_EQ(firstArchived, restoring ? !c.firstFileMoved : c.firstFileMoved) << name;

        // The command itself runs through.
        runAgainToItsEnd(QString::fromLatin1(c.command), before, files, name);
        if (!restoring) {
            ASSERT_EQ(restoreAllArchivedFiles(live, archive, kNow).moved, 3) << name;
        }
        for (const QString& f : files)
            ASSERT_EQ(status(f), kClosedStatus) << name;
    }
}

TEST_F(ArchivePair, AMoveKilledAtEveryWriteOfItsCommitLeavesNoLimboAtTheNextStart)
{
    // Killed inside the engine too: before each of its page writes from the
    // moment the move is recorded to the command's end.
    const QStringList files{number(1)};
    closedFile(1);
    const Figures before = figures(live, files);
    std::set<QString> reasons; // what the kills left in limbo, as the recovery judged it
    for (const QString& command : {QStringLiteral("archive"), QStringLiteral("restore")}) {
        const bool restoring = command == QLatin1String("restore");
        for (long n = 0;; ++n) {
            ASSERT_LT(n, 2000) << command.toStdString() << ": the command never ran to its end";
            const std::string name = command.toStdString() + " killed at write " + std::to_string(n);
            allTo(restoring ? QStringLiteral("archive") : QStringLiteral("restore"));
            const test::WriteKill k = killedAtWrite(command, QStringLiteral("recorded"), n);
            ASSERT_TRUE(k.status == 76 || k.status == 0) << name << " ended with " << k.status;
            for (const db::LimboTransaction& t : db::pairLimbo(live, archive))
                reasons.insert(t.reason);
            nextStart(before, files, name);
            runAgainToItsEnd(command, before, files, name);
            if (k.status == 0)
                break;
        }
    }
    allTo(QStringLiteral("restore"));
    // Among them the engine's commit of the office side cut off after it
    // dropped the side's description: in limbo with no RDB$TRANSACTIONS row.
    EXPECT_TRUE(reasons.count("the office side's commit had begun")) << reasons.size();
    EXPECT_TRUE(reasons.count("neither side committed"));
    EXPECT_TRUE(reasons.count("its other side committed"));
}

TEST_F(ArchivePair, TheStartsOwnCommitOrRollbackKilledAtEveryWriteIsFinishedByTheNextStart)
{
    // A move left in limbo at each step, then the start's own settling of it
    // killed once the office side is settled, and before each write of the
    // engine from its first commit or rollback on; the start after that
    // finishes the job.
    struct Case {
        const char* command;
        const char* step;
    };
    const Case cases[] = {
        {"archive", "prepared-first"}, {"archive", "prepared-second"}, {"archive", "committed-first"},
        {"restore", "prepared-first"}, {"restore", "prepared-second"}, {"restore", "committed-first"},
    };
    const QStringList files{number(1)};
    closedFile(1);
    const Figures before = figures(live, files);
    std::set<QString> reasons; // what the killed recoveries left in limbo, as the next one judged it
    for (const Case& c : cases) {
        const QString command = QString::fromLatin1(c.command);
        const bool restoring = command == QLatin1String("restore");
        for (long n = -1;; ++n) {
            ASSERT_LT(n, 500) << c.command << " " << c.step << ": the recovery never ran to its end";
            const std::string name =
                std::string(c.command) + " killed " + c.step + ", its recovery killed " +
                (n < 0 ? std::string("once a side is settled") : "at write " + std::to_string(n));
            allTo(restoring ? QStringLiteral("archive") : QStringLiteral("restore"));
            ASSERT_EQ(runKilledChild(command, QString::fromLatin1(c.step)), 75) << name;
            ASSERT_FALSE(db::limboTransactionIds(live).isEmpty() && db::limboTransactionIds(archive).isEmpty())
                << name;
            int ended = 0;
            if (n < 0) {
                detachBoth();
                ended = test::runKilledArchiveCommand(office.path(), archivePath, "recover", "settled-first");
                attachBoth();
                EXPECT_TRUE(ended == 75 || ended == 0) << name;
            } else {
                const test::WriteKill k = killedAtWrite("recover", QStringLiteral("settling"), n);
                ASSERT_TRUE(k.status == 76 || k.status == 0) << name << " ended with " << k.status;
                ended = k.status;
                for (const db::LimboTransaction& t : db::pairLimbo(live, archive))
                    reasons.insert(t.reason);
            }
            nextStart(before, files, name);
            runAgainToItsEnd(command, before, files, name);
            if (n >= 0 && ended == 0)
                break;
        }
    }
    allTo(QStringLiteral("restore"));
    // Among them the engine's rollback of the office side cut off after it
    // marked the side's description rolled back, the inventory still limbo.
    EXPECT_TRUE(reasons.count("the office side's rollback had begun")) << reasons.size();
}

TEST_F(ArchivePair, RandomKillsOfArchiveAndRestoreAllLeaveNoLimboAtTheNextStart)
{
    const QStringList files{number(1), number(2), number(3)};
    for (int n = 1; n <= 3; ++n)
        closedFile(n);
    const Figures before = figures(live, files);
    // Each command's writes from its first commit to its end, counted once.
    std::map<QString, long> writes;
    for (const QString& command : {QStringLiteral("archive"), QStringLiteral("restore")}) {
        const test::WriteKill whole = killedAtWrite(command, QStringLiteral("commit-begins"), -1);
        ASSERT_EQ(whole.status, 0) << command.toStdString();
        ASSERT_GT(whole.writes, 0) << command.toStdString();
        writes[command] = whole.writes;
    }
    allTo(QStringLiteral("restore"));
    std::mt19937 random(20261213);
    for (int run = 0; run < 20; ++run) {
        const QString command = run % 2 == 0 ? QStringLiteral("archive") : QStringLiteral("restore");
        const long n = std::uniform_int_distribution<long>(0, writes[command] - 1)(random);
        const std::string name = "run " + std::to_string(run) + ": " + command.toStdString() + " killed at write " +
                                 std::to_string(n);
        allTo(command == QLatin1String("restore") ? QStringLiteral("archive") : QStringLiteral("restore"));
        const test::WriteKill k = killedAtWrite(command, QStringLiteral("commit-begins"), n);
        ASSERT_TRUE(k.status == 76 || k.status == 0) << name << " ended with " << k.status;
        nextStart(before, files, name);
        runAgainToItsEnd(command, before, files, name);
    }
    allTo(QStringLiteral("restore"));
}

TEST_F(ArchivePair, AStartWithoutTheArchiveSettlesTheOfficeSideAloneAndTheArchiveSideFollows)
{
    closedFile(1);
    const Figures before = figures(live, {number(1)});
    EXPECT_EQ(runKilledChild("archive", "prepared-second"), 75);
    const qint64 officeSide = db::limboTransactionIds(live).value(0);
    const QStringList alone =
        recoverArchiveMovesAtStart(live, []() -> db::ConnectionPtr { throw db::DbError("no archive"); });
    ASSERT_EQ(alone.size(), 1) << alone.join('|').toStdString();
    EXPECT_EQ(alone[0], QStringLiteral("Transaction %1 in limbo in the office database: rolled back (it was prepared "
                                       "and never committed; the archive database cannot be read)")
                            .arg(officeSide));
    // The live ledger reads through at once.
    EXPECT_TRUE(db::limboTransactionIds(live).isEmpty());
    EXPECT_EQ(value(live, "SELECT COUNT(*) FROM LEDGER").toInt(), 2);
    nextStart(before, {number(1)}, "with the archive");
    EXPECT_EQ(status(number(1)), kClosedStatus);
}

TEST_F(ArchivePair, AStartBesideAMoverJudgesItFromWhatItReadsOnceItsOfficeSideEnded)
{
    closedFile(1);
    const Figures before = figures(live, {number(1)});
    detachBoth();
    QTemporaryDir root(QDir::tempPath() + "/qm-engine-XXXXXX");
    QString error;
    ASSERT_TRUE(db::makeClassicEngineRoot(root.path(), &error)) << error.toStdString();
    // Another workstation's start reads the office database's limbo (the
    // second reading: the first settles the office side's) ...
    test::SideBySideArchiveCommand start(root.path(), office.path(), archivePath, "recover",
                                         {"limbo-listed#2", "moves-read#2"});
    ASSERT_TRUE(start.waitsAt("limbo-listed#2"));
    // ... while the mover prepares both sides, then reads the records of
    // moves ...
    test::SideBySideArchiveCommand mover(root.path(), office.path(), archivePath, "archive", {"prepared-second"},
                                         "committed-first");
    ASSERT_TRUE(mover.waitsAt("prepared-second"));
    start.goOn("limbo-listed#2");
    ASSERT_TRUE(start.waitsAt("moves-read#2"));
    // ... and the mover commits its office side and dies before the start
    // judges the archive side it left in limbo.
    mover.goOn("prepared-second");
    EXPECT_EQ(mover.finish(), 75);
    start.goOn("moves-read#2");
    EXPECT_EQ(start.finish(), 0);
    attachBoth();
    nextStart(before, {number(1)}, "beside the mover");
    EXPECT_EQ(status(number(1)), kArchivedStatus);
}

TEST_F(ArchivePair, ABrokenPrepareOrCommitOfTheOtherSideIsJudgedByItsOwnRecord)
{
    // Both sides prepared, then each side's fate decided by hand as a killed
    // program would have left it: the other side's record decides.
    closedFile(1);
    const Figures before = figures(live, {number(1)});
    EXPECT_EQ(runKilledChild("archive", "prepared-second"), 75);
    const QList<db::LimboTransaction> limbo = db::pairLimbo(live, archive);
    ASSERT_EQ(limbo.size(), 2);
    EXPECT_EQ(limbo[0].advice, db::LimboTransaction::Action::Rollback);
    EXPECT_EQ(limbo[0].reason, "neither side committed");
    // The office side committed by hand (as a partial repair would): the
    // archive side must now be committed too.
    db::resolveLimbo(live, limbo[0].id, true);
    const QList<db::LimboTransaction> after = db::pairLimbo(live, archive);
    ASSERT_EQ(after.size(), 1);
    EXPECT_FALSE(after[0].onFirst);
    EXPECT_EQ(after[0].advice, db::LimboTransaction::Action::Commit);
    EXPECT_EQ(after[0].reason, "its other side committed");
    const QStringList log = db::recoverPairLimbo(live, archive);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("in the archive database: committed")) << log[0].toStdString();
    expectWholeScans("after a hand commit");
    expectOneSideEach(before, {number(1)}, "after a hand commit");
    EXPECT_EQ(status(number(1)), kArchivedStatus);
}

TEST_F(ArchivePair, ArchivingAgainAfterTheLiveDatabaseWentBackReplacesTheSameRowsAndRefusesOthers)
{
    closedFile(1);
    closedFile(2);
    const QStringList files{number(1), number(2)};
    const Figures before = figures(live, files);
    // The live database as it was before the archive (a backup taken then).
    detachBoth();
    const QString copy = office.dir() + "/before-archive.fdb";
    ASSERT_TRUE(QFile::copy(office.path(), copy));
    attachBoth();
    ASSERT_EQ(archiveClosedFiles(live, archive, kNow).moved, 2);

    // Restore: the live database goes back to the copy. One file's row is
    // then changed (the restored books differ from what was archived).
    detachBoth();
    ASSERT_TRUE(QFile::remove(office.path()));
    ASSERT_TRUE(QFile::copy(copy, office.path()));
    attachBoth();
    EXPECT_EQ(status(number(1)), kClosedStatus);
    sql("UPDATE LEDGER SET DETAILS = 'changed' WHERE FILENUMBER = ? AND LTYPE = 'PC'", {number(2)});

    const ArchiveRun again = archiveClosedFiles(live, archive, kNow);
    EXPECT_EQ(again.moved, 1);
    ASSERT_EQ(again.log.size(), 2) << again.log.join('|').toStdString();
    EXPECT_EQ(again.log[0], "File 2 cannot be archived: its ledger sequence number 4 stands in the archive database "
                            "with other values");
    // File 1: the same rows, stored once; file 2 untouched on both sides.
    EXPECT_EQ(figures(archive, files).at(number(1)), before.at(number(1)));
    EXPECT_EQ(figures(live, files).at(number(2)), before.at(number(2)));
    EXPECT_EQ(figures(archive, files).at(number(2)), before.at(number(2)));
    EXPECT_TRUE(nothing(figures(live, files).at(number(1))));
    EXPECT_EQ(status(number(1)), kArchivedStatus);
    EXPECT_EQ(status(number(2)), kClosedStatus);

    // De-archiving file 1 brings it back whole.
    const FileMove back = dearchiveFile(live, archive, number(1));
    EXPECT_EQ(back.outcome, FileMove::Outcome::Moved) << back.text.toStdString();
    EXPECT_EQ(figures(live, files).at(number(1)), before.at(number(1)));
    EXPECT_TRUE(nothing(figures(archive, files).at(number(1))));
}

TEST_F(ArchivePair, DeArchiveRefusesAFileWhoseNumbersAreTakenInTheLiveDatabase)
{
    closedFile(1);
    closedFile(2);
    ASSERT_EQ(archiveClosedFiles(live, archive, kNow).moved, 2);
    const Figures archived = figures(archive, {number(1), number(2)});
    // The counters were set back: the live books reuse archived numbers.
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT) VALUES ('101', ?, 5)", {number(9)});
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, AMOUNT, CTYPE) VALUES ('202', ?, 5, 'Cheque')", {number(9)});

    const FileMove one = dearchiveFile(live, archive, number(1));
    EXPECT_EQ(one.outcome, FileMove::Outcome::Refused);
    EXPECT_EQ(one.text, "File 1 cannot be brought back from the archive: its receipt number 101 is taken in the "
                        "live database");
    const FileMove two = dearchiveFile(live, archive, number(2));
    EXPECT_EQ(two.outcome, FileMove::Outcome::Refused);
    EXPECT_EQ(two.text, "File 2 cannot be brought back from the archive: its cheque number 202 is taken in the "
                        "live database");
    // Nothing moved half-way.
    EXPECT_EQ(figures(archive, {number(1), number(2)}), archived);
    EXPECT_EQ(status(number(1)), kArchivedStatus);
    EXPECT_EQ(value(live, "SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER IN (?, ?)", {number(1), number(2)}).toInt(),
              0);
}

TEST_F(ArchivePair, TheLastPrintedNumbersCannotGoBelowArchivedOnes)
{
    closedFile(1); // receipt 101, cheque 201
    ASSERT_EQ(archiveClosedFiles(live, archive, kNow).moved, 1);
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT) VALUES ('7', ?, 5)", {number(9)});

    struct Case {
        const char* column;
        int value;
        bool withArchive;
        QString refusal; // empty: saved
    };
    const Case cases[] = {
        {"LASTRECEIPTNO", 100, true,
         "The Last Receipt Number Printed cannot be less than 101, the highest receipt number already stored"},
        {"LASTRECEIPTNO", 101, true, {}},
        {"LASTCHEQUENUMBER", 200, true,
         "The Last Cheque Number Printed cannot be less than 201, the highest cheque number already stored"},
        {"LASTCHEQUENUMBER", 201, true, {}},
        // Without the archive only the live numbers count.
        {"LASTRECEIPTNO", 7, false, {}},
        {"LASTRECEIPTNO", 6, false,
         "The Last Receipt Number Printed cannot be less than 7, the highest receipt number already stored"},
    };
    for (const Case& c : cases) {
        db::Transaction tx(live, db::TxKind::Snapshot);
        const Decision d =
            saveControlEdits(tx, {{QString::fromLatin1(c.column), c.value}}, {}, c.withArchive ? archive : nullptr);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(d.isDone()) << c.column << " " << c.value << " " << d.text.toStdString();
            EXPECT_EQ(value(live, QStringLiteral("SELECT %1 FROM CONTROL").arg(c.column)).toInt(), c.value);
        } else {
            EXPECT_EQ(d.kind, Decision::Kind::Refused) << c.column << " " << c.value;
            EXPECT_EQ(d.text, c.refusal);
        }
    }
}

TEST(ArchiveKeys, AnOldArchiveGetsTheLiveKeysAndReportsDuplicatesInsteadOfFailing)
{
    test::TempDatabase office;
    db::ConnectParams p;
    p.database = office.dir() + "/old.fdb";
    p.dialect = 3;
    db::ConnectionPtr old = db::Connection::create(p);
    {
        // The archive as the last program made it: the tables without keys.
        db::Transaction t(old, db::TxKind::Snapshot);
        QString script = db::archiveSchemaSql();
        static const QRegularExpression key(",\\s*CONSTRAINT UQ_\\w+ UNIQUE \\(\\w+\\)");
        script.remove(key);
        db::runScript(t, script);
        t.start();
        // A file archived twice: its ledger rows stand twice.
        for (int i = 0; i < 2; ++i)
            db::exec(t, "INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT) VALUES ('         5', 12, 10)");
        db::exec(t, "INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (12, 'MR12')");
        t.commit();
    }
    const QStringList report = db::upgradeArchiveDatabase(old);
    ASSERT_EQ(report.size(), 1) << report.join('|').toStdString();
    EXPECT_EQ(report[0], "The archive database's LEDGER holds SEQNO 12 2 times: its key UQ_LEDGER_SEQNO is not added "
                         "until the duplicates are cleared");
    {
        db::Transaction t(old, db::TxKind::ReadCommitted);
        EXPECT_TRUE(db::tableKey(t, "LEDGER").isEmpty());
        EXPECT_EQ(db::tableKey(t, "TXREF"), QStringList{"TRUSTSEQ"});
        EXPECT_EQ(db::tableKey(t, "RECEIPT"), QStringList{"RECEIPTNO"});
        EXPECT_EQ(db::tableKey(t, "CHEQUE"), QStringList{"REF"});
        // The keys hold: a second row of a key is refused.
        EXPECT_THROW(db::exec(t, "INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (12, 'again')"), db::DbError);
        t.rollback();
        db::exec(t, "DELETE FROM LEDGER WHERE SEQNO = 12 ROWS 1");
        t.commit();
    }
    EXPECT_TRUE(db::upgradeArchiveDatabase(old).isEmpty());
    {
        db::Transaction t(old, db::TxKind::ReadCommitted);
        EXPECT_EQ(db::tableKey(t, "LEDGER"), QStringList{"SEQNO"});
    }
    // A new archive has the live tables' keys from the start.
    db::ConnectParams n;
    n.database = office.dir() + "/new.fdb";
    db::ConnectionPtr made = db::createArchiveDatabase(n);
    db::Transaction t(made, db::TxKind::ReadCommitted);
    db::Transaction liveTx(office.conn(), db::TxKind::ReadCommitted);
    for (const char* table : {"TFILE", "LEDGER", "TXREF", "RECEIPT", "CHEQUE"})
        EXPECT_EQ(db::tableKey(t, table), db::tableKey(liveTx, table)) << table;
    t.commit();
    liveTx.commit();
    made->detach();
    old->detach();
}

TEST_F(ArchivePair, ATransactionOutOfLimboIsNeverResolvedAgain)
{
    // Neither a committed nor a rolled back transaction can be taken up
    // again, whatever the recovery is told.
    db::Transaction tx(live, db::TxKind::Snapshot);
    const qint64 committed = db::transactionId(tx);
    db::exec(tx, "UPDATE CONTROL SET LASTFILENO = LASTFILENO + 1");
    tx.commit();
    EXPECT_THROW(db::resolveLimbo(live, committed, false), db::DbError);
    db::Transaction gone(live, db::TxKind::Snapshot);
    const qint64 rolledBack = db::transactionId(gone);
    db::exec(gone, "UPDATE CONTROL SET LASTFILENO = LASTFILENO + 1");
    gone.rollback();
    EXPECT_THROW(db::resolveLimbo(live, rolledBack, true), db::DbError);
    EXPECT_EQ(value(live, "SELECT LASTFILENO FROM CONTROL").toInt(), 1);
    EXPECT_TRUE(db::pairLimbo(live, archive).isEmpty());
}

TEST_F(ArchivePair, AMoveKilledUnderTheOldSingleHandleIsUndoneToo)
{
    closedFile(1);
    const Figures before = figures(live, {number(1)});
    EXPECT_EQ(runKilledChild("legacy", {}), 75);
    const QList<db::LimboTransaction> limbo = db::pairLimbo(live, archive);
    ASSERT_EQ(limbo.size(), 2);
    EXPECT_EQ(limbo[0].reason, "neither side committed");
    EXPECT_EQ(limbo[1].advice, db::LimboTransaction::Action::Rollback);
    EXPECT_EQ(recoverArchiveMoves(live, archive).size(), 2);
    expectWholeScans("after an old move");
    EXPECT_EQ(status(number(1)), kClosedStatus);
    EXPECT_EQ(value(archive, "SELECT COUNT(*) FROM TFILE").toInt(), 0);
    EXPECT_EQ(figures(live, {number(1)}), before);
}
