#pragma once
#include <QString>

namespace qm {

// Opens a web address (http or https) in the desktop's browser through the
// shell opener; anything else is refused. False when nothing was opened.
bool OpenUrlInBrowser(const QString& url);

} // namespace qm
