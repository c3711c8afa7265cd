#pragma once
// The clock and the sleeper of tests: time stands still and waits are only recorded.
#include "platform/seams/seams.h"

#include <functional>
#include <vector>

namespace qm {

// A clock that stands still until told otherwise.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t) : m_t(std::move(t)) {}
    QDateTime now() const override { return m_t; }
    void set(const QDateTime& t) { m_t = t; }

private:
    QDateTime m_t;
};

// A sleeper that records the waits and runs a hook instead of sleeping.
class RecordingSleeper : public Sleeper {
public:
    void sleep(int ms) override
    {
        waits.push_back(ms);
        if (hook)
            hook(ms);
    }
    std::vector<int> waits;
    std::function<void(int)> hook;
};

} // namespace qm
