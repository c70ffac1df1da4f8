/*
 * Runs a callable in a forked child, optionally without root rights, or on a watched thread, and
 * brings its outcome back as an exit status or a bool. runUnprivileged is runInChild with a step
 * in front.
 */
#include "Processes.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tabledoc::test {

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

} // namespace

int runInChild(const std::function<int()>& body)
{
    // Text still buffered here would be copied by fork and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int result = 126;
        try {
            result = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        // No destructors or exit handlers of the parent's objects in the child.
        ::_exit(result);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int runUnprivileged(const std::function<int()>& body)
{
    return runInChild([&body] {
        // The user goes last, since after setuid the process may no longer change its groups. A
        // failed step gives 125, and body is not run.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0))
            return 125;
        return body();
    });
}

bool finishesWithin(std::chrono::milliseconds timeout, const std::function<void()>& body,
                    const std::function<void()>& unblock)
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    bool inTime = done.wait_for(timeout) == std::future_status::ready;
    if (!inTime) {
        unblock();
        // A thread cannot be killed from here, and joining a hanging one would never return.
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            std::fputs("finishesWithin: the body hangs even after it was unblocked\n", stderr);
            std::abort();
        }
    }
    // Joined before get() can rethrow, as destroying a joinable thread ends the program.
    worker.join();
    done.get();
    return inTime;
}

} // namespace tabledoc::test
