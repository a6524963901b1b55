// Any name through both resolutions, with fixed roots that do not exist (so
// nothing on disk is touched) and no allow list: a non-empty result always
// lies under its root and fits its area. The first byte picks the area's
// size; the rest is the name.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "io/files/save_area.h"

namespace {

// The root itself (with or without its last '/') or a path below it.
bool Under(const std::string& root, const char* path) {
  return std::strncmp(path, root.c_str(), root.size() - 1) == 0 &&
         (path[root.size() - 1] == '\0' || path[root.size() - 1] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  DebugConsole = &quiet;
  LoadSaveRoots& roots = LoadSave_Roots();
  roots.gameDirectory = "/kk_fuzz_none/game/";
  roots.workingDirectory = "/kk_fuzz_none/game/";
  roots.saveArea = "/kk_fuzz_none/save/";
  if (size == 0) return 0;
  const int32_t area = 1 + data[0] * 8;
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<char> out(static_cast<size_t>(area));

  LoadSave_GetSavePath(out.data(), area, name.c_str());
  if (std::strlen(out.data()) >= static_cast<size_t>(area)) __builtin_trap();
  if (out[0] && !Under("/kk_fuzz_none/save/", out.data())) __builtin_trap();

  LoadSave_GetBundlePath(out.data(), area, name.c_str());
  if (std::strlen(out.data()) >= static_cast<size_t>(area)) __builtin_trap();
  if (out[0] && !Under("/kk_fuzz_none/game/", out.data())) __builtin_trap();
  return 0;
}
