// Vertex and pixel shaders from GLSL 4.50 text, and the programs that link a
// pair of them, in the OpenGL back end.
#include <cctype>
#include <string>

#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

// Constant-buffer slot s of the pixel stage is binding point kPixelBindingBase + s;
// the vertex stage's slot s is binding point s.
constexpr GLuint kPixelBindingBase = kConstantBufferSlots;

bool IsIntegerType(GLint type) {
  switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_VEC2:
    case GL_UNSIGNED_INT_VEC3:
    case GL_UNSIGNED_INT_VEC4:
      return true;
    default:
      return false;
  }
}

// "in_TEXCOORD1" -> semantic "TEXCOORD", index 1. False for names that do not
// follow the convention.
bool ParseSemantic(const std::string& name, std::string* semantic, uint32_t* index) {
  if (name.compare(0, 3, "in_") != 0) return false;
  size_t end = name.size();
  while (end > 3 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  if (end == 3) return false;
  semantic->clear();
  for (size_t i = 3; i < end; ++i)
    semantic->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[i]))));
  *index = end < name.size() ? static_cast<uint32_t>(std::stoul(name.substr(end))) : 0;
  return true;
}

std::string ProgramLog(const GlApi& gl, GLuint program) {
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) gl.GetProgramInfoLog(program, length, nullptr, text.data());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

Result GlDevice::CompileStage(GLenum kind, std::string_view glsl, GLuint* out, std::string* log) {
  *out = 0;
  if (lost_) return Result::kDeviceRemoved;
  GLuint shader = gl_.CreateShader(kind);
  const GLchar* text = glsl.data();
  GLint length = static_cast<GLint>(glsl.size());
  gl_.ShaderSource(shader, 1, &text, &length);
  gl_.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    if (log) {
      GLint log_length = 0;
      gl_.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
      log->assign(log_length > 0 ? log_length : 0, '\0');
      if (log_length > 0) gl_.GetShaderInfoLog(shader, log_length, nullptr, log->data());
      if (!log->empty() && log->back() == '\0') log->pop_back();
    }
    gl_.DeleteShader(shader);
    return Result::kInvalidArg;
  }
  *out = shader;
  return Result::kOk;
}

// The inputs a vertex shader really reads are known only after linking, so
// the shader is linked alone once, as a separable program so that inputs
// feeding its outputs stay active without a pixel stage; every program made
// from it later binds its inputs to the same locations, which lets one input
// layout serve them all.
bool GlDevice::ReflectVertexInputs(GLuint shader, std::vector<GlVertexInput>* inputs, std::string* log) {
  GLuint probe = gl_.CreateProgram();
  gl_.ProgramParameteri(probe, GL_PROGRAM_SEPARABLE, GL_TRUE);
  gl_.AttachShader(probe, shader);
  gl_.LinkProgram(probe);
  GLint ok = GL_FALSE;
  gl_.GetProgramiv(probe, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log) *log = ProgramLog(gl_, probe);
    gl_.DeleteProgram(probe);
    return false;
  }
  GLint count = 0;
  gl_.GetProgramInterfaceiv(probe, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256] = {};
    gl_.GetProgramResourceName(probe, GL_PROGRAM_INPUT, i, sizeof name, nullptr, name);
    const GLenum props[] = {GL_LOCATION, GL_TYPE};
    GLint values[2] = {-1, 0};
    gl_.GetProgramResourceiv(probe, GL_PROGRAM_INPUT, i, 2, props, 2, nullptr, values);
    if (values[0] < 0) continue;  // built-ins such as gl_VertexID
    GlVertexInput in;
    in.name = name;
    in.location = values[0];
    in.integer = IsIntegerType(values[1]);
    if (!ParseSemantic(in.name, &in.semantic, &in.semantic_index)) {
      if (log) *log = "vertex input \"" + in.name + "\" does not name a semantic (in_<SEMANTIC><index>)";
      gl_.DeleteProgram(probe);
      return false;
    }
    inputs->push_back(in);
  }
  gl_.DetachShader(probe, shader);
  gl_.DeleteProgram(probe);
  return true;
}

Result GlDevice::CreateVertexShader(std::string_view glsl, VertexShaderHandle* out, std::string* log) {
  *out = {};
  GlShader s;
  Result r = CompileStage(GL_VERTEX_SHADER, glsl, &s.name, log);
  if (r != Result::kOk) return r;
  if (!ReflectVertexInputs(s.name, &s.inputs, log)) {
    gl_.DeleteShader(s.name);
    return Result::kInvalidArg;
  }
  GLuint name = s.name;
  *out = vertex_shaders_.Add(std::move(s));
  if (!out->valid()) gl_.DeleteShader(name);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreatePixelShader(std::string_view glsl, PixelShaderHandle* out, std::string* log) {
  *out = {};
  GlShader s;
  Result r = CompileStage(GL_FRAGMENT_SHADER, glsl, &s.name, log);
  if (r != Result::kOk) return r;
  GLuint name = s.name;
  *out = pixel_shaders_.Add(std::move(s));
  if (!out->valid()) gl_.DeleteShader(name);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateProgram(VertexShaderHandle vs, PixelShaderHandle ps, ProgramHandle* out,
                               std::string* log) {
  *out = {};
  const GlShader* v = vertex_shaders_.Get(vs);
  const GlShader* p = pixel_shaders_.Get(ps);
  if (!v || !p) return Result::kInvalidArg;
  if (lost_) return Result::kDeviceRemoved;
  GLuint program = gl_.CreateProgram();
  gl_.AttachShader(program, v->name);
  gl_.AttachShader(program, p->name);
  for (const GlVertexInput& in : v->inputs) gl_.BindAttribLocation(program, in.location, in.name.c_str());
  gl_.LinkProgram(program);
  GLint ok = GL_FALSE;
  gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log) *log = ProgramLog(gl_, program);
    gl_.DeleteProgram(program);
    return Result::kInvalidArg;
  }
  gl_.DetachShader(program, v->name);
  gl_.DetachShader(program, p->name);
  if (!BindUniformBlocks(program, log)) {
    gl_.DeleteProgram(program);
    return Result::kInvalidArg;
  }
  *out = programs_.Add(GlProgram{program, v->inputs});
  if (!out->valid()) gl_.DeleteProgram(program);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

// Each block keeps the slot its source gave it, moved to its stage's range of
// binding points. A slot beyond the stage's range is refused rather than
// folded onto another block's slot.
bool GlDevice::BindUniformBlocks(GLuint program, std::string* log) {
  GLint count = 0;
  gl_.GetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &count);
  for (GLint i = 0; i < count; ++i) {
    const GLenum props[] = {GL_BUFFER_BINDING, GL_REFERENCED_BY_VERTEX_SHADER};
    GLint values[2] = {0, 0};
    gl_.GetProgramResourceiv(program, GL_UNIFORM_BLOCK, i, 2, props, 2, nullptr, values);
    if (values[0] < 0 || values[0] >= kConstantBufferSlots) {
      if (log)
        *log = "uniform block binding " + std::to_string(values[0]) + " is not a constant-buffer slot (0-13)";
      return false;
    }
    GLuint slot = static_cast<GLuint>(values[0]);
    gl_.UniformBlockBinding(program, i, values[1] ? slot : kPixelBindingBase + slot);
  }
  return true;
}

namespace {

struct TypeShape {
  GLint type;
  UniformKind kind;
  int columns, rows;
};

// Kind and shape of the block-member types a shader may declare.
constexpr TypeShape kShapes[] = {
    {GL_FLOAT, UniformKind::kFloat, 1, 1},
    {GL_FLOAT_VEC2, UniformKind::kFloat, 2, 1},
    {GL_FLOAT_VEC3, UniformKind::kFloat, 3, 1},
    {GL_FLOAT_VEC4, UniformKind::kFloat, 4, 1},
    {GL_INT, UniformKind::kInt, 1, 1},
    {GL_INT_VEC2, UniformKind::kInt, 2, 1},
    {GL_INT_VEC3, UniformKind::kInt, 3, 1},
    {GL_INT_VEC4, UniformKind::kInt, 4, 1},
    {GL_UNSIGNED_INT, UniformKind::kUInt, 1, 1},
    {GL_UNSIGNED_INT_VEC4, UniformKind::kUInt, 4, 1},
    {GL_BOOL, UniformKind::kBool, 1, 1},
    {GL_BOOL_VEC4, UniformKind::kBool, 4, 1},
    {GL_FLOAT_MAT2, UniformKind::kFloatMatrix, 2, 2},
    {GL_FLOAT_MAT3, UniformKind::kFloatMatrix, 3, 3},
    {GL_FLOAT_MAT4, UniformKind::kFloatMatrix, 4, 4},
};

// False for samplers and any type not in the table.
bool ShapeOf(GLint type, TypeShape* out) {
  for (const TypeShape& shape : kShapes) {
    if (shape.type == type) {
      *out = shape;
      return true;
    }
  }
  return false;
}

bool IsSamplerType(GLint type) {
  switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY:
      return true;
    default:
      return false;
  }
}

std::string ResourceName(const GlApi& gl, GLuint program, GLenum interface, GLint index) {
  char name[256] = {};
  gl.GetProgramResourceName(program, interface, index, sizeof name, nullptr, name);
  std::string text = name;
  if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0) text.resize(text.size() - 3);
  return text;
}

}  // namespace

Result GlDevice::ReflectProgram(ProgramHandle handle, ProgramReflection* out) {
  *out = {};
  const GlProgram* p = programs_.Get(handle);
  if (!p) return Result::kInvalidArg;
  GLint blocks = 0;
  gl_.GetProgramInterfaceiv(p->name, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_REFERENCED_BY_VERTEX_SHADER};
    GLint values[3] = {};
    gl_.GetProgramResourceiv(p->name, GL_UNIFORM_BLOCK, i, 3, props, 3, nullptr, values);
    // The binding point tells the stage whose slot the block reads.
    ReflectedBlock b;
    b.name = ResourceName(gl_, p->name, GL_UNIFORM_BLOCK, i);
    b.stage = values[0] >= static_cast<GLint>(kPixelBindingBase) ? ShaderStage::kPixel : ShaderStage::kVertex;
    b.slot = values[0] - (b.stage == ShaderStage::kPixel ? static_cast<GLint>(kPixelBindingBase) : 0);
    b.size = static_cast<uint32_t>(values[1]);
    out->blocks.push_back(b);
  }
  GLint uniforms = 0;
  gl_.GetProgramInterfaceiv(p->name, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
  for (GLint i = 0; i < uniforms; ++i) {
    const GLenum props[] = {GL_BLOCK_INDEX,  GL_OFFSET,        GL_TYPE,     GL_ARRAY_SIZE,
                            GL_ARRAY_STRIDE, GL_MATRIX_STRIDE, GL_LOCATION, GL_REFERENCED_BY_VERTEX_SHADER};
    GLint v[8] = {};
    gl_.GetProgramResourceiv(p->name, GL_UNIFORM, i, 8, props, 8, nullptr, v);
    std::string name = ResourceName(gl_, p->name, GL_UNIFORM, i);
    if (v[0] < 0) {
      if (!IsSamplerType(v[2])) continue;
      GLint binding = 0;
      gl_.GetUniformiv(p->name, v[6], &binding);
      out->samplers.push_back({name, v[7] ? ShaderStage::kVertex : ShaderStage::kPixel, binding});
      continue;
    }
    TypeShape shape;
    if (!ShapeOf(v[2], &shape)) continue;
    ReflectedUniform u;
    u.name = name;
    u.block = v[0];
    u.offset = static_cast<uint32_t>(v[1]);
    u.kind = shape.kind;
    u.columns = shape.columns;
    u.rows = shape.rows;
    // Names of arrays lose their "[0]"; a one-element array is still one.
    u.elements = v[4] > 0 ? v[3] : 0;
    uint32_t one = shape.kind == UniformKind::kFloatMatrix ? static_cast<uint32_t>(v[5] * shape.columns)
                                                           : 4u * static_cast<uint32_t>(shape.columns);
    u.size = u.elements > 0 ? static_cast<uint32_t>(v[4]) * (u.elements - 1) + one : one;
    out->uniforms.push_back(u);
  }
  for (const GlVertexInput& in : p->inputs) out->inputs.push_back({in.semantic, in.semantic_index});
  return Result::kOk;
}

void GlDevice::DestroyShader(VertexShaderHandle shader) {
  if (GlShader* s = vertex_shaders_.Get(shader)) gl_.DeleteShader(s->name);
  vertex_shaders_.Remove(shader);
}

void GlDevice::DestroyShader(PixelShaderHandle shader) {
  if (GlShader* s = pixel_shaders_.Get(shader)) gl_.DeleteShader(s->name);
  pixel_shaders_.Remove(shader);
}

void GlDevice::DestroyProgram(ProgramHandle program) {
  GlProgram* p = programs_.Get(program);
  if (!p) return;
  if (current_program_ == p->name) {
    gl_.UseProgram(0);
    current_program_ = 0;
  }
  gl_.DeleteProgram(p->name);
  programs_.Remove(program);
}

void GlDevice::SetConstantBuffer(ShaderStage stage, int slot, BufferHandle buffer) {
  if (slot < 0 || slot >= kConstantBufferSlots) return;
  const GlBuffer* b = buffers_.Get(buffer);
  if (b && b->desc.bind != kBindConstantBuffer) b = nullptr;
  GLuint point = (stage == ShaderStage::kPixel ? kPixelBindingBase : 0) + static_cast<GLuint>(slot);
  gl_.BindBufferBase(GL_UNIFORM_BUFFER, point, b ? b->name : 0);
}

void GlDevice::SetProgram(ProgramHandle program) {
  const GlProgram* p = programs_.Get(program);
  GLuint name = p ? p->name : 0;
  if (name == current_program_) return;
  gl_.UseProgram(name);
  current_program_ = name;
}

}  // namespace gpu
