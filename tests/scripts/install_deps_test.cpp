// Which LibreOffice the dependency script installs: the graphical Writer when
// the run command asks for it, else whichever build is there, never flipping
// between the two. The script runs against stand-ins of dpkg-query and apt-get.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeScript(const QString& path, const QByteArray& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct ScriptRun {
    int exitCode = -1;
    QString aptCalls;
};

// Every package counts as installed except those in `missing`.
ScriptRun installDeps(const QStringList& args, const QStringList& missing, bool withOffice = true)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    writeScript(bin + "/dpkg-query",
                "for last; do :; done\n"
                "grep -qx \"$last\" \"$FAKE_MISSING\" && exit 1\n"
                "printf 'install ok installed'\n");
    writeScript(bin + "/apt-get", "echo \"$*\" >> \"$FAKE_LOG\"\n");
    writeScript(bin + "/id", "echo 0\n");
    {
        QFile f(dir.filePath("missing"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((missing.join('\n') + '\n').toUtf8());
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ":/usr/bin:/bin");
    env.insert("FAKE_MISSING", dir.filePath("missing"));
    env.insert("FAKE_LOG", dir.filePath("apt.log"));
    env.insert("QUILLMAR_WITH_OFFICE", withOffice ? "1" : "0");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("bash", QStringList{QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/install-deps.sh")} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), readAll(dir.filePath("apt.log"))};
}

} // namespace

TEST(InstallDeps, TakesWhicheverLibreOfficeIsThereAndTheGraphicalOneOnlyWhenAsked)
{
    const QString gui = "libreoffice-writer", nogui = "libreoffice-writer-nogui";
    const struct {
        QStringList args;
        QStringList missing;
        QString installs;  // the packages of the apt-get install call; empty: no call
    } cases[] = {
        {{}, {gui}, {}},                    // without windows: kept
        {{}, {nogui}, {}},                  // graphical: kept, not swapped back
        {{}, {gui, nogui}, nogui},          // neither: the smaller one
        {{"--office-gui"}, {gui}, gui},     // the run command replaces the one without windows
        {{"--office-gui"}, {nogui}, {}},
        {{"--office-gui"}, {gui, nogui}, gui},
        {{}, {gui, nogui, "qt6-pdf-dev"}, "qt6-pdf-dev " + nogui},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " missing: " + c.missing.join(',')).toStdString());
        const ScriptRun r = installDeps(c.args, c.missing);
        EXPECT_EQ(r.exitCode, 0);
        if (c.installs.isEmpty()) {
            EXPECT_EQ(r.aptCalls, QString());
        } else {
            EXPECT_TRUE(r.aptCalls.contains("update"));
            EXPECT_TRUE(r.aptCalls.contains("install -y -qq --no-install-recommends " + c.installs + "\n"))
                << r.aptCalls.toStdString();
        }
    }
    EXPECT_EQ(installDeps({}, {gui, nogui}, false).aptCalls, QString());
    EXPECT_NE(installDeps({"--office-gu"}, {}).exitCode, 0);
}

TEST(InstallDeps, TheRunCommandAsksForTheGraphicalWriter)
{
    const QString run = readAll(QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/run.sh"));
    EXPECT_TRUE(run.contains("bash scripts/install-deps.sh --office-gui\n")) << run.toStdString();
}
