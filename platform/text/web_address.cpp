/*
 * Accepts a URL only when it is valid, names a host, and uses http or https in any letter case.
 */
#include "platform/text/web_address.h"

namespace qm::text {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace qm::text
