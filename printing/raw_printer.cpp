/*
 * Takes a print sink through the open, start, write, end and close steps of one raw job. `m_state`
 * guards each step, so a call made out of order returns false without reaching the sink.
 */
#include "printing/raw_printer.h"

namespace qm::trust {

TRAWPrinter::TRAWPrinter(print::PrintJobSink& sink) : m_sink(sink) {}

TRAWPrinter::~TRAWPrinter()
{
    if (m_state != 0)
        CloseRawPrinter();
}

bool TRAWPrinter::OpenRawPrinter()
{
    if (m_state != 0)
        return false;
    if (!m_sink.openPrinter(PrinterName))
        return false;
    m_state = 1;
    return true;
}

bool TRAWPrinter::StartRawDocument()
{
    if (m_state != 1)
        return false;
    // A job is running (to be cancelled) as soon as it was asked for.
    m_state = 2;
    return m_sink.startJob(DocumentTitle, print::JobFormat::Raw);
}

bool TRAWPrinter::WriteRaw(const QByteArray& data) { return m_state >= 2 && m_sink.write(data); }

bool TRAWPrinter::EndRawDocument()
{
    if (m_state < 2 || !m_sink.finishJob())
        return false;
    m_state = 1;
    return true;
}

bool TRAWPrinter::CloseRawPrinter()
{
    // If the cancel fails, the state stays 2 and the printer is left open, so the call returns
    // false.
    if (m_state >= 2 && m_sink.cancelJob())
        m_state = 1;
    if (m_state == 1) {
        m_sink.closePrinter();
        m_state = 0;
    }
    return m_state == 0;
}

} // namespace qm::trust
