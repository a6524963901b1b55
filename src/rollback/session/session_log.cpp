// The session log and assertions.
#include "rollback/session/session_log.h"

#include <strings.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"
#include "platform/debugger.h"
#include "platform/message_box.h"

namespace {

int64_t ClockMilliseconds() {
  return platform::Clock_Microseconds() / 1000;
}

SessionLogClock g_clock = ClockMilliseconds;

struct LogState {
  bool read = false;
  bool enabled = false;
  bool toFile = false;
  bool started = false;
  int64_t start = 0;
  std::FILE* file = nullptr;
};
LogState g_log;
std::mutex g_logInit;

void ReadSwitches() {
  std::lock_guard<std::mutex> lock(g_logInit);
  if (g_log.read) return;
  g_log.enabled = Rollback_EnvSwitch("ggpo_log");
  g_log.toFile = g_log.enabled && Rollback_EnvSwitch("ggpo_log_file");
  g_log.read = true;
}

// The file when one is wanted and can be opened; a failed open is tried
// again at the next line.
std::FILE* Output() {
  if (g_log.toFile && !g_log.file) {
    g_log.file = std::fopen(Rollback_LogFileName(static_cast<int32_t>(getpid())).c_str(), "w");
  }
  return g_log.file ? g_log.file : stdout;
}

}  // namespace

bool Rollback_EnvSwitch(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return false;
  char text[1024];
  std::snprintf(text, sizeof text, "%s", value);
  return std::strtol(text, nullptr, 10) != 0 || strcasecmp(text, "true") == 0;
}

std::string Rollback_LogPrefix(int64_t elapsedMs) {
  char text[48];
  std::snprintf(text, sizeof text, "%d.%03d : ", static_cast<int>(elapsedMs / 1000),
                static_cast<int>(elapsedMs % 1000));
  return text;
}

std::string Rollback_LogFileName(int32_t pid) {
  char name[128];
  std::snprintf(name, sizeof name, "log-%d.log", pid);
  return name;
}

SessionLogClock& SessionLog_Clock() {
  return g_clock;
}

void SessionLog_Restart() {
  std::lock_guard<std::mutex> lock(g_logInit);
  if (g_log.file) std::fclose(g_log.file);
  g_log = LogState{};
}

void Rollback_Log(const char* format, ...) {
  if (!g_log.read) ReadSwitches();
  if (!g_log.enabled) return;
  const int64_t now = g_clock();
  if (!g_log.started) {
    g_log.started = true;
    g_log.start = now;
  }
  std::FILE* out = Output();
  std::fputs(Rollback_LogPrefix(now - g_log.start).c_str(), out);
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fflush(out);
}

void Rollback_Assert(const char* expression, const char* file, int32_t line) {
  char text[1024];
  std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line,
                static_cast<int>(getpid()));
  Rollback_Log("%s\n\n\n\n", text);
  platform::MessageBox_Show("GGPO Assertion Failed", text, {"OK"}, 0, platform::MessageBoxIcon::Warning);
  std::fflush(nullptr);
  std::_Exit(1);
}

bool Rollback_DebuggerAttached() {
  return platform::Debugger_Attached();
}

void Rollback_BreakIfDebugged() {
  if (Rollback_DebuggerAttached()) std::raise(SIGTRAP);
}
