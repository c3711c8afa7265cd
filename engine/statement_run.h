#pragma once
// The statement run: trust-account statements of open files over a period,
// one run of "Statement.rpt" per file. The window gathers the choices, calls
// the checks and the selection, builds each file's parameters here and runs
// the report; nothing here writes to the database.
#include "engine/file_clients.h"
#include "engine/money.h"
#include "platform/db/firebird.h"
#include "platform/report/report_param.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace qm::trust {

inline const QString kStatementReport = QStringLiteral("Statement.rpt");
inline const QString kStatementRunQuestion = QStringLiteral("About to start the Statement Run, continue?");
inline const QString kNoStatementFiles =
    QStringLiteral("No files were selected for Statement Printing, please change your selection");
inline const QString kStatementRunComplete = QStringLiteral("Statement Run Complete!");
inline const QString kNowProcessingFile = QStringLiteral("Now Processing File: ");

inline constexpr int kStatementTaxes = 3;

// One "Show Tax n" choice as the window holds it when the command starts.
struct StatementTax {
    bool shown = false;
    QString account;   // ACCOUNTNUMBER of the holding account chosen; empty for none
    QString shortName; // its SHORTNAME, as the report looks the tax up by it
    QString narration;
};

struct StatementRequest {
    QDate from, to;            // invalid: left empty
    QString fileType;          // empty: every type
    QString fromFile, toFile;  // as typed
    QString heading;
    QString message;
    QString printer;           // as typed in the window's printer field
    std::array<StatementTax, kStatementTaxes> taxes;
};

// What the run takes from CONTROL.
struct StatementOffice {
    QString company;
    QString address;  // ADDRESS1 + " " + ADDRESS2, each trimmed
    QString locality; // SUBURB + " " + STATE + " " + POSTCODE as stored
    QString abn;      // "ABN: " + ABN
    QString heading;  // STATEMENTDESCRIPTION
    QString message;  // STATEMENTMESSAGE
    QString printer;  // REPORTPRINTER
    bool tax1Select = false;
    QString tax1Narration;
};
StatementOffice ReadStatementOffice(db::Transaction& tx);

// The printer the statements go to: the window's field, else the
// workstation's report printer, else the office's (each trimmed).
QString statementPrinter(const QString& typed, const QString& workstation, const QString& office);

// The checks before anything is selected, in their order: the text of the
// first that fails, or nothing. `printer` is the field as typed.
std::optional<QString> statementRunCheck(const StatementRequest& r);

// The open files to print, as stored: a From alone is that one file; From
// and To are the range (compared as the stored right-aligned texts) whatever
// the type; otherwise the files of the type (every type when none). A To
// without a From is ignored. In file-number order.
std::vector<QString> SelectStatementFiles(db::Transaction& tx, const QString& fileType, const QString& fromFile,
                                          const QString& toFile);

// Who a statement is addressed to.
struct StatementAddressee {
    QString names;    // mailing names joined with " & "; a holding account's short name
    QString address;  // the first client's address lines; " " for a holding account
    QString locality; // the first client's suburb, state and postcode; " " for a holding account
};
StatementAddressee addresseeOf(const QList<LedgerClient>& clients);

// The 19 parameters of one file's statement, in the report's order.
report::ReportParams statementParams(const StatementRequest& r, const StatementOffice& o, const QString& fileNumber,
                                     const StatementAddressee& to, Money opening);

// The same read from the database: the file's clients (or a holding
// account's short name) and its balance at the end of the day before From.
report::ReportParams StatementParams(db::Transaction& tx, const StatementRequest& r, const StatementOffice& o,
                                     const QString& fileNumber);

// A statement that could not be produced.
struct StatementFailure {
    QString fileNumber; // trimmed
    QString reason;
    bool operator==(const StatementFailure&) const = default;
};

// The warning after a loop in which some statements failed; `run` adds that
// the run itself is complete.
QString statementFailuresText(const std::vector<StatementFailure>& failures, bool run);

} // namespace qm::trust
