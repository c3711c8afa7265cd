#pragma once
// The text report of an interest or fee run as a file in the saved-reports
// folder. A test report is written in place. A live run's report is written
// while the posting is still open, so a report that cannot be written posts
// nothing: under its own name (which carries the run's number) followed by
// kPendingReportSuffix, and it takes its name by one rename after the
// commit. A report left pending by a program that stopped in between is
// settled the next time a run window opens: published when its run is
// posted, removed when it is not.
//
// The folder is shared: every report is written under a new name beside its
// own and renamed over it, so a link another user placed at the name is
// replaced, never written through.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm::trust {

inline const QString kPendingReportSuffix = QStringLiteral(".pending");

// Writes `lines` as `name` in `folder` (created when missing), replacing an
// older file; creating it is tried once more when it fails. Returns the
// system's file error of the second failure, else nothing.
std::optional<QString> writeRunReport(const QString& folder, const QString& name, const QStringList& lines);

class PendingRunReport {
public:
    explicit PendingRunReport(QString folder);
    // Removes a report written and never published: its run did not post.
    ~PendingRunReport();
    PendingRunReport(const PendingRunReport&) = delete;
    PendingRunReport& operator=(const PendingRunReport&) = delete;

    // Writes the lines as `name` + kPendingReportSuffix (replacing one left
    // over); throws std::runtime_error with the system's file error when
    // that fails.
    void write(const QString& name, const QStringList& lines);
    // Gives the written report its name by one rename (an older file of that
    // name is replaced). Returns the file error, else nothing; a report that
    // another workstation's window published meanwhile counts as published.
    // The report is kept pending when the rename fails, for the next window
    // to publish.
    std::optional<QString> publish();
    // The report's path once published.
    QString path() const { return m_published ? m_path : QString(); }

private:
    QString m_folder;
    QString m_path;       // the report's own name in the folder
    bool m_written = false;
    bool m_published = false;
    bool m_publishTried = false;
};

// The run number that a left-over report's file name carries: `prefix` +
// "_" + eight digits of the day + "_" + the number + ".txt" +
// kPendingReportSuffix; nothing for any other name.
std::optional<int> pendingReportRunNo(const QString& fileName, const QString& prefix);

// Settles the left-over reports of one kind of run in `folder`: each whose
// run `isPosted` says is posted takes its name, every other is removed.
// Returns the file errors, one a report that could not be settled.
QStringList settleLeftoverRunReports(const QString& folder, const QString& prefix,
                                     const std::function<bool(int runNo)>& isPosted);

} // namespace qm::trust
