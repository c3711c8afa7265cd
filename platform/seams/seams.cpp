/*
 * Holds the process-wide clock and sleeper. instance() returns the installed object when one is
 * set, else a built-in one that reads the wall clock or blocks the thread.
 */
#include "platform/seams/seams.h"

#include <QThread>

namespace qm {

namespace {
Clock g_realClock;
// Not owned: install() only stores the pointer, so an installed object must outlive every call
// through instance().
Clock* g_clock = nullptr;
Sleeper g_realSleeper;
Sleeper* g_sleeper = nullptr;
} // namespace

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }
Clock& Clock::instance() { return g_clock ? *g_clock : g_realClock; }
void Clock::install(Clock* c) { g_clock = c; }

void Sleeper::sleep(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }
Sleeper& Sleeper::instance() { return g_sleeper ? *g_sleeper : g_realSleeper; }
void Sleeper::install(Sleeper* s) { g_sleeper = s; }

} // namespace qm
