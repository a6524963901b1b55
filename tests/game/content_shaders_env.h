#pragma once
// The content's shaders as the content build makes them: each GLSL pair of
// content/shaders reflected through the GPU layer (the renderer started)
// and loaded in the order given, so the first name is asset 0.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content_shaders.h"
#include "shader_fixture.h"

inline std::string ReadContentText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The GLSL text with the names after the stem in `slot` ("shd_filter
// NO_BLOOM_SCANLINES_CRT", as the shader table writes a slot) defined after
// its version line.
inline std::string ContentTextFor(const std::string& slot, const std::string& text) {
  std::istringstream words(slot);
  std::string stem;
  words >> stem;
  std::vector<std::string> defines;
  for (std::string name; words >> name;) defines.push_back(name);
  return Content_WithDefines(text, defines);
}

// `image` keeps the chunk the shaders are read from; it must outlive them.
// Each name is a stem under content/shaders, with the names it defines after
// it.
inline void LoadContentShaders(const std::vector<const char*>& names, std::vector<uint8_t>* image) {
  std::vector<datafile::ShaderDef> defs;
  for (const char* name : names) {
    datafile::ShaderDef def;
    const std::string slot = name;
    def.name = slot.substr(0, slot.find(' '));
    const std::string dir = std::string(KK_CONTENT_DIR) + "/shaders/" + def.name;
    ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(),
                                            ContentTextFor(slot, ReadContentText(dir + ".vsh")),
                                            ContentTextFor(slot, ReadContentText(dir + ".fsh")), &def))
        << def.error;
    for (const auto& a : def.vertex->attributes)
      def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
    defs.push_back(def);
  }
  gfxtest::LoadShaderChunk(defs, image);
}
