/*
 * Carries out TFileSearch's walk. Execute splits SearchFile into a start folder and a mask. walk
 * lists a folder's matches before going down into its subfolders in name order, and the callbacks
 * report each folder, each file and the end. Stop is cleared at the start and checked before each
 * entry, so a callback or an event handled during pump can end the walk.
 */
#include "engine/file_search.h"

#include <QCoreApplication>
#include <QDir>

namespace qm {

namespace {

void pump()
{
    QCoreApplication::processEvents();
}

constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

void TFileSearch::Execute()
{
    Stop = false;
    const QFileInfo search(SearchFile);
    QString folder = search.path();
    // This keeps the rule that `folder` ends in "/", which walk relies on when it appends
    // subfolder names.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    walk(folder, QFileInfo(search.path()), search.fileName());
    // OnFinish runs also when the walk was stopped early.
    if (OnFinish)
        OnFinish(*this);
}

void TFileSearch::walk(const QString& folder, const QFileInfo& reachedThrough, const QString& mask)
{
    list(folder, reachedThrough, mask);
    const QFileInfoList entries = QDir(folder).entryInfoList(kEveryEntry, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (Stop)
            return;
        // Linked folders are not entered, so a link up the tree cannot loop, but hidden and system
        // folders are.
        if (RecurseSubFolders && entry.isDir() && !entry.isSymLink())
            walk(folder + entry.fileName() + QLatin1Char('/'), entry, mask);
        pump();
    }
}

void TFileSearch::list(const QString& folder, const QFileInfo& reachedThrough, const QString& mask)
{
    if (OnChangeFolder)
        OnChangeFolder(folder, reachedThrough);
    // Without QDir::CaseSensitive the mask matches "A.DOT" and "b.Dot" alike.
    const QFileInfoList matches = QDir(folder).entryInfoList(mask.split(QLatin1Char(';'), Qt::SkipEmptyParts),
                                                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : matches) {
        if (Stop)
            return;
        if (OnFileFind)
            OnFileFind(folder, entry);
        pump();
    }
}

} // namespace qm
