#include "draw/graphics/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/buffers/buffer_table.h"

namespace {

constexpr int kMaxBatchVertices = 16384;
constexpr uint32_t kMinimumCapacity = 256;

std::vector<VertexBuffer*>& vertexBufferTable() {
  static std::vector<VertexBuffer*> table;
  return table;
}

VertexBuffer* Slot(int32_t id) {
  std::vector<VertexBuffer*>& t = vertexBufferTable();
  return id >= 0 && static_cast<size_t>(id) < t.size() ? t[id] : nullptr;
}

// A slot holding a buffer that still has its vertices on the CPU side.
VertexBuffer* Writable(int32_t id) {
  VertexBuffer* vb = Slot(id);
  return vb && !vb->frozen ? vb : nullptr;
}

void Reallocate(VertexBuffer* vb, uint32_t capacity) {
  vb->data = static_cast<uint8_t*>(MemoryManager_Reallocate(vb->data, capacity, __FILE__, __LINE__));
  if (capacity > vb->capacity) std::memset(vb->data + vb->capacity, 0, capacity - vb->capacity);
  vb->capacity = capacity;
}

// Growth by half the size plus one vertex, tested at the start of a vertex;
// `need` covers an element bigger than the whole vertex, which the
// sequential writers may be handed.
void Reserve(VertexBuffer* vb, uint32_t bytesPerVertex, uint32_t need) {
  if (vb->capacity >= vb->bytesWritten + bytesPerVertex && vb->capacity >= vb->bytesWritten + need) return;
  uint32_t grown = bytesPerVertex + vb->capacity + vb->capacity / 2;
  Reallocate(vb, std::max(grown, vb->bytesWritten + need));
}

void BeginWriting(VertexBuffer* vb, const VertexFormat* f) {
  vb->writtenMask = 0;
  vb->writingFormat = f->id;
  vb->writingFormatRecord = f->id;
  vb->bytesWritten = 0;
  vb->vertexCount = 0;
  vb->elementCounter = 0;
  vb->elementsPerVertex = static_cast<uint32_t>(f->elementCount);
}

void EndWriting(VertexBuffer* vb) {
  vb->dataFormat = vb->writingFormat;
  vb->writingFormat = -1;
  vb->writingFormatRecord = -1;
  vb->writtenMask = 0;
}

// ---- sequential writers ----------------------------------------------------------

// Appends one element in call order; a bad id, an empty or frozen slot, a
// buffer not begun or a format gone does nothing.
void Append(int32_t id, const void* bytes, uint32_t size) {
  VertexBuffer* vb = Writable(id);
  if (!vb) return;
  const VertexFormat* f = VertexFormat_Find(vb->writingFormatRecord);
  if (!f) return;
  Reserve(vb, f->bytesPerVertex, size);
  std::memcpy(vb->data + vb->bytesWritten, bytes, size);
  vb->bytesWritten += size;
  if (++vb->elementCounter >= vb->elementsPerVertex) {
    ++vb->vertexCount;
    vb->elementCounter = 0;
  }
}

uint32_t ColourWord(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  uint32_t byte = a >= 255.0f ? 255u : a > 0.0f ? static_cast<uint32_t>(a) : 0u;
  return (colour & 0xFFFFFFu) | (byte << 24);
}

template <int kFloats>
void FastFloats(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  float v[4] = {};
  for (int i = 0; i < kFloats && i + 1 < argc; ++i) v[i] = Arg_GetFloat(args, i + 1);
  Append(Arg_GetInt32(args, 0), v, 4 * kFloats);
}

void FastColour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 3) return;
  uint32_t word = ColourWord(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2));
  Append(Arg_GetInt32(args, 0), &word, 4);
}

void FastArgb(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 2) return;
  uint32_t word = Arg_GetUInt32(args, 1);
  Append(Arg_GetInt32(args, 0), &word, 4);
}

void FastUByte4(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 5) return;
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(Arg_GetUInt32(args, i + 1));
  Append(Arg_GetInt32(args, 0), b, 4);
}

// ---- strict writers --------------------------------------------------------------

VertexBuffer* VertexBuffer_CheckWrite(RValue& result, int argc, RValue* args, int expected) {
  RValue_AssignReal(&result, 0);
  if (argc != expected) {
    Error_Report("VERTEX BUILDER: Illegal argument count");
    return nullptr;
  }
  VertexBuffer* vb = Writable(Arg_GetInt32(args, 0));
  if (!vb) {
    Error_Report("VERTEX BUILDER: Illegal vertex buffer specified.");
    return nullptr;
  }
  if (vb->writingFormat == -1) {
    Error_Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    return nullptr;
  }
  if (vb->writtenMask == 0) {
    if (const VertexFormat* f = VertexFormat_Find(vb->writingFormat)) Reserve(vb, f->bytesPerVertex, 0);
  }
  return vb;
}

// The place of the first unwritten element of that usage (any when -1) and
// type, or null after reporting why there is none.
uint8_t* WriteElement(VertexBuffer* vb, int usage, int type, const char* name) {
  const VertexFormat* f = VertexFormat_Find(vb->writingFormat);
  if (!f) {
    Error_Report("VERTEX BUILDER: vertex format invalid\n\n");
    return nullptr;
  }
  const VertexFormatElement* taken = nullptr;
  bool skipped = false;
  for (const VertexFormatElement& e : f->elements) {
    if ((usage >= 0 && e.usage != usage) || e.type != type) continue;
    if (vb->writtenMask & e.bit) {
      skipped = true;
      continue;
    }
    taken = &e;
    break;
  }
  if (!taken) {
    Error_Report(skipped ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                         : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
  }
  vb->writtenMask |= taken->bit;
  if (name) {
    for (uint32_t bit = 1; bit < taken->bit; bit <<= 1) {
      if (!(vb->writtenMask & bit)) {
        DebugConsole->Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same order as "
            "format "
            "declaration\n",
            name);
      }
    }
  }
  uint8_t* place = vb->data + vb->bytesWritten + taken->offset;
  if (vb->writtenMask == f->elementMask) {
    vb->writtenMask = 0;
    ++vb->vertexCount;
    vb->bytesWritten += f->bytesPerVertex;
  }
  return place;
}

// As WriteElement, matched on the type alone and without the order warning.
uint8_t* WriteElementOfType(VertexBuffer* vb, int type) {
  return WriteElement(vb, -1, type, nullptr);
}

void Store(RValue& result, int argc, RValue* args, int expected, int usage, int type, const char* name,
           const void* bytes, uint32_t size) {
  VertexBuffer* vb = VertexBuffer_CheckWrite(result, argc, args, expected);
  if (!vb) return;
  uint8_t* place = usage >= 0 ? WriteElement(vb, usage, type, name) : WriteElementOfType(vb, type);
  if (place) std::memcpy(place, bytes, size);
}

template <int kCount>
void ReadFloats(int argc, RValue* args, float* out) {
  for (int i = 0; i < kCount; ++i) out[i] = i + 1 < argc ? Arg_GetFloat(args, i + 1) : 0.0f;
}

#define KK_STRICT_FLOATS(fn, n, usage, type, name)                          \
  void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { \
    float v[n];                                                             \
    ReadFloats<n>(argc, args, v);                                           \
    Store(result, argc, args, n + 1, usage, type, name, v, sizeof v);       \
  }
KK_STRICT_FLOATS(F_Position, 2, 1, 2, "vertex_position")
KK_STRICT_FLOATS(F_Position3d, 3, 1, 3, "vertex_position_3d")
KK_STRICT_FLOATS(F_Texcoord, 2, 4, 2, "vertex_texcoord")
KK_STRICT_FLOATS(F_Normal, 3, 3, 3, "vertex_normal")
KK_STRICT_FLOATS(F_Float1, 1, -1, 1, nullptr)
KK_STRICT_FLOATS(F_Float2, 2, -1, 2, nullptr)
KK_STRICT_FLOATS(F_Float3, 3, -1, 3, nullptr)
KK_STRICT_FLOATS(F_Float4, 4, -1, 4, nullptr)
#undef KK_STRICT_FLOATS

void F_Colour(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  uint32_t word = argc == 3 ? ColourWord(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2)) : 0;
  Store(result, argc, args, 3, 2, 5, "vertex_colour", &word, 4);
}

void F_Argb(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  uint32_t word = argc == 2 ? Arg_GetUInt32(args, 1) : 0;
  Store(result, argc, args, 2, 2, 5, "vertex_argb", &word, 4);
}

void F_UByte4(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  uint8_t b[4] = {};
  for (int i = 0; i < 4 && argc == 5; ++i) b[i] = static_cast<uint8_t>(Arg_GetUInt32(args, i + 1));
  Store(result, argc, args, 5, -1, 6, nullptr, b, 4);
}

// ---- buffers ---------------------------------------------------------------------

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_AssignReal(&result, -1);
  if (argc != 0) return Error_Report("vertex_create_buffer: Illegal argument count");
  RValue_AssignReal(&result, VertexBuffer_Create(0x8000));
}

void F_CreateExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  uint32_t size = argc > 0 ? Arg_GetUInt32(args, 0) : 0;
  RValue_AssignReal(&result, VertexBuffer_Create(std::max(size, kMinimumCapacity)));
}

void F_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc != 1) return Error_Report("vertex_delete_buffer: Illegal argument count");
  int32_t id = Arg_GetInt32(args, 0);
  VertexBuffer* vb = Slot(id);
  if (!vb) return Error_Report("vertex_delete_buffer: Invalid vertex buffer specified");
  MemoryManager_Free(vb->data);
  if (vb->gpuBuffer) GR_VertexBuffer_ReleaseD3D(vb->gpuBuffer);
  delete vb->gpuBuffer;
  delete vb;
  vertexBufferTable()[id] = nullptr;
}

void F_Begin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return Error_Report("Illegal vertex buffer specified");
  VertexBuffer* vb = Writable(Arg_GetInt32(args, 0));
  if (!vb) return Error_Report("Illegal vertex buffer specified");
  const VertexFormat* f = VertexFormat_Find(Arg_GetInt32(args, 1));
  // A format without elements has no stride to write vertices at.
  if (!f || f->bytesPerVertex == 0) return Error_Report("Illegal vertex format specified");
  BeginWriting(vb, f);
}

void F_End(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  VertexBuffer* vb = argc > 0 ? Writable(Arg_GetInt32(args, 0)) : nullptr;
  if (!vb) return Error_Report("Illegal vertex buffer specified.");
  if (vb->writtenMask != 0) return Error_Report("Must finish writing vertex before end.");
  EndWriting(vb);
}

D3DTexture* TextureOf(int64_t value) {
  if (value == -1) return nullptr;
  int count = GR_Texture_Count();
  if (value >= 0 && value < count) {
    int id = static_cast<int>(value);
    return GR_Texture_Prepare(id, false, false, false, true) ? GR_Texture_GetD3D(id) : nullptr;
  }
  TextureHandleRef ref;
  if (!TextureHandle_Resolve(value, count, &ref) || !ref.entry) return nullptr;
  return GR_Texture_GetD3D(ref.id);
}

// Copies `count` vertices of `vb` from vertex `first` into the batch.
void CopyToBatch(const VertexBuffer* vb, int kind, D3DTexture* texture, uint32_t stride, uint32_t first,
                 uint32_t count) {
  uint8_t* out = GR_Batch_AllocVerts(kind, texture, vb->dataFormat, static_cast<int>(count));
  std::memcpy(out, vb->data + static_cast<size_t>(first) * stride, static_cast<size_t>(count) * stride);
}

void VertexBuffer_SubmitFast(RValue& result, int32_t id, int kind, int64_t textureValue) {
  RValue_AssignReal(&result, -1);
  VertexBuffer* vb = Slot(id);
  if (!vb) return;
  D3DTexture* texture = TextureOf(textureValue);
  if (vb->frozen) {
    if (GR_Batch_CanFreeze(kind) && vb->gpuBuffer)
      GR_VertexBuffer_Submit(kind, static_cast<uint32_t>(vb->vertexCount), 0, vb->dataFormat, texture,
                             vb->gpuBuffer);
    return;
  }
  const VertexFormat* f = VertexFormat_Find(vb->dataFormat);
  if (!f) return Error_Report("vertex_submit: vertex format invalid");
  if (f->bytesPerVertex == 0) return Error_Report("vertex_submit: Illegal vertex format specified");
  if (!Shader_Current() && !GR_Batch_HasPositionAndColour(f->usageMask)) {
    return Error_Report(
        "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
        "position and "
        "colour)");
  }
  const uint32_t stride = f->bytesPerVertex;
  // Only whole vertices that the data holds are drawn.
  const uint32_t count =
      std::min(static_cast<uint32_t>(std::max(vb->vertexCount, 0)), vb->bytesWritten / stride);
  if (count == 0) return;
  const uint32_t maxBytes = GR_Batch_MaxChunkBytes();
  if (static_cast<uint64_t>(count) * stride < maxBytes && count < static_cast<uint32_t>(kMaxBatchVertices)) {
    CopyToBatch(vb, kind, texture, stride, 0, count);
    return;
  }
  uint32_t unit = kind == kPrimPointList ? 1 : kind == kPrimLineList ? 2 : kind == kPrimTriangleList ? 3 : 0;
  if (unit == 0) {
    DebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
    return;
  }
  uint32_t chunk = std::min(maxBytes / stride, static_cast<uint32_t>(kMaxBatchVertices));
  chunk -= chunk % unit;
  if (chunk == 0) {
    DebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
    return;
  }
  for (uint32_t first = 0; first < count; first += chunk) {
    CopyToBatch(vb, kind, texture, stride, first, std::min(chunk, count - first));
  }
}

void F_Submit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc != 3) return Error_Report("vertex_submit: Illegal argument count");
  int32_t id = Arg_GetInt32(args, 0);
  VertexBuffer* vb = Slot(id);
  if (!vb) return Error_Report("vertex_submit: Illegal vertex buffer specified.");
  if (vb->dataFormat == -1)
    return Error_Report("vertex_submit: Must finish with vertex_end() before submitting.");
  int32_t kind = Arg_GetInt32(args, 1);
  if (kind < kPrimPointList || kind > (vb->frozen ? kPrimTriangleStrip : kPrimTriangleFan))
    return Error_Report("vertex_submit: Primitive type error.");
  VertexBuffer_SubmitFast(result, id, kind, Arg_GetNumberOrPointer(args, 2));
}

void FastSubmit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  VertexBuffer_SubmitFast(result, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                          Arg_GetNumberOrPointer(args, 2));
}

void F_Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc != 1) return Error_Report("vertex_freeze: Illegal argument count");
  VertexBuffer* vb = Writable(Arg_GetInt32(args, 0));
  if (!vb) return Error_Report("vertex_freeze: Illegal vertex buffer specified.");
  if (vb->writingFormat != -1) return Error_Report("vertex_freeze: must end the vertex builder first");
  RValue_AssignReal(&result, VertexBuffer_Freeze(vb));
}

void FastFreeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  VertexBuffer* vb = argc > 0 ? Writable(Arg_GetInt32(args, 0)) : nullptr;
  if (vb) VertexBuffer_Freeze(vb);
}

void F_GetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc != 1) return Error_Report("vertex_get_number: Illegal argument count");
  VertexBuffer* vb = Slot(Arg_GetInt32(args, 0));
  if (!vb) return Error_Report("vertex_get_number: specified vertex buffer doesn't exists");
  RValue_AssignReal(&result, vb->vertexCount);
}

void F_GetBufferSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  VertexBuffer* vb = argc > 0 ? Slot(Arg_GetInt32(args, 0)) : nullptr;
  if (!vb) {
    RValue_AssignReal(&result, -1);
    return Error_Report("Vertex Buffer index is out of range");
  }
  RValue_AssignReal(&result, vb->capacity);
}

// Both creators from a byte buffer; `ranged` is the _ext form with its offset
// and count.
void CreateFromBuffer(RValue& result, int argc, RValue* args, bool ranged) {
  RValue_AssignReal(&result, -1);
  const char* name = ranged ? "vertex_create_buffer_from_buffer_ext" : "vertex_create_buffer_from_buffer";
  if (argc != (ranged ? 4 : 2)) return Error_Report("%s: Illegal argument count", name);
  IBuffer* source = Buffer_Get(Arg_GetInt32(args, 0));
  if (!source) return Error_Report("%s: specified buffer doesn't exists", name);
  const VertexFormat* f = VertexFormat_Find(Arg_GetInt32(args, 1));
  if (!f || f->bytesPerVertex == 0) return Error_Report("%s: specified vertex format doesn't exist", name);
  uint32_t used = static_cast<uint32_t>(std::max(source->usedSize, 0));
  int32_t id = -1;
  if (!ranged) {
    // The copy fills the block: only the room past it is cleared.
    const uint32_t capacity = std::max(used, kMinimumCapacity);
    id = VertexBuffer_Create(capacity, false);
    VertexBuffer* vb = vertexBufferTable()[id];
    if (used > 0) std::memcpy(vb->data, source->data, used);
    std::memset(vb->data + used, 0, std::max(capacity, 1u) - used);
    vb->bytesWritten = used;
    vb->vertexCount = static_cast<int32_t>(used / f->bytesPerVertex);
  } else {
    int32_t offset = Arg_GetInt32(args, 2);
    int32_t count = Arg_GetInt32(args, 3);
    if (offset < 0 || count < 0) return Error_Report("%s: Illegal offset or count", name);
    uint64_t bytes = static_cast<uint64_t>(count) * f->bytesPerVertex;
    if (bytes > 0x7FFFFFFF) return Error_Report("%s: Illegal offset or count", name);
    id = VertexBuffer_Create(static_cast<uint32_t>(bytes));
    VertexBuffer* vb = vertexBufferTable()[id];
    if (bytes > 0) {
      Buffer_CopyRaw(vb->data, static_cast<int32_t>(bytes), source->data, source->size, offset,
                     static_cast<int32_t>(bytes), 0, false, source->type == buffer_wrap);
    }
    vb->bytesWritten = static_cast<uint32_t>(bytes);
    vb->vertexCount = count;
  }
  VertexBuffer* vb = vertexBufferTable()[id];
  vb->dataFormat = f->id;
  vb->elementsPerVertex = static_cast<uint32_t>(f->elementCount);
  RValue_AssignReal(&result, id);
}

void F_CreateFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CreateFromBuffer(result, argc, args, false);
}

void F_CreateFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CreateFromBuffer(result, argc, args, true);
}

}  // namespace

bool VertexBuffer_Bytes(int32_t id, VertexBufferBytes* out) {
  VertexBuffer* vb = Slot(id);
  if (!vb) return false;
  out->data = vb->data;
  out->vertexCount = vb->vertexCount;
  out->frozen = vb->frozen;
  const VertexFormat* f = VertexFormat_Find(vb->dataFormat);
  out->stride = f ? static_cast<int32_t>(f->bytesPerVertex) : -1;
  return true;
}

namespace {

const VertexReleasePair kReleasePairs[] = {
    {"vertex_position", F_Position, FastFloats<2>},
    {"vertex_position_3d", F_Position3d, FastFloats<3>},
    {"vertex_colour", F_Colour, FastColour},
    {"vertex_color", F_Colour, FastColour},
    {"vertex_argb", F_Argb, FastArgb},
    {"vertex_texcoord", F_Texcoord, FastFloats<2>},
    {"vertex_normal", F_Normal, FastFloats<3>},
    {"vertex_float1", F_Float1, FastFloats<1>},
    {"vertex_float2", F_Float2, FastFloats<2>},
    {"vertex_float3", F_Float3, FastFloats<3>},
    {"vertex_float4", F_Float4, FastFloats<4>},
    {"vertex_ubyte4", F_UByte4, FastUByte4},
    {"vertex_submit", F_Submit, FastSubmit},
    {"vertex_freeze", F_Freeze, FastFreeze},
};

const int kReleaseArgs[] = {3, 4, 3, 3, 2, 3, 4, 2, 3, 4, 5, 5, 3, 1};

}  // namespace

VertexBuffer* VertexBuffer_Get(int32_t id) {
  return Slot(id);
}

bool VertexBuffer_WriteWholeVertex(int32_t id, const VertexElementKind* kinds, int count, const void* bytes,
                                   uint32_t size) {
  VertexBuffer* vb = Writable(id);
  if (!vb || vb->writingFormat == -1 || vb->writtenMask != 0) return false;
  const VertexFormat* f = VertexFormat_Find(vb->writingFormat);
  if (!f || f->elements.size() != static_cast<size_t>(count) || f->bytesPerVertex != size) return false;
  // Each element then is the first of its kind still unwritten and comes
  // after every element with a lower bit, so no writer would warn.
  for (int i = 0; i < count; ++i) {
    const VertexFormatElement& e = f->elements[static_cast<size_t>(i)];
    if (e.usage != kinds[i].usage || e.type != kinds[i].type || e.bit != 1u << i) return false;
  }
  if (f->elementMask != (count >= 32 ? ~0u : (1u << count) - 1)) return false;
  Reserve(vb, f->bytesPerVertex, 0);
  std::memcpy(vb->data + vb->bytesWritten, bytes, size);
  ++vb->vertexCount;
  vb->bytesWritten += f->bytesPerVertex;
  return true;
}

int32_t VertexBuffer_Create(uint32_t capacity, bool cleared) {
  std::vector<VertexBuffer*>& t = vertexBufferTable();
  size_t slot = std::find(t.begin(), t.end(), nullptr) - t.begin();
  if (slot == t.size()) t.resize(t.empty() ? 32 : t.size() * 2, nullptr);
  auto* vb = new VertexBuffer;
  vb->data =
      static_cast<uint8_t*>(MemoryManager_Allocate(std::max(capacity, 1u), __FILE__, __LINE__, cleared));
  vb->capacity = capacity;
  t[slot] = vb;
  return static_cast<int32_t>(slot);
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb) {
  vb->gpuBuffer = new VertexBufferGPU;
  GR_VertexBuffer_CreateD3D(vb->gpuBuffer, vb->dataFormat,
                            static_cast<uint32_t>(std::max(vb->vertexCount, 0)), 0);
  GR_VertexBuffer_Update(vb->gpuBuffer, vb->data, vb->bytesWritten);
  vb->frozen = true;
  MemoryManager_Free(vb->data);
  vb->data = nullptr;
  return 0;
}

void VertexBuffer_ReleaseAllGPU() {
  for (VertexBuffer* vb : vertexBufferTable()) {
    if (!vb || !vb->gpuBuffer) continue;
    GR_VertexBuffer_ReleaseD3D(vb->gpuBuffer);
    delete vb->gpuBuffer;
    vb->gpuBuffer = nullptr;
  }
}

void VertexBuffer_FreeAll() {
  VertexBuffer_ReleaseAllGPU();
  for (VertexBuffer*& vb : vertexBufferTable()) {
    if (!vb) continue;
    MemoryManager_Free(vb->data);
    delete vb;
    vb = nullptr;
  }
}

void VertexBuffer_Begin(int32_t id, int32_t format) {
  VertexBuffer* vb = Writable(id);
  const VertexFormat* f = VertexFormat_Find(format);
  if (!vb) return Error_Report("Illegal vertex buffer specified");
  if (!f || f->bytesPerVertex == 0) return Error_Report("Illegal vertex format specified");
  BeginWriting(vb, f);
}

void VertexBuffer_End(int32_t id) {
  VertexBuffer* vb = Writable(id);
  if (!vb) return Error_Report("Illegal vertex buffer specified.");
  if (vb->writtenMask != 0) return Error_Report("Must finish writing vertex before end.");
  EndWriting(vb);
}

void VertexBuffer_Colour(int32_t id, int32_t colour, float alpha) {
  uint32_t word = ColourWord(static_cast<uint32_t>(colour), alpha);
  Append(id, &word, 4);
}

void VertexBuffer_Float3(int32_t id, float a, float b, float c) {
  const float v[3] = {a, b, c};
  Append(id, v, sizeof v);
}

void VertexBuffer_Float2(int32_t id, float a, float b) {
  const float v[2] = {a, b};
  Append(id, v, sizeof v);
}

const VertexReleasePair* VertexBuffer_ReleasePairs(int* count) {
  *count = static_cast<int>(std::size(kReleasePairs));
  return kReleasePairs;
}

void VertexBuffer_SetReleaseMode(bool strict) {
  for (const VertexReleasePair& p : kReleasePairs)
    Code_Function_Replace(p.name, strict ? p.checked : p.unchecked);
}

void VertexBuffer_RegisterBuiltins() {
  Code_Function_Add("vertex_create_buffer", F_Create, 0);
  Code_Function_Add("vertex_create_buffer_ext", F_CreateExt, 1);
  Code_Function_Add("vertex_delete_buffer", F_Delete, 1);
  Code_Function_Add("vertex_begin", F_Begin, 2);
  Code_Function_Add("vertex_end", F_End, 1);
  for (size_t i = 0; i < std::size(kReleasePairs); ++i)
    Code_Function_Add(kReleasePairs[i].name, kReleasePairs[i].checked, kReleaseArgs[i]);
  Code_Function_Add("vertex_get_number", F_GetNumber, 1);
  Code_Function_Add("vertex_get_buffer_size", F_GetBufferSize, 1);
  Code_Function_Add("vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2);
  Code_Function_Add("vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4);
}
