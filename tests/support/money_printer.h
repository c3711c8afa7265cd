#pragma once
// Lets a failed comparison of two amounts show them in cents rather than as bytes.
#include "engine/money.h"

#include <ostream>

namespace qm {

inline void PrintTo(const Money& m, std::ostream* os) { *os << m.inCents() << " cents"; }

} // namespace qm
