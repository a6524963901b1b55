#pragma once
// The machine identifier: the system's machine id (systemd's
// "/etc/machine-id", else the D-Bus copy), or "NOT SUPPORTED" when neither
// can be read.
#include <string>

// A new memory-manager text; the caller frees it.
char* OS_GetMachineId();
// The identifier in the first readable file of paths (null-ended), trailing
// white space removed; "NOT SUPPORTED" when none holds one.
std::string OS_ReadMachineId(const char* const* paths);
// Hands the identifier (read once) to the secure maps' machine tag.
void MachineId_Install();
