/*
 * Sends one print job at a time to a CUPS destination. openPrinter resolves the name and keeps
 * both the connection and the destination's name; startJob creates the job and opens its document;
 * write streams bytes; finishJob closes the document. cancelJob and the destructor withdraw a job
 * that was not finished, and closePrinter drops the connection.
 */
#include "platform/print/cups_print_sink.h"

#include <cups/cups.h>

namespace qm::print {

namespace {
http_t* connectToServer()
{
    // A blocking connection to the configured server and port, with the user's encryption setting
    // and a 30-second timeout.
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}
} // namespace

CupsPrintSink::~CupsPrintSink()
{
    // A job still set here was never finished, so it is withdrawn rather than left open on the
    // server.
    if (m_job)
        cancelJob();
    closePrinter();
}

void CupsPrintSink::disconnect()
{
    if (m_http)
        httpClose(static_cast<http_t*>(m_http));
    m_http = nullptr;
}

QString CupsPrintSink::defaultPrinter()
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return {};
    const QString name = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return name;
}

bool CupsPrintSink::openPrinter(const QString& name)
{
    closePrinter();
    const QByteArray n = name.toUtf8();
    if (n.isEmpty())
        return false;
    http_t* http = connectToServer();
    if (!http)
        return false;
    cups_dest_t* dest = cupsGetNamedDest(http, n.constData(), nullptr);
    if (!dest) {
        httpClose(http);
        return false;
    }
    m_http = http;
    m_printer = QByteArray(dest->name);
    cupsFreeDests(1, dest);
    return true;
}

bool CupsPrintSink::startJob(const QString& title, JobFormat format)
{
    // Refuses a second job while one is running, and also after cancelJob has dropped the
    // connection; the printer must then be opened again.
    if (!m_http || m_printer.isEmpty() || m_job)
        return false;
    auto* http = static_cast<http_t*>(m_http);
    const QByteArray t = title.toUtf8();
    m_job = cupsCreateJob(http, m_printer.constData(), t.constData(), 0, nullptr);
    if (m_job == 0)
        return false;
    const char* fmt = format == JobFormat::Raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
    // When the document cannot be opened, m_job stays set, so cancelJob can still withdraw the job
    // that was created.
    if (cupsStartDocument(http, m_printer.constData(), m_job, t.constData(), fmt, 1) != HTTP_STATUS_CONTINUE)
        return false;
    m_documentStarted = true;
    return true;
}

bool CupsPrintSink::write(const QByteArray& data)
{
    if (!m_documentStarted)
        return false;
    if (data.isEmpty())
        return true;
    return cupsWriteRequestData(static_cast<http_t*>(m_http), data.constData(), static_cast<size_t>(data.size()))
        == HTTP_STATUS_CONTINUE;
}

bool CupsPrintSink::finishJob()
{
    if (!m_documentStarted)
        return false;
    m_documentStarted = false;
    const ipp_status_t st = cupsFinishDocument(static_cast<http_t*>(m_http), m_printer.constData());
    // Statuses up to IPP_STATUS_OK_CONFLICTING count as success; on failure m_job is kept so that
    // the job can still be cancelled.
    if (st > IPP_STATUS_OK_CONFLICTING)
        return false;
    m_job = 0;
    return true;
}

bool CupsPrintSink::cancelJob()
{
    if (!m_job)
        return true;
    const int job = m_job;
    m_job = 0;
    m_documentStarted = false;
    // Drop the connection that carries the unfinished document, then cancel
    // (and purge) the job over a fresh one.
    disconnect();
    http_t* http = connectToServer();
    if (!http)
        return false;
    // The last argument asks the server to purge the job as well.
    const bool ok = cupsCancelJob2(http, m_printer.constData(), job, 1) <= IPP_STATUS_OK_CONFLICTING;
    httpClose(http);
    return ok;
}

void CupsPrintSink::closePrinter()
{
    disconnect();
    m_printer.clear();
}

} // namespace qm::print
