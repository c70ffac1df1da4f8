// Preloaded into the built program by the tests: the first time the program creates a hidden
// file exclusively (a save's temporary file), the signal numbered in TABLEDOC_SIGNAL_ON_CREATE
// is raised the moment the call returns, the one place a signal from outside falls only by
// chance.
#undef _FORTIFY_SOURCE
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

bool raised = false;

bool isHidden(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return (slash != nullptr ? slash[1] : path[0]) == '.';
}

} // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    static const auto next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
    const int fd = next(folder, path, flags, mode);
    const char* number = std::getenv("TABLEDOC_SIGNAL_ON_CREATE");
    if (fd >= 0 && !raised && number != nullptr && (flags & O_CREAT) != 0 &&
        (flags & O_EXCL) != 0 && isHidden(path)) {
        raised = true;
        std::raise(std::atoi(number));
    }
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
    __attribute__((alias("openat")));
