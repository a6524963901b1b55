#pragma once
// Runtime checks on or off (tql_release_mode): Runner_CheckedMode (which the
// grid accessors and fast paths read), and the builtins that have a checking
// and an unchecked body, which are rebound by replacing their table entries.
#include "core/code/builtin_table.h"

// Registered by the module that owns the builtin (data-structure grids,
// vertex writers), after it has added the builtin.
void ReleaseMode_RegisterPair(const char* name, TQL_BuiltinFunction checked, TQL_BuiltinFunction unchecked);
void ReleaseMode_ForgetPairs();

// Sets Runner_CheckedMode, rebinds ds_grid_set and ds_grid_get, then every
// registered pair.
void SetReleaseMode(bool checks);
