// Reading the debug-information file.
#include "shell/data/debug_info_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/errors/console.h"
#include "debug/debugger_link.h"
#include "shell/data/game_image.h"
#include "shell/data/gamedata_container.h"

namespace {

using gamedata::ChunkTag;

// {count t, t words, count u, u words} inside the chunk.
bool ReadTables(DebugInfoFile& f, const gamedata::Chunk& c) {
  size_t at = c.offset + 8, end = at + c.size;
  if (!Image_U32(f.image, at, &f.indexCount) || f.indexCount > (end - at - 4) / 4) return false;
  f.indices = at + 4;
  at = f.indices + 4 * size_t{f.indexCount};
  if (end - at < 4 || !Image_U32(f.image, at, &f.offsetCount) || f.offsetCount > (end - at - 4) / 4)
    return false;
  f.offsets = at + 4;
  return true;
}

bool ReadInstances(DebugInfoFile& f, const gamedata::Chunk& c) {
  if (c.size < 4 || !Image_U32(f.image, c.offset + 8, &f.instanceCount)) return false;
  if (f.instanceCount > (c.size - 4) / 4) return false;
  f.instances = c.offset + 12;
  return true;
}

bool ReadChunk(DebugInfoFile& f, const gamedata::Chunk& c) {
  StartupConsole->Output("Process Chunk: %s   %d\n", c.name, static_cast<int>(c.size));
  if (c.tag == ChunkTag("DBGI")) return ReadTables(f, c);
  if (c.tag == ChunkTag("SCPT") && c.size >= 4) f.scripts = c.offset + 12;
  if (c.tag == ChunkTag("INST")) return ReadInstances(f, c);
  return true;
}

// The debugger reads the file's bytes and its instance names.
void TellDebugger(const DebugInfoFile& f) {
  Debug_SetInfoFile({f.image, f.instances, f.instanceCount});
}

}  // namespace

DebugInfoFile& Game_DebugInfo() {
  static DebugInfoFile file;
  return file;
}

bool DebugInfo_Take(std::vector<uint8_t> image) {
  DebugInfoFile& f = Game_DebugInfo();
  f = DebugInfoFile{};
  f.image = std::move(image);
  bool ok = true;
  gamedata::ContainerInfo info = gamedata::Container_Walk(f.image, [&](const gamedata::Chunk& c) {
    if (ok) ok = ReadChunk(f, c);
  });
  if (ok && info.error == gamedata::ContainerError::None) {
    TellDebugger(f);
    return true;
  }
  DebugConsole->Output("The debug-information file is damaged and is not used\n");
  f = DebugInfoFile{};
  TellDebugger(f);
  return false;
}

void DebugInfo_Read(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DebugInfo_Take(std::move(image));
}

// A record is a count n, n words, then a text ending inside the file.
const uint8_t* DebugInfo_ForCode(int32_t codeIndex) {
  const DebugInfoFile& f = Game_DebugInfo();
  if (codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= f.indexCount) return nullptr;
  uint32_t index = 0, offset = 0, words = 0;
  Image_U32(f.image, f.indices + 4 * size_t(codeIndex), &index);
  if (index >= f.offsetCount) return nullptr;
  Image_U32(f.image, f.offsets + 4 * size_t{index}, &offset);
  if (offset == 0 || !Image_U32(f.image, offset, &words)) return nullptr;
  size_t text = size_t{offset} + 4 + 4 * size_t{words};
  if (words > f.image.size() / 4 || !Image_Text(f.image, static_cast<uint32_t>(text))) return nullptr;
  return f.image.data() + offset;
}

void DebugInfo_Free() {
  Game_DebugInfo() = DebugInfoFile{};
  TellDebugger(Game_DebugInfo());
}
