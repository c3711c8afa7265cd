#include "core/open_mail_to.h"

#include "platform/ui/shell_opener.h"

#include <QUrl>

namespace qm {

QString mailToLink(const QString& address, const QString& subject)
{
    // Only characters of an address are kept literally; "?", "&", ",", ";"
    // and the like are percent-encoded so they stay part of the address.
    QString link = QStringLiteral("mailto:") +
                   QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@.+-_~!$'*"));
    if (!subject.trimmed().isEmpty())
        link += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    return link.left(255);
}

bool OpenMailTo(const QString& address, const QString& subject)
{
    try {
        return ShellOpener::instance().open(mailToLink(address, subject));
    } catch (...) {
        return false;
    }
}

} // namespace qm
