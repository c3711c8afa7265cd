#pragma once
// The text report of an interest or fee run as a file in the saved-reports
// folder. A test report is written in place; a live run's report is written
// under a temporary name while the posting is still open, so a report that
// cannot be written posts nothing, and takes its name (which carries the run
// number) only after the commit.
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::trust {

// Writes `lines` as `name` in `folder` (created when missing), replacing an
// older file; creating it is tried once more when it fails. Returns the
// system's file error of the second failure, else nothing.
std::optional<QString> writeRunReport(const QString& folder, const QString& name, const QStringList& lines);

class PendingRunReport {
public:
    explicit PendingRunReport(QString folder);
    // Removes the temporary file of a report never published.
    ~PendingRunReport();
    PendingRunReport(const PendingRunReport&) = delete;
    PendingRunReport& operator=(const PendingRunReport&) = delete;

    // Writes the lines under a temporary name; throws std::runtime_error
    // with the system's file error when that fails.
    void write(const QStringList& lines);
    // Gives the written report its `name` (an older file of that name is
    // replaced). Returns the file error, else nothing.
    std::optional<QString> publish(const QString& name);
    // The report's path once published.
    QString path() const { return m_path; }

private:
    QString m_folder;
    QString m_temporary;
    QString m_path;
};

} // namespace qm::trust
