// What the command line and the window do when a signal stops them: the temporary files of
// saves under way removed, the terminal given back the settings it had, and then the end the
// signal asks for, so that a shell sees the usual status (128 + the signal's number).
#pragma once

#include <termios.h>

namespace tabledoc::cli {

/// Handles SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE for the rest of the run. A signal
/// that was ignored when the program started stays ignored.
void handleStopSignals();

/// Settings the terminal at fd gets back if a signal stops the program while the object
/// lives; one terminal at a time.
class TerminalRestore
{
public:
    TerminalRestore(int fd, const termios& settings) noexcept;
    ~TerminalRestore();
    TerminalRestore(const TerminalRestore&) = delete;
    TerminalRestore& operator=(const TerminalRestore&) = delete;
};

} // namespace tabledoc::cli
