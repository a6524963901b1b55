// The engine's consoles.
#include "core/errors/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory/runtime_memory.h"
#include "core/values/counted_string.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "platform/console.h"
#include "platform/message_box.h"

namespace {

constexpr size_t kConsoleMessageBytes = 4096;
constexpr size_t kPrintfBytes = 1024;
constexpr int32_t kErrStreamStart = 102400;
constexpr size_t kErrStreamScratch = 16384;

struct ConsoleSettings {
  char* outputFile = nullptr;
  char* debugOutputFile = nullptr;
  bool lineEndMode = false;
  bool debugStringOutput = false;
  bool startupWrites = false;
  ConsoleTextSink outputCallback = nullptr;
};
constinit ConsoleSettings g_settings;

constinit TConsole g_debugConsole(true);
constinit TConsole g_outputConsole(false);
constinit DummyConsole g_startupDummy;

char* g_messageBoxCaption = nullptr;

void SetPath(char** slot, const char* path) {
  String_Free(*slot);
  *slot = (path && *path) ? String_Dup(path) : nullptr;
}

std::string FormatWhole(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

void AppendToFile(const char* path, const char* text) {
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a+")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

std::string JoinLineEnds(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
      out += '\n';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

constinit tagIConsole* DebugConsole = &g_debugConsole;
constinit tagIConsole* OutputConsole = &g_outputConsole;
constinit tagIConsole* StartupConsole = &g_startupDummy;

void Console_SetOutputFile(const char* path) {
  SetPath(&g_settings.outputFile, path);
}
void Console_SetDebugOutputFile(const char* path) {
  SetPath(&g_settings.debugOutputFile, path);
}
void Console_SetLineEndMode(bool on) {
  g_settings.lineEndMode = on;
}
void Console_SetDebugStringOutput(bool on) {
  g_settings.debugStringOutput = on;
}
void Console_SetOutputCallback(ConsoleTextSink sink) {
  g_settings.outputCallback = sink;
}
ConsoleTextSink Console_OutputCallback() {
  return g_settings.outputCallback;
}

void Console_EnableStartupOutput(bool on) {
  static TConsole startupWriter(true);
  StartupConsole = on ? static_cast<tagIConsole*>(&startupWriter) : &g_startupDummy;
}

// Standard output gets the whole text at once; every other sink gets it cut
// at 4096 bytes. In line-end mode standard output gets it last, with its
// line ends made "\n".
void TConsole::Output(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  std::string whole = FormatWhole(format, args);
  va_end(args);
  if (!g_settings.lineEndMode) platform::Console_Write(whole);
  if (whole.size() >= kConsoleMessageBytes) whole.resize(kConsoleMessageBytes - 1);
  Write(whole.c_str());
}

void TConsole::Write(const char* text) {
  if (auto capture = VM_DebugHooks().consoleText) capture(text);
  if (g_settings.outputCallback) g_settings.outputCallback(text);
  if (g_settings.debugStringOutput) platform::Console_DebugOutput(text);
  AppendToFile(debug_ ? g_settings.debugOutputFile : g_settings.outputFile, text);
  if (g_settings.lineEndMode) platform::Console_Write(JoinLineEnds(text));
}

TErrStreamConsole::TErrStreamConsole()
    : capacity_(kErrStreamStart), length_(0), text_(static_cast<char*>(Runtime_Alloc(kErrStreamStart))) {
  text_[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() {
  Runtime_Free(text_);
}

const char* TErrStreamConsole::AppendText(const char* piece, int32_t n) {
  if (length_ + n + 2 >= capacity_) {
    capacity_ += n + 1024;
    text_ = static_cast<char*>(Runtime_Realloc(text_, static_cast<size_t>(capacity_)));
  }
  char* at = text_ + length_;
  std::memcpy(at, piece, static_cast<size_t>(n));
  length_ += n;
  text_[length_] = '\0';
  return at;
}

void TErrStreamConsole::Output(const char* format, ...) {
  if (!format) return;
  static char scratch[kErrStreamScratch];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(scratch, sizeof scratch, format, args);
  va_end(args);
  if (n > 0) AppendText(scratch, static_cast<int32_t>(String_LengthBounded(scratch, sizeof scratch)));
}

const char* TErrStreamConsole::Append(const char* format, ...) {
  if (!format) return text_ + length_;
  va_list args;
  va_start(args, format);
  std::string piece = FormatWhole(format, args);
  va_end(args);
  return AppendText(piece.data(), static_cast<int32_t>(piece.size()));
}

void Console_Printf(const char* format, ...) {
  if (!format) return;
  char text[kPrintfBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugConsole->Output("%s", text);
}

void ShowMessageBox_SetCaption(const char* caption) {
  SetPath(&g_messageBoxCaption, caption);
}

int ShowMessageBox(const char* text) {
  constexpr int kOkPressed = 1;
  const char* caption = g_messageBoxCaption ? g_messageBoxCaption : "";
  platform::MessageBox_Show(caption, text ? text : "", {"OK"}, 0, platform::MessageBoxIcon::Info);
  return kOkPressed;
}
