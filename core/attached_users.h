#pragma once
// Moved to the platform, which the maintenance program shares.
#include "platform/db/attached_users.h"
