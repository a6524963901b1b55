#pragma once
// Notes for the remote debugger from the modules below it (surfaces made,
// resized and freed, all textures flushed), each a category and a text, into
// the debugger's message queue. They are posted only while notes are wanted
// -- game data of the newer format whose header leaves the debugger on, as
// the header's reading says. Main thread only.
#include <cstdint>

void DebuggerNotes_SetWanted(bool wanted);
bool DebuggerNotes_Wanted();
// Nothing while notes are not wanted.
void DebuggerNotes_Add(int32_t category, const char* text);
