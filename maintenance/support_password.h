#pragma once
// The support password of the day: what the support line reads out to an
// office so it can unlock the database utility and the reset of all data.
// Both ends derive it from the office's site secret (kept in the protected
// settings, [Support] SiteSecret) and the date, so it is never stored and a
// password heard once is worth nothing the next day or at another office.
#include <QDate>
#include <QString>

namespace qm {
class ProtectedSettings;
}

namespace qm::maint {

inline const QString kSupportSection = QStringLiteral("Support");
inline const QString kSiteSecretKey = QStringLiteral("SiteSecret");

// 3 to 5 decimal digits, without a leading zero; empty without a secret.
QString supportPasswordOfTheDay(const QString& siteSecret, const QDate& day);

// The site secret of this workstation; empty when none is set.
QString siteSupportSecret(const ProtectedSettings& secrets);

// The typed text, exactly as typed (blanks and all), against the day's
// password. Never true without a secret.
bool isSupportPassword(const QString& typed, const QString& siteSecret, const QDate& day);

} // namespace qm::maint
