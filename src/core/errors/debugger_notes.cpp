#include "core/errors/debugger_notes.h"

#include <utility>

namespace {

struct Notes {
  bool wanted = false;
  std::vector<DebuggerNote> queue;
};

Notes& N() {
  static Notes notes;
  return notes;
}

}  // namespace

void DebuggerNotes_SetWanted(bool wanted) {
  N().wanted = wanted;
  if (!wanted) N().queue.clear();
}

bool DebuggerNotes_Wanted() {
  return N().wanted;
}

void DebuggerNotes_Add(int32_t category, const char* text) {
  Notes& n = N();
  if (!n.wanted || n.queue.size() >= static_cast<size_t>(kDebuggerNoteLimit)) return;
  n.queue.push_back({category, text != nullptr ? text : ""});
}

std::vector<DebuggerNote> DebuggerNotes_Take() {
  std::vector<DebuggerNote> out;
  out.swap(N().queue);
  return out;
}
