/*
 * Builds the proposed mailing name and salutation from a client's name parts, proposing nothing
 * when the current value is already set or a needed part is blank.
 */
#include "engine/mailing_name.h"

namespace qm::trust {

QString proposedMailingName(bool company, const QString& currentMailingName, const QString& title,
                            const QString& givenNames, const QString& surname)
{
    const QString t = title.trimmed();
    const QString g = givenNames.trimmed();
    const QString s = surname.trimmed();
    if (!currentMailingName.trimmed().isEmpty() || t.isEmpty() || g.isEmpty() || s.isEmpty())
        return {};
    // For example, title "Mr", given names "John Paul" and surname "Smith" give "Mr J Smith"; a
    // company gives "Smith".
    const QString name = company ? s : t + QLatin1Char(' ') + g.left(1) + QLatin1Char(' ') + s;
    return name.left(kMailingNameLength);
}

QString proposedSalutation(const QString& currentSalutation, const QString& title, const QString& surname)
{
    if (!currentSalutation.trimmed().isEmpty() || title.trimmed().isEmpty() || surname.trimmed().isEmpty())
        return {};
    // Unlike the mailing name, title and surname go in untrimmed, so any blanks around them stay
    // in the salutation.
    return QStringLiteral("Dear ") + title + QStringLiteral(" ") + surname;
}

} // namespace qm::trust
