#pragma once
// The one lock-and-retry loop: NO WAIT transactions report a row lock held
// elsewhere at once, so whoever needs the row tries again a few times, a
// short wait apart, before telling the user.
#include <functional>

namespace qm::db {

// Calls `attempt` up to `attempts` times (at least once) until one returns
// without a lock conflict; between failed tries `wait(waitMs)` is called
// (default: the Sleeper seam), never after the last. True when an attempt
// went through, false when every one met a lock conflict. Other errors
// propagate at once. `attempt` starts afresh whatever it needs (a snapshot
// begun before another workstation committed cannot lock the row).
bool retryOnLockConflict(int attempts, int waitMs, const std::function<void()>& attempt,
                         const std::function<void(int)>& wait = {});

} // namespace qm::db
