/*
 * Derives a numeric password of the day as an HMAC-SHA256 of the ISO date, keyed by the site
 * secret. It then checks typed text against that password. The secret itself comes from the
 * [Support] section of the protected settings.
 */
#include "maintenance/support_password.h"

#include "platform/ini/protected_settings.h"

#include <QMessageAuthenticationCode>

namespace qm::maint {

QString supportPasswordOfTheDay(const QString& siteSecret, const QDate& day)
{
    // Both failure cases return an empty string. isSupportPassword treats an empty string as
    // "never matches".
    if (siteSecret.isEmpty() || !day.isValid())
        return {};
    const QByteArray mac = QMessageAuthenticationCode::hash(day.toString(Qt::ISODate).toUtf8(), siteSecret.toUtf8(),
                                                            QCryptographicHash::Sha256);
    // Takes the first four MAC bytes as a big-endian 32-bit number. n % 99900 lies in 0..99899, so
    // the result lies in 100..99999. For example, n = 0 gives "100", n = 99899 gives "99999", and
    // n = 99900 wraps to "100".
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | static_cast<quint8>(mac.at(i));
    // 100 .. 99999: three to five digits, none of them a leading zero that a
    // caller on the telephone might drop.
    return QString::number(100 + n % 99900);
}

QString siteSupportSecret(const ProtectedSettings& secrets)
{
    return secrets.readSecret(kSupportSection, kSiteSecretKey);
}

bool isSupportPassword(const QString& typed, const QString& siteSecret, const QDate& day)
{
    const QString expected = supportPasswordOfTheDay(siteSecret, day);
    // An empty expected value rejects every entry, including an empty typed string.
    return !expected.isEmpty() && typed == expected;
}

} // namespace qm::maint
