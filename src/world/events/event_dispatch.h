#pragma once
// Event dispatch: the event key, the current-event state that scripts read
// back, the one routine through which every event runs on an instance, and
// the per-frame loops of the update pass.
#include <cstdint>

#include "core/values/value.h"

class CInstance;
struct CObjectTQ;

// Event types.
enum EventType : int32_t {
  EV_CREATE = 0,
  EV_DESTROY = 1,
  EV_ALARM = 2,
  EV_STEP = 3,
  EV_COLLISION = 4,
  EV_KEYBOARD = 5,
  EV_MOUSE = 6,
  EV_OTHER = 7,
  EV_DRAW = 8,
  EV_KEYPRESS = 9,
  EV_KEYRELEASE = 10,
  EV_CLEANUP = 12,
  EV_GESTURE = 13,
  EV_PRECREATE = 14,
  EV_TIMELINE_MOMENT = 100000,  // pseudo-type of a running moment
};

// Step numbers.
constexpr int32_t EV_STEP_NORMAL = 0;
constexpr int32_t EV_STEP_BEGIN = 1;
constexpr int32_t EV_STEP_END = 2;

// Other numbers.
constexpr int32_t EV_OTHER_OUTSIDE = 0;
constexpr int32_t EV_OTHER_BOUNDARY = 1;
constexpr int32_t EV_OTHER_GAME_START = 2;
constexpr int32_t EV_OTHER_GAME_END = 3;
constexpr int32_t EV_OTHER_ROOM_START = 4;
constexpr int32_t EV_OTHER_ROOM_END = 5;
constexpr int32_t EV_OTHER_NO_MORE_LIVES = 6;
constexpr int32_t EV_OTHER_END_OF_PATH = 8;
constexpr int32_t EV_OTHER_NO_MORE_HEALTH = 9;
constexpr int32_t EV_OTHER_USER0 = 10;
constexpr int32_t EV_OTHER_OUTSIDE_VIEW0 = 40;
constexpr int32_t EV_OTHER_BOUNDARY_VIEW0 = 50;
constexpr int32_t EV_OTHER_ASYNC_HTTP = 62;

constexpr int32_t kAlarmCount = 12;
constexpr int32_t kEventDepthLimit = 32;

// The event being run. Invariant: PerformEvent and PerformTimelineMoment
// save these, set them, run, and restore them on every way out, so nested
// events see their own values and depth is 0 whenever no event runs.
struct CurrentEventState {
  int32_t type = 0;
  int32_t number = 0;
  int32_t object = -1;  // the object whose CEvent runs (the ancestor for an inherited event)
  int32_t depth = 0;
};
CurrentEventState& Event_Current();

// The event pass counter: every loop pass takes its value v and advances it;
// instances keep the value at their creation, and a pass visits only those
// stamped v or earlier, so an instance made during a pass is not visited.
int64_t& Event_PassCounter();
int64_t Event_BeginPass();

// Deleted, deactivated or destroy-deferred.
bool Event_Skip(const CInstance* instance);

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// With the instance's own object; a script error that leaves the event ends
// in the unhandled-error handler.
void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t number);
// Every active instance of the current room, each as its own other.
void Perform_Event_All(int32_t type, int32_t number);
// Without the non-instance and room-change guards (asynchronous events).
void PerformEventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);

// The common loop: every instance of every object listed for (type, number).
void Run_EventLoop(int32_t type, int32_t number);
void Run_StepEvents(int32_t subtype);
void Run_AlarmEvents();
void Run_OtherEvents();
void Run_AsyncEvent(int32_t number);
void Run_AsyncEvents();
void Run_MouseEvent(int32_t number);
void Run_JoystickEvents();
void Run_TimelineStep();
void Run_TimeSourceTick();

// Runs the parent's version of the running event (compiled code calls it
// directly).
void Event_Inherited(CInstance* self, CInstance* other);
inline void Fast_event_inherited(CInstance* self, CInstance* other) {
  Event_Inherited(self, other);
}

// Start-up: wires the instance model into the script runtime
// (Instance_InstallHooks). Call before Variable_BuiltIn_Init.
void Events_Install();
// Registers the instance, room and game builtins (the event builtins are
// the assorted group's).
void Events_RegisterBuiltins();

// Queues a method call for the next asynchronous stage; the argument is the
// real 0 when none is given.
void QueueMethodCall(const RValue* method, const RValue* argument);
// The ds_map index of the running asynchronous event, -1 outside one.
int32_t& Event_AsyncLoad();
