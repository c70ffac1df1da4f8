#include "TemporaryFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tabledoc::files {

namespace {

// A handler may read a place only while it is Armed; a place is filled or emptied while it
// is Busy, so that a handler never sees half a name.
enum SlotState : int
{
    Free,
    Busy,
    Armed,
};

struct Slot
{
    std::atomic<int> state{Free};
    int folderFd = -1;
    char name[NAME_MAX + 1] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free atomic");

// More than any run writes at once: the command line writes two, the window one.
std::array<Slot, 32> slots;

} // namespace

void removeTemporaryFiles() noexcept
{
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == Armed)
            ::unlinkat(slot.folderFd, slot.name, 0);
}

namespace detail {

namespace {

// Every signal that can be held stays pending while the object lives, then is delivered.
class SignalsHeld
{
public:
    SignalsHeld() noexcept
    {
        sigset_t all;
        sigfillset(&all);
        m_held = ::pthread_sigmask(SIG_BLOCK, &all, &m_before) == 0;
    }
    ~SignalsHeld()
    {
        if (m_held)
            ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before{};
    bool m_held = false;
};

} // namespace

int TemporaryRecord::create(int folderFd, const std::string& name, int flags, mode_t mode) noexcept
{
    forget();
    // A handler that ran between the file's creation and its record would not find it.
    const SignalsHeld held;
    const int fd = ::openat(folderFd, name.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd < 0 || name.empty() || name.size() > NAME_MAX)
        return fd;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Busy, std::memory_order_acquire))
            continue;
        slots[i].folderFd = folderFd;
        std::memcpy(slots[i].name, name.data(), name.size());
        slots[i].name[name.size()] = '\0';
        slots[i].state.store(Armed, std::memory_order_release);
        m_slot = static_cast<int>(i);
        break;
    }
    return fd;
}

void TemporaryRecord::forget() noexcept
{
    if (m_slot < 0)
        return;
    // The name stays until the place is taken again: a handler running now still reads a
    // whole one.
    slots[static_cast<std::size_t>(m_slot)].state.store(Free, std::memory_order_release);
    m_slot = -1;
}

} // namespace detail

} // namespace tabledoc::files
