#pragma once
// The frame: pacing at the game's rate, one step and draw under the frame
// lock, the present, and the room change the frame asked for; the start,
// room switches, restart and end of the game.
#include <cstdint>

class CInstance;
class Mutex;

// ---- Pacing ----

// Frame state shared with the display and the debugger.
struct FrameTiming {
  int64_t lastTick = 0;
  int64_t frameStart = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
};
FrameTiming& Frame_Timing();

// The rate the frame runs at: the game clock's fixed rate for new-format
// data (*vsyncAllowed false with rate 0, which runs in real time), else the
// room speed (0 or less becomes 1 in the room), else 60. Ticks the game clock.
int32_t Frame_Rate(bool* vsyncAllowed, bool* realTime);
// Microseconds to wait for a frame at `rate` when `elapsed` has passed
// since the last frame started: 0 in real time, else clamped to 0..1 s.
int64_t Frame_Wait(int32_t rate, int64_t elapsed, bool realTime);
// The vertical-sync decision: when the display refresh is close to a whole
// multiple (below 5) of the rate, the present paces the frame: the swap
// interval becomes at least that multiple and the wait 0.
void Frame_VSyncDecision(float refreshRate, int32_t rate, int32_t* swapInterval, int64_t* wait);
// Counts a frame that starts at `now`; at each new whole second fps takes
// the count of the last.
void Frame_CountFps(int64_t now);

// Sleeps (nothing for 0 or less, at most 3 s). Precise: whole milliseconds
// above the sleep margin sleep, the rest spins with the message pump until
// the clock leaves [start, start + us).
void Timing_Sleep(int64_t us, bool precise);
void Timing_SleepThunk(int64_t us, bool precise);
// The pump the precise sleep spins with (ProcessMessages unless replaced).
using TimingPumpFn = void (*)();
TimingPumpFn& Timing_PumpHook();

// Script objects freed but not yet deleted, one list per kind; deleted in
// the frame's spare time.
constexpr int32_t kDeferredDeletionKinds = 30;
struct DeferredDeletion {
  virtual ~DeferredDeletion() = default;
  DeferredDeletion* deletionNext = nullptr;
  DeferredDeletion* deletionPrev = nullptr;
};
void Run_QueueDeletion(int32_t kind, DeferredDeletion* object);
// Deletes from the lists in order, checking the budget (µs) after every
// 8th deletion of a list; returns the budget left (at least 0).
int64_t Run_DeleteDeferred(int64_t budget);
// Deletes everything queued (shutdown).
void Run_DeleteAllDeferred();

// The process-wide lock every frame body holds; recursive, other threads
// take it to work between frames.
Mutex* Run_FrameLock();

// ---- The frame ----

// One frame; returns the rate in force.
float Run_Frame();

// ---- Step and draw ----

void Run_StepAndDraw();
// The update pass of one step.
void Run_Update();
// The stages on their own, for a rollback session that drives the step
// (Rollback_FrameStages).
void Run_PreStep();
void Run_IOStage();
void Run_DrawStage();
void Run_GCStage();

// Drawn frames since game preparation.
int32_t& Run_DrawnFrames();
// draw_enable_drawevent.
bool& Run_DrawEventsEnabled();
// The freeze-while-inactive option of the header.
bool& Run_FreezeWhenInactive();
// Microseconds between the last two step starts; the run's start marks the
// first.
int64_t Run_StepInterval();
void Run_MarkStepStart();

void Run_SetDestroyFrame(int64_t frame);
int64_t Run_GetDestroyFrame();

// Pending lists.
void Run_ClearPendingLists();
void Run_ApplyActivationChanges();
void Run_RemoveFromPendingLists(CInstance* instance);

// ---- Rooms and the game's life ----

// Acts on the pending room value; true when the game has ended.
bool Run_ProcessRoomChange();
void SwitchRoom(int32_t index);
void Run_StartRoom(int32_t index, bool first);
void Run_EndRoom(bool gameEnd);
void Run_BeginGame();
void Run_FreePersistentInstances();
// Carried instances and their layer names (null: no usable layer).
int32_t Run_PersistentCount();
const char* Run_PersistentLayerName(int32_t index);
