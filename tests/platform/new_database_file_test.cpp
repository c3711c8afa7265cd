// New databases appear under their name only whole: the creation tool killed
// after each step leaves nothing there and the next run makes the database;
// a link standing at the name is never followed, and a blank Administrator
// password is refused.
#include "platform/db/new_database_file.h"
#include "platform/seams/stop_at_step.h"
#include "platform/db/schema.h"
#include "platform/security/password.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

struct ToolRun {
    int code = -1;
    QString err;
};

ToolRun createdb(const QStringList& args, const QString& iniDir, const QString& stopAfter = {},
             const QString& adminPassword = test::kAdminPassword)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMAR_INI_DIR", iniDir);
    env.insert("QUILLMAR_ADMIN_PASSWORD", adminPassword);
    if (!stopAfter.isEmpty())
        armStopAtStep(env, db::kCreationStopVariable, stopAfter);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLMAR_CREATEDB), args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "quillmar-createdb did not end";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Whether anything, a dangling link too, stands at the name.
bool standing(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QVariant value(const db::ConnectionPtr& c, const QString& sql)
{
    db::Transaction tx(c, db::TxKind::ReadCommitted);
    const QVariant v = db::queryValue(tx, sql);
    tx.commit();
    return v;
}

} // namespace

// A step variable left set on a workstation, without the tests' own switch,
// ends nothing: the creation runs to its end.
TEST(NewDatabase, AStepVariableLeftSetOutsideTheTestsDoesNothing)
{
    QTemporaryDir ini, dir;
    const QString database = dir.path() + "/QUILLMARFB.FDB";
    qputenv(db::kCreationStopVariable, "created");
    const ToolRun r = createdb({database}, ini.path());
    qunsetenv(db::kCreationStopVariable);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(standing(database));
}

TEST(NewDatabase, AKilledCreationLeavesNothingUnderTheNameAndTheNextRunMakesIt)
{
    QTemporaryDir ini, dir;
    const QString database = dir.path() + "/QUILLMARFB.FDB";
    for (const char* step : {"created", "schema", "seeded", "precedents"}) {
        SCOPED_TRACE(step);
        const ToolRun r = createdb({database}, ini.path(), step);
        EXPECT_EQ(r.code, 75) << r.err.toStdString();
        EXPECT_FALSE(standing(database));
    }
    const ToolRun r = createdb({database}, ini.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The killed runs' work folders went with this run.
    EXPECT_EQ(everything(dir.path()), QStringList{"QUILLMARFB.FDB"});

    db::ConnectParams p;
    p.database = database;
    const db::ConnectionPtr c = db::Connection::attach(p);
    EXPECT_EQ(value(c, "SELECT COUNT(*) FROM CONTROL").toInt(), 1);
    EXPECT_TRUE(security::verifyPassword(
        test::kAdminPassword,
        value(c, "SELECT UPASSWORD FROM LUSER WHERE USERNAME = 'Administrator'").toString()));
    EXPECT_GT(value(c, "SELECT COUNT(*) FROM LETTER").toInt(), 0);
    c->detach();

    // A second run never touches the finished database.
    const ToolRun again = createdb({database}, ini.path());
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("The database file already exists")) << again.err.toStdString();
}

TEST(NewDatabase, TheArchiveToo)
{
    QTemporaryDir ini, dir;
    const QString archive = dir.path() + "/FWARCHIVE.FDB";
    const ToolRun killed = createdb({"--archive", archive}, ini.path(), "schema");
    EXPECT_EQ(killed.code, 75) << killed.err.toStdString();
    EXPECT_FALSE(standing(archive));
    const ToolRun r = createdb({"--archive", archive}, ini.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(everything(dir.path()), QStringList{"FWARCHIVE.FDB"});
    db::ConnectParams p;
    p.database = archive;
    p.dialect = 3;
    const db::ConnectionPtr c = db::Connection::attach(p);
    EXPECT_EQ(value(c, "SELECT COUNT(*) FROM TFILE").toInt(), 0);
    c->detach();
}

// A dangling link planted at the name of a missing database would have the
// new books made in another user's folder.
TEST(NewDatabase, NoDatabaseIsMadeThroughALink)
{
    QTemporaryDir ini, dir;
    QDir(dir.path()).mkpath("theirs");
    const QString target = dir.path() + "/theirs/books.fdb";
    const QString office = dir.path() + "/QUILLMARFB.FDB";
    const QString archive = dir.path() + "/FWARCHIVE.FDB";
    ASSERT_TRUE(QFile::link(target, office));
    ASSERT_TRUE(QFile::link(target, archive));

    const ToolRun r = createdb({office}, ini.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is a symbolic link: no database is made through a link")) << r.err.toStdString();
    const ToolRun a = createdb({"--archive", archive}, ini.path());
    EXPECT_EQ(a.code, 1);
    EXPECT_TRUE(a.err.contains("is a symbolic link: no database is made through a link")) << a.err.toStdString();

    // The maintenance program's archive command makes a missing archive the same way.
    db::ConnectParams p;
    p.database = archive;
    try {
        db::createArchiveDatabase(p)->detach();
        ADD_FAILURE() << "made through the link";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("is a symbolic link")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(everything(dir.path() + "/theirs").isEmpty());
    EXPECT_EQ(everything(dir.path()), (QStringList{"FWARCHIVE.FDB", "QUILLMARFB.FDB", "theirs"}));
}

TEST(NewDatabase, ABlankAdministratorPasswordIsRefused)
{
    QTemporaryDir ini, dir;
    const QString database = dir.path() + "/QUILLMARFB.FDB";
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        const ToolRun r = createdb({database}, ini.path(), {}, blank);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(security::kBlankPasswordRefused)) << r.err.toStdString();
        EXPECT_TRUE(everything(dir.path()).isEmpty());
    }
}
