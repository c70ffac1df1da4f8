// Running a built program as a user would, for the tests and the benchmarks: its arguments
// as bytes, its standard input given, its output and errors caught, a time limit, and the
// display variables taken away so that nothing can reach a desktop.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tabledoc::test {

struct ProcessResult
{
    int exitCode = -1;       ///< the exit status; -1 when the program did not exit by itself
    int signal = 0;          ///< the signal that ended it, if one did
    bool timedOut = false;   ///< it was still running at the time limit and was killed
    std::string out;         ///< what it wrote to standard output
    std::string err;         ///< what it wrote to standard error
    long maxResidentKiB = 0; ///< its peak resident memory
};

struct ProcessOptions
{
    std::string input;                    ///< its standard input
    std::vector<std::string> environment; ///< "NAME=value" added to the cleaned environment
    std::string workingFolder;            ///< empty: this process's
    /// Where standard output goes instead of being caught: a file opened for writing.
    std::string outputFile;
    std::chrono::seconds limit{60};
};

/// Runs program with args (args[0] is not the program's name; it is added). The
/// environment is this process's without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

} // namespace tabledoc::test
