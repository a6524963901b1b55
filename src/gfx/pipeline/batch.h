#pragma once
// The vertex batch: every immediate-mode draw reserves vertices here and
// writes them in place. The batch is drawn when the next reservation cannot
// join it (another primitive kind, texture or vertex format, a pending
// render-state change, a strip or fan, no room). Drawing copies it into a
// ring of dynamic vertex buffers appended to within a frame and reused only
// in a later frame.
#include <cstdint>

#include "platform/gpu/types.h"

struct D3DTexture;

enum PrimitiveKind : int {
  kPrimPointList = 1,
  kPrimLineList = 2,
  kPrimLineStrip = 3,
  kPrimTriangleList = 4,
  kPrimTriangleStrip = 5,
  kPrimTriangleFan = 6,
};

// Built-in vertex formats, named by their size.
enum BuiltinVertexFormat : int {
  kVertexColour = 16,    // x, y, z, colour
  kVertexTextured = 24,  // u, v, colour, x, y, z
  kVertexNormal = 36,    // x, y, z, nx, ny, nz, colour, u, v
};
constexpr int kScriptVertexFormatBit = 0x1000000;
constexpr uint32_t kDynamicVertexBufferBytes = 0x90000;

struct VertexColour {
  float x, y, z;
  uint32_t colour;
};
struct VertexTextured {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
struct VertexNormal {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};

uint8_t* GR_Batch_AllocVerts(int kind, D3DTexture* texture, int format, int n);
void GR_Batch_UnallocVerts(int n);
void GR_Batch_Flush();
void GR_Batch_FrameEnd();
void GR_Batch_Draw(int kind, uint32_t vertexCount, uint32_t byteOffset, int format, gpu::BufferHandle buffer);
bool GR_Batch_CreateBuiltins();
void GR_Batch_ReleaseAll();
// The batch stops drawing with a texture that is going away.
void GR_Batch_ForgetTexture(const D3DTexture* texture);
D3DTexture* GR_Batch_CurrentTexture();
// A textured quad of the 24-byte format as a triangle list: corners in
// order top-left, top-right, bottom-right, bottom-left.
void GR_Batch_WriteQuad(D3DTexture* texture, const float x[4], const float y[4], float z, float u0, float v0,
                        float u1, float v1, const uint32_t colours[4]);

// The sampler stage the batch texture goes to; -1 binds none.
void GR_Batch_SetTextureStage(int stage);
int GR_Batch_GetTextureStage();

uint32_t GR_Batch_MaxChunkBytes();
bool GR_Batch_CanFreeze(int kind);
bool GR_Batch_HasPositionAndColour(uint32_t mask);

struct BatchStats {
  int draws = 0;
  int vertices = 0;
  int largest = 0;
  int reservations = 0;
  int ring_buffers = 0;           // dynamic buffers made since start
  uint32_t last_buffer_size = 0;  // size of the newest ring buffer
};
BatchStats GR_Batch_Stats();

// What the batch reads of a script vertex format (vertex_format.h keeps them).
struct VertexFormatElement;
struct ScriptVertexFormat {
  int byte_size = 0;
  uint32_t usage_mask = 0;  // bit (1 << usage): position 2, colour 4, normal 8, texcoord 16
  // The elements and their input descriptions, for shaders' input layouts.
  const VertexFormatElement* elements = nullptr;
  const gpu::InputElement* inputs = nullptr;
  int count = 0;
};

// Input elements of a script vertex format from its elements (usage, type,
// offset), semantic names from the usage table.
struct VertexFormatElement {
  int usage;
  int type;
  uint32_t offset;
  uint32_t bit;  // 1 << the element's position in its format
};
int VertexFormat_BuildElements(const VertexFormatElement* elements, int count, gpu::InputElement* out);
const char* VertexFormat_SemanticName(int usage);

// GPU side of script vertex buffers.
struct VertexBufferGPU {
  gpu::BufferHandle buffer;
  int format = 0;
  uint32_t stride = 0;
  uint32_t flags = 0;  // bit 1 dynamic
  uint32_t size = 0;
};
void GR_VertexBuffer_CreateD3D(VertexBufferGPU* vb, int format, uint32_t vertexCount, uint32_t flags);
void GR_VertexBuffer_Update(VertexBufferGPU* vb, const void* data, uint32_t bytes);
void GR_VertexBuffer_ReleaseD3D(VertexBufferGPU* vb);
void GR_VertexBuffer_Submit(int kind, uint32_t count, uint32_t byteOffset, int format, D3DTexture* texture,
                            VertexBufferGPU* vb);

// The built-in shader programs (for tests and the shader module).
gpu::VertexShaderHandle GR_Batch_BuiltinVertexShader(char pair);
