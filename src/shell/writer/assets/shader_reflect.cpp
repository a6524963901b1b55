#include "shell/writer/assets/shader_reflect.h"

#include <vector>

namespace datafile {
namespace {

void LoneBlock(ShaderDef* out, bool pixel, const std::string& log) {
  out->vertex.reset();
  out->pixel.reset();
  (pixel ? out->pixel : out->vertex) = ShaderStageDef{};
  out->error = log.empty() ? "shader does not compile" : log;
}

}  // namespace

bool ReflectShaderPair(gpu::Device& device, const std::string& vertexSource, const std::string& pixelSource,
                       ShaderDef* out) {
  std::string log;
  gpu::VertexShaderHandle vs;
  gpu::PixelShaderHandle ps;
  gpu::ProgramHandle program;
  if (gpu::Failed(device.CreateVertexShader(vertexSource, &vs, &log))) {
    LoneBlock(out, false, log);
    return false;
  }
  bool ok = gpu::Succeeded(device.CreatePixelShader(pixelSource, &ps, &log)) &&
            gpu::Succeeded(device.CreateProgram(vs, ps, &program, &log));
  gpu::ProgramReflection r;
  if (ok) ok = gpu::Succeeded(device.ReflectProgram(program, &r));
  device.DestroyProgram(program);
  device.DestroyShader(ps);
  device.DestroyShader(vs);
  if (!ok) {
    LoneBlock(out, true, log);
    return false;
  }
  ShaderStageDef stages[2];
  stages[0].code = vertexSource;
  stages[1].code = pixelSource;
  // Blocks keep the linker's order within their stage.
  std::vector<int> local(r.blocks.size());
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    const gpu::ReflectedBlock& b = r.blocks[i];
    ShaderStageDef& s = stages[b.stage == gpu::ShaderStage::kPixel ? 1 : 0];
    local[i] = static_cast<int>(s.buffers.size());
    s.buffers.push_back({b.name, b.slot, static_cast<int>(b.size)});
  }
  for (const gpu::ReflectedUniform& u : r.uniforms) {
    if (u.block < 0 || u.block >= static_cast<int>(r.blocks.size())) continue;
    ShaderStageDef& s = stages[r.blocks[u.block].stage == gpu::ShaderStage::kPixel ? 1 : 0];
    s.uniforms.push_back({u.name, local[u.block], static_cast<int>(u.offset), static_cast<int>(u.size),
                          static_cast<int>(u.kind), u.columns, u.rows, u.elements});
  }
  for (const gpu::ReflectedSampler& sm : r.samplers)
    stages[sm.stage == gpu::ShaderStage::kPixel ? 1 : 0].samplers.push_back({sm.name, sm.stage_slot});
  for (const gpu::ReflectedInput& in : r.inputs)
    stages[0].attributes.push_back({in.semantic, static_cast<int>(in.semantic_index)});
  out->vertex = stages[0];
  out->pixel = stages[1];
  out->error.clear();
  return true;
}

}  // namespace datafile
