// The outer loop and the main loop of the process entry.
#include "shell/loop/entry.h"

#include <filesystem>
#include <system_error>

#include "audio/audio.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/process_end.h"
#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"
#include "draw/text/text.h"
#include "input/io_state.h"
#include "platform/paths.h"
#include "shell/data/game_header.h"
#include "shell/loop/at_names.h"
#include "shell/loop/command_line.h"
#include "shell/loop/crash_report.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"
#include "world/run/game_builtins.h"

namespace {

// Milliseconds: the finest period the scheduler offers (clamped there).
constexpr int32_t kFinestSchedulerPeriod = 1;
constexpr size_t kCommandLineCapacity = 4096;

bool g_atNamesRestored = false;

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

// Once per process, in the game's own folder, and only where the runner's
// package put the game: never in whatever folder the runner was started
// from, nor beside a game the user keeps elsewhere.
void RestoreAtNamesOnce() {
  if (g_atNamesRestored || Runner_Options().gameFile.empty()) return;
  g_atNamesRestored = true;
  if (!AtNames_PlacedByPackage(Runner_Options().gameFile, platform::GetExecutableDirectory())) return;
  RestoreAtNames(GetGameDirectory());
}

void ConfigureCrashReports() {
  const RunnerOptions& o = Runner_Options();
  CrashReport_Configure(o.minidump, o.fullMinidump, o.minidumpDir.c_str());
  if (o.minidump) CrashReport_Install();
}

}  // namespace

bool& Runner_RestartRequested() {
  static bool requested = false;
  return requested;
}

std::string& Runner_CommandLine() {
  static std::string line;
  return line;
}

void Runner_ProcessStart(int argc, char** argv) {
  MemoryManager_Init();
  Thread_MarkMainThread();
  platform::Events_Init();
  Runner_CommandLine() = CommandLine_FromArgs(argc, argv);
}

int Runner_Main(int argc, char** argv) {
  Runner_ProcessStart(argc, argv);
  do {
    if (!Runner_RunCycle()) return 1;
  } while (Runner_RestartRequested() && !Runner_EndRequested());
  Timer_SetSchedulerResolution(0);
  return Runner_EndRequested() ? Runner_RequestedExitCode() : Runner_ExitCode();
}

bool Runner_StartCycle() {
  Runner_RestartRequested() = false;
  Runner_QuitReceived() = false;
  DefaultGameFile();
  ParseCommandLine(Runner_CommandLine().c_str());
  Runner_ApplyOptions();
  ConfigureCrashReports();
  MakeGamePathAbsolute();
  RestoreAtNamesOnce();
  if (!Runner_Init()) return false;
  Timer_SetSchedulerResolution(kFinestSchedulerPeriod);
  Runner_StartUp();
  return true;
}

bool Runner_RunCycle() {
  if (!Runner_StartCycle()) return false;
  if (!Runner_Options().headless) Runner_MainLoop();
  Runner_EndCycle();
  return true;
}

void Runner_EndCycle() {
  if (!Runner_Running()) Run_GameEnd();
  Runner_StopFrame();
  Runner_PostQuit();
  Runner_Shutdown();
  Runner_GameChange();
  Runner_ResetCycle();
}

void Runner_MainLoop() {
  while (Runner_Running()) {
    IO_SnapshotTouches();
    Run_Frame();
    ProcessMessages();
    // An end asked for inside the frame (the last-chance handler, a game
    // change) ends the loop once the frame is done.
    if (Runner_EndRequested()) Runner_Running() = false;
  }
}

// The "-exit" chain: one more cycle on the chained file, whose command line
// has no "-exit" of its own.
void Runner_GameChange() {
  RunnerOptions& o = Runner_Options();
  if (o.exitGame.empty()) return;
  std::string line = "-game \"" + o.exitGame + "\"";
  // A cut or re-quoted path would name another file: such a chain is
  // refused, never run on a different game.
  if (o.exitGame.find('"') != std::string::npos || line.size() >= kCommandLineCapacity) {
    DebugConsole->Output("The -exit file \"%s\" cannot be chained: its path does not fit the command line\n",
                         o.exitGame.c_str());
    o.exitGame.clear();
    return;
  }
  Error_State().endingByError = false;
  Runner_CommandLine() = line;
  Runner_RestartRequested() = true;
  o.exitGame.clear();
  SavePrePend_Reset();
  Game_Header().gameName.clear();
}

// The quit posted at the end of the cycle went with the window it was for:
// the next cycle starts with an empty queue.
void Runner_ResetCycle() {
  Runner_ResetGlobals();
  platform::Events_Flush();
}
