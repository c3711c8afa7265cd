/*
 * Hashes and checks passwords with libsodium's argon2id string form, initialising the library once
 * before first use. verifyPassword accepts both hashes and stored values that are not hashes,
 * comparing the latter as plain text.
 */
#include "platform/security/password.h"

#include <sodium.h>

#include <stdexcept>

namespace qm::security {

namespace {
void ensureInit()
{
    // The static runs sodium_init once. If that failed, every later call throws again rather than
    // retrying.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
// Interactive limits: a logon takes a fraction of a second.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

bool isBlankPassword(const QString& password) { return password.trimmed().isEmpty(); }

QString hashPassword(const QString& password)
{
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its own salt and limits, so verification needs only the string. A
    // nonzero result means the memory limit could not be met.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), kOps, kMem) != 0)
        throw std::runtime_error("Out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString& password, const QString& stored)
{
    // Because of the isEmpty check, an empty typed password never matches an empty stored value.
    if (!isPasswordHash(stored))
        return !stored.isEmpty() && password == stored; // an empty stored password never logs on
    ensureInit();
    const QByteArray pw = password.toUtf8();
    // The hash string is plain ASCII, so Latin-1 carries it byte for byte.
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace qm::security
