#include "Program.h"

namespace tabledoc::cli {

namespace {

Program running = WindowProgram;

} // namespace

const Program& program()
{
    return running;
}

void setProgram(const Program& which)
{
    running = which;
}

} // namespace tabledoc::cli
