#pragma once
// Shader assets of the SHDR chunk and the GPU programs made from them. Each
// entry points at a vertex and a pixel block: GLSL 4.50 text with tables of
// the constant buffers (std140 uniform blocks), uniforms, samplers and
// vertex inputs the linker lays out for the pair. A lone block holds its
// stage's compile error instead.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu/types.h"

struct ShaderAsset {
  int id = 0;
  const char* name = "";
  int type = 0;
  const uint8_t* blocks[8] = {};  // the last two: vertex and pixel block
  size_t blockLimits[8] = {};     // bytes from each block to the end of the file
  const uint8_t* extraBlocks[6] = {};
  int extraSizes[4] = {};
  int attributeCount = 0;
  std::vector<const char*> attributeNames;
  bool hasError = false;
  std::string errorText;
  bool errorInPixelStage = false;
  int nativeIndex = -1;
  int baseTextureSampler = 0;
  int uMatrices = 0, uLightsDirection = 0, uLightsPosRange = 0, uLightsColour = 0, uAmbientColour = 0,
      uLightingEnabled = 0;
};

// One stage's block, parsed and copied.
struct ShaderReflection {
  struct ConstantBuffer {
    std::string name;
    int slot = 0;
    int size = 0;
  };
  struct Uniform {
    std::string name;
    int buffer = 0;
    int offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
  };
  struct Sampler {
    std::string name;
    int reg = 0;
  };
  struct Attribute {
    std::string semantic;
    int index = 0;
  };
  std::vector<ConstantBuffer> buffers;
  std::vector<Uniform> uniforms;
  std::vector<Sampler> samplers;
  std::vector<Attribute> attributes;
  std::string bytecode;
};
// False when a count, offset or text lies outside the `limit` bytes.
bool ShaderReflection_Parse(const uint8_t* block, size_t limit, ShaderReflection* out);

struct ShaderConstantBuffer {
  int slot = 0;
  int size = 0;
  int stage = 0;                // 0 vertex, 1 pixel
  std::vector<uint8_t> shadow;  // rounded up to 16 bytes, zero-filled
  gpu::BufferHandle buffer;
  bool dirty = true;
};
struct ShaderSampler {
  std::string name;
  int reg = 0;
  int stage = 0;
};
struct ShaderUniform {
  std::string name;
  uint8_t* data = nullptr;
  int buffer = 0;
  int offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
};
struct ShaderAttribute {
  int usage = 0;
  int usageIndex = 0;
};
struct ShaderInputLayout {
  int format = 0;
  gpu::InputLayoutHandle layout;
};

struct D3DShader {
  ShaderAsset* owner = nullptr;
  gpu::VertexShaderHandle vs;
  gpu::PixelShaderHandle ps;
  gpu::ProgramHandle program;
  ShaderReflection vertex, pixel;
  std::vector<ShaderConstantBuffer> buffers;
  std::vector<ShaderSampler> samplers;
  std::vector<ShaderUniform> uniforms;
  std::vector<ShaderAttribute> attributes;
  std::vector<ShaderInputLayout> layouts;
  int lastLayout = -1;
  bool made = false;  // its GPU objects were made at least once
};

// Kind code of float matrices in the uniform tables.
constexpr int kUniformKindFloatMatrix = 5;

bool SHDR_Load(std::span<const uint8_t> image, size_t offset, size_t size);
bool Shader_CreateNative(ShaderAsset* shader);
int D3DShader_Create(const uint8_t* vertexBlock, size_t vertexLimit, const uint8_t* pixelBlock,
                     size_t pixelLimit);
int Shader_FindByName(const char* name);
bool Shader_Exists(int id);
ShaderAsset* Shader_Get(int id);
const char* Shader_GetName(int id);
int Shader_Count();
D3DShader* Shader_Native(const ShaderAsset* shader);
int Shader_GetSamplerIndex(const ShaderAsset* shader, const char* name);
int Shader_FindUniform(const ShaderAsset* shader, const char* name);
gpu::InputLayoutHandle D3DShader_GetInputLayout(D3DShader* shader, int format);
gpu::InputLayoutHandle InputLayout_FindOrCreate(int format, int* lastUsed,
                                                std::vector<ShaderInputLayout>* layouts,
                                                const ShaderAttribute* attributes, int attributeCount,
                                                gpu::VertexShaderHandle vs);
void D3DShader_ApplyConstantBuffers(D3DShader* shader);
void D3DShader_ReleaseAll();
void D3DShader_CreateAll();
// Forgets every asset and native shader (the game data goes).
void Shader_FreeAll();
// Usage code of a semantic name (case ignored); 4 for names not in the table.
int Shader_UsageOfSemantic(const char* name);
