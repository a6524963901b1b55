// Event dispatch: PerformEvent's guards and state, the loops' order and
// creation stamps, alarms, and the order of the update pass.
#include "world/events/event_dispatch.h"

#include <algorithm>

#include "builtin_set.h"
#include "collision_env.h"
#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/errors/debug_counters.h"
#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "event_env.h"
#include "input/io_state.h"
#include "input/legacy_joysticks.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "support/unhandled_errors.h"
#include "world/events/event_stages.h"
#include "world/events/joystick_events.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/object_builtins.h"
#include "world/physics/room_physics.h"
#include "world/rooms/room.h"
#include "world/run/time_source.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::ObjectDef;

class EventDispatch : public EventTest {};

TEST_F(EventDispatch, StepVisitsObjectsInIndexOrderAndInstancesInJoiningOrder) {
  ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, EV_STEP, 0, 1);
  AddEvent(b, EV_STEP, 0, 2);
  Load({a, b});
  CInstance* b1 = room_->Add(1);
  CInstance* a1 = room_->Add(0);
  CInstance* a2 = room_->Add(0);
  Run_StepEvents(EV_STEP_NORMAL);
  EXPECT_EQ(IdsOf(EV_STEP, 0), (std::vector<int32_t>{a1->id, a2->id, b1->id}));
}

TEST_F(EventDispatch, InstanceCreatedInStepGetsCreateAtOnceAndNoStepInThatPass) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  AddEvent(a, EV_PRECREATE, 0, 2);
  AddEvent(a, EV_CREATE, 0, 3);
  Load({a});
  CInstance* first = room_->Add(0);
  int32_t madeId = -1;
  size_t logAfterCreate = 0;
  On(0, EV_STEP, 0, [&](CInstance* self) {
    if (madeId >= 0) return;
    RValue ref = Call("instance_create_depth", {RValue(1.0), RValue(2.0), RValue(0), RValue(0)}, self);
    madeId = ref.i32;
    logAfterCreate = Log().size();
  });
  Run_StepEvents(EV_STEP_NORMAL);
  ASSERT_GE(madeId, 100000);
  // Step of the first, then PreCreate and Create of the new one, before the call returned.
  ASSERT_EQ(logAfterCreate, 3u);
  EXPECT_EQ(Log()[1].type, EV_PRECREATE);
  EXPECT_EQ(Log()[2].type, EV_CREATE);
  EXPECT_EQ(Log()[2].instanceId, madeId);
  EXPECT_EQ(IdsOf(EV_STEP, 0), std::vector<int32_t>{first->id});
  EXPECT_TRUE(Instance_Find(madeId)->Has(INSTANCE_CREATED));
  Log().clear();
  Run_StepEvents(EV_STEP_NORMAL);  // the next pass visits it
  EXPECT_EQ(IdsOf(EV_STEP, 0), (std::vector<int32_t>{first->id, madeId}));
}

TEST_F(EventDispatch, PerformEventAllReachesInstancesAppendedDuringTheWalk) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_OTHER, EV_OTHER_USER0, 1);
  Load({a});
  room_->Add(0);
  room_->Add(0);
  int made = 0;
  // Made during the first event: the walk has not passed the old last
  // instance, whose successor it reads later.
  On(0, EV_OTHER, EV_OTHER_USER0, [&](CInstance*) {
    if (made++ == 0) room_->Add(0);
  });
  Perform_Event_All(EV_OTHER, EV_OTHER_USER0);
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_USER0).size(), 3u);
}

TEST_F(EventDispatch, SkipsDeletedDeactivatedAndDeferredInstances) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  for (uint32_t flag : {INSTANCE_DELETED, INSTANCE_DEACTIVATED, INSTANCE_DESTROY_DEFERRED})
    room_->Add(0)->instanceFlags |= flag;
  CInstance* live = room_->Add(0);
  Run_StepEvents(EV_STEP_NORMAL);
  EXPECT_EQ(IdsOf(EV_STEP, 0), std::vector<int32_t>{live->id});
}

TEST_F(EventDispatch, NestingBeyond32ReportsAndRestoresTheState) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_OTHER, EV_OTHER_USER0, 1);
  Load({a});
  CInstance* i = room_->Add(0);
  int depthReached = 0;
  std::string error;
  On(0, EV_OTHER, EV_OTHER_USER0, [&](CInstance* self) {
    depthReached = std::max(depthReached, Event_Current().depth);
    PerformEvent(self, self, 0, EV_OTHER, EV_OTHER_USER0);
  });
  error = ErrorOf([&] { PerformEvent(i, i, 0, EV_OTHER, EV_OTHER_USER0); });
  EXPECT_EQ(error,
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
  EXPECT_EQ(depthReached, 32);
  EXPECT_EQ(Log().size(), 32u);
  EXPECT_EQ(Event_Current().depth, 0);
  EXPECT_EQ(Event_Current().object, -1);
}

TEST_F(EventDispatch, NonInstanceTargetIsRefused) {
  Load({Obj("a")});
  KKObjectBase plain(0, VALUE_UNSET);
  EXPECT_EQ(ErrorOf([&] { PerformEvent(AsInstance(&plain), nullptr, 0, EV_STEP, 0); }),
            "Attempt to dispatch event on non-instance object");
}

TEST_F(EventDispatch, InheritedEventRunsAsTheDefiningAncestor) {
  ObjectDef grand = Obj("grand"), parent = Obj("parent", 0), child = Obj("child", 1);
  AddEvent(grand, EV_STEP, 0, 1);
  AddEvent(child, EV_STEP, 0, 2);
  Load({grand, parent, child});
  CInstance* i = room_->Add(2);
  On(2, EV_STEP, 0, [&](CInstance* self) { Event_Inherited(self, self); });
  Run_StepEvents(EV_STEP_NORMAL);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].object, 2);
  EXPECT_EQ(Log()[1].object, 0);  // the grandparent defines the inherited event
  EXPECT_EQ(Log()[1].instanceId, i->id);
  // An object without a parent: nothing more runs.
  Log().clear();
  On(2, EV_STEP, 0, nullptr);
  On(0, EV_STEP, 0, [&](CInstance* self) { Event_Inherited(self, self); });
  PerformEvent(i, i, 0, EV_STEP, 0);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(EventDispatch, PendingRoomChangeLetsOnlyPersistentLifecycleEventsRun) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  AddEvent(a, EV_OTHER, EV_OTHER_USER0, 2);
  AddEvent(a, EV_CLEANUP, 0, 3);
  Load({a});
  CInstance* plain = room_->Add(0);
  CInstance* kept = room_->Add(0);
  kept->instanceFlags |= INSTANCE_PERSISTENT;
  Runner_Globals().Run_PendingRoom = 1;
  for (CInstance* i : {plain, kept}) {
    Perform_Event(i, i, EV_STEP, 0);
    Perform_Event(i, i, EV_OTHER, EV_OTHER_USER0);
    Perform_Event(i, i, EV_CLEANUP, 0);
  }
  EXPECT_TRUE(IdsOf(EV_STEP, 0).empty());
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_USER0), std::vector<int32_t>{kept->id});
  EXPECT_EQ(IdsOf(EV_CLEANUP, 0), (std::vector<int32_t>{plain->id, kept->id}));
  Log().clear();
  room_->settings.persistent = true;  // in a persistent room every instance counts as kept
  Perform_Event(plain, plain, EV_OTHER, EV_OTHER_USER0);
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_USER0), std::vector<int32_t>{plain->id});
  Log().clear();
  Perform_Event_All(EV_OTHER, EV_OTHER_USER0);  // nothing at all while a change is pending
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventDispatch, CleanUpWaitsOnlyWhileASuppressedErrorIsPending) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_CLEANUP, 0, 3);
  Load({a});
  CInstance* i = room_->Add(0);
  ErrorState& state = Error_State();
  const struct {
    bool shown, occurred, runs;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, false}};
  for (const auto& c : cases) {
    state.shown = c.shown;
    state.occurred = c.occurred;
    Log().clear();
    Perform_Event(i, i, EV_CLEANUP, 0);
    EXPECT_EQ(IdsOf(EV_CLEANUP, 0).size(), c.runs ? 1u : 0u) << c.shown << c.occurred;
  }
  state.shown = state.occurred = false;
}

TEST_F(EventDispatch, UncaughtErrorInPerformEventGoesToTheHandler) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  CInstance* i = room_->Add(0);
  On(0, EV_STEP, 0, [](CInstance*) { Error_Report("boom"); });
  UnhandledErrors handled;
  Perform_Event(i, i, EV_STEP, 0);
  EXPECT_EQ(handled.Count(), 1);
  EXPECT_EQ(Event_Current().depth, 0);
}

// The step walk fetches the run options and the error state once; each
// event must still see their current values.
TEST_F(EventDispatch, StepWalkClearsTheErrorFlagAndHonoursRunOptionsAtEveryEvent) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  room_->Add(0);
  room_->Add(0);
  room_->Add(0);
  std::vector<bool> flagOnEntry;
  On(0, EV_STEP, 0, [&](CInstance*) {
    flagOnEntry.push_back(Error_State().occurred);
    Error_State().occurred = true;
    if (flagOnEntry.size() == 2) Code_OldExec() = true;
  });
  Run_StepEvents(EV_STEP_NORMAL);
  Code_OldExec() = false;
  EXPECT_EQ(flagOnEntry, (std::vector<bool>{false, false}));
  Error_State().occurred = false;
}

// The step walk sets the state once for its run rather than saving it per
// instance: each event must still see its own state, an error handler and
// the code after the walk the state the walk began in, and a walk begun at
// the depth limit must refuse every instance.
TEST_F(EventDispatch, StepWalkGivesEveryEventItsStateAndRestoresTheOuterOne) {
  ObjectDef parent = Obj("parent"), child = Obj("child", 0);
  AddEvent(parent, EV_STEP, 0, 1);
  Load({parent, child});
  for (int k = 0; k < 3; ++k) room_->Add(1);
  static std::vector<CurrentEventState> seen, handlerSaw;
  seen.clear();
  handlerSaw.clear();
  On(0, EV_STEP, 0, [](CInstance*) {
    seen.push_back(Event_Current());
    if (seen.size() == 2) Error_Report("boom");
  });
  UnhandledErrors handled([](const RValue&) { handlerSaw.push_back(Event_Current()); });
  const CurrentEventState outer{EV_OTHER, 7, 5, 3};
  Event_Current() = outer;
  Run_StepEvents(EV_STEP_NORMAL);
  auto same = [](const CurrentEventState& a, const CurrentEventState& b) {
    return a.type == b.type && a.number == b.number && a.object == b.object && a.depth == b.depth;
  };
  ASSERT_EQ(seen.size(), 3u);
  for (const CurrentEventState& s : seen)
    EXPECT_TRUE(same(s, {EV_STEP, 0, 0, 4}));  // inherited: the parent runs
  ASSERT_EQ(handlerSaw.size(), 1u);
  EXPECT_TRUE(same(handlerSaw[0], outer));
  EXPECT_TRUE(same(Event_Current(), outer));

  seen.clear();
  handlerSaw.clear();
  Event_Current() = {EV_OTHER, 7, 5, kEventDepthLimit};
  Run_StepEvents(EV_STEP_NORMAL);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(handlerSaw.size(), 3u);
  EXPECT_EQ(Event_Current().depth, kEventDepthLimit);
  Event_Current() = {};
}

// The walk calls a compiled event itself and leaves every other road to
// Code_ExecuteWith; either way the error flag is cleared exactly when an
// event's code is run, and nothing runs under the old-exec option.
TEST_F(EventDispatch, StepWalkTreatsEveryKindOfEventCodeAsPerformEventDoes) {
  enum CodeKind { kNoCode, kNoFunction, kCompiled };
  struct Case {
    CodeKind code;
    bool oldExec;
    bool flagAfter;
    size_t runs;
  };
  const Case cases[] = {
      {kNoCode, false, true, 0},
      {kNoFunction, false, false, 0},
      {kCompiled, false, false, 1},
      {kCompiled, true, true, 0},
  };
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  room_->Add(0);
  CEvent* event = Object_Get(0)->GetEvent(EV_STEP, 0);
  CCode* compiled = event->code;
  CCode bare(-1, 0);
  bare.entry = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    event->code = c.code == kNoCode ? nullptr : c.code == kNoFunction ? &bare : compiled;
    Code_OldExec() = c.oldExec;
    Error_State().occurred = true;
    Log().clear();
    Run_StepEvents(EV_STEP_NORMAL);
    EXPECT_EQ(Error_State().occurred, c.flagAfter);
    EXPECT_EQ(Log().size(), c.runs);
  }
  event->code = compiled;
  Code_OldExec() = false;
  Error_State().occurred = false;
}

// The walk runs a list of compiled events on a short road of its own; what
// an event changes for the instances after it (a room change, the old-exec
// option, the next instance's object) must still reach them as it reaches
// PerformEvent.
TEST_F(EventDispatch, StepWalkSeesWhatAnEventChangesForTheInstancesAfterIt) {
  enum Change { kNothing, kRoomChange, kOldExec, kNextInstancesObject };
  struct Case {
    Change change;
    std::vector<int32_t> objectsRun;  // the object whose event ran, per run
  };
  const Case cases[] = {
      {kNothing, {0, 0, 0}},
      {kRoomChange, {0}},
      {kOldExec, {0}},
      {kNextInstancesObject, {0, 1, 0}},
  };
  ObjectDef a = Obj("a"), b = Obj("b");
  AddEvent(a, EV_STEP, 0, 1);
  AddEvent(b, EV_STEP, 0, 2);
  Load({a, b});
  CInstance* first = room_->Add(0);
  CInstance* second = room_->Add(0);
  CInstance* third = room_->Add(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    On(0, EV_STEP, 0, [&](CInstance* self) {
      if (self != first) return;
      if (c.change == kRoomChange) Runner_Globals().Run_PendingRoom = 1;
      if (c.change == kOldExec) Code_OldExec() = true;
      if (c.change == kNextInstancesObject) second->object_index = 1;  // as instance_change leaves it
    });
    Log().clear();
    Run_StepEvents(EV_STEP_NORMAL);
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
    Code_OldExec() = false;
    second->object_index = 0;
    std::vector<int32_t> objectsRun;
    for (const EventRun& run : Log()) objectsRun.push_back(run.object);
    EXPECT_EQ(objectsRun, c.objectsRun);
    if (c.change == kNothing) {
      EXPECT_EQ(IdsOf(EV_STEP, 0), (std::vector<int32_t>{first->id, second->id, third->id}));
    }
    EXPECT_EQ(Event_Current().depth, 0);
  }
}

// Every compiled event of a walk is a profiler section while the profiler
// runs, as every event run through PerformEvent is.
TEST_F(EventDispatch, StepWalkTimesEveryEventWhileTheProfilerRuns) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, 0, 1);
  Load({a});
  for (int k = 0; k < 3; ++k) room_->Add(0);
  static std::vector<int32_t> pushed;
  static int popped;
  VMDebugHooks saved = VM_DebugHooks();
  VM_DebugHooks().profilerPush = [](int32_t kind, int32_t id) { pushed.push_back(kind == 1 ? id : -1); };
  VM_DebugHooks().profilerPop = [] { ++popped; };
  const int32_t code = Object_Get(0)->GetEvent(EV_STEP, 0)->code->index;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    pushed.clear();
    popped = 0;
    Profiler_Enabled() = on;
    Run_StepEvents(EV_STEP_NORMAL);
    Profiler_Enabled() = false;
    EXPECT_EQ(pushed, on ? std::vector<int32_t>(3, code) : std::vector<int32_t>{});
    EXPECT_EQ(popped, on ? 3 : 0);
  }
  VM_DebugHooks() = saved;
  EXPECT_EQ(Log().size(), 6u);
}

struct AlarmCase {
  int32_t start;
  int32_t fireAtPass;  // 0: never within three passes
  int32_t after;       // the alarm after three passes
};

TEST_F(EventDispatch, AlarmsCountDownOnlyWithTheirEvent) {
  const AlarmCase cases[] = {{1, 1, -1}, {0, 0, -1}, {-1, 0, -1}, {3, 3, 0}, {5, 0, 2}};
  ObjectDef with = Obj("with"), without = Obj("without");
  AddEvent(with, EV_ALARM, 0, 1);
  Load({with, without});
  for (const AlarmCase& c : cases) {
    Log().clear();
    CInstance* i = room_->Add(0);
    CInstance* other = room_->Add(1);
    i->SetAlarm(0, c.start);
    other->SetAlarm(0, c.start);
    int32_t firedAt = 0;
    for (int32_t pass = 1; pass <= 3; ++pass) {
      Run_AlarmEvents();
      for (const EventRun& r : Log())
        if (r.instanceId == i->id && firedAt == 0) firedAt = pass;
    }
    EXPECT_EQ(firedAt, c.fireAtPass) << "start " << c.start;
    EXPECT_EQ(i->GetAlarm(0), c.after) << "start " << c.start;
    EXPECT_EQ(other->GetAlarm(0), c.start) << "an object without the event never counts down";
    i->instanceFlags |= INSTANCE_DELETED;
    other->instanceFlags |= INSTANCE_DELETED;
  }
}

TEST_F(EventDispatch, AlarmSetAgainInItsEventCountsFromTheNextPass) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_ALARM, 0, 1);
  Load({a});
  CInstance* i = room_->Add(0);
  i->SetAlarm(0, 1);
  On(0, EV_ALARM, 0, [](CInstance* self) {
    if (self->GetAlarm(0) == 0) self->SetAlarm(0, 2);
  });
  Run_AlarmEvents();
  EXPECT_EQ(i->GetAlarm(0), 2);
  Run_AlarmEvents();
  Run_AlarmEvents();
  EXPECT_EQ(IdsOf(EV_ALARM, 0).size(), 2u);
}

// The stage order, seen through the stages' own events (the keyboard's "no
// key", the mouse wheel's; the motion stage's through a moving instance, the
// collision stage's through a collision event, the time sources' through a
// source's callback) and the hooks of the stages other subsystems own.
std::vector<std::string>* g_order = nullptr;
CInstance* g_mover = nullptr;

void Seen(const char* stage) {
  if (g_mover && g_mover->x != 0 && std::find(g_order->begin(), g_order->end(), "motion") == g_order->end())
    g_order->push_back("motion");
  g_order->push_back(stage);
}

RValue& TimeSourceFired(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Seen("time sources");
  return result;
}

class UpdatePass : public EventDispatch {
 protected:
  void SetUp() override {
    EventDispatch::SetUp();
    static BuiltinSet builtins{TimeSource_RegisterBuiltins};
    builtins.Ensure();
    CollisionTest_UsePointMasks();
  }
  void TearDown() override {
    TimeSource_Clear();
    g_order = nullptr;
    g_mover = nullptr;
    EventDispatch::TearDown();
    CollisionTest_ReleasePointMasks();
  }
  // Objects "a" with the step, alarm and collision (with "a") events, and
  // "mover" (also the keyboard's "no key" and the wheel-up mouse events);
  // every instance a point. The mover moves one pixel a step.
  void LoadStageObjects() {
    ObjectDef a = Obj("a"), mover = Obj("mover");
    AddEvent(a, EV_STEP, EV_STEP_BEGIN, 1);
    AddEvent(a, EV_STEP, EV_STEP_NORMAL, 2);
    AddEvent(a, EV_STEP, EV_STEP_END, 3);
    AddEvent(a, EV_ALARM, 0, 4);
    AddEvent(a, EV_COLLISION, 0, 5);
    AddEvent(a, EV_KEYBOARD, 0, 6);
    AddEvent(a, EV_MOUSE, 60, 7);
    a.mask = mover.mask = kPointMask;
    Load({a, mover});
    g_mover = room_->Add(1);
    g_mover->SetHSpeed(1);
  }
  // A source under the game root whose callback says it ran, every frame.
  void StartTimeSource() {
    RValue callback, args;
    Method_CreateValue(&callback, TimeSourceFired, nullptr);
    RValue_NewArray(&args, 0);
    const RValue source = Call("time_source_create", {RValue(kTimeSourceGameRoot), RValue(1.0),
                                                      RValue(TS_UNITS_FRAMES), callback, args, RValue(10.0)});
    Call("time_source_start", {source});
  }
};

TEST_F(UpdatePass, RunsStagesInOrderAndStopsOnRoomChange) {
  LoadStageObjects();
  CInstance* i = room_->Add(0, 50, 50);
  room_->Add(0, 50, 50);  // the same pixel: the two collide
  i->SetAlarm(0, 1);
  IO_Clear();
  IO_Update(nullptr);  // the first update seeds the pending side from the frame's
  IO_OnWheelUp();
  IO_Update(nullptr);
  std::vector<std::string> order;
  g_order = &order;
  StartTimeSource();
  On(0, EV_KEYBOARD, 0, [i](CInstance* self) {
    if (self == i) Seen("keyboard");
  });
  On(0, EV_MOUSE, 60, [i](CInstance* self) {
    if (self == i) Seen("mouse");
  });
  // The asynchronous stage delivers a finished request.
  auto* request = new HTTP_REQ_CONTEXT;
  request->state = 7;
  request->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t*) {
    Seen("async");
    return 0;
  };
  Async_AddRequest(request);
  for (int32_t n : {EV_STEP_BEGIN, EV_STEP_NORMAL, EV_STEP_END})
    On(0, EV_STEP, n, [n, i](CInstance* self) {
      if (self == i) Seen(("step" + std::to_string(n)).c_str());
    });
  On(0, EV_ALARM, 0, [](CInstance*) { Seen("alarm"); });
  On(0, EV_COLLISION, 0, [i](CInstance* self) {
    if (self == i) Seen("collision");
  });
  Run_UpdatePass();
  EXPECT_EQ(order, (std::vector<std::string>{"step1", "time sources", "alarm", "keyboard", "mouse", "step0",
                                             "motion", "async", "collision", "step2"}));
  order.clear();
  g_mover = nullptr;
  On(0, EV_STEP, EV_STEP_NORMAL, [](CInstance*) { Runner_Globals().Run_PendingRoom = 2; });
  Run_UpdatePass();
  EXPECT_EQ(order, (std::vector<std::string>{"step1", "time sources", "keyboard", "mouse"}));
  IO_Clear();
}

// The room's world steps in the motion stage (a dynamic body falls and
// takes its instance along); motion and collision do not run.
TEST_F(UpdatePass, PhysicsWorldReplacesMotionAndCollision) {
  LoadStageObjects();
  CInstance* i = room_->Add(0, 100, 100);
  room_->Add(0, 100, 100);  // the same pixel: without the world the two collide
  room_->room->physicsWorld = new CPhysicsWorld(0.1f);
  CPhysicsFixture* box = CPhysicsFixture::Create();
  box->SetBox(0.5f, 0.5f);
  box->kit.density = 1;
  ASSERT_GE(RoomPhysics_Bind(room_->room->physicsWorld, box, i, 0, 0, false), 0);
  CPhysicsFixture::Delete(box->id);
  std::vector<std::string> order;
  g_order = &order;
  On(0, EV_COLLISION, 0, [](CInstance*) { g_order->push_back("collision"); });
  room_->settings.speed = 60;
  const int32_t version = Object_GameData().headerVersion;
  Object_GameData().headerVersion = 1;  // the frame speed is the room speed
  Run_UpdatePass();
  Object_GameData().headerVersion = version;
  EXPECT_EQ(order, std::vector<std::string>{});
  EXPECT_EQ(g_mover->x, 0);  // no motion stage
  EXPECT_GT(i->y, 100);
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = nullptr;
  EXPECT_EQ(i->physicsObject, nullptr);
}

TEST_F(EventDispatch, DestroyedInstancesAreFreedAfterTheirStage) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_STEP, EV_STEP_BEGIN, 1);
  Load({a});
  CInstance* i = room_->Add(0);
  int32_t id = i->id;
  On(0, EV_STEP, EV_STEP_BEGIN, [](CInstance* self) { Instance_Destroy(self, self, -1, true, false); });
  Run_UpdatePass();
  EXPECT_EQ(Instance_Find(id), nullptr);
  EXPECT_TRUE(room_->Active().empty());
}

}  // namespace

namespace {

using datafile::ObjectDef;

// A timeline of the table with moments at times 0, 2 and 5; each moment's
// code logs its moment and the event context it ran in.
std::vector<std::pair<int32_t, float>>* g_ran = nullptr;

RValue& LogMoment(CInstance*, CInstance*, RValue& result, int, RValue**) {
  EXPECT_EQ(Event_Current().type, EV_TIMELINE_MOMENT);
  EXPECT_EQ(Event_Current().object, 0);
  const float time = static_cast<float>(Event_Current().number);
  const int32_t moment = time == 0 ? 0 : time == 2 ? 1 : 2;
  g_ran->push_back({moment, time});
  return result;
}

class TimelineStage : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    TimeLine_Init();
    ASSERT_EQ(TimeLine_Add(), 0);
    static const CompiledScriptEntry entry{"test_moment", LogMoment, nullptr};
    for (int32_t time : {0, 2, 5}) {
      auto event = std::make_unique<CEvent>();
      event->code = new CCode(-1, 0);
      event->code->entry = &entry;
      TimeLine_Find(0)->AppendMoment(time, std::move(event));
    }
    Load({Obj("a")});
  }
  void TearDown() override {
    TimeLine_FreeAll();
    EventTest::TearDown();
  }
};

TEST_F(TimelineStage, RunsTheMomentsPassedForwardBackwardAndWhenMovedByScript) {
  std::vector<std::pair<int32_t, float>> ran;
  g_ran = &ran;
  CInstance* i = room_->Add(0);
  i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
  PathTimelineRecord* t = i->PathTimeline();
  t->timeline_index = 0;
  t->timeline_speed = 3;
  Run_TimelineStep();  // [0, 3): moments 0 and 2
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, float>>{{0, 0}, {1, 2}}));
  EXPECT_EQ(t->timeline_position, 3);
  ran.clear();
  t->timeline_speed = -2;
  t->timeline_position = 5;
  Run_TimelineStep();  // (3, 5]: moment 5 only
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, float>>{{2, 5}}));
  ran.clear();
  t->timeline_speed = 0;
  t->timelinePrevious = 0;
  t->timeline_position = 4;  // a script jumped forward: what it skipped runs
  Run_TimelineStep();
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, float>>{{0, 0}, {1, 2}}));
  // Looping forward past the last moment starts again at 0.
  ran.clear();
  i->instanceFlags |= INSTANCE_TIMELINE_LOOP;
  t->timeline_speed = 2;
  t->timeline_position = 5;
  Run_TimelineStep();
  EXPECT_EQ(t->timeline_position, 0);
  EXPECT_EQ(Event_Current().type, 0);
  g_ran = nullptr;
}

TEST_F(TimelineStage, JoystickStageFindsNoDeviceHeadless) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_MOUSE, 16, 1);
  AddEvent(a, EV_MOUSE, 21, 1);
  Load({a});
  room_->Add(0);
  Joystick_ResetDecision();  // the game has joystick events: the stage probes
  Run_JoystickEvents();
  Joystick_CheckPresence();
  Run_JoystickEvents();
  EXPECT_TRUE(Log().empty());
  Joystick_ResetDecision();
}

}  // namespace

namespace {

using datafile::ObjectDef;

class EventListRebuild : public EventTest {};

// A parent change inside an event rebuilds the per-event lists; the walk
// reads them again and never touches the freed ones.
TEST_F(EventListRebuild, ParentChangeDuringStepKeepsTheWalkSound) {
  // Five objects with Step fill the list's first block; a sixth that gains
  // Step from a new parent makes the rebuilt list move.
  std::vector<std::optional<ObjectDef>> defs;
  for (int k = 0; k < 5; ++k) {
    std::string name = "o";  // appended: GCC 12 misreads "o" + string&& under -O2 (-Wrestrict)
    name += std::to_string(k);
    ObjectDef o = Obj(name);
    AddEvent(o, EV_STEP, 0, 1);
    defs.push_back(o);
  }
  defs.push_back(Obj("late"));
  Load(defs);
  for (int32_t k = 0; k < 5; ++k) room_->Add(k);
  CInstance* late = room_->Add(5);
  On(0, EV_STEP, 0, [](CInstance*) { Object_SetParent(5, 4); });
  Run_StepEvents(EV_STEP_NORMAL);
  auto ids = IdsOf(EV_STEP, 0);
  ASSERT_EQ(ids.size(), 6u);  // the new child is listed by the time the walk reaches it
  EXPECT_EQ(ids.back(), late->id);
}

// The walk looks the event up once per object and keeps it while the
// object's event map stands unchanged; a parent change that swaps one
// inherited event for another, leaving the map's size and storage as they
// were, must still be seen by the instances the walk has not reached.
TEST_F(EventListRebuild, ParentChangeDuringStepRunsTheNewParentsEventForTheRest) {
  ObjectDef oldParent = Obj("old_parent"), newParent = Obj("new_parent"), child = Obj("child", 0);
  AddEvent(oldParent, EV_STEP, 0, 1);
  AddEvent(newParent, EV_STEP, 0, 2);
  Load({oldParent, newParent, child});
  CInstance* first = room_->Add(2);
  CInstance* second = room_->Add(2);
  On(0, EV_STEP, 0, [](CInstance*) { Object_SetParent(2, 1); });
  Run_StepEvents(EV_STEP_NORMAL);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].instanceId, first->id);
  EXPECT_EQ(Log()[0].object, 0);
  EXPECT_EQ(Log()[1].instanceId, second->id);
  EXPECT_EQ(Log()[1].object, 1);  // as PerformEvent would run it
}

}  // namespace
