#pragma once
// NextClientNumber: the next client number from the CONTROL counter
// LASTCLIENTNO, taken under the CONTROL row lock.
#include <QString>

namespace qm {

// With `ownTransaction` the counter is taken in a transaction of its own:
// up to 3 attempts 500 ms apart (the Sleeper seam), each in a fresh
// transaction, then LASTCLIENTNO + 1 is written and committed at once.
// Without it the counter is taken in the data module's explicit transaction
// (dm->dbtr_QuillMar), which the caller commits; that transaction is not
// restarted between attempts, so its earlier work is kept.
//
// Returns the new number as plain decimal text and sets
// globals::NewClientNumber to it right-aligned in 10 characters ("%10s").
// When the row cannot be locked: "Failed to create a new client, try again
// in a few seconds!" (error box) and an empty text; any other database error
// is reported with its own text, also returning an empty text.
QString NextClientNumber(bool ownTransaction);

} // namespace qm
