#include "core/open_url_in_browser.h"

#include "platform/ui/shell_opener.h"

#include <QUrl>

namespace qm {

bool OpenUrlInBrowser(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return ShellOpener::instance().open(u.toString(QUrl::FullyEncoded));
}

} // namespace qm
