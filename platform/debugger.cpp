#include "platform/debugger.h"

#include <cstdio>

namespace platform {

// The kernel names the tracing process in the status file; 0 is none.
bool Debugger_Attached() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  int tracer = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "TracerPid: %d", &tracer) == 1) break;
  }
  std::fclose(f);
  return tracer != 0;
}

}  // namespace platform
