#pragma once
// Moved to the platform, which the maintenance program shares.
#include "platform/text/program_version.h"
