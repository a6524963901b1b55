// The serial numbers shared by controls, views, sections and log entries.
#include "debug/debug_control.h"

#include <cstring>

namespace {
int g_nextId = 0;
}

DBGControl::DBGControl() : id(g_nextId++) {}

int DBGControl_NextId() {
  return g_nextId;
}

char* DebugText_Copy(const char* text) {
  if (text == nullptr) text = "";
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}
