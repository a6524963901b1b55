#pragma once
// The OpenGL 4.5 core back end of the GPU layer. Its operations are split by
// concern over gl_device.cpp (creation, capabilities, loss), gl_swap_chain.cpp,
// gl_textures.cpp, gl_buffers.cpp, gl_shaders.cpp, gl_input_layouts.cpp,
// gl_state.cpp and gl_draw.cpp (targets, viewports, clears, draws).
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gl_formats.h"
#include "platform/gpu/handle_pool.h"

namespace gpu {

struct GlTexture {
  GLuint name = 0;
  TextureDesc desc;
  // The window's own framebuffer standing as the back buffer: no GL texture,
  // drawn into through framebuffer 0 and read from it.
  bool window = false;
  // The texture holds only the colour of its last whole clear: nothing has
  // drawn into it or written it since. Kept by the device as it writes.
  mutable bool cleared = false;
  mutable float clear_rgba[4] = {};
  // Whole clears not given to GL yet (kPending*): as far as anything can
  // tell the texture holds them, and GL gets them just before anything
  // draws into the texture, samples, reads or copies it. A clear made while
  // one is pending replaces it, so a target cleared every frame and read in
  // none (an empty frame's application surface) is never filled.
  mutable uint8_t pending = 0;
  mutable float pending_depth = 1;
  mutable uint8_t pending_stencil = 0;
};
enum PendingClear : uint8_t { kPendingColour = 1, kPendingDepth = 2, kPendingStencil = 4 };
struct GlView {
  TextureHandle texture;
  int level = 0;
};
struct GlBuffer {
  GLuint name = 0;
  BufferDesc desc;
  bool mapped = false;
};
// A vertex-stage input the linker kept: its semantic and where it lives.
struct GlVertexInput {
  std::string name;
  std::string semantic;  // upper case
  uint32_t semantic_index = 0;
  GLint location = -1;
  bool integer = false;
};
struct GlShader {
  GLuint name = 0;
  std::vector<GlVertexInput> inputs;  // vertex shaders only
};
struct GlProgram {
  GLuint name = 0;
  std::vector<GlVertexInput> inputs;  // of its vertex shader
};
struct GlInputLayout {
  GLuint vao = 0;
};
struct GlSampler {
  GLuint name = 0;
};

class GlDevice final : public Device {
 public:
  // Presents that look at whether a window of two buffers keeps its pixels
  // across a swap (see MarkKeptPixel).
  static constexpr int kKeepProbes = 3;

  explicit GlDevice(platform::Window* window) : window_(window) {}
  ~GlDevice() override;
  // Loads the entry points and sets the conventions; false with *error set.
  bool Init(std::string* error);

  Backend backend() const override { return Backend::kOpenGL; }
  const Caps& caps() const override { return caps_; }
  const AdapterDesc& adapter() const override { return adapter_; }
  uint32_t CheckMultisampleQualityLevels(Format format, int sample_count) const override;
  uint32_t CheckFormatSupport(Format format) const override;
  Result GetDeviceRemovedReason() const override { return lost_ ? Result::kDeviceRemoved : Result::kOk; }
  void SimulateDeviceLost() override { lost_ = true; }

  Result CreateSwapChain(const SwapChainDesc& desc) override;
  void ReleaseSwapChain() override;
  Result ResizeSwapChain(int width, int height) override;
  Result SetFullscreenState(bool fullscreen) override;
  bool GetFullscreenState() const override { return fullscreen_; }
  bool GetClearColour(TextureHandle texture, float rgba[4]) const override;
  TextureHandle GetBackBuffer() const override { return back_buffer_; }
  RenderTargetViewHandle GetBackBufferTarget() const override { return back_buffer_target_; }
  DepthStencilViewHandle GetBackBufferDepth() const override { return back_buffer_depth_view_; }
  Result Present(int sync_interval) override;
  Result GetContainingOutput() const override { return Result::kNotCurrentlyAvailable; }
  Result WaitForVBlank() override { return Result::kNotCurrentlyAvailable; }

  Result CreateTexture(const TextureDesc& desc, TextureHandle* out) override;
  void DestroyTexture(TextureHandle texture) override;
  const TextureDesc* GetTextureDesc(TextureHandle texture) const override;
  Result UpdateTexture(TextureHandle texture, int level, const Rect& rect, const void* data,
                       uint32_t row_pitch) override;
  Result ReadTexture(TextureHandle texture, int level, const Rect& rect, void* out,
                     uint32_t out_size) override;
  Result ResolveTexture(TextureHandle dest, TextureHandle source) override;
  Result CopyWithWindow(TextureHandle colour, TextureHandle depth, bool into_window) override;
  Result CreateShaderResourceView(TextureHandle texture, ShaderResourceViewHandle* out) override;
  Result CreateRenderTargetView(TextureHandle texture, int level, RenderTargetViewHandle* out) override;
  Result CreateDepthStencilView(TextureHandle texture, DepthStencilViewHandle* out) override;
  void DestroyView(ShaderResourceViewHandle view) override { srvs_.Remove(view); }
  void DestroyView(RenderTargetViewHandle view) override;
  void DestroyView(DepthStencilViewHandle view) override;

  Result CreateBuffer(const BufferDesc& desc, const void* initial_data, BufferHandle* out) override;
  void DestroyBuffer(BufferHandle buffer) override;
  Result MapBuffer(BufferHandle buffer, MapMode mode, void** data) override;
  void UnmapBuffer(BufferHandle buffer) override;
  Result UpdateBuffer(BufferHandle buffer, uint32_t offset, const void* data, uint32_t size) override;

  Result CreateVertexShader(std::string_view glsl, VertexShaderHandle* out, std::string* log) override;
  Result CreatePixelShader(std::string_view glsl, PixelShaderHandle* out, std::string* log) override;
  Result CreateProgram(VertexShaderHandle vs, PixelShaderHandle ps, ProgramHandle* out,
                       std::string* log) override;
  Result ReflectProgram(ProgramHandle program, ProgramReflection* out) override;
  void DestroyShader(VertexShaderHandle shader) override;
  void DestroyShader(PixelShaderHandle shader) override;
  void DestroyProgram(ProgramHandle program) override;
  Result CreateInputLayout(const InputElement* elements, int count, VertexShaderHandle vs,
                           InputLayoutHandle* out, std::string* log) override;
  void DestroyInputLayout(InputLayoutHandle layout) override;

  Result CreateBlendState(const BlendDesc& desc, BlendStateHandle* out) override;
  Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilStateHandle* out) override;
  Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerStateHandle* out) override;
  Result CreateSamplerState(const SamplerDesc& desc, SamplerStateHandle* out) override;
  void DestroyState(BlendStateHandle state) override { blend_states_.Remove(state); }
  void DestroyState(DepthStencilStateHandle state) override { depth_states_.Remove(state); }
  void DestroyState(RasterizerStateHandle state) override { raster_states_.Remove(state); }
  void DestroyState(SamplerStateHandle state) override;

  void SetBlendState(BlendStateHandle state, const float blend_factor[4], uint32_t sample_mask) override;
  void SetDepthStencilState(DepthStencilStateHandle state, uint32_t stencil_ref) override;
  void SetRasterizerState(RasterizerStateHandle state) override;
  void SetSampler(int stage, SamplerStateHandle state) override;
  void SetShaderResource(int stage, ShaderResourceViewHandle view) override;
  void SetConstantBuffer(ShaderStage stage, int slot, BufferHandle buffer) override;
  void SetViewport(const Viewport& viewport) override;
  void SetScissorRect(const Rect& rect) override;
  void SetRenderTargets(int count, const RenderTargetViewHandle* targets,
                        DepthStencilViewHandle depth) override;
  void SetVertexBuffer(BufferHandle buffer, uint32_t stride, uint32_t offset) override;
  void SetInputLayout(InputLayoutHandle layout) override { layout_ = layout; }
  void SetProgram(ProgramHandle program) override;

  void ClearRenderTarget(RenderTargetViewHandle view, const float rgba[4]) override;
  void ClearDepthStencil(DepthStencilViewHandle view, uint32_t flags, float depth, uint8_t stencil) override;
  void Draw(Topology topology, uint32_t vertex_count, uint32_t first_vertex) override;
  void Finish() override { gl_.Finish(); }

 private:
  // gl_device.cpp
  void ReadCaps();
  Result TakeGlError();
  // TakeGlError for per-frame calls: asking GL for its error waits for a
  // threaded driver, so release builds skip it there (kOk); debug and
  // sanitizer builds still check every call.
  Result TakeHotPathGlError();
  // gl_textures.cpp
  const GlTexture* ViewTexture(const GlView* view) const;
  Result UploadRect(const GlTexture& t, int level, const Rect& rect, const void* data, uint32_t row_pitch);
  void UploadRows(const GlTexture& t, int level, const Rect& rect, const void* data, uint32_t row_pitch);
  Result ReadDepthStencil(const GlTexture& t, int level, const Rect& rect, void* out);
  Result ReadWindow(const GlTexture& t, const Rect& rect, void* out);
  // A record standing for a buffer of the window's framebuffer.
  TextureHandle AddWindowRecord(const TextureDesc& desc);
  // gl_shaders.cpp
  Result CompileStage(GLenum kind, std::string_view glsl, GLuint* out, std::string* log);
  bool ReflectVertexInputs(GLuint shader, std::vector<GlVertexInput>* inputs, std::string* log);
  bool BindUniformBlocks(GLuint program, std::string* log);
  // gl_state.cpp
  void ApplyBlend(const BlendDesc& d);
  void ApplyDepthStencil(const DepthStencilDesc& d, uint32_t stencil_ref);
  void ApplyRasterizer(const RasterizerDesc& d);
  void ApplyDepthStencilTests();
  GLuint MakeSampler(const SamplerDesc& d);
  // gl_draw.cpp
  void ApplyRenderTargets();
  // Whether the lists last handed over are rasterised (never waits), and the
  // hand-over itself.
  bool RasterisersIdle();
  void HandOver();
  // The viewport and scissor rectangle in GL's rows: the window's
  // framebuffer counts them from the bottom.
  void ApplyViewport();
  void ApplyScissor();
  // The slot of the draw framebuffer, as last applied, that holds the
  // texture level, or -1.
  int BoundSlot(TextureHandle texture, int level) const;
  // Lifts what a clear must not heed (scissor, the write masks of colour
  // attachment `slot`, -1 for none); RestoreWriteState puts them back.
  void PrepareClear(int slot);
  void RestoreWriteState();
  // The view's texture level attached to `fbo` at `attachment` (0 detaches).
  void Attach(GLuint fbo, GLenum attachment, const GlTexture* t, int level);
  // Clears given to GL now: through the draw framebuffer where the texture
  // is bound there, else through a scratch one.
  void ClearColourNow(TextureHandle handle, const GlTexture& t, int level, const float rgba[4]);
  void ClearDepthStencilNow(TextureHandle handle, const GlTexture& t, uint32_t flags, float depth,
                            uint8_t stencil);
  // Gives GL the texture's pending clears (see GlTexture::pending).
  void GivePendingClears(TextureHandle handle, const GlTexture* t);
  // Those of everything the next draw reads or writes.
  void GivePendingClearsOfDraw();
  // gl_swap_chain.cpp
  Result MakeBackBuffer(int width, int height);
  // The window's depth-stencil buffer beside a back buffer that is the
  // window's framebuffer.
  Result OfferWindowDepth();
  // Marks a pixel of the window's back buffer before a swap and, after it,
  // whether the buffer still holds the mark (the pixel is put back).
  void GiveLeftSwap();
  bool SamplesATarget() const;
  void MarkKeptPixel(uint8_t kept[4]);
  void ProbeKeptPixel(const uint8_t kept[4]);
  void SetWindowPixel(const uint8_t rgba[4]);
  void DropBackBuffer();
  void StretchIntoWindow(const GlTexture& back);

  platform::Window* window_;
  GlApi gl_;
  Caps caps_;
  AdapterDesc adapter_;
  GlFormatTable formats_;
  bool lost_ = false;
  bool anisotropy_ = false;
  // What an empty sampler slot samples with: linear filtering, clamped.
  GLuint default_sampler_ = 0;

  HandlePool<GlTexture, TextureHandle> textures_;
  HandlePool<GlView, ShaderResourceViewHandle> srvs_;
  HandlePool<GlView, RenderTargetViewHandle> rtvs_;
  HandlePool<GlView, DepthStencilViewHandle> dsvs_;
  HandlePool<GlBuffer, BufferHandle> buffers_;
  HandlePool<GlShader, VertexShaderHandle> vertex_shaders_;
  HandlePool<GlShader, PixelShaderHandle> pixel_shaders_;
  HandlePool<GlProgram, ProgramHandle> programs_;
  HandlePool<GlInputLayout, InputLayoutHandle> layouts_;
  HandlePool<BlendDesc, BlendStateHandle> blend_states_;
  HandlePool<DepthStencilDesc, DepthStencilStateHandle> depth_states_;
  HandlePool<RasterizerDesc, RasterizerStateHandle> raster_states_;
  HandlePool<GlSampler, SamplerStateHandle> samplers_;

  // Framebuffers: the one the draws go to, and two for copies and clears.
  GLuint draw_fbo_ = 0;
  GLuint scratch_read_fbo_ = 0;
  GLuint scratch_draw_fbo_ = 0;

  // Bound state. Targets are kept as handles and attached again whenever they
  // change or a texture is destroyed (GL may hand the name of a destroyed
  // texture to a new one).
  RenderTargetViewHandle targets_[kMaxRenderTargets];
  int target_count_ = 0;
  DepthStencilViewHandle depth_target_;
  bool targets_dirty_ = true;
  InputLayoutHandle layout_;
  BufferHandle vertex_buffer_;
  uint32_t vertex_stride_ = 0;
  uint32_t vertex_offset_ = 0;
  GLuint current_program_ = 0;
  // The texture bound at each stage (for the clears a draw must give first).
  TextureHandle stage_textures_[kTextureStages];
  // The window's framebuffer is the draw target (its rows count from the
  // bottom, so the clip origin and the rectangles are turned for it).
  bool window_bound_ = false;
  bool window_depth_bound_ = false;
  int window_height_ = 0;
  Viewport viewport_;
  Rect scissor_;
  // The write state a clear or present overrides and then puts back.
  BlendDesc blend_;
  int cleared_slot_ = -1;
  bool depth_write_ = true;
  uint8_t stencil_write_mask_ = 0xFF;
  bool scissor_enable_ = false;
  bool depth_enable_ = false;
  bool stencil_enable_ = false;
  // Vertices drawn into texture targets since GL was last told to start on
  // them (software rasterisers only; see Draw).
  uint32_t unsubmitted_vertices_ = 0;
  uint32_t submit_vertices_ = 6144;   // when to look at the rasterisers next
  GLsync hand_over_fence_ = nullptr;  // signalled once the last hand-over is rasterised

  // Swap chain.
  bool has_swap_chain_ = false;
  bool fullscreen_ = false;
  int swap_interval_ = -1;
  TextureHandle back_buffer_;
  RenderTargetViewHandle back_buffer_target_;
  TextureHandle back_buffer_depth_;
  DepthStencilViewHandle back_buffer_depth_view_;
  // Whether the window's framebuffer holds all that an RGBA8 target with a
  // D24S8 depth buffer does, alpha included, and keeps its pixels across a
  // present: only then is its depth buffer offered with the back buffer.
  bool window_holds_target_ = false;
  int keep_probes_left_ = 0;
  // A software rasteriser's swap of a window of two buffers finishes the
  // frame and copies it out on the processor (an X window), so present only
  // starts the frame's rasterising and leaves the swap until the window is
  // next touched, the next present, or a draw that samples a target (a wait
  // on the rasterisers then, swap or not): the next frame's step and set-up
  // run beside this frame's rasterising, as they do where the swap does not
  // wait, and the two waits become one.
  bool leave_swaps_ = false;
  bool swap_left_ = false;
};

}  // namespace gpu
