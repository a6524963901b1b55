// The executable, game and save-area folders.
#include "shell/loop/runner_paths.h"

#include <cstdlib>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "io/files/save_area.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/crash_report.h"

namespace {

constexpr uint32_t kInfoRoamingSaves = 0x2000;
// Every game's save area is a folder inside this one, so that no game name
// (say "autostart" in the settings folder) lands in another program's folder.
constexpr const char* kRunnerFolder = "tessera";

std::string g_gameDirectory;
bool g_gameDirectoryKnown = false;
std::string g_savePrePend;

// The game's name as one folder name inside the data folder.
std::string SafeFolderName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name == "." || name == "..") name = "_" + name;
  return name;
}

}  // namespace

const std::string& Runner_GetExecutablePath() {
  static const std::string path = platform::GetExecutablePath();
  return path;
}

const std::string& GetGameDirectory() {
  if (g_gameDirectoryKnown) return g_gameDirectory;
  const std::string& game = Runner_Options().gameFile;
  size_t cut = game.find_last_of('/');
  if (cut == std::string::npos) cut = game.find_last_of('\\');
  g_gameDirectory = cut == std::string::npos ? "./" : game.substr(0, cut) + "/";
  g_gameDirectoryKnown = true;
  return g_gameDirectory;
}

void GameDirectory_Reset() {
  g_gameDirectory.clear();
  g_gameDirectoryKnown = false;
}

const std::string& GetSavePrePend() {
  const GameHeader& header = Game_Header();
  if (!g_savePrePend.empty() || header.gameName.empty()) return g_savePrePend;
  std::string folder = platform::GetUserFolder((header.infoFlags & kInfoRoamingSaves) != 0);
  if (folder.empty()) return g_savePrePend;
  g_savePrePend = folder + "/" + kRunnerFolder + "/" + SafeFolderName(header.gameName) + "/";
  StartupConsole->Output("SavePrePend = %s\n", g_savePrePend.c_str());
  CrashReport_SetSaveFolder(g_savePrePend.c_str());
  return g_savePrePend;
}

void SavePrePend_Reset() {
  g_savePrePend.clear();
  CrashReport_SetSaveFolder("");
}

void Runner_SetFileRoots() {
  LoadSaveRoots& roots = LoadSave_Roots();
  roots.gameDirectory = GetGameDirectory();
  roots.workingDirectory = GetGameDirectory();
  roots.saveArea = GetSavePrePend();
  roots.sandboxOff = Game_Options().Flag(OPTION_UNCONFINED_FILES);
}

char* Platform_GetEnvUTF8(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? MemoryManager_StrDup(value) : nullptr;
}

float Display_GetRefreshRate() {
  return platform::Display_CurrentRefreshRate();
}
