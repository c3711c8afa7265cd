#pragma once
// Failures of the report engine, each with its number; the report window
// shows them as "Error " + number + ": " + text.
#include <QString>

#include <stdexcept>

namespace qm::report {

enum ReportErrorNumber : int {
    ErrFileNotFound = 501,      // the definition file is missing or unreadable
    ErrMalformed = 502,         // not a valid definition
    ErrNotSelect = 503,         // the query is not one SELECT statement
    ErrBadParameterValue = 504, // a value that does not fit its parameter's type
    ErrParameterCount = 505,    // more values given than the report defines
    ErrCancelled = 506,         // the user cancelled a parameter prompt
    ErrQueryFailed = 507,       // the database refused or failed the query
    ErrPrinter = 508,           // the printer is not available or the job failed
    ErrExport = 509,            // the export file cannot be written
    ErrUnknownField = 510,      // a column or group names a field the query does not return
    ErrForbiddenField = 511,    // the query reads users' passwords
};

class ReportError : public std::runtime_error {
public:
    ReportError(int number, const QString& text);
    int number() const { return m_number; }
    QString text() const { return m_text; }
    // "Error 501: ..."
    QString message() const;

private:
    int m_number;
    QString m_text;
};

} // namespace qm::report
