#include "runner_game_parts.h"

#include <filesystem>
#include <utility>

#include "gfx/images/image_qoi.h"
#include "runner_process.h"
#include "shell/writer/assets/texture_chunks.h"

datafile::Asm& Runner_Int(datafile::Asm& a, int16_t v) {
  return a.PushI(v).Conv(datafile::VmType::I, datafile::VmType::V);
}

datafile::Asm& Runner_Say(datafile::Asm& a, const char* text) {
  return a.PushS(text)
      .Conv(datafile::VmType::S, datafile::VmType::V)
      .Call("show_debug_message", 1)
      .Popz(datafile::VmType::V);
}

datafile::LayerDef Runner_InstanceLayer(const char* name, int32_t id, int32_t depth,
                                        std::vector<int32_t> instances) {
  datafile::LayerDef l;
  l.name = name;
  l.id = id;
  l.type = 2;
  l.depth = depth;
  l.instances = std::move(instances);
  return l;
}

void Runner_WriteCode(datafile::DataWriter& w, const std::vector<datafile::CodeEntryDef>& code,
                      uint8_t version) {
  const datafile::CodeReferences refs = datafile::WriteCODE(w, code, version);
  datafile::WriteVARI(w, datafile::VariableCounts{}, refs.variables, version);
  datafile::WriteFUNC(w, refs.functions, {}, version);
}

void Runner_WriteTextures(datafile::DataWriter& w, const datafile::PackedPages& packed) {
  datafile::WriteTXTR(w, datafile::PagesToTextures(packed.pages, [](const datafile::PagePixels& page) {
                        std::vector<uint8_t> out;
                        QOI_EncodePacked(reinterpret_cast<const uint8_t*>(page.pixels.data()), page.width,
                                         page.height, &out);
                        return out;
                      }));
}

std::string Runner_FindFile(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.path().filename() == name) return entry.path().string();
  return "";
}

RunnerRun Runner_RunWithHome(const std::vector<uint8_t>& game, std::string* home) {
  const std::string path = Runner_WriteFile("data.win", game);
  *home = Runner_TestFolder();
  return Runner_Run({"-game", path}, {"XDG_DATA_HOME=" + *home});
}
