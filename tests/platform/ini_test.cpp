// The INI file class, the INI folder, the path mapping and the protected
// settings file.
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Lets failing assertions on QString values print the text in quotes instead of as raw bytes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

#include <sys/stat.h>

using namespace qm;

namespace {

// A file that cannot be opened reads as an empty array, so tests that must tell a missing file
// from an empty one use QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper only returns from this helper; the calling test goes on
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits; if stat
// fails, st stays zeroed and the result is 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Creates the parent folders and an empty file, so path mapping has real entries whose on-disk
// spelling it can match.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    writeAll(path, {});
}

// A private INI folder for one test.
class IniFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Points the INI folder variable at a fresh temporary folder, so every INI file a test
        // reads or writes is private to that test and removed with m_dir.
        qputenv("QUILLMAR_INI_DIR", m_dir.path().toLocal8Bit());
    }
    // Cleared so tests without this fixture, such as PathMappingTest, never see a folder left over
    // from an earlier test.
    void TearDown() override { qunsetenv("QUILLMAR_INI_DIR"); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(IniFolder, MissingFileGivesDefaults)
{
    const IniFile ini(file("none.ini"));
    EXPECT_EQ(ini.readString("Word", "TempDocPath", "C:\\TEMP\\"), "C:\\TEMP\\");
    EXPECT_EQ(ini.readString("Word", "TempDocPath"), "");
    EXPECT_EQ(ini.readInteger("UserInterface", "WordZoomFactor", 75), 75);
    EXPECT_TRUE(ini.readBool("Diary", "DisplayAllAgendaUsers", true));
    EXPECT_FALSE(ini.readBool("Security", "DisableChequePrinting", false));
    EXPECT_FALSE(ini.valueExists("Word", "TempDocPath"));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_FALSE(QFile::exists(file("none.ini"))); // reading creates nothing
}

TEST_F(IniFolder, NamesMatchWithoutRegardToCase)
{
    // Two sections differ only in case, and the key and value carry padding, so this checks
    // case-blind lookup, trimming and which duplicate section wins.
    writeAll(file("q.ini"), "[localprinters]\r\n  letterPRINTER = HP LaserJet  \r\n[LOCALPRINTERS]\r\nFaxPrinter=second\r\n");
    IniFile ini(file("q.ini"));
    EXPECT_EQ(ini.readString("LocalPrinters", "LetterPrinter"), "HP LaserJet");
    EXPECT_EQ(ini.readString("LOCALprinters", "letterprinter"), "HP LaserJet");
    // The first of two sections of one name counts.
    EXPECT_EQ(ini.readString("LocalPrinters", "FaxPrinter", "none"), "none");
    // Names come back as spelled in the file, and a second section of the same name is not listed
    // again.
    EXPECT_EQ(ini.sections(), QStringList{"localprinters"});

    ini.writeString("LocalPrinters", "LETTERPRINTER", "Brother");
    ini.writeString("LocalPrinters", "ChequePrinter", "Epson");
    // Replacing a value keeps the key text up to '=', its indent and its spelling, and drops the
    // old value's spacing. A new key goes at the end of the first matching section, ahead of the
    // duplicate.
    EXPECT_EQ(readAll(file("q.ini")), "[localprinters]\r\n  letterPRINTER =Brother\r\nChequePrinter=Epson\r\n"
                                      "[LOCALPRINTERS]\r\nFaxPrinter=second\r\n");
    EXPECT_EQ(ini.sectionKeys("LOCALPRINTERS"), (QStringList{"letterPRINTER", "ChequePrinter"}));
}

TEST_F(IniFolder, ValuesSurviveWriteAndReadUnchanged)
{
    // Backslashes, comment characters, extra '=', quotes, padding, non-ASCII text and brackets
    // must all come back unchanged.
    const QString values[] = {"C:\\TEMP\\",
                              "L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB",
                              "\\\\srv\\share\\",
                              "a;b # not a comment",
                              "x=y=z",
                              "",
                              " padded ",
                              "\"quoted\"",
                              "'single'",
                              "Müller & Söhne",
                              "[not a section]"};
    IniFile ini(file("v.ini"));
    int n = 0;
    for (const QString& v : values)
        ini.writeString("Values", QStringLiteral("Key%1").arg(++n), v);
    // Reset so each read uses the same Key1, Key2 … names the writes used.
    n = 0;
    for (const QString& v : values)
        EXPECT_EQ(ini.readString("Values", QStringLiteral("Key%1").arg(++n), "default"), v) << v.toStdString();
    // Stored raw, as the old program and people editing the file expect.
    const QByteArray text = readAll(file("v.ini"));
    // A file created from nothing uses LF line ends, and backslashes are written unescaped.
    EXPECT_TRUE(text.contains("Key1=C:\\TEMP\\\n"));
    EXPECT_TRUE(text.contains("Key2=L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB\n"));
}

TEST_F(IniFolder, OtherLinesAndLineEndingsAreKept)
{
    // Runs once with CRLF and once with LF; edits must reuse whichever line end the file already
    // has.
    for (const QByteArray& eol : {QByteArray("\r\n"), QByteArray("\n")}) {
        QByteArray before = "; Quillmar workstation settings" + eol + "stray line before sections" + eol + eol
                            + "[Word]" + eol + "; hand-edited" + eol + "TempDocPath=C:\\TEMP\\" + eol + "garbage"
                            + eol + eol + "[Security]" + eol + "LastUser=anne" + eol;
        writeAll(file("k.ini"), before);
        IniFile ini(file("k.ini"));
        ini.writeString("Word", "TempDocPath", "D:\\Work\\");
        ini.writeString("Word", "Extra", "1");
        ini.writeBool("Backup", "Flag", true);
        ini.deleteKey("Security", "LastUser");
        ini.deleteKey("Security", "Missing");
        // The value is replaced in place. Extra goes after the section's last non-blank line
        // ("garbage"), before the blank line. The new section is appended at the end. The deleted
        // key's line is gone, and deleting a missing key changes nothing.
        const QByteArray after = "; Quillmar workstation settings" + eol + "stray line before sections" + eol + eol
                                 + "[Word]" + eol + "; hand-edited" + eol + "TempDocPath=D:\\Work\\" + eol
                                 + "garbage" + eol + "Extra=1" + eol + eol + "[Security]" + eol + "[Backup]" + eol
                                 + "Flag=1" + eol;
        EXPECT_EQ(readAll(file("k.ini")), after) << (eol == "\n" ? "LF" : "CRLF");
        // Removing a section leaves the comment and stray line that come before all sections.
        ini.eraseSection("Word");
        EXPECT_EQ(ini.sections(), (QStringList{"Security", "Backup"}));
        EXPECT_TRUE(readAll(file("k.ini")).startsWith("; Quillmar workstation settings" + eol));
    }
}

TEST_F(IniFolder, BooleansAndIntegers)
{
    IniFile ini(file("b.ini"));
    ini.writeBool("S", "On", true);
    ini.writeBool("S", "Off", false);
    ini.writeInteger("S", "Zoom", 120);
    // Booleans are stored as 1 and 0.
    EXPECT_EQ(readAll(file("b.ini")), "[S]\nOn=1\nOff=0\nZoom=120\n");

    // Each row gives stored text and what reading it as an integer (default 75) and as a boolean
    // (default true) yields. For example, " 42 " trims to 42, "0x1F" and "$10" read as hex 31 and
    // 16, while "12abc" or a value too large for int falls back to 75.
    const struct {
        QByteArray stored;
        int integer; // with default 75
        bool boolean; // with default true
    } cases[] = {
        {"1", 1, true},     {"0", 0, false},   {"2", 2, true},          {"-1", -1, true},
        {" 42 ", 42, true}, {"0x1F", 31, true}, {"$10", 16, true},      {"", 75, true},
        {"yes", 75, true},  {"12abc", 75, true}, {"99999999999", 75, true}, {"0x0", 0, false},
    };
    for (const auto& c : cases) {
        // The file is rewritten behind an IniFile built earlier, so each read must reflect the
        // file as it is now.
        writeAll(file("b.ini"), "[S]\nV=" + c.stored + "\n");
        EXPECT_EQ(ini.readInteger("S", "V", 75), c.integer) << c.stored.constData();
        EXPECT_EQ(ini.readBool("S", "V", true), c.boolean) << c.stored.constData();
    }
}

TEST_F(IniFolder, OldSingleByteFileKeepsItsBytes)
{
    // The byte 0xE9 is not valid UTF-8; it reads as Latin-1 and must be written back as the same
    // single byte.
    writeAll(file("l.ini"), "[Diary]\r\nSelectAgendaUser=Ren\xE9\r\n");
    IniFile ini(file("l.ini"));
    EXPECT_EQ(ini.readString("Diary", "SelectAgendaUser"), QString::fromLatin1("Ren\xE9"));
    ini.writeBool("Diary", "ApplyAgendaFilter", true);
    EXPECT_EQ(readAll(file("l.ini")), "[Diary]\r\nSelectAgendaUser=Ren\xE9\r\nApplyAgendaFilter=1\r\n");
}

TEST_F(IniFolder, WriteKeepsModeAndRefusesBadNames)
{
    writeAll(file("m.ini"), "[A]\nk=v\n");
    QFile::setPermissions(file("m.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    IniFile ini(file("m.ini"));
    ini.writeString("A", "k", "w");
    // Rewriting keeps the mode the file already had (0640 here).
    EXPECT_EQ(modeOf(file("m.ini")), 0640u);
    // A ']' in a section name, an '=' in a key, or an empty key would corrupt the file's
    // structure, so each throws IniError.
    EXPECT_THROW(ini.writeString("A]", "k", "v"), IniError);
    EXPECT_THROW(ini.writeString("A", "k=1", "v"), IniError);
    EXPECT_THROW(ini.writeString("A", "", "v"), IniError);
    // A line break cannot split a value into two lines.
    ini.writeString("A", "k", "one\ntwo");
    // The line break becomes a space, so the value stays on one line and no second key appears.
    EXPECT_EQ(ini.readString("A", "k"), "one two");
    EXPECT_EQ(ini.sectionKeys("A"), QStringList{"k"});
}

TEST_F(IniFolder, LocationOfIniFiles)
{
    EXPECT_EQ(iniDirectory(), QDir::cleanPath(m_dir.path()));
    EXPECT_EQ(iniPath("QUILLMAR.INI"), file("QUILLMAR.INI"));
    // A Windows path keeps only its file name, which is placed in the INI folder.
    EXPECT_EQ(iniPath("C:\\MyINI.INI"), file("MyINI.INI"));
    writeAll(file("Quillmar.ini"), "[SQLServer]\nCurrent=X\n");
    // Once a file of the same name in other case exists, its on-disk spelling is returned.
    EXPECT_EQ(iniPath("QUILLMAR.INI"), file("Quillmar.ini"));
    EXPECT_EQ(iniPath("c:\\quillmar.ini"), file("Quillmar.ini"));

    const QString nested = file("a/b");
    // Changed mid-test, so it checks that iniPath creates a missing folder, with mode 0700.
    qputenv("QUILLMAR_INI_DIR", nested.toLocal8Bit());
    EXPECT_EQ(iniPath("QUILLMAR.INI"), nested + "/QUILLMAR.INI");
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_EQ(modeOf(nested), 0700u);
}

TEST_F(IniFolder, PathMapping)
{
    const QString l = file("drive-l");
    const QString office = file("office");
    touch(l + "/QuillMARSQL/dbSQL/QuillMARFB.GDB");
    touch(office + "/Letters/Smith.doc");
    touch(file("templates/Conveyancing/Contract.DOT"));
    // [DriveMap] maps drive L and the share \\FileServer\Office to local folders.
    writeAll(file("QUILLMAR.INI"), ("[DriveMap]\r\nL=" + l + "\r\n\\\\FileServer\\Office=" + office + "\r\n").toUtf8());

    // Drive letters and share names match without regard to case, and each component takes its
    // on-disk spelling. "." and ".." are resolved but never climb above the mapped root:
    // L:\..\..\etc\passwd gives l/etc/passwd. A POSIX path passes through unchanged. An unmapped
    // drive or server, a bare server name, or a rooted path without a drive gives nullopt.
    const PathMapping map = PathMapping::fromWorkstationIni();
    const struct {
        QString stored;
        std::optional<QString> local;
    } cases[] = {
        {"L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB", l + "/QuillMARSQL/dbSQL/QuillMARFB.GDB"},
        {"l:\\QUILLMARSQL\\DBSQL\\quillmarfb.gdb", l + "/QuillMARSQL/dbSQL/QuillMARFB.GDB"},
        {"L:\\quillmarsql\\", l + "/QuillMARSQL/"},
        {"L:\\", l + "/"},
        {"L:/QuillMARSQL/dbsql", l + "/QuillMARSQL/dbSQL"},
        {"L:\\QuillMARSQL\\New Folder\\Letter.doc", l + "/QuillMARSQL/New Folder/Letter.doc"},
        {"L:\\QuillMARSQL\\.\\dbSQL\\..\\dbsql", l + "/QuillMARSQL/dbSQL"},
        {"L:\\..\\..\\etc\\passwd", l + "/etc/passwd"},
        {"L:\\QuillMARSQL\\..\\..\\..\\secret", l + "/secret"},
        {"\\\\fileserver\\OFFICE\\letters\\smith.DOC", office + "/Letters/Smith.doc"},
        {"//FileServer/Office/", office + "/"},
        {"\\\\FileServer\\Office\\..\\Other\\x", office + "/Other/x"},
        {file("templates") + "\\conveyancing\\contract.dot", file("templates/Conveyancing/Contract.DOT")},
        {"/srv/quillmar/reports/Trust.rpt", "/srv/quillmar/reports/Trust.rpt"},
        {"", ""},
        {"M:\\Data\\x.gdb", std::nullopt},
        {"\\\\OtherServer\\Office\\x", std::nullopt},
        {"\\\\FileServer", std::nullopt},
        {"\\Data\\x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.toLocal(c.stored), c.local) << c.stored.toStdString();
    // localPath gives an empty string where toLocal gives nullopt.
    EXPECT_EQ(localPath("M:\\Data\\x.gdb"), "");
    EXPECT_EQ(localPath("L:\\QUILLMARSQL"), l + "/QuillMARSQL");
}

TEST(PathMappingTest, TrailingSeparator)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"D:\\Templ", "D:\\Templ\\"},     {"E:\\T\\", "E:\\T\\"},   {"", ""},
        {"\\\\srv\\share", "\\\\srv\\share\\"}, {"/srv/templates", "/srv/templates/"},
        {"/srv/templates/", "/srv/templates/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withTrailingSeparator(c.in), c.out) << c.in.toStdString();
}

TEST_F(IniFolder, ProtectedSettingsFileIsPrivateWithDefaults)
{
    const ProtectedSettings secrets;
    // The secrets file sits in the INI folder next to the workstation INI files.
    EXPECT_EQ(secrets.path(), file("quillmar-secrets.ini"));
    // Missing file: the built-in defaults.
    DatabaseCredentials c = secrets.databaseCredentials();
    EXPECT_EQ(c.user, "SYSDBA");
    EXPECT_EQ(c.password, "qz470395vrm");

    // With the mask at 0, the 0600 result can only come from ensureExists setting the mode itself.
    const mode_t oldMask = ::umask(0);
    secrets.ensureExists();
    ::umask(oldMask);
    EXPECT_EQ(modeOf(secrets.path()), 0600u);
    // A profile with no section of its own falls back to the same defaults.
    c = secrets.databaseCredentials("QuillMAR");
    EXPECT_EQ(c.user, "SYSDBA");
    EXPECT_EQ(c.password, "qz470395vrm");
}

TEST_F(IniFolder, ProtectedSettingsProfilesAndModes)
{
    ProtectedSettings secrets;
    secrets.setDatabaseCredentials({"QUILLMAR", "s3cret value"});
    // A named profile gets its own section. The '=' and ';' in the password must survive storage.
    secrets.setDatabaseCredentials({"OTHERUSER", "other=pw;"}, "Branch");
    EXPECT_EQ(modeOf(secrets.path()), 0600u);
    EXPECT_EQ(secrets.databaseCredentials().password, "s3cret value");
    // The profile has no section of its own, so the [Database] values apply.
    EXPECT_EQ(secrets.databaseCredentials("QuillMAR").user, "QUILLMAR"); // no own section: [Database]
    EXPECT_EQ(secrets.databaseCredentials("branch").user, "OTHERUSER");
    EXPECT_EQ(secrets.databaseCredentials("branch").password, "other=pw;");
    // Credentials go only to the secrets file, never to the workstation INI.
    EXPECT_FALSE(QFile::exists(file("QUILLMAR.INI")));

    // Opened up by hand: refused until written again, which closes it.
    QFile::setPermissions(secrets.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    try {
        secrets.databaseCredentials();
        FAIL() << "an open secrets file was read";
    } catch (const ProtectedSettingsError& e) {
        // The error text tells the user the command that closes the file again.
        EXPECT_TRUE(e.text().contains("chmod 600")) << e.what();
    }
    EXPECT_THROW(secrets.ensureExists(), ProtectedSettingsError);
    // Writing is still allowed and resets the mode to 0600, after which reads work again; section
    // and key names match without regard to case.
    secrets.writeSecret("Support", "SiteSecret", "abc");
    EXPECT_EQ(modeOf(secrets.path()), 0600u);
    EXPECT_EQ(secrets.readSecret("support", "sitesecret"), "abc");
    EXPECT_EQ(secrets.databaseCredentials().user, "QUILLMAR");
}
