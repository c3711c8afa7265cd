#pragma once
// Salted slow password hashes for LUSER.UPASSWORD.
#include <QString>

namespace qm::security {

// The one rule for every password that is set (a user's change, a user
// account, a new database's Administrator): a blank one, empty or spaces
// only, is refused with kBlankPasswordRefused, since a blank password would
// let anyone log on by pressing Enter.
inline const QString kBlankPasswordRefused =
    QStringLiteral("A password cannot be blank, please enter a password that is not empty or only spaces");
bool isBlankPassword(const QString& password);

// A new salted hash of the password (libsodium's argon2id string form).
QString hashPassword(const QString& password);
// True when the stored value is a hash this module wrote.
bool isPasswordHash(const QString& stored);
// Checks a typed password against a stored hash. A stored value that is not a
// hash (an old or hand-made row) is compared as plain text, case-sensitively;
// the caller then replaces it with a hash.
bool verifyPassword(const QString& password, const QString& stored);

} // namespace qm::security
