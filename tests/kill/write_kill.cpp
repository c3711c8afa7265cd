// Preloaded into a child test process (LD_PRELOAD): ends the process, as a
// kill would, just before a chosen write of a database page. The engine
// writes its pages with pwrite64, called through the C library, so this
// definition comes before the library's own. Nothing is counted until the
// child arms it (quillmar_write_kill_arm, found with dlsym), so the kill
// falls inside the step the test is about; only writes to a database file
// (".fdb") count, not the engine's temporary files.
#include <dlfcn.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<long> g_allowed{-1}; // writes still let through; -1 while not armed
std::atomic<long> g_count{0};    // writes made since arming

using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);

bool databaseFile(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n < 4)
        return false;
    path[n] = 0;
    return ::strcasecmp(path + n - 4, ".fdb") == 0;
}

} // namespace

extern "C" {

// Lets `writes` more writes through, then ends the process (status 76) at
// the next one; a negative number only counts.
__attribute__((visibility("default"))) void quillmar_write_kill_arm(long writes)
{
    g_count = 0;
    g_allowed = writes < 0 ? -2 : writes;
}

// The writes made since arming.
__attribute__((visibility("default"))) long quillmar_write_kill_count() { return g_count; }

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite64"));
    const long allowed = g_allowed.load();
    if (allowed != -1 && databaseFile(fd)) {
        ++g_count;
        if (allowed >= 0 && g_allowed.fetch_sub(1) == 0)
            ::_exit(76);
    }
    return real(fd, data, size, offset);
}

} // extern "C"
