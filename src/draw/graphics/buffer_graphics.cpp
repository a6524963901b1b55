// The buffer builtins over drawing's records: a surface's pixels read into a
// buffer and written back (buffer_get_surface, buffer_set_surface), and a
// vertex buffer's bytes copied into a buffer.
#include "draw/graphics/buffer_graphics.h"

#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "io/buffers/buffer_table.h"

namespace {

// The surface's texture on the GPU, or null.
D3DTexture* SurfaceTexture(int32_t id) {
  Surface* s = GR_Surface_Get(id);
  return s != nullptr ? GR_Texture_GetD3D(s->textureId) : nullptr;
}

// The surface's size in bytes, or -1 when it is missing or not ready.
int64_t SurfaceBytes(int32_t id, int32_t* width, int32_t* height, int32_t* bytesPerPixel) {
  D3DTexture* t = SurfaceTexture(id);
  if (t == nullptr) return -1;
  *width = GR_Surface_GetWidth(id);
  *height = GR_Surface_GetHeight(id);
  *bytesPerPixel = Surface_FormatPixelSize(t->format);
  if (*width <= 0 || *height <= 0 || *bytesPerPixel <= 0) return -1;
  return static_cast<int64_t>(*width) * *height * *bytesPerPixel;
}

}  // namespace

void IBuffer::GetSurface(int32_t surface) {
  IBuffer* b = this;
  int32_t w = 0, h = 0, bpp = 0;
  const int64_t bytes = SurfaceBytes(surface, &w, &h, &bpp);
  if (bytes < 0 || bytes > INT32_MAX) return;
  // Whatever is queued for the surface is drawn before its pixels are read.
  GR_Batch_Flush();
  uint8_t* pixels = GR_Texture_ReadPixelsEx(SurfaceTexture(surface), 0, 0, w, h, 0, 0);
  if (pixels == nullptr) return;
  const int32_t row = w * bpp;
  for (int32_t y = 0; y < h; ++y) {
    if (b->WriteArray(BUFFER_U8, pixels + static_cast<int64_t>(y) * row, row) != BUFFER_OK) break;
  }
  MemoryManager_Free(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
  IBuffer* b = this;
  int32_t w = 0, h = 0, bpp = 0;
  const int64_t bytes = SurfaceBytes(surface, &w, &h, &bpp);
  if (bytes < 0 || offset < 0 || offset + bytes > b->size) return;
  GR_Batch_Flush();
  GR_Texture_WritePixels(b->data + offset, SurfaceTexture(surface), 0, 0, w, h);
}

namespace {

IBuffer* BufferAndSurface(const RValue* args, int32_t* surface) {
  const int32_t index = Arg_GetInt32(args, 0);
  IBuffer* b = Buffer_Get(index);
  if (!b) {
    Error_Report("Illegal Buffer Index %d", index);
    return nullptr;
  }
  *surface = Arg_GetInt32(args, 1);
  if (GR_Surface_Exists(*surface)) return b;
  Error_Report("surface does not exist %d", *surface);
  return nullptr;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  int32_t surface = -1;
  IBuffer* b = BufferAndSurface(args, &surface);
  if (!b) return;
  b->Seek(0, Arg_GetInt32(args, 2));
  b->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  int32_t surface = -1;
  if (IBuffer* b = BufferAndSurface(args, &surface)) b->SetSurface(surface, Arg_GetInt32(args, 2));
}

// ---- vertex buffers -----------------------------------------------------------------

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) return;
  VertexBufferBytes v;
  if (!VertexBuffer_Bytes(Arg_GetInt32(args, 0), &v)) {
    return Error_Report("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
  }
  if (v.frozen)
    return Error_Report("buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
  // Without a format there is no stride to size the copy by.
  if (v.vertexCount == 0 || v.stride < 0) {
    return Error_Report("buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
  }
  const int32_t type = Arg_GetInt32(args, 1);
  const int32_t alignment = Arg_GetInt32(args, 2);
  if (alignment < 1 || alignment > 1024)
    return Error_Report("buffer_create_from_vertex_buffer: Illegal alignment size");
  const int64_t bytes = static_cast<int64_t>(v.stride) * v.vertexCount;
  const int32_t index = bytes <= INT32_MAX ? Buffer_Create(static_cast<int32_t>(bytes), type, alignment) : -1;
  IBuffer* b = Buffer_Get(index);
  if (!b) return Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer");
  Buffer_CopyMemory(b, v.data, static_cast<int32_t>(bytes), 0, static_cast<int32_t>(bytes), 0, false, false,
                    false);
  result.real = index;
}

// The message after the prefix, or none: false when there was one (reported).
bool Refused(const char* prefix, const char* message) {
  if (!message) return false;
  Error_Report("%s%s", prefix, message);
  return true;
}

// The checks the two ranged vertex-buffer copies share, each message after
// the prefix; false when one failed (and was reported).
bool VertexRange(const char* prefix, const char* frozen, const char* empty, const VertexBufferBytes& v) {
  return !Refused(prefix, v.frozen ? frozen : v.vertexCount == 0 ? empty : nullptr);
}

// The count is clipped to the vertices from first on.
bool VertexSpan(const char* prefix, const VertexBufferBytes& v, int32_t first, int32_t* count) {
  if (Refused(prefix, *count <= 0 ? "Specified number of verts invalid." : nullptr)) return false;
  if (Refused(prefix,
              first < 0 || first >= v.vertexCount ? "Specified start vertex out of range." : nullptr)) {
    return false;
  }
  if (*count > v.vertexCount - first) *count = v.vertexCount - first;
  return !Refused(prefix, v.stride < 0 ? "vertex format is invalid." : nullptr);
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 5) return;
  static const char kPrefix[] = "buffer_create_from_vertex_buffer_ext: ";
  VertexBufferBytes v;
  if (!VertexBuffer_Bytes(Arg_GetInt32(args, 0), &v)) {
    return Error_Report("%sSpecified vertex buffer doesn't exist.", kPrefix);
  }
  int32_t count = Arg_GetInt32(args, 4);
  const int32_t first = Arg_GetInt32(args, 3);
  if (!VertexRange(kPrefix, "Can't create buffer from frozen vertex buffer.",
                   "Can't create buffer from empty vertex buffer.", v)) {
    return;
  }
  const int32_t alignment = Arg_GetInt32(args, 2);
  if (alignment < 1 || alignment > 1024) return Error_Report("%sIllegal alignment size", kPrefix);
  if (!VertexSpan(kPrefix, v, first, &count)) return;
  const int64_t bytes = static_cast<int64_t>(v.stride) * count;
  const int32_t index =
      bytes <= INT32_MAX ? Buffer_Create(static_cast<int32_t>(bytes), Arg_GetInt32(args, 1), alignment) : -1;
  IBuffer* b = Buffer_Get(index);
  if (!b) return Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer");
  const int64_t total = static_cast<int64_t>(v.stride) * v.vertexCount;
  Buffer_CopyMemory(b, v.data, static_cast<int32_t>(total), v.stride * first, static_cast<int32_t>(bytes), 0,
                    false, false, false);
  result.real = index;
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 5) return;
  static const char kPrefix[] = "buffer_copy_from_vertex_buffer: ";
  VertexBufferBytes v;
  if (!VertexBuffer_Bytes(Arg_GetInt32(args, 0), &v))
    return Error_Report("%sIllegal Vertex Buffer Index", kPrefix);
  const int32_t first = Arg_GetInt32(args, 1);
  int32_t count = Arg_GetInt32(args, 2);
  if (!VertexRange(kPrefix, "Can't copy from frozen vertex buffer.", "Can't copy from empty vertex buffer.",
                   v) ||
      !VertexSpan(kPrefix, v, first, &count)) {
    return;
  }
  IBuffer* destination = Buffer_Get(Arg_GetInt32(args, 3));
  if (!destination) return Error_Report("%sIllegal Destination Buffer Index", kPrefix);
  const int64_t total = static_cast<int64_t>(v.stride) * v.vertexCount;
  if (total > INT32_MAX) return;
  Buffer_CopyMemory(destination, v.data, static_cast<int32_t>(total), v.stride * first, v.stride * count,
                    Arg_GetInt32(args, 4), destination->type == buffer_grow || destination->size == 0,
                    destination->type == buffer_wrap, false);
}

struct BufferGraphicsBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};
const BufferGraphicsBuiltin kBufferGraphicsBuiltins[] = {
    {"buffer_get_surface", F_BufferGetSurface, 3},
    {"buffer_set_surface", F_BufferSetSurface, 3},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
};

}  // namespace

// They take their places in the buffer table.
void BufferGraphics_RegisterBuiltins() {
  for (const BufferGraphicsBuiltin& b : kBufferGraphicsBuiltins) {
    Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
  }
}
