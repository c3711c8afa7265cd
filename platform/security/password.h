#pragma once
// Salted slow password hashes for LUSER.UPASSWORD.
#include <QString>

namespace qm::security {

// A new salted hash of the password (libsodium's argon2id string form).
QString hashPassword(const QString& password);
// True when the stored value is a hash this module wrote.
bool isPasswordHash(const QString& stored);
// Checks a typed password against a stored hash. A stored value that is not a
// hash (an old or hand-made row) is compared as plain text, case-sensitively;
// the caller then replaces it with a hash.
bool verifyPassword(const QString& password, const QString& stored);

} // namespace qm::security
