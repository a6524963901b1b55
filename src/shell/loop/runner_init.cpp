// Initialisation of the services that need no game, and the options that
// reach into the script runtime.
#include <cstdlib>

#include "audio/audio.h"
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/gc/collector.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/errors/exceptions.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "core/code/script.h"
#include "core/vm/vm_exec.h"
#include "draw/font.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "draw/sprite_table.h"
#include "draw/surface.h"
#include "draw/text.h"
#include "effects/effects_manager.h"
#include "draw/texture_groups.h"
#include "draw/texture_load_manager.h"
#include "ds/ds_registry.h"
#include "gfx/display.h"
#include "gfx/draw_state.h"
#include "gfx/engine_images.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"
#include "gfx/window.h"
#include "input/dialogs.h"
#include "input/gamepad_backend.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "instance/events/async_requests.h"
#include "instance/events/event_dispatch.h"
#include "instance/events/event_stages.h"
#include "instance/instance_hooks.h"
#include "instance/run/game_builtins.h"
#include "instance/variables/global_variables.h"
#include "instance/motion/motion.h"
#include "instance/motion/path_table.h"
#include "io/buffer_table.h"
#include "io/file_system.h"
#include "particles/particles.h"
#include "physics/physics_world.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "room/camera_manager.h"
#include "room/room_draw.h"
#include "room/room_table.h"
#include "room/tilemap.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence.h"
#include "sequence/sequence_room.h"
#include "sequence/timeline.h"
#include "shell/data/asset_lookup.h"
#include "shell/loop/command_line.h"
#include "shell/window/dialog_windows.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"
#include "shell/extensions/extensions.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/hook_registry.h"
#include "shell/window/graphics_links.h"
#include "shell/window/input_links.h"
#include "shell/saves/high_score.h"
#include "shell/loop/machine_id.h"
#include "shell/window/main_window.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/builtins/os_builtins.h"
#include "shell/loop/runner.h"
#include "shell/loop/runner_paths.h"
#include "shell/saves/saved_game.h"
#include "shell/window/shared_block.h"
#include "shell/data/texture_pages.h"
#include "shell/loop/time_source.h"
#include "shell/window/wallpaper_config.h"
#include "shell/loop/rollback_link.h"
#include "skeleton/skeleton.h"

namespace {

// The cursor sprite follows the mouse in window pixels; its frame moves on
// once per drawn frame.
void DrawCursorSprite(int32_t sprite) {
  RunnerGlobals& g = Runner_Globals();
  if (CSprite* s = Sprite_Get(sprite)) {
    const IOState& io = IO_State();
    s->Draw(static_cast<float>(g.cursorFrame), static_cast<float>(io.mouseX), static_cast<float>(io.mouseY), 1, 1,
            0, 0xFFFFFF, 1);
  }
  ++g.cursorFrame;
}

// Hooks that let the lower modules reach the higher ones. The instance
// model's (installed with event dispatch, collision and motion) come before
// the builtin variables, which they register.
void InstallHooks() {
  HookRegistry_RegisterRunnerTables();
  SavedGame_Install();
  ObjectModel_InstallValueHooks();
  Script_InstallHooks();
  VM_InstallHooks();
  Events_Install();
  Physics_Install();
  Input_Install();
  TimeSource_Install();
  Input_InstallLinks();
  Room_Install();
  DS_Install();
  Extension_InstallHooks();
  MachineId_Install();
  Sprite_InstallHooks();
  Skeleton_Install();
  // A buffer that went with an asynchronous event goes after it.
  Async_BufferHooks().deleteBuffer = Buffer_Delete;
  // A global script that ends the game stops the ones after it.
  Code_RunHooks().endRequested = [] { return Runner_Globals().pendingRoom == ROOM_PENDING_END_GAME; };
  // The pump serves long script loops and the error dialog; an error that
  // ends the game ends it by the pending room and a quit.
  VM_Hooks().processMessages = ProcessMessages;
  Error_Context().processMessages = ProcessMessages;
  Error_Context().endGameByError = [] {
    Runner_Globals().pendingRoom = ROOM_PENDING_ABORT;
    Runner_PostQuit();
  };
  HighScore_InstallBuiltinHooks();
  Parameter_Hooks().count = CommandLine_ArgumentCount;
  Parameter_Hooks().get = CommandLine_Argument;
  GlobalVariable_Hooks().savePrefix = [] { return GetSavePrePend().c_str(); };
  GlobalVariable_Hooks().applicationSurface = [] { return GR_Surface_ApplicationId(); };
  OS_InstallVariables();
  Rollback_LinkRunner();
  // The gamepads are made with the window and rescanned on device changes.
  Window_Hooks().gamepadsCreate = Gamepad_WindowCreated;
  Window_Hooks().deviceChange = Gamepad_DeviceChange;
  Entry_Hooks().windowProcedure = MainWndProc;
  Entry_Hooks().threadMessage = HandleThreadMessage;
  Entry_Hooks().keepPreviousInput = IO_SnapshotTouches;
  Game_Hooks().letBlockThrough = SharedRunnerBlock_InheritByNextChild;
  Game_Hooks().releaseBeforeHandOver = [] {
    Audio_Shutdown();
    Buffer_FreeAll();
    TimeSource_Clear();
    WallpaperConfig_Clear();
    GC_ReleaseGlobals();
    DS_FreeAll();
    GC_CollectAll();
    GC_ResetGenerations();
  };
}

// The shared block, then no input left over from before. False when the
// block a parent runner named cannot be mapped.
bool Platform_Init() {
  if (!SharedRunnerBlock_Init()) return false;
  IO_Clear();
  return true;
}

}  // namespace

// The last-chance handler ends the process through this hook; the runner
// keeps the code and goes on to its shutdown, so that threads are joined.
void Runner_UnhandledException(const KKTQLException& e) {
  UnhandledException_ExitHook() = [](int32_t code) { Runner_ExitCode() = code == 0 ? 1 : code; };
  UnhandledException_Handle(&e.value);
  if (Runner_ExitCode() == 0) Runner_ExitCode() = 1;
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
  Code_RunHooks().oldExec = o.oldExec;
  if (o.sleepMarginGiven) Timing_SleepMargin() = o.sleepMargin;
  VM_GetState().trace = o.trace;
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
    InstallHooks();
    Runner_InitGlobals();
    Runner_Globals().noDirectInput = Runner_Options().noDirectInput;
    Variable_BuiltIn_Init();
    Path_Init();
    size_t engineImagesSize = 0;
    const uint8_t* engineImages = EngineImageTable_Get(&engineImagesSize);
    EmbeddedTextures_Init(engineImages, engineImagesSize);
    GR_Draw_InitCirclePrecision();
    Particle_Init();
    Image_InstallDecoders();
    GR_Texture_Init();
    // Made before the data file is read; its requests step once a frame before drawing.
    TextureLoadManager_Startup();
    TextureGroup_SetOverlayFlags(&DebugOverlayFlags);
    Frame_Hooks().textureLoads = TextureLoadManager_Update;
    TexturePage_Hooks().completeGroups = [] {
      TextureGroup_RemapTextureIds();
      TextureGroup_AssignTextures();
    };
    // The motion-planning grid draws its cells as filled rectangles.
    Motion_Hooks().drawRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
      GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    };
    Camera_InitFunctions();
    Graphics_InstallLinks();
    FrameServices_Install();
    // After the debug overlay's end of frame, which the dialogs' chains on to.
    DialogWindow_Install();
    Frame_Hooks().windowActive = Input_WindowActive;
    Instance_Hooks().runner.displayAA = [] { return static_cast<int32_t>(g_Display.anti_aliasing_mask); };
    Tilemap_InstallCollisionHooks();
    Tilemap_InstallAnimation();
    RoomDraw_InstallSprites();
    Effects_InstallHooks();
    Particles_InstallHooks();
    Frame_Hooks().particlesRoomStart = Particle_RoomStart;
    Frame_Hooks().particlesRoomEnd = ParticleSystem_RoomEnd;
    Asset_SetLookup(ASSET_PARTICLE_SYSTEM, {ParticleSystemAsset_Find, ParticleSystemAsset_Name});
    DebugEvent_SetCensusCount("partSystem", [](int32_t* live, int32_t* maxIndex, int32_t* allocated) {
      *live = ParticleSystem_GetCounts(maxIndex, allocated);
      return true;
    });
    DebugEvent_SetCensusCount("partEmitter", [](int32_t* live, int32_t*, int32_t*) {
      *live = ParticleEmitter_LiveCount();
      return true;
    });
    DebugEvent_SetCensusCount("partType", [](int32_t* live, int32_t* maxIndex, int32_t* allocated) {
      *live = ParticleType_GetCounts(maxIndex, allocated);
      return true;
    });
    Frame_Hooks().effectsOnLayers = [](const char* call) { EffectsManager::CallOnLayers(call, nullptr, false); };
    // Each frame draws the room, running the changes its draw events ask for.
    Frame_Hooks().drawRoom = Room_DrawAll;
    Frame_Hooks().videoUpdate = Video_Update;
    RoomDraw_Hooks().pendingChanges = Run_ProcessPendingChanges;
    RoomDraw_Hooks().drawCursor = DrawCursorSprite;
    // Glyph-cache cells are stamped with the drawn frame, so evicting one
    // that the current frame has not used needs no batch flush.
    Font_SetFrameCounter([] { return static_cast<uint32_t>(Run_DrawnFrames()); });
    Timeline_InstallHooks();
    Asset_SetLookup(ASSET_TIMELINE, {TimeLine_FindByName, [](int32_t i) {
                      return TimeLine_Exists(i) ? TimeLine_GetName(i) : nullptr;
                    }});
    Asset_SetLookup(ASSET_ANIMCURVE, {AnimCurve_FindByName, AnimCurve_GetName});
    Sequence_InstallHooks();
    Asset_SetLookup(ASSET_SEQUENCE, {Sequence_FindIndexByName, Sequence_GetName});
    DebugEvent_SetCensusCount("timeline", [](int32_t* live, int32_t*, int32_t*) {
      *live = TimeLine_CountExisting();
      return true;
    });
    return true;
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
    return false;
  }
}
