// Start-up: the steps and progress texts from the main-thread mark to the
// start of the run.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/audio.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/job_manager.h"
#include "core/memory/thread.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "debug/debug_overlay.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "particles/particles.h"
#include "physics/physics_kit.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/options_ini.h"
#include "shell/extensions/native_functions.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/playback_clock.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"
#include "shell/window/main_window.h"
#include "shell/window/splash.h"
#include "shell/window/wallpaper_link.h"
#include "world/events/event_stages.h"
#include "world/object_lists.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int kVersionYear = 2023, kVersionMonth = 8, kVersionDay = 0, kVersionRevision = 145;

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

bool Fail() {
  Runner_ExitCode() = 1;
  return false;
}

// Steps 7 to 11: the window, graphics, input and the splash. A window or
// display that cannot be made ends start-up with status 1.
bool WindowSteps() {
  const GameHeader& header = Game_Header();
  StartupConsole->Output("Create Window\n");
  Window_Create(header.windowWidth, header.windowHeight);
  StartupConsole->Output("Init Graphics\n");
  if (!Main_Window().window || !InitGraphics()) return Fail();
  StartupConsole->Output("IO Init\n");
  const RunnerOptions& options = Runner_Options();
  Recorder_ConfigureFile(options.recordFile.c_str(), options.record, options.playback);
  IO_Init();
  StartupConsole->Output("Process Messages\n");
  ProcessMessages();
  StartupConsole->Output("Splash!\n");
  if (!Runner_Options().headless && Splash_IsAvailable()) Splash_Run();
  return true;
}

// Steps 12 to 16.
void FrameSteps() {
  StartupConsole->Output("Start Frame\n");
  FrameServices_StartFrame();
  StartupConsole->Output("Part Create Textures\n");
  Particle_CreateShapeTextures();
  StartupConsole->Output("Debug Init Remote Interface\n");
  StartupConsole->Output("VM Init\n");
  VM_Init();
  if (Runner_Options().wallpaper) {
    StartupConsole->Output("Wallpaper Network\n");
    WallpaperNetwork_Start();
    WallpaperNetwork_Get()->Process(Timing_Time());
  }
}

// Step 21: skeleton sprites that lost their skeleton data while the data
// file was read are reported once, shown without raising, so that the run
// goes on (the user may still choose to end it).
void ReportSkeletonFailures() {
  const char* last = nullptr;
  const int32_t count = Sprite_SkeletonFailures(&last);
  if (count <= 0) return;
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
      count, last);
  Error_Show(text, false);
}

}  // namespace

namespace {

bool StartUpSteps() {
  MarkMainThread();
  // From the first step, so that no clock the game reads runs on real time.
  if (Runner_Options().steppedPlayback) PlaybackClock_Start();
  StartupConsole->Output("Create Error Form\n");
  JobManager_Startup();
  Banner();
  if (!RunnerLoadGame()) return Fail();
  // The -debug option or the Debug key of options.ini, read with the game.
  if (Runner_Options().debugPhysicsAsserts) Physics_InitGlobals();
  StartupConsole->Output("Get Resolution\n");
  GameData_ReadHeader(Game_Data().image);
  // Known from here on, so that a crash report can find the save area.
  GetSavePrePend();
  Runner_SetFileRoots();
  for (const PreGraphicsInit& init : OptionsIni_Settings().preGraphicsInit)
    Extension_PreGraphicsInit(init.file.c_str(), "PreGraphicsInitialisation", init.arg.c_str());
  if (!WindowSteps()) return false;
  FrameSteps();
  StartupConsole->Output("Create Load Form\n");
  StartupConsole->Output("Do The Work\n");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!Runner_LoadGameData()) {
    DebugConsole->Output("Failed to load the game\n");
    ReportSkeletonFailures();
    return Fail();
  }
  Runner_SetFileRoots();
  OutputConsole->Output("Variable_Global_Init()\n");
  Variable_Global_Init();
  OutputConsole->Output("PrepareGame()\n");
  if (!PrepareGame()) {
    ReportSkeletonFailures();
    return Fail();
  }
  OutputConsole->Output("Run_Start\n");
  Run_Start();
  Audio_PostStatusEvent();
  ReportSkeletonFailures();
  return true;
}

// The overlay draws with the device, so it starts once one exists.
void GR_D3D_InitOverlay() {
  if (GR_D3D_Device() != nullptr) DebugOverlay_Init();
}

}  // namespace

bool InitGraphics() {
  const GameHeader& header = Game_Header();
  StartupConsole->Output("GR_D3D_Init()\n");
  if (!GR_D3D_Init(Main_Window().window.get(), header.windowWidth, header.windowHeight, header.infoFlags))
    return false;
  GR_Texture_DisplayStarted();
  GR_D3D_InitOverlay();
  // The window back end keeps the caption the window was created with.
  GR_Window_SetCaption(Game_Header().displayName.c_str());
  StartupConsole->Output("Background_InitTextures()\n");
  Background_InitTextures();
  StartupConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  return true;
}

// A script error that escapes start-up ends it: the run never starts.
void Runner_StartUp() {
  Runner_Running() = false;
  try {
    StartUpSteps();
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
    Fail();
  }
}
