#pragma once
// The path_ builtins: the path assets' family of the resource table (table,
// points, shape), and following a path, which the game group registers.
void PathBuiltins_Register();
void PathBuiltins_RegisterMotion();
