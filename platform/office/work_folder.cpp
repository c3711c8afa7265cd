/*
 * Makes and later removes a private per-user folder for work files, and deletes single work files
 * when their guard object ends. WorkFolder creates the folder with mkdtemp under the given parent
 * or the system temporary folder, and removes the whole tree in its destructor; an empty path
 * marks a failed creation, and then there is nothing to remove. ScopedWorkFile holds one path and
 * deletes it on destruction unless release() has handed it to the caller.
 */
#include "platform/office/work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::office {

WorkFolder::WorkFolder(const QString& parent)
{
    const QString base = parent.isEmpty() ? QDir::tempPath() : parent;
    // The name carries the user id, and mkdtemp replaces the six X with random characters: for
    // user 1000 it becomes something like "quillmar-1000-a1B2c3".
    QByteArray templ = QDir(base).filePath(QStringLiteral("quillmar-%1-XXXXXX").arg(getuid())).toLocal8Bit();
    if (char* made = mkdtemp(templ.data())) {  // mkdtemp makes the folder 0700
        chmod(made, 0700);
        m_path = QString::fromLocal8Bit(made);
    }
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString WorkFolder::uniqueFilePath(const QString& stem, const QString& suffix) const
{
    // The name rests on the first 12 of the 32 hex digits of a fresh UUID, e.g.
    // "letter-3f2a9c01b7de.docx".
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return QDir(m_path).filePath(stem + QLatin1Char('-') + id + suffix);
}

QString WorkFolder::makeSubFolder(const QString& stem) const
{
    if (m_path.isEmpty())
        return {};
    QByteArray templ = QDir(m_path).filePath(stem + QStringLiteral("-XXXXXX")).toLocal8Bit();
    if (char* made = mkdtemp(templ.data()))
        return QString::fromLocal8Bit(made);
    return {};
}

WorkFolder& WorkFolder::instance()
{
    static WorkFolder folder;
    return folder;
}

ScopedWorkFile::~ScopedWorkFile()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo fi(m_path);
    // A symbolic link is removed as a link and never followed into its target's contents.
    if (fi.isDir() && !fi.isSymLink())
        QDir(m_path).removeRecursively();
    else
        QFile::remove(m_path);
}

QString ScopedWorkFile::release()
{
    QString p = m_path;
    m_path.clear();
    return p;
}

} // namespace qm::office
