// Initialisation of the services that need no game, and the options that
// reach into the script runtime.
#include <cstdlib>

#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/host_hooks.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/errors/exceptions.h"
#include "core/memory/memory_manager.h"
#include "core/time/timing.h"
#include "core/vm/exec/vm_exec.h"
#include "debug/debugger_link.h"
#include "draw/textures/texture_load_manager.h"
#include "gfx/images/engine_images.h"
#include "gfx/pipeline/draw_state.h"
#include "input/gamepad_backend.h"
#include "input/io_state.h"
#include "io/files/high_score.h"
#include "platform/clock.h"
#include "sequence/sequence_room.h"
#include "shell/builtins/os_builtins.h"
#include "shell/extensions/extensions.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/hook_registry.h"
#include "shell/loop/rollback_link.h"
#include "shell/loop/runner.h"
#include "shell/window/shared_block.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/camera_manager.h"
#include "world/skeleton/skeleton_draws.h"
#include "world/variables/global_variables.h"

namespace {

// ---- The steps of the assembly that are not one module's own ----

// What the runner itself answers for the modules below it.
void LinkRunner() {
  // The script runtime's host: the pump serves long script loops and the
  // error dialog; a global script that ends the game stops the ones after
  // it; an error that ends the game ends it by the pending room and a quit;
  // the input is cleared after an error is shown; byte code calls the native
  // extensions' functions.
  HostHooks& host = Host_Hooks();
  host.processMessages = ProcessMessages;
  host.endRequested = Runner_GameEndRequested;
  host.endGameByError = Runner_EndGameByError;
  host.clearInput = IO_Clear;
  host.extensionFind = Extension_FindFunctionId;
  host.extensionCall = Extension_CallById;
}

void MakeRunnerGlobals() {
  Runner_InitGlobals();
  Gamepad_Options().noDirectInput = Runner_Options().noDirectInput;
}

void MakeEngineImages() {
  size_t engineImagesSize = 0;
  const uint8_t* engineImages = EngineImageTable_Get(&engineImagesSize);
  EmbeddedTextures_Init(engineImages, engineImagesSize);
}

// The shared block, then no input left over from before. False when the
// block a parent runner named cannot be mapped.
bool Platform_Init() {
  if (!SharedRunnerBlock_Init()) return false;
  IO_Clear();
  return true;
}

// ---- The assembly ----

struct AssemblyStep {
  const char* name;
  void (*run)();
};

// How the runner is put together, read top to bottom: each module is made
// and the hooks through which the modules below it reach it are installed,
// in this order, every cycle. Each install function is called from here and
// from nowhere else in a normal run; an install that names its module's own
// parts (rooms: the running rooms; ...) calls them itself. The instance
// model's hooks (installed with the events, collision and motion) come before
// the builtin variables, which they register.
const AssemblyStep kAssembly[] = {
    {"hook tables registered", HookRegistry_RegisterRunnerTables},
    {"the script runtime's view of the instances", Events_Install},
    {"skeleton sprites", SkeletonSprites_Install},
    {"the runner's own answers", LinkRunner},
    {"rollback", Rollback_LinkRunner},
    {"runner globals", MakeRunnerGlobals},
    {"builtin variables", Variable_BuiltIn_Init},
    {"system variables", OS_InstallVariables},
    {"engine images", MakeEngineImages},
    {"circle precision", GR_Draw_InitCirclePrecision},
    // Made before the data file is read; its requests step once a frame
    // before drawing.
    {"texture loads", TextureLoadManager_Startup},
    {"cameras", Camera_InitFunctions},
    {"debugger", Debug_InstallHooks},
    {"frame services and the debug overlay", FrameServices_Install},
    {"sequences", Sequence_InstallHooks},
};

}  // namespace

// The last-chance handler asks for the end with its code (which the main
// loop returns); the runner goes on to its shutdown, so that threads are
// joined.
void Runner_UnhandledException(const KKTQLException& e) {
  UnhandledException_Handle(&e.value);
  if (Runner_ExitCode() == 0) Runner_ExitCode() = 1;
}

bool Runner_GameEndRequested() {
  return Runner_Globals().Run_PendingRoom == ROOM_PENDING_END_GAME;
}

void Runner_EndGameByError() {
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_ABORT;
  Runner_PostQuit();
}

int& Runner_ExitCode() {
  static int code = 0;
  return code;
}

void Runner_ApplyOptions() {
  const RunnerOptions& o = Runner_Options();
  Console_SetOutputFile(o.outputFile.empty() ? nullptr : o.outputFile.c_str());
  Console_SetDebugOutputFile(o.debugOutputFile.empty() ? nullptr : o.debugOutputFile.c_str());
  Console_EnableStartupOutput(!o.debugOutputFile.empty());
  Console_SetDebugStringOutput(o.outputDebugString);
  Code_OldExec() = o.oldExec;
  if (o.sleepMarginGiven) Timing_SleepMargin() = o.sleepMargin;
  VM_SetTrace(o.trace);
  ErrorContext& errors = Error_Context();
  errors.headless = o.headless;
  errors.noErrors = !o.showErrors;
}

bool Runner_Init() {
  try {
    platform::Clock_Microseconds();
    MemoryManager_Mutex();
    HighScore_Clear();
    if (!Platform_Init()) return false;
    for (const AssemblyStep& step : kAssembly) step.run();
    return true;
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
    return false;
  }
}
