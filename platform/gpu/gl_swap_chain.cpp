// The swap chain of the OpenGL back end. When the back buffer has the
// window's size it is the window's own framebuffer, drawn into directly (with
// the clip origin turned so that its top row is row 0, as in every other
// target), and present only swaps. A back buffer of another size is an
// ordinary texture that present stretches into the window upside down,
// because GL shows that framebuffer's row 0 at the bottom.
#include <iterator>

#include "platform/gpu/gl_device.h"
#include "platform/window.h"

namespace gpu {

Result GlDevice::CreateSwapChain(const SwapChainDesc& desc) {
  if (has_swap_chain_ || desc.width < 0 || desc.height < 0) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  int width = desc.width, height = desc.height;
  if (width == 0 || height == 0) window_->GetDrawableSize(&width, &height);  // the window's size
  Result r = MakeBackBuffer(width, height);
  if (r != Result::kOk) return r;
  has_swap_chain_ = true;
  fullscreen_ = false;
  // A refused fullscreen leaves the swap chain windowed; it still works.
  if (desc.fullscreen && SetFullscreenState(true) != Result::kOk) return Result::kOccluded;
  return Result::kOk;
}

void GlDevice::ReleaseSwapChain() {
  if (!has_swap_chain_) return;
  GiveLeftSwap();
  if (fullscreen_) window_->SetFullscreenDesktop(false);
  fullscreen_ = false;
  DropBackBuffer();
  has_swap_chain_ = false;
}

Result GlDevice::MakeBackBuffer(int width, int height) {
  TextureDesc d;
  d.width = width > 0 ? width : 1;
  d.height = height > 0 ? height : 1;
  d.format = Format::kRGBA8;
  int window_width = 0, window_height = 0;
  window_->GetDrawableSize(&window_width, &window_height);
  Result r;
  if (d.width == window_width && d.height == window_height) {
    d.bind = kBindRenderTarget;
    back_buffer_ = AddWindowRecord(d);
    r = back_buffer_.valid() ? Result::kOk : Result::kOutOfMemory;
    if (r == Result::kOk && window_holds_target_) r = OfferWindowDepth();
  } else {
    d.bind = kBindShaderResource | kBindRenderTarget;
    r = CreateTexture(d, &back_buffer_);
  }
  if (r == Result::kOk) r = CreateRenderTargetView(back_buffer_, 0, &back_buffer_target_);
  return r;
}

Result GlDevice::OfferWindowDepth() {
  const GlTexture* back = textures_.Get(back_buffer_);
  if (!back || !back->window || back_buffer_depth_.valid()) return Result::kOk;
  TextureDesc d = back->desc;
  d.format = Format::kD24S8;
  d.bind = kBindDepthStencil;
  back_buffer_depth_ = AddWindowRecord(d);
  return CreateDepthStencilView(back_buffer_depth_, &back_buffer_depth_view_);
}

TextureHandle GlDevice::AddWindowRecord(const TextureDesc& desc) {
  GlTexture record;
  record.desc = desc;
  record.window = true;
  return textures_.Add(record);
}

void GlDevice::DropBackBuffer() {
  DestroyView(back_buffer_target_);
  DestroyTexture(back_buffer_);
  DestroyView(back_buffer_depth_view_);
  DestroyTexture(back_buffer_depth_);
  back_buffer_target_ = {};
  back_buffer_ = {};
  back_buffer_depth_view_ = {};
  back_buffer_depth_ = {};
}

Result GlDevice::ResizeSwapChain(int width, int height) {
  if (!has_swap_chain_ || width < 0 || height < 0) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  if (width == 0 || height == 0) window_->GetDrawableSize(&width, &height);
  GiveLeftSwap();
  DropBackBuffer();
  return MakeBackBuffer(width, height);
}

Result GlDevice::SetFullscreenState(bool fullscreen) {
  if (!has_swap_chain_) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  if (fullscreen == fullscreen_) return Result::kOk;
  GiveLeftSwap();
  if (!window_->SetFullscreenDesktop(fullscreen)) return Result::kNotCurrentlyAvailable;
  fullscreen_ = fullscreen;
  return Result::kOk;
}

Result GlDevice::Present(int sync_interval) {
  if (lost_) return Result::kDeviceRemoved;
  const GlTexture* t = textures_.Get(back_buffer_);
  if (!has_swap_chain_ || !t || sync_interval < 0 || sync_interval > 4) return Result::kInvalidArg;
  GiveLeftSwap();
  if (window_->IsMinimized()) return Result::kOccluded;
  if (!t->window) {
    GivePendingClears(back_buffer_, t);
    StretchIntoWindow(*t);
  }
  if (sync_interval != swap_interval_) {
    window_->SetSwapInterval(sync_interval);
    swap_interval_ = sync_interval;
  }
  const bool probe = keep_probes_left_ > 0 && t->window;
  if (leave_swaps_ && !probe) {
    gl_.Flush();
    swap_left_ = true;
    return TakeHotPathGlError();
  }
  uint8_t kept[4] = {};
  if (probe) MarkKeptPixel(kept);
  window_->SwapBuffers();
  if (probe) ProbeKeptPixel(kept);
  return TakeHotPathGlError();
}

void GlDevice::GiveLeftSwap() {
  if (!swap_left_) return;
  swap_left_ = false;
  window_->SwapBuffers();
}

// A swap may exchange the buffers (the back one then holds an older frame,
// or nothing) or copy the back one out and keep it. Each probe marks the
// alpha of the bottom-left pixel with its own value before the swap (alpha
// is not shown) and reads it after: a swap that exchanged buffers shows an
// earlier mark or none. Depth and stencil are not swapped. After the last
// probe holds, the window keeps what the screen does from frame to frame.
namespace {
constexpr uint8_t kKeepMarks[] = {0x35, 0x6B, 0xA1};
}  // namespace
static_assert(std::size(kKeepMarks) == GlDevice::kKeepProbes);

void GlDevice::MarkKeptPixel(uint8_t kept[4]) {
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kept);
  const uint8_t mark[4] = {kept[0], kept[1], kept[2], kKeepMarks[kKeepProbes - keep_probes_left_]};
  SetWindowPixel(mark);
}

// The bottom-left pixel of the window's back buffer, through a clear cut
// down to it.
void GlDevice::SetWindowPixel(const uint8_t rgba[4]) {
  const float c[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
  PrepareClear(0);
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(0, 0, 1, 1);
  gl_.ClearNamedFramebufferfv(0, GL_COLOR, 0, c);
  RestoreWriteState();
  ApplyScissor();
}

void GlDevice::ProbeKeptPixel(const uint8_t kept[4]) {
  uint8_t after[4] = {};
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, after);
  const bool held = after[0] == kept[0] && after[1] == kept[1] && after[2] == kept[2] &&
                    after[3] == kKeepMarks[kKeepProbes - keep_probes_left_];
  keep_probes_left_ = held ? keep_probes_left_ - 1 : 0;
  if (held) SetWindowPixel(kept);  // as it was
  if (held && keep_probes_left_ == 0) {
    window_holds_target_ = true;
    OfferWindowDepth();
  }
}

// One blit between the window and a framebuffer of the textures; the
// window's rows run from the bottom, so it turns them over.
Result GlDevice::CopyWithWindow(TextureHandle colour, TextureHandle depth, bool into_window) {
  const GlTexture* back = textures_.Get(back_buffer_);
  const GlTexture* c = textures_.Get(colour);
  const GlTexture* d = depth.valid() ? textures_.Get(depth) : nullptr;
  auto fits = [back](const GlTexture* t, Format format) {
    return t && !t->window && t->desc.format == format && t->desc.sample_count == 1 &&
           t->desc.width == back->desc.width && t->desc.height == back->desc.height;
  };
  if (!back || !back->window || !fits(c, Format::kRGBA8)) return Result::kInvalidArg;
  if (depth.valid() && (!fits(d, Format::kD24S8) || !back_buffer_depth_view_.valid()))
    return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GiveLeftSwap();
  const GlTexture* window_depth = d ? textures_.Get(back_buffer_depth_) : nullptr;
  if (into_window) {
    GivePendingClears(colour, c);
    GivePendingClears(depth, d);
    if (window_depth) window_depth->pending = 0;  // written whole
  } else {
    if (window_depth) GivePendingClears(back_buffer_depth_, window_depth);
    c->pending = 0;  // written whole
    if (d) d->pending = 0;
  }
  const GLuint fbo = into_window ? scratch_read_fbo_ : scratch_draw_fbo_;
  Attach(fbo, GL_COLOR_ATTACHMENT0, c, 0);
  if (d) Attach(fbo, GL_DEPTH_STENCIL_ATTACHMENT, d, 0);
  GLbitfield bits = GL_COLOR_BUFFER_BIT;
  if (d) bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  const GLint w = back->desc.width, h = back->desc.height;
  gl_.Disable(GL_SCISSOR_TEST);
  if (into_window)
    gl_.BlitNamedFramebuffer(fbo, 0, 0, 0, w, h, 0, h, w, 0, bits, GL_NEAREST);
  else
    gl_.BlitNamedFramebuffer(0, fbo, 0, 0, w, h, 0, h, w, 0, bits, GL_NEAREST);
  RestoreWriteState();
  Attach(fbo, GL_COLOR_ATTACHMENT0, nullptr, 0);
  if (d) Attach(fbo, GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
  (into_window ? back : c)->cleared = false;
  return TakeGlError();
}

void GlDevice::StretchIntoWindow(const GlTexture& back) {
  int width = 0, height = 0;
  window_->GetDrawableSize(&width, &height);
  Attach(scratch_read_fbo_, GL_COLOR_ATTACHMENT0, &back, 0);
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.BlitNamedFramebuffer(scratch_read_fbo_, 0, 0, 0, back.desc.width, back.desc.height, 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, GL_LINEAR);
  RestoreWriteState();
  Attach(scratch_read_fbo_, GL_COLOR_ATTACHMENT0, nullptr, 0);
}

}  // namespace gpu
