// tabledoc-cli: the commands alone, for servers and CI jobs. It links no Qt and no graphical
// library, and has no window to start: without a command it says how it is used.
#include "CommandLine.h"

int main(int argc, char* argv[])
{
    return tabledoc::cli::runProcess(argc, argv, tabledoc::cli::CommandsProgram);
}
