#pragma once
// Script vertex buffers: vertices in one vertex format, written element by
// element between vertex_begin and vertex_end, drawn through the batch or,
// once frozen, from a GPU buffer of their own.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "gfx/pipeline/batch.h"

struct VertexFormat;

struct VertexBuffer {
  uint8_t* data = nullptr;  // null once frozen
  uint32_t capacity = 0;
  uint32_t bytesWritten = 0;
  uint32_t elementCounter = 0;
  uint32_t elementsPerVertex = 0;
  uint32_t writtenMask = 0;
  int32_t vertexCount = 0;
  bool frozen = false;
  int32_t writingFormat = -1;
  int32_t dataFormat = -1;
  // Resolved by id at every element, so a format deleted while the buffer is
  // written is noticed instead of read after it was freed.
  int32_t writingFormatRecord = -1;
  VertexBufferGPU* gpuBuffer = nullptr;
};

VertexBuffer* VertexBuffer_Get(int32_t id);
// A new buffer of capacity bytes; uncleared when the caller fills them all.
int32_t VertexBuffer_Create(uint32_t capacity, bool cleared = true);
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
void VertexBuffer_ReleaseAllGPU();

// A vertex buffer's bytes as the buffer builtins copy them.
struct VertexBufferBytes {
  const uint8_t* data = nullptr;
  int32_t vertexCount = 0;
  bool frozen = false;
  int32_t stride = -1;  // bytes per vertex; -1 when the format record is missing
};
// False when there is no vertex buffer of that index.
bool VertexBuffer_Bytes(int32_t id, VertexBufferBytes* out);
void VertexBuffer_FreeAll();

// Direct entries for compiled scripts: sequential writes without checks
// beyond the id range.
void VertexBuffer_Begin(int32_t id, int32_t format);
void VertexBuffer_End(int32_t id);
void VertexBuffer_Colour(int32_t id, int32_t colour, float alpha);
void VertexBuffer_Float3(int32_t id, float a, float b, float c);
void VertexBuffer_Float2(int32_t id, float a, float b);

// One whole vertex appended at once, exactly as the checking element
// writers would write it element by element in its format's order: the
// buffer written with a format of the given (usage, type) elements, in that
// order, and no element of the next vertex written yet. False, with nothing
// done, for anything else, which the element writers then handle with
// their errors and warnings. bytes holds the format's bytesPerVertex.
struct VertexElementKind {
  int usage;
  int type;
};
bool VertexBuffer_WriteWholeVertex(int32_t id, const VertexElementKind* kinds, int count, const void* bytes,
                                   uint32_t size);

void VertexBuffer_RegisterBuiltins();
// The builtins with a checking and an unchecked body, for the release-mode
// switch.
struct VertexReleasePair {
  const char* name;
  TQL_BuiltinFunction checked;
  TQL_BuiltinFunction unchecked;
};
const VertexReleasePair* VertexBuffer_ReleasePairs(int* count);
void VertexBuffer_SetReleaseMode(bool strict);
