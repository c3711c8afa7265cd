// The one lock-and-retry loop: how often it tries, how long it waits, and
// which errors end it at once.
#include "platform/db/lock_retry.h"
#include "platform/db/firebird.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(LockRetry, TriesWaitsAndGivesUp)
{
    const struct {
        const char* what;
        int attempts, waitMs;
        int conflicts; // attempts that meet a lock held elsewhere before one goes through
        bool done;
        int calls;
        std::vector<int> waits;
    } cases[] = {
        {"at once", 3, 500, 0, true, 1, {}},
        {"on the last try", 3, 500, 2, true, 3, {500, 500}},
        {"never", 3, 500, 5, false, 3, {500, 500}},
        {"no wait asked", 3, 0, 5, false, 3, {}},
        {"at least once", 0, 500, 5, false, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        std::vector<int> waits;
        const bool done = db::retryOnLockConflict(
            c.attempts, c.waitMs,
            [&] {
                if (++calls <= c.conflicts)
                    throw db::LockConflict(QStringLiteral("lock conflict on no wait transaction"));
            },
            [&](int ms) { waits.push_back(ms); });
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(waits, c.waits);
    }

    // Without a wait of its own it waits through the Sleeper seam.
    RecordingSleeper sleeper;
    Sleeper::install(&sleeper);
    EXPECT_FALSE(db::retryOnLockConflict(2, 250, [] { throw db::LockConflict(QStringLiteral("held")); }));
    Sleeper::install(nullptr);
    EXPECT_EQ(sleeper.waits, std::vector<int>({250}));

    // Any other error is no reason to try again.
    int calls = 0;
    EXPECT_THROW(db::retryOnLockConflict(3, 500, [&] { ++calls; throw db::DbError(QStringLiteral("broken")); }),
                 db::DbError);
    EXPECT_EQ(calls, 1);
}
