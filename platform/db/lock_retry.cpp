/*
 * Runs an attempt again while it fails only with a lock conflict, pausing between tries through
 * the caller's wait or the Sleeper seam; zero or negative attempts still give one try.
 */
#include "platform/db/lock_retry.h"

#include "platform/db/firebird.h"
#include "platform/seams/seams.h"

namespace qm::db {

bool retryOnLockConflict(int attempts, int waitMs, const std::function<void()>& attempt,
                         const std::function<void(int)>& wait)
{
    const int tries = attempts < 1 ? 1 : attempts;
    for (int n = 1; n <= tries; ++n) {
        try {
            attempt();
            return true;
        } catch (const DbError& e) {
            // A conflict is recognised by the LockConflict type or by the error's own flag; any
            // other DbError is rethrown unchanged.
            if (!dynamic_cast<const LockConflict*>(&e) && !e.isLockConflict())
                throw;
        }
        if (n < tries && waitMs > 0) {
            if (wait)
                wait(waitMs);
            else
                Sleeper::instance().sleep(waitMs);
        }
    }
    return false;
}

} // namespace qm::db
