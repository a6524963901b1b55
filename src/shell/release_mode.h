#pragma once
// Runtime checks on or off (tql_release_mode): the flag the grid accessors
// read, and the builtins that have a checking and an unchecked body, which
// are rebound by replacing their table entries.
#include "core/builtin_table.h"

// Set by default.
bool& Runner_RuntimeChecks();

// Registered by the module that owns the builtin (data-structure grids,
// vertex writers), after it has added the builtin.
void ReleaseMode_RegisterPair(const char* name, TQL_BuiltinFunction checked, TQL_BuiltinFunction unchecked);
void ReleaseMode_ForgetPairs();

void SetReleaseMode(bool checks);
