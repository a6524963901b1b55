// Textures and their views in the OpenGL back end: immutable storage,
// rectangle uploads and read-backs, multisample resolves.
#include <algorithm>

#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

int LevelSize(int size, int level) {
  return std::max(size >> level, 1);
}

int MaxLevels(int width, int height) {
  int levels = 1;
  for (int s = std::max(width, height); s > 1; s >>= 1) ++levels;
  return levels;
}

// A rectangle inside the level; for block formats its edges also lie on
// block boundaries or on the level's edge.
bool RectFits(const TextureDesc& d, int level, const Rect& r) {
  int w = LevelSize(d.width, level), h = LevelSize(d.height, level);
  if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom)
    return false;
  if (!IsBlockCompressed(d.format)) return true;
  auto edge = [](int v, int limit) { return v % 4 == 0 || v == limit; };
  return r.left % 4 == 0 && r.top % 4 == 0 && edge(r.right, w) && edge(r.bottom, h);
}

// Bytes of one row of the rectangle (of blocks, for the block formats) and
// the number of such rows.
uint32_t RowBytes(Format f, const Rect& r) {
  int w = r.right - r.left;
  return IsBlockCompressed(f) ? ((w + 3) / 4) * FormatUnitBytes(f) : w * FormatUnitBytes(f);
}
int RowCount(Format f, const Rect& r) {
  int h = r.bottom - r.top;
  return IsBlockCompressed(f) ? (h + 3) / 4 : h;
}

Result ValidateDesc(const TextureDesc& d, const Caps& caps, uint32_t support, uint32_t quality) {
  if (d.format == Format::kUnknown || d.format >= Format::kCount) return Result::kInvalidArg;
  if (d.width < 1 || d.height < 1 || d.width > caps.max_texture_size || d.height > caps.max_texture_size)
    return Result::kInvalidArg;
  if (d.mip_levels < 1 || d.mip_levels > MaxLevels(d.width, d.height)) return Result::kInvalidArg;
  if (!(support & kSupportTexture2D)) return Result::kUnsupported;
  if ((d.bind & kBindRenderTarget) && !(support & kSupportRenderTarget)) return Result::kInvalidArg;
  if ((d.bind & kBindDepthStencil) && !(support & kSupportDepthStencil)) return Result::kInvalidArg;
  if (d.sample_count != 1 && (quality == 0 || d.mip_levels != 1)) return Result::kInvalidArg;
  return Result::kOk;
}

}  // namespace

Result GlDevice::CreateTexture(const TextureDesc& desc, TextureHandle* out) {
  *out = {};
  if (lost_) return Result::kDeviceRemoved;
  Result r = ValidateDesc(desc, caps_, formats_.support(desc.format),
                          CheckMultisampleQualityLevels(desc.format, desc.sample_count));
  if (r != Result::kOk) return r;
  GlTexture t;
  t.desc = desc;
  const GlFormat& f = GlFormatOf(desc.format);
  if (desc.sample_count > 1) {
    gl_.CreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &t.name);
    gl_.TextureStorage2DMultisample(t.name, desc.sample_count, f.internal, desc.width, desc.height, GL_TRUE);
  } else {
    gl_.CreateTextures(GL_TEXTURE_2D, 1, &t.name);
    gl_.TextureStorage2D(t.name, desc.mip_levels, f.internal, desc.width, desc.height);
  }
  if ((r = TakeGlError()) != Result::kOk) {
    gl_.DeleteTextures(1, &t.name);
    return r;
  }
  *out = textures_.Add(t);
  if (!out->valid()) gl_.DeleteTextures(1, &t.name);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

void GlDevice::DestroyTexture(TextureHandle texture) {
  GlTexture* t = textures_.Get(texture);
  if (!t) return;
  if (!t->window) gl_.DeleteTextures(1, &t->name);
  textures_.Remove(texture);
  targets_dirty_ = true;
}

const TextureDesc* GlDevice::GetTextureDesc(TextureHandle texture) const {
  const GlTexture* t = textures_.Get(texture);
  return t ? &t->desc : nullptr;
}

const GlTexture* GlDevice::ViewTexture(const GlView* view) const {
  return view ? textures_.Get(view->texture) : nullptr;
}

Result GlDevice::UpdateTexture(TextureHandle texture, int level, const Rect& rect, const void* data,
                               uint32_t row_pitch) {
  const GlTexture* t = textures_.Get(texture);
  if (!t || t->window || !data || level < 0 || level >= t->desc.mip_levels || t->desc.sample_count != 1 ||
      t->desc.format == Format::kD24S8 || !RectFits(t->desc, level, rect))
    return Result::kInvalidArg;
  if (row_pitch < RowBytes(t->desc.format, rect)) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GivePendingClears(texture, t);
  t->cleared = false;
  return UploadRect(*t, level, rect, data, row_pitch);
}

// Rows a whole number of texels apart are read in place through the unpack
// row length; any other pitch (and the block formats, whose row length
// would need the block-size unpack state too) goes up one row at a time.
Result GlDevice::UploadRect(const GlTexture& t, int level, const Rect& rect, const void* data,
                            uint32_t row_pitch) {
  Format format = t.desc.format;
  uint32_t row_bytes = RowBytes(format, rect);
  uint32_t unit = FormatUnitBytes(format);
  const GlFormat& f = GlFormatOf(format);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (row_pitch == row_bytes && IsBlockCompressed(format)) {
    gl_.CompressedTextureSubImage2D(t.name, level, rect.left, rect.top, w, h, f.internal,
                                    static_cast<GLsizei>(row_bytes * RowCount(format, rect)), data);
  } else if (!IsBlockCompressed(format) && row_pitch % unit == 0) {
    if (row_pitch != row_bytes) gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(row_pitch / unit));
    gl_.TextureSubImage2D(t.name, level, rect.left, rect.top, w, h, f.layout, f.type, data);
    if (row_pitch != row_bytes) gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    UploadRows(t, level, rect, data, row_pitch);
  }
  return TakeHotPathGlError();
}

// One row of texels (or of blocks, four texels high or the rest of the
// rectangle) per call, each starting at its own pitch offset.
void GlDevice::UploadRows(const GlTexture& t, int level, const Rect& rect, const void* data,
                          uint32_t row_pitch) {
  Format format = t.desc.format;
  const GlFormat& f = GlFormatOf(format);
  bool blocks = IsBlockCompressed(format);
  int w = rect.right - rect.left, step = blocks ? 4 : 1;
  auto row_bytes = static_cast<GLsizei>(RowBytes(format, rect));
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int y = rect.top, i = 0; y < rect.bottom; y += step, ++i) {
    int h = std::min(step, rect.bottom - y);
    const uint8_t* row = bytes + static_cast<size_t>(i) * row_pitch;
    if (blocks)
      gl_.CompressedTextureSubImage2D(t.name, level, rect.left, y, w, h, f.internal, row_bytes, row);
    else
      gl_.TextureSubImage2D(t.name, level, rect.left, y, w, h, f.layout, f.type, row);
  }
}

Result GlDevice::ReadTexture(TextureHandle texture, int level, const Rect& rect, void* out,
                             uint32_t out_size) {
  const GlTexture* t = textures_.Get(texture);
  if (!t || !out || level < 0 || level >= t->desc.mip_levels || t->desc.sample_count != 1 ||
      !RectFits(t->desc, level, rect))
    return Result::kInvalidArg;
  uint32_t size = RowBytes(t->desc.format, rect) * RowCount(t->desc.format, rect);
  if (out_size < size) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GiveLeftSwap();  // a read-back waits on the rasterisers in any case
  if (t->window) return ReadWindow(*t, rect, out);
  GivePendingClears(texture, t);
  if (t->desc.format == Format::kD24S8) return ReadDepthStencil(*t, level, rect, out);
  const GlFormat& f = GlFormatOf(t->desc.format);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (IsBlockCompressed(t->desc.format))
    gl_.GetCompressedTextureSubImage(t->name, level, rect.left, rect.top, 0, w, h, 1,
                                     static_cast<GLsizei>(size), out);
  else
    gl_.GetTextureSubImage(t->name, level, rect.left, rect.top, 0, w, h, 1, f.layout, f.type,
                           static_cast<GLsizei>(size), out);
  return TakeGlError();
}

// GL packs depth above stencil; callers get depth in bits 0-23 and stencil in
// bits 24-31.
Result GlDevice::ReadDepthStencil(const GlTexture& t, int level, const Rect& rect, void* out) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  auto* words = static_cast<uint32_t*>(out);
  gl_.GetTextureSubImage(t.name, level, rect.left, rect.top, 0, w, h, 1, GL_DEPTH_STENCIL,
                         GL_UNSIGNED_INT_24_8, static_cast<GLsizei>(w * h * 4), words);
  for (int i = 0; i < w * h; ++i) words[i] = (words[i] >> 8) | (words[i] << 24);
  return TakeGlError();
}

// The window's rows run from the bottom: the rectangle is found there and its
// rows are turned over into top-first order.
Result GlDevice::ReadWindow(const GlTexture& t, const Rect& rect, void* out) {
  if (t.desc.format != Format::kRGBA8) return Result::kInvalidArg;  // its depth is not read back
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.ReadPixels(rect.left, t.desc.height - rect.bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
  auto* rows = static_cast<uint8_t*>(out);
  size_t pitch = static_cast<size_t>(w) * 4;
  for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rows + top * pitch, rows + (top + 1) * pitch, rows + bottom * pitch);
  return TakeGlError();
}

Result GlDevice::ResolveTexture(TextureHandle dest, TextureHandle source) {
  const GlTexture* d = textures_.Get(dest);
  const GlTexture* s = textures_.Get(source);
  if (!d || !s || d->window || s->desc.sample_count < 2 || d->desc.sample_count != 1 ||
      d->desc.format != s->desc.format || d->desc.width != s->desc.width ||
      d->desc.height != s->desc.height || s->desc.format == Format::kD24S8)
    return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  d->cleared = false;
  d->pending = 0;  // written whole
  Attach(scratch_read_fbo_, GL_COLOR_ATTACHMENT0, s, 0);
  Attach(scratch_draw_fbo_, GL_COLOR_ATTACHMENT0, d, 0);
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.BlitNamedFramebuffer(scratch_read_fbo_, scratch_draw_fbo_, 0, 0, s->desc.width, s->desc.height, 0, 0,
                           d->desc.width, d->desc.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  RestoreWriteState();
  Attach(scratch_read_fbo_, GL_COLOR_ATTACHMENT0, nullptr, 0);
  Attach(scratch_draw_fbo_, GL_COLOR_ATTACHMENT0, nullptr, 0);
  return TakeGlError();
}

Result GlDevice::CreateShaderResourceView(TextureHandle texture, ShaderResourceViewHandle* out) {
  *out = {};
  const GlTexture* t = textures_.Get(texture);
  if (!t || !(t->desc.bind & kBindShaderResource)) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  *out = srvs_.Add(GlView{texture, 0});
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateRenderTargetView(TextureHandle texture, int level, RenderTargetViewHandle* out) {
  *out = {};
  const GlTexture* t = textures_.Get(texture);
  if (!t || !(t->desc.bind & kBindRenderTarget) || level < 0 || level >= t->desc.mip_levels)
    return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  *out = rtvs_.Add(GlView{texture, level});
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateDepthStencilView(TextureHandle texture, DepthStencilViewHandle* out) {
  *out = {};
  const GlTexture* t = textures_.Get(texture);
  if (!t || !(t->desc.bind & kBindDepthStencil)) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  *out = dsvs_.Add(GlView{texture, 0});
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

void GlDevice::DestroyView(RenderTargetViewHandle view) {
  if (rtvs_.Remove(view)) targets_dirty_ = true;
}

void GlDevice::DestroyView(DepthStencilViewHandle view) {
  if (dsvs_.Remove(view)) targets_dirty_ = true;
}

}  // namespace gpu
