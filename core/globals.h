#pragma once
// The state that the main program's windows share for the whole run (the
// old unit Globals). Plain variables on the one GUI thread: empty, zero or
// false when the program starts; start-up fills them in the order INI keys,
// connection, site options, report server.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qm::globals {

// Set into CurrentUser to ask the main window to end the program.
inline const QString kExitRequest = QStringLiteral("+++EXIT+++");

// Logon and choice.
extern QString CurrentUser;        // logged-on user, or kExitRequest
extern QString LastUser;           // [Security] LastUser; proposed at logon
extern QString SelectedNumber;     // number chosen in a picker ("%10s" for files); empty = nothing
extern QDateTime FileOpenStartTime; // set just before the file window is created
extern QDateTime FileOpenEndTime;   // end of the file window's build
extern qint64 FileOpenElapsed;      // duration of that build in milliseconds

// Server profile and connection.
extern QString ServerAlias;    // [SQLServer] Current: the INI section of the profile
extern QString Server;         // database server name
extern QString ServerPath;     // database file path on the server
extern QString ServerProtocol; // "cpLocal", "cpNetBEUI", "cpTCP_IP" or "cpNovell"
extern QString ServerHome;     // shared home folder, ending in a backslash when not empty
extern QString ComputerName;   // this computer's name
extern QString ReportServer;   // server name for report log-on
extern bool DatabaseConnected; // connected and CONTROL open

// Folders, printers and options.
extern QString TemplateDir; // ends in a separator when not empty
extern QString ReportsDir;  // ends in a separator when not empty
extern QString TempDocPath; // working folder of letters
extern int WordZoomFactor;
// This workstation's printers; empty = the printer named in CONTROL.
extern QString LetterPrinter;
extern QString ChequePrinter;
extern QString ReceiptPrinter;
extern QString FaxPrinter;
extern QString ReportPrinter;
extern bool PrefixCompulsory; // CONTROL flags, set by LoadSiteOptions
extern bool ExtRefCompulsory;
extern bool SuburbSearch;
extern bool DisableChequePrinting; // read at start-up only
extern bool ShowFileOpenTime;
extern QString BrowserStartUrl; // used once by the web browser window, which clears it
extern QString NewClientNumber; // client number last allocated for a new client (10 characters)

// Audit lists of template import and letter creation.
extern int AuditFieldCount;
extern QStringList AuditTableDesc;
extern QStringList AuditTableName;
extern QStringList AuditLetterTable;
extern QStringList AuditFieldText;
extern QStringList AuditFieldValue;
extern QStringList AuditStatus;
extern QStringList AuditRefNo;
extern QStringList AuditSubRefNo;

// Training-movie download.
extern QPointer<QWidget> DownloadProgressDialog; // progress window of the transfer
extern QPointer<QWidget> ZipProgressDialog;      // the extraction window
extern qint64 DownloadSize;         // total bytes expected, 0 until the first packet
extern QString DownloadStatus;     // last error text of the transfer; empty = none
extern QDateTime LastPacketTime;   // when the last packet arrived
extern bool Unzipping;             // set when the extraction starts
// For the extraction display.
extern QString ZipCurrentFile;
extern qint64 ZipCurrentFileSize;
extern qint64 ZipCurrentFileDone;
extern qint64 ZipOverallDone;

// Everything above, and the shared state of the file window
// (transaction_state.h), back to its starting value. For tests.
void resetGlobals();

} // namespace qm::globals
