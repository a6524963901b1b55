// Vertex and constant buffers in the OpenGL back end.
#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

bool ValidBufferDesc(const BufferDesc& d) {
  if (d.size == 0) return false;
  if (d.bind == kBindConstantBuffer) return d.size % 16 == 0 && d.size <= 65536;
  return d.bind == kBindVertexBuffer;
}

}  // namespace

Result GlDevice::CreateBuffer(const BufferDesc& desc, const void* initial_data, BufferHandle* out) {
  *out = {};
  if (!ValidBufferDesc(desc)) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GlBuffer b;
  b.desc = desc;
  gl_.CreateBuffers(1, &b.name);
  // Dynamic buffers also take whole updates, so a caller that updates one
  // instead of mapping it still gets its data in.
  GLbitfield flags = GL_DYNAMIC_STORAGE_BIT | (desc.usage == BufferUsage::kDynamic ? GL_MAP_WRITE_BIT : 0);
  gl_.NamedBufferStorage(b.name, desc.size, initial_data, flags);
  Result r = TakeGlError();
  if (r == Result::kOk) *out = buffers_.Add(b);
  if (!out->valid()) {
    gl_.DeleteBuffers(1, &b.name);
    return r == Result::kOk ? Result::kOutOfMemory : r;
  }
  return Result::kOk;
}

void GlDevice::DestroyBuffer(BufferHandle buffer) {
  GlBuffer* b = buffers_.Get(buffer);
  if (!b) return;
  if (b->mapped) gl_.UnmapNamedBuffer(b->name);
  gl_.DeleteBuffers(1, &b->name);
  buffers_.Remove(buffer);
}

// Discard orphans the storage, so the GPU keeps reading the old contents
// while the caller fills new ones; no-overwrite maps without waiting, on the
// caller's promise not to touch bytes that queued draws read.
Result GlDevice::MapBuffer(BufferHandle buffer, MapMode mode, void** data) {
  *data = nullptr;
  GlBuffer* b = buffers_.Get(buffer);
  if (!b || b->mapped || b->desc.usage != BufferUsage::kDynamic) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GLbitfield access = GL_MAP_WRITE_BIT | (mode == MapMode::kWriteDiscard ? GL_MAP_INVALIDATE_BUFFER_BIT
                                                                         : GL_MAP_UNSYNCHRONIZED_BIT);
  *data = gl_.MapNamedBufferRange(b->name, 0, b->desc.size, access);
  if (!*data) return TakeGlError() == Result::kOutOfMemory ? Result::kOutOfMemory : Result::kFail;
  b->mapped = true;
  return Result::kOk;
}

void GlDevice::UnmapBuffer(BufferHandle buffer) {
  GlBuffer* b = buffers_.Get(buffer);
  if (!b || !b->mapped) return;
  gl_.UnmapNamedBuffer(b->name);
  b->mapped = false;
}

Result GlDevice::UpdateBuffer(BufferHandle buffer, uint32_t offset, const void* data, uint32_t size) {
  GlBuffer* b = buffers_.Get(buffer);
  if (!b || !data || b->mapped || offset > b->desc.size || size > b->desc.size - offset)
    return Result::kInvalidArg;
  if (b->desc.bind == kBindConstantBuffer && (offset != 0 || size != b->desc.size))
    return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  gl_.NamedBufferSubData(b->name, offset, size, data);
  return TakeHotPathGlError();
}

}  // namespace gpu
