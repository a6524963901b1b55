#pragma once
// Registers the path_ builtins (path table, points, shape, following).
void PathBuiltins_Register();
