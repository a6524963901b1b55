// Render targets, viewports, clears and draws of the OpenGL back end.
#include <algorithm>

#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

// About a thousand sprites' worth of triangles.
constexpr uint32_t kSubmitVertices = 6144;

GLenum GlTopology(Topology t) {
  switch (t) {
    case Topology::kPointList:
      return GL_POINTS;
    case Topology::kLineList:
      return GL_LINES;
    case Topology::kLineStrip:
      return GL_LINE_STRIP;
    case Topology::kTriangleList:
      return GL_TRIANGLES;
    case Topology::kTriangleStrip:
      return GL_TRIANGLE_STRIP;
  }
  return GL_POINTS;
}

}  // namespace

void GlDevice::SetViewport(const Viewport& v) {
  viewport_ = v;
  ApplyViewport();
  gl_.DepthRangeIndexed(0, v.min_depth, v.max_depth);
}

void GlDevice::ApplyViewport() {
  const Viewport& v = viewport_;
  float y = window_bound_ ? static_cast<float>(window_height_) - v.y - v.height : v.y;
  gl_.ViewportIndexedf(0, v.x, y, v.width, v.height);
}

void GlDevice::SetScissorRect(const Rect& r) {
  scissor_ = r;
  ApplyScissor();
}

void GlDevice::ApplyScissor() {
  const Rect& r = scissor_;
  int w = r.right - r.left, h = r.bottom - r.top;
  w = w > 0 ? w : 0;
  h = h > 0 ? h : 0;
  gl_.Scissor(r.left, window_bound_ ? window_height_ - r.top - h : r.top, w, h);
}

void GlDevice::SetRenderTargets(int count, const RenderTargetViewHandle* targets,
                                DepthStencilViewHandle depth) {
  if (count < 0) count = 0;
  if (count > kMaxRenderTargets) count = kMaxRenderTargets;
  for (int i = 0; i < kMaxRenderTargets; ++i)
    targets_[i] = i < count && targets ? targets[i] : RenderTargetViewHandle{};
  target_count_ = count;
  depth_target_ = depth;
  targets_dirty_ = true;
}

void GlDevice::Attach(GLuint fbo, GLenum attachment, const GlTexture* t, int level) {
  gl_.NamedFramebufferTexture(fbo, attachment, t ? t->name : 0, t ? level : 0);
}

// Invariant: after this the draw framebuffer holds exactly the live views of
// targets_ and depth_target_; views whose texture was destroyed count as none.
// The window's framebuffer in slot 0 is drawn into alone (it cannot share a
// framebuffer with textures); elsewhere it counts as none.
void GlDevice::ApplyRenderTargets() {
  if (!targets_dirty_) return;
  // A change of target hands the queued primitives over by itself.
  unsubmitted_vertices_ = 0;
  submit_vertices_ = kSubmitVertices;
  const GlTexture* first = target_count_ > 0 ? ViewTexture(rtvs_.Get(targets_[0])) : nullptr;
  const GlTexture* depth = ViewTexture(dsvs_.Get(depth_target_));
  bool window = first && first->window;
  bool window_depth = window && depth && depth->window;
  if (window) {
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  } else {
    GLenum buffers[kMaxRenderTargets];
    for (int i = 0; i < kMaxRenderTargets; ++i) {
      const GlView* v = rtvs_.Get(targets_[i]);
      const GlTexture* t = i < target_count_ ? ViewTexture(v) : nullptr;
      if (t && t->window) t = nullptr;
      Attach(draw_fbo_, GL_COLOR_ATTACHMENT0 + i, t, v ? v->level : 0);
      buffers[i] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    gl_.NamedFramebufferDrawBuffers(draw_fbo_, kMaxRenderTargets, buffers);
    Attach(draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, ViewTexture(dsvs_.Get(depth_target_)), 0);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  }
  int height = window ? first->desc.height : 0;
  if (window != window_bound_ || height != window_height_ || window_depth != window_depth_bound_) {
    // GL shows the window's row 0 at the bottom: with the clip origin there
    // the picture lands upright, top row first, as it does in a texture.
    gl_.ClipControl(window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    window_bound_ = window;
    window_depth_bound_ = window_depth;
    window_height_ = height;
    ApplyViewport();
    ApplyScissor();
    ApplyDepthStencilTests();
  }
  targets_dirty_ = false;
}

int GlDevice::BoundSlot(TextureHandle texture, int level) const {
  if (window_bound_ || targets_dirty_) return -1;
  for (int i = 0; i < target_count_; ++i) {
    const GlView* bound = rtvs_.Get(targets_[i]);
    if (bound && bound->texture == texture && bound->level == level) return i;
  }
  return -1;
}

void GlDevice::SetVertexBuffer(BufferHandle buffer, uint32_t stride, uint32_t offset) {
  vertex_buffer_ = buffer;
  vertex_stride_ = stride;
  vertex_offset_ = offset;
}

void GlDevice::PrepareClear(int slot) {
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.DepthMask(GL_TRUE);
  gl_.StencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
  if (slot >= 0) gl_.ColorMaski(static_cast<GLuint>(slot), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  cleared_slot_ = slot;
}

// Puts back the write state that clears and copies override.
void GlDevice::RestoreWriteState() {
  if (scissor_enable_)
    gl_.Enable(GL_SCISSOR_TEST);
  else
    gl_.Disable(GL_SCISSOR_TEST);
  gl_.DepthMask(depth_write_ ? GL_TRUE : GL_FALSE);
  gl_.StencilMaskSeparate(GL_FRONT_AND_BACK, stencil_write_mask_);
  if (cleared_slot_ >= 0) {
    const RenderTargetBlend& b = blend_.independent_blend ? blend_.target[cleared_slot_] : blend_.target[0];
    gl_.ColorMaski(static_cast<GLuint>(cleared_slot_), b.write_mask & kWriteRed, b.write_mask & kWriteGreen,
                   b.write_mask & kWriteBlue, b.write_mask & kWriteAlpha);
    cleared_slot_ = -1;
  }
}

// Clears leave scissor, viewport and write masks out, as the whole-view clear
// of the interface this stands in for does. A whole single-level texture's
// clear waits until something uses the texture (GlTexture::pending); the
// window's colour and a level's are given now.
void GlDevice::ClearRenderTarget(RenderTargetViewHandle view, const float rgba[4]) {
  const GlView* v = rtvs_.Get(view);
  const GlTexture* t = ViewTexture(v);
  if (!t || !rgba || lost_) return;
  t->cleared = !t->window && v->level == 0 && t->desc.mip_levels == 1 && t->desc.sample_count == 1;
  std::copy(rgba, rgba + 4, t->clear_rgba);
  if (t->cleared) {
    t->pending |= kPendingColour;
    return;
  }
  ApplyRenderTargets();
  ClearColourNow(v->texture, *t, v->level, rgba);
}

// A view bound for drawing is cleared through the draw framebuffer, where a
// tiling driver folds the clear into the drawing that follows; any other
// goes through a scratch one.
void GlDevice::ClearColourNow(TextureHandle handle, const GlTexture& t, int level, const float rgba[4]) {
  if (t.window) {
    GiveLeftSwap();
    PrepareClear(0);
    gl_.ClearNamedFramebufferfv(0, GL_COLOR, 0, rgba);
    RestoreWriteState();
    return;
  }
  int slot = BoundSlot(handle, level);
  if (slot >= 0) {
    PrepareClear(slot);
    gl_.ClearNamedFramebufferfv(draw_fbo_, GL_COLOR, slot, rgba);
    RestoreWriteState();
    return;
  }
  Attach(scratch_draw_fbo_, GL_COLOR_ATTACHMENT0, &t, level);
  PrepareClear(0);
  gl_.ClearNamedFramebufferfv(scratch_draw_fbo_, GL_COLOR, 0, rgba);
  RestoreWriteState();
  Attach(scratch_draw_fbo_, GL_COLOR_ATTACHMENT0, nullptr, 0);
}

void GlDevice::ClearDepthStencil(DepthStencilViewHandle view, uint32_t flags, float depth, uint8_t stencil) {
  const GlView* v = dsvs_.Get(view);
  const GlTexture* t = ViewTexture(v);
  if (!t || !(flags & (kClearDepth | kClearStencil)) || lost_) return;
  // The window's depth waits too: a frame that never tests depth (most 2D
  // games' every frame) then never clears it.
  if (t->desc.mip_levels == 1 && t->desc.sample_count == 1) {
    if (flags & kClearDepth) t->pending |= kPendingDepth, t->pending_depth = depth;
    if (flags & kClearStencil) t->pending |= kPendingStencil, t->pending_stencil = stencil;
    return;
  }
  ApplyRenderTargets();
  ClearDepthStencilNow(v->texture, *t, flags, depth, stencil);
}

void GlDevice::ClearDepthStencilNow(TextureHandle handle, const GlTexture& t, uint32_t flags, float depth,
                                    uint8_t stencil) {
  const GlView* bound = dsvs_.Get(depth_target_);
  if (t.window) GiveLeftSwap();
  bool through_draw = t.window || (!window_bound_ && !targets_dirty_ && bound && bound->texture == handle);
  GLuint fbo = t.window ? 0 : through_draw ? draw_fbo_ : scratch_draw_fbo_;
  if (!through_draw) Attach(scratch_draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, &t, 0);
  PrepareClear(-1);
  GLint s = stencil;
  if ((flags & kClearDepth) && (flags & kClearStencil))
    gl_.ClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, s);
  else if (flags & kClearDepth)
    gl_.ClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
  else
    gl_.ClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &s);
  RestoreWriteState();
  if (!through_draw) Attach(scratch_draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
}

void GlDevice::GivePendingClears(TextureHandle handle, const GlTexture* t) {
  if (!t || !t->pending) return;
  const uint8_t pending = t->pending;
  t->pending = 0;
  if (pending & kPendingColour) ClearColourNow(handle, *t, 0, t->clear_rgba);
  uint32_t flags = 0;
  if (pending & kPendingDepth) flags |= kClearDepth;
  if (pending & kPendingStencil) flags |= kClearStencil;
  if (flags) ClearDepthStencilNow(handle, *t, flags, t->pending_depth, t->pending_stencil);
}

// The colour targets are drawn into and the stages sampled; the depth
// target only matters while a test is on (GL writes depth only under its
// test).
void GlDevice::GivePendingClearsOfDraw() {
  for (int i = 0; i < target_count_; ++i) {
    const GlView* v = rtvs_.Get(targets_[i]);
    if (const GlTexture* t = ViewTexture(v)) {
      GivePendingClears(v->texture, t);
      t->cleared = false;
    }
  }
  if (depth_enable_ || stencil_enable_) {
    const GlView* v = dsvs_.Get(depth_target_);
    if (v) GivePendingClears(v->texture, ViewTexture(v));
  }
  for (TextureHandle stage : stage_textures_) GivePendingClears(stage, textures_.Get(stage));
}

void GlDevice::Draw(Topology topology, uint32_t vertex_count, uint32_t first_vertex) {
  if (lost_ || vertex_count == 0 || current_program_ == 0) return;
  const GlInputLayout* layout = layouts_.Get(layout_);
  const GlBuffer* vb = buffers_.Get(vertex_buffer_);
  if (!layout || !vb || vb->mapped || vb->desc.bind != kBindVertexBuffer) return;
  ApplyRenderTargets();
  if (swap_left_ && (window_bound_ || SamplesATarget())) GiveLeftSwap();
  GivePendingClearsOfDraw();
  gl_.VertexArrayVertexBuffer(layout->vao, 0, vb->name, vertex_offset_, static_cast<GLsizei>(vertex_stride_));
  gl_.BindVertexArray(layout->vao);
  GLenum mode = GlTopology(topology);
  // A CPU rasteriser starts on queued triangles only when GL hands them over:
  // at a flush, or when the target changes. Left alone, it idles while a
  // texture target's whole frame is set up and the frame then waits on all of
  // it (drawing the texture elsewhere waits for it to be finished). Lists are
  // handed over every kSubmitVertices, so rasterising runs beside the setting
  // up of the rest, but only once the rasterisers have finished the last
  // lists handed over (a fence asked without waiting): each hand-over wakes
  // every rasterising thread, which on a busy machine costs more than the
  // overlap gains while they are still at work. The window's framebuffer is
  // left to present.
  uint32_t unit = mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : mode == GL_POINTS ? 1 : 0;
  if (!adapter_.software || window_bound_ || unit == 0) {
    gl_.DrawArrays(mode, static_cast<GLint>(first_vertex), static_cast<GLsizei>(vertex_count));
    return;
  }
  while (vertex_count > 0) {
    // Whole primitives up to the next look at the rasterisers, at least one
    // (the count is below submit_vertices_ here).
    uint32_t n =
        std::min(vertex_count, std::max((submit_vertices_ - unsubmitted_vertices_) / unit, 1u) * unit);
    gl_.DrawArrays(mode, static_cast<GLint>(first_vertex), static_cast<GLsizei>(n));
    first_vertex += n;
    vertex_count -= n;
    unsubmitted_vertices_ += n;
    if (unsubmitted_vertices_ < submit_vertices_) continue;
    if (RasterisersIdle()) {
      HandOver();
    } else {
      submit_vertices_ = unsubmitted_vertices_ + kSubmitVertices;
    }
  }
}

// Whether a stage samples a texture that is drawn into: the draw then waits
// for the rasterisers to finish it.
bool GlDevice::SamplesATarget() const {
  for (TextureHandle stage : stage_textures_) {
    const GlTexture* t = textures_.Get(stage);
    if (t && (t->desc.bind & (kBindRenderTarget | kBindDepthStencil))) return true;
  }
  return false;
}

bool GlDevice::RasterisersIdle() {
  if (hand_over_fence_ == nullptr) return true;
  const GLenum state = gl_.ClientWaitSync(hand_over_fence_, 0, 0);
  return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
}

void GlDevice::HandOver() {
  gl_.Flush();
  if (hand_over_fence_ != nullptr) gl_.DeleteSync(hand_over_fence_);
  hand_over_fence_ = gl_.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  unsubmitted_vertices_ = 0;
  submit_vertices_ = kSubmitVertices;
}

bool GlDevice::GetClearColour(TextureHandle texture, float rgba[4]) const {
  const GlTexture* t = textures_.Get(texture);
  if (!t || !t->cleared || !rgba) return false;
  std::copy(t->clear_rgba, t->clear_rgba + 4, rgba);
  return true;
}

}  // namespace gpu
