#pragma once
// The mailing name and salutation proposed for a client when the title box is
// left with them still blank.
#include <QString>

namespace qm::trust {

// The longest mailing name the client page takes (its box's limit).
inline constexpr int kMailingNameLength = 40;

// Empty when the current mailing name is not blank or when any of title,
// given names and surname is blank (all after trimming). Otherwise, for a
// company (CTYPE 1) the surname; for anyone else title, the first letter of
// the given names and the surname, one blank between the parts ("Mr J
// Smith"). The parts are trimmed; the result is cut to kMailingNameLength.
QString proposedMailingName(bool company, const QString& currentMailingName, const QString& title,
                            const QString& givenNames, const QString& surname);

// "Dear " + title + " " + surname when the salutation is blank and title and
// surname are not; else empty (nothing to propose). The letters greet the
// client with the salutation alone, so it carries its "Dear".
QString proposedSalutation(const QString& currentSalutation, const QString& title, const QString& surname);

} // namespace qm::trust
