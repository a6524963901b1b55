#pragma once
// Value types of the GPU layer: results, handles, formats and the
// descriptions that state objects and resources are made from. Enumerations
// that the renderer translates from its own render-state numbers keep the
// numbering of the Direct3D 11 interface the renderer was designed around, so
// its translation tables feed them unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

// Results keep the 32-bit codes of that interface, so a failure can be shown
// as the familiar hexadecimal code. The high bit marks a failure; `kOccluded`
// is a success that showed nothing.
enum class Result : uint32_t {
  kOk = 0,
  kOccluded = 0x087A0001,
  kInvalidArg = 0x80070057,
  kOutOfMemory = 0x8007000E,
  kFail = 0x80004005,
  kUnsupported = 0x80004001,
  kNotCurrentlyAvailable = 0x887A0022,
  kDeviceRemoved = 0x887A0005,
  kDeviceReset = 0x887A0007,
};
inline bool Succeeded(Result r) {
  return (static_cast<uint32_t>(r) & 0x80000000u) == 0;
}
inline bool Failed(Result r) {
  return !Succeeded(r);
}
const char* ResultName(Result r);

// A resource crosses module borders as a small checked handle: a slot index
// and the slot's generation, so a handle kept after its resource was
// destroyed is recognised and refused instead of reaching another resource.
// The value 0 is "none".
template <typename Tag>
struct Handle {
  uint32_t value = 0;
  bool valid() const { return value != 0; }
  explicit operator bool() const { return valid(); }
  friend bool operator==(Handle a, Handle b) { return a.value == b.value; }
  friend bool operator!=(Handle a, Handle b) { return a.value != b.value; }
};
using TextureHandle = Handle<struct TextureTag>;
using ShaderResourceViewHandle = Handle<struct ShaderResourceViewTag>;
using RenderTargetViewHandle = Handle<struct RenderTargetViewTag>;
using DepthStencilViewHandle = Handle<struct DepthStencilViewTag>;
using BufferHandle = Handle<struct BufferTag>;
using VertexShaderHandle = Handle<struct VertexShaderTag>;
using PixelShaderHandle = Handle<struct PixelShaderTag>;
using ProgramHandle = Handle<struct ProgramTag>;
using InputLayoutHandle = Handle<struct InputLayoutTag>;
using BlendStateHandle = Handle<struct BlendStateTag>;
using DepthStencilStateHandle = Handle<struct DepthStencilStateTag>;
using RasterizerStateHandle = Handle<struct RasterizerStateTag>;
using SamplerStateHandle = Handle<struct SamplerStateTag>;

enum class FeatureLevel : uint32_t { k11_0 = 0xB000 };

// Texture formats. kRGBA4 holds 16-bit texels with blue in bits 0-3, green
// 4-7, red 8-11 and alpha 12-15. kD24S8 texels read back as 32-bit words with
// depth in bits 0-23 and stencil in bits 24-31. The three block formats hold
// 4 x 4 texel blocks of 8 (DXT1) or 16 bytes.
enum class Format : uint8_t {
  kUnknown,
  kRGBA8,
  kR16F,
  kR32F,
  kRGBA4,
  kR8,
  kRG8,
  kRGBA16F,
  kRGBA32F,
  kDXT1,
  kDXT3,
  kDXT5,
  kD24S8,
  kCount
};
const char* FormatName(Format f);
bool IsBlockCompressed(Format f);
// Bytes per texel, or per 4 x 4 block for the block formats; 0 for kUnknown.
uint32_t FormatUnitBytes(Format f);
// Bytes of a tightly packed width x height rectangle of the format.
uint32_t FormatRectBytes(Format f, int width, int height);

// What a format can do (the bit values the renderer tests).
enum FormatSupport : uint32_t {
  kSupportTexture2D = 0x20,
  kSupportShaderSample = 0x200,
  kSupportRenderTarget = 0x4000,
  kSupportBlendable = 0x8000,
  kSupportDepthStencil = 0x10000,
  kSupportMultisampleRenderTarget = 0x200000,
  kSupportMultisampleResolve = 0x40000,
};

enum BindFlags : uint32_t {
  kBindVertexBuffer = 0x1,
  kBindConstantBuffer = 0x4,
  kBindShaderResource = 0x8,
  kBindRenderTarget = 0x20,
  kBindDepthStencil = 0x40,
};

struct TextureDesc {
  int width = 0;
  int height = 0;
  int mip_levels = 1;  // at least 1; a multisampled texture has exactly 1
  Format format = Format::kRGBA8;
  int sample_count = 1;
  uint32_t bind = kBindShaderResource;
};

enum class BufferUsage : uint8_t {
  kDefault,  // written with UpdateBuffer
  kDynamic,  // written with MapBuffer
};

struct BufferDesc {
  uint32_t size = 0;                  // a constant buffer's size is a multiple of 16
  uint32_t bind = kBindVertexBuffer;  // exactly one of vertex or constant
  BufferUsage usage = BufferUsage::kDefault;
};

enum class MapMode : uint8_t {
  kWriteDiscard,      // the old contents are gone; nothing waits for the GPU
  kWriteNoOverwrite,  // the caller writes only bytes no pending draw reads
};

enum class ShaderStage : uint8_t { kVertex, kPixel };
constexpr int kConstantBufferSlots = 14;  // per stage
constexpr int kTextureStages = 8;
constexpr int kMaxRenderTargets = 4;

// Vertex element formats.
enum class ElementFormat : uint8_t {
  kFloat1,
  kFloat2,
  kFloat3,
  kFloat4,
  kUByte4Norm,  // four bytes read as 0..1
  kUByte4,      // four bytes read as integers
};

// One element of a vertex: the semantic it feeds, where it sits. All
// elements come from the one vertex stream.
struct InputElement {
  const char* semantic = "";
  uint32_t semantic_index = 0;
  ElementFormat format = ElementFormat::kFloat3;
  uint32_t offset = 0;
};

// What the linker laid out for a program: the data a shader asset's
// reflection tables carry. Uniform blocks belong to the vertex stage when it
// reads them, else to the pixel stage; a uniform's offset and size are in
// bytes within its std140 block.
enum class UniformKind : uint8_t { kFloat = 1, kInt, kUInt, kBool, kFloatMatrix };
struct ReflectedBlock {
  std::string name;
  ShaderStage stage = ShaderStage::kVertex;
  int slot = 0;
  uint32_t size = 0;
};
struct ReflectedUniform {
  std::string name;  // "[0]" of arrays removed
  int block = 0;     // index in ProgramReflection::blocks
  uint32_t offset = 0;
  uint32_t size = 0;
  UniformKind kind = UniformKind::kFloat;
  int columns = 1;
  int rows = 1;
  int elements = 0;  // 0: not an array
};
struct ReflectedSampler {
  std::string name;
  ShaderStage stage = ShaderStage::kPixel;
  int stage_slot = 0;  // the texture stage of its binding
};
struct ReflectedInput {
  std::string semantic;
  uint32_t semantic_index = 0;
};
struct ProgramReflection {
  std::vector<ReflectedBlock> blocks;
  std::vector<ReflectedUniform> uniforms;
  std::vector<ReflectedSampler> samplers;
  std::vector<ReflectedInput> inputs;
};

enum class Topology : uint8_t { kPointList, kLineList, kLineStrip, kTriangleList, kTriangleStrip };

enum class BlendFactor : uint8_t {
  kZero = 1,
  kOne,
  kSrcColor,
  kInvSrcColor,
  kSrcAlpha,
  kInvSrcAlpha,
  kDestAlpha,
  kInvDestAlpha,
  kDestColor,
  kInvDestColor,
  kSrcAlphaSat,
  kBlendFactor = 14,
  kInvBlendFactor,
};
enum class BlendOp : uint8_t { kAdd = 1, kSubtract, kRevSubtract, kMin, kMax };
enum ColorWrite : uint8_t { kWriteRed = 1, kWriteGreen = 2, kWriteBlue = 4, kWriteAlpha = 8, kWriteAll = 15 };

struct RenderTargetBlend {
  bool enable = false;
  BlendFactor src = BlendFactor::kOne;
  BlendFactor dest = BlendFactor::kZero;
  BlendOp op = BlendOp::kAdd;
  BlendFactor src_alpha = BlendFactor::kOne;
  BlendFactor dest_alpha = BlendFactor::kZero;
  BlendOp op_alpha = BlendOp::kAdd;
  uint8_t write_mask = kWriteAll;
};

struct BlendDesc {
  bool alpha_to_coverage = false;
  bool independent_blend = false;  // off: target 0's settings serve all four
  RenderTargetBlend target[kMaxRenderTargets];
};

enum class Comparison : uint8_t {
  kNever = 1,
  kLess,
  kEqual,
  kLessEqual,
  kGreater,
  kNotEqual,
  kGreaterEqual,
  kAlways
};
enum class StencilOp : uint8_t { kKeep = 1, kZero, kReplace, kIncrSat, kDecrSat, kInvert, kIncr, kDecr };

struct StencilFace {
  StencilOp fail = StencilOp::kKeep;
  StencilOp depth_fail = StencilOp::kKeep;
  StencilOp pass = StencilOp::kKeep;
  Comparison func = Comparison::kAlways;
};

struct DepthStencilDesc {
  bool depth_enable = true;
  bool depth_write = true;
  Comparison depth_func = Comparison::kLess;
  bool stencil_enable = false;
  uint8_t stencil_read_mask = 0xFF;
  uint8_t stencil_write_mask = 0xFF;
  StencilFace front;
  StencilFace back;
};

enum class FillMode : uint8_t { kWireframe = 2, kSolid = 3 };
enum class CullMode : uint8_t { kNone = 1, kFront, kBack };

// Front faces are clockwise as seen on the target (row 0 at the top) unless
// front_counter_clockwise is set.
struct RasterizerDesc {
  FillMode fill = FillMode::kSolid;
  CullMode cull = CullMode::kBack;
  bool front_counter_clockwise = false;
  int32_t depth_bias = 0;
  float slope_scaled_depth_bias = 0.0f;
  bool depth_clip = true;
  bool scissor_enable = false;
};

// Filter bits: 0x1 linear between mips, 0x4 linear magnification, 0x10
// linear minification; kFilterAnisotropic replaces all three.
enum Filter : uint32_t {
  kFilterPoint = 0,
  kFilterMipLinear = 0x1,
  kFilterMagLinear = 0x4,
  kFilterMinLinear = 0x10,
  kFilterLinear = 0x15,
  kFilterAnisotropic = 0x55,
};
enum class TextureAddress : uint8_t { kWrap = 1, kMirror, kClamp, kBorder, kMirrorOnce };

struct SamplerDesc {
  uint32_t filter = kFilterLinear;
  TextureAddress address_u = TextureAddress::kClamp;
  TextureAddress address_v = TextureAddress::kClamp;
  TextureAddress address_w = TextureAddress::kClamp;
  float mip_lod_bias = 0.0f;
  uint32_t max_anisotropy = 1;
  float border_color[4] = {0, 0, 0, 0};
  float min_lod = 0.0f;
  float max_lod = 3.402823466e+38f;
};

struct Viewport {
  float x = 0, y = 0, width = 0, height = 0;
  float min_depth = 0.0f, max_depth = 1.0f;
};

// A rectangle from (left, top) up to but not including (right, bottom).
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum ClearFlags : uint32_t { kClearDepth = 1, kClearStencil = 2 };

struct SwapChainDesc {
  int width = 0;
  int height = 0;
  bool fullscreen = false;
};

struct AdapterDesc {
  char description[128] = {};  // the renderer's name
  char vendor[64] = {};
  char version[64] = {};
  uint32_t vendor_id = 0;  // PCI vendor id guessed from the vendor text, 0 if unknown
  bool software = false;   // a rasteriser on the CPU (llvmpipe and the like)
};

struct Caps {
  FeatureLevel feature_level = FeatureLevel::k11_0;
  int max_texture_size = 16384;
  bool block_compression = true;  // false: DXT textures cannot be made
};

}  // namespace gpu
