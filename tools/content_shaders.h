#pragma once
// The game's shaders: GLSL pairs from the content folder, compiled and
// linked through the GPU layer on a hidden window, their reflection tables
// read back from the linker.
#include <string>
#include <vector>

#include "shell/writer/assets/shader_chunk.h"

// Reads "<content>/shaders.txt" (names in id order) and each pair
// "shaders/<name>.vsh" and ".fsh". False with *error when a file is missing,
// no GPU device can be made or a pair does not compile.
bool Content_BuildShaders(const std::string& content, std::vector<datafile::ShaderDef>* out,
                          std::string* error);

// A shader slot: its name, the stem of its pair under the content folder
// ("shaders/model_lit" for shaders/model_lit.vsh and .fsh) and the names
// defined for both stages; a free slot has no name and is written absent.
struct ContentShader {
  std::string name;
  std::string source;
  std::vector<std::string> defines;
};

bool Content_BuildShaderList(const std::string& content, const std::vector<ContentShader>& list,
                             std::vector<datafile::ShaderDef>* out, std::string* error);

// The GLSL text with each name defined after its first line (the version
// line, which must come first).
std::string Content_WithDefines(const std::string& glsl, const std::vector<std::string>& defines);
