// PerformEvent and its wrappers: the one road by which an event runs on an
// instance.
#include "world/events/event_dispatch.h"

#include "core/code/code.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "world/events/event_stages.h"
#include "world/events/event_walk.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/sequence_link.h"
#include "world/variables/global_variables.h"

namespace {

CurrentEventState g_current;
int64_t g_passCounter = 0;

// Clean-up runs unless a suppressed error has just occurred (an error shown
// earlier and ignored does not stop it for the rest of the game); while a
// room change is pending only create, destroy, alarm, other and pre-create
// run, and only for a persistent instance or in a persistent room.
constexpr uint32_t kPendingChangeTypes = 0x4087;

bool BlockedByRoomChange(CInstance* self, int32_t type) {
  if (type == EV_CLEANUP) return Error_State().occurred;
  if (Runner_Globals().Run_PendingRoom == ROOM_PENDING_NONE) return false;
  if (type < 0 || type > 14 || ((kPendingChangeTypes >> type) & 1) == 0) return true;
  if (self->Has(INSTANCE_PERSISTENT)) return false;
  RoomSettings* settings = Room_Settings(Run_Room());
  return !(settings && settings->persistent);
}

// Saves the current event, and the depth, and restores them on every exit.
class EventScope {
 public:
  EventScope() : saved_(g_current) {}
  ~EventScope() { g_current = saved_; }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  CurrentEventState saved_;
};

// The engine-wide records every event run reads; a walk fetches them once.
struct RunRecords {
  bool& errorOccurred;
};

RunRecords CurrentRunRecords() {
  return {Error_State().occurred};
}

void RunResolved(const RunRecords& records, CInstance* self, CInstance* other, const CEvent* event,
                 int32_t objectIndex, int32_t type, int32_t number) {
  EventScope scope;
  if (++g_current.depth > kEventDepthLimit) {
    Error_Report(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    return;
  }
  g_current.object = event->owner >= 0 ? event->owner : objectIndex;
  g_current.type = type;
  g_current.number = number;
  event->ExecuteWith(records.errorOccurred, self, other);
}

void RunEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  CObjectTQ* object = Object_Get(objectIndex);
  if (!object) return;
  CEvent* event = object->GetEvent(type, number);
  if (!event) return;
  RunResolved(CurrentRunRecords(), self, other, event, objectIndex, type, number);
}

}  // namespace

CurrentEventState& Event_Current() {
  return g_current;
}

int64_t& Event_PassCounter() {
  return g_passCounter;
}

int64_t Event_BeginPass() {
  return g_passCounter++;
}

bool Event_Skip(const CInstance* instance) {
  return instance->OutOfPlay();
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  if (!self || AsObject(self)->objectKind != OBJECT_KIND_INSTANCE) {
    Error_Report("Attempt to dispatch event on non-instance object");
    return;  // errors are suppressed: a non-instance has no event to run
  }
  if (!Run_Room()) return;
  if (BlockedByRoomChange(self, type)) return;
  RunEvent(self, other, objectIndex, type, number);
}

void PerformEventDirect(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                        int32_t number) {
  if (!Run_Room()) return;
  RunEvent(self, other, objectIndex, type, number);
}

void Dispatch_HandleUnhandled(const KKTQLException& error) {
  UnhandledException_Handle(&error.value);
}

void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (!self) return;
  try {
    PerformEvent(self, other, self->object_index, type, number);
  } catch (const KKTQLException& error) {
    Dispatch_HandleUnhandled(error);
  }
}

// Reads each successor first, so an instance destroyed by the event (only
// flagged until the stage ends) never breaks the walk. No creation-stamp
// test: an instance appended before the walk ends is reached too.
void Perform_Event_All(int32_t type, int32_t number) {
  CRoom* room = Run_Room();
  if (!room || Runner_Globals().Run_PendingRoom != ROOM_PENDING_NONE) return;
  for (CInstance* i = Room_FirstActive(room); i;) {
    CInstance* next = i->roomNext;
    if (!Event_Skip(i)) PerformEvent(i, i, i->object_index, type, number);
    i = next;
  }
}

namespace {

// What running one object's event takes, worked out once per walk of its
// instances and again whenever any event map changed or the state around
// the walk was read anew. Records of an object that has instances are never
// freed (the object cannot be deleted), so the kept event stays valid while
// no map has changed; an event's code and a code object's entry are fixed
// once they are made.
struct PreparedEvent {
  uint64_t changes = 0;
  const CObjectTQ* object = nullptr;
  CEvent* event = nullptr;
  TQL_CompiledFunction function = nullptr;  // null: byte code, or no code
  bool tooDeep = false;
  CurrentEventState inner;  // the state the event runs in

  bool Stale(const CObjectTQ* o) const { return o != object || changes != EventMap_Changes(); }

  void Prepare(const CObjectTQ* o, int32_t type, int32_t number, const CurrentEventState& outer) {
    object = o;
    changes = EventMap_Changes();
    event = o->events ? o->GetEvent(type, number) : nullptr;
    function = event && event->code ? event->code->Function() : nullptr;
    tooDeep = outer.depth >= kEventDepthLimit;
    inner = {type, number, event && event->owner >= 0 ? event->owner : o->index, outer.depth + 1};
  }
};

// Perform_Event for every instance met in its own object's list, with the
// lookups done once per object and the guards of PerformEvent that cannot
// change within a pass (an instance target, a running room) known.
//
// Invariant: between two events the current event state is `outer`, the
// state the walk found (read anew after anything that may change it: an
// instance dispatched the long way, the unhandled-error handler), so
// writing `outer` back after an event is what saving and restoring it
// around the event would do. On an exception that leaves the walk the
// destructor writes it back as well.
class ListedWalk {
 public:
  ListedWalk(int32_t type, int32_t number)
      : records_(CurrentRunRecords()),
        pendingRoom_(Runner_Globals().Run_PendingRoom),
        profiling_(Profiler_Enabled()),
        type_(type),
        number_(number),
        outer_(g_current) {}
  ~ListedWalk() { g_current = outer_; }
  ListedWalk(const ListedWalk&) = delete;
  ListedWalk& operator=(const ListedWalk&) = delete;

  // A member walk keeps the walk's own fields at hand for every instance.
  // Every instance is dispatched by the same rules; the common one (its own
  // object's compiled event, nothing about the walk changed since the last
  // instance) takes the short road of RunDirect, everything else the full
  // one.
  void RunList(CObjectTQ* object, int64_t pass) {
    for (Node* node = object->instances.first; node;) {
      node = RunDirect(object, node, pass);
      if (!node) return;
      Node* next = node->next;
      if (Event_Visitable(node->item, pass)) Run(object, node->item);
      node = next;
    }
  }

 private:
  using Node = SLinkedList<CInstance>::Node;

  // Runs instances from `node` on, as long as each takes the short road,
  // and returns the first node it did not run (null at the list's end).
  // What the road needs is held in locals, so that the loop keeps it in
  // registers over the opaque calls. A room change, an event map edit and
  // the old-exec option can come from any event, so they are read again for
  // every instance; the profiler is switched on only as a frame begins,
  // never within an event, so it is read as the run begins.
  Node* RunDirect(const CObjectTQ* object, Node* node, int64_t pass) {
    if (!prepared_.function || prepared_.Stale(object) || prepared_.tooDeep || profiling_) return node;
    const TQL_CompiledFunction function = prepared_.function;
    const uint64_t changes = prepared_.changes;
    const int32_t index = object->index;
    const int32_t& pendingRoom = pendingRoom_;
    bool& errorOccurred = records_.errorOccurred;
    while (node) {
      Node* next = node->next;
      CInstance* i = node->item;
      if (Event_Visitable(i, pass)) {
        // One test of all the guards: each term is zero while the short
        // road holds.
        const uint64_t blocked = static_cast<uint32_t>(i->object_index ^ index) |
                                 static_cast<uint32_t>(pendingRoom ^ ROOM_PENDING_NONE) |
                                 (EventMap_Changes() ^ changes) | static_cast<uint64_t>(Code_OldExec());
        if (blocked) break;
        // No code runs between two events of the run, so the outer state
        // is written back once, when the run ends.
        if (!CallCompiled(function, errorOccurred, i)) return next;  // the full road for the next one
      }
      node = next;
    }
    g_current = outer_;
    return node;
  }

  // The compiled event called as Code_ExecuteWith calls it, the profiler
  // being off: the error flag cleared, a result of its own; the event's
  // state stays current after it. False when an error left the event: the
  // handler has run and the walk's state was read anew.
  bool CallCompiled(TQL_CompiledFunction function, bool& errorOccurred, CInstance* i) {
    g_current = prepared_.inner;
    errorOccurred = false;
    try {
      RValue result;
      function(i, i, result, 0, nullptr);
    } catch (const KKTQLException& error) {
      g_current = outer_;
      Dispatch_HandleUnhandled(error);
      ReadOuter();
      return false;
    }
    return true;
  }

  // Byte code, an event without code, the old-exec option and the profiler
  // take Code_ExecuteWith's road.
  void Run(CObjectTQ* object, CInstance* i) {
    if (i->object_index != object->index || pendingRoom_ != ROOM_PENDING_NONE) return RunTheLongWay(i);
    if (prepared_.Stale(object)) prepared_.Prepare(object, type_, number_, outer_);
    if (!prepared_.event) return;
    if (prepared_.tooDeep) return RunGuarded(object, i, prepared_.event);
    if (prepared_.function && !Code_OldExec() && !profiling_) {
      if (CallCompiled(prepared_.function, records_.errorOccurred, i)) g_current = outer_;
      return;
    }
    g_current = prepared_.inner;
    try {
      prepared_.event->ExecuteWith(records_.errorOccurred, i, i);
    } catch (const KKTQLException& error) {
      g_current = outer_;
      Dispatch_HandleUnhandled(error);
      ReadOuter();
      return;
    }
    g_current = outer_;
  }

  void ReadOuter() {
    outer_ = g_current;
    prepared_.object = nullptr;
  }

  void RunTheLongWay(CInstance* i) {
    Perform_Event(i, i, type_, number_);
    ReadOuter();
  }

  // The depth check and its report, as PerformEvent makes them.
  void RunGuarded(CObjectTQ* object, CInstance* i, CEvent* event) {
    try {
      RunResolved(records_, i, i, event, object->index, type_, number_);
    } catch (const KKTQLException& error) {
      Dispatch_HandleUnhandled(error);
    }
    ReadOuter();
  }

  PreparedEvent prepared_;
  const RunRecords records_;
  const int32_t& pendingRoom_;
  const bool& profiling_;
  const int32_t type_;
  const int32_t number_;
  CurrentEventState outer_;
};

}  // namespace

void Run_EventLoop(int32_t type, int32_t number) {
  int64_t pass = Event_BeginPass();
  if (!Run_Room()) return;
  ListedWalk walk(type, number);
  // The per-event list is read again for every object, as in
  // ForEachListedInstance.
  for (int32_t k = 0; k < Object_EventList(type, number).count; ++k) {
    CObjectTQ* object = Object_Get(Object_EventList(type, number).items[k]);
    if (object) walk.RunList(object, pass);
  }
}

void Run_StepEvents(int32_t subtype) {
  Run_EventLoop(EV_STEP, subtype);
}

void Run_MouseEvent(int32_t number) {
  Run_EventLoop(EV_MOUSE, number);
}

void Run_AsyncEvent(int32_t number) {
  if (number < 60 || number > 80 || number == 65 || (number >= 76 && number <= 79)) return;
  if (auto sequences = Sequence_Link().async) sequences(number);
  int64_t pass = Event_BeginPass();
  ForEachListedInstance(EV_OTHER, number, pass, [&](CObjectTQ*, CInstance* i) {
    PerformEventDirect(i, i, i->object_index, EV_OTHER, number);
  });
}
