/*
 * Moves values between the workstation settings file, the globals namespace and the
 * StartupSettings and UserOptions structs. Each function opens its own IniFile through
 * workstationIni, reads or writes a few keys and returns, so no file handle is shared between
 * calls. readStartupSettings fills most globals at start-up, and readReportServer falls back to
 * the Server global, so it belongs after that read. The options dialog uses three calls:
 * readUserOptions fills the form, writeUserOptions stores it, and applyUserOptions copies the
 * immediate part into the globals. The server list is kept as numbered OptionN keys under
 * [ServerOptions], read up to the first missing number.
 */
#include "core/ini_settings.h"

#include "core/globals.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/path_mapping.h"
#include "platform/text/dates.h"

#include <QSysInfo>

namespace qm::settings {

namespace {

// Sections.
const QString kLocalPrinters = QStringLiteral("LocalPrinters");
const QString kUserInterface = QStringLiteral("UserInterface");
const QString kDirectories = QStringLiteral("Directories");
const QString kWord = QStringLiteral("Word");
const QString kSecurity = QStringLiteral("Security");
const QString kSQLServer = QStringLiteral("SQLServer");
const QString kServerOptions = QStringLiteral("ServerOptions");
const QString kReportServer = QStringLiteral("ReportServer");
const QString kDiary = QStringLiteral("Diary");

// Keys.
const QString kLetterPrinter = QStringLiteral("LetterPrinter");
const QString kChequePrinter = QStringLiteral("ChequePrinter");
const QString kReceiptPrinter = QStringLiteral("ReceiptPrinter");
const QString kFaxPrinter = QStringLiteral("FaxPrinter");
const QString kReportPrinter = QStringLiteral("ReportPrinter");
const QString kWordZoomFactor = QStringLiteral("WordZoomFactor");
const QString kDisplayFileSearch = QStringLiteral("DisplayFileSearchAtStartUp");
const QString kDisplayDailyAgenda = QStringLiteral("DisplayDailyAgendaAtStartUp");
const QString kShowFileOpenTime = QStringLiteral("ShowFileOpenTime");
const QString kShortDateFormat = QStringLiteral("ShortDateFormat");
const QString kTemplateDir = QStringLiteral("TemplateDir");
const QString kReportsDir = QStringLiteral("ReportsDir");
const QString kTempDocPath = QStringLiteral("TempDocPath");
const QString kDisableChequePrinting = QStringLiteral("DisableChequePrinting");
const QString kLastUser = QStringLiteral("LastUser");
const QString kCurrent = QStringLiteral("Current");
const QString kServer = QStringLiteral("Server");
const QString kServerPath = QStringLiteral("ServerPath");
const QString kServerProtocol = QStringLiteral("ServerProtocol");
const QString kMappedDrive = QStringLiteral("MappedDrive");
const QString kMappedUncPath = QStringLiteral("MappedUncPath");
const QString kServerHome = QStringLiteral("ServerHome");
const QString kOdbcDSN = QStringLiteral("OdbcDSN");
const QString kDisplayAgendaNotComplete = QStringLiteral("DisplayAgendaNotComplete");
const QString kDisplayAgendaRegardless = QStringLiteral("DisplayAgendaRegardless");
const QString kDisplayAllAgendaUsers = QStringLiteral("DisplayAllAgendaUsers");
const QString kDisplaySpecificAgendaUser = QStringLiteral("DisplaySpecificAgendaUser");
const QString kSelectAgendaUser = QStringLiteral("SelectAgendaUser");
const QString kApplyAgendaFilter = QStringLiteral("ApplyAgendaFilter");

// Builds the numbered key of the server list: optionKey(3) gives "Option3". Numbering starts at 1
// in readServerOptions and registerServerOption.
QString optionKey(int n)
{
    return QStringLiteral("Option%1").arg(n);
}

} // namespace

// Returns a new IniFile on each call, at the path iniPath gives for kIniName. Callers hold it only
// for the length of one function.
IniFile workstationIni()
{
    return IniFile(iniPath(kIniName));
}

// Uses the host name Qt reports. readStartupSettings uses it as the default server.
QString readComputerName()
{
    return QSysInfo::machineHostName();
}

StartupSettings readStartupSettings()
{
    using namespace globals;
    // One file object serves every read in this function.
    const IniFile ini = workstationIni();
    LetterPrinter = ini.readString(kLocalPrinters, kLetterPrinter);
    ChequePrinter = ini.readString(kLocalPrinters, kChequePrinter);
    ReceiptPrinter = ini.readString(kLocalPrinters, kReceiptPrinter);
    FaxPrinter = ini.readString(kLocalPrinters, kFaxPrinter);
    ReportPrinter = ini.readString(kLocalPrinters, kReportPrinter);
    WordZoomFactor = ini.readInteger(kUserInterface, kWordZoomFactor, kDefaultWordZoomFactor);
    // Both folders pass through withTrailingSeparator here. readFolderSettings instead stores them
    // exactly as read.
    TemplateDir = withTrailingSeparator(ini.readString(kDirectories, kTemplateDir));
    ReportsDir = withTrailingSeparator(ini.readString(kDirectories, kReportsDir));
    // An absent TempDocPath falls back to kDefaultTempDocPath, and an absent WordZoomFactor falls
    // back to kDefaultWordZoomFactor.
    TempDocPath = ini.readString(kWord, kTempDocPath, kDefaultTempDocPath);
    DisableChequePrinting = ini.readBool(kSecurity, kDisableChequePrinting, false);
    LastUser = ini.readString(kSecurity, kLastUser);

    // Only the two start-up choices and the mapped-drive pair go into the returned struct.
    // Everything else read here goes straight into the globals.
    StartupSettings s;
    s.displayFileSearchAtStartUp = ini.readBool(kUserInterface, kDisplayFileSearch, false);
    s.displayDailyAgendaAtStartUp = ini.readBool(kUserInterface, kDisplayDailyAgenda, false);
    ShowFileOpenTime = ini.readBool(kUserInterface, kShowFileOpenTime, false);
    // The short date format is not kept in a global. It is handed to text::setShortDateFormat,
    // with text::kDefaultShortDateFormat when the key is absent.
    text::setShortDateFormat(ini.readString(kUserInterface, kShortDateFormat, text::kDefaultShortDateFormat));

    // ServerAlias has to be read first, because it names the section every later server key comes
    // from. With Current=Branch, Server is read from [Branch] Server.
    ServerAlias = ini.readString(kSQLServer, kCurrent, kDefaultServerAlias);
    // ComputerName is set before the next line because it is Server's default. When the alias
    // section has no Server key, the server is this host.
    ComputerName = readComputerName();
    Server = ini.readString(ServerAlias, kServer, ComputerName);
    ServerPath = ini.readString(ServerAlias, kServerPath, kDefaultServerPath);
    ServerProtocol = ini.readString(ServerAlias, kServerProtocol, kDefaultServerProtocol);
    // The mapped drive and UNC path come from the same alias section. They are returned to the
    // caller rather than stored in globals.
    s.mappedDrive = ini.readString(ServerAlias, kMappedDrive);
    s.mappedUncPath = ini.readString(ServerAlias, kMappedUncPath);
    ServerHome = withTrailingSeparator(ini.readString(ServerAlias, kServerHome));
    return s;
}

void writeServerProfile()
{
    using namespace globals;
    IniFile ini = workstationIni();
    // Current is pointed at the same alias whose section is written next, so the next
    // readStartupSettings reads these three values back.
    ini.writeString(kSQLServer, kCurrent, ServerAlias);
    ini.writeString(ServerAlias, kServer, Server);
    ini.writeString(ServerAlias, kServerPath, ServerPath);
    // The protocol too: a workstation pointed at a server in the connection
    // dialog would otherwise fall back to the old protocol at its next start.
    ini.writeString(ServerAlias, kServerProtocol, ServerProtocol);
}

// Tests only whether the keys are present, through valueExists. A key that is present but empty
// still makes this true.
bool hasFolderSettings()
{
    const IniFile ini = workstationIni();
    return ini.valueExists(kDirectories, kReportsDir) || ini.valueExists(kDirectories, kTemplateDir) ||
           ini.valueExists(kWord, kTempDocPath);
}

QStringList readServerOptions()
{
    const IniFile ini = workstationIni();
    QStringList out;
    // Stops at the first missing number. With Option1, Option2 and Option4 present, two entries
    // are returned and Option4 is never reached.
    for (int n = 1; ini.valueExists(kServerOptions, optionKey(n)); ++n)
        out.append(ini.readString(kServerOptions, optionKey(n)));
    return out;
}

QString registerServerOption(const QString& alias)
{
    const QStringList options = readServerOptions();
    // The comparison is case-sensitive, so "Main" and "main" are listed separately. An exact
    // duplicate writes nothing and returns an empty string.
    if (options.contains(alias, Qt::CaseSensitive))
        return {};
    // readServerOptions stopped at the first gap, so size plus one is exactly that missing number.
    // With Option1 and Option2 present, the key is "Option3".
    const QString key = optionKey(static_cast<int>(options.size()) + 1);
    IniFile ini = workstationIni();
    ini.writeString(kServerOptions, key, alias);
    return key;
}

void readReportServer()
{
    // The default is whatever globals::Server holds when this is called. It therefore defaults to
    // the connected server only once readStartupSettings or a later change has set Server.
    globals::ReportServer = workstationIni().readString(kReportServer, kOdbcDSN, globals::Server);
}

void writeLastUser(const QString& user)
{
    IniFile ini = workstationIni();
    ini.writeString(kSecurity, kLastUser, user);
}

void writeDriveMap(const QString& drive, const QString& folder)
{
    IniFile ini = workstationIni();
    // The key is the drive exactly as passed, under the section PathMapping::kSection.
    ini.writeString(PathMapping::kSection, drive, folder);
}

// Overwrites the two folder globals with the raw stored strings, without appending a separator.
// This replaces the values that start-up set.
void readFolderSettings()
{
    const IniFile ini = workstationIni();
    globals::TemplateDir = ini.readString(kDirectories, kTemplateDir);
    globals::ReportsDir = ini.readString(kDirectories, kReportsDir);
}

// Each default here matches the initialiser of the matching UserOptions field, so a missing key
// and a default-constructed struct agree. For example, displayAgendaNotComplete is true in both
// places.
UserOptions readUserOptions()
{
    const IniFile ini = workstationIni();
    UserOptions o;
    o.displayFileSearchAtStartUp = ini.readBool(kUserInterface, kDisplayFileSearch, false);
    o.displayDailyAgendaAtStartUp = ini.readBool(kUserInterface, kDisplayDailyAgenda, false);
    o.disableChequePrinting = ini.readBool(kSecurity, kDisableChequePrinting, false);
    o.showFileOpenTime = ini.readBool(kUserInterface, kShowFileOpenTime, false);
    o.wordZoomFactor = ini.readInteger(kUserInterface, kWordZoomFactor, kDefaultWordZoomFactor);
    o.letterPrinter = ini.readString(kLocalPrinters, kLetterPrinter);
    o.chequePrinter = ini.readString(kLocalPrinters, kChequePrinter);
    o.receiptPrinter = ini.readString(kLocalPrinters, kReceiptPrinter);
    o.faxPrinter = ini.readString(kLocalPrinters, kFaxPrinter);
    o.reportPrinter = ini.readString(kLocalPrinters, kReportPrinter);
    o.templateDir = ini.readString(kDirectories, kTemplateDir);
    o.reportsDir = ini.readString(kDirectories, kReportsDir);
    o.displayAgendaNotComplete = ini.readBool(kDiary, kDisplayAgendaNotComplete, true);
    o.displayAgendaRegardless = ini.readBool(kDiary, kDisplayAgendaRegardless, false);
    o.displayAllAgendaUsers = ini.readBool(kDiary, kDisplayAllAgendaUsers, true);
    o.displaySpecificAgendaUser = ini.readBool(kDiary, kDisplaySpecificAgendaUser, true);
    o.selectAgendaUser = ini.readString(kDiary, kSelectAgendaUser);
    o.applyAgendaFilter = ini.readBool(kDiary, kApplyAgendaFilter, false);
    return o;
}

void writeUserOptions(const UserOptions& o)
{
    IniFile ini = workstationIni();
    ini.writeBool(kUserInterface, kDisplayFileSearch, o.displayFileSearchAtStartUp);
    ini.writeBool(kUserInterface, kDisplayDailyAgenda, o.displayDailyAgendaAtStartUp);
    ini.writeBool(kSecurity, kDisableChequePrinting, o.disableChequePrinting);
    ini.writeBool(kUserInterface, kShowFileOpenTime, o.showFileOpenTime);
    ini.writeInteger(kUserInterface, kWordZoomFactor, o.wordZoomFactor);
    // Printer names and folders are trimmed before they are written. selectAgendaUser is written
    // exactly as given.
    ini.writeString(kLocalPrinters, kLetterPrinter, o.letterPrinter.trimmed());
    ini.writeString(kLocalPrinters, kChequePrinter, o.chequePrinter.trimmed());
    ini.writeString(kLocalPrinters, kReceiptPrinter, o.receiptPrinter.trimmed());
    ini.writeString(kLocalPrinters, kFaxPrinter, o.faxPrinter.trimmed());
    ini.writeString(kLocalPrinters, kReportPrinter, o.reportPrinter.trimmed());
    ini.writeString(kDirectories, kTemplateDir, o.templateDir.trimmed());
    ini.writeString(kDirectories, kReportsDir, o.reportsDir.trimmed());
    ini.writeBool(kDiary, kDisplayAgendaNotComplete, o.displayAgendaNotComplete);
    ini.writeBool(kDiary, kDisplayAgendaRegardless, o.displayAgendaRegardless);
    ini.writeBool(kDiary, kDisplayAllAgendaUsers, o.displayAllAgendaUsers);
    ini.writeBool(kDiary, kDisplaySpecificAgendaUser, o.displaySpecificAgendaUser);
    ini.writeString(kDiary, kSelectAgendaUser, o.selectAgendaUser);
    ini.writeBool(kDiary, kApplyAgendaFilter, o.applyAgendaFilter);
}

// Only display, printer and folder values take effect here. disableChequePrinting and the two
// start-up choices reach the program only through the next readStartupSettings.
void applyUserOptions(const UserOptions& o)
{
    using namespace globals;
    ShowFileOpenTime = o.showFileOpenTime;
    WordZoomFactor = o.wordZoomFactor;
    LetterPrinter = o.letterPrinter.trimmed();
    ChequePrinter = o.chequePrinter.trimmed();
    ReceiptPrinter = o.receiptPrinter.trimmed();
    FaxPrinter = o.faxPrinter.trimmed();
    ReportPrinter = o.reportPrinter.trimmed();
    // A blank folder keeps the running value. The empty value that writeUserOptions stored is
    // picked up at the next start.
    if (!o.templateDir.trimmed().isEmpty())
        TemplateDir = withTrailingSeparator(o.templateDir.trimmed());
    if (!o.reportsDir.trimmed().isEmpty())
        ReportsDir = withTrailingSeparator(o.reportsDir.trimmed());
}

// Falls back to a built-in address when [Internet] HomePage is absent.
QString readHomePage()
{
    return workstationIni().readString(QStringLiteral("Internet"), QStringLiteral("HomePage"),
                                       QStringLiteral("https://www.zentaro.com/"));
}

} // namespace qm::settings
