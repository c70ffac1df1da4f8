// The one exception of the file library.
#pragma once

#include <stdexcept>

namespace tabledoc::files {

/// A file that could not be read or written. what() is the message for the user: it names
/// the file as it was given and, where known, says why in plain words.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tabledoc::files
