// Preloaded into a child test process (LD_PRELOAD): fstat() gives the files
// of the engine's lock folder (fb_*, quillmar.lock) a device of their own,
// as btrfs gives each subvolume one, while /proc/locks and /proc/<pid>/maps
// go on naming the file system's device. Only the test program's own calls
// see it (the clean-up's); the engine's libraries get the true answer.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool lockFolderFile(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strncmp(name, "fb", 2) == 0 || std::strcmp(name, "quillmar.lock") == 0;
}

// Whether `caller` lies in the program itself rather than a library.
bool fromTheProgram(void* caller)
{
    Dl_info program{}, info{};
    return ::dladdr(reinterpret_cast<void*>(::getauxval(AT_ENTRY)), &program) != 0 &&
           ::dladdr(caller, &info) != 0 && info.dli_fbase == program.dli_fbase;
}

void shift(void* caller, int fd, struct stat* st)
{
    if (fromTheProgram(caller) && lockFolderFile(fd))
        st->st_dev = makedev(0, 0x7b);
}

} // namespace

extern "C" int fstat(int fd, struct stat* st)
{
    using Fstat = int (*)(int, struct stat*);
    static const auto real = reinterpret_cast<Fstat>(::dlsym(RTLD_NEXT, "fstat"));
    const int r = real(fd, st);
    if (r == 0)
        shift(__builtin_return_address(0), fd, st);
    return r;
}

extern "C" int fstat64(int fd, struct stat64* st)
{
    using Fstat64 = int (*)(int, struct stat64*);
    static const auto real = reinterpret_cast<Fstat64>(::dlsym(RTLD_NEXT, "fstat64"));
    const int r = real(fd, st);
    if (r == 0)
        shift(__builtin_return_address(0), fd, reinterpret_cast<struct stat*>(st));
    return r;
}
