#include "core/errors/debugger_notes.h"

#include "core/errors/debugger_messages.h"

namespace {

bool g_wanted = false;

}  // namespace

void DebuggerNotes_SetWanted(bool wanted) {
  g_wanted = wanted;
}

bool DebuggerNotes_Wanted() {
  return g_wanted;
}

void DebuggerNotes_Add(int32_t category, const char* text) {
  if (g_wanted) Debug_QueueText(category, text);
}
