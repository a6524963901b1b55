#pragma once
// The buffer builtins over drawing's records, in their places of the buffer
// table: a surface's rows appended to a buffer at its position (rows that do
// not fit are refused) and uploaded from one, and a vertex buffer's bytes
// copied into a new or an existing buffer.
#include <cstdint>

class IBuffer;

void IBuffer_GetSurface(IBuffer* b, int32_t surface);
void IBuffer_SetSurface(IBuffer* b, int32_t surface, int32_t offset);

void BufferGraphics_RegisterBuiltins();
