#include "gfx/shader_select.h"

namespace {

ShaderAsset* g_currentShader = nullptr;

}  // namespace

ShaderAsset* Shader_Current() { return g_currentShader; }
