#pragma once
// Seams for the clock and waiting, so tests run without real time passing.
#include <QDateTime>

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

} // namespace qm
