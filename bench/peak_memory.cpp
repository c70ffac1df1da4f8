// Runs a program with its standard output to /dev/null and prints its peak resident memory
// in KiB. A child forked from a small process: the kernel counts into a child's peak the
// memory of the process it was forked from until it runs the new program, so a benchmark
// that grew cannot measure the program it starts itself.
//   tabledoc_peak_memory PROGRAM [ARG...]
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDOUT_FILENO);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return 2;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
