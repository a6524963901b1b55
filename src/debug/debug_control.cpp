// The serial numbers shared by controls, views, sections and log entries.
#include "debug/debug_control.h"

namespace {
int g_nextId = 0;
}

DBGControl::DBGControl() : id(g_nextId++) {}

int DBGControl_NextId() {
  return g_nextId;
}
