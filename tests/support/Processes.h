// Running a piece of a test where it cannot harm the rest: in a child process without the
// superuser's rights, or on a thread watched by a timeout, so that a fault shows as a
// failure instead of a wrong pass or a hang.
#pragma once

#include <chrono>
#include <functional>

namespace tabledoc::test {

/// Runs body in a forked child, so that what it changes of the process (limits, signals)
/// stays there, and returns body's result as the child's exit status, or -1 when the child
/// did not exit normally. An exception from body makes the status 126.
int runInChild(const std::function<int()>& body);

/// Runs body in a forked child that has no superuser rights (it becomes "nobody", without
/// supplementary groups, when this process is the superuser; otherwise it keeps this user)
/// and returns body's result as the child's exit status, or -1 when the child did not exit
/// normally. Lets a test meet a permission denial even when the tests run as root. Files the
/// child uses must be reachable by "nobody".
int runUnprivileged(const std::function<int()>& body);

/// Runs body on a thread and waits at most timeout for it. When it takes longer, unblock is
/// called (it should make body return, for instance by opening the other end of a FIFO) and
/// false comes back once body has returned; a body that still does not return aborts the
/// program rather than hang it. An exception from body is rethrown here.
bool finishesWithin(std::chrono::milliseconds timeout, const std::function<void()>& body,
                    const std::function<void()>& unblock);

} // namespace tabledoc::test
