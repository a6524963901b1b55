#pragma once
// Notes for the remote debugger from the modules below it (surfaces made,
// resized and freed, all textures flushed), each a category and a text. They
// are kept only while notes are wanted -- game data of the newer format whose
// header leaves the debugger on, as the header's reading says -- and wait,
// at most kDebuggerNoteLimit of them, until the debugger takes them into its
// own queue. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kDebuggerNoteLimit = 4096;

struct DebuggerNote {
  int32_t category;
  std::string text;
};

void DebuggerNotes_SetWanted(bool wanted);
bool DebuggerNotes_Wanted();
// Nothing while notes are not wanted or the queue is full.
void DebuggerNotes_Add(int32_t category, const char* text);
std::vector<DebuggerNote> DebuggerNotes_Take();
