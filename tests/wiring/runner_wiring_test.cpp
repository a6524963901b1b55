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

#include "core/memory/scratch_arena.h"
#include "core/code/builtin_variables.h"
#include "audio/audio.h"
#include "debug/profiler.h"
#include "draw/sprite.h"
#include "draw/sprite_table.h"
#include "draw/surface.h"
#include "gfx/batch.h"
#include "gfx/display.h"
#include "gfx/state_cache.h"
#include "gfx/texture_page.h"
#include "gfx/texture_quads.h"
#include "gfx/texture_table.h"
#include "input/input_hooks.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/io_state.h"
#include "core/events/async_queue.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance_hooks.h"
#include "world/variables/room_display.h"
#include "world/variables/global_variables.h"
#include "io/buffer_table.h"
#include "platform/window.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_draw.h"
#include "world/skeleton/skeleton_draws.h"
#include "skeleton/skeleton_sprite.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/hook_registry.h"
#include "shell/loop/runner.h"
#include "shell/window/dialog_windows.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"
#include "shell/writer/room_chunk.h"
#include "tests/draw/builtin_call.h"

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
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kk_wiring_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "data.win").string();
    const std::vector<uint8_t> game = TwiceTheRoomGame();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                               static_cast<std::streamsize>(game.size()));
    // KK_WIRING_NOAUDIO (the ctest entry wiring.WithoutSound) starts it as
    // "-noaudio" does: every hook must be filled then too.
    static std::string args[] = {"runner", "-game", path, "-noaudio"};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
    Runner_ProcessStart(std::getenv("KK_WIRING_NOAUDIO") ? 4 : 3, argv);
    ASSERT_TRUE(Runner_StartCycle());
    // The window takes the room's size within the frames after its start.
    for (int i = 0; i < 10 && g_Display.window_width != 800; ++i) Run_Frame();
  }
  void TearDown() override { Runner_EndCycle(); }
};

const ::testing::Environment* const g_started = ::testing::AddGlobalTestEnvironment(new StartedRunner);

// Hooks the start-up leaves empty on purpose, each with why.
struct LeftEmpty {
  const char* table;
  size_t offset;
  const char* why;
};
const LeftEmpty kLeftEmpty[] = {
    {"frame", offsetof(FrameHooks, wallpaperOccluded),
     "the platform cannot tell whether a desktop window is covered: never hidden"},
    {"room display", offsetof(RoomDisplayHooks, invalidateViewState),
     "nothing keeps view state between draws: every view is set up again when drawn"},
    {"surface", offsetof(SurfaceHooks, mark_view_changed),
     "nothing keeps view state between draws: every view is set up again when drawn"},
};

bool IsLeftEmpty(const std::string& table, size_t offset) {
  for (const LeftEmpty& e : kLeftEmpty)
    if (table == e.table && offset == e.offset) return true;
  return false;
}

// The audio stage of the dispatch is the sound system's whether or not the
// system runs; without one it has nothing to do.
TEST(RunnerWiring, TheAudioStageIsTheSoundSystems) {
  EXPECT_EQ(Audio_IsOn(), std::getenv("KK_WIRING_NOAUDIO") == nullptr);
  EXPECT_EQ(Dispatch_Hooks().audioQueued, &Audio_ProcessQueued);
  Run_Frame();
}

TEST(RunnerWiring, EveryRegisteredHookIsFilledByTheStartUp) {
  using Pointer = void (*)();
  ASSERT_FALSE(HookRegistry_Tables().empty());
  for (const HookTable& t : HookRegistry_Tables()) {
    const auto* slots = static_cast<const Pointer*>(t.table);
    for (size_t i = 0; i < t.size / sizeof(Pointer); ++i) {
      const size_t offset = i * sizeof(Pointer);
      if (IsLeftEmpty(t.name, offset)) {
        EXPECT_EQ(slots[i], nullptr) << t.name << " hook at byte " << offset << " is listed as empty but is filled";
      } else {
        EXPECT_NE(slots[i], nullptr) << t.name << " hook " << i << " (byte " << offset << ") is empty";
      }
    }
  }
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

TEST(RunnerWiring, TheWindowFollowsTheFirstRoomsPort) {
  EXPECT_EQ(g_Display.window_width, 800);
  EXPECT_EQ(g_Display.window_height, 600);
}

TEST(RunnerWiring, TheMainLoopKeepsTheTouchesOfTheLastFrame) {
  IO_LiveTouches()[0].x = 123;
  Entry_Hooks().keepPreviousInput();
  EXPECT_EQ(IO_TouchSnapshot()[0].x, 123);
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

TEST(RunnerWiring, TheVirtualKeysSeeTheGuiAndTheBackBuffer) {
  const InputHooks& h = Input_Hooks();
  int32_t w = 0, hgt = 0;
  h.backBufferSize(&w, &hgt);
  EXPECT_EQ(w, g_Display.window_width);
  EXPECT_EQ(hgt, g_Display.window_height);
  h.guiSize(&w, &hgt);
  EXPECT_EQ(w, -1);  // none set
  float x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  h.applicationSurfaceRect(&x1, &y1, &x2, &y2);
  EXPECT_GT(x2, x1);
  EXPECT_GT(y2, y1);
  EXPECT_NE(h.allocOverlayVertices(6), nullptr);
}

TEST(RunnerWiring, FreezeWhileInactiveHoldsTheStepWhenTheWindowHasNoFocus) {
  const bool focused = g_Display.window != nullptr && g_Display.window->HasFocus();
  EXPECT_EQ(Frame_Hooks().windowActive(), focused);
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
// the system's word: a hidden window still gets its mouse events.
TEST(RunnerWiring, TheMouseStageRunsWhileTheSystemHidesTheWindow) {
  ASSERT_NE(g_Display.window, nullptr);
  SDL_HideWindow(g_Display.window->sdl_window());
  EXPECT_FALSE(g_Display.window->IsShown());
  EXPECT_TRUE(Input_Hooks().windowVisible());
  SDL_ShowWindow(g_Display.window->sdl_window());
}

TEST(RunnerWiring, TheDialogsDrawAfterTheOverlayAtTheEndOfAFrame) {
  EXPECT_EQ(GR_D3D_GetHooks().overlay_end_frame, &DialogWindow_DrawFrame);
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
  IO_Update();
  ASSERT_EQ(Builtin("keyboard_check", {RValue(kA)}), 1);
  QueueKey(SDL_KEYUP);
  ProcessMessages();
  IO_Update();
  ASSERT_EQ(Builtin("keyboard_check", {RValue(kA)}), 0);
  // ...unless keyboard_clear comes first: it reads the queue, then clears.
  QueueKey(SDL_KEYDOWN);
  Builtin("keyboard_clear", {RValue(kA)});
  ProcessMessages();
  IO_Update();
  EXPECT_EQ(Builtin("keyboard_check", {RValue(kA)}), 0);
  QueueKey(SDL_KEYUP);
  ProcessMessages();
  IO_Update();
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
  globals.majorVersion = 1;
  EXPECT_GT(TiledVertices(&dot), 600);

  globals.majorVersion = major;
  cameras.SetActiveCamera(active ? active->id : -1);
  cameras.RemoveCamera(camera->id);
  GR_Texture_Free(texture);
}

TEST(RunnerWiring, TheStateCacheReadsTheGamesHeaderVersion) {
  RunnerGlobals& globals = Runner_Globals();
  const int32_t major = globals.majorVersion;
  for (int32_t version : {1, 2}) {
    globals.majorVersion = version;
    EXPECT_EQ(D3DStateCache_HeaderVersion(), version);
  }
  globals.majorVersion = major;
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
  hooks.draw = [](CSprite*, CInstance* instance, float, bool, float, float, float, float, float, uint32_t, float) {
    if (!instance) g_depthInLayer = Instance_Hooks().runner.drawDepth();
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

TEST(RunnerWiring, AnotherThreadReachesTheBuffersOnlyBetweenFrames) {
  g_otherThreadHadBuffers = false;
  g_sawOtherThreadWhileDrawing = true;
  FrameHooks& frame = Frame_Hooks();
  const auto drawRoom = frame.drawRoom;
  frame.drawRoom = [] {
    g_otherThread = std::thread([] {
      BufferLock buffers;
      g_otherThreadHadBuffers = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_sawOtherThreadWhileDrawing = g_otherThreadHadBuffers.load();
  };
  Run_Frame();
  frame.drawRoom = drawRoom;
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
  InputHooks& input = Input_Hooks();
  const auto active = input.windowActive;
  input.windowActive = [] { return true; };
  Gamepad_DeviceChange();
  Gamepad_Poll();
  input.windowActive = active;
  int32_t connected = 0;
  for (int32_t i = 0; i < Gamepad_Count(); ++i) connected += Gamepad_Get(i) && Gamepad_Get(i)->connected;
  ASSERT_EQ(connected, 1);
  Run_AsyncEvents();
  const int32_t before = Async_PendingRequestCount();
  Runner_Globals().pendingRoom = ROOM_PENDING_RESTART;
  Run_ProcessRoomChange();
  EXPECT_EQ(Async_PendingRequestCount(), before + 1);
  SDL_JoystickDetachVirtual(device);
}

}  // namespace
