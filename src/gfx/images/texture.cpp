#include "gfx/images/texture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/values/value.h"
#include "gfx/display/display.h"
#include "gfx/images/engine_images.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture_internal.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"
#include "platform/gpu/device.h"

namespace {

constexpr int kLargestDimension = 16384;
constexpr uint32_t kRawTag = 0x20574152;  // "RAW "

struct TextureGlobals {
  D3DTexture* head = nullptr;
  int max_size = 2048;
  // Stored data inside the game data image belongs to the file.
  const uint8_t* gameData = nullptr;
  size_t gameDataSize = 0;
  int debugLevel = 0;
  std::vector<const char*> groupNames;  // by texture id; null: no group
};

TextureGlobals& Globals() {
  static TextureGlobals g;
  return g;
}

uint32_t ReadU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A "RAW " block's header, checked against the block's size.
bool RawHeader(const uint8_t* data, size_t size, int* width, int* height, int* format) {
  if (data == nullptr || size < 16 || ReadU32(data) != kRawTag) return false;
  uint32_t w = ReadU32(data + 4), h = ReadU32(data + 8);
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *format = ReadU32(data + 12) == 1 ? kSurfaceRGBA4 : kSurfaceRGBA8;
  return true;
}

// The pixels of a "RAW " block in place, or null when the block is shorter
// than its header says.
const uint8_t* RawPixels(const uint8_t* data, size_t size, int* width, int* height) {
  int format;
  if (!RawHeader(data, size, width, height, &format)) return nullptr;
  // Divided rather than multiplied: a huge header must not wrap the product.
  uint64_t rows_fit = *width == 0 ? UINT64_MAX : (size - 16) / Surface_FormatPixelSize(format) / *width;
  return static_cast<uint64_t>(*height) <= rows_fit ? data + 16 : nullptr;
}

int MipLevels(int width, int height, int limit) {
  int levels = 1;
  for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
  if (limit > 0 && levels > limit + 1) levels = limit + 1;
  return levels;
}

// Halves an RGBA8 level with a box filter: a 2 x 2 block per texel, or a pair
// once the previous level is a single row or column.
void HalveLevel(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
  auto at = [&](int x, int y) { return src + (static_cast<size_t>(y) * sw + x) * 4; };
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      uint8_t* out = dst + (static_cast<size_t>(y) * dw + x) * 4;
      if (sw == 1 || sh == 1) {
        const uint8_t* a = sw == 1 ? at(0, 2 * y) : at(2 * x, 0);
        const uint8_t* b = sw == 1 ? at(0, 2 * y + 1) : at(2 * x + 1, 0);
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] + b[c]) / 2);
      } else {
        const uint8_t *p0 = at(2 * x, 2 * y), *p1 = at(2 * x + 1, 2 * y);
        const uint8_t *p2 = at(2 * x, 2 * y + 1), *p3 = at(2 * x + 1, 2 * y + 1);
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((p0[c] + p1[c] + p2[c] + p3[c]) / 4);
      }
    }
  }
}

void UploadMips(gpu::Device* device, gpu::TextureHandle texture, const uint8_t* level0, int width, int height,
                int levels) {
  int dw = std::max(width / 2, 1), dh = std::max(height / 2, 1);
  std::vector<uint8_t> scratch[2] = {std::vector<uint8_t>(static_cast<size_t>(dw) * dh * 4),
                                     std::vector<uint8_t>(static_cast<size_t>(dw) * dh * 4)};
  const uint8_t* prev = level0;
  int pw = width, ph = height;
  for (int level = 1; level < levels && !(pw == 1 && ph == 1); ++level) {
    int w = std::max(pw / 2, 1), h = std::max(ph / 2, 1);
    uint8_t* out = scratch[level & 1].data();
    HalveLevel(prev, pw, ph, out, w, h);
    device->UpdateTexture(texture, level, {0, 0, w, h}, out, static_cast<uint32_t>(w) * 4);
    prev = out;
    pw = w;
    ph = h;
  }
}

// Decoded pixels of the record's stored data, with the block that must be
// given back to the decoder (null for pixels used in place).
struct SourcePixels {
  const uint8_t* pixels = nullptr;
  uint8_t* decoded = nullptr;
  ImageKind kind = ImageKind::kPNG;
  int width = 0, height = 0;
};

SourcePixels DecodeStored(const D3DTexture* t) {
  SourcePixels s;
  ImageKind kind;
  int fmt;
  if (RawHeader(t->storedData, t->storedSize, &s.width, &s.height, &fmt)) {
    s.pixels = RawPixels(t->storedData, t->storedSize, &s.width, &s.height);
    if (s.pixels == nullptr) {
      DebugConsole->Output("RAW texture data is shorter than its %d x %d header\n", s.width, s.height);
      s.width = s.height = 0;
    }
    return s;
  }
  if (!GR_D3D_ImageKindOf(t->storedData, t->storedSize, &kind)) return s;
  bool scale = (t->flags & kTexNoScale) == 0 && (kind == ImageKind::kPNG || kind == ImageKind::kGIF);
  s.decoded = Image_Decode(kind, t->storedData, t->storedSize, scale, &s.width, &s.height);
  s.pixels = s.decoded;
  s.kind = kind;
  if (s.decoded == nullptr) s.width = s.height = 0;
  return s;
}

void ReleaseDecoded(SourcePixels* s) {
  if (s->decoded == nullptr) return;
  MemoryManager_Free(s->decoded);
  s->decoded = nullptr;
}

void DestroyObjects(gpu::Device* device, D3DTextureObjects* o) {
  if (device != nullptr) {
    device->DestroyView(o->target_view);
    device->DestroyView(o->view);
    device->DestroyTexture(o->texture);
    device->DestroyView(o->depth_view);
    device->DestroyTexture(o->depth);
    device->DestroyTexture(o->twin);
  }
  delete o;
}

// The render-target half of SetupD3DTexture: the twin when anti-aliasing
// asks for one, the target view and the depth buffer.
void MakeTargetObjects(gpu::Device* device, D3DTexture* t, D3DTextureObjects* o, gpu::TextureDesc* desc) {
  int samples = g_Display.anti_aliasing;
  if (samples < 1) {
    desc->bind |= gpu::kBindRenderTarget;
    return;
  }
  if (device->CheckMultisampleQualityLevels(desc->format, samples) > 0) {
    gpu::TextureDesc twin = *desc;
    twin.sample_count = samples;
    twin.mip_levels = 1;
    twin.bind = gpu::kBindRenderTarget;
    GR_D3D_CHECK(device->CreateTexture(twin, &o->twin), "GR_D3D_Device->CreateTexture2D");
    if (o->twin.valid()) o->flags |= kObjHasTwin;
  }
  if (!o->twin.valid()) desc->bind |= gpu::kBindRenderTarget;
  (void)t;
}

void MakeTargetViews(gpu::Device* device, D3DTexture* t, D3DTextureObjects* o) {
  gpu::TextureHandle colour = o->twin.valid() ? o->twin : o->texture;
  GR_D3D_CHECK(device->CreateRenderTargetView(colour, 0, &o->target_view),
               "GR_D3D_Device->CreateRenderTargetView");
  if (!(t->flags & kTexHasDepth)) return;
  gpu::TextureDesc depth;
  depth.width = o->desc.width;
  depth.height = o->desc.height;
  depth.format = gpu::Format::kD24S8;
  depth.bind = gpu::kBindDepthStencil;
  if (o->twin.valid()) {
    int samples = g_Display.anti_aliasing;
    if (device->CheckMultisampleQualityLevels(gpu::Format::kD24S8, samples) > 0) depth.sample_count = samples;
  }
  GR_D3D_CHECK(device->CreateTexture(depth, &o->depth), "GR_D3D_Device->CreateTexture2D");
  if (o->depth.valid()) {
    GR_D3D_CHECK(device->CreateDepthStencilView(o->depth, &o->depth_view),
                 "GR_D3D_Device->CreateDepthStencilView");
  }
}

bool ModeSatisfied(const D3DTexture* t, int mipMode) {
  uint32_t f = t->objects->flags;
  switch (mipMode) {
    case 0:
      return (f & kObjMipsGenerated) == 0;
    case 1:
      return (f & kObjMipsGenerated) != 0 || (f & kObjMayHaveMips) == 0;
    case 2:
      return ((f & kObjMipsGenerated) != 0) == ((t->flags & kTexMipsWanted) != 0);
    default:
      return true;
  }
}

// Stored data that must never be freed with its record: the game data
// image's and the engine's own images.
bool IsPermanentData(const void* data) {
  const auto* p = static_cast<const uint8_t*>(data);
  const TextureGlobals& g = Globals();
  if (g.gameData != nullptr && p >= g.gameData && p < g.gameData + g.gameDataSize) return true;
  return EmbeddedTextures_Contains(data);
}

// The lines of texture_debug_messages: textures of groups from level 1,
// the others from level 2.
void DebugLine(const char* what, const D3DTexture* t) {
  const TextureGlobals& g = Globals();
  if (g.debugLevel <= 0 || t->textureId < 0) return;
  const size_t id = static_cast<size_t>(t->textureId);
  const char* group = id < g.groupNames.size() ? g.groupNames[id] : nullptr;
  if (group != nullptr) {
    DebugConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what, group,
                         t->textureId, t->width, t->height);
  } else if (g.debugLevel >= 2) {
    DebugConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                         t->textureId, t->width, t->height);
  }
}

void Texture_DebugFlushed(const D3DTexture* t) {
  DebugLine("flushed", t);
}
void Texture_DebugUnpacked(const D3DTexture* t) {
  DebugLine("unpacked", t);
}

}  // namespace

void GR_Texture_SetGameDataImage(const uint8_t* start, size_t size) {
  Globals().gameData = start;
  Globals().gameDataSize = size;
}

void GR_D3D_SetTextureDebugLevel(int level) {
  Globals().debugLevel = level;
}

int GR_D3D_TextureDebugLevel() {
  return Globals().debugLevel;
}

void GR_D3D_SetTextureGroupNames(std::vector<const char*> namesById) {
  Globals().groupNames = std::move(namesById);
}

bool GR_D3D_ImageKindOf(const uint8_t* d, size_t size, ImageKind* kind) {
  if (d == nullptr || size < 4) return false;
  if (d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
    *kind = ImageKind::kPNG;
  else if (std::memcmp(d, "GIF8", 4) == 0)
    *kind = ImageKind::kGIF;
  else if (std::memcmp(d, "fioq", 4) == 0)
    *kind = ImageKind::kQOI;
  else if (std::memcmp(d, "2zoq", 4) == 0)
    *kind = ImageKind::kQOIBzip2;
  else if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
    *kind = ImageKind::kJPEG;
  else
    return false;
  return true;
}

gpu::Format GR_D3D_FormatToGpu(int f) {
  switch (f) {
    case 1:
    case 2:
      return gpu::Format::kDXT1;
    case 3:
    case 4:
      return gpu::Format::kDXT3;
    case 5:
      return gpu::Format::kDXT5;
    case kSurfaceRGBA8:
      return gpu::Format::kRGBA8;
    case kSurfaceR16F:
      return gpu::Format::kR16F;
    case kSurfaceR32F:
      return gpu::Format::kR32F;
    case kSurfaceRGBA4:
      return gpu::Format::kRGBA4;
    case kSurfaceR8:
      return gpu::Format::kR8;
    case kSurfaceRG8:
      return gpu::Format::kRG8;
    case kSurfaceRGBA16F:
      return gpu::Format::kRGBA16F;
    case kSurfaceRGBA32F:
      return gpu::Format::kRGBA32F;
    default:
      return gpu::Format::kUnknown;
  }
}

int GR_D3D_FormatToDXGI(int f) {
  static const int kDxgi[16] = {0, 71, 71, 74, 74, 77, 28, 0, 0, 54, 41, 115, 61, 49, 10, 2};
  return f >= 0 && f < 16 ? kDxgi[f] : 0;
}

int Surface_FormatPixelSize(int f) {
  static const int kBytes[16] = {1, 1, 1, 1, 1, 1, 4, 1, 1, 2, 4, 2, 1, 2, 8, 16};
  return f >= 0 && f < 16 ? kBytes[f] : 1;
}

bool GR_Surface_FormatSupported(int f) {
  return GR_D3D_FormatSupported(f);
}

void GR_D3D_SetMaxTextureSize(int size) {
  Globals().max_size = size;
}
int GR_D3D_GetMaxTextureSize() {
  return Globals().max_size;
}

D3DTexture::D3DTexture(int w, int h, int limit) : width(w), height(h), mipLimit(limit) {
  next = Globals().head;
  Globals().head = this;
}

D3DTexture::~D3DTexture() {
  for (D3DTexture** p = &Globals().head; *p != nullptr; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      break;
    }
  }
}

D3DTexture* GR_D3D_TextureList() {
  return Globals().head;
}

D3DTexture* GR_D3D_NewTexture(int width, int height, int mipLimit, uint32_t createFlags, int format) {
  bool target = (createFlags & kNewRenderTarget) != 0;
  if (!target) {
    int max = Globals().max_size;
    width = std::min(width, max);
    height = std::min(height, max);
  }
  auto* t = new D3DTexture(width, height, target ? 0 : mipLimit);
  t->format = format;
  if (target && (createFlags & kNewWithDepth)) t->flags |= kTexHasDepth;
  if (createFlags & kNewMips) t->flags |= kTexMipsWanted;
  if (createFlags & kNewKeep) t->flags |= kTexKeep;
  if (!target && width > 0 && height > 0) {
    size_t bytes = static_cast<size_t>(width) * height * Surface_FormatPixelSize(format);
    t->pixels = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
  }
  return t;
}

D3DTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, size_t size, int width, int height,
                                           TextureInfo* info, int format) {
  int max = Globals().max_size;
  int w = std::min(width, max), h = std::min(height, max);
  if (info) *info = {w, h, Surface_FormatPixelSize(format) * 8, 0, format};
  D3DTexture* t = GR_D3D_NewTexture(w, h, 0, 0, format);
  Graphics::CopySurface(t, 0, width, height, pixels, size, format);
  return t;
}

D3DTexture* GR_D3D_CreateTextureFromData(const void* data, size_t size, TextureInfo* info, int,
                                         bool scalable) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  int w, h, format;
  if (RawHeader(bytes, size, &w, &h, &format)) {
    auto* t = new D3DTexture(w, h, 0);
    t->format = format;
    t->storedData = bytes;
    t->storedSize = size;
    if (info) *info = {w, h, format == kSurfaceRGBA4 ? 16 : 32, 0, format};
    return t;
  }
  ImageKind kind;
  if (!GR_D3D_ImageKindOf(bytes, size, &kind)) return nullptr;
  auto* t = new D3DTexture(1, 1, 0);
  t->format = kSurfaceRGBA8;
  t->storedData = bytes;
  t->storedSize = size;
  if (!scalable) t->flags |= kTexNoScale;
  if (Image_GetSize(kind, bytes, size, &w, &h) && w > 0 && h > 0) {
    t->width = w;
    t->height = h;
  } else {
    DebugConsole->Output("an error occured");
  }
  if (info) *info = {t->width, t->height, 32, 0, kSurfaceRGBA8};
  return t;
}

void SetupD3DTexture(D3DTexture* t, int mipMode, const uint8_t* given, int gw, int gh) {
  gpu::Device* device = GR_D3D_Device();
  if (t == nullptr || device == nullptr || (t->flags & kTexFailed)) return;
  SourcePixels src;
  bool target = false;
  src.width = t->width;
  src.height = t->height;
  if (t->storedData == nullptr) {
    src.pixels = t->pixels;
    target = t->pixels == nullptr;
  } else if (given != nullptr) {
    src.pixels = given;
    src.width = gw;
    src.height = gh;
  } else {
    src = DecodeStored(t);
  }
  if (src.width > kLargestDimension || src.height > kLargestDimension) {
    // Shown once for the record, which is then never tried again (a box on
    // every draw would stop the game).
    char text[256];
    std::snprintf(
        text, sizeof(text),
        "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
        "maximum allowable dimension (%d)\n",
        t->width, t->height, kLargestDimension);
    DebugConsole->Output("%s", text);
    ShowMessageBox(text);
    t->flags |= kTexFailed;
    ReleaseDecoded(&src);
    return;
  }
  if (src.width <= 0 || src.height <= 0) {
    ReleaseDecoded(&src);
    return;
  }
  auto* o = new D3DTextureObjects();
  gpu::TextureDesc desc;
  desc.width = src.width;
  desc.height = src.height;
  desc.format = GR_D3D_FormatToGpu(t->format);
  desc.bind = gpu::kBindShaderResource;
  if (desc.format == gpu::Format::kRGBA8 && src.pixels != nullptr) o->flags |= kObjMayHaveMips;
  bool mips = (o->flags & kObjMayHaveMips) && (mipMode == 1 || (mipMode == 2 && (t->flags & kTexMipsWanted)));
  desc.mip_levels = mips ? MipLevels(src.width, src.height, t->mipLimit) : 1;
  if (target) MakeTargetObjects(device, t, o, &desc);
  GR_D3D_CHECK(device->CreateTexture(desc, &o->texture), "GR_D3D_Device->CreateTexture2D");
  if (src.pixels != nullptr && o->texture.valid()) {
    uint32_t pitch = static_cast<uint32_t>(Surface_FormatPixelSize(t->format) * src.width);
    device->UpdateTexture(o->texture, 0, {0, 0, src.width, src.height}, src.pixels, pitch);
    if (desc.mip_levels >= 2) {
      UploadMips(device, o->texture, src.pixels, src.width, src.height, desc.mip_levels);
      o->flags |= kObjMipsGenerated;
    }
  }
  o->desc = desc;
  if (o->texture.valid()) {
    GR_D3D_CHECK(device->CreateShaderResourceView(o->texture, &o->view),
                 "GR_D3D_Device->CreateShaderResourceView");
  }
  if (target && o->texture.valid()) MakeTargetViews(device, t, o);
  t->objects = o;
  ReleaseDecoded(&src);
  if (!(t->flags & kTexUnpacked)) {
    t->flags |= kTexUnpacked;
    Texture_DebugUnpacked(t);
  }
}

void GR_D3D_EnsureTexture(D3DTexture* t, bool resolve, int mipMode, const uint8_t* pixels, int width,
                          int height) {
  if (t == nullptr) return;
  if (resolve) RenderTargets_BeforeUse(t);
  if (t->objects != nullptr && mipMode != -1 && !ModeSatisfied(t, mipMode)) {
    GR_D3D_ReleaseTextureObjects(t);
    SetupD3DTexture(t, mipMode, pixels, width, height);
  } else if (t->objects == nullptr) {
    SetupD3DTexture(t, mipMode, pixels, width, height);
  }
  D3DTextureObjects* o = t->objects;
  gpu::Device* device = GR_D3D_Device();
  if (resolve && o != nullptr && device != nullptr && (o->flags & kObjHasTwin) &&
      (o->flags & kObjResolvePending)) {
    GR_D3D_CHECK(device->ResolveTexture(o->texture, o->twin), "GR_D3D_Context->ResolveSubresource");
    o->flags &= ~kObjResolvePending;
  }
}

void GR_D3D_PrepareTexture(D3DTexture* t) {
  GR_D3D_EnsureTexture(t, true, g_RenderStateManager.GetSamplerState(0, kSS_MipEnable));
}

void GR_D3D_PrepareTextureFromPixels(D3DTexture* t, const uint8_t* pixels, int width, int height) {
  if (t == nullptr || pixels == nullptr) return;
  GR_D3D_EnsureTexture(t, true, g_RenderStateManager.GetSamplerState(0, kSS_MipEnable), pixels, width,
                       height);
}

bool Graphics::CopySurface(D3DTexture* t, int, int width, int height, const void* data, size_t size,
                           int format) {
  if (t == nullptr || t->width == 0 || t->height == 0 || width <= 0 || height <= 0) return true;
  if (format != t->format) {
    DebugConsole->Output(
        "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    return false;
  }
  size_t b = static_cast<size_t>(Surface_FormatPixelSize(format));
  int rows = std::min(t->height, height);
  if (size < b * rows * width || t->pixels == nullptr || data == nullptr) {
    DebugConsole->Output(
        "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    return false;
  }
  const auto* src = static_cast<const uint8_t*>(data);
  int cols = std::min(t->width, width);
  size_t dst_pitch = b * t->width;
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = t->pixels + y * dst_pitch;
    std::memcpy(row, src + y * b * width, b * cols);
    // Sampling with filtering reads one texel past the image: repeat its edge.
    if (width < t->width) std::memcpy(row + width * b, row + (width - 1) * b, b);
  }
  if (height < t->height)
    std::memcpy(t->pixels + height * dst_pitch, t->pixels + (height - 1) * dst_pitch, dst_pitch);
  if (t->objects != nullptr && t->objects->texture.valid()) {
    GR_D3D_Device()->UpdateTexture(t->objects->texture, 0, {0, 0, t->width, t->height}, t->pixels,
                                   static_cast<uint32_t>(dst_pitch));
  }
  return true;
}

bool GR_D3D_UpdateTextureRect(D3DTexture* t, int x, int y, int width, int height) {
  if (t == nullptr || t->pixels == nullptr) return false;
  if (t->objects == nullptr || !t->objects->texture.valid()) return true;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + width, t->width), y1 = std::min(y + height, t->height);
  if (x0 >= t->width || y0 >= t->height || x1 <= x0 || y1 <= y0) return true;
  size_t b = static_cast<size_t>(Surface_FormatPixelSize(t->format));
  const uint8_t* first = t->pixels + (static_cast<size_t>(y0) * t->width + x0) * b;
  GR_D3D_Device()->UpdateTexture(t->objects->texture, 0, {x0, y0, x1, y1}, first,
                                 static_cast<uint32_t>(b * t->width));
  return true;
}

namespace {

// The part of a width x height rectangle at (x, y) that lies on the texture.
bool ClipRect(const D3DTexture* t, int x, int y, int width, int height, gpu::Rect* r) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + width, t->width), y1 = std::min(y + height, t->height);
  if (x1 <= x0 || y1 <= y0) return false;
  *r = {x0, y0, x1, y1};
  return true;
}

}  // namespace

uint8_t* GR_Texture_ReadPixels(D3DTexture* t, int x, int y, int width, int height) {
  GR_Batch_Flush();
  gpu::Rect r;
  gpu::Device* device = GR_D3D_Device();
  if (t == nullptr || device == nullptr || width <= 0 || height <= 0 ||
      !ClipRect(t, x, y, width, height, &r)) {
    return nullptr;
  }
  GR_D3D_EnsureTexture(t, true, -1);
  if (t->objects == nullptr || !t->objects->texture.valid()) return nullptr;
  size_t b = static_cast<size_t>(Surface_FormatPixelSize(t->format));
  int cw = r.right - r.left, ch = r.bottom - r.top;
  std::vector<uint8_t> copy(b * cw * ch);
  if (gpu::Failed(
          device->ReadTexture(t->objects->texture, 0, r, copy.data(), static_cast<uint32_t>(copy.size())))) {
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(MemoryManager_Allocate(b * width * height, __FILE__, __LINE__, true));
  int dx = x < 0 ? -x : 0, dy = y < 0 ? -y : 0;
  for (int row = 0; row < ch; ++row) {
    std::memcpy(out + ((static_cast<size_t>(row) + dy) * width + dx) * b, copy.data() + row * b * cw, b * cw);
  }
  return out;
}

bool GR_Texture_ReadDepth(D3DTexture* t, std::vector<float>* depth) {
  GR_Batch_Flush();
  gpu::Device* device = GR_D3D_Device();
  RenderTargets_BeforeUse(t);
  if (t == nullptr || device == nullptr || t->objects == nullptr || !t->objects->depth.valid()) return false;
  const gpu::TextureDesc* d = device->GetTextureDesc(t->objects->depth);
  if (d == nullptr || d->sample_count != 1) return false;
  std::vector<uint32_t> words(static_cast<size_t>(d->width) * d->height);
  if (gpu::Failed(device->ReadTexture(t->objects->depth, 0, {0, 0, d->width, d->height}, words.data(),
                                      static_cast<uint32_t>(words.size() * 4))))
    return false;
  depth->resize(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    (*depth)[i] = static_cast<float>(words[i] & 0xFFFFFF) / 16777215.0f;
  return true;
}

uint8_t* GR_Texture_ReadPixelsEx(D3DTexture* t, int x, int y, int width, int height, int, int) {
  return GR_Texture_ReadPixels(t, x, y, width, height);
}

// Read-back pixels to script values.

namespace {

void RealArray(RValue* out, const float* values, int count, int length) {
  RValueArray* array = RValue_NewArray(out, length);
  for (int i = 0; i < length; ++i) RValue_AssignReal(&array->items[i], i < count ? values[i] : 0.0);
}

}  // namespace

bool GR_Surface_PixelToValue(int format, const uint8_t* pixel, RValue* out) {
  uint16_t half[4];
  float floats[4];
  switch (format) {
    case kSurfaceRGBA8: {
      uint32_t word;
      std::memcpy(&word, pixel, 4);
      RValue_AssignReal(out, word);
      return true;
    }
    case kSurfaceR16F:
      std::memcpy(half, pixel, 2);
      floats[0] = Half_ToFloat(half[0]);
      RealArray(out, floats, 1, 4);
      return true;
    case kSurfaceR32F:
      std::memcpy(floats, pixel, 4);
      RealArray(out, floats, 1, 4);
      return true;
    case kSurfaceRGBA4: {
      uint16_t v;
      std::memcpy(&v, pixel, 2);
      auto channel = [v](int shift) { return static_cast<uint32_t>(((v >> shift) & 0xF) / 15.0 * 255.0); };
      const uint32_t word = channel(8) | channel(4) << 8 | channel(0) << 16 | channel(12) << 24;
      RValue_AssignReal(out, word);
      return true;
    }
    case kSurfaceR8:
      RValue_AssignReal(out, pixel[0]);
      return true;
    case kSurfaceRG8: {
      uint16_t v;
      std::memcpy(&v, pixel, 2);
      RValue_AssignReal(out, v);
      return true;
    }
    case kSurfaceRGBA16F:
      std::memcpy(half, pixel, 8);
      for (int i = 0; i < 4; ++i) floats[i] = Half_ToFloat(half[i]);
      RealArray(out, floats, 4, 4);
      return true;
    case kSurfaceRGBA32F:
      std::memcpy(floats, pixel, 16);
      RealArray(out, floats, 4, 4);
      return true;
    default:
      return false;
  }
}

void GR_Texture_WritePixels(const void* pixels, D3DTexture* t, int x, int y, int width, int height) {
  GR_Batch_Flush();
  gpu::Rect r;
  gpu::Device* device = GR_D3D_Device();
  if (t == nullptr || pixels == nullptr || device == nullptr || !ClipRect(t, x, y, width, height, &r)) return;
  GR_D3D_EnsureTexture(t, true, -1);
  if (t->objects == nullptr || !t->objects->texture.valid()) return;
  size_t b = static_cast<size_t>(Surface_FormatPixelSize(t->format));
  const auto* src =
      static_cast<const uint8_t*>(pixels) + ((static_cast<size_t>(r.top - y)) * width + (r.left - x)) * b;
  // The pitch of the source rows keeps the clipped rows apart in one upload.
  device->UpdateTexture(t->objects->texture, 0, r, src, static_cast<uint32_t>(b * width));
}

void GR_Surface_CopyPart(D3DTexture* dest, int x, int y, D3DTexture* source, int sx, int sy, int width,
                         int height) {
  if (dest == nullptr || source == nullptr || source->width <= 0 || source->height <= 0) return;
  GR_Batch_Flush();
  Matrix44 saved[3];
  for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, &saved[i]);
  GR_D3D_SetSurfaceView(0, 0, static_cast<float>(dest->width), static_cast<float>(dest->height), 0);
  const float xs[4] = {float(x), float(x + width), float(x + width), float(x)};
  const float ys[4] = {float(y), float(y), float(y + height), float(y + height)};
  const float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  GR_Batch_WriteQuad(source, xs, ys, 0.0f, sx / sw, sy / sh, (sx + width) / sw, (sy + height) / sh, white);
  GR_Batch_Flush();
  for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, saved[i]);
  DeviceViewport v = Transform_GetDeviceViewport();
  GR_D3D_SetD3DViewport(v.x, v.y, v.w, v.h);
}

void GR_D3D_ReleaseTextureObjects(D3DTexture* t) {
  RenderTargets_BeforeUse(t);
  if (t == nullptr || t->objects == nullptr) return;
  if (t->flags & kTexUnpacked) {
    t->flags &= ~kTexUnpacked;
    Texture_DebugFlushed(t);
  }
  DestroyObjects(GR_D3D_Device(), t->objects);
  t->objects = nullptr;
}

void GR_D3D_UnloadTexture(D3DTexture* t) {
  if (t == nullptr) return;
  GR_Batch_ForgetTexture(t);
  RenderTargets_Forget(t);
  // A stage still naming the record would skip the next bind, which is what
  // makes the objects again.
  Stages_Forget(t);
  GR_D3D_ReleaseTextureObjects(t);
}

void GR_D3D_FlushAllTextures(bool all) {
  for (D3DTexture* t = Globals().head; t != nullptr; t = t->next) {
    if (all || !(t->flags & kTexKeep)) GR_D3D_UnloadTexture(t);
  }
}

void GR_D3D_FreeTexture(D3DTexture* t) {
  if (t == nullptr) return;
  g_RenderStateManager.ForgetTexture(t);
  GR_Batch_ForgetTexture(t);
  if (t != GR_D3D_ScreenTexture() && RenderTargets_IsBound(t)) {
    Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n");
    return;
  }
  RenderTargets_Forget(t);
  Stages_Unbind(t);
  GR_D3D_ReleaseTextureObjects(t);
  if (t->storedData != nullptr && !IsPermanentData(t->storedData)) {
    MemoryManager_Free(const_cast<uint8_t*>(t->storedData));
  }
  MemoryManager_Free(t->pixels);
  delete t;
}
