#pragma once
// Seams for the clock and waiting, so tests run without real time passing.
#include <QDateTime>

#include <functional>

namespace qm {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    // The process-wide clock; tests may install their own (nullptr restores the real one).
    static Clock& instance();
    static void install(Clock* c);
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(int ms);
    static Sleeper& instance();
    static void install(Sleeper* s);
};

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
