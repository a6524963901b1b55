// Program entry of the runner: the command line and the default game file,
// then one life of the runner (initialisation, start-up, shutdown) per cycle
// of the outer loop.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/memory_manager.h"
#include "instance/game_builtins.h"
#include "platform/paths.h"
#include "shell/at_names.h"
#include "shell/command_line.h"
#include "shell/runner.h"

namespace {

// Milliseconds: the finest period the scheduler offers (clamped there).
constexpr int32_t kFinestSchedulerPeriod = 1;

// "data.win" beside the executable, when it can be opened.
void DefaultGameFile() {
  std::string beside = platform::GetExecutableDirectory() + "data.win";
  std::error_code ec;
  Runner_Options().gameFile = std::filesystem::is_regular_file(beside, ec) ? beside : "";
}

void MakeGamePathAbsolute() {
  std::string& path = Runner_Options().gameFile;
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (!ec) path = absolute.lexically_normal().string();
}

// One cycle; false when initialisation failed (the process ends at once).
bool RunCycle(const std::string& commandLine) {
  DefaultGameFile();
  ParseCommandLine(commandLine.c_str());
  Runner_ApplyOptions();
  MakeGamePathAbsolute();
  if (!Runner_Init()) return false;
  Timing_SetSchedulerResolution(kFinestSchedulerPeriod);
  Runner_StartUp();
  Runner_StopFrame();
  Runner_Shutdown();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  MemoryManager_Init();
  std::string commandLine = CommandLine_FromArgs(argc, argv);
  std::error_code ec;
  RestoreAtNames(std::filesystem::current_path(ec).string());
  if (!RunCycle(commandLine)) return 0;
  Timing_SetSchedulerResolution(0);
  return Runner_ExitCode();
}
