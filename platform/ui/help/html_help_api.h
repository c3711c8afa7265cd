#pragma once
// Unit HtmlHelpAPI: the help commands of both programs. Every window's Help
// button and the main window's help menu go through these four calls.
//
// The help is the folder help/ of HTML pages (see help_topics.h for where it
// is looked for). A topic path names one page: "Quillmar.chm::/User_Options.htm"
// shows help/User_Options.htm, the file's name and the page's matched without
// regard to case. The pages open in one viewer window of its own, created by
// the first call and brought to the front by every later one. A page that does
// not exist shows a "Topic not found" page in the viewer; nothing here shows a
// message box or fails, and the program goes on.
#include <QString>

namespace qm {

class HelpViewer;

// Opens the help at its default page; returns the viewer window.
HelpViewer* ShowHelp();
// Opens the page of a topic path; returns the viewer window.
HelpViewer* ShowHelpTopic(const QString& topicPath);
// Opens the table of contents.
void ShowHelpContents();
// Opens the alphabetical index.
void ShowHelpIndex();

// The viewer window, or nullptr before any help was shown. It lives until the
// application quits.
HelpViewer* CurrentHelpViewer();

} // namespace qm
