// The runner as its entry assembles it: the start-up's own sequence runs in
// this process on a small game (a 400 x 300 room seen through one view on an
// 800 x 600 port, in a window first made 640 x 480), then every registered hook table must be whole and each
// connection must reach its real provider.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "core/code/builtin_variables.h"
#include "core/code/host_hooks.h"
#include "core/code/instance_model.h"
#include "core/errors/console.h"
#include "core/errors/debugger_notes.h"
#include "core/events/async_queue.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/time/timing.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "debug/debug_console.h"
#include "debug/debug_overlay.h"
#include "debug/debugger_link.h"
#include "debug/debugger_packets.h"
#include "debug/profiler.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "input/dialog_windows.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"
#include "io/buffers/buffer_table.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "rollback/rollback_game.h"
#include "rollback/session/session_log.h"
#include "sequence/sequence_draw.h"
#include "sequence/sequence_room.h"
#include "shell/builtins/os_builtins.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/extensions/extensions.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/hook_registry.h"
#include "shell/loop/runner.h"
#include "shell/window/virtual_key_overlay.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/scene/room_chunk.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_async.h"
#include "skeleton/skeleton_sprite.h"
#include "tests/draw/builtin_call.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/events/input_events.h"
#include "world/instance_install.h"
#include "world/object.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/run/time_source.h"
#include "world/sequence_link.h"
#include "world/skeleton/skeleton_draws.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"
#include "world/variables/instance_variables.h"
#include "world/variables/room_display.h"

namespace {

constexpr uint8_t kVersion = 17;

std::vector<uint8_t> TwiceTheRoomGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "wiring";
  header.version = kVersion;
  header.room_order = {0};
  header.window_width = 640;
  header.window_height = 480;
  header.feature_bits = 4;  // uses controllers
  datafile::WriteGEN8(w, header);
  datafile::RoomDef room;
  room.name = "rm_twice";
  room.width = 400;
  room.height = 300;
  room.flags = 1;  // views on
  datafile::RoomViewDef view;
  view.visible = true;
  view.w = 400, view.h = 300;
  view.port_w = 800, view.port_h = 600;
  room.views = {view};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  return w.Finish();
}

// Starts the runner once for the whole binary, as Runner_Main does before
// its main loop, and draws the frames that size the window.
class StartedRunner : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kk_wiring_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "data.win").string();
    const std::vector<uint8_t> game = TwiceTheRoomGame();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    // KK_WIRING_NOAUDIO (the ctest entry wiring.WithoutSound) starts it as
    // "-noaudio" does: every hook must be filled then too. KK_WIRING_GAME
    // names another data file (the game's own) for the hook checks.
    const char* game_file = std::getenv("KK_WIRING_GAME");
    static std::string args[] = {"runner", "-game", game_file ? std::string(game_file) : path, "-noaudio"};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    Runner_ProcessStart(std::getenv("KK_WIRING_NOAUDIO") ? 4 : 3, argv);
    ASSERT_TRUE(Runner_StartCycle());
    // The window takes the room's size within the frames after its start.
    for (int i = 0; i < 10 && g_Display.window_width != 800; ++i) Run_Frame();
  }
  void TearDown() override { Runner_EndCycle(); }
};

const ::testing::Environment* const g_started = ::testing::AddGlobalTestEnvironment(new StartedRunner);

// The sound system runs unless switched off; either way scripts get the
// main bus and new buses, and a frame's update pass hands the mixer what
// its events queued (nothing without a system).
TEST(RunnerWiring, TheSoundSystemRunsUnlessSwitchedOffAndTheBusesEitherWay) {
  EXPECT_EQ(Audio_IsOn(), std::getenv("KK_WIRING_NOAUDIO") == nullptr);
  ASSERT_NE(AudioBus_GetMain(), nullptr);
  RValue main;
  ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("audio_bus_main"), -1, &main));
  ASSERT_EQ(main.Kind(), VALUE_OBJECT);
  EXPECT_EQ(main.obj, AudioBus_GetMain());
  const RValue bus = builtincall::Call("audio_bus_create", {});
  EXPECT_TRUE(RValue_IsObjectOfKind(&bus, OBJECT_KIND_AUDIO_BUS));
  Run_Frame();
}

// The debug overlay's own audio_debug and audio_sync_group_debug stand in
// the sound builtins' places; the audio window opens only with sound.
TEST(RunnerWiring, TheAudioDebugBuiltinsReplaceTheOverlaysWindowMask) {
  const uint32_t saved = DebugOverlayFlags;
  builtincall::Call("audio_sync_group_debug", {RValue(2.0)});
  EXPECT_EQ(DebugOverlayFlags, 0x40000020u);
  EXPECT_EQ(Audio_DebugSyncGroup(), 2);
  builtincall::Call("audio_debug", {RValue(true)});
  EXPECT_EQ(DebugOverlayFlags, Audio_IsOn() ? 0x40000010u : 0x40000020u);
  builtincall::Call("audio_sync_group_debug", {RValue(-1.0)});
  EXPECT_EQ(DebugOverlayFlags, 0u);
  EXPECT_EQ(Audio_DebugSyncGroup(), -1);
  DebugOverlayFlags = saved;
}

TEST(RunnerWiring, EveryRegisteredHookIsFilledByTheStartUp) {
  using Pointer = void (*)();
  ASSERT_FALSE(HookRegistry_Tables().empty());
  for (const HookTable& t : HookRegistry_Tables()) {
    const auto* slots = static_cast<const Pointer*>(t.table);
    for (size_t i = 0; i < t.size / sizeof(Pointer); ++i) {
      EXPECT_NE(slots[i], nullptr) << t.name << " hook " << i << " (byte " << i * sizeof(Pointer)
                                   << ") is empty";
    }
  }
}

// The script runtime's three ways up, each slot the function the start-up
// must have put there: the world's view of the instances, the host and the
// debugger with the profiler.
TEST(RunnerWiring, TheScriptRuntimesWaysUpHoldTheirProviders) {
  const InstanceModelHooks& world = Instance_ModelHooks();
  EXPECT_EQ(world.instanceFlags, &InstanceModel_Flags);
  EXPECT_EQ(world.instanceId, &InstanceModel_Id);
  EXPECT_EQ(world.instanceObjectIndex, &InstanceModel_ObjectIndex);
  EXPECT_EQ(world.findInstance, &InstanceModel_Find);
  EXPECT_EQ(world.roomRunning, &InstanceModel_RoomRunning);
  EXPECT_EQ(world.roomInstances, &InstanceModel_RoomInstances);
  EXPECT_EQ(world.objectExists, &Object_Exists);
  EXPECT_EQ(world.objectName, &InstanceModel_ObjectName);
  EXPECT_EQ(world.objectFlags, &InstanceModel_ObjectFlags);
  EXPECT_EQ(world.objectInstances, &InstanceModel_ObjectInstances);
  EXPECT_EQ(world.pendingObjectChanges, &InstanceModel_PendingObjectChanges);
  EXPECT_EQ(world.pendingActivations, &InstanceModel_PendingActivations);
  EXPECT_EQ(world.firstInRoom, &InstanceModel_FirstInRoom);
  EXPECT_EQ(world.firstOfObject, &InstanceModel_FirstOfObject);
  EXPECT_EQ(world.selectFirst, &InstanceModel_SelectFirst);
  EXPECT_EQ(world.currentEvent, &InstanceModel_CurrentEvent);
  EXPECT_EQ(world.roomName, &Room_GetName);
  EXPECT_EQ(world.registerInstanceVariables, &Variable_BuiltIn_RegisterInstance);
  EXPECT_EQ(world.registerGlobalVariables, &Variable_BuiltIn_RegisterGlobals);
  const HostHooks& host = Host_Hooks();
  EXPECT_EQ(host.processMessages, &ProcessMessages);
  EXPECT_EQ(host.endRequested, &Runner_GameEndRequested);
  EXPECT_EQ(host.endGameByError, &Runner_EndGameByError);
  EXPECT_EQ(host.clearInput, &IO_Clear);
  EXPECT_EQ(host.extensionFind, &Extension_FindFunctionId);
  EXPECT_EQ(host.extensionCall, &Extension_CallById);
  const VMDebugHooks& debug = VM_DebugHooks();
  EXPECT_EQ(debug.profilerPush, &Profiler_PushSection);
  EXPECT_EQ(debug.profilerPop, &Profiler_PopSection);
  EXPECT_EQ(debug.breakpointHalt, &Debug_BreakpointHalt);
  EXPECT_EQ(debug.step, &Debug_StepAt);
  EXPECT_EQ(debug.poll, &Debug_PollFromByteCode);
  EXPECT_EQ(debug.programString, &Debug_ProgramString);
  EXPECT_EQ(debug.waitRequested, &Debug_WaitRequested);
  EXPECT_EQ(debug.update, &Debug_Update);
  EXPECT_EQ(debug.connected, &Debug_IsConnected);
  EXPECT_EQ(debug.errorHalt, &Debug_ErrorHalt);
  EXPECT_EQ(debug.consoleText, &Debug_ConsoleText);
}

// The upward tables above the world, each slot the function the start-up
// must have put there: the world's link to the sequences, the rollback
// cycle's stages of the frame and the debug console's look-ups of the game
// data.
TEST(RunnerWiring, TheTablesAboveTheWorldHoldTheirProviders) {
  const SequenceLink& sequences = Sequence_Link();
  EXPECT_EQ(sequences.createElementInstance, &Sequence_CreateElementInstance);
  EXPECT_EQ(sequences.destroyElementInstance, &Sequence_DestroyElementInstance);
  EXPECT_EQ(sequences.drawElement, &Sequence_DrawElement);
  EXPECT_EQ(sequences.roomList, &Sequence_TakeRoomList);
  EXPECT_EQ(sequences.step, &Sequence_StepMembers);
  EXPECT_EQ(sequences.update, &Sequence_UpdateRoom);
  EXPECT_EQ(sequences.async, &Sequence_AsyncMembers);
  EXPECT_EQ(sequences.messageEvents, &Sequence_SpriteMessageEvents);
  EXPECT_EQ(sequences.advanceInstance, &Sequence_AdvanceInstance);
  EXPECT_EQ(sequences.applyInstancePosition, &Sequence_ApplyInstancePosition);
  EXPECT_EQ(sequences.advanceLayerSprite, &Sequence_AdvanceLayerSprite);
  EXPECT_EQ(sequences.spriteFrameKeyframe, &Sequence_SpriteFrameKeyframe);
  const RollbackFrameStages& stages = Rollback_FrameStages();
  EXPECT_EQ(stages.beginStep, &Run_PreStep);
  EXPECT_EQ(stages.ioStage, &Run_IOStage);
  EXPECT_EQ(stages.update, &Run_Update);
  EXPECT_EQ(stages.drawStage, &Run_DrawStage);
  EXPECT_EQ(stages.collectStage, &Run_GCStage);
  EXPECT_EQ(stages.processRoomChange, &Run_ProcessRoomChange);
  EXPECT_EQ(stages.switchRoom, &SwitchRoom);
  const DebugConsoleLinks& console = DebugConsole_Links();
  EXPECT_EQ(console.assetRef, &Asset_GetRefByName);
  EXPECT_EQ(console.stringCount, &GameData_StringCount);
  EXPECT_EQ(console.stringAt, &GameData_String);
}

// The drawing's one way up to skeleton sprites (the sprite chunk, the
// texture loads, a sprite's draw and destruction reach them), each slot the
// skeleton module's own function.
TEST(RunnerWiring, TheSpritesWayToSkeletonSpritesHoldsItsProviders) {
  const SpriteSkeletonHooks& s = Sprite_SkeletonHooks();
  EXPECT_EQ(s.loadBlock, &SkeletonSprite_LoadBlock);
  EXPECT_EQ(s.loadFile, &SkeletonSprite_LoadFile);
  EXPECT_EQ(s.destroy, &SkeletonSprite_Destroy);
  EXPECT_EQ(s.loadFileAsync, &SkeletonLoad_Start);
  EXPECT_EQ(s.readPages, &SkeletonLoad_ReadPages);
  EXPECT_EQ(s.decodePages, &SkeletonLoad_DecodePages);
  EXPECT_EQ(s.finishRequest, &SkeletonLoad_Finish);
  EXPECT_EQ(s.draw, &SkeletonDraw_Sprite);
  EXPECT_EQ(s.describe, &SkeletonSprite_Describe);
  EXPECT_EQ(s.pageTextures, &SkeletonSprite_PageTextures);
}

// The single pointers that remain, as the start-up leaves them: the core's
// clocks read the platform's (the step playback puts its own clock there),
// its waits sleep on the platform and pump the window's messages, the
// cloud back end is the one that does nothing here, no test drives the
// dialogs' frames, the console's lines reach the debug overlay's log and
// the rollback sessions keep their own clock.
TEST(RunnerWiring, TheClocksAndTheBackEndsHoldTheirProviders) {
  EXPECT_EQ(Timing_ClockHook(), nullptr);
  EXPECT_EQ(Date_ClockHook(), nullptr);
  EXPECT_EQ(Timing_SleepHook(), &platform::Clock_SleepMicroseconds);
  EXPECT_EQ(Timing_PumpHook(), &ProcessMessages);
  EXPECT_NE(OS_CloudHook(), nullptr);
  EXPECT_EQ(DialogWindow_FrameHook(), nullptr);
  EXPECT_EQ(Console_OutputCallback(), &DebugOverlay_LogOutput);
  EXPECT_NE(SessionLog_Clock(), nullptr);
}

double BuiltinVariable(const char* name) {
  const int32_t index = Variable_BuiltIn_Find(name);
  EXPECT_GE(index, 0) << name;
  RValue out;
  EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, index, -1, &out)) << name;
  return out.real;
}

double Builtin(const char* name, std::vector<RValue> values) {
  return builtincall::Call(name, std::move(values)).real;
}

// The world's ds_grid_to_mp_grid stands in the place the ds_grid builtins
// keep for it: a ds_grid's non-zero cells block the motion grid's.
TEST(RunnerWiring, DsGridToMpGridIsTheWorldsCopy) {
  const RValue ds = builtincall::Call("ds_grid_create", {RValue(2.0), RValue(1.0)});
  builtincall::Call("ds_grid_set", {ds, RValue(1.0), RValue(0.0), RValue(5.0)});
  const RValue mp = builtincall::Call(
      "mp_grid_create", {RValue(0.0), RValue(0.0), RValue(2.0), RValue(1.0), RValue(16.0), RValue(16.0)});
  builtincall::Call("ds_grid_to_mp_grid", {ds, mp});
  EXPECT_EQ(Builtin("mp_grid_get_cell", {mp, RValue(0.0), RValue(0.0)}), 0);
  EXPECT_EQ(Builtin("mp_grid_get_cell", {mp, RValue(1.0), RValue(0.0)}), -1);
  builtincall::Call("mp_grid_destroy", {mp});
  builtincall::Call("ds_grid_destroy", {ds});
}

TEST(RunnerWiring, TheWindowFollowsTheFirstRoomsPort) {
  EXPECT_EQ(g_Display.window_width, 800);
  EXPECT_EQ(g_Display.window_height, 600);
}

TEST(RunnerWiring, TheMouseIsInRoomCoordinatesThroughTheView) {
  // The window is twice the room: its far corner is the room's.
  IO_State().deviceX[0] = 800;
  IO_State().deviceY[0] = 600;
  EXPECT_EQ(BuiltinVariable("mouse_x"), 400);
  EXPECT_EQ(BuiltinVariable("mouse_y"), 300);
  EXPECT_EQ(Builtin("device_mouse_x", {RValue(0.0)}), 400);
  IO_State().deviceX[0] = 200;
  EXPECT_EQ(BuiltinVariable("mouse_x"), 100);
}

// The builtins of the graphics table that the world owns took their places:
// none is left the table's stub.
TEST(RunnerWiring, TheWorldsGraphicsBuiltinsTookTheirPlaces) {
  for (const char* name : {"window_mouse_get_x",
                           "window_mouse_get_y",
                           "window_mouse_set_locked",
                           "window_mouse_get_delta_x",
                           "window_mouse_get_delta_y",
                           "window_view_mouse_get_x",
                           "window_view_mouse_get_y",
                           "window_views_mouse_get_x",
                           "window_views_mouse_get_y",
                           "draw_getpixel",
                           "draw_getpixel_ext",
                           "surface_set_target",
                           "surface_set_target_ext",
                           "surface_reset_target",
                           "draw_surface_tiled",
                           "draw_surface_tiled_ext",
                           "surface_copy",
                           "surface_copy_part",
                           "draw_self",
                           "draw_sprite",
                           "draw_sprite_ext",
                           "draw_sprite_pos",
                           "draw_sprite_stretched",
                           "draw_sprite_stretched_ext",
                           "draw_sprite_part",
                           "draw_sprite_part_ext",
                           "draw_sprite_general",
                           "draw_sprite_tiled",
                           "draw_sprite_tiled_ext",
                           "draw_path",
                           "sprite_get_uvs",
                           "sprite_get_texture",
                           "sprite_set_offset",
                           "sprite_set_bbox_mode",
                           "sprite_set_bbox",
                           "sprite_replace"}) {
    const int32_t index = Code_Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    const char* found = nullptr;
    TQL_BuiltinFunction function = nullptr;
    int32_t count = 0;
    Code_Function_GetInfo(index, &found, &function, &count);
    EXPECT_NE(function, &Graphics_Stub) << name;
  }
}

// The buffer builtins over surfaces are drawing's: a surface's pixels come
// into a buffer (a 4 x 4 surface is 64 bytes).
TEST(RunnerWiring, TheBuffersReadSurfacesThroughDrawing) {
  const double surface = Builtin("surface_create", {RValue(4.0), RValue(4.0)});
  ASSERT_GE(surface, 0);
  const double buffer = Builtin("buffer_create", {RValue(1.0), RValue(1.0), RValue(1.0)});
  Builtin("buffer_get_surface", {RValue(buffer), RValue(surface), RValue(0.0)});
  EXPECT_EQ(Builtin("buffer_tell", {RValue(buffer)}), 64);
  Builtin("buffer_delete", {RValue(buffer)});
  Builtin("surface_free", {RValue(surface)});
}

// The rooms' window-mouse builtins took their places in the graphics table:
// the window mouse is the input's, and through the views the room's.
TEST(RunnerWiring, TheWindowMouseBuiltinsAreTheRoomsOwn) {
  IO_State().deviceX[0] = 800;
  IO_State().deviceY[0] = 600;
  EXPECT_EQ(Builtin("window_mouse_get_x", {}), 800);
  EXPECT_EQ(Builtin("window_mouse_get_y", {}), 600);
  EXPECT_EQ(Builtin("window_views_mouse_get_x", {}), 400);
  EXPECT_EQ(Builtin("window_views_mouse_get_y", {}), 300);
  IO_State().deviceX[0] = 200;
  EXPECT_EQ(Builtin("window_views_mouse_get_x", {}), 100);
}

TEST(RunnerWiring, TheMouseReachesTheGuiThroughItsProjection) {
  Builtin("display_set_gui_size", {RValue(200.0), RValue(150.0)});
  IO_State().deviceX[0] = 800;
  IO_State().deviceY[0] = 600;
  EXPECT_EQ(Builtin("device_mouse_x_to_gui", {RValue(0.0)}), 200);
  EXPECT_EQ(Builtin("device_mouse_y_to_gui", {RValue(0.0)}), 150);
  IO_State().deviceX[0] = 400;
  EXPECT_EQ(Builtin("device_mouse_x_to_gui", {RValue(0.0)}), 100);
  Builtin("display_set_gui_size", {RValue(-1.0), RValue(-1.0)});
}

// A shown key is drawn over the GUI (none set: the back buffer's) into the
// vertex batch, in the debug overlay's screen space.
TEST(RunnerWiring, TheVirtualKeysSeeTheGuiAndTheBackBuffer) {
  GR_Batch_Flush();
  const int before = GR_Batch_Stats().vertices;
  VirtualKey_DrawOverlay();
  EXPECT_EQ(GR_Batch_Stats().vertices, before) << "nothing shown";
  const int32_t key = VirtualKey_Add(0, 0, 40, 40, 65);
  ASSERT_GT(key, 0);
  VirtualKey_SetShown(key, true);
  VirtualKey_DrawOverlay();
  EXPECT_EQ(GR_Batch_Stats().vertices, before + 6);
  VirtualKey_Delete(key);
  VirtualKey_SetShown(key, false);
}

TEST(RunnerWiring, FreezeWhileInactiveHoldsTheStepWhenTheWindowHasNoFocus) {
  const bool focused = g_Display.window != nullptr && g_Display.window->HasFocus();
  EXPECT_EQ(Input_WindowActive(), focused);
  if (focused) GTEST_SKIP() << "the test's window has the focus";
  Run_FreezeWhenInactive() = true;
  const int32_t frames = Run_DrawnFrames();
  Run_StepAndDraw();
  EXPECT_EQ(Run_DrawnFrames(), frames);
  Run_FreezeWhenInactive() = false;
  Run_StepAndDraw();
  EXPECT_EQ(Run_DrawnFrames(), frames + 1);
}

// The mouse stage follows the window-visible flag, which nothing clears, not
// the system's word: a hidden window still gets its mouse events, the stage
// taking the mouse's room position through the view.
TEST(RunnerWiring, TheMouseStageRunsWhileTheSystemHidesTheWindow) {
  ASSERT_NE(g_Display.window, nullptr);
  SDL_HideWindow(g_Display.window->sdl_window());
  EXPECT_FALSE(g_Display.window->IsShown());
  IO_State().deviceX[0] = 600;
  IO_State().deviceY[0] = 200;
  Run_UpdatePass();
  int32_t x = -1, y = -1;
  Events_MouseRoomPosition(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 100);
  SDL_ShowWindow(g_Display.window->sdl_window());
}

TEST(RunnerWiring, ApplicationSurfaceIsTheSurfaceDrawnThrough) {
  const int32_t id = GR_Surface_ApplicationId();
  ASSERT_GE(id, 0);
  EXPECT_EQ(BuiltinVariable("application_surface"), id);
  // The post-processing filter's texel size is the surface's.
  int32_t w = 0, h = 0;
  GR_Surface_ApplicationSize(&w, &h);
  ASSERT_GT(w, 0);
  const RValue texture = builtincall::Call("surface_get_texture", {RValue(static_cast<double>(id))});
  EXPECT_FLOAT_EQ(Builtin("texture_get_texel_width", {texture}), 1.0f / static_cast<float>(w));
  EXPECT_FLOAT_EQ(Builtin("texture_get_texel_height", {texture}), 1.0f / static_cast<float>(h));
}

TEST(RunnerWiring, ViewCurrentAndDisplayAaReadTheRenderer) {
  EXPECT_EQ(BuiltinVariable("view_current"), 0);
  const uint32_t saved = g_Display.anti_aliasing_mask;
  g_Display.anti_aliasing_mask = 6;
  EXPECT_EQ(BuiltinVariable("display_aa"), 6);
  g_Display.anti_aliasing_mask = saved;
}

// A key press the window has queued but the pump has not yet read.
void QueueKey(uint32_t type) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = SDL_GetWindowID(g_Display.window->sdl_window());
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
}

TEST(RunnerWiring, KeyboardClearPumpsTheQueueBeforeItClears) {
  ASSERT_NE(g_Display.window, nullptr);
  constexpr double kA = 65;
  // The queued press reaches the game at the next frame's input...
  QueueKey(SDL_KEYDOWN);
  ProcessMessages();
  IO_Update(nullptr);
  ASSERT_EQ(Builtin("keyboard_check", {RValue(kA)}), 1);
  QueueKey(SDL_KEYUP);
  ProcessMessages();
  IO_Update(nullptr);
  ASSERT_EQ(Builtin("keyboard_check", {RValue(kA)}), 0);
  // ...unless keyboard_clear comes first: it reads the queue, then clears.
  QueueKey(SDL_KEYDOWN);
  Builtin("keyboard_clear", {RValue(kA)});
  ProcessMessages();
  IO_Update(nullptr);
  EXPECT_EQ(Builtin("keyboard_check", {RValue(kA)}), 0);
  QueueKey(SDL_KEYUP);
  ProcessMessages();
  IO_Update(nullptr);
}

// What builtins converted into scratch memory is given back at the start of
// the next frame, so the arena settles into one block instead of growing.
TEST(RunnerWiring, EveryFrameGivesTheScratchMemoryBack) {
  // More than the main block holds now (a repeat starts with a larger one).
  const size_t kMoreThanAFrameUses = Scratch_Stats().mainSize + 65536;
  ScratchAlloc(kMoreThanAFrameUses);
  EXPECT_GT(Scratch_Stats().overflowBlocks, 0);
  Run_Frame();
  EXPECT_EQ(Scratch_Stats().overflowBlocks, 0);
  EXPECT_GE(Scratch_Stats().mainSize, kMoreThanAFrameUses);
  for (int frame = 0; frame < 3; ++frame) {
    ScratchAlloc(kMoreThanAFrameUses);
    Run_Frame();
  }
  EXPECT_EQ(Scratch_Stats().overflowBlocks, 0);
}

TEST(RunnerWiring, TheMouseStageIsAProfilerSection) {
  Profiler& profiler = Profiler_Get();
  // The small game's header has the debugger off, so its run start left the
  // profiler unstarted.
  if (!profiler.started) profiler.Start(nullptr, 0);
  profiler.SetEnabled(true);
  Run_Frame();
  profiler.SetEnabled(false);
  bool mouse = false;
  for (const ProfileNode& n : profiler.nodes) mouse = mouse || n.key == Profile_Key(kProfileRunner, 9);
  EXPECT_TRUE(mouse);
}

// Vertices the tiled page entry adds when drawn with 8 x 8 texel tiles
// across the whole view.
int TiledVertices(TPageEntry* entry) {
  GR_Batch_Flush();
  const int before = GR_Batch_Stats().vertices;
  EXPECT_TRUE(GR_Texture_Draw_Tiled_TPE(entry, 0, 0, 0, 0, 8, 8, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  GR_Batch_Flush();
  return GR_Batch_Stats().vertices - before;
}

TEST(RunnerWiring, APerspectiveCameraDrawsATiledPageEntryOnce) {
  RunnerGlobals& globals = Runner_Globals();
  const int32_t major = globals.majorVersion;
  globals.majorVersion = 2;
  CCameraManager& cameras = Camera_Manager();
  CCamera* const active = cameras.GetActiveCamera();
  CCamera* camera = cameras.CreateCamera();
  ASSERT_NE(camera, nullptr);
  cameras.SetActiveCamera(camera->id);
  const uint32_t white = 0xFFFFFFFF;
  const int texture = GR_Texture_Create(1, 1, &white, sizeof(white), 6);
  ASSERT_GE(texture, 0);
  TPageEntry dot{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(texture)};

  // A 2D camera: the tiles cover the view.
  EXPECT_GT(TiledVertices(&dot), 600);
  // w takes z: a perspective divide, one image.
  Matrix44 perspective = Matrix44::Identity();
  perspective.m[2][3] = 1;
  perspective.m[3][3] = 0;
  camera->SetProjMat(perspective);
  ASSERT_FALSE(camera->Is2D());
  EXPECT_EQ(TiledVertices(&dot), 6);
  // The older format knows no 3D cameras: it tiles.
  D3DStateCache_SetHeaderVersion(1);
  EXPECT_GT(TiledVertices(&dot), 600);
  D3DStateCache_SetHeaderVersion(2);
  // Back to a 2D projection, or to no camera: the tiles again.
  camera->SetProjMat(Matrix44::Identity());
  EXPECT_GT(TiledVertices(&dot), 600);
  camera->SetProjMat(perspective);
  EXPECT_EQ(TiledVertices(&dot), 6);
  cameras.SetActiveCamera(-1);
  EXPECT_GT(TiledVertices(&dot), 600);

  globals.majorVersion = major;
  cameras.SetActiveCamera(active ? active->id : -1);
  cameras.RemoveCamera(camera->id);
  GR_Texture_Free(texture);
}

// The header's reading gives the graphics the game data's version: the state
// cache's depth-write rule and the display's reset path follow it.
TEST(RunnerWiring, TheStateCacheHoldsTheGamesHeaderVersion) {
  EXPECT_EQ(D3DStateCache_HeaderVersion(), Game_Header().majorVersion);
  EXPECT_EQ(D3DStateCache_HeaderVersion(), Runner_Globals().majorVersion);
  // The modules below the debugger keep notes for it as the header says.
  EXPECT_EQ(DebuggerNotes_Wanted(), Game_Header().majorVersion > 1 && !Game_Header().debuggerDisabled);
}

// The draw depth a layer's drawing sets, as a draw without an instance self
// reads it in the middle of that layer: a skeleton sprite of a sprite
// element, drawn through the sprites' way to skeleton sprites.
float g_depthInLayer = -1;

TEST(RunnerWiring, ADrawWithoutAnInstanceReadsTheDepthOfTheLayerBeingDrawn) {
  const int32_t sprite = Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(sprite);
  ASSERT_NE(s, nullptr);
  s->type = SPRITE_TYPE_SKELETON;
  s->frameCount = kSkeletonFrameCount;
  s->width = s->height = 8;
  s->skeleton = new CSkeletonSprite();
  const RValue layer = builtincall::Call("layer_create", {RValue(150.0), RValue("wiring depth")});
  const RValue element =
      builtincall::Call("layer_sprite_create", {layer, RValue(10.0), RValue(10.0), RValue(double(sprite))});
  SpriteSkeletonHooks& hooks = Sprite_SkeletonHooks();
  const auto draw = hooks.draw;
  EXPECT_EQ(draw, &SkeletonDraw_Sprite);
  hooks.draw = [](CSprite*, CInstance* instance, float, bool, float, float, float, float, float, uint32_t,
                  float) {
    if (!instance) g_depthInLayer = GR_GetDepth();
  };
  Run_Frame();
  hooks.draw = draw;
  builtincall::Call("layer_sprite_destroy", {element});
  builtincall::Call("layer_destroy", {layer});
  Sprite_Delete(sprite);
  EXPECT_EQ(g_depthInLayer, 150);
}

// Whether another thread got the buffer lock while the frame drew.
std::atomic<bool> g_otherThreadHadBuffers{false};
std::atomic<bool> g_sawOtherThreadWhileDrawing{true};
std::thread g_otherThread;

// A time source's callback, run by the frame's update pass.
RValue& StartTheOtherThread(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_otherThread = std::thread([] {
    BufferLock buffers;
    g_otherThreadHadBuffers = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  g_sawOtherThreadWhileDrawing = g_otherThreadHadBuffers.load();
  return result;
}

TEST(RunnerWiring, AnotherThreadReachesTheBuffersOnlyBetweenFrames) {
  g_otherThreadHadBuffers = false;
  g_sawOtherThreadWhileDrawing = true;
  RValue callback, args;
  Method_CreateValue(&callback, StartTheOtherThread, nullptr);
  RValue_NewArray(&args, 0);
  const RValue source = builtincall::Call("time_source_create", {RValue(kTimeSourceGameRoot), RValue(1.0),
                                                                 RValue(TS_UNITS_FRAMES), callback, args});
  builtincall::Call("time_source_start", {source});
  Run_Frame();
  builtincall::Call("time_source_destroy", {source});
  ASSERT_TRUE(g_otherThread.joinable());
  g_otherThread.join();
  EXPECT_FALSE(g_sawOtherThreadWhileDrawing);
  EXPECT_TRUE(g_otherThreadHadBuffers);
}

// Last: it restarts the game.
TEST(RunnerWiring, ARestartAnnouncesThePadsAlreadyConnected) {
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = 6;
  d.nbuttons = 15;
  d.name = "Wiring Pad";
  const int device = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(device, 0) << SDL_GetError();
  // Pads are read only while the window has the focus, which the test's
  // window never gets.
  Gamepad_DeviceChange();
  Gamepad_Poll(true);
  int32_t connected = 0;
  for (int32_t i = 0; i < Gamepad_Count(); ++i) connected += Gamepad_Get(i) && Gamepad_Get(i)->connected;
  ASSERT_EQ(connected, 1);
  Run_AsyncEvents();
  const int32_t before = Async_PendingRequestCount();
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_RESTART;
  Run_ProcessRoomChange();
  EXPECT_EQ(Async_PendingRequestCount(), before + 1);
  SDL_JoystickDetachVirtual(device);
}

// The system's variables read the platform and the window, where the
// registry's own entries read -1.
TEST(RunnerWiring, TheSystemVariablesReadThePlatform) {
  EXPECT_EQ(BuiltinVariable("os_version"), OS_GetVersion());
  EXPECT_EQ(BuiltinVariable("browser_width"), g_Display.window_width);
  EXPECT_EQ(BuiltinVariable("browser_height"), g_Display.window_height);
}

// texturegroup_set_mode reaches the texture loads' manager that the
// start-up makes: explicit mode turns loading on demand off.
TEST(RunnerWiring, TextureGroupModesReachTheLoadManager) {
  ASSERT_TRUE(TextureLoadManager_LoadOnDemand());
  Builtin("texturegroup_set_mode", {RValue(true)});
  EXPECT_FALSE(TextureLoadManager_LoadOnDemand());
  Builtin("texturegroup_set_mode", {RValue(false)});
  EXPECT_TRUE(TextureLoadManager_LoadOnDemand());
}

// A new cycle of the runner (a restart) starts from the drawing defaults
// and the runner's own globals, whatever the game before it set. Last: it
// leaves a fresh cycle running.
TEST(RunnerWiring, ANewCycleStartsFromTheDefaults) {
  Builtin("draw_set_circle_precision", {RValue(64.0)});
  ASSERT_EQ(GR_Draw_GetCirclePrecision(), 64);
  RunnerGlobals& g = Runner_Globals();
  g.score = 50, g.lives = 3, g.health = 10;
  Runner_EndCycle();
  ASSERT_TRUE(Runner_StartCycle());
  EXPECT_EQ(GR_Draw_GetCirclePrecision(), 24);
  EXPECT_EQ(g.score, 0);
  EXPECT_EQ(g.lives, -1);
  EXPECT_EQ(g.health, 100);
}

}  // namespace
