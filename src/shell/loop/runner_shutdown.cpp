// Stop and shutdown, in the order that frees users before what they use.
#include "audio/audio.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/script.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/memory/job_manager.h"
#include "core/objects/struct_pool.h"
#include "debug/debugger_link.h"
#include "draw/graphics/background.h"
#include "draw/graphics/surface.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_registry.h"
#include "gfx/display/display.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/vertex_format.h"
#include "input/dialogs.h"
#include "input/io_state.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_table.h"
#include "io/files/file_slots.h"
#include "io/files/high_score.h"
#include "net/http_client.h"
#include "net/socket_table.h"
#include "particles/particles.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/tag_store.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"
#include "shell/saves/saved_game.h"
#include "shell/window/main_window.h"
#include "shell/window/wallpaper_config.h"
#include "shell/window/wallpaper_link.h"
#include "world/gestures/gestures.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/run/game_builtins.h"
#include "world/run/time_source.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

// The collector's globals go, then everything unreachable is collected
// (not headless), then the generations restart; the threads are joined
// last so that exit never races them. Time sources and the wallpaper
// configuration hold values the collection frees, so they go first.
void ShutDownCollector() {
  TimeSource_Clear();
  WallpaperConfig_Clear();
  GC_ReleaseGlobals();
  if (!Runner_Options().headless) GC_CollectAll();
  GC_ResetGenerations();
  GC_StopThread();
}

void ShutdownSteps() {
  HighScore_Save();
  Http_Shutdown();
  WallpaperNetwork_Stop();
  // The debugger's thread is joined and its server (outside the socket
  // table) closed before the sockets go.
  Debug_Shutdown();
  Network_Shutdown();
  // An asynchronous dialog on screen goes with its queue, before the device.
  DialogQueue_Reset();
  Run_FreePersistentInstances();
  Run_DeleteAllDeferred();
  FileSlots_CloseAll();
  AsyncSaveLoad_Reset();
  SavedGame_Forget();
  Buffer_FreeAll();
  VertexBuffer_FreeAll();
  VertexFormat_FreeAll();
  Room_FreeAll();
  Camera_Manager().Clear();
  Code_Function_Free();
  Object_FreeEventLists();
  Object_FreeAll();
  TimeLine_FreeAll();
  Sequence_FreeAll();  // the curve table too
  DS_FreeAll();
  Particle_Shutdown();
  Sprite_FreeAll();
  Background_Shutdown();
  Font_Shutdown();
  GR_Text_Shutdown();
  FrameServices_Free();
  GR_Texture_FreeAll();
  Shader_FreeAll();
  Script_Free();
  TagStore_Reset();
  Variable_BuiltIn_Free();
  // Page entries and embedded images live in the game data image.
  EmbeddedImage_Clear();
  TPageEntry_ForgetAll();
  GameData_Free();
  Audio_Shutdown();
  // The surfaces' targets and the vertex buffers' GPU copies go before the
  // device.
  GR_Surface_FreeAll();
  VertexBuffer_ReleaseAllGPU();
  GR_Texture_DisplayFinishing();
  GR_D3D_Finish();
  // The next cycle's window is a new one, shown at its first present.
  g_Display.window = nullptr;
  g_Display.window_shown = false;
  Window_Destroy();
  ShutDownCollector();
  JobManager_Shutdown();
}

}  // namespace

// The frame services stop.
void Runner_StopFrame() {
  FrameServices_Stop();
  IO_Quit();
  Gesture_FreeAll();
}

void Runner_Shutdown() {
  try {
    ShutdownSteps();
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
  }
}

// Texts and objects of the cycle's game go; the next cycle starts from a
// clean collector with empty pools.
void Runner_ResetGlobals() {
  RunnerGlobals& g = Runner_Globals();
  for (RValue* caption : {&g.captionScore, &g.captionLives, &g.captionHealth}) RValue_Free(caption);
  Runner_Options().gameFile.clear();
  GameDirectory_Reset();
  Game_Header().identifier = {};
  Game_Header().gameId = 0;
  g.gameId = 0;
  TimeSource_Clear();
  WallpaperConfig_Clear();
  GC_ReleaseGlobals();
  if (!Runner_Options().headless) GC_CollectAll();
  ObjectPool_FreeAll();
}
