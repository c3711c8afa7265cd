/*
 * Defines the storage of the shared globals with their starting values. resetGlobals puts each one
 * back to that value and then resets the file window's transaction state, so that tests start from
 * the same point.
 */
#include "core/globals.h"

#include "core/transaction_state.h"

namespace qm::globals {

QString CurrentUser;
QString LastUser;
QString SelectedNumber;
QDateTime FileOpenStartTime;
QDateTime FileOpenEndTime;
qint64 FileOpenElapsed = 0;

QString ServerAlias;
QString Server;
QString ServerPath;
QString ServerProtocol;
QString ServerHome;
QString ComputerName;
QString ReportServer;
bool DatabaseConnected = false;

QString TemplateDir;
QString ReportsDir;
QString TempDocPath;
int WordZoomFactor = 0;
QString LetterPrinter;
QString ChequePrinter;
QString ReceiptPrinter;
QString FaxPrinter;
QString ReportPrinter;
bool PrefixCompulsory = false;
bool ExtRefCompulsory = false;
bool SuburbSearch = false;
bool DisableChequePrinting = false;
bool ShowFileOpenTime = false;
QString BrowserStartUrl;
QString NewClientNumber;

int AuditFieldCount = 0;
QStringList AuditTableDesc;
QStringList AuditTableName;
QStringList AuditLetterTable;
QStringList AuditFieldText;
QStringList AuditFieldValue;
QStringList AuditStatus;
QStringList AuditRefNo;
QStringList AuditSubRefNo;

// A QPointer reads as null once its widget is deleted, so a closed progress window does not leave
// a dangling pointer here.
QPointer<QWidget> DownloadProgressDialog;
QPointer<QWidget> ZipProgressDialog;
qint64 DownloadSize = 0;
QString DownloadStatus;
QDateTime LastPacketTime;
bool Unzipping = false;
QString ZipCurrentFile;
qint64 ZipCurrentFileSize = 0;
qint64 ZipCurrentFileDone = 0;
qint64 ZipOverallDone = 0;

// Every definition above needs a matching line here. A global left out would carry its value from
// one test into the next.
void resetGlobals()
{
    CurrentUser.clear();
    LastUser.clear();
    SelectedNumber.clear();
    // Assigning QDateTime() gives the same null, invalid value that the definitions start with.
    FileOpenStartTime = QDateTime();
    FileOpenEndTime = QDateTime();
    FileOpenElapsed = 0;

    ServerAlias.clear();
    Server.clear();
    ServerPath.clear();
    ServerProtocol.clear();
    ServerHome.clear();
    ComputerName.clear();
    ReportServer.clear();
    DatabaseConnected = false;

    TemplateDir.clear();
    ReportsDir.clear();
    TempDocPath.clear();
    WordZoomFactor = 0;
    LetterPrinter.clear();
    ChequePrinter.clear();
    ReceiptPrinter.clear();
    FaxPrinter.clear();
    ReportPrinter.clear();
    PrefixCompulsory = false;
    ExtRefCompulsory = false;
    SuburbSearch = false;
    DisableChequePrinting = false;
    ShowFileOpenTime = false;
    BrowserStartUrl.clear();
    NewClientNumber.clear();

    // AuditFieldCount is reset on its own line because nothing here ties it to the lengths of the
    // eight lists.
    AuditFieldCount = 0;
    for (QStringList* l : {&AuditTableDesc, &AuditTableName, &AuditLetterTable, &AuditFieldText,
                           &AuditFieldValue, &AuditStatus, &AuditRefNo, &AuditSubRefNo})
        l->clear();

    // Assigning nullptr only stops tracking the windows; it does not close or delete them.
    DownloadProgressDialog = nullptr;
    ZipProgressDialog = nullptr;
    DownloadSize = 0;
    DownloadStatus.clear();
    LastPacketTime = QDateTime();
    Unzipping = false;
    ZipCurrentFile.clear();
    ZipCurrentFileSize = 0;
    ZipCurrentFileDone = 0;
    ZipOverallDone = 0;

    // The transaction state lives in its own module, and this call resets it after everything
    // defined in this file.
    transaction::resetTransactionState();
}

} // namespace qm::globals
