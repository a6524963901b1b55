#pragma once
// The seventeen network builtins (registered by Network_Init).
void Network_RegisterBuiltins();
