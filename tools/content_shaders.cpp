#include "content_shaders.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gpu/device.h"
#include "platform/window.h"
#include "shell/writer/assets/shader_reflect.h"

namespace {

bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  return names;
}

}  // namespace

std::string Content_WithDefines(const std::string& glsl, const std::vector<std::string>& defines) {
  if (defines.empty()) return glsl;
  const size_t eol = glsl.find('\n');
  std::string lines;
  for (const std::string& name : defines) lines += "#define " + name + " 1\n";
  if (eol == std::string::npos) return glsl + "\n" + lines;
  return glsl.substr(0, eol + 1) + lines + glsl.substr(eol + 1);
}

bool Content_BuildShaders(const std::string& content, std::vector<datafile::ShaderDef>* out,
                          std::string* error) {
  std::vector<ContentShader> list;
  for (const std::string& name : Names(content + "/shaders.txt"))
    list.push_back({name, "shaders/" + name, {}});
  return Content_BuildShaderList(content, list, out, error);
}

bool Content_BuildShaderList(const std::string& content, const std::vector<ContentShader>& list,
                             std::vector<datafile::ShaderDef>* out, std::string* error) {
  if (list.empty()) return true;
  platform::WindowDesc desc;
  desc.title = "make_game_data";
  desc.width = 16;
  desc.height = 16;
  desc.visible = false;
  std::unique_ptr<platform::Window> window = platform::Window::Create(desc, error);
  if (!window) return false;
  gpu::Result result = gpu::Result::kOk;
  std::unique_ptr<gpu::Device> device =
      gpu::CreateDevice(gpu::Backend::kOpenGL, window.get(), &result, error);
  if (!device) return false;
  bool ok = true;
  for (const ContentShader& shader : list) {
    datafile::ShaderDef def;
    if (shader.name.empty()) {
      def.absent = true;
      out->push_back(std::move(def));
      continue;
    }
    std::string vs, ps;
    const std::string base = content + "/" + shader.source;
    if (!ReadText(base + ".vsh", &vs) || !ReadText(base + ".fsh", &ps)) {
      *error = "missing " + base + ".vsh or .fsh";
      ok = false;
      break;
    }
    def.name = shader.name;
    if (!datafile::ReflectShaderPair(*device, Content_WithDefines(vs, shader.defines),
                                     Content_WithDefines(ps, shader.defines), &def)) {
      *error = shader.name + ": " + def.error;
      ok = false;
      break;
    }
    for (const auto& a : def.vertex->attributes)
      def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
    out->push_back(std::move(def));
  }
  device.reset();
  return ok;
}
