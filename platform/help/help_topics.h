#pragma once
// Where the help pages live and which page a topic path names. Both programs
// open their help through topic paths such as "Quillmar.chm::/MainUpgSys.htm":
// the name of the help file, "::/" and the page. The help "file" is the folder
// help/ of HTML pages; names match without regard to case.
#include <QString>

namespace qm {

// The help file's name that every topic path carries.
inline constexpr char kHelpFileName[] = "quillmar.chm";

// Pages every help folder holds.
inline constexpr char kHelpDefaultPage[] = "default.htm";
inline constexpr char kHelpContentsPage[] = "contents.htm";
inline constexpr char kHelpIndexPage[] = "index.htm";

// A topic path taken apart.
struct HelpTopic {
    QString page;      // path of the page inside the help folder, "/"-separated, as written
    QString fragment;  // the anchor after "#", empty when none
    bool valid = false; // false for an empty path, another help file, or a path that leaves the folder
};

// Splits "Quillmar.chm::/chap02_6.htm#search" (or a bare "Page.htm") into its page
// and anchor. The help file's name may carry a folder and any case; a page path
// with "..", "." or empty segments, or an absolute one, is not valid.
HelpTopic ParseHelpTopic(const QString& topicPath);

// The folder of the help pages: $QUILLMAR_HELP_DIR, else help/ beside the
// program's folder (../help) or inside it (./help), else the source tree's
// help/. Empty when none of them is a folder.
QString FindHelpFolder();

// The file that `page` ("/"-separated, relative) names inside `folder`, each
// segment matched without regard to case; empty when there is none.
QString FindHelpPage(const QString& folder, const QString& page);

// The file a topic path names inside `folder`; empty when the path is not
// valid or the page is missing.
QString ResolveHelpTopic(const QString& topicPath, const QString& folder);

} // namespace qm
