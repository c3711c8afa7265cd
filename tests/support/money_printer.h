#pragma once
// Lets a failed comparison of two amounts show them in cents rather than as
// bytes, and of two decisions their kind and text.
#include "engine/decision.h"
#include "engine/money.h"

#include <ostream>

namespace qm {

inline void PrintTo(const Money& m, std::ostream* os) { *os << m.inCents() << " cents"; }
inline void PrintTo(const Decision& d, std::ostream* os)
{
    *os << "kind " << static_cast<int>(d.kind) << " \"" << d.text.toStdString() << '"';
}

} // namespace qm
