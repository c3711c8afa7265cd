/*
 * Parses the trimmed text in strict mode and lets text::isWebAddress decide whether it may be
 * opened. The fully encoded form then goes to the shell opener.
 */
#include "core/open_url_in_browser.h"

#include "platform/text/web_address.h"
#include "platform/ui/shell_opener.h"

#include <QUrl>

namespace qm {

bool OpenUrlInBrowser(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!text::isWebAddress(u))
        return false;
    return ShellOpener::instance().open(u.toString(QUrl::FullyEncoded));
}

} // namespace qm
