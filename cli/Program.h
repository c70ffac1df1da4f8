// Which program runs the commands: tabledoc, which has the window as well, or tabledoc-cli,
// which has only the commands and links no graphical library. Its name starts every message
// and every usage line.
#pragma once

#include <string_view>

namespace tabledoc::cli {

struct Program
{
    std::string_view name;
    bool hasWindow;
};

inline constexpr Program WindowProgram{"tabledoc", true};
inline constexpr Program CommandsProgram{"tabledoc-cli", false};

/// The program running: WindowProgram until setProgram says otherwise.
const Program& program();

/// Says which program runs, once at start, before anything is reported.
void setProgram(const Program& which);

/// The program's name, as messages give it: "tabledoc" or "tabledoc-cli".
inline std::string_view programName()
{
    return program().name;
}

} // namespace tabledoc::cli
