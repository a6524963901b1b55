#include <strings.h>

#include <cstring>

#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "platform/gpu/device.h"

namespace {

constexpr size_t kBlockHeader = 52;
constexpr size_t kBufferEntry = 20, kUniformEntry = 32, kSamplerEntry = 12, kAttributeEntry = 20;

std::vector<ShaderAsset*>& Assets() {
  static std::vector<ShaderAsset*> assets;
  return assets;
}

std::vector<D3DShader*>& Natives() {
  static std::vector<D3DShader*> natives;
  return natives;
}

uint32_t Word(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// One stage's compiled block: every read stays below `limit` bytes from its start.
struct CompiledShaderBlock {
  const uint8_t* block;
  size_t limit;

  bool Table(size_t at, size_t countAt, size_t entry, uint32_t* offset, uint32_t* count) const {
    *count = Word(block, countAt);
    *offset = Word(block, at);
    if (*count == 0) return true;
    return *offset != 0 && *offset <= limit && uint64_t{*count} * entry <= limit - *offset;
  }
  // A name field: 0 is no name; a text must end inside the block's limit.
  bool Text(uint32_t offset, std::string* out) const {
    out->clear();
    if (offset == 0) return true;
    if (offset >= limit) return false;
    const void* end = std::memchr(block + offset, 0, limit - offset);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(block + offset));
    return true;
  }
};

int Int(const uint8_t* p, size_t at) {
  return static_cast<int>(Word(p, at));
}

// The GPU objects of a native shader: -1 when the vertex shader is refused,
// -2 when the pixel shader or the pair is.
int MakeGpuObjects(D3DShader* s) {
  gpu::Device* device = GR_D3D_Device();
  if (!device) return 0;
  std::string log;
  if (gpu::Failed(device->CreateVertexShader(s->vertex.bytecode, &s->vs, &log))) return -1;
  if (gpu::Failed(device->CreatePixelShader(s->pixel.bytecode, &s->ps, &log)) ||
      gpu::Failed(device->CreateProgram(s->vs, s->ps, &s->program, &log))) {
    device->DestroyShader(s->vs);
    device->DestroyShader(s->ps);
    s->vs = {};
    s->ps = {};
    return -2;
  }
  for (ShaderConstantBuffer& b : s->buffers) {
    gpu::BufferDesc desc;
    desc.size = static_cast<uint32_t>(b.shadow.size());
    desc.bind = gpu::kBindConstantBuffer;
    desc.usage = gpu::BufferUsage::kDefault;
    GR_D3D_CHECK(device->CreateBuffer(desc, nullptr, &b.buffer), "GR_D3D_Device->CreateBuffer");
    b.dirty = true;
  }
  s->made = true;
  return 0;
}

void ReleaseGpuObjects(D3DShader* s) {
  gpu::Device* device = GR_D3D_Device();
  if (device) {
    device->DestroyProgram(s->program);
    device->DestroyShader(s->vs);
    device->DestroyShader(s->ps);
    for (ShaderConstantBuffer& b : s->buffers) device->DestroyBuffer(b.buffer);
    for (ShaderInputLayout& l : s->layouts) device->DestroyInputLayout(l.layout);
  }
  s->program = {};
  s->vs = {};
  s->ps = {};
  for (ShaderConstantBuffer& b : s->buffers) {
    b.buffer = {};
    b.dirty = true;
  }
  s->layouts.clear();
  s->lastLayout = -1;
}

// Steps that need no device: constant buffers with their shadows, samplers,
// uniforms pointing into the shadows, attributes.
void BuildRecords(D3DShader* s) {
  s->buffers.clear();
  for (int stage = 0; stage < 2; ++stage) {
    for (const ShaderReflection::ConstantBuffer& b : (stage == 0 ? s->vertex : s->pixel).buffers) {
      ShaderConstantBuffer cb;
      cb.slot = b.slot;
      cb.size = b.size;
      cb.stage = stage;
      cb.shadow.assign((static_cast<size_t>(b.size) + 15) / 16 * 16 + (b.size == 0 ? 16 : 0), 0);
      s->buffers.push_back(std::move(cb));
    }
  }
  s->samplers.clear();
  s->uniforms.clear();
  const int vertexBuffers = static_cast<int>(s->vertex.buffers.size());
  for (int stage = 0; stage < 2; ++stage) {
    const ShaderReflection& r = stage == 0 ? s->vertex : s->pixel;
    for (const ShaderReflection::Sampler& sm : r.samplers) s->samplers.push_back({sm.name, sm.reg, stage});
    for (const ShaderReflection::Uniform& u : r.uniforms) {
      const int64_t wide = int64_t{u.buffer} + (stage == 0 ? 0 : vertexBuffers);
      // A uniform of no buffer, or reaching past its buffer, is dropped.
      if (u.buffer < 0 || wide >= static_cast<int64_t>(s->buffers.size())) continue;
      const int index = static_cast<int>(wide);
      ShaderConstantBuffer& cb = s->buffers[index];
      if (u.offset < 0 || u.size < 0 || static_cast<int64_t>(u.offset) + u.size > cb.size) continue;
      s->uniforms.push_back({u.name, cb.shadow.data() + u.offset, index, u.offset, u.size, u.kind, u.columns,
                             u.rows, u.elements});
    }
  }
  s->attributes.clear();
  for (const ShaderReflection::Attribute& a : s->vertex.attributes)
    s->attributes.push_back({Shader_UsageOfSemantic(a.semantic.c_str()), a.index});
}

// The first sampler or uniform whose name is the given one or the prefixed one.
template <typename T>
int FindNamed(const std::vector<T>& list, const char* prefix, const char* name) {
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& n = list[i].name;
    if (n == name || (n.compare(0, std::strlen(prefix), prefix) == 0 &&
                      n.compare(std::strlen(prefix), std::string::npos, name) == 0))
      return static_cast<int>(i);
  }
  return -1;
}

void SetError(ShaderAsset* shader, const std::string& text, bool pixel) {
  shader->hasError = true;
  shader->errorText = text;
  shader->errorInPixelStage = pixel;
}

const char* RefusalText(int code) {
  return code == -1 ? "Vertex shader not compatible with this device"
                    : "Pixel shader not compatible with this device";
}

// A lone block's bytes as a text, ending at its NUL or its limit.
std::string LoneText(const uint8_t* block, size_t limit) {
  const void* end = std::memchr(block, 0, limit);
  return std::string(reinterpret_cast<const char*>(block),
                     end ? static_cast<const uint8_t*>(end) - block : limit);
}

// A text of the file (the string table's), "" when none ends inside it.
const char* TextAt(std::span<const uint8_t> image, uint32_t offset) {
  if (offset == 0 || offset >= image.size()) return "";
  return std::memchr(image.data() + offset, 0, image.size() - offset)
             ? reinterpret_cast<const char*>(image.data() + offset)
             : "";
}

void AddElement(std::vector<gpu::InputElement>* out, const ShaderAttribute& a, gpu::ElementFormat format,
                uint32_t offset) {
  out->push_back({VertexFormat_SemanticName(a.usage), static_cast<uint32_t>(a.usageIndex), format, offset});
}

}  // namespace

bool ShaderReflection_Parse(const uint8_t* block, size_t limit, ShaderReflection* out) {
  *out = {};
  if (!block || limit < kBlockHeader) return false;
  CompiledShaderBlock r{block, limit};
  uint32_t off = 0, n = 0;
  if (!r.Table(28, 4, kBufferEntry, &off, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = off + size_t{i} * kBufferEntry;
    ShaderReflection::ConstantBuffer b;
    if (!r.Text(Word(block, e), &b.name)) return false;
    b.slot = Int(block, e + 4);
    b.size = Int(block, e + 16);
    if (b.slot < 0 || b.slot >= gpu::kConstantBufferSlots || b.size < 0 || b.size > 65536) return false;
    out->buffers.push_back(b);
  }
  if (!r.Table(32, 8, kUniformEntry, &off, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = off + size_t{i} * kUniformEntry;
    ShaderReflection::Uniform u;
    if (!r.Text(Word(block, e), &u.name)) return false;
    u.buffer = Int(block, e + 4);
    u.offset = Int(block, e + 8);
    u.size = Int(block, e + 12);
    u.kind = Int(block, e + 16);
    u.columns = Int(block, e + 20);
    u.rows = Int(block, e + 24);
    u.elements = Int(block, e + 28);
    // A uniform names a buffer of its own stage, or none (negative).
    if (u.buffer >= static_cast<int64_t>(out->buffers.size())) return false;
    out->uniforms.push_back(u);
  }
  if (!r.Table(36, 12, kSamplerEntry, &off, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = off + size_t{i} * kSamplerEntry;
    ShaderReflection::Sampler s;
    if (!r.Text(Word(block, e), &s.name)) return false;
    s.reg = Int(block, e + 4);
    out->samplers.push_back(s);
  }
  if (!r.Table(44, 20, kAttributeEntry, &off, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = off + size_t{i} * kAttributeEntry;
    ShaderReflection::Attribute a;
    if (!r.Text(Word(block, e), &a.semantic)) return false;
    a.index = Int(block, e + 4);
    out->attributes.push_back(a);
  }
  const uint32_t size = Word(block, 24), code = Word(block, 48);
  if (code > limit || size > limit - code || (size > 0 && code == 0)) return false;
  out->bytecode.assign(reinterpret_cast<const char*>(block + code), size);
  return true;
}

int Shader_UsageOfSemantic(const char* name) {
  static const char* const kNames[] = {"POSITION",    "COLOR",        "NORMAL",    "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "PSIZE",     "TANGENT",
                                       "BINORMAL",    "TESSFACTOR",   "POSITIONT", "FOG"};
  for (int i = 0; i < 12; ++i) {
    if (strcasecmp(name, kNames[i]) == 0) return i + 1;
  }
  return 4;
}

int D3DShader_Create(const uint8_t* vertexBlock, size_t vertexLimit, const uint8_t* pixelBlock,
                     size_t pixelLimit) {
  auto* s = new D3DShader;
  if (!ShaderReflection_Parse(vertexBlock, vertexLimit, &s->vertex) ||
      !ShaderReflection_Parse(pixelBlock, pixelLimit, &s->pixel)) {
    delete s;
    return -3;
  }
  BuildRecords(s);
  int made = MakeGpuObjects(s);
  if (made != 0) {
    ReleaseGpuObjects(s);
    delete s;
    return made;
  }
  Natives().push_back(s);
  return static_cast<int>(Natives().size()) - 1;
}

bool Shader_CreateNative(ShaderAsset* shader) {
  const uint8_t* v = shader->blocks[6];
  const uint8_t* p = shader->blocks[7];
  if (!v && !p) return false;
  if (!v || !p) {
    // A block without its partner holds the compile error of its stage.
    SetError(shader, v ? LoneText(v, shader->blockLimits[6]) : LoneText(p, shader->blockLimits[7]), !v);
    return false;
  }
  int index = D3DShader_Create(v, shader->blockLimits[6], p, shader->blockLimits[7]);
  if (index == -1 || index == -2) {
    SetError(shader, RefusalText(index), index == -2);
    return false;
  }
  if (index < 0) return false;
  shader->nativeIndex = index;
  D3DShader* native = Natives()[index];
  native->owner = shader;
  int sampler = FindNamed(native->samplers, "sampler__", "tq_BaseTexture");
  shader->baseTextureSampler = sampler >= 0 ? native->samplers[sampler].reg : -1;
  shader->uMatrices = Shader_FindUniform(shader, "tq_Matrices");
  shader->uLightsDirection = Shader_FindUniform(shader, "tq_Lights_Direction");
  shader->uLightsPosRange = Shader_FindUniform(shader, "tq_Lights_PosRange");
  shader->uLightsColour = Shader_FindUniform(shader, "tq_Lights_Colour");
  shader->uAmbientColour = Shader_FindUniform(shader, "tq_AmbientColour");
  shader->uLightingEnabled = Shader_FindUniform(shader, "tq_LightingEnabled");
  return true;
}

bool SHDR_Load(std::span<const uint8_t> image, size_t offset, size_t size) {
  Shader_FreeAll();
  if (offset > image.size() || size > image.size() - offset || size < 4) return false;
  const size_t chunkEnd = offset + size;
  const uint8_t* base = image.data();
  const uint32_t count = Word(base, offset);
  if (count > (size - 4) / 4) return false;
  // Every word of an entry, and every block, lies inside the chunk.
  auto inside = [&](uint64_t at, uint64_t bytes) { return at >= offset && at + bytes <= chunkEnd; };
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = Word(base, offset + 4 + size_t{i} * 4);
    if (at == 0) continue;
    if (!inside(at, 44)) return false;
    auto* s = new ShaderAsset;
    s->id = static_cast<int>(Assets().size());
    Assets().push_back(s);
    uint32_t typeWord = Word(base, at + 4);
    s->type = static_cast<int>(typeWord & 0x7FFFFFFFu);
    s->name = TextAt(image, Word(base, at));
    const uint32_t attributes = Word(base, at + 40);
    if (!inside(at + 44, uint64_t{attributes} * 4)) return false;
    bool usable = true;
    for (int b = 0; b < 8; ++b) {
      uint32_t block = Word(base, at + 8 + 4 * b);
      if (block == 0) continue;
      if (!inside(block, 1)) {
        usable = false;
        continue;
      }
      s->blocks[b] = base + block;
      s->blockLimits[b] = chunkEnd - block;
    }
    s->attributeCount = static_cast<int>(attributes);
    for (uint32_t a = 0; a < attributes; ++a) {
      s->attributeNames.push_back(TextAt(image, Word(base, at + 44 + 4 * a)));
    }
    if (typeWord & 0x80000000u) {
      const uint64_t ext = at + 44 + uint64_t{attributes} * 4;
      if (!inside(ext, 4)) return false;
      const uint32_t version = Word(base, ext);
      if (version >= 1) {
        if (!inside(ext + 4, 32)) return false;
        for (int k = 0; k < 4; ++k) {
          uint32_t block = Word(base, ext + 4 + 8 * k);
          s->extraBlocks[k] = block && inside(block, 1) ? base + block : nullptr;
          s->extraSizes[k] = Int(base, ext + 8 + 8 * k);
        }
      }
      if (version >= 2) {
        if (!inside(ext + 36, 16)) return false;
        for (int k = 0; k < 2; ++k) {
          uint32_t block = Word(base, ext + 36 + 8 * k);
          s->extraBlocks[4 + k] = block && inside(block, 1) ? base + block : nullptr;
        }
      }
    }
    if (!usable || !Shader_CreateNative(s)) {
      if (!s->hasError) {
        DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                             s->name);
        SetError(s, "Invalid shader", false);
      }
    }
  }
  return true;
}

int Shader_FindByName(const char* name) {
  for (ShaderAsset* s : Assets()) {
    if (std::strcmp(s->name, name) == 0) return s->id;
  }
  return -1;
}

int Shader_Count() {
  return static_cast<int>(Assets().size());
}
bool Shader_Exists(int id) {
  return id >= 0 && id < Shader_Count();
}
ShaderAsset* Shader_Get(int id) {
  return Shader_Exists(id) ? Assets()[id] : nullptr;
}
const char* Shader_GetName(int id) {
  return Shader_Exists(id) ? Assets()[id]->name : "<undefined>";
}

D3DShader* Shader_Native(const ShaderAsset* shader) {
  if (!shader || shader->nativeIndex < 0 || shader->nativeIndex >= static_cast<int>(Natives().size()))
    return nullptr;
  return Natives()[shader->nativeIndex];
}

int Shader_GetSamplerIndex(const ShaderAsset* shader, const char* name) {
  const D3DShader* s = Shader_Native(shader);
  if (!s) return -1;
  int i = FindNamed(s->samplers, "sampler__", name);
  return i >= 0 ? s->samplers[i].reg : -1;
}

int Shader_FindUniform(const ShaderAsset* shader, const char* name) {
  const D3DShader* s = Shader_Native(shader);
  return s ? FindNamed(s->uniforms, "_", name) : -1;
}

gpu::InputLayoutHandle InputLayout_FindOrCreate(int format, int* lastUsed,
                                                std::vector<ShaderInputLayout>* layouts,
                                                const ShaderAttribute* attributes, int attributeCount,
                                                gpu::VertexShaderHandle vs) {
  if (*lastUsed >= 0 && *lastUsed < static_cast<int>(layouts->size()) &&
      (*layouts)[*lastUsed].format == format)
    return (*layouts)[*lastUsed].layout;
  for (size_t i = 0; i < layouts->size(); ++i) {
    if ((*layouts)[i].format == format) {
      *lastUsed = static_cast<int>(i);
      return (*layouts)[i].layout;
    }
  }
  std::vector<gpu::InputElement> elements;
  ScriptVertexFormat script;
  const bool user = (format & kScriptVertexFormatBit) != 0;
  if (user && !VertexFormat_Describe(format, &script)) script = {};
  using EF = gpu::ElementFormat;
  for (int i = 0; i < attributeCount; ++i) {
    const ShaderAttribute& a = attributes[i];
    if (user) {
      for (int k = 0; k < script.count; ++k) {
        if (script.elements[k].usage != a.usage ||
            static_cast<int>(script.inputs[k].semantic_index) != a.usageIndex)
          continue;
        gpu::InputElement e = script.inputs[k];
        e.semantic = VertexFormat_SemanticName(a.usage);
        elements.push_back(e);
        break;
      }
    } else if (format == kVertexColour) {
      if (a.usage == 1) AddElement(&elements, a, EF::kFloat3, 0);
      if (a.usage == 2) AddElement(&elements, a, EF::kUByte4Norm, 12);
    } else if (format == kVertexTextured) {
      if (a.usage == 4) AddElement(&elements, a, EF::kFloat2, 0);
      if (a.usage == 2) AddElement(&elements, a, EF::kUByte4Norm, 8);
      if (a.usage == 1) AddElement(&elements, a, EF::kFloat3, 12);
    } else if (format == kVertexNormal) {
      if (a.usage == 1) AddElement(&elements, a, EF::kFloat3, 0);
      if (a.usage == 3) AddElement(&elements, a, EF::kFloat3, 12);
      if (a.usage == 2) AddElement(&elements, a, EF::kUByte4Norm, 24);
      if (a.usage == 4) AddElement(&elements, a, EF::kFloat2, 28);
    }
  }
  gpu::InputLayoutHandle layout;
  gpu::Device* device = GR_D3D_Device();
  if (!elements.empty() && device) {
    if (gpu::Failed(device->CreateInputLayout(elements.data(), static_cast<int>(elements.size()), vs, &layout,
                                              nullptr))) {
      layout = {};
      DebugConsole->Output(
          "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    }
  }
  layouts->push_back({format, layout});
  return layout;
}

gpu::InputLayoutHandle D3DShader_GetInputLayout(D3DShader* s, int format) {
  if (!s) return {};
  return InputLayout_FindOrCreate(format, &s->lastLayout, &s->layouts, s->attributes.data(),
                                  static_cast<int>(s->attributes.size()), s->vs);
}

void D3DShader_ApplyConstantBuffers(D3DShader* s) {
  gpu::Device* device = GR_D3D_Device();
  if (!s || !device) return;
  for (ShaderConstantBuffer& b : s->buffers) {
    if (b.dirty && b.buffer.valid()) {
      device->UpdateBuffer(b.buffer, 0, b.shadow.data(), static_cast<uint32_t>(b.shadow.size()));
      b.dirty = false;
    }
    device->SetConstantBuffer(b.stage == 1 ? gpu::ShaderStage::kPixel : gpu::ShaderStage::kVertex, b.slot,
                              b.buffer);
  }
}

void D3DShader_ReleaseAll() {
  for (D3DShader* s : Natives()) ReleaseGpuObjects(s);
}

void D3DShader_CreateAll() {
  for (D3DShader* s : Natives()) {
    if (s->program.valid()) continue;
    const bool before = s->made;
    int r = MakeGpuObjects(s);
    if (r == 0) continue;
    ReleaseGpuObjects(s);
    if (!before && s->owner) {
      // Made before any device existed: the refusal is the asset's error.
      SetError(s->owner, RefusalText(r), r == -2);
      s->owner->nativeIndex = -1;
    }
    // A shader that cannot be made again answers no uniform or sampler.
    s->samplers.clear();
    s->uniforms.clear();
    s->attributes.clear();
  }
}

void Shader_FreeAll() {
  Shader_ForgetSelection();
  D3DShader_ReleaseAll();
  for (D3DShader* s : Natives()) delete s;
  Natives().clear();
  for (ShaderAsset* a : Assets()) delete a;
  Assets().clear();
}
