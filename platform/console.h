#pragma once
// Console and debug output of the process: the runner's consoles end here.
#include <string_view>

namespace platform {

// Whole messages to standard output and standard error, flushed at once so
// that lines from several threads never interleave mid-message.
void Console_Write(std::string_view text);
void Console_WriteError(std::string_view text);

// Stand-in for the debugger output channel: standard error, prefixed so that
// it can be told apart from the game's own error output.
void Console_DebugOutput(std::string_view text);

}  // namespace platform
