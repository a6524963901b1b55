#include "gfx/pipeline/batch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/support.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_internal.h"
#include "gfx/pipeline/builtin_shaders.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "gfx/pipeline/vertex_format.h"
#include "platform/gpu/device.h"

namespace {

constexpr int kGrowthLimit = 16384;

struct DynamicVertexBuffer {
  gpu::BufferHandle buffer;
  int format = 0;
  uint32_t stride = 0;
  uint32_t size = 0;
  uint32_t used = 0;
  uint64_t frame = 0;
};

// One pair's programs for one kind of projection. Plain: no alpha test, no
// fog.
struct BuiltinPrograms {
  gpu::VertexShaderHandle vs;
  gpu::PixelShaderHandle ps, plain_ps, white_ps;
  gpu::ProgramHandle program, plain_program, white_program;  // white: pair D only
};

// Linear: for projections that leave w at 1 (every 2D view), the varyings
// interpolated without perspective. The result is the same there, and a
// software rasteriser saves a reciprocal and a multiply per value per pixel
// (made for software rasterisers only).
struct BuiltinPair : BuiltinPrograms {
  BuiltinPrograms linear;
};

enum Pair { kPairA, kPairB, kPairC, kPairD, kPairCount };

struct VertexBatch {
  int kind = -1;
  D3DTexture* texture = nullptr;
  int format = 0;
  uint32_t stride = 1;
  int count = 0;
  bool must_flush = true;
  // Every vertex pending came from a quad of colour and alpha 1.
  bool white = false;
  uint8_t* staging = nullptr;
  uint64_t capacity_bytes = 0;
  int capacity_verts = 0;
  int texture_stage = 0;
  std::vector<DynamicVertexBuffer> ring;
  int current = -1;
  uint64_t ring_frame = 0;
  BatchStats stats;
  BuiltinPair pairs[kPairCount];
  gpu::InputLayoutHandle layout16, layout24, layout36;
  // Layouts of script formats against the built-in vertex shaders.
  struct ScriptLayout {
    int format;
    int pair;
    gpu::InputLayoutHandle layout;
  };
  std::vector<ScriptLayout> script_layouts;
  std::vector<uint8_t> fan_scratch;
};

VertexBatch& Batch() {
  static VertexBatch batch;
  return batch;
}

// Stride of a format; an unregistered (or empty) script format is logged and
// given stride 1 so that nothing divides by zero.
uint32_t StrideOf(int format, ScriptVertexFormat* script = nullptr) {
  if (format == kVertexColour || format == kVertexTextured || format == kVertexNormal) return format;
  ScriptVertexFormat info;
  if (VertexFormat_Describe(format, &info) && info.byte_size > 0) {
    if (script) *script = info;
    return static_cast<uint32_t>(info.byte_size);
  }
  DebugConsole->Output("Invalid vertex format: 0x%x\n", format);
  return 1;
}

gpu::Topology TopologyOf(int kind) {
  switch (kind) {
    case kPrimLineList:
      return gpu::Topology::kLineList;
    case kPrimLineStrip:
      return gpu::Topology::kLineStrip;
    case kPrimTriangleList:
    case kPrimTriangleFan:
      return gpu::Topology::kTriangleList;
    case kPrimTriangleStrip:
      return gpu::Topology::kTriangleStrip;
    default:
      return gpu::Topology::kPointList;
  }
}

// Finds room for `bytes` in the ring: the current buffer, else a buffer last
// mapped in an earlier ring frame, else a new one.
DynamicVertexBuffer* ChooseRingBuffer(uint32_t bytes, uint32_t* offset) {
  VertexBatch& b = Batch();
  if (b.current >= 0) {
    DynamicVertexBuffer& cur = b.ring[b.current];
    uint32_t at = (cur.used + b.stride - 1) / b.stride * b.stride;
    if (static_cast<uint64_t>(at) + bytes <= cur.size) {
      *offset = at;
      return &cur;
    }
  }
  int n = static_cast<int>(b.ring.size());
  for (int step = 1; step <= n; ++step) {
    int i = (b.current + step) % n;
    if (i < 0) i += n;
    DynamicVertexBuffer& cand = b.ring[i];
    if (cand.size >= bytes && cand.frame < b.ring_frame) {
      b.current = i;
      cand.used = 0;
      *offset = 0;
      return &cand;
    }
  }
  DynamicVertexBuffer fresh;
  uint32_t want = bytes > kDynamicVertexBufferBytes ? bytes : kDynamicVertexBufferBytes;
  fresh.size = want / b.stride * b.stride;
  fresh.format = b.format;
  fresh.stride = b.stride;
  gpu::BufferDesc desc;
  desc.size = fresh.size;
  desc.bind = gpu::kBindVertexBuffer;
  desc.usage = gpu::BufferUsage::kDynamic;
  GR_D3D_CHECK(GR_D3D_Device()->CreateBuffer(desc, nullptr, &fresh.buffer), "GR_D3D_Device->CreateBuffer");
  if (!fresh.buffer.valid()) return nullptr;
  b.ring.push_back(fresh);
  b.current = static_cast<int>(b.ring.size()) - 1;
  ++b.stats.ring_buffers;
  b.stats.last_buffer_size = fresh.size;
  *offset = 0;
  return &b.ring.back();
}

void DrawBuffer(int kind, uint32_t vertexCount, uint32_t byteOffset, int format, gpu::BufferHandle buffer,
                bool white);

void ResetBatch() {
  VertexBatch& b = Batch();
  b.count = 0;
  b.kind = -1;
  b.must_flush = true;
  b.white = false;
}

void DrawPending() {
  VertexBatch& b = Batch();
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr || b.count == 0) return;
  bool fan = b.kind == kPrimTriangleFan;
  if (fan && b.count < 3) return;
  uint32_t vertices = fan ? static_cast<uint32_t>(b.count - 2) * 3 : static_cast<uint32_t>(b.count);
  uint32_t bytes = vertices * b.stride;
  uint32_t offset = 0;
  DynamicVertexBuffer* ring = ChooseRingBuffer(bytes, &offset);
  if (ring == nullptr) return;
  void* mapped = nullptr;
  gpu::MapMode mode = offset > 0 ? gpu::MapMode::kWriteNoOverwrite : gpu::MapMode::kWriteDiscard;
  if (gpu::Failed(device->MapBuffer(ring->buffer, mode, &mapped)) || mapped == nullptr) return;
  ring->frame = b.ring_frame;
  uint8_t* out = static_cast<uint8_t*>(mapped) + offset;
  if (!fan) {
    std::memcpy(out, b.staging, bytes);
  } else {
    for (int i = 1; i + 1 < b.count; ++i) {
      std::memcpy(out, b.staging, b.stride);
      std::memcpy(out + b.stride, b.staging + i * b.stride, 2 * b.stride);
      out += 3 * b.stride;
    }
  }
  device->UnmapBuffer(ring->buffer);
  if (b.texture_stage >= 0) GR_D3D_SetTexture(b.texture_stage, b.texture);
  gpu::BufferHandle buffer = ring->buffer;
  DrawBuffer(b.kind, vertices, offset, b.format, buffer, b.white);
  ring->used = offset + bytes;
  ++b.stats.draws;
  b.stats.vertices += static_cast<int>(vertices);
  if (static_cast<int>(vertices) > b.stats.largest) b.stats.largest = static_cast<int>(vertices);
}

// True when the world-view-projection matrix gives every point a w of 1:
// then perspective-correct interpolation is plain linear interpolation.
bool WIsConstant() {
  const Matrix44& m = GR_D3D_GetMatrices()[kMatrixWorldViewProjection];
  return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

// The source with `qualifier` put before each line that starts with
// `keyword`: "out " finds a vertex shader's varyings, "in " a pixel
// shader's (attribute inputs and the colour output start with "layout" or
// are outputs, and keep theirs).
std::string Qualified(const char* source, const char* keyword, const char* qualifier) {
  std::string out;
  const size_t keyword_length = std::strlen(keyword);
  for (const char* line = source; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line) + 1 : std::strlen(line);
    if (std::strncmp(line, keyword, keyword_length) == 0) out.append(qualifier);
    out.append(line, length);
    line += length;
  }
  return out;
}

bool CreatePrograms(gpu::Device* device, const char* vertex, const char* pixel, const char* plain,
                    const char* white, BuiltinPrograms* p, std::string* log) {
  gpu::Result r = device->CreateVertexShader(vertex, &p->vs, log);
  GR_D3D_CHECK(r, "");
  if (gpu::Succeeded(r)) r = device->CreatePixelShader(pixel, &p->ps, log);
  GR_D3D_CHECK(r, "");
  if (gpu::Succeeded(r)) r = device->CreatePixelShader(plain, &p->plain_ps, log);
  GR_D3D_CHECK(r, "");
  if (gpu::Succeeded(r)) r = device->CreateProgram(p->vs, p->ps, &p->program, log);
  GR_D3D_CHECK(r, "");
  if (gpu::Succeeded(r)) r = device->CreateProgram(p->vs, p->plain_ps, &p->plain_program, log);
  GR_D3D_CHECK(r, "");
  if (white != nullptr && gpu::Succeeded(r)) r = device->CreatePixelShader(white, &p->white_ps, log);
  GR_D3D_CHECK(r, "");
  if (white != nullptr && gpu::Succeeded(r))
    r = device->CreateProgram(p->vs, p->white_ps, &p->white_program, log);
  GR_D3D_CHECK(r, "");
  return gpu::Succeeded(r);
}

void DestroyPrograms(gpu::Device* device, BuiltinPrograms* p) {
  device->DestroyProgram(p->program);
  device->DestroyProgram(p->plain_program);
  device->DestroyProgram(p->white_program);
  device->DestroyShader(p->vs);
  device->DestroyShader(p->ps);
  device->DestroyShader(p->plain_ps);
  device->DestroyShader(p->white_ps);
}

gpu::InputLayoutHandle ScriptLayoutFor(int format, int pair) {
  VertexBatch& b = Batch();
  for (const VertexBatch::ScriptLayout& l : b.script_layouts) {
    if (l.format == format && l.pair == pair) return l.layout;
  }
  gpu::InputLayoutHandle layout = VertexFormat_MakeLayout(format, b.pairs[pair].vs);
  if (layout.valid()) b.script_layouts.push_back({format, pair, layout});
  return layout;
}

// The built-in pair and layout for a fixed-function draw of the format.
int PickPair(int format, gpu::InputLayoutHandle* layout) {
  VertexBatch& b = Batch();
  bool lit = D3DStateCache_LightingOn();
  switch (format) {
    case kVertexColour:
      *layout = b.layout16;
      return kPairC;
    case kVertexTextured:
      *layout = b.layout24;
      return kPairD;
    case kVertexNormal:
      *layout = b.layout36;
      return lit ? kPairB : kPairA;
    default:
      break;
  }
  ScriptVertexFormat info;
  *layout = {};
  if (!VertexFormat_Describe(format, &info)) return -1;
  int pair = -1;
  if (info.usage_mask == 6)
    pair = kPairC;
  else if (info.usage_mask == 22)
    pair = kPairD;
  else if (info.usage_mask == 30)
    pair = lit ? kPairB : kPairA;
  if (pair >= 0) *layout = ScriptLayoutFor(format, pair);
  return pair;
}

}  // namespace

namespace {

// `white`: the vertices will all be of colour and alpha 1.
uint8_t* Reserve(int kind, D3DTexture* texture, int format, int n, bool white) {
  VertexBatch& b = Batch();
  ++b.stats.reservations;
  if (n < 0) n = 0;
  int start = 0, hint = 0;
  bool no_room = b.count + n > b.capacity_verts;
  if (texture != b.texture || kind != b.kind || format != b.format || g_RenderStateManager.AnyDirty() ||
      b.must_flush || no_room) {
    int old = b.count;
    GR_Batch_Flush();
    b.kind = kind;
    b.texture = texture;
    b.format = format;
    b.stride = StrideOf(format);
    b.must_flush = kind == kPrimLineStrip || kind == kPrimTriangleStrip || kind == kPrimTriangleFan;
    hint = no_room ? old : 0;
    if (hint + n > kGrowthLimit) hint = 0;
  } else {
    start = b.count;
    hint = b.count;
  }
  // The hint covers what a merged reservation already holds, so the block
  // always has room for the vertices it hands out.
  uint64_t need = static_cast<uint64_t>(hint + n) * b.stride;
  if (b.capacity_bytes < need) {
    // 64-bit sizes: a block past 2^31 bytes is asked for whole (and refused
    // by the memory manager), never wrapped to a short one.
    const uint64_t bytes = NextPowerOfTwo(need);
    b.staging = static_cast<uint8_t*>(
        MemoryManager_Reallocate(b.staging, static_cast<size_t>(bytes), __FILE__, __LINE__));
    b.capacity_bytes = bytes;
    b.capacity_verts = static_cast<int>(std::min<uint64_t>(bytes / b.stride, INT32_MAX));
  }
  b.white = (start == 0 || b.white) && white;
  b.count = start + n;
  return b.staging + static_cast<size_t>(start) * b.stride;
}

}  // namespace

uint8_t* GR_Batch_AllocVerts(int kind, D3DTexture* texture, int format, int n) {
  return Reserve(kind, texture, format, n, false);
}

void GR_Batch_UnallocVerts(int n) {
  VertexBatch& b = Batch();
  b.count = n > b.count ? 0 : b.count - n;
}

void GR_Batch_Flush() {
  VertexBatch& b = Batch();
  if (b.kind != -1) {
    DrawPending();
    ResetBatch();
  }
  g_RenderStateManager.ApplyDirty();
}

void GR_Batch_FrameEnd() {
  VertexBatch& b = Batch();
  ++b.ring_frame;
  ResetBatch();
  BatchStats kept = b.stats;
  b.stats = {};
  b.stats.ring_buffers = kept.ring_buffers;
  b.stats.last_buffer_size = kept.last_buffer_size;
}

void GR_Batch_Draw(int kind, uint32_t vertexCount, uint32_t byteOffset, int format,
                   gpu::BufferHandle buffer) {
  DrawBuffer(kind, vertexCount, byteOffset, format, buffer, false);
}

namespace {

void DrawBuffer(int kind, uint32_t vertexCount, uint32_t byteOffset, int format, gpu::BufferHandle buffer,
                bool white) {
  VertexBatch& b = Batch();
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  uint32_t stride = StrideOf(format);
  gpu::InputLayoutHandle layout;
  bool fixed = true;
  int pair = -1;
  if (Shader_ApplyUserShader(format, &layout)) {
    fixed = false;
    D3DStateCache_MarkDirty(kCacheBuiltinConstants);
  } else {
    pair = PickPair(format, &layout);
  }
  if (!layout.valid()) {
    DebugConsole->Output("Draw failed due to invalid input layout\n");
    return;
  }
  device->SetVertexBuffer(buffer, stride, byteOffset);
  device->SetInputLayout(layout);
  if (fixed) {
    const BuiltinPair& both = b.pairs[pair];
    const BuiltinPrograms& p = both.linear.program.valid() && WIsConstant() ? both.linear : both;
    if (D3DStateCache_AlphaTestOrFogOn())
      device->SetProgram(p.program);
    else
      device->SetProgram(white && p.white_program.valid() ? p.white_program : p.plain_program);
  }
  D3DStateCache_Flush(fixed);
  RenderTargets_BeforeDraw();
  device->Draw(TopologyOf(kind), vertexCount, 0);
}

}  // namespace

bool GR_Batch_CreateBuiltins() {
  GR_Batch_ReleaseAll();
  VertexBatch& b = Batch();
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return false;
  const char* vertex[kPairCount] = {builtin_shaders::kVertexA, builtin_shaders::kVertexB,
                                    builtin_shaders::kVertexC, builtin_shaders::kVertexD};
  const char* pixel[kPairCount] = {builtin_shaders::kPixelTextured, builtin_shaders::kPixelTextured,
                                   builtin_shaders::kPixelColour, builtin_shaders::kPixelTextured};
  const char* plain[kPairCount] = {builtin_shaders::kPixelTexturedPlain, builtin_shaders::kPixelTexturedPlain,
                                   builtin_shaders::kPixelColourPlain, builtin_shaders::kPixelTexturedPlain};
  // Only a CPU rasteriser gains by the linear set: elsewhere it is not made
  // (nor chosen), sparing start-up its compiles.
  const bool linear_set = device->adapter().software;
  bool ok = true;
  for (int i = 0; i < kPairCount; ++i) {
    std::string log;
    BuiltinPair& p = b.pairs[i];
    const char* linear = "noperspective ";
    const char* white = i == kPairD ? builtin_shaders::kPixelTexturedWhite : nullptr;
    std::string linear_white = white && linear_set ? Qualified(white, "in ", linear) : std::string();
    bool made = CreatePrograms(device, vertex[i], pixel[i], plain[i], white, &p, &log) &&
                (!linear_set || CreatePrograms(device, Qualified(vertex[i], "out ", linear).c_str(),
                                               Qualified(pixel[i], "in ", linear).c_str(),
                                               Qualified(plain[i], "in ", linear).c_str(),
                                               white ? linear_white.c_str() : nullptr, &p.linear, &log));
    if (!made) {
      if (!log.empty()) DebugConsole->Output("%s\n", log.c_str());
      ok = false;
    }
  }
  const gpu::InputElement e16[] = {{"POSITION", 0, gpu::ElementFormat::kFloat3, 0},
                                   {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 12}};
  const gpu::InputElement e24[] = {{"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 0},
                                   {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 8},
                                   {"POSITION", 0, gpu::ElementFormat::kFloat3, 12}};
  const gpu::InputElement e36[] = {{"POSITION", 0, gpu::ElementFormat::kFloat3, 0},
                                   {"NORMAL", 0, gpu::ElementFormat::kFloat3, 12},
                                   {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 24},
                                   {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 28}};
  // Pair A never reads the normal, so a layout made against it would leave
  // that input unfed for pair B; pair B reads every input and serves both.
  GR_D3D_CHECK(device->CreateInputLayout(e36, 4, b.pairs[kPairB].vs, &b.layout36, nullptr),
               "GR_D3D_Device->CreateInputLayout");
  GR_D3D_CHECK(device->CreateInputLayout(e16, 2, b.pairs[kPairC].vs, &b.layout16, nullptr),
               "GR_D3D_Device->CreateInputLayout");
  GR_D3D_CHECK(device->CreateInputLayout(e24, 3, b.pairs[kPairD].vs, &b.layout24, nullptr),
               "GR_D3D_Device->CreateInputLayout");
  return ok && b.layout16.valid() && b.layout24.valid() && b.layout36.valid();
}

void GR_Batch_ReleaseAll() {
  VertexBatch& b = Batch();
  gpu::Device* device = GR_D3D_Device();
  if (device != nullptr) {
    for (DynamicVertexBuffer& r : b.ring) device->DestroyBuffer(r.buffer);
    for (gpu::InputLayoutHandle l : {b.layout16, b.layout24, b.layout36}) device->DestroyInputLayout(l);
    for (BuiltinPair& p : b.pairs) {
      DestroyPrograms(device, &p);
      DestroyPrograms(device, &p.linear);
    }
    for (const VertexBatch::ScriptLayout& l : b.script_layouts) device->DestroyInputLayout(l.layout);
  }
  b.ring.clear();
  b.current = -1;
  b.layout16 = b.layout24 = b.layout36 = {};
  for (BuiltinPair& p : b.pairs) p = {};
  b.script_layouts.clear();
  ResetBatch();
}

void GR_Batch_ForgetTexture(const D3DTexture* texture) {
  VertexBatch& b = Batch();
  if (b.texture == texture) {
    ResetBatch();
    b.texture = nullptr;
  }
}

D3DTexture* GR_Batch_CurrentTexture() {
  return Batch().texture;
}

void GR_Batch_WriteQuad(D3DTexture* texture, const float x[4], const float y[4], float z, float u0, float v0,
                        float u1, float v1, const uint32_t colours[4]) {
  bool white = (colours[0] & colours[1] & colours[2] & colours[3]) == 0xFFFFFFFFu;
  auto* v = reinterpret_cast<VertexTextured*>(Reserve(kPrimTriangleList, texture, kVertexTextured, 6, white));
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    int c = order[i];
    v[i] = {us[c], vs[c], colours[c], x[c], y[c], z};
  }
}

void GR_Batch_SetTextureStage(int stage) {
  Batch().texture_stage = stage;
}
int GR_Batch_GetTextureStage() {
  return Batch().texture_stage;
}

uint32_t GR_Batch_MaxChunkBytes() {
  return kDynamicVertexBufferBytes;
}
bool GR_Batch_CanFreeze(int kind) {
  return kind != kPrimTriangleFan;
}
bool GR_Batch_HasPositionAndColour(uint32_t mask) {
  return (mask & 6) == 6;
}

BatchStats GR_Batch_Stats() {
  return Batch().stats;
}

gpu::VertexShaderHandle GR_Batch_BuiltinVertexShader(char pair) {
  int i = pair - 'A';
  return i >= 0 && i < kPairCount ? Batch().pairs[i].vs : gpu::VertexShaderHandle{};
}

const char* VertexFormat_SemanticName(int usage) {
  static const char* const kNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                       "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
  return usage >= 0 && usage < 15 ? kNames[usage] : kNames[0];
}

int VertexFormat_BuildElements(const VertexFormatElement* elements, int count, gpu::InputElement* out) {
  for (int i = 0; i < count; ++i) {
    uint32_t index = 0;
    for (int j = 0; j < i; ++j) index += elements[j].usage == elements[i].usage ? 1 : 0;
    gpu::ElementFormat format;
    switch (elements[i].type) {
      case 1:
        format = gpu::ElementFormat::kFloat1;
        break;
      case 2:
        format = gpu::ElementFormat::kFloat2;
        break;
      case 3:
        format = gpu::ElementFormat::kFloat3;
        break;
      case 5:
        format = gpu::ElementFormat::kUByte4Norm;
        break;
      case 6:
        format = gpu::ElementFormat::kUByte4;
        break;
      default:
        format = gpu::ElementFormat::kFloat4;
        break;
    }
    out[i] = {VertexFormat_SemanticName(elements[i].usage), index, format, elements[i].offset};
  }
  return count;
}

void GR_VertexBuffer_CreateD3D(VertexBufferGPU* vb, int format, uint32_t vertexCount, uint32_t flags) {
  gpu::Device* device = GR_D3D_Device();
  if (vb == nullptr || device == nullptr) return;
  vb->format = format;
  vb->stride = StrideOf(format);
  vb->flags = flags;
  vb->size = vertexCount * vb->stride;
  gpu::BufferDesc desc;
  desc.size = vb->size;
  desc.bind = gpu::kBindVertexBuffer;
  desc.usage = (flags & 2) ? gpu::BufferUsage::kDynamic : gpu::BufferUsage::kDefault;
  GR_D3D_CHECK(device->CreateBuffer(desc, nullptr, &vb->buffer), "GR_D3D_Device->CreateBuffer");
}

void GR_VertexBuffer_Update(VertexBufferGPU* vb, const void* data, uint32_t bytes) {
  gpu::Device* device = GR_D3D_Device();
  if (vb == nullptr || device == nullptr || !vb->buffer.valid()) return;
  device->UpdateBuffer(vb->buffer, 0, data, bytes < vb->size ? bytes : vb->size);
}

void GR_VertexBuffer_ReleaseD3D(VertexBufferGPU* vb) {
  if (vb == nullptr) return;
  if (gpu::Device* device = GR_D3D_Device()) device->DestroyBuffer(vb->buffer);
  vb->buffer = {};
}

void GR_VertexBuffer_Submit(int kind, uint32_t count, uint32_t byteOffset, int format, D3DTexture* texture,
                            VertexBufferGPU* vb) {
  if (vb == nullptr) return;
  GR_Batch_Flush();
  VertexBatch& b = Batch();
  if (b.texture_stage >= 0) GR_D3D_SetTexture(b.texture_stage, texture);
  GR_Batch_Draw(kind, count, byteOffset, format, vb->buffer);
  ++b.stats.draws;
}
