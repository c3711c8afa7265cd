/*
 * Turns a help topic reference, optionally prefixed with a help file name and "::", into a page
 * path and finds that page on disk. ParseHelpTopic normalises slashes, checks the file name,
 * splits off the '#' fragment and rejects unsafe segments; FindHelpFolder chooses the help folder;
 * FindHelpPage walks the page's segments through that folder matching names without regard to
 * case; ResolveHelpTopic chains parsing and lookup.
 */
#include "platform/help/help_topics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qm {

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// One entry of `dir` by name: the exact name first, else the first that
// matches without regard to case.
QString findEntry(const QDir& dir, const QString& name, QDir::Filters kind)
{
    // Hidden entries count too, and entries are sorted by name, so among several case-insensitive
    // matches the first in name order wins.
    const QStringList entries = dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    if (entries.contains(name))
        return name;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

// For "dir\Name::/sub/Page.htm#top", where Name matches kHelpFileName, the backslash becomes '/',
// the file part is cut to "Name", the fragment becomes "top" and the page "sub/Page.htm".
HelpTopic ParseHelpTopic(const QString& topicPath)
{
    HelpTopic topic;
    QString text = topicPath.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));

    const qsizetype separator = text.indexOf(QLatin1String("::"));
    if (separator >= 0) {
        // The help file may be named with a folder; only its name counts.
        QString file = text.left(separator).trimmed();
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        // A reference to another help file gives a topic whose valid flag is false.
        if (file.compare(QLatin1String(kHelpFileName), Qt::CaseInsensitive) != 0)
            return topic;
        text = text.mid(separator + 2);
    }

    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        topic.fragment = text.mid(hash + 1);
        text.truncate(hash);
    }
    // "::/Page.htm" names the page from the file's root.
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    if (text.isEmpty())
        return topic;

    const QStringList segments = text.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        // Rejecting ".." and ':' keeps the page inside the help folder and stops a drive name or a
        // second "::" from passing.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char(':')))
            return topic;
    }
    topic.page = text;
    topic.valid = true;
    return topic;
}

QString FindHelpFolder()
{
    // Searched in order: the environment variable, then "../help" and "help" beside the program
    // (only when an application object exists), then the source tree's help folder when it was
    // built in.
    const QString fromEnvironment = qEnvironmentVariable("QUILLMAR_HELP_DIR");
    if (isFolder(fromEnvironment))
        return QDir(fromEnvironment).absolutePath();

    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {programFolder + QLatin1String("/../help"), programFolder + QLatin1String("/help")}) {
            if (isFolder(candidate))
                return QDir(candidate).absolutePath();
        }
    }

#ifdef QUILLMAR_SOURCE_DIR
    const QString fromSource = QStringLiteral(QUILLMAR_SOURCE_DIR "/help");
    if (isFolder(fromSource))
        return QDir(fromSource).absolutePath();
#endif
    return {};
}

QString FindHelpPage(const QString& folder, const QString& page)
{
    // Empty or absolute pages are refused, as is a folder that does not exist.
    if (!isFolder(folder) || page.isEmpty() || QDir::isAbsolutePath(page))
        return {};
    const QStringList segments = page.split(QLatin1Char('/'));
    QDir dir(folder);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
        const bool last = i == segments.size() - 1;
        // Every segment but the last must name a folder, and the last must name a file.
        const QString entry = findEntry(dir, segment, last ? QDir::Files : QDir::Dirs);
        if (entry.isEmpty())
            return {};
        if (last)
            return dir.absoluteFilePath(entry);
        if (!dir.cd(entry))
            return {};
    }
    return {};
}

QString ResolveHelpTopic(const QString& topicPath, const QString& folder)
{
    const HelpTopic topic = ParseHelpTopic(topicPath);
    if (!topic.valid)
        return {};
    return FindHelpPage(folder, topic.page);
}

} // namespace qm
