#pragma once
// Test set-up for the timelines: the event-dispatch set-up of the instance
// tests, the timeline_ builtins registered, and the timeline table empty
// before and after each test.
#include "builtin_set.h"
#include "event_env.h"
#include "support/chunk_damage.h"
#include "world/timelines/timeline.h"

class TimelineTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{TimeLine_RegisterBuiltins};
    builtins.Ensure();
    TimeLine_Init();
  }
  void TearDown() override {
    TimeLine_FreeAll();
    EventTest::TearDown();
  }
};
