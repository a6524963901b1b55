#pragma once
// The session library's own diagnostic log and fatal assertions. The log is
// off unless the environment switches it on ("ggpo_log", and "ggpo_log_file"
// for a file named after the process id), so a shipped game prints nothing.
#include <cstdint>
#include <string>

// True when the variable exists and reads as a non-zero decimal integer or,
// ignoring case, as "true".
bool Rollback_EnvSwitch(const char* name);
// printf-style; each line starts with "seconds.milliseconds : " since the
// first logged line.
void Rollback_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs and shows the failure, then ends the process with exit code 1.
[[noreturn]] void Rollback_Assert(const char* expression, const char* file, int32_t line);
#define ROLLBACK_ASSERT(expression, file, line)                  \
  do {                                                           \
    if (!(expression)) Rollback_Assert(#expression, file, line); \
  } while (0)

// Pieces the tests drive: the prefix of a line logged `elapsedMs` after the
// first, the file name for a process id, the clock (milliseconds), and a
// fresh start of the once-per-process switches.
std::string Rollback_LogPrefix(int64_t elapsedMs);
std::string Rollback_LogFileName(int32_t pid);
using SessionLogClock = int64_t (*)();
SessionLogClock& SessionLog_Clock();
void SessionLog_Restart();

// True when a debugger traces this process.
bool Rollback_DebuggerAttached();
// Stops in an attached debugger; without one it does nothing, so that a
// desync report does not end the game.
void Rollback_BreakIfDebugged();
