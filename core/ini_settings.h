#pragma once
// The workstation settings file "QUILLMAR.INI": its sections, keys and
// defaults, the reads start-up makes into the globals, and the writes of
// start-up, logon and the workstation options. Every call opens the file and
// releases it again; a missing file or key gives the default silently.
#include <QString>
#include <QStringList>

namespace qm {
class IniFile;
}

namespace qm::settings {

inline const QString kIniName = QStringLiteral("QUILLMAR.INI");
inline const QString kDefaultServerAlias = QStringLiteral("QuillMAR");
inline const QString kDefaultServerPath = QStringLiteral("L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB");
inline const QString kDefaultServerProtocol = QStringLiteral("cpTCP_IP");
inline const QString kDefaultTempDocPath = QStringLiteral("C:\\TEMP\\");
inline constexpr int kDefaultWordZoomFactor = 75;

// The settings file of this workstation (iniPath("QUILLMAR.INI")).
IniFile workstationIni();

// This computer's name (the host name).
QString readComputerName();

// What start-up reads besides the globals.
struct StartupSettings {
    bool displayFileSearchAtStartUp = false;  // [UserInterface]
    bool displayDailyAgendaAtStartUp = false; // [UserInterface]
    QString mappedDrive;                      // [<alias>] MappedDrive, a letter without colon
    QString mappedUncPath;                    // [<alias>] MappedUncPath
};

// Start-up's reads, into the globals: [LocalPrinters] the five printers;
// [UserInterface] WordZoomFactor (75), ShowFileOpenTime (false) and
// ShortDateFormat (the site's short date in Qt codes, default "dd/MM/yyyy");
// [Directories] TemplateDir, ReportsDir (a separator appended when not
// empty); [Word] TempDocPath ("C:\TEMP\"); [Security] DisableChequePrinting
// (false), LastUser; [SQLServer] Current into ServerAlias ("QuillMAR");
// ComputerName from the host; from [<ServerAlias>]: Server (ComputerName),
// ServerPath ("L:\QuillMARSQL\dbSQL\QuillMARFB.GDB"), ServerProtocol
// ("cpTCP_IP"), ServerHome (a backslash appended when not empty and not
// ending in one). Returns the start-up choices and the network drive.
StartupSettings readStartupSettings();

// Written at every start, connected or not: [SQLServer] Current :=
// ServerAlias, [<ServerAlias>] Server := Server, ServerPath := ServerPath
// and ServerProtocol := ServerProtocol (the protocol chosen in the connection
// dialog is kept, like the server and path typed there).
void writeServerProfile();

// True when QUILLMAR.INI names any of the workstation's folders ([Directories]
// ReportsDir or TemplateDir, [Word] TempDocPath): a workstation set up by a
// settings script or by hand, not through the connection dialog alone.
bool hasFolderSettings();

// [ServerOptions] Option1, Option2, ... up to the first missing key.
QStringList readServerOptions();
// Adds `alias` to the server list under the first missing number unless one
// of the listed values equals it exactly (case-sensitive). Returns the key
// written ("Option3"), or empty when the alias was listed already.
QString registerServerOption(const QString& alias);

// ReportServer := [ReportServer] OdbcDSN, default Server.
void readReportServer();

// [Security] LastUser, written after a successful logon.
void writeLastUser(const QString& user);

// [DriveMap] <drive> := folder: where a network drive's share is found on
// this machine (the key the path mapping reads for "<drive>:\...").
void writeDriveMap(const QString& drive, const QString& folder);

// TemplateDir and ReportsDir := [Directories] TemplateDir and ReportsDir as
// stored (the supervisor options re-read them before LoadSiteOptions).
void readFolderSettings();

// Everything the workstation options dialog shows and saves.
struct UserOptions {
    bool displayFileSearchAtStartUp = false;
    bool displayDailyAgendaAtStartUp = false;
    bool disableChequePrinting = false;
    bool showFileOpenTime = false;
    int wordZoomFactor = kDefaultWordZoomFactor;
    QString letterPrinter;
    QString chequePrinter;
    QString receiptPrinter;
    QString faxPrinter;
    QString reportPrinter;
    QString templateDir;
    QString reportsDir;
    bool displayAgendaNotComplete = true;
    bool displayAgendaRegardless = false;
    bool displayAllAgendaUsers = true;
    bool displaySpecificAgendaUser = true;
    QString selectAgendaUser;
    bool applyAgendaFilter = false;
};

// Each key with its default (the daily agenda reads its [Diary] filter here
// too).
UserOptions readUserOptions();
// Writes every key; printer names and folders trimmed.
void writeUserOptions(const UserOptions& o);
// What a save changes in the running program at once: ShowFileOpenTime,
// WordZoomFactor, the five printers (trimmed) and, when the typed folder is
// not empty, TemplateDir and ReportsDir (trimmed, separator appended).
// DisableChequePrinting waits for the next start.
void applyUserOptions(const UserOptions& o);

// [Internet] HomePage, default "https://www.zentaro.com/": the Help menu's
// home page and the web browser window's start page.
QString readHomePage();

} // namespace qm::settings
