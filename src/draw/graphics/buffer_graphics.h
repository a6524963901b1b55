#pragma once
// The buffer builtins over drawing's records, in their places of the buffer
// table: a surface's rows appended to a buffer at its position (rows that do
// not fit are refused) and uploaded from one, and a vertex buffer's bytes
// copied into a new or an existing buffer.
#include <cstdint>

void BufferGraphics_RegisterBuiltins();
