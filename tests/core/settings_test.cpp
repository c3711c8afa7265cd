// Start-up's reads and writes of QUILLMAR.INI, the workstation options, and
// LoadSiteOptions.
#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/site_options.h"
#include "platform/db/firebird.h"
#include "platform/ini/ini_file.h"
#include "support/temp_database.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Google Test prints values through a PrintTo overload, so failures show QStrings as quoted text
// instead of raw bytes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace qm;
namespace g = qm::globals;

namespace {

// The whole file is replaced (Truncate), so each call leaves only `text`. ASSERT_TRUE returns from
// this void helper when the file cannot be opened.
void writeIni(const QString& dir, const QByteArray& text)
{
    QFile f(dir + "/QUILLMAR.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The code under test locates QUILLMAR.INI through QUILLMAR_INI_DIR, so pointing it at a temporary
// folder keeps every test's file private. Globals are reset on both sides, so no test sees
// another's values.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QUILLMAR_INI_DIR", m_dir.path().toLocal8Bit());
        g::resetGlobals();
    }
    void TearDown() override
    {
        qunsetenv("QUILLMAR_INI_DIR");
        g::resetGlobals();
    }
    // Opens the file fresh on each call, so reads see what the code just wrote.
    IniFile ini() const { return IniFile(m_dir.filePath("QUILLMAR.INI")); }
    QTemporaryDir m_dir;
};

} // namespace

// With no INI, reading must set every default and must not create the file.
TEST_F(Settings, MissingIniGivesEveryDefault)
{
    const settings::StartupSettings s = settings::readStartupSettings();
    EXPECT_EQ(g::LetterPrinter, "");
    EXPECT_EQ(g::ReportPrinter, "");
    EXPECT_EQ(g::WordZoomFactor, 75);
    EXPECT_EQ(g::TemplateDir, "");
    EXPECT_EQ(g::ReportsDir, "");
    EXPECT_EQ(g::TempDocPath, "C:\\TEMP\\");
    EXPECT_FALSE(g::DisableChequePrinting);
    EXPECT_EQ(g::LastUser, "");
    EXPECT_FALSE(g::ShowFileOpenTime);
    EXPECT_EQ(g::ServerAlias, "QuillMAR");
    EXPECT_EQ(g::ComputerName, QSysInfo::machineHostName());
    EXPECT_EQ(g::Server, QSysInfo::machineHostName());
    EXPECT_EQ(g::ServerPath, "L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB");
    EXPECT_EQ(g::ServerProtocol, "cpTCP_IP");
    EXPECT_EQ(g::ServerHome, "");
    EXPECT_FALSE(s.displayFileSearchAtStartUp);
    EXPECT_FALSE(s.displayDailyAgendaAtStartUp);
    EXPECT_EQ(s.mappedDrive, "");
    EXPECT_EQ(s.mappedUncPath, "");
    settings::readReportServer();
    // Without a report server entry, the report server falls back to the database server.
    EXPECT_EQ(g::ReportServer, g::Server);

    const settings::UserOptions o = settings::readUserOptions();
    EXPECT_EQ(o.wordZoomFactor, 75);
    EXPECT_TRUE(o.displayAgendaNotComplete);
    EXPECT_FALSE(o.displayAgendaRegardless);
    EXPECT_TRUE(o.displayAllAgendaUsers);
    EXPECT_TRUE(o.displaySpecificAgendaUser);
    EXPECT_EQ(o.selectAgendaUser, "");
    EXPECT_FALSE(o.applyAgendaFilter);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("QUILLMAR.INI")));
}

// A first start writes the default profile and registers the alias once.
TEST_F(Settings, FirstStartWritesProfileAndServerList)
{
    writeIni(m_dir.path(), "[Word]\r\nTempDocPath=C:\\TEMP\\\r\n");
    settings::readStartupSettings();
    settings::writeServerProfile();
    // The return value is the key that was written, here Option1. A second call with the alias
    // already listed returns "".
    EXPECT_EQ(settings::registerServerOption(g::ServerAlias), "Option1");

    const IniFile f = ini();
    EXPECT_EQ(f.readString("SQLServer", "Current"), "QuillMAR");
    EXPECT_EQ(f.readString("QuillMAR", "Server"), QSysInfo::machineHostName());
    EXPECT_EQ(f.readString("QuillMAR", "ServerPath"), "L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB");
    EXPECT_EQ(f.readString("QuillMAR", "ServerProtocol"), "cpTCP_IP");
    EXPECT_EQ(f.readString("ServerOptions", "Option1"), "QuillMAR");
    EXPECT_EQ(f.readString("Word", "TempDocPath"), "C:\\TEMP\\");
    // A second start adds nothing.
    EXPECT_EQ(settings::registerServerOption(g::ServerAlias), "");
    EXPECT_EQ(settings::readServerOptions(), QStringList{"QuillMAR"});
}

// Options are read in key-number order, not file order. A new alias goes into the lowest free
// number. Matching is case-sensitive ("quillmar" does not match QuillMAR), and an empty value
// still takes its number.
TEST_F(Settings, ServerListTakesTheFirstMissingNumber)
{
    const struct {
        QByteArray section;
        QString written;
        QStringList after;
    } cases[] = {
        {"Option1=Head\r\nOption2=Branch\r\n", "Option3", {"Head", "Branch", "QuillMAR"}},
        {"Option1=QuillMAR\r\n", "", {"QuillMAR"}},
        {"Option1=quillmar\r\n", "Option2", {"quillmar", "QuillMAR"}},
        {"Option2=Head\r\nOption1=Branch\r\n", "Option3", {"Branch", "Head", "QuillMAR"}},
        {"Option1=Head\r\nOption3=QuillMAR\r\n", "Option2", {"Head", "QuillMAR", "QuillMAR"}},
        {"Option1=\r\n", "Option2", {"", "QuillMAR"}},
        {"", "Option1", {"QuillMAR"}},
    };
    for (const auto& c : cases) {
        // The file is rewritten for each case, so cases do not build on each other.
        writeIni(m_dir.path(), "[ServerOptions]\r\n" + c.section);
        EXPECT_EQ(settings::registerServerOption("QuillMAR"), c.written) << c.section.constData();
        EXPECT_EQ(settings::readServerOptions(), c.after) << c.section.constData();
    }
}

// Section and key names match regardless of case: [sqlserver], Current=Branch and [BRANCH] with
// `server=` are all found. Folder values also gain a trailing separator.
TEST_F(Settings, ProfileOfTheCurrentAlias)
{
    writeIni(m_dir.path(),
             "[sqlserver]\r\nCurrent=Branch\r\n"
             "[QuillMAR]\r\nServer=headoffice\r\n"
             "[BRANCH]\r\nserver=fbhost\r\nServerPath=/data/branch.fdb\r\nServerProtocol=cpLocal\r\n"
             "ServerHome=\\\\srv\\share\r\nMappedDrive=L\r\nMappedUncPath=\\\\srv\\share\r\n"
             "[ReportServer]\r\nOdbcDSN=reports\r\n"
             "[UserInterface]\r\nWordZoomFactor=120\r\nDisplayDailyAgendaAtStartUp=1\r\nShowFileOpenTime=1\r\n"
             "[Directories]\r\nTemplateDir=D:\\Templ\r\nReportsDir=E:\\Rep\\\r\n"
             "[Security]\r\nDisableChequePrinting=1\r\nLastUser=anne\r\n"
             "[LocalPrinters]\r\nChequePrinter=Cheques\r\n");
    const settings::StartupSettings s = settings::readStartupSettings();
    EXPECT_EQ(g::ServerAlias, "Branch");
    EXPECT_EQ(g::Server, "fbhost");
    EXPECT_EQ(g::ServerPath, "/data/branch.fdb");
    EXPECT_EQ(g::ServerProtocol, "cpLocal");
    EXPECT_EQ(g::ServerHome, "\\\\srv\\share\\");
    EXPECT_EQ(s.mappedDrive, "L");
    EXPECT_EQ(s.mappedUncPath, "\\\\srv\\share");
    EXPECT_TRUE(s.displayDailyAgendaAtStartUp);
    EXPECT_FALSE(s.displayFileSearchAtStartUp);
    EXPECT_EQ(g::WordZoomFactor, 120);
    EXPECT_TRUE(g::ShowFileOpenTime);
    EXPECT_TRUE(g::DisableChequePrinting);
    EXPECT_EQ(g::LastUser, "anne");
    EXPECT_EQ(g::TemplateDir, "D:\\Templ\\");
    EXPECT_EQ(g::ReportsDir, "E:\\Rep\\");
    EXPECT_EQ(g::ChequePrinter, "Cheques");
    // The report server is taken from OdbcDSN in [ReportServer].
    settings::readReportServer();
    EXPECT_EQ(g::ReportServer, "reports");

    // Written back into the alias's own section, as it is spelt there.
    settings::writeServerProfile();
    // Writing the profile back reuses the existing sections under their own spelling and order,
    // and adds none.
    EXPECT_EQ(ini().sections(), (QStringList{"sqlserver", "QuillMAR", "BRANCH", "ReportServer", "UserInterface",
                                             "Directories", "Security", "LocalPrinters"}));
    // The written last user is what the next read of the start-up settings finds.
    settings::writeLastUser("bob");
    settings::readStartupSettings();
    EXPECT_EQ(g::LastUser, "bob");
}

// A separator matching the path's style is appended: a backslash for Windows-style paths, a slash
// for one starting with "/". An existing one is kept, and an empty value stays empty.
TEST_F(Settings, ServerHomeGetsItsBackslash)
{
    const struct {
        QByteArray stored;
        QString home;
    } cases[] = {{"\\\\srv\\share", "\\\\srv\\share\\"}, {"", ""}, {"C:\\Quillmar\\", "C:\\Quillmar\\"},
                 {"/srv/quillmar", "/srv/quillmar/"}};
    for (const auto& c : cases) {
        writeIni(m_dir.path(), "[QuillMAR]\nServerHome=" + c.stored + "\n");
        settings::readStartupSettings();
        EXPECT_EQ(g::ServerHome, c.home) << c.stored.constData();
    }
}

// Only the exact string "T" sets a flag. Case, trailing spaces, empty and null all clear it.
TEST_F(Settings, SiteOptionFlagsAreTrueOnlyForT)
{
    const struct {
        QVariant value;
        bool set;
    } cases[] = {{"T", true}, {"F", false}, {"", false}, {QVariant(), false}, {"t", false}, {"T ", false}};
    for (const auto& c : cases) {
        QVariantMap row{{"PREFIXCOMPULSORY", c.value}, {"EXTREFCOMPULSORY", c.value}, {"SUBURBSEARCH", c.value}};
        // Each flag is preset to the opposite of the expected value, so a load that left the flags
        // untouched would fail.
        g::PrefixCompulsory = g::ExtRefCompulsory = g::SuburbSearch = !c.set;
        LoadSiteOptions(row);
        EXPECT_EQ(g::PrefixCompulsory, c.set) << c.value.toString().toStdString();
        EXPECT_EQ(g::ExtRefCompulsory, c.set) << c.value.toString().toStdString();
        EXPECT_EQ(g::SuburbSearch, c.set) << c.value.toString().toStdString();
    }
}

// A folder from the INI wins over the one in CONTROL. Otherwise the CONTROL value is used, and
// either gains a trailing separator. Empty and null both give "".
TEST_F(Settings, SiteFoldersIniWinsElseControl)
{
    const struct {
        QByteArray ini; // [Directories] TemplateDir and ReportsDir
        QVariant control; // MAINTEMPLATEDIR and MAINREPORTSDIR
        QString folder;
    } cases[] = {
        {"D:\\Templ", "", "D:\\Templ\\"},
        {"", "E:\\T\\", "E:\\T\\"},
        {"D:\\Templ", "E:\\T\\", "D:\\Templ\\"},
        {"", "E:\\T", "E:\\T\\"},
        {"", "", ""},
        {"", QVariant(), ""},
        {"/srv/templates", "", "/srv/templates/"},
    };
    for (const auto& c : cases) {
        writeIni(m_dir.path(), "[Directories]\nTemplateDir=" + c.ini + "\nReportsDir=" + c.ini + "\n");
        // LoadSiteOptions only fills folders that this read left empty, so the order matters.
        settings::readFolderSettings(); // as the supervisor options do before LoadSiteOptions
        LoadSiteOptions(QVariantMap{{"MAINTEMPLATEDIR", c.control}, {"MAINREPORTSDIR", c.control}});
        EXPECT_EQ(g::TemplateDir, c.folder) << c.ini.constData() << " / " << c.control.toString().toStdString();
        EXPECT_EQ(g::ReportsDir, c.folder) << c.ini.constData() << " / " << c.control.toString().toStdString();
    }
}

// The CONTROL row is updated first. ReportsDir already has a value, so the row's MAINREPORTSDIR
// does not replace it, while TemplateDir takes the row's value with a backslash added.
TEST_F(Settings, SiteOptionsFromTheControlRow)
{
    test::TempDatabase database;
    db::Transaction tx(database.conn(), db::TxKind::ReadCommitted);
    db::exec(tx,
             "UPDATE CONTROL SET PREFIXCOMPULSORY = ?, EXTREFCOMPULSORY = ?, SUBURBSEARCH = ?, "
             "MAINTEMPLATEDIR = ?, MAINREPORTSDIR = ?",
             {"T", "F", QVariant(), "\\\\srv\\share\\Templates", "\\\\srv\\share\\Reports\\"});
    tx.commit();
    g::ReportsDir = "D:\\MyReports\\";
    LoadSiteOptions(tx);
    EXPECT_TRUE(g::PrefixCompulsory);
    EXPECT_FALSE(g::ExtRefCompulsory);
    EXPECT_FALSE(g::SuburbSearch);
    EXPECT_EQ(g::TemplateDir, "\\\\srv\\share\\Templates\\");
    EXPECT_EQ(g::ReportsDir, "D:\\MyReports\\");
}

// Saved values are trimmed, and a blank value is stored as an empty key. Applying them updates the
// running globals, except that an empty folder keeps the current value and the cheque-printing
// lock waits for the next start.
TEST_F(Settings, UserOptionsSaveTrimmedAndTakeEffect)
{
    g::DisableChequePrinting = false;
    settings::UserOptions o;
    o.wordZoomFactor = 150;
    o.showFileOpenTime = true;
    o.disableChequePrinting = true;
    o.letterPrinter = "  Letters  ";
    o.templateDir = "  D:\\Templ  ";
    o.reportsDir = "   ";
    o.displayAgendaNotComplete = false;
    o.displayAgendaRegardless = true;
    o.selectAgendaUser = "anne";
    o.applyAgendaFilter = true;
    g::ReportsDir = "E:\\Rep\\";
    settings::writeUserOptions(o);
    settings::applyUserOptions(o);

    const IniFile f = ini();
    EXPECT_EQ(f.readString("LocalPrinters", "LetterPrinter"), "Letters");
    EXPECT_EQ(f.readString("Directories", "TemplateDir"), "D:\\Templ");
    // The "missing" default proves the key exists with an empty value rather than being absent.
    EXPECT_EQ(f.readString("Directories", "ReportsDir", "missing"), "");
    EXPECT_EQ(f.readString("Security", "DisableChequePrinting"), "1");
    EXPECT_EQ(f.readString("Diary", "DisplayAgendaNotComplete"), "0");
    EXPECT_EQ(g::LetterPrinter, "Letters");
    EXPECT_EQ(g::WordZoomFactor, 150);
    EXPECT_TRUE(g::ShowFileOpenTime);
    EXPECT_EQ(g::TemplateDir, "D:\\Templ\\");
    EXPECT_EQ(g::ReportsDir, "E:\\Rep\\"); // an empty folder leaves the running value
    EXPECT_FALSE(g::DisableChequePrinting); // only at the next start

    const settings::UserOptions back = settings::readUserOptions();
    EXPECT_EQ(back.wordZoomFactor, 150);
    EXPECT_EQ(back.letterPrinter, "Letters");
    EXPECT_FALSE(back.displayAgendaNotComplete);
    EXPECT_TRUE(back.displayAgendaRegardless);
    EXPECT_EQ(back.selectAgendaUser, "anne");
    EXPECT_TRUE(back.applyAgendaFilter);
    EXPECT_TRUE(back.disableChequePrinting);
}
