#pragma once
// A new client's number taken in the data module's transactions, for the
// windows (see allocateClientNumber in engine/file_numbering.h).
#include <QString>

namespace qm {

// With `ownTransaction` in a fresh transaction committed here, else in the
// data module's explicit transaction. Keeps the padded number in
// globals::NewClientNumber; empty when none could be taken (already reported).
QString NextClientNumber(bool ownTransaction);

} // namespace qm
