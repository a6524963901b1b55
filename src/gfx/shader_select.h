#pragma once
// The shader that draws use: null selects the built-in shaders.
struct ShaderAsset;

ShaderAsset* Shader_Current();
