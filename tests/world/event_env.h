#pragma once
// Test set-up for event dispatch: objects whose events run C++ functions
// that log what they saw, a stand-in room, and builtin calls as scripts make
// them.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/code/script_interface.h"
#include "instance_env.h"
#include "support/test_room.h"
#include "world/events/event_dispatch.h"

// What one event run saw.
struct EventRun {
  int32_t instanceId;
  int32_t type, number, object;  // the current-event state while it ran
};

class EventTest : public InstanceTest {
 public:
  static std::vector<EventRun>& Log();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads objects, builds the per-event lists and binds every event of
  // every object to the logging function.
  void Load(const std::vector<std::optional<datafile::ObjectDef>>& objects);
  // Runs body (with the instance as self) instead of only logging.
  void On(int32_t object, int32_t type, int32_t number, std::function<void(CInstance*)> body);
  std::vector<int32_t> IdsOf(int32_t type, int32_t number) const;

  RValue Call(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr);

  std::unique_ptr<TestRoom> room_;
};
