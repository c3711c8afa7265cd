#include "platform/db/restore_leftovers.h"

#include "platform/seams/prompter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qm::db {

namespace {

// The part of a file name before its last dot (the whole name without one).
QString stem(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

QString siblingEntry(const QString& entry, const QString& tag)
{
    const qsizetype nameStart =
        std::max({entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')),
                  entry.lastIndexOf(QLatin1Char(':'))}) + 1;
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        return entry + QLatin1Char('.') + tag;
    return entry.left(dot) + QLatin1Char('.') + tag + entry.mid(dot);
}

QString restoringEntry(const QString& database, int n)
{
    return siblingEntry(database, n <= 1 ? kRestoringTag : kRestoringTag + QLatin1Char('.') + QString::number(n));
}

QStringList leftOverRestores(const QString& databaseFile)
{
    if (databaseFile.isEmpty())
        return {};
    const QFileInfo db(databaseFile);
    const QDir folder = db.absoluteDir();
    if (!folder.exists())
        return {};
    QStringList found;
    // "<name>.restoring.<ext>", "<name>.restoring.<n>.<ext>" or, without an
    // extension, "<name>.restoring" itself.
    const QString prefix = stem(db.fileName()) + QLatin1Char('.') + kRestoringTag;
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed))
        if (f.fileName().compare(prefix, Qt::CaseInsensitive) == 0 ||
            f.fileName().startsWith(prefix + QLatin1Char('.'), Qt::CaseInsensitive))
            found << f.absoluteFilePath();
    return found;
}

QString leftOverRestoresText(const QStringList& files)
{
    return QStringLiteral("A restore that did not finish left %1 beside the database:\n%2\n"
                          "The database itself was not replaced. Keep %3 until you have checked what %4, "
                          "then move %3 away or delete %3 yourself; Quillmar never deletes %3.")
        .arg(files.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files"),
             files.join(QLatin1Char('\n')), files.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
             files.size() == 1 ? QStringLiteral("it holds") : QStringLiteral("they hold"));
}

void reportLeftOverRestores(const QStringList& databaseFiles, const std::function<void()>& beforeWarning)
{
    QStringList files;
    for (const QString& db : databaseFiles)
        for (const QString& f : leftOverRestores(db))
            if (!files.contains(f))
                files << f;
    if (files.isEmpty())
        return;
    if (beforeWarning)
        beforeWarning();
    Prompter::instance().warning(leftOverRestoresText(files));
}

void reportLeftOverRestores(ServerProtocolKind protocol, const QString& server, const QStringList& databasePaths,
                            const std::function<void()>& beforeWarning)
{
    QStringList files;
    for (const QString& path : databasePaths)
        if (!path.isEmpty())
            files << reachablePath(protocol, server, path);
    reportLeftOverRestores(files, beforeWarning);
}

} // namespace qm::db
