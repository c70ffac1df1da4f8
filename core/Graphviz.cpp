/*
 * Feeds a file of graphs to one run of the dot program and hands each SVG it writes to a callback.
 * The child reads and writes plain files instead of pipes, so neither side can block on a full
 * pipe while the parent only waits for the exit. Once the child has ended, its output is cut at
 * each closing svg tag and matched to its graph by the number in the title comment. A failure
 * comes back as false with the reason in why, using the first line of standard error where there
 * is one.
 */
#include "Graphviz.h"

#include "FileStatus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it is passed on so that the child runs in the same
// environment.
extern char** environ;

namespace tabledoc::core {

namespace {

// The first line dot wrote on its standard error, for the reason of a failure.
std::string firstLine(std::FILE* file)
{
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so
    // reading must go back to the start.
    std::rewind(file);
    char line[512] = {};
    if (std::fgets(line, sizeof line, file) == nullptr)
        return {};
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The graph number dot names an SVG by: its "<!-- Title: gN" comment.
std::optional<std::size_t> graphNumber(std::string_view svg)
{
    const std::size_t at = svg.find("<!-- Title: g");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t number = 0;
    // 13 is the length of the searched text up to and including the g, so for "<!-- Title: g12
    // -->" pos lands on the 1 and the loop gives 12.
    std::size_t pos = at + 13;
    if (pos >= svg.size() || svg[pos] < '0' || svg[pos] > '9')
        return std::nullopt;
    for (; pos < svg.size() && svg[pos] >= '0' && svg[pos] <= '9'; ++pos)
        number = number * 10 + static_cast<std::size_t>(svg[pos] - '0');
    return number;
}

// Closes its file on every way out of render; a file from tmpfile is deleted by that close.
struct Closer
{
    std::FILE* file;
    ~Closer()
    {
        if (file)
            std::fclose(file);
    }
};

} // namespace

// On false, SVGs found before the failure may already have gone to onSvg, so the caller must not
// take them for a full set. The graphs file stays open and remains the caller's.
bool GraphvizRenderer::render(std::FILE* graphs, std::size_t count,
                              const std::function<void(std::size_t, std::string_view)>& onSvg,
                              std::string& why)
{
    const Closer out{std::tmpfile()};
    const Closer err{std::tmpfile()};
    if (!out.file || !err.file) {
        why = "no temporary file could be made for Graphviz's output";
        return false;
    }
    // The child reads the descriptor, not this stream: buffered text must be written out first and
    // the shared offset put back to the start, or dot would miss graphs.
    std::fflush(graphs);
    std::rewind(graphs);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(graphs), 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(out.file), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err.file), 2);
    // argv needs writable strings, so local copies are made that outlive the spawn call.
    std::string program = m_program;
    std::string format = "-Tsvg";
    char* argv[] = {program.data(), format.data(), nullptr};
    pid_t pid = 0;
    const int spawned =
        m_program.find('/') == std::string::npos
            ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ)
            : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number themselves, so errno is not consulted.
    if (spawned != 0) {
        why = spawned == ENOENT
                  ? "Graphviz's " + m_program +
                        " program was not found; installing Graphviz (the Debian package "
                        "graphviz) draws them"
                  : "Graphviz's " + m_program + " program could not be run (" +
                        system::errnoText(spawned) + ")";
        return false;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    while (true) {
        // WNOHANG keeps the wait from blocking, so the deadline can be checked about every 5
        // milliseconds. An interrupted call simply goes round again.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            why = "Graphviz's " + m_program + " program could not be waited for";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            why = "Graphviz took longer than " + std::to_string(TimeoutSeconds) +
                  " seconds and was stopped";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What it wrote is read back one SVG at a time, each handed on where its graph stands.
    std::rewind(out.file);
    // Holds what is not yet handed on, so a closing tag split between two chunks is found once the
    // next chunk is appended.
    std::string buffer;
    char chunk[65536];
    std::size_t handed = 0;
    bool complete = true;
    while (true) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, out.file);
        buffer.append(chunk, got);
        for (std::size_t end = buffer.find("</svg>"); end != std::string::npos;
             end = buffer.find("</svg>")) {
            const std::string_view svg = std::string_view(buffer).substr(0, end + 6);
            const std::optional<std::size_t> number = graphNumber(svg);
            // Numbers must rise and stay below count: after graph 4, handed is 5, so a second 4 is
            // refused and marks the run incomplete.
            if (number && *number < count && *number >= handed) {
                onSvg(*number, svg);
                handed = *number + 1;
            } else {
                complete = false;
            }
            // The view given to onSvg points into buffer and is no longer valid after this erase.
            buffer.erase(0, end + 6);
        }
        if (got == 0)
            break;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || handed != count || !complete) {
        const std::string said = firstLine(err.file);
        why = "Graphviz's " + m_program + " program failed" + (said.empty() ? "" : ": " + said);
        return false;
    }
    return true;
}

} // namespace tabledoc::core
