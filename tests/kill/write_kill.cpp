// Preloaded into a child test process (LD_PRELOAD): ends the process, as a
// kill would, just before a chosen write of a database page; and, when
// QUILLMAR_TEST_FILE_CALLS names a file, writes there a line for every flush,
// rename and removal of a file ("fsync <path>", "rename <from> <to>",
// "unlink <path>"), so a test can tell the order a swap made them in. The engine
// writes its pages with pwrite64, called through the C library, so this
// definition comes before the library's own. Nothing is counted until the
// child arms it (quillmar_write_kill_arm, found with dlsym), so the kill
// falls inside the step the test is about; only writes to a database file
// (".fdb") count, not the engine's temporary files.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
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

// The file an open descriptor stands for; empty when it cannot be told.
ssize_t pathOf(int fd, char* path, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, size - 1);
    path[n < 0 ? 0 : n] = 0;
    return n;
}

bool databaseFile(int fd)
{
    char path[4096];
    const ssize_t n = pathOf(fd, path, sizeof path);
    if (n < 4)
        return false;
    return ::strcasecmp(path + n - 4, ".fdb") == 0;
}

void traceCall(const char* what, const char* first, const char* second = nullptr)
{
    const char* out = ::getenv("QUILLMAR_TEST_FILE_CALLS");
    if (!out || !*out)
        return;
    char line[8400];
    const int n = second ? std::snprintf(line, sizeof line, "%s %s %s\n", what, first, second)
                         : std::snprintf(line, sizeof line, "%s %s\n", what, first);
    const int fd = ::open(out, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::write(fd, line, static_cast<size_t>(n < 0 ? 0 : n)) < 0) {
    }
    ::close(fd);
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

__attribute__((visibility("default"))) int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    char path[4096];
    pathOf(fd, path, sizeof path);
    traceCall("fsync", path);
    return real(fd);
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int done = real(from, to);
    if (done == 0)
        traceCall("rename", from, to);
    return done;
}

__attribute__((visibility("default"))) int unlink(const char* path)
{
    static const auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unlink"));
    const int done = real(path);
    if (done == 0)
        traceCall("unlink", path);
    return done;
}

} // extern "C"
