#pragma once
// Shader assets from SHDR chunks written in the test, with their GLSL
// reflected through the GPU layer, and the renderer started.
#include <string>
#include <vector>

#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx_fixture.h"
#include "shell/writer/assets/shader_chunk.h"
#include "shell/writer/assets/shader_reflect.h"

namespace gfxtest {

// A pair drawing position and colour, the colour times `tint` plus the pixel
// stage's `add` (rgb), and the texture times add.w.
extern const char* const kTintVertex;
extern const char* const kTintPixel;

// Writes the shaders' SHDR chunk into `image` (which must outlive them) and
// loads it.
void LoadShaderChunk(const std::vector<datafile::ShaderDef>& shaders, std::vector<uint8_t>* image);

class ShaderTest : public GfxTest {
 protected:
  void TearDown() override;
  // The entry of a GLSL pair, reflected.
  datafile::ShaderDef Reflected(const std::string& name, const char* vs = kTintVertex,
                                const char* ps = kTintPixel, int type = 2);
  // Writes the chunk and reads it back; image_ keeps the file.
  void Load(const std::vector<datafile::ShaderDef>& shaders);
  // Makes the shader current (-1: none).
  static void Use(int id);

  std::vector<uint8_t> image_;
};

}  // namespace gfxtest
