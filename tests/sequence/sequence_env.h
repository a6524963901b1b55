#pragma once
// Test set-up for the sequence library: the event-dispatch set-up of the
// instance tests (objects, a test room, builtin calls as scripts make
// them), this library's builtins and the timelines' registered once, and the
// timeline and curve tables empty before and after each test.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "event_env.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence_builtins.h"
#include "shell/writer/container/data_writer.h"
#include "support/chunk_damage.h"
#include "world/events/event_stages.h"
#include "world/timelines/timeline.h"

class SequenceTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static const bool registered = (TimeLine_RegisterBuiltins(), AnimCurve_RegisterBuiltins(), true);
    (void)registered;
    TimeLine_Init();
    AnimCurve_FreeAll();
  }
  void TearDown() override {
    TimeLine_FreeAll();
    AnimCurve_FreeAll();
    EventTest::TearDown();
  }

  // Calls a property's accessor of o as the property layer does: the index
  // (or kNoArrayIndex) on a read, the value and the index on a write.
  static KKObjectBase* Property(KKObjectBase* o, const char* name) {
    const RValue* slot = KKObjectBase_FindVarRefByName(o->prototype, name);
    EXPECT_TRUE(slot && RValue_IsObjectOfKind(slot, OBJECT_KIND_PROPERTY)) << name;
    return slot ? slot->obj : nullptr;
  }
  static RValue Get(KKObjectBase* o, const char* name, int32_t index = kNoArrayIndex) {
    RValue out, at(static_cast<double>(index));
    RValue* args[1] = {&at};
    Property_Getter(Property(o, name))(AsInstance(o), AsInstance(o), out, 1, args);
    return out;
  }
  static void Set(KKObjectBase* o, const char* name, const RValue& value, int32_t index = kNoArrayIndex) {
    RValue out, at(static_cast<double>(index));
    RValue* args[2] = {const_cast<RValue*>(&value), &at};
    Property_Setter(Property(o, name))(AsInstance(o), AsInstance(o), out, 1, args);
  }
};
