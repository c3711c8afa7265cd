#pragma once
#include <QString>

namespace qm {

// The mailto: link for an address and a subject. The address is encoded as
// one address (it cannot add recipients, headers or a body); the subject is
// the only query item. The link is at most 255 characters.
QString mailToLink(const QString& address, const QString& subject);
// Opens the link through the desktop; false if that failed.
bool OpenMailTo(const QString& address, const QString& subject);

} // namespace qm
