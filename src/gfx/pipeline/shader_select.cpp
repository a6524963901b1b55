#include "gfx/pipeline/shader_select.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/lights.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "io/buffers/buffer_table.h"
#include "platform/gpu/device.h"

namespace {

struct Selection {
  ShaderAsset* currentShader = nullptr;
  ShaderAsset* pendingShader = nullptr;
  bool shaderChangePending = false;
  int drawTextureStage = 0;
};

Selection& S() {
  static Selection selection;
  return selection;
}

// The current shader's native record when a uniform handle names one of its
// uniforms.
D3DShader* Target(int handle) {
  D3DShader* native = Shader_Native(S().currentShader);
  if (handle < 0 || !native || handle >= static_cast<int>(native->uniforms.size())) return nullptr;
  return native;
}

float Byte(uint32_t word, int i) {
  return static_cast<float>((word >> (8 * i)) & 0xFF) / 255.0f;
}

// The shader-compile context of the error reporter while a shader error is
// raised.
class ShaderErrorScope {
 public:
  explicit ShaderErrorScope(const ShaderAsset* shader) : saved_(Error_Context()) {
    ErrorContext& ctx = Error_Context();
    ctx.eventType = EVENT_TYPE_SHADER_COMPILE;
    ctx.shaderName = shader->name;
    ctx.fragmentShader = shader->errorInPixelStage;
  }
  ~ShaderErrorScope() {
    ErrorContext& ctx = Error_Context();
    ctx.eventType = saved_.eventType;
    ctx.shaderName = saved_.shaderName;
    ctx.fragmentShader = saved_.fragmentShader;
  }

 private:
  ErrorContext saved_;
};

// User shaders see the lights as the lighting builtins keep them.
void UploadBuiltins(const ShaderAsset* shader) {
  Shader_SetUniformMatrix(shader->uMatrices, kMatrixCount, GR_D3D_GetMatrices()[0].data());
  const LightState& lights = GR_Lights();
  const float ambient[4] = {Byte(lights.ambientColour, 0), Byte(lights.ambientColour, 1),
                            Byte(lights.ambientColour, 2), Byte(lights.ambientColour, 3)};
  Shader_SetUniformF(shader->uAmbientColour, 4, ambient);
  float colour[4 * kLightCount] = {};
  for (int i = 0; i < kLightCount; ++i)
    for (int k = 0; k < 4; ++k) colour[4 * i + k] = lights.lightColour[i][k] * lights.lightEnable[i];
  Shader_SetUniformFArray(shader->uLightsDirection, 4 * kLightCount, lights.lightDirection[0]);
  Shader_SetUniformFArray(shader->uLightsColour, 4 * kLightCount, colour);
  Shader_SetUniformFArray(shader->uLightsPosRange, 4 * kLightCount, lights.lightPosRange[0]);
  const double lighting[4] = {lights.lightingEnabled != 0 ? 1.0 : 0.0, 0, 0, 0};
  Shader_SetUniformI(shader->uLightingEnabled, 1, lighting);
}

// Every uniform write lands in the shader the next draw uses.
void BeforeUniformWrite() {
  GR_Batch_Flush();
  if (S().shaderChangePending) Shader_ApplyPending();
}

// ---- builtins ----------------------------------------------------------------------

using Args = RValue*;

ShaderAsset* ShaderArg(Args args, int i) {
  ShaderAsset* shader = Shader_Get(Arg_GetInt32(args, i));
  if (!shader) Error_Report("Illegal shader handle");
  return shader;
}

void F_Set(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  Shader_Set(Arg_GetInt32(args, 0));
}

void F_Reset(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, -1);
  Shader_Reset();
}

void F_Current(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, S().pendingShader ? S().pendingShader->id : -1);
}

void F_GetName(RValue& result, CInstance*, CInstance*, int, Args args) {
  int32_t id = Arg_GetInt32(args, 0);
  if (!Shader_Exists(id)) return Error_Report("Illegal shader index %d", id);
  RValue_SetString(&result, Shader_GetName(id));
}

void F_GetUniform(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  if (ShaderAsset* s = ShaderArg(args, 0))
    RValue_AssignReal(&result, Shader_FindUniform(s, Arg_GetString(args, 1)));
}

void F_GetSamplerIndex(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  if (ShaderAsset* s = ShaderArg(args, 0))
    RValue_AssignReal(&result, Shader_GetSamplerIndex(s, Arg_GetString(args, 1)));
}

void F_IsCompiled(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, 0);
  if (ShaderAsset* s = ShaderArg(args, 0)) RValue_AssignReal(&result, s->hasError ? 0 : 1);
}

void F_Supported(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, 1);
}

// Handle and up to four values; more than four are not taken.
void UniformValues(int argc, Args args, std::vector<double>* out) {
  int n = std::min(argc, 5);
  for (int i = 0; i < n; ++i) out->push_back(RValue_AsReal(&args[i]));
}

void F_UniformI(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  std::vector<double> v;
  UniformValues(argc, args, &v);
  Shader_SetUniformIArgs(static_cast<int>(v.size()), v.data());
}

void F_UniformF(RValue& result, CInstance*, CInstance*, int argc, Args args) {
  RValue_AssignReal(&result, -1);
  std::vector<double> v;
  UniformValues(argc, args, &v);
  Shader_SetUniformFArgs(static_cast<int>(v.size()), v.data());
}

// The array argument, or null after its error; `minimum` is the fewest
// elements accepted.
RValueArray* ArrayArg(Args args, int minimum) {
  if (args[1].Kind() != VALUE_ARRAY) {
    Error_Report("Illegal argument type");
    return nullptr;
  }
  RValueArray* a = Arg_GetArray(args, 1, false);
  if (!a || a->length < minimum) {
    Error_Report("Illegal array count");
    return nullptr;
  }
  return a;
}

void F_UniformIArray(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  RValueArray* a = ArrayArg(args, 1);
  if (!a) return;
  std::vector<int32_t> v(a->length);
  for (int i = 0; i < a->length; ++i) v[i] = RValue_AsInt32(&a->items[i]);
  BeforeUniformWrite();
  Shader_SetUniformIArray(Arg_GetInt32(args, 0), a->length, v.data());
}

void F_UniformFArray(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  RValueArray* a = ArrayArg(args, 1);
  if (!a) return;
  std::vector<float> v(a->length);
  for (int i = 0; i < a->length; ++i) v[i] = static_cast<float>(RValue_AsReal(&a->items[i]));
  BeforeUniformWrite();
  Shader_SetUniformFArray(Arg_GetInt32(args, 0), a->length, v.data());
}

void F_UniformFBuffer(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  const int32_t index = Arg_GetInt32(args, 1);
  IBuffer* b = Buffer_Get(index);
  if (!b) return Error_Report("Illegal Buffer Index %d", index);
  const int32_t offset = Arg_GetInt32(args, 2);
  if (offset < 0) return Error_Report("Illegal Buffer Offset %d", offset);
  const int32_t count = Arg_GetInt32(args, 3);
  if (count <= 0 || int64_t{offset} + 4 * int64_t{count} > b->size)
    return Error_Report("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
  std::vector<float> v(count);
  std::memcpy(v.data(), b->data + offset, 4 * static_cast<size_t>(count));
  BeforeUniformWrite();
  Shader_SetUniformFArray(Arg_GetInt32(args, 0), count, v.data());
}

void F_UniformMatrix(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  BeforeUniformWrite();
  Matrix44 world;
  GR_D3D_GetMatrix(kMatrixWorld, &world);
  Shader_SetUniformMatrix(Arg_GetInt32(args, 0), 1, world.data());
}

void F_UniformMatrixArray(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, -1);
  RValueArray* a = ArrayArg(args, 16);
  if (!a) return;
  const int n = a->length / 16;
  std::vector<float> v(16 * static_cast<size_t>(n));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(RValue_AsReal(&a->items[i]));
  BeforeUniformWrite();
  Shader_SetUniformMatrix(Arg_GetInt32(args, 0), n, v.data());
}

}  // namespace

void Shader_UploadMatrices(const Matrix44* matrices) {
  ShaderAsset* shader = S().currentShader;
  if (shader) ShaderUniform_Write(shader, shader->uMatrices, matrices[0].data(), 64 * kMatrixCount);
}

bool Shader_ApplyUserShader(int format, gpu::InputLayoutHandle* layout) {
  ShaderAsset* shader = S().currentShader;
  if (!shader) return false;
  D3DShader* native = Shader_Native(shader);
  gpu::Device* device = GR_D3D_Device();
  *layout = {};
  if (!native || !device || !native->program.valid()) return true;
  device->SetProgram(native->program);
  D3DShader_ApplyConstantBuffers(native);
  *layout = D3DShader_GetInputLayout(native, format);
  return true;
}

ShaderAsset* Shader_Current() {
  return S().currentShader;
}
ShaderAsset* Shader_Pending() {
  return S().pendingShader;
}
bool Shader_ChangePending() {
  return S().shaderChangePending;
}
int Shader_DrawTextureStage() {
  return S().drawTextureStage;
}

void Shader_ForgetSelection() {
  S() = Selection{};
  GR_Batch_SetTextureStage(0);
}

void Shader_SetPending(ShaderAsset* shader) {
  if (shader == S().pendingShader) return;
  S().pendingShader = shader;
  S().shaderChangePending = shader != S().currentShader;
}

void Shader_ApplyPending() {
  GR_Batch_Flush();
  Selection& s = S();
  s.currentShader = s.pendingShader;
  s.shaderChangePending = false;
  ShaderAsset* shader = s.currentShader;
  if (shader && shader->hasError) {
    ShaderErrorScope scope(shader);
    Error_ReportText(shader->errorText.c_str());
  }
  s.drawTextureStage = shader ? shader->baseTextureSampler : 0;
  GR_Batch_SetTextureStage(s.drawTextureStage);
  if (shader) UploadBuiltins(shader);
}

void Shader_Set(int index) {
  ShaderAsset* shader = nullptr;
  if (index != -1) {
    shader = Shader_Get(index);
    if (!shader) return Error_Report("Illegal shader handle");
  }
  Shader_SetPending(shader);
  if (S().shaderChangePending) Shader_ApplyPending();
}

void Shader_Reset() {
  GR_Batch_Flush();
  Selection& s = S();
  if (s.pendingShader) {
    s.pendingShader = nullptr;
    s.shaderChangePending = s.currentShader != nullptr;
  }
  if (s.shaderChangePending) Shader_ApplyPending();
}

void Shader_SetUniformFArgs(int argc, const double* args) {
  BeforeUniformWrite();
  if (argc < 2) return;
  float v[4] = {};
  const int n = std::min(argc - 1, 4);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(args[i + 1]);
  Shader_SetUniformF(Real_Trunc32(args[0]), n, v);
}

void Shader_SetUniformIArgs(int argc, const double* args) {
  BeforeUniformWrite();
  if (argc < 2) return;
  double v[4] = {};
  const int n = std::min(argc - 1, 4);
  for (int i = 0; i < n; ++i) v[i] = args[i + 1];
  Shader_SetUniformI(Real_Trunc32(args[0]), n, v);
}

bool Shader_SetUniformI(int handle, int n, const double values[4]) {
  if (!Target(handle)) return false;
  int32_t v[4] = {};
  for (int i = 0; i < n && i < 4; ++i) v[i] = Real_Trunc32(values[i]);
  ShaderUniform_Write(S().currentShader, handle, v, 4 * std::min(n, 4));
  return true;
}

bool Shader_SetUniformF(int handle, int n, const float values[4]) {
  if (!Target(handle)) return false;
  ShaderUniform_Write(S().currentShader, handle, values, 4 * std::min(n, 4));
  return true;
}

// Rows x columns x max(elements, 1) values fit the uniform.
bool FitsArray(const ShaderUniform& u, int count, const char* name) {
  if (static_cast<int64_t>(u.rows) * u.columns * std::max(u.elements, 1) < count) {
    Error_Report("%s: Array too large for shader", name);
    return false;
  }
  return true;
}

bool Shader_SetUniformFArray(int handle, int count, const float* values) {
  D3DShader* native = Target(handle);
  if (!native || !FitsArray(native->uniforms[handle], count, "shader_set_uniform_f_array")) return false;
  ShaderUniform_Write(S().currentShader, handle, values, 4 * count);
  return true;
}

bool Shader_SetUniformIArray(int handle, int count, const int32_t* values) {
  D3DShader* native = Target(handle);
  if (!native || !FitsArray(native->uniforms[handle], count, "shader_set_uniform_i_array")) return false;
  ShaderUniform_Write(S().currentShader, handle, values, 4 * count);
  return true;
}

bool Shader_SetUniformMatrix(int handle, int n, const float* matrices) {
  if (!Target(handle)) return false;
  ShaderUniform_Write(S().currentShader, handle, matrices, 64 * n);
  return true;
}

void ShaderUniform_Write(ShaderAsset* shader, int handle, const void* data, int bytes) {
  D3DShader* native = Shader_Native(shader);
  if (!native || handle < 0 || handle >= static_cast<int>(native->uniforms.size()) || bytes < 0) return;
  ShaderUniform& u = native->uniforms[handle];
  const auto* src = static_cast<const uint8_t*>(data);
  if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
    // Each element of a vector array starts a 16-byte row.
    const int e = u.columns * 4;
    const int k = e > 0 ? bytes / e : 0;
    if (k == 0) {
      DebugConsole->Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
      return;
    }
    if ((k - 1) * 16 + e > u.size) {
      DebugConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
      return;
    }
    for (int i = 0; i < k; ++i) std::memcpy(u.data + 16 * i, src + e * i, e);
    const int rest = std::min(bytes - k * e, std::max(u.size - 16 * k, 0));
    if (rest > 0) std::memcpy(u.data + 16 * k, src + e * k, rest);
  } else if (shader->type == 1 && u.columns == 4 && u.rows == 4 && u.kind == kUniformKindFloatMatrix) {
    const int n = std::min(bytes / 64, u.size / 64);
    for (int m = 0; m < n; ++m) {
      float in[16], out[16];
      std::memcpy(in, src + 64 * m, 64);
      for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) out[q * 4 + r] = in[r * 4 + q];
      std::memcpy(u.data + 64 * m, out, 64);
    }
  } else {
    std::memcpy(u.data, src, std::min(bytes, u.size));
  }
  native->buffers[u.buffer].dirty = true;
}

void Shader_RegisterBuiltins() {
  Code_Function_Add("shader_set", F_Set, 1);
  Code_Function_Add("shader_reset", F_Reset, 1);
  Code_Function_Add("shader_current", F_Current, 0);
  Code_Function_Add("shader_get_name", F_GetName, 1);
  Code_Function_Add("shader_get_uniform", F_GetUniform, 2);
  Code_Function_Add("shader_get_sampler_index", F_GetSamplerIndex, 2);
  Code_Function_Add("shader_is_compiled", F_IsCompiled, 1);
  Code_Function_Add("shaders_are_supported", F_Supported, 0);
  Code_Function_Add("shader_set_uniform_i", F_UniformI, -1);
  Code_Function_Add("shader_set_uniform_f", F_UniformF, -1);
  Code_Function_Add("shader_set_uniform_i_array", F_UniformIArray, 2);
  Code_Function_Add("shader_set_uniform_f_array", F_UniformFArray, 2);
  Code_Function_Add("shader_set_uniform_f_buffer", F_UniformFBuffer, 4);
  Code_Function_Add("shader_set_uniform_matrix", F_UniformMatrix, 1);
  Code_Function_Add("shader_set_uniform_matrix_array", F_UniformMatrixArray, 2);
}
