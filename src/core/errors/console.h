#pragma once
// The engine's consoles: printf-style text sinks that every subsystem writes
// its messages to, and an in-memory console for building long messages.
#include <cstdint>

class tagIConsole {
 public:
  virtual ~tagIConsole() = default;
  virtual bool IsReady() { return true; }
  [[gnu::format(printf, 2, 3)]] virtual void Output(const char* format, ...) = 0;
};

// Writes to standard output, the debugger, the output callback, debug-string
// output and the "-output" / "-debugoutput" file (by its debug flag).
class TConsole : public tagIConsole {
 public:
  explicit constexpr TConsole(bool debug) : debug_(debug) {}
  [[gnu::format(printf, 2, 3)]] void Output(const char* format, ...) override;
  void Write(const char* text);  // one already formatted message
  bool IsDebug() const { return debug_; }

 private:
  bool debug_;
};

// Collects text in memory (long error messages).
class TErrStreamConsole : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  [[gnu::format(printf, 2, 3)]] void Output(const char* format, ...) override;
  // Appends and returns a pointer to the appended part.
  [[gnu::format(printf, 2, 3)]] const char* Append(const char* format, ...);
  const char* Text() const { return text_; }
  int32_t Capacity() const { return capacity_; }

 private:
  const char* AppendText(const char* piece, int32_t length);
  int32_t capacity_;
  int32_t length_;
  char* text_;
};

class DummyConsole : public tagIConsole {
 public:
  constexpr DummyConsole() = default;
  [[gnu::format(printf, 2, 3)]] void Output(const char*, ...) override {}
};

// The global consoles; usable from static construction on.
extern tagIConsole* DebugConsole;
extern tagIConsole* OutputConsole;
extern tagIConsole* StartupConsole;

// Console settings (start-up and debug commands set them).
// "-output" / "-debugoutput" file names; null clears. The file is opened in
// append mode for each message.
void Console_SetOutputFile(const char* path);
void Console_SetDebugOutputFile(const char* path);
// With "-debugoutput" start-up makes StartupConsole write like DebugConsole.
void Console_EnableStartupOutput(bool on);
// Line-end mode: "\r\n" and "\n\r" become "\n" and the text is written once,
// after the other sinks.
void Console_SetLineEndMode(bool on);
// Debug-string output ("-outputdebugstring", "OutputDebugOn").
void Console_SetDebugStringOutput(bool on);
// The output callback (the debug overlay) and the debugger's text sink.
using ConsoleTextSink = void (*)(const char* text);
void Console_SetOutputCallback(ConsoleTextSink sink);
ConsoleTextSink Console_OutputCallback();

// Formats into 1024 bytes and writes to the debug console (native extensions).
[[gnu::format(printf, 1, 2)]] void Console_Printf(const char* format, ...);

// Shows a message box with an OK button and the window caption; returns the
// button pressed.
int ShowMessageBox(const char* text);
void ShowMessageBox_SetCaption(const char* caption);
