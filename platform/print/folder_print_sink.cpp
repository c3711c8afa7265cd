/*
 * Writes each print job to a new file in a fixed folder instead of sending it to a printer.
 * openPrinter creates the folder and records the name, startJob picks a fresh file name and opens
 * it, write appends to it, and finishJob closes it and remembers it as lastFile. cancelJob, which
 * the destructor also calls, deletes a file that is still being written.
 */
#include "platform/print/folder_print_sink.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace qm::print {

FolderPrintSink::FolderPrintSink(QString folder) : m_folder(std::move(folder)) {}

FolderPrintSink::~FolderPrintSink()
{
    cancelJob();
}

bool FolderPrintSink::openPrinter(const QString& name)
{
    if (name.trimmed().isEmpty() || !QDir().mkpath(m_folder))
        return false;
    m_printer = name;
    m_isOpen = true;
    return true;
}

bool FolderPrintSink::startJob(const QString& title, JobFormat format)
{
    if (!m_isOpen || m_file.isOpen())
        return false;
    // The printer name only decorates the file name; it never picks the folder.
    QString safe = m_printer;
    // For example "HP Laser/2" becomes "HP_Laser_2", so no slash or other character can point
    // outside the folder; the result is then cut to 40 characters.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString ext = format == JobFormat::Raw ? QStringLiteral(".prn") : QStringLiteral(".pdf");
    QString path;
    // n counts up from 0 until no file has the name; NewOnly then makes the open fail if a file
    // with that name appears in between.
    for (int n = 0;; ++n) {
        path = QDir(m_folder).filePath(QStringLiteral("%1-%2-%3%4").arg(stamp, safe.left(40)).arg(n).arg(ext));
        if (!QFile::exists(path))
            break;
    }
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool FolderPrintSink::write(const QByteArray& data)
{
    return m_file.isOpen() && m_file.write(data) == data.size();
}

bool FolderPrintSink::finishJob()
{
    if (!m_file.isOpen())
        return false;
    const bool ok = m_file.flush();
    m_file.close();
    m_lastFile = m_file.fileName();
    return ok;
}

bool FolderPrintSink::cancelJob()
{
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
    return true;
}

void FolderPrintSink::closePrinter()
{
    m_isOpen = false;
    m_printer.clear();
}

} // namespace qm::print
