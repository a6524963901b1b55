#pragma once
// The GPU layer: one interface over which the renderer draws, with an OpenGL
// 4.5 core back end and a no-op back end that is always built (for tests that
// need no pixels).
//
// Conventions are the ones the renderer was written for, whatever the back
// end: clip-space depth runs 0..1; clip-space y points up and lands in row 0
// of every target at the top (the top row of a texture is the first row of
// its data, and the one that texture coordinate v = 0 samples); front faces
// are clockwise as seen on the target. Only the present to the window flips
// the picture. Viewports, scissor rectangles and read-back rectangles count
// rows from that top row.
//
// Shaders are GLSL 4.50 text. Vertex inputs are matched to layout elements by
// name: an input called "in_" followed by a semantic name and an optional
// semantic index ("in_POSITION", "in_TEXCOORD1") feeds the element of that
// semantic (compared without regard to case) and index (0 when absent).
// Uniform blocks are std140; the binding written in the source
// ("layout(std140, binding = 2)") is the constant-buffer slot of the stage
// that uses the block, so slot 0 of the vertex stage and slot 0 of the pixel
// stage are separate buffers. A block used by both stages reads the vertex
// stage's slot. Samplers use the binding written in the source as their
// texture stage.
//
// Failures come back as `Result` codes; no call aborts. A handle of the wrong
// device, a destroyed resource or no resource at all is refused with
// kInvalidArg (or ignored by calls that answer nothing).
#include <memory>
#include <string>
#include <string_view>

#include "platform/gpu/types.h"

namespace platform {
class Window;
}

namespace gpu {

enum class Backend { kNoop, kOpenGL };

class Device {
 public:
  virtual ~Device() = default;

  // --- device and capabilities
  virtual Backend backend() const = 0;
  virtual const Caps& caps() const = 0;
  virtual const AdapterDesc& adapter() const = 0;
  // Quality levels of `sample_count` samples for the format: 0 when the count
  // is not supported (1 sample always is).
  virtual uint32_t CheckMultisampleQualityLevels(Format format, int sample_count) const = 0;
  virtual uint32_t CheckFormatSupport(Format format) const = 0;
  // kOk while the device works; kDeviceRemoved once it has been lost.
  virtual Result GetDeviceRemovedReason() const = 0;
  // Test hook: behave from now on as a device that has been removed.
  // Present and every creation answer kDeviceRemoved; destruction still works.
  virtual void SimulateDeviceLost() = 0;

  // --- swap chain of the device's window (one per device)
  virtual Result CreateSwapChain(const SwapChainDesc& desc) = 0;
  virtual void ReleaseSwapChain() = 0;
  // New back-buffer size; the old back-buffer handles become invalid.
  virtual Result ResizeSwapChain(int width, int height) = 0;
  // Desktop fullscreen on or off; kNotCurrentlyAvailable when refused.
  virtual Result SetFullscreenState(bool fullscreen) = 0;
  virtual bool GetFullscreenState() const = 0;
  // The back buffer is drawn into, cleared and read back like any target; it
  // is not sampled or written by UpdateTexture. With the window's size it is
  // the window's own framebuffer, which present only swaps; where that keeps
  // all an RGBA8 target with a D24S8 depth buffer does (alpha included, and
  // its pixels from one present to the next: a window of one buffer), its
  // depth-stencil buffer is offered too (GetBackBufferDepth, none otherwise),
  // the only depth view that can be bound with it. Bound without one it has
  // no depth or stencil buffer; other colour targets cannot join it.
  virtual TextureHandle GetBackBuffer() const = 0;
  // Whether a texture of one level and one sample holds nothing but the
  // colour its last clear gave the whole of it (nothing drawn into it,
  // uploaded or resolved into it since), and that colour as it was given.
  virtual bool GetClearColour(TextureHandle texture, float rgba[4]) const = 0;
  virtual RenderTargetViewHandle GetBackBufferTarget() const = 0;
  virtual DepthStencilViewHandle GetBackBufferDepth() const = 0;
  // Shows the back buffer; sync_interval 0 does not wait for the vertical
  // blank. kOccluded (nothing shown) while the window is minimised.
  virtual Result Present(int sync_interval) = 0;
  // The output (monitor) holding the window, for waiting on its vertical
  // blank: never available here, so callers pace by sleeping.
  virtual Result GetContainingOutput() const = 0;
  // Blocks until that output's next vertical blank.
  virtual Result WaitForVBlank() = 0;

  // --- textures and views
  virtual Result CreateTexture(const TextureDesc& desc, TextureHandle* out) = 0;
  virtual void DestroyTexture(TextureHandle texture) = 0;
  virtual const TextureDesc* GetTextureDesc(TextureHandle texture) const = 0;
  // Writes a rectangle of one mip level. `row_pitch` is the distance in bytes
  // between rows (of blocks, for the block formats, whose rectangles start and
  // end on block edges or at the edge of the level).
  virtual Result UpdateTexture(TextureHandle texture, int level, const Rect& rect, const void* data,
                               uint32_t row_pitch) = 0;
  // Reads a rectangle of one mip level of a single-sample texture into `out`
  // (tightly packed, `out_size` bytes at least).
  virtual Result ReadTexture(TextureHandle texture, int level, const Rect& rect, void* out,
                             uint32_t out_size) = 0;
  // Resolves a multisampled texture into a single-sample one of the same size
  // and format.
  virtual Result ResolveTexture(TextureHandle dest, TextureHandle source) = 0;
  // Copies the window's framebuffer into a single-sample RGBA8 texture of its
  // size and, given a D24S8 texture of that size where the window has its
  // depth-stencil buffer, the depth and stencil too; or, into_window, those
  // textures into the window. The picture is kept the right way up.
  virtual Result CopyWithWindow(TextureHandle colour, TextureHandle depth, bool into_window) = 0;
  virtual Result CreateShaderResourceView(TextureHandle texture, ShaderResourceViewHandle* out) = 0;
  virtual Result CreateRenderTargetView(TextureHandle texture, int level, RenderTargetViewHandle* out) = 0;
  virtual Result CreateDepthStencilView(TextureHandle texture, DepthStencilViewHandle* out) = 0;
  virtual void DestroyView(ShaderResourceViewHandle view) = 0;
  virtual void DestroyView(RenderTargetViewHandle view) = 0;
  virtual void DestroyView(DepthStencilViewHandle view) = 0;

  // --- buffers
  virtual Result CreateBuffer(const BufferDesc& desc, const void* initial_data, BufferHandle* out) = 0;
  virtual void DestroyBuffer(BufferHandle buffer) = 0;
  virtual Result MapBuffer(BufferHandle buffer, MapMode mode, void** data) = 0;
  virtual void UnmapBuffer(BufferHandle buffer) = 0;
  // Writes `size` bytes at `offset` of a buffer that is not mapped; a
  // constant buffer is always written whole.
  virtual Result UpdateBuffer(BufferHandle buffer, uint32_t offset, const void* data, uint32_t size) = 0;

  // --- shaders and input layouts; `log` (optional) receives the compiler's
  // or linker's text on failure
  virtual Result CreateVertexShader(std::string_view glsl, VertexShaderHandle* out, std::string* log) = 0;
  virtual Result CreatePixelShader(std::string_view glsl, PixelShaderHandle* out, std::string* log) = 0;
  // Links a pair. A link failure (the pixel stage's inputs do not match the
  // vertex stage's outputs, or a uniform block names a slot beyond 13) is the
  // pixel stage's failure.
  virtual Result CreateProgram(VertexShaderHandle vs, PixelShaderHandle ps, ProgramHandle* out,
                               std::string* log) = 0;
  // The layout the linker gave a program's uniform blocks, uniforms and
  // samplers, and its vertex shader's inputs.
  virtual Result ReflectProgram(ProgramHandle program, ProgramReflection* out) = 0;
  virtual void DestroyShader(VertexShaderHandle shader) = 0;
  virtual void DestroyShader(PixelShaderHandle shader) = 0;
  virtual void DestroyProgram(ProgramHandle program) = 0;
  // Refused (kInvalidArg, with the missing input named in `log`) when an input
  // the vertex shader uses has no element of its semantic and index.
  virtual Result CreateInputLayout(const InputElement* elements, int count, VertexShaderHandle vs,
                                   InputLayoutHandle* out, std::string* log) = 0;
  virtual void DestroyInputLayout(InputLayoutHandle layout) = 0;

  // --- state objects
  virtual Result CreateBlendState(const BlendDesc& desc, BlendStateHandle* out) = 0;
  virtual Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilStateHandle* out) = 0;
  virtual Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerStateHandle* out) = 0;
  virtual Result CreateSamplerState(const SamplerDesc& desc, SamplerStateHandle* out) = 0;
  virtual void DestroyState(BlendStateHandle state) = 0;
  virtual void DestroyState(DepthStencilStateHandle state) = 0;
  virtual void DestroyState(RasterizerStateHandle state) = 0;
  virtual void DestroyState(SamplerStateHandle state) = 0;

  // --- binding; a none handle binds the default state or nothing
  virtual void SetBlendState(BlendStateHandle state, const float blend_factor[4], uint32_t sample_mask) = 0;
  virtual void SetDepthStencilState(DepthStencilStateHandle state, uint32_t stencil_ref) = 0;
  virtual void SetRasterizerState(RasterizerStateHandle state) = 0;
  virtual void SetSampler(int stage, SamplerStateHandle state) = 0;
  virtual void SetShaderResource(int stage, ShaderResourceViewHandle view) = 0;
  virtual void SetConstantBuffer(ShaderStage stage, int slot, BufferHandle buffer) = 0;
  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual void SetScissorRect(const Rect& rect) = 0;
  // Up to kMaxRenderTargets colour targets and one depth target.
  virtual void SetRenderTargets(int count, const RenderTargetViewHandle* targets,
                                DepthStencilViewHandle depth) = 0;
  virtual void SetVertexBuffer(BufferHandle buffer, uint32_t stride, uint32_t offset) = 0;
  virtual void SetInputLayout(InputLayoutHandle layout) = 0;
  virtual void SetProgram(ProgramHandle program) = 0;

  // --- clears and draws. Clears affect the whole view: scissor, viewport and
  // write masks do not apply.
  virtual void ClearRenderTarget(RenderTargetViewHandle view, const float rgba[4]) = 0;
  virtual void ClearDepthStencil(DepthStencilViewHandle view, uint32_t flags, float depth,
                                 uint8_t stencil) = 0;
  virtual void Draw(Topology topology, uint32_t vertex_count, uint32_t first_vertex) = 0;
  // Waits until the GPU has finished every command given so far.
  virtual void Finish() = 0;
};

// Makes a device. The OpenGL back end uses the window's context (current on
// the calling thread) and must be destroyed before the window; the no-op
// back end ignores the window. On failure answers null and sets *result and
// *error.
std::unique_ptr<Device> CreateDevice(Backend backend, platform::Window* window, Result* result,
                                     std::string* error);

}  // namespace gpu
