#pragma once
// A print sink that keeps every job in memory; tests use it in place of the
// spooler and can make any step fail.
#include "platform/print/print_job_sink.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace qm::print {

class MemoryPrintSink : public PrintJobSink {
public:
    enum class JobState { Running, Finished, Cancelled };
    struct Job {
        QString printer;
        QString title;
        JobFormat format = JobFormat::Raw;
        QByteArray data;
        JobState state = JobState::Running;
    };

    // Printers that open; empty means every name opens.
    QStringList printers;
    QString defaultName;
    bool failStart = false;
    bool failFinish = false;
    // A write fails once the job would hold more than this many bytes (-1: never).
    qsizetype failWriteAfter = -1;
    // Runs as each job starts: a test looks at what is committed then, or
    // throws to cut the print off there.
    std::function<void()> beforeJob;

    std::vector<Job> jobs;
    QStringList opened;    // every printer name asked for, in order
    int closeCount = 0;

    const Job* lastJob() const { return jobs.empty() ? nullptr : &jobs.back(); }
    int finishedCount() const;

    QString defaultPrinter() override { return defaultName; }
    bool openPrinter(const QString& name) override;
    bool startJob(const QString& title, JobFormat format) override;
    bool write(const QByteArray& data) override;
    bool finishJob() override;
    bool cancelJob() override;
    void closePrinter() override;

private:
    QString m_open;
    bool m_isOpen = false;
    Job* running();
};

} // namespace qm::print
