// The folder walk of the template wizard over a temporary tree.
#include "engine/file_search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Builds a tree with the mask's extension in several cases, one file that does not match, two
// nested levels and a link that loops back to the root.
struct FileSearchTree : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override
    {
        // mkpath creates sub and sub/deeper before each empty file is opened for writing.
        for (const char* name : {"a.dot", "B.DOT", "c.Dot", "notes.txt", "sub/d.dot", "sub/deeper/e.dot"}) {
            QDir().mkpath(QFileInfo(dir.filePath(name)).path());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // A link back up the tree: followed, it would never end.
        ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("sub/loop")));
    }
    // With the default stopAfter of -1 the count never matches, so the walk runs to the end.
    // Otherwise the callback sets Stop once that many files are found.
    QStringList run(bool recurse, int stopAfter = -1)
    {
        QStringList found;
        TFileSearch search;
        search.SearchFile = dir.path() + "/*.dot";
        search.RecurseSubFolders = recurse;
        search.OnFileFind = [&](const QString& folder, const QFileInfo& entry) {
            // Joining folder and name directly yields "sub/d.dot", so the folder passed to the
            // callback already ends with a separator.
            found.append(QDir(dir.path()).relativeFilePath(folder + entry.fileName()));
            if (found.size() == stopAfter)
                search.Stop = true;
        };
        bool finished = false;
        search.OnFinish = [&](TFileSearch&) { finished = true; };
        search.Execute();
        // OnFinish is expected even when Stop ended the walk early.
        EXPECT_TRUE(finished);
        return found;
    }
};

} // namespace

TEST_F(FileSearchTree, FindsTheMaskWithoutRegardToCase)
{
    // The root's files come before the subfolders' files, in byte order (upper case first). No
    // path runs through sub/loop, so the link is not followed.
    EXPECT_EQ(run(false), (QStringList{"B.DOT", "a.dot", "c.Dot"}));
    EXPECT_EQ(run(true), (QStringList{"B.DOT", "a.dot", "c.Dot", "sub/d.dot", "sub/deeper/e.dot"}));
}

TEST_F(FileSearchTree, StopEndsTheWalk)
{
    EXPECT_EQ(run(true, 2), (QStringList{"B.DOT", "a.dot"}));
}
