#pragma once
// Print jobs through libcups: one job, one document, in raw or PDF format.
#include "platform/print/print_job_sink.h"

namespace qm::print {

class CupsPrintSink : public PrintJobSink {
public:
    CupsPrintSink() = default;
    ~CupsPrintSink() override;
    CupsPrintSink(const CupsPrintSink&) = delete;
    CupsPrintSink& operator=(const CupsPrintSink&) = delete;

    QString defaultPrinter() override;
    bool openPrinter(const QString& name) override;
    bool startJob(const QString& title, JobFormat format) override;
    bool write(const QByteArray& data) override;
    bool finishJob() override;
    bool cancelJob() override;
    void closePrinter() override;

private:
    // Each job has its own connection, so a failed transfer can be dropped
    // without leaving a half-sent request on a shared one.
    void disconnect();
    void* m_http = nullptr;  // http_t*
    QByteArray m_printer;  // the destination's name as CUPS knows it
    int m_job = 0;
    bool m_documentStarted = false;
};

} // namespace qm::print
