#pragma once
// Vertex formats built by scripts: an ordered list of elements (type and
// usage), registered under ids with bit 24 set that are never reused.
#include <cstdint>
#include <vector>

#include "gfx/pipeline/batch.h"
#include "platform/gpu/types.h"

struct VertexFormat {
  int32_t id = 0;  // 0 until ended
  int32_t elementCount = 0;
  std::vector<VertexFormatElement> elements;
  std::vector<gpu::InputElement> inputElements;  // built when ended
  uint32_t elementMask = 0;
  uint32_t bytesPerVertex = 0;
  uint32_t usageMask = 0;

  void AddElement(int type, int usage, uint32_t bit);
};

// Bytes of an element type (1..6); 0 for any other code.
uint32_t VertexFormat_TypeSize(int type);

VertexFormat* VertexFormat_Find(int32_t id);
void VertexFormat_BuildElements(VertexFormat* format);
void VertexFormat_FreeElements(VertexFormat* format);
void VertexFormat_FreeAll();
// Makes and registers a format from (type, usage) pairs, as the builtins
// would; answers its id.
int32_t VertexFormat_Create(const int (*elements)[2], int count);

void VertexFormat_RegisterBuiltins();

// What the vertex batch reads of a script format: false when the id is not
// a registered one.
bool VertexFormat_Describe(int id, ScriptVertexFormat* out);
// The format's input layout against a built-in vertex shader (invalid when
// the format is unknown or there is no device).
gpu::InputLayoutHandle VertexFormat_MakeLayout(int id, gpu::VertexShaderHandle vs);
