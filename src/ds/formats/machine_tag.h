#pragma once
// The machine-bound tag of secure map files: 80 lower-case hexadecimal
// characters derived from the machine identifier, so that a file saved on
// one machine loads on that machine only. Built at run time, never stored
// in the program.
#include <cstdint>

// A new 81-byte memory-manager block holding the tag of this machine's
// identifier (platform::MachineId) and its NUL; the caller frees it with
// KK_FREE.
char* DsSecure_BuildMachineTag();
// The tag of a given identifier.
char* DsSecure_BuildMachineTagFor(const char* machineId);
// 1 when the first 80 characters of stored equal a freshly built tag, else 0.
int32_t DsSecure_CheckMachineTag(const char* stored);
