/*
 * Keeps print jobs in a vector instead of sending them to a spooler. A printer must be opened
 * before a job starts, only the last job can be running, and write, finish and cancel act on that
 * running job. Fields in the header make start, write or finish report failure.
 */
#include "support/memory_print_sink.h"

namespace qm::print {

int MemoryPrintSink::finishedCount() const
{
    int n = 0;
    for (const Job& j : jobs)
        n += j.state == JobState::Finished;
    return n;
}

MemoryPrintSink::Job* MemoryPrintSink::running()
{
    // Only the back of the vector is checked, because startJob refuses a new job while one is
    // running.
    return (!jobs.empty() && jobs.back().state == JobState::Running) ? &jobs.back() : nullptr;
}

bool MemoryPrintSink::openPrinter(const QString& name)
{
    opened << name;
    // The name is recorded before the check, so a refused name still appears in opened.
    if (name.isEmpty() || (!printers.isEmpty() && !printers.contains(name)))
        return false;
    m_open = name;
    m_isOpen = true;
    return true;
}

bool MemoryPrintSink::startJob(const QString& title, JobFormat format)
{
    if (beforeJob)
        beforeJob();
    if (!m_isOpen || running())
        return false;
    // The job is stored before failStart is checked, so a failed start still leaves a running job
    // that write and finishJob reach.
    jobs.push_back(Job{m_open, title, format, {}, JobState::Running});
    return !failStart;
}

bool MemoryPrintSink::write(const QByteArray& data)
{
    Job* j = running();
    if (!j)
        return false;
    // Example: with failWriteAfter 10, 6 bytes held and 8 written, only 4 more bytes are kept and
    // the write returns false.
    if (failWriteAfter >= 0 && j->data.size() + data.size() > failWriteAfter) {
        j->data += data.left(failWriteAfter - j->data.size());
        return false;
    }
    j->data += data;
    return true;
}

bool MemoryPrintSink::finishJob()
{
    Job* j = running();
    if (!j || failFinish)
        return false;
    j->state = JobState::Finished;
    return true;
}

bool MemoryPrintSink::cancelJob()
{
    if (Job* j = running())
        j->state = JobState::Cancelled;
    return true;
}

void MemoryPrintSink::closePrinter()
{
    if (m_isOpen)
        ++closeCount;
    m_isOpen = false;
    m_open.clear();
}

} // namespace qm::print
