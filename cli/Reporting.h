// What the command line tells on standard error: errors as "tabledoc: PATH: reason", usage
// errors with the hint to --help, and the progress line of a long run on a terminal.
#pragma once

#include "Program.h"

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tabledoc::cli {

enum ExitStatus : int
{
    ExitDocumented = 0, ///< every table was documented
    ExitSomeFailed = 1, ///< one or more tables could not be; the others were written
    ExitTrouble = 2,    ///< a usage error, or an output that cannot be written
};

/// A progress line on a terminal: the count, the total and the current file, rewritten in
/// place. It shows only once a run has taken longer than the delay, and is redrawn at most
/// ten times a second.
class Progress
{
public:
    using Clock = std::chrono::steady_clock;

    Progress(std::ostream& err, unsigned width, std::chrono::milliseconds delay);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setTotal(std::size_t total) { m_total = total; }
    /// Starting on the count-th file of the total.
    void step(std::size_t count, std::string_view path);
    /// Takes the line away, so that a message can take its place.
    void clear();

private:
    std::ostream& m_err;
    unsigned m_width;
    std::chrono::milliseconds m_delay;
    Clock::time_point m_start;
    Clock::time_point m_drawn;
    std::size_t m_total = 0;
    bool m_shown = false;
};

class Reporter
{
public:
    explicit Reporter(std::ostream& err) : m_err(err) {}

    /// "tabledoc: PATH: reason".
    void error(std::string_view path, std::string_view reason);
    /// "tabledoc: text".
    void message(std::string_view text);
    /// "tabledoc: text" and the hint where help is, for arguments that cannot be understood.
    void usage(std::string_view text, std::string_view helpCommand);

    /// The progress line to take away before a message, or nothing.
    void setProgress(Progress* progress) { m_progress = progress; }

private:
    std::ostream& m_err;
    Progress* m_progress = nullptr;
};

} // namespace tabledoc::cli
