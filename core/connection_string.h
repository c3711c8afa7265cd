#pragma once
// Moved to the platform, which the maintenance program shares.
#include "platform/db/connection_string.h"
