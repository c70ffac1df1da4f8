/*
 * Puts messages and a redrawn progress line on one error stream without mixing them. Each message
 * goes through Reporter::message, which clears the progress line it was given before writing; a
 * later step may draw it again. m_shown records whether a line stands, so clear() writes nothing
 * when none does.
 */
#include "Reporting.h"

#include "Options.h"

namespace tabledoc::cli {

namespace {

// At most columns characters of UTF-8 text, cut at a character's start.
std::string_view leading(std::string_view text, std::size_t columns)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes, 10xxxxxx, are not counted: é is C3 A9 and counts once, at C3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (count++ == columns)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

Progress::Progress(std::ostream& err, unsigned width, std::chrono::milliseconds delay)
    : m_err(err), m_width(width < 20 ? 20 : width), m_delay(delay), m_start(Clock::now())
{
}

void Progress::step(std::size_t count, std::string_view path)
{
    const Clock::time_point now = Clock::now();
    if (now - m_start < m_delay)
        return;
    if (m_shown && now - m_drawn < std::chrono::milliseconds(100))
        return;
    m_drawn = now;
    // The \r takes no column, hence size() - 1 below: at width 80, "12/340 " takes 7 columns and
    // leaves 72 for the path.
    std::string line = "\r" + std::to_string(count) + "/" + std::to_string(m_total) + " ";
    // The last column stays free: a terminal that wraps there would break the line in two.
    const std::size_t room = m_width - 1 > line.size() - 1 ? m_width - 1 - (line.size() - 1) : 0;
    line += leading(shownOnTerminal(path), room);
    // Erases what a longer line before this one left to the right.
    line += "\x1b[K";
    m_err << line << std::flush;
    m_shown = true;
}

void Progress::clear()
{
    if (!m_shown)
        return;
    m_err << "\r\x1b[K" << std::flush;
    m_shown = false;
}

void Reporter::error(std::string_view path, std::string_view reason)
{
    message(shownOnTerminal(path) + ": " + shownOnTerminal(reason));
}

void Reporter::message(std::string_view text)
{
    if (m_progress)
        m_progress->clear();
    m_err << programName() << ": " << text << '\n' << std::flush;
}

void Reporter::usage(std::string_view text, std::string_view helpCommand)
{
    message(text);
    m_err << "Try '" << helpCommand << " --help' for more information.\n" << std::flush;
}

} // namespace tabledoc::cli
