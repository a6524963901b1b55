#pragma once
// The machine identifier, where the registry's machine GUID would be: the
// system's machine id (systemd's "/etc/machine-id", else the D-Bus copy), or
// "NOT SUPPORTED" when neither can be read.
#include <string>

namespace platform {

// This machine's identifier, read once.
const std::string& MachineId();
// The identifier in the first readable file of paths (null-ended), trailing
// white space removed; "NOT SUPPORTED" when none holds one.
std::string MachineId_ReadFirst(const char* const* paths);

}  // namespace platform
