#pragma once
// What an engine call works with, handed over by the window that makes it
// instead of being read from the program's shared state: the office
// database, the logged-on user, the open file and the clock.
#include "platform/db/firebird.h"
#include "platform/seams/seams.h"

namespace qm {

struct Session {
    db::ConnectionPtr connection;
    QString user;     // the logged-on user's name
    QString openFile; // the file number of the window that calls, padded; empty for none
    const Clock* clock = &Clock::instance();

    QDateTime now() const { return clock->now(); }
};

} // namespace qm
