// Finding and reading the game data file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/code/code_descriptor.h"
#include "core/errors/console.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "shell/data/debug_info_file.h"
#include "shell/data/game_data.h"
#include "shell/data/options_ini.h"
#include "shell/loop/command_line.h"
#include "shell/loop/runner_paths.h"
#include "world/variables/global_variables.h"

namespace {

CompiledCodeDescriptor g_descriptor;

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Everything from the last '/' (else the last '\') replaced by the suffix;
// empty when the path has neither.
std::string BesideGame(const std::string& path, const char* suffix) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) cut = path.find_last_of('\\');
  if (cut == std::string::npos) return "";
  return path.substr(0, cut) + suffix;
}

// The path with its extension (from the last '.') replaced; empty without one.
std::string WithExtension(const std::string& path, const char* extension) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return "";
  return path.substr(0, dot) + extension;
}

void CheckSettingsFile(const std::string& path) {
  std::string ini = BesideGame(path, "/options.ini");
  if (ini.empty()) return;
  StartupConsole->Output("Checking if INIFile exists at %s\n", ini.c_str());
  if (!Exists(ini)) return;
  StartupConsole->Output("INIFile %s Exists, loading....\n", ini.c_str());
  if (!OptionsIni_ApplyFile(ini.c_str()))
    DebugConsole->Output("options.ini: %s could not be read\n", ini.c_str());
}

void CheckDebugFile(const std::string& path) {
  DebugInfo_Read(WithExtension(path, ".kkdebug"));
}

enum class ReadResult { kRead, kMissing, kNotAFile };

// The whole file, or why not. Only a plain file is read: a folder, a device
// or a pipe is no game data file, and reading one could fail or never end.
// A path that ends in a separator, "." or ".." names a folder by its form,
// whatever is there.
bool NamesAFolder(const std::string& path) {
  if (path.empty()) return false;
  const char last = path.back();
  if (last == '/' || last == '\\') return true;
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return name == "." || name == "..";
}

ReadResult ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  if (NamesAFolder(path)) return ReadResult::kNotAFile;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    DebugConsole->Output("%s: %s\n", path.c_str(), ec.message().c_str());
    return ReadResult::kMissing;
  }
  if (!std::filesystem::exists(status)) return ReadResult::kMissing;
  if (!std::filesystem::is_regular_file(status)) return ReadResult::kNotAFile;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    DebugConsole->Output("%s: %s\n", path.c_str(), std::strerror(errno));
    return ReadResult::kMissing;
  }
  out->clear();
  uint8_t block[1 << 16];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) out->insert(out->end(), block, block + got);
  const bool failed = std::ferror(file) != 0;
  if (failed) DebugConsole->Output("%s: %s\n", path.c_str(), std::strerror(errno));
  std::fclose(file);
  if (failed) out->clear();
  return failed ? ReadResult::kMissing : ReadResult::kRead;
}

bool IsFormTag(const std::vector<uint8_t>& image) {
  if (image.size() < 4) return false;
  std::string tag(image.begin(), image.begin() + 4);
  return tag == "FORM" || tag == "MROF";
}

// The bundle path when the file is among the game's own files, else the
// save-area path.
std::string ResolveGameFile(const std::string& path) {
  Runner_SetFileRoots();
  char resolved[kLoadSavePathSize];
  if (LoadSave_BundleFileExists(path.c_str()) &&
      LoadSave_GetBundlePath(resolved, sizeof resolved, path.c_str()) == 0)
    return resolved;
  StartupConsole->Output("not in bundle\n");
  // Before the game's name is known there is no save area to look in, and
  // asking would only print a refusal of a save nobody made.
  if (LoadSave_Roots().saveArea.empty()) return path;
  if (LoadSave_GetSavePath(resolved, sizeof resolved, path.c_str()) == 0 && resolved[0]) return resolved;
  return path;
}

}  // namespace

bool RunnerLoadGame() {
  GameData& data = Game_Data();
  std::string& path = Runner_Options().gameFile;
  StartupConsole->Output("RunnerLoadGame: %s\n", path.c_str());
  Code_InitCompiledDescriptor(&g_descriptor);
  if (path.empty()) {
    // There is no open-file dialog to ask with; headless never asks.
    if (!Runner_Options().headless) DebugConsole->Output("No game file given and no open-file dialog\n");
    return false;
  }
  path = ResolveGameFile(path);
  StartupConsole->Output("RunnerLoadGame() - %s\n", path.c_str());
  data.path = path;
  WorkingDirectory_Init(path.c_str());
  StartupConsole->Output("RUD Game launching. Game file: %s\n", path.c_str());
  CheckSettingsFile(path);
  CheckDebugFile(path);
  StartupConsole->Output("Reading File %s\n", path.c_str());
  const ReadResult read = ReadWhole(path, &data.image);
  if (read != ReadResult::kRead) {
    OutputConsole->Output("FAILED to load File %s\n", path.c_str());
    std::string text =
        (read == ReadResult::kNotAFile ? "not a game data file: " : "Unable to find game!!: ") + path;
    ShowMessageBox(text.c_str());
    return false;
  }
  StartupConsole->Output("Loaded File %s(%d)\n", path.c_str(), static_cast<int>(data.image.size()));
  if (IsFormTag(data.image)) StartupConsole->Output("IFF wad found\n");
  return true;
}
