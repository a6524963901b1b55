// Stop and shutdown, in the order that frees users before what they use.
#include "audio/audio.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/collector.h"
#include "core/collector_thread.h"
#include "core/console.h"
#include "core/error.h"
#include "core/job_manager.h"
#include "core/script.h"
#include "core/variables.h"
#include "ds/ds_registry.h"
#include "input/io_state.h"
#include "instance/object.h"
#include "instance/object_lists.h"
#include "room/camera_manager.h"
#include "room/room_table.h"
#include "shell/command_line.h"
#include "shell/game_data.h"
#include "shell/runner.h"

namespace {

// The collector's globals go, then everything unreachable is collected
// (not headless), then the generations restart; the threads are joined
// last so that exit never races them.
void ShutDownCollector() {
  GC_ReleaseGlobals();
  if (!Runner_Options().headless) GC_CollectAll();
  GC_ResetGenerations();
  GC_StopThread();
}

void ShutdownSteps() {
  Room_FreeAll();
  Camera_Manager().Clear();
  Code_Function_Free();
  Object_FreeEventLists();
  Object_FreeAll();
  DS_FreeAll();
  Script_Free();
  Variable_BuiltIn_Free();
  GameData_Free();
  Audio_Shutdown();
  ShutDownCollector();
  JobManager_Shutdown();
}

}  // namespace

// The frame services stop.
void Runner_StopFrame() {
  IO_Quit();
}

void Runner_Shutdown() {
  try {
    ShutdownSteps();
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
  }
}
