#pragma once
// The game's shaders: GLSL pairs from the content folder, compiled and
// linked through the GPU layer on a hidden window, their reflection tables
// read back from the linker.
#include <string>
#include <vector>

#include "shell/writer/shader_chunk.h"

// Reads "<content>/shaders.txt" (names in id order) and each pair
// "shaders/<name>.vsh" and ".fsh". False with *error when a file is missing,
// no GPU device can be made or a pair does not compile.
bool Content_BuildShaders(const std::string& content, std::vector<datafile::ShaderDef>* out,
                          std::string* error);

// A shader slot: its name and the stem of its pair under the content folder
// ("shaders/model_lit" for shaders/model_lit.vsh and .fsh); a free slot has
// no name and is written absent.
struct ContentShader {
  std::string name;
  std::string source;
};
bool Content_BuildShaderList(const std::string& content, const std::vector<ContentShader>& list,
                             std::vector<datafile::ShaderDef>* out, std::string* error);
