// The frame body and the step-and-draw pass.
#include "shell/loop/frame_loop.h"

#include "audio/audio.h"
#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/memory/job_manager.h"
#include "core/memory/mutex.h"
#include "core/memory/scratch_arena.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "debug/timing_bars.h"
#include "draw/graphics/surface.h"
#include "draw/text/font.h"
#include "draw/textures/texture_load_manager.h"
#include "gfx/display/display.h"
#include "gfx/display/display_mode.h"
#include "input/io_state.h"
#include "io/buffers/buffer_table.h"
#include "rollback/rollback_game.h"
#include "shell/data/game_header.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/playback_clock.h"
#include "shell/loop/runner.h"
#include "shell/saves/saved_game.h"
#include "shell/window/pause_event.h"
#include "shell/window/shared_block.h"
#include "shell/window/virtual_key_overlay.h"
#include "shell/window/wallpaper_link.h"
#include "world/activation.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/run/time_source.h"
#include "world/sprite_changes.h"
#include "world/variables/global_variables.h"

namespace {

constexpr float kDefaultRate = 60;
constexpr int32_t kPacingSection = 20, kDrawRoomSection = 12;

int64_t g_destroyFrame = 0;
int64_t g_lastStepStart = 0, g_stepInterval = 0;
int32_t g_drawnFrames = 0;
bool g_drawEvents = true;
bool g_freezeOption = false;
bool g_frameChangedRoom = false;

bool PendingRoomChange() {
  return Runner_Globals().Run_PendingRoom != ROOM_PENDING_NONE;
}

// The rate the frame reports: the game clock's, else the room speed, else 60.
float RateInForce() {
  RunnerGlobals& g = Runner_Globals();
  if (g.majorVersion >= 2) return static_cast<float>(static_cast<int32_t>(GameClock_GetFPS(&g.clock)));
  if (CRoom* room = Run_Room())
    if (RoomSettings* s = Room_Settings(room)) return static_cast<float>(s->speed < 1 ? 1 : s->speed);
  return kDefaultRate;
}

// The wait before the frame body: main-thread jobs, deferred deletions,
// then the sleep (or nothing, when the present paces the frame).
void Pace(int64_t elapsed) {
  ProfilerScope section(kProfileRunner, kPacingSection);
  TimingScope bar(kBarTimingWaitColour, "TimingWait");
  bool vsyncAllowed = true, realTime = false;
  int32_t rate = Frame_Rate(&vsyncAllowed, &realTime);
  g_Display.target_frame_rate = rate;
  int64_t wait = Frame_Wait(rate, elapsed, realTime);
  if (!Debug_State().framePacing) return;
  if (PlaybackClock_On()) {
    // No wait: the clock stands still inside a frame, so the deletions get
    // the frame's length and the present does not sync. The jobs submitted
    // so far finish before the frame, whatever the machine's speed.
    g_Display.frameSyncCount = 0;
    if (g_pJobManager) g_pJobManager->Settle();
    Run_DeleteDeferred(PlaybackClock_FrameMicroseconds());
    return;
  }
  if (g_Display.timing_method != TimingMethod::kSleep && !g_Display.vsyncRevertedToSleep) {
    int32_t swap = g_Display.vsync ? 1 : 0;
    if (vsyncAllowed) Frame_VSyncDecision(g_Display.dwm_refresh_rate, rate, &swap, &wait);
    g_Display.frameSyncCount = swap;
  }
  if (g_pJobManager) wait = g_pJobManager->RunMainThreadJobs(wait);
  if (wait > 0) wait = Run_DeleteDeferred(wait);
  Timing_Sleep(wait, true);
}

// The frame body; true when the game ended in it.
bool FrameBody() {
  Audio_Tick();
  PlaybackClock_MixFrame();
  if (!Debug_State().paused) {
    // Applies a pending window size while the countdown runs, resets the
    // display when it reaches 1.
    GR_Surface_DisplayCountdownStep();
    bool started = GR_D3D_DeviceReady() && FrameServices_StartFrame();
    Run_StepAndDraw();
    VirtualKey_DrawOverlay();
    if (started) FrameServices_EndFrame(Runner_Globals().Run_PendingRoom < 0 && g_drawEvents);
    SharedRunnerBlock_MirrorWindow();
    g_frameChangedRoom = PendingRoomChange();
    if (Run_ProcessRoomChange()) return true;
  }
  Debug_Update();
  return false;
}

void DrawRoom() {
  ProfilerScope section(kProfileRunner, kDrawRoomSection);
  Room_DrawAll();
}

float FrameInside() {
  FrameTiming& t = Frame_Timing();
  PlaybackClock_Advance(RateInForce());
  int64_t now = Timing_Time();
  int64_t delta = now - t.lastTick;
  t.lastTick = now;
  if (now < t.frameStart) t.frameStart = now;
  TimeSource_FrameStart(delta);
  // The profiler's own cost of the last frame is not the game's.
  const int64_t overhead = Profiler_Enabled() ? static_cast<int64_t>(Profiler_PreviousOverhead()) : 0;
  Pace(t.lastTick - t.frameStart - overhead);
  if (!Runner_Running()) return kDefaultRate;
  t.frameStart = Timing_Time();
  // A wallpaper's window would run no frame body while covered, but the
  // platform cannot tell whether a desktop window is covered: every frame
  // runs.
  Frame_CountFps(t.frameStart);
  // An extension's thread touches buffers only between frames; this lock
  // is taken before the frame's own.
  BufferLock buffers;
  Mutex* lock = Run_FrameLock();
  lock->Lock();
  try {
    if (FrameBody()) {
      lock->Unlock();
      return kDefaultRate;
    }
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
  }
  lock->Unlock();
  return RateInForce();
}

}  // namespace

// The frame between the profiler's frame marks; a frame that ends with a
// room change is not counted.
float Run_Frame() {
  // Texts and values that builtins converted last frame live until now.
  ScratchReset();
  Profiler& profiler = Profiler_Get();
  profiler.FrameBegin();
  g_frameChangedRoom = false;
  const float rate = FrameInside();
  if (!g_frameChangedRoom) profiler.FrameEnd();
  return rate;
}

// ---- Step and draw ----

void Run_PreStep() {
  int64_t now = Timing_Time();
  g_stepInterval = now - g_lastStepStart;
  g_lastStepStart = now;
  Runner_Globals().deltaTime = g_stepInterval;
  if (GR_D3D_DeviceReady()) GR_D3D_RestoreStates();
}

void Run_IOStage() {
  TimingScope bar(kBarIOColour, "IO&Kestrel");
  IO_Update(GUI_WindowToGUIMatrix());
  Pause_Update();
}

void Run_DrawStage() {
  if (PendingRoomChange()) return;
  CRoom* room = Run_Room();
  TextureLoadManager_Update();
  Instance_ApplySpriteChanges();
  if (room) room->RemoveDeadInstances(false);
  if (g_drawEvents) {
    TimingScope bar(kBarDrawColour, "Draw");
    DrawRoom();
    Run_ProcessPendingChanges();
  }
  if (room) {
    TimingScope bar(kBarScrollColour, "Scroll");
    room->ScrollBackgrounds();
  }
  Video_Update();
  Run_ProcessPendingChanges();
  ++g_drawnFrames;
  Font_SetFrame(static_cast<uint32_t>(g_drawnFrames));
}

void Run_GCStage() {
  if (PendingRoomChange()) return;
  TimingScope bar(kBarGCColour, "Garbage Collector");
  GC_Collect(-1);
}

void Run_StepAndDraw() {
  if (Rollback_StepTakesOver()) {
    Rollback_Step();
    return;
  }
  // Closed on every way out, an error included.
  struct StepMarks {
    bool on = Profiler_Enabled();
    StepMarks() {
      if (on) Profiler_Get().StepBegin();
    }
    ~StepMarks() {
      if (on) Profiler_Get().StepEnd();
    }
  } marks;
  Run_PreStep();
  Game_ProcessPendingLoad();
  Run_IOStage();
  if (g_freezeOption && !Input_WindowActive()) return;
  Run_Update();
  Run_DrawStage();
  Run_GCStage();
}

void Run_Update() {
  TimingScope bar(kBarUpdateColour, "Update");
  // The live-wallpaper link, polled after the whole pass (it answers only
  // where the runner runs as one).
  if (!Run_UpdatePass()) return;
  if (WallpaperLink* link = WallpaperNetwork_Get()) link->Process(Timing_Time());
}

int32_t& Run_DrawnFrames() {
  return g_drawnFrames;
}

bool& Run_DrawEventsEnabled() {
  return g_drawEvents;
}

bool& Run_FreezeWhenInactive() {
  return g_freezeOption;
}

int64_t Run_StepInterval() {
  return g_stepInterval;
}

void Run_MarkStepStart() {
  g_lastStepStart = Timing_Time();
}

void Run_SetDestroyFrame(int64_t frame) {
  g_destroyFrame = frame;
}

int64_t Run_GetDestroyFrame() {
  return g_destroyFrame;
}

void Run_ClearPendingLists() {
  List<CInstance*>& changes = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < changes.count; ++k) changes.items[k]->instanceFlags &= ~INSTANCE_CHANGE_PENDING;
  changes.count = 0;
  Run_ApplyPendingDepthChanges();
}

void Run_ApplyActivationChanges() {
  CRoom* room = Run_Room();
  if (room) room->UpdateActiveLists();
  Activation_ClearPending();
}

void Run_RemoveFromPendingLists(CInstance* instance) {
  if (Activation_PendingCount() > 0) {
    Activation_RemovePending(instance);
    if (CRoom* room = Room_GetCurrent()) room->UnlinkInstance(instance);
  }
  Run_RemovePendingDepthChange(instance);
  Instance_RemoveFromPendingObjectChanges(instance);
}
