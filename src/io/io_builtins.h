#pragma once
// The builtins of the file, buffer and archive subsystem, registered with
// the "File.." group at start-up.

void IO_RegisterBuiltins();
