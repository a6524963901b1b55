#include "shell/loop/machine_id.h"

#include <cstdio>

#include "core/values/counted_string.h"
#include "ds/machine_tag.h"

namespace {

const char* const kMachineIdPaths[] = {"/etc/machine-id", "/var/lib/dbus/machine-id", nullptr};

}  // namespace

std::string OS_ReadMachineId(const char* const* paths) {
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

char* OS_GetMachineId() {
  return String_Dup(OS_ReadMachineId(kMachineIdPaths).c_str());
}

void MachineId_Install() {
  DsSecure_MachineIdHook() = [] {
    static const std::string id = OS_ReadMachineId(kMachineIdPaths);
    return id.c_str();
  };
}
