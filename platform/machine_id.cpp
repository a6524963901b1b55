#include "platform/machine_id.h"

#include <cstdio>

namespace platform {

namespace {

const char* const kMachineIdPaths[] = {"/etc/machine-id", "/var/lib/dbus/machine-id", nullptr};

}  // namespace

std::string MachineId_ReadFirst(const char* const* paths) {
  for (; *paths; ++paths) {
    FILE* file = std::fopen(*paths, "rb");
    if (!file) continue;
    char line[256] = {};
    size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    std::string id(line, got);
    while (!id.empty() && static_cast<unsigned char>(id.back()) <= ' ') id.pop_back();
    if (!id.empty() && id.find('\0') == std::string::npos) return id;
  }
  return "NOT SUPPORTED";
}

const std::string& MachineId() {
  static const std::string id = MachineId_ReadFirst(kMachineIdPaths);
  return id;
}

}  // namespace platform
