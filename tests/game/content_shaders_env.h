#pragma once
// The content's shaders as the content build makes them: each GLSL pair of
// content/shaders reflected through the GPU layer (the renderer started)
// and loaded in the order given, so the first name is asset 0.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shader_fixture.h"

inline std::string ReadContentText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `image` keeps the chunk the shaders are read from; it must outlive them.
inline void LoadContentShaders(const std::vector<const char*>& names, std::vector<uint8_t>* image) {
  std::vector<datafile::ShaderDef> defs;
  for (const char* name : names) {
    datafile::ShaderDef def;
    def.name = name;
    const std::string dir = std::string(KK_CONTENT_DIR) + "/shaders/" + name;
    ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), ReadContentText(dir + ".vsh"),
                                            ReadContentText(dir + ".fsh"), &def))
        << def.error;
    for (const auto& a : def.vertex->attributes) def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
    defs.push_back(def);
  }
  gfxtest::LoadShaderChunk(defs, image);
}
