// The command line: tabledoc document, update, check and export, --help and --version. It needs no
// display and never starts the window.
#pragma once

#include "Program.h"

#include <chrono>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::cli {

/// What the command line knows of where it runs.
struct Console
{
    bool errIsTerminal = false; ///< standard error is a terminal: progress may show
    unsigned width = 80;        ///< the terminal's columns
    int inFd = -1;              ///< standard input's descriptor when in is the process's own
    std::chrono::milliseconds progressDelay{500};
};

/// Whether the arguments are for the command line rather than the window: a subcommand
/// first, or an option (anything starting with "-" but "-" itself) before any "--".
bool isCommandLine(int argc, const char* const* argv);

/// Whether the window may start with these arguments (the command line's are not): when it
/// may not, says why on standard error and gives the exit status. A first argument that is
/// neither a command nor an existing file or folder is a mistyped command; without a display
/// (neither DISPLAY nor WAYLAND_DISPLAY, nor QT_QPA_PLATFORM naming a platform that needs
/// neither) the window cannot show. Checked before any part of Qt starts, which would abort.
std::optional<int> windowRefused(int argc, const char* const* argv);

/// The files to open in the window: the arguments after the program's name, the first "--"
/// taken away.
std::vector<std::string> windowFiles(int argc, const char* const* argv);

/// Runs the command line on the given streams and returns the exit status.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, std::istream& in,
        const Console& console = {});

/// Runs the command line on the process's own standard streams, as the program given.
int runProcess(int argc, const char* const* argv, const Program& running = WindowProgram);

/// The program's version, such as "1.1.0".
std::string_view version();

} // namespace tabledoc::cli
