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
