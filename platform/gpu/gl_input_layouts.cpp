// Input layouts: which bytes of a vertex feed which input of a vertex shader.
#include <cctype>

#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

bool SameSemantic(const char* a, const std::string& upper) {
  size_t i = 0;
  for (; a[i] && i < upper.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i]) return false;
  return a[i] == '\0' && i == upper.size();
}

const InputElement* FindElement(const InputElement* elements, int count, const GlVertexInput& in) {
  for (int i = 0; i < count; ++i)
    if (elements[i].semantic && elements[i].semantic_index == in.semantic_index &&
        SameSemantic(elements[i].semantic, in.semantic))
      return &elements[i];
  return nullptr;
}

struct ElementShape {
  GLint components;
  GLenum type;
  bool normalized;
};

ElementShape ShapeOf(ElementFormat f) {
  switch (f) {
    case ElementFormat::kFloat1:
      return {1, GL_FLOAT, false};
    case ElementFormat::kFloat2:
      return {2, GL_FLOAT, false};
    case ElementFormat::kFloat3:
      return {3, GL_FLOAT, false};
    case ElementFormat::kFloat4:
      return {4, GL_FLOAT, false};
    case ElementFormat::kUByte4Norm:
      return {4, GL_UNSIGNED_BYTE, true};
    case ElementFormat::kUByte4:
      return {4, GL_UNSIGNED_BYTE, false};
  }
  return {4, GL_FLOAT, false};
}

}  // namespace

// Like the interface it stands in for, a layout is refused when the shader
// reads an input that no element provides; elements the shader does not read
// are allowed and ignored.
Result GlDevice::CreateInputLayout(const InputElement* elements, int count, VertexShaderHandle vs,
                                   InputLayoutHandle* out, std::string* log) {
  *out = {};
  const GlShader* shader = vertex_shaders_.Get(vs);
  if (!shader || count < 0 || (count > 0 && !elements)) return Result::kInvalidArg;
  for (const GlVertexInput& in : shader->inputs) {
    if (!FindElement(elements, count, in)) {
      if (log) *log = "no vertex element for shader input \"" + in.name + "\"";
      return Result::kInvalidArg;
    }
  }
  if (lost_) return Result::kDeviceRemoved;
  GlInputLayout layout;
  gl_.CreateVertexArrays(1, &layout.vao);
  for (const GlVertexInput& in : shader->inputs) {
    const InputElement* e = FindElement(elements, count, in);
    ElementShape shape = ShapeOf(e->format);
    GLuint loc = static_cast<GLuint>(in.location);
    gl_.EnableVertexArrayAttrib(layout.vao, loc);
    if (in.integer && shape.type == GL_UNSIGNED_BYTE && !shape.normalized)
      gl_.VertexArrayAttribIFormat(layout.vao, loc, shape.components, shape.type, e->offset);
    else
      gl_.VertexArrayAttribFormat(layout.vao, loc, shape.components, shape.type, shape.normalized, e->offset);
    gl_.VertexArrayAttribBinding(layout.vao, loc, 0);
  }
  *out = layouts_.Add(layout);
  if (!out->valid()) gl_.DeleteVertexArrays(1, &layout.vao);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

void GlDevice::DestroyInputLayout(InputLayoutHandle layout) {
  GlInputLayout* l = layouts_.Get(layout);
  if (!l) return;
  gl_.BindVertexArray(0);  // the draw binds the layout it needs again
  gl_.DeleteVertexArrays(1, &l->vao);
  layouts_.Remove(layout);
}

}  // namespace gpu
