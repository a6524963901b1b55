#include "event_env.h"

#include <map>
#include <tuple>

#include "builtin_set.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "world/activation.h"
#include "world/events/event_stages.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/motion/path_builtins.h"
#include "world/object_lists.h"
#include "world/variables/global_variables.h"

namespace {

using Key = std::tuple<int32_t, int32_t, int32_t>;  // defining object, type, number
std::map<Key, std::function<void(CInstance*)>>& Bodies() {
  static std::map<Key, std::function<void(CInstance*)>> bodies;
  return bodies;
}

// Every test event: logs the current-event state, then runs the body the
// test gave for the defining object's event.
RValue& LoggingEvent(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  const CurrentEventState& now = Event_Current();
  EventTest::Log().push_back({self->id, now.type, now.number, now.object});
  auto it = Bodies().find({now.object, now.type, now.number});
  if (it != Bodies().end()) it->second(self);
  return result;
}

}  // namespace

std::vector<EventRun>& EventTest::Log() {
  static std::vector<EventRun> log;
  return log;
}

void EventTest::SetUp() {
  InstanceTest::SetUp();
  // The path assets' builtins belong to the resource table; the tests of
  // following paths use them with the game group's.
  static BuiltinSet builtins{[] {
    Events_RegisterBuiltins();
    PathBuiltins_Register();
  }};
  builtins.Ensure();
  room_ = std::make_unique<TestRoom>();
  Events_Install();
  Event_Current() = CurrentEventState{};
  Log().clear();
  Bodies().clear();
  g_InstancesToFree = 0;
  Activation_ClearPending();
  Instance_MarkSnapshotsStale();
}

void EventTest::TearDown() {
  room_.reset();
  Activation_ClearPending();
  Bodies().clear();
  InstanceTest::TearDown();
}

void EventTest::Load(const std::vector<std::optional<datafile::ObjectDef>>& objects) {
  ASSERT_TRUE(LoadObjects(objects));
  Object_ForEach([](CObjectTQ* o) {
    if (!o->events) return;
    o->events->ForEach([](EventMap::Element& e) {
      static const CompiledScriptEntry entry{"test_event", LoggingEvent, nullptr};
      if (!e.value->code) e.value->code = new CCode(-1, 0);
      e.value->code->entry = &entry;
    });
  });
  Object_BuildEventLists();
}

void EventTest::On(int32_t object, int32_t type, int32_t number, std::function<void(CInstance*)> body) {
  Bodies()[{object, type, number}] = std::move(body);
}

std::vector<int32_t> EventTest::IdsOf(int32_t type, int32_t number) const {
  std::vector<int32_t> ids;
  for (const EventRun& r : Log())
    if (r.type == type && r.number == number) ids.push_back(r.instanceId);
  return ids;
}

RValue EventTest::Call(const char* name, std::initializer_list<RValue> args, CInstance* self) {
  return CallBuiltin(name, args, self, self);
}
