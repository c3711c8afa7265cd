#pragma once
#include "platform/db/firebird.h"

namespace qm {

// The users attached to the office database, this attachment included:
// the user attachments (system ones such as the garbage collector are not
// counted) other than this one, plus one. Read in a transaction of its own,
// so the monitoring snapshot is current.
int attachedUserCount(const db::ConnectionPtr& conn);

} // namespace qm
