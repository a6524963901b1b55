// Render targets, viewports, clears and draws of the OpenGL back end.
#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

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
  gl_.ViewportIndexedf(0, v.x, v.y, v.width, v.height);
  gl_.DepthRangeIndexed(0, v.min_depth, v.max_depth);
}

void GlDevice::SetScissorRect(const Rect& r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  gl_.Scissor(r.left, r.top, w > 0 ? w : 0, h > 0 ? h : 0);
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
void GlDevice::ApplyRenderTargets() {
  if (!targets_dirty_) return;
  GLenum buffers[kMaxRenderTargets];
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    const GlView* v = rtvs_.Get(targets_[i]);
    const GlTexture* t = i < target_count_ ? ViewTexture(v) : nullptr;
    Attach(draw_fbo_, GL_COLOR_ATTACHMENT0 + i, t, v ? v->level : 0);
    buffers[i] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
  }
  gl_.NamedFramebufferDrawBuffers(draw_fbo_, kMaxRenderTargets, buffers);
  Attach(draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, ViewTexture(dsvs_.Get(depth_target_)), 0);
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  targets_dirty_ = false;
}

void GlDevice::SetVertexBuffer(BufferHandle buffer, uint32_t stride, uint32_t offset) {
  vertex_buffer_ = buffer;
  vertex_stride_ = stride;
  vertex_offset_ = offset;
}

// Puts back the write state that clears and copies override.
void GlDevice::RestoreWriteState() {
  if (scissor_enable_)
    gl_.Enable(GL_SCISSOR_TEST);
  else
    gl_.Disable(GL_SCISSOR_TEST);
  gl_.DepthMask(depth_write_ ? GL_TRUE : GL_FALSE);
  gl_.StencilMaskSeparate(GL_FRONT_AND_BACK, stencil_write_mask_);
}

// Clearing the texture itself leaves scissor, viewport and write masks out,
// as the whole-view clear of the interface this stands in for does.
void GlDevice::ClearRenderTarget(RenderTargetViewHandle view, const float rgba[4]) {
  const GlView* v = rtvs_.Get(view);
  const GlTexture* t = ViewTexture(v);
  if (!t || !rgba || lost_) return;
  gl_.ClearTexImage(t->name, v->level, GL_RGBA, GL_FLOAT, rgba);
}

void GlDevice::ClearDepthStencil(DepthStencilViewHandle view, uint32_t flags, float depth, uint8_t stencil) {
  const GlTexture* t = ViewTexture(dsvs_.Get(view));
  if (!t || !(flags & (kClearDepth | kClearStencil)) || lost_) return;
  Attach(scratch_draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, t, 0);
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.DepthMask(GL_TRUE);
  gl_.StencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
  GLint s = stencil;
  if ((flags & kClearDepth) && (flags & kClearStencil))
    gl_.ClearNamedFramebufferfi(scratch_draw_fbo_, GL_DEPTH_STENCIL, 0, depth, s);
  else if (flags & kClearDepth)
    gl_.ClearNamedFramebufferfv(scratch_draw_fbo_, GL_DEPTH, 0, &depth);
  else
    gl_.ClearNamedFramebufferiv(scratch_draw_fbo_, GL_STENCIL, 0, &s);
  RestoreWriteState();
  Attach(scratch_draw_fbo_, GL_DEPTH_STENCIL_ATTACHMENT, nullptr, 0);
}

void GlDevice::Draw(Topology topology, uint32_t vertex_count, uint32_t first_vertex) {
  if (lost_ || vertex_count == 0 || current_program_ == 0) return;
  const GlInputLayout* layout = layouts_.Get(layout_);
  const GlBuffer* vb = buffers_.Get(vertex_buffer_);
  if (!layout || !vb || vb->mapped || vb->desc.bind != kBindVertexBuffer) return;
  ApplyRenderTargets();
  gl_.VertexArrayVertexBuffer(layout->vao, 0, vb->name, vertex_offset_, static_cast<GLsizei>(vertex_stride_));
  gl_.BindVertexArray(layout->vao);
  gl_.DrawArrays(GlTopology(topology), static_cast<GLint>(first_vertex), static_cast<GLsizei>(vertex_count));
}

}  // namespace gpu
