// Stored texture data of any bytes, as a texture page holds it: a record is
// made by its tag, its GPU objects are made (on the no-op back end, which
// checks every upload against the texture's size) and it is freed. A "RAW "
// block whose header claims more than the block holds must never be read
// past its end.
#include <cstdint>
#include <cstring>

#include "core/memory/memory_manager.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "platform/gpu/device.h"

namespace {

bool StartOnce() {
  static bool started = [] {
    GR_D3D_SetBackend(gpu::Backend::kNoop);
    return GR_D3D_Init(nullptr, 16, 16, 0) && GR_D3D_Device() != nullptr;
  }();
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!StartOnce()) __builtin_trap();
  // The record keeps the block and frees it with itself; an exact-size copy
  // lets the sanitizers see any read past it.
  auto* block = static_cast<uint8_t*>(KK_MALLOC(size > 0 ? size : 1));
  if (size > 0) std::memcpy(block, data, size);
  TextureInfo info{};
  D3DTexture* texture = GR_D3D_CreateTextureFromData(block, size, &info, 0, true);
  if (texture == nullptr) {
    MemoryManager_Free(block);
    return 0;
  }
  GR_D3D_PrepareTexture(texture);
  GR_D3D_FreeTexture(texture);
  return 0;
}
