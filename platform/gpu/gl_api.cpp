#include "platform/gpu/gl_api.h"

#include <cstring>

#include "platform/window.h"

namespace gpu {

bool GlApi::Load(const char** missing) {
#define KK_GL_LOAD(type, name)                                                 \
  name = reinterpret_cast<type>(platform::Window::GetProcAddress("gl" #name)); \
  if (!name) {                                                                 \
    if (missing) *missing = "gl" #name;                                        \
    return false;                                                              \
  }
  KK_GL_FUNCTIONS(KK_GL_LOAD)
#undef KK_GL_LOAD
  return true;
}

bool GlApi::HasExtension(const char* name) const {
  GLint count = 0;
  GetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* ext = reinterpret_cast<const char*>(GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

}  // namespace gpu
