/*
 * Returns the one FileWindowHost, made on first use and shared program-wide.
 */
#include "files/file_window_host.h"

namespace qm::trust {

FileWindowHost& FileWindowHost::instance()
{
    static FileWindowHost host;
    return host;
}

} // namespace qm::trust
