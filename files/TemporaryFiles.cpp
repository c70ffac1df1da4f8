#include "TemporaryFiles.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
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

void TemporaryRecord::record(int folderFd, std::string_view name) noexcept
{
    forget();
    if (folderFd < 0 || name.empty() || name.size() > NAME_MAX)
        return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Busy, std::memory_order_acquire))
            continue;
        slots[i].folderFd = folderFd;
        std::memcpy(slots[i].name, name.data(), name.size());
        slots[i].name[name.size()] = '\0';
        slots[i].state.store(Armed, std::memory_order_release);
        m_slot = static_cast<int>(i);
        return;
    }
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
