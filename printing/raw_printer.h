#pragma once
// A raw printer: a printer opened by name, and one raw job on it. State 0 is
// closed, 1 printer open, 2 job running.
#include "platform/print/print_job_sink.h"

#include <QByteArray>
#include <QString>

namespace qm::trust {

class TRAWPrinter {
public:
    explicit TRAWPrinter(print::PrintJobSink& sink);
    ~TRAWPrinter();  // closes what is still open; a running job is cancelled
    TRAWPrinter(const TRAWPrinter&) = delete;
    TRAWPrinter& operator=(const TRAWPrinter&) = delete;

    QString PrinterName;
    QString DocumentTitle;
    int state() const { return m_state; }

    bool OpenRawPrinter();                  // 0 -> 1
    bool StartRawDocument();                // 1 -> 2: a raw job titled DocumentTitle
    bool WriteRaw(const QByteArray& data);  // every byte or false
    bool EndRawDocument();                  // 2 -> 1: the job goes to the printer
    // A running job is cancelled (2 -> 1), an open printer closed (1 -> 0);
    // true when the state is 0.
    bool CloseRawPrinter();

private:
    print::PrintJobSink& m_sink;
    int m_state = 0;
};

} // namespace qm::trust
