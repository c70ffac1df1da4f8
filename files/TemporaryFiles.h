// The temporary files of saves under way, kept where a signal handler can reach them: a
// program stopped by a signal removes them on its way out, so that no half-written file
// stays beside its target.
#pragma once

#include <string>
#include <sys/types.h>

namespace tabledoc::files {

/// Removes every temporary file a save is writing at this moment. Async-signal-safe: for a
/// handler of a signal that ends the process. The files stay registered.
void removeTemporaryFiles() noexcept;

namespace detail {

/// One temporary file, by its folder's descriptor and its name in that folder, registered
/// by create() for as long as the object lives or until forget(). The descriptor must stay
/// open as long. Registration never fails loudly: with every place taken the file is simply
/// not removed.
class TemporaryRecord
{
public:
    TemporaryRecord() = default;
    ~TemporaryRecord() { forget(); }
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;

    /// Creates the file name in the folder, exclusively (openat with flags, O_CREAT and
    /// O_EXCL), and registers it, with the signals of this thread held meanwhile: a signal
    /// falls either before the file exists or after its record does. Returns the descriptor,
    /// or -1 with errno set, and then nothing is registered.
    int create(int folderFd, const std::string& name, int flags, mode_t mode) noexcept;
    /// The name is no longer the temporary file's: removed, or put in the target's place.
    void forget() noexcept;

private:
    int m_slot = -1;
};

} // namespace detail

} // namespace tabledoc::files
