#pragma once
// The reflection tables of a shader entry, read back from the GPU layer's
// compiler and linker rather than written by hand: so the offsets the runner
// writes uniforms at are the ones the linker laid the std140 blocks out with.
#include <string>

#include "platform/gpu/device.h"
#include "shell/writer/assets/shader_chunk.h"

namespace datafile {

// Compiles and links the pair and fills the entry's two blocks. A stage
// that does not compile (or a pair that does not link: the pixel stage's
// fault) leaves a lone block holding the compiler's text; false then.
bool ReflectShaderPair(gpu::Device& device, const std::string& vertexSource, const std::string& pixelSource,
                       ShaderDef* out);

}  // namespace datafile
