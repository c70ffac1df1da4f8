// The temporary files of saves under way, kept where a signal handler can reach them: a
// program stopped by a signal removes them on its way out, so that no half-written file
// stays beside its target.
#pragma once

#include <string_view>

namespace tabledoc::files {

/// Removes every temporary file a save is writing at this moment. Async-signal-safe: for a
/// handler of a signal that ends the process. The files stay registered.
void removeTemporaryFiles() noexcept;

namespace detail {

/// One temporary file, by its folder's descriptor and its name in that folder, registered
/// from record() for as long as the object lives or until forget(). The descriptor must stay
/// open as long. Registration never fails loudly: with every place taken the file is simply
/// not removed.
class TemporaryRecord
{
public:
    TemporaryRecord() = default;
    ~TemporaryRecord() { forget(); }
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;

    void record(int folderFd, std::string_view name) noexcept;
    /// The name is no longer the temporary file's: removed, or put in the target's place.
    void forget() noexcept;

private:
    int m_slot = -1;
};

} // namespace detail

} // namespace tabledoc::files
