#include "Signals.h"

#include "TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

constexpr int StopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// The terminal to restore: its settings are written before the descriptor is set, and the
// descriptor is taken away before they are written again.
std::atomic<int> terminalFd{-1};
termios terminalSettings{};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");

extern "C" void stopOnSignal(int signal)
{
    const int fd = terminalFd.exchange(-1);
    if (fd >= 0) {
        // Input typed but not yet read may be a password: it must not reach the shell.
        ::tcflush(fd, TCIFLUSH);
        ::tcsetattr(fd, TCSANOW, &terminalSettings);
    }
    files::removeTemporaryFiles();

    // Now the end the signal asks for, as if it had not been handled.
    struct sigaction defaults
    {
    };
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

void handleStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : StopSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : StopSignals) {
        struct sigaction before
        {
        };
        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminalRestore::TerminalRestore(int fd, const termios& settings) noexcept
{
    terminalFd.store(-1);
    terminalSettings = settings;
    terminalFd.store(fd);
}

TerminalRestore::~TerminalRestore()
{
    terminalFd.store(-1);
}

} // namespace tabledoc::cli
