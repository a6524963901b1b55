// Start-up: the steps and progress texts from the main-thread mark to the
// start of the run. Steps whose subsystem is not built yet keep their place
// and their text and say on the debug console that they were skipped.
#include <cstdlib>
#include <ctime>

#include "audio/audio.h"
#include "core/console.h"
#include "core/error.h"
#include "core/job_manager.h"
#include "core/thread.h"
#include "core/variables.h"
#include "core/vm_breakpoints.h"
#include "input/io_state.h"
#include "instance/object_lists.h"
#include "shell/command_line.h"
#include "shell/game_data.h"
#include "shell/runner_paths.h"
#include "shell/runner.h"

namespace {

constexpr int kVersionYear = 2023, kVersionMonth = 8, kVersionDay = 0, kVersionRevision = 145;

void Skipped(const char* what) {
  DebugConsole->Output("runner: %s\n", what);
}

void MarkMainThread() {
  static int slot = Thread_TlsAlloc();
  Thread_TlsSetValue(slot, 1);
  Thread_MarkMainThread();
}

void Banner() {
  DebugConsole->Output(
      "\n***************************************\n*     Kestrel Games Runner v%d.%d(%d)[r%d]    *\n"
      "***************************************\t \n",
      kVersionYear, kVersionMonth, kVersionDay, kVersionRevision);
}

// Steps 7 to 16: the window, graphics, input and the splash.
void DisplaySteps() {
  StartupConsole->Output("Create Window\n");
  Skipped("no main window yet, skipped");
  StartupConsole->Output("Init Graphics\n");
  Skipped("no graphics yet, skipped");
  StartupConsole->Output("IO Init\n");
  IO_Init();
  StartupConsole->Output("Process Messages\n");
  StartupConsole->Output("Splash!\n");
  StartupConsole->Output("Start Frame\n");
  StartupConsole->Output("Part Create Textures\n");
  StartupConsole->Output("Debug Init Remote Interface\n");
  StartupConsole->Output("VM Init\n");
  VM_Init();
  if (Runner_Options().wallpaper) {
    StartupConsole->Output("Wallpaper Network\n");
    Skipped("no live-wallpaper link yet, skipped");
  }
}

// Until rooms and the frame loop exist the run ends where it would start.
void RunStart() {
  Object_BuildEventLists();
  Skipped("no rooms and no frame loop yet: the game is prepared, shutting down");
}

bool Fail() {
  Runner_ExitCode() = 1;
  return false;
}

bool StartUpSteps() {
  MarkMainThread();
  StartupConsole->Output("Create Error Form\n");
  JobManager_Startup();
  Banner();
  if (!RunnerLoadGame()) return Fail();
  StartupConsole->Output("Get Resolution\n");
  GameData_ReadHeader(Game_Data().image);
  // Known from here on, so that a crash report can find the save area.
  GetSavePrePend();
  DisplaySteps();
  StartupConsole->Output("Create Load Form\n");
  StartupConsole->Output("Do The Work\n");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!Runner_LoadGameData()) {
    DebugConsole->Output("Failed to load the game\n");
    return Fail();
  }
  Runner_SetFileRoots();
  OutputConsole->Output("Variable_Global_Init()\n");
  Variable_Global_Init();
  OutputConsole->Output("PrepareGame()\n");
  if (!PrepareGame()) return Fail();
  RunStart();
  Audio_PostStatusEvent();
  return true;
}

}  // namespace

// A script error that escapes start-up ends it: the run never starts.
void Runner_StartUp() {
  Run_Running() = false;
  try {
    StartUpSteps();
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
    Fail();
  }
}
