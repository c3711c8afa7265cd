#include "engine/run_report_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <stdexcept>

namespace qm::trust {

namespace {

QByteArray contentOf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + '\n';
    return out;
}

std::optional<QString> writeOnce(const QString& path, const QByteArray& content)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        return f.errorString();
    return std::nullopt;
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

PendingRunReport::PendingRunReport(QString folder) : m_folder(std::move(folder)) {}

PendingRunReport::~PendingRunReport()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

void PendingRunReport::write(const QStringList& lines)
{
    QDir().mkpath(m_folder);
    QTemporaryFile f(QDir(m_folder).filePath(QStringLiteral("run-report-XXXXXX.tmp")));
    f.setAutoRemove(false);
    const QByteArray content = contentOf(lines);
    if (!f.open() || f.write(content) != content.size() || !f.flush()) {
        const QString why = f.errorString();
        if (f.isOpen())
            f.remove();
        throw std::runtime_error(why.toStdString());
    }
    // Saved reports are the office's, not a private work file.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    m_temporary = f.fileName();
}

std::optional<QString> PendingRunReport::publish(const QString& name)
{
    const QString path = QDir(m_folder).filePath(name);
    QFile::remove(path);
    QFile f(m_temporary);
    if (!f.rename(path))
        return f.errorString();
    m_temporary.clear();
    m_path = path;
    return std::nullopt;
}

} // namespace qm::trust
