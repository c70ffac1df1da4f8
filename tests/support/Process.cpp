/*
 * Starts a program with posix_spawn, feeds its standard input and collects its output and errors
 * over pipes until both streams end or the time limit passes. One poll loop serves all three
 * pipes, since handling them in turn could leave both processes waiting on a full pipe. The child
 * is then reaped, and its exit status or signal and its peak memory go into the result. SIGPIPE
 * stays ignored in this process after the call.
 */
#include "Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tabledoc::test {

namespace {

class Pipe
{
public:
    Pipe()
    {
        // Close-on-exec keeps the child from holding spare ends; with a copy of its own input's
        // write end it would never see end of input. The dup2 copies made for the child lose the
        // flag and stay open.
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read() const { return m_fds[0]; }
    int write() const { return m_fds[1]; }
    // Setting -1 makes a second call do nothing and lets poll skip the entry.
    void closeRead()
    {
        if (m_fds[0] >= 0)
            ::close(m_fds[0]);
        m_fds[0] = -1;
    }
    void closeWrite()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

private:
    int m_fds[2] = {-1, -1};
};

bool isDisplayVariable(const char* entry)
{
    // The = is part of the match, so longer names that merely start alike are kept.
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options)
{
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // Pointers are taken once the strings are all in place, because growth of the vector could
    // move them.
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!isDisplayVariable(*entry))
            envStrings.emplace_back(*entry);
    // Added after the filter, so a caller can still pass a display variable of its own.
    envStrings.insert(envStrings.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // A program that stops reading its input must not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so the child is given the default action for
    // SIGPIPE back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read(), STDIN_FILENO);
    if (options.outputFile.empty())
        posix_spawn_file_actions_adddup2(&actions, out.write(), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, err.write(), STDERR_FILENO);
    // File actions run in order: a relative outputFile is opened before this change of folder.
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not used here.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    in.closeRead();
    // While this process held a write end, reading would never reach the end. With outputFile set,
    // the out pipe ends at once.
    out.closeWrite();
    err.closeWrite();

    ProcessResult result;
    std::size_t written = 0;
    // Closing gives the child an immediate end of input. Otherwise writes are non-blocking, so a
    // big input goes in as far as it fits and the loop returns to reading the output.
    if (options.input.empty())
        in.closeWrite();
    else
        ::fcntl(in.write(), F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + options.limit;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {
            {out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}, {in.write(), POLLOUT, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        if (::poll(fds, in.write() >= 0 ? 3 : 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP may come with data still in the pipe, so reading goes on until read returns
            // 0.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                if (i == 0) {
                    outOpen = false;
                    out.closeRead();
                } else {
                    errOpen = false;
                    err.closeRead();
                }
            }
        }
        if (in.write() >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put =
                ::write(in.write(), options.input.data() + written, options.input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            // A child that stopped reading makes the write fail; the rest of the input is dropped,
            // and this is no error.
            if (put < 0 || written == options.input.size())
                in.closeWrite();
        }
        if (!outOpen && !errOpen)
            break;
    }
    in.closeWrite();
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.maxResidentKiB = usage.ru_maxrss;
    return result;
}

} // namespace tabledoc::test
