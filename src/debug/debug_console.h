#pragma once
// The log window's text and its command line: every console line is kept
// (the last 10240 characters, cut at a line start) from the overlay's start,
// and a typed line runs a function or script, or prints a builtin variable.
#include <cstdint>
#include <string>
#include <vector>

#include "core/values/value.h"

constexpr size_t kLogTextLimit = 10240;

// The console's output callback; safe from any thread.
void DebugOverlay_LogOutput(const char* text);
// A copy of the kept text, and "Clear".
std::string DebugLog_Text();
void DebugLog_Clear();
// Runs f with the kept text held still (drawing reads it in place).
template <typename F>
void DebugLog_WithText(F&& f);
void DebugLog_Lock();
void DebugLog_Unlock();
const char* DebugLog_LockedText();

// Keeps at most limit characters of text, removing everything before the
// first line start past the excess ("\r\n", "\n\r", "\r", "\n" end lines).
void DebugLog_Trim(std::string* text, size_t limit);

// Splits line (size characters, zero-terminated after them) in place into
// words at white space outside double quotes; a word wholly in quotes loses
// them. argv is null with no word; free it with DebugConsole_FreeWords.
void DebugConsole_Tokenize(char* line, int size, int* argc, char*** argv);
void DebugConsole_FreeWords(char** argv);

// The completion candidates for s: builtins, builtin variables, scripts and
// the data file's plain strings that contain it, best match first.
void DebugConsole_FindCandidates(const char* s, std::vector<const char*>* out);
// Names starting with s first; then the shorter; then byte order.
int DebugConsole_CompareCandidates(const char* s, const char* a, const char* b);

// Runs a command line's words; the result's text (or the error) is printed
// unless quiet, and returned.
std::string DebugConsole_Execute(int argc, char** argv, bool quiet);

// What the console asks of the shell above it; unset hooks find nothing.
struct DebugConsoleLinks {
  // An asset's reference value by name; false when no asset has it.
  bool (*assetRef)(const char* name, RValue* out) = nullptr;
  // The game data file's string table.
  int32_t (*stringCount)() = nullptr;
  const char* (*stringAt)(int32_t index) = nullptr;
};
DebugConsoleLinks& DebugConsole_Links();

template <typename F>
void DebugLog_WithText(F&& f) {
  DebugLog_Lock();
  f(DebugLog_LockedText());
  DebugLog_Unlock();
}
