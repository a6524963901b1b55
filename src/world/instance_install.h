#pragma once
// Start-up wiring of the instance model into the script runtime.

// Installs what variable access, with statements and the builtin variable
// registry need of instances and objects. Call before Variable_BuiltIn_Init.
void Instance_InstallHooks();
