// The no-op back end: every resource is a checked handle with just enough
// record behind it to answer queries (texture descriptions, mappable buffer
// memory); nothing is drawn and read-backs give zero bytes. It needs no
// window and no GL, so code above the GPU layer can run its tests anywhere.
#include <cstring>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/handle_pool.h"

namespace gpu {
namespace {

struct NoopView {
  TextureHandle texture;
};
struct NoopBuffer {
  BufferDesc desc;
  std::vector<uint8_t> bytes;
  bool mapped = false;
};
struct Empty {};

class NoopDevice final : public Device {
 public:
  NoopDevice() {
    std::strcpy(adapter_.description, "no-op GPU");
    std::strcpy(adapter_.vendor, "none");
    std::strcpy(adapter_.version, "0");
    adapter_.software = true;
  }

  Backend backend() const override { return Backend::kNoop; }
  const Caps& caps() const override { return caps_; }
  const AdapterDesc& adapter() const override { return adapter_; }
  uint32_t CheckMultisampleQualityLevels(Format format, int samples) const override {
    return format != Format::kUnknown && (samples == 1 || samples == 4) ? 1 : 0;
  }
  uint32_t CheckFormatSupport(Format format) const override {
    if (format == Format::kUnknown || format >= Format::kCount) return 0;
    if (format == Format::kD24S8) return kSupportTexture2D | kSupportDepthStencil;
    if (IsBlockCompressed(format)) return kSupportTexture2D | kSupportShaderSample;
    return kSupportTexture2D | kSupportShaderSample | kSupportRenderTarget | kSupportBlendable;
  }
  Result GetDeviceRemovedReason() const override { return lost_ ? Result::kDeviceRemoved : Result::kOk; }
  void SimulateDeviceLost() override { lost_ = true; }

  Result CreateSwapChain(const SwapChainDesc& desc) override {
    if (swap_chain_ || desc.width < 0 || desc.height < 0) return Result::kInvalidArg;
    if (lost_) return Result::kDeviceRemoved;
    swap_chain_ = true;
    return MakeBackBuffer(desc.width, desc.height);
  }
  void ReleaseSwapChain() override {
    DestroyView(back_target_);
    DestroyTexture(back_buffer_);
    back_target_ = {};
    back_buffer_ = {};
    swap_chain_ = false;
  }
  Result ResizeSwapChain(int width, int height) override {
    if (!swap_chain_) return Result::kInvalidArg;
    if (lost_) return Result::kDeviceRemoved;
    DestroyView(back_target_);
    DestroyTexture(back_buffer_);
    return MakeBackBuffer(width, height);
  }
  Result SetFullscreenState(bool fullscreen) override {
    if (!swap_chain_) return Result::kInvalidArg;
    fullscreen_ = fullscreen;
    return Result::kOk;
  }
  bool GetFullscreenState() const override { return fullscreen_; }
  TextureHandle GetBackBuffer() const override { return back_buffer_; }
  bool GetClearColour(TextureHandle, float*) const override { return false; }
  RenderTargetViewHandle GetBackBufferTarget() const override { return back_target_; }
  DepthStencilViewHandle GetBackBufferDepth() const override { return {}; }
  Result Present(int) override {
    if (lost_) return Result::kDeviceRemoved;
    return swap_chain_ ? Result::kOk : Result::kInvalidArg;
  }
  Result GetContainingOutput() const override { return Result::kNotCurrentlyAvailable; }
  Result WaitForVBlank() override { return Result::kNotCurrentlyAvailable; }

  Result CreateTexture(const TextureDesc& desc, TextureHandle* out) override {
    *out = {};
    if (desc.width < 1 || desc.height < 1 || desc.width > caps_.max_texture_size ||
        desc.height > caps_.max_texture_size || desc.mip_levels < 1 || !CheckFormatSupport(desc.format) ||
        !CheckMultisampleQualityLevels(desc.format, desc.sample_count))
      return Result::kInvalidArg;
    if (lost_) return Result::kDeviceRemoved;
    *out = textures_.Add(desc);
    return Result::kOk;
  }
  void DestroyTexture(TextureHandle texture) override { textures_.Remove(texture); }
  const TextureDesc* GetTextureDesc(TextureHandle texture) const override { return textures_.Get(texture); }
  Result UpdateTexture(TextureHandle texture, int, const Rect&, const void* data, uint32_t) override {
    return textures_.Get(texture) && data ? Result::kOk : Result::kInvalidArg;
  }
  Result ReadTexture(TextureHandle texture, int, const Rect& rect, void* out, uint32_t out_size) override {
    const TextureDesc* d = textures_.Get(texture);
    if (!d || !out) return Result::kInvalidArg;
    uint32_t size = FormatRectBytes(d->format, rect.right - rect.left, rect.bottom - rect.top);
    if (size == 0 || size > out_size) return Result::kInvalidArg;
    std::memset(out, 0, size);
    return Result::kOk;
  }
  Result ResolveTexture(TextureHandle dest, TextureHandle source) override {
    return textures_.Get(dest) && textures_.Get(source) ? Result::kOk : Result::kInvalidArg;
  }
  Result CopyWithWindow(TextureHandle colour, TextureHandle depth, bool) override {
    return textures_.Get(colour) && (!depth.valid() || textures_.Get(depth)) ? Result::kOk
                                                                             : Result::kInvalidArg;
  }
  Result CreateShaderResourceView(TextureHandle t, ShaderResourceViewHandle* out) override {
    return MakeView(t, &srvs_, out);
  }
  Result CreateRenderTargetView(TextureHandle t, int, RenderTargetViewHandle* out) override {
    return MakeView(t, &rtvs_, out);
  }
  Result CreateDepthStencilView(TextureHandle t, DepthStencilViewHandle* out) override {
    return MakeView(t, &dsvs_, out);
  }
  void DestroyView(ShaderResourceViewHandle view) override { srvs_.Remove(view); }
  void DestroyView(RenderTargetViewHandle view) override { rtvs_.Remove(view); }
  void DestroyView(DepthStencilViewHandle view) override { dsvs_.Remove(view); }

  Result CreateBuffer(const BufferDesc& desc, const void* initial, BufferHandle* out) override {
    *out = {};
    if (desc.size == 0) return Result::kInvalidArg;
    if (lost_) return Result::kDeviceRemoved;
    NoopBuffer b;
    b.desc = desc;
    b.bytes.assign(desc.size, 0);
    if (initial) std::memcpy(b.bytes.data(), initial, desc.size);
    *out = buffers_.Add(std::move(b));
    return Result::kOk;
  }
  void DestroyBuffer(BufferHandle buffer) override { buffers_.Remove(buffer); }
  Result MapBuffer(BufferHandle buffer, MapMode, void** data) override {
    *data = nullptr;
    NoopBuffer* b = buffers_.Get(buffer);
    if (!b || b->mapped || b->desc.usage != BufferUsage::kDynamic) return Result::kInvalidArg;
    b->mapped = true;
    *data = b->bytes.data();
    return Result::kOk;
  }
  void UnmapBuffer(BufferHandle buffer) override {
    if (NoopBuffer* b = buffers_.Get(buffer)) b->mapped = false;
  }
  Result UpdateBuffer(BufferHandle buffer, uint32_t offset, const void* data, uint32_t size) override {
    NoopBuffer* b = buffers_.Get(buffer);
    if (!b || !data || offset > b->desc.size || size > b->desc.size - offset) return Result::kInvalidArg;
    std::memcpy(b->bytes.data() + offset, data, size);
    return Result::kOk;
  }

  Result CreateVertexShader(std::string_view, VertexShaderHandle* out, std::string*) override {
    return Make(&vertex_shaders_, out);
  }
  Result CreatePixelShader(std::string_view, PixelShaderHandle* out, std::string*) override {
    return Make(&pixel_shaders_, out);
  }
  Result CreateProgram(VertexShaderHandle vs, PixelShaderHandle ps, ProgramHandle* out,
                       std::string*) override {
    *out = {};
    if (!vertex_shaders_.Get(vs) || !pixel_shaders_.Get(ps)) return Result::kInvalidArg;
    return Make(&programs_, out);
  }
  Result ReflectProgram(ProgramHandle p, ProgramReflection* out) override {
    *out = {};
    return programs_.Get(p) ? Result::kOk : Result::kInvalidArg;
  }
  void DestroyShader(VertexShaderHandle s) override { vertex_shaders_.Remove(s); }
  void DestroyShader(PixelShaderHandle s) override { pixel_shaders_.Remove(s); }
  void DestroyProgram(ProgramHandle p) override { programs_.Remove(p); }
  Result CreateInputLayout(const InputElement*, int count, VertexShaderHandle vs, InputLayoutHandle* out,
                           std::string*) override {
    *out = {};
    if (!vertex_shaders_.Get(vs) || count < 0) return Result::kInvalidArg;
    return Make(&layouts_, out);
  }
  void DestroyInputLayout(InputLayoutHandle l) override { layouts_.Remove(l); }

  Result CreateBlendState(const BlendDesc&, BlendStateHandle* out) override { return Make(&blends_, out); }
  Result CreateDepthStencilState(const DepthStencilDesc&, DepthStencilStateHandle* out) override {
    return Make(&depths_, out);
  }
  Result CreateRasterizerState(const RasterizerDesc&, RasterizerStateHandle* out) override {
    return Make(&rasters_, out);
  }
  Result CreateSamplerState(const SamplerDesc&, SamplerStateHandle* out) override {
    return Make(&samplers_, out);
  }
  void DestroyState(BlendStateHandle s) override { blends_.Remove(s); }
  void DestroyState(DepthStencilStateHandle s) override { depths_.Remove(s); }
  void DestroyState(RasterizerStateHandle s) override { rasters_.Remove(s); }
  void DestroyState(SamplerStateHandle s) override { samplers_.Remove(s); }

  void SetBlendState(BlendStateHandle, const float*, uint32_t) override {}
  void SetDepthStencilState(DepthStencilStateHandle, uint32_t) override {}
  void SetRasterizerState(RasterizerStateHandle) override {}
  void SetSampler(int, SamplerStateHandle) override {}
  void SetShaderResource(int, ShaderResourceViewHandle) override {}
  void SetConstantBuffer(ShaderStage, int, BufferHandle) override {}
  void SetViewport(const Viewport&) override {}
  void SetScissorRect(const Rect&) override {}
  void SetRenderTargets(int, const RenderTargetViewHandle*, DepthStencilViewHandle) override {}
  void SetVertexBuffer(BufferHandle, uint32_t, uint32_t) override {}
  void SetInputLayout(InputLayoutHandle) override {}
  void SetProgram(ProgramHandle) override {}
  void ClearRenderTarget(RenderTargetViewHandle, const float*) override {}
  void ClearDepthStencil(DepthStencilViewHandle, uint32_t, float, uint8_t) override {}
  void Draw(Topology, uint32_t, uint32_t) override {}
  void Finish() override {}

 private:
  template <typename H>
  Result Make(HandlePool<Empty, H>* pool, H* out) {
    *out = {};
    if (lost_) return Result::kDeviceRemoved;
    *out = pool->Add();
    return out->valid() ? Result::kOk : Result::kOutOfMemory;
  }
  template <typename H>
  Result MakeView(TextureHandle t, HandlePool<NoopView, H>* pool, H* out) {
    *out = {};
    if (!textures_.Get(t)) return Result::kInvalidArg;
    if (lost_) return Result::kDeviceRemoved;
    *out = pool->Add(NoopView{t});
    return Result::kOk;
  }
  Result MakeBackBuffer(int width, int height) {
    TextureDesc d;
    d.width = width > 0 ? width : 1;
    d.height = height > 0 ? height : 1;
    d.bind = kBindShaderResource | kBindRenderTarget;
    Result r = CreateTexture(d, &back_buffer_);
    return r == Result::kOk ? CreateRenderTargetView(back_buffer_, 0, &back_target_) : r;
  }

  Caps caps_;
  AdapterDesc adapter_;
  bool lost_ = false;
  bool swap_chain_ = false;
  bool fullscreen_ = false;
  TextureHandle back_buffer_;
  RenderTargetViewHandle back_target_;
  HandlePool<TextureDesc, TextureHandle> textures_;
  HandlePool<NoopView, ShaderResourceViewHandle> srvs_;
  HandlePool<NoopView, RenderTargetViewHandle> rtvs_;
  HandlePool<NoopView, DepthStencilViewHandle> dsvs_;
  HandlePool<NoopBuffer, BufferHandle> buffers_;
  HandlePool<Empty, VertexShaderHandle> vertex_shaders_;
  HandlePool<Empty, PixelShaderHandle> pixel_shaders_;
  HandlePool<Empty, ProgramHandle> programs_;
  HandlePool<Empty, InputLayoutHandle> layouts_;
  HandlePool<Empty, BlendStateHandle> blends_;
  HandlePool<Empty, DepthStencilStateHandle> depths_;
  HandlePool<Empty, RasterizerStateHandle> rasters_;
  HandlePool<Empty, SamplerStateHandle> samplers_;
};

}  // namespace

std::unique_ptr<Device> CreateNoopDevice() {
  return std::make_unique<NoopDevice>();
}

}  // namespace gpu
