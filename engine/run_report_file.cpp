/*
 * Writes run reports to the shared saved-reports folder and moves pending ones into place. A test
 * report goes through writeRunReport. A live one is written by PendingRunReport::write under its
 * name plus kPendingReportSuffix, then publish renames it over its final name; the destructor
 * deletes it when publish was never called. settleLeftoverRunReports later finds pending files by
 * name, reads their run number with pendingReportRunNo, and renames or deletes each one according
 * to the caller's isPosted.
 */
#include "engine/run_report_file.h"

#include "platform/security/folder_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qm::trust {

namespace {

// Each line becomes UTF-8 followed by a newline, the last one included; an empty list gives an
// empty file.
QByteArray contentOf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + '\n';
    return out;
}

// The saved-reports folder is shared: the report is written beside its name
// and renamed over it, so a link standing there is replaced, not followed.
std::optional<QString> writeOnce(const QString& path, const QByteArray& content)
{
    return security::writeFileInPlace(path, content);
}

} // namespace

std::optional<QString> writeRunReport(const QString& folder, const QString& name, const QStringList& lines)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    const QByteArray content = contentOf(lines);
    if (!writeOnce(path, content))
        return std::nullopt;
    return writeOnce(path, content);
}

namespace {

// Renames `from` to `to` in one step, replacing `to`.
std::optional<QString> renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec)
        return QString::fromLocal8Bit(ec.message().c_str());
    return std::nullopt;
}

} // namespace

PendingRunReport::PendingRunReport(QString folder) : m_folder(std::move(folder)) {}

PendingRunReport::~PendingRunReport()
{
    // Once publish has been called the pending file is kept even when its rename failed, so
    // settleLeftoverRunReports can settle it later.
    if (m_written && !m_publishTried)
        QFile::remove(m_path + kPendingReportSuffix);
}

void PendingRunReport::write(const QString& name, const QStringList& lines)
{
    QDir().mkpath(m_folder);
    m_path = QDir(m_folder).filePath(name);
    if (const auto why = writeOnce(m_path + kPendingReportSuffix, contentOf(lines)))
        throw std::runtime_error(why->toStdString());
    m_written = true;
}

std::optional<QString> PendingRunReport::publish()
{
    m_publishTried = true;
    const QString pending = m_path + kPendingReportSuffix;
    // The rename counts as done elsewhere only when the pending file is gone and the final one
    // exists. Any other failure leaves m_published false, so path() stays empty.
    if (const auto error = renameOver(pending, m_path)) {
        // Another workstation's window may have published it already.
        if (!QFile::exists(pending) && QFile::exists(m_path)) {
            m_published = true;
            return std::nullopt;
        }
        return error;
    }
    m_published = true;
    return std::nullopt;
}

std::optional<int> pendingReportRunNo(const QString& fileName, const QString& prefix)
{
    // Example: with prefix "TFPost", the name "TFPost_" + eight digits + "_17.txt.pending" yields
    // 17. The greedy first group backtracks to the last two underscores, and the limit of nine
    // digits keeps the number within int.
    static const QRegularExpression shape(QStringLiteral("^(.+)_(\\d{8})_(\\d{1,9})\\.txt\\.pending$"));
    const QRegularExpressionMatch m = shape.match(fileName);
    if (!m.hasMatch() || m.captured(1) != prefix)
        return std::nullopt;
    return m.captured(3).toInt();
}

QStringList settleLeftoverRunReports(const QString& folder, const QString& prefix,
                                     const std::function<bool(int runNo)>& isPosted)
{
    QStringList errors;
    const QDir dir(folder);
    // The name filter only narrows the list. pendingReportRunNo then rejects names of another
    // shape, or whose prefix only begins with this one.
    for (const QString& name : dir.entryList({prefix + QStringLiteral("_*") + kPendingReportSuffix}, QDir::Files)) {
        const std::optional<int> runNo = pendingReportRunNo(name, prefix);
        if (!runNo)
            continue;
        const QString pending = dir.filePath(name);
        if (isPosted(*runNo)) {
            if (const auto error = renameOver(pending, pending.chopped(kPendingReportSuffix.size())))
                errors << name + QStringLiteral(": ") + *error;
        } else if (!QFile::remove(pending)) {
            errors << name + QStringLiteral(": ") + QFile(pending).errorString();
        }
    }
    return errors;
}

} // namespace qm::trust
