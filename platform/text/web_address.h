#pragma once
// Which addresses the programs open on the web: http and https with a host.
#include <QUrl>

namespace qm::text {

bool isWebAddress(const QUrl& url);

} // namespace qm::text
