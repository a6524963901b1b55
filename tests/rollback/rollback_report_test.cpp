// What the rollback layer prints: the cross-room reference warnings and the
// diff of two frame states, read from the debug console.
#include <cstring>
#include <functional>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "event_env.h"
#include "rollback/rollback_diff.h"
#include "rollback/rollback_ref_checker.h"
#include "rollback/rollback_state.h"
#include "sequence/anim_curve.h"

namespace {

std::string* g_printed = nullptr;

class RollbackReport : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    datafile::ObjectDef a = Obj("a");
    a.managed = true;
    Load({a});
    printed_.clear();
    g_printed = &printed_;
    Console_SetOutputCallback([](const char* text) { *g_printed += text; });
  }
  void TearDown() override {
    Console_SetOutputCallback(nullptr);
    EventTest::TearDown();
  }
  CInstance* Managed() {
    CInstance* i = room_->Add(0);
    i->instanceFlags |= INSTANCE_MANAGED;
    return i;
  }
  static void Set(KKObjectBase* o, const char* name, const RValue& v) {
    KKObjectBase_AddValue(o, name, &v, RVALUE_FLAG_ALL_ATTRIBUTES);
  }
  static RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
    KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    KKObjectBase_InitAsStruct(s);
    for (const auto& [name, value] : members) Set(s, name, value);
    RValue v;
    RValue_SetObject(&v, s);
    return v;
  }
  static RValue Ref(int32_t id) {
    RValue v;
    RValue_ConstructRefTyped(&v, REF_INSTANCE, id);
    return v;
  }
  // A whole frame state: frame number, room, the instance section.
  static std::vector<uint8_t> State(uint64_t frame = 5) {
    Buffer_Standard buffer(128, buffer_grow, 1);
    RValue f;
    RValue_ConstructFromInt64(&f, static_cast<int64_t>(frame));
    buffer.WriteValue(BUFFER_U64, &f);
    Buffer_PutS32(&buffer, 0);
    int32_t* ids = nullptr;
    int32_t size = 0, stats[1];
    RollbackState_Save(&buffer, &ids, &size, stats);
    MemoryManager_Free(ids);
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.position);
  }
  std::string Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    printed_.clear();
    RollbackStateDiff diff;
    diff.Run(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
    return printed_;
  }
  std::string printed_;
};

const char kWarning[] =
    "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
    "creating the "
    "object in a different room. This reference will be replaced with 'undefined' in Rollback state.\n";

std::string Warning(const char* name) {
  char text[512];
  std::snprintf(text, sizeof text, kWarning, name);
  return text;
}

TEST_F(RollbackReport, RefCheckNamesTheHoldingVariable) {
  CInstance* known = Managed();
  CInstance* holder = Managed();
  CInstance* unmanaged = room_->Add(0);
  RValue list;
  RValue_NewArray(&list, 2);
  *RValue_ArrayElement(&list, 1) = Ref(4242);
  Set(holder, "fine", Ref(known->id));
  Set(holder, "lost", Ref(unmanaged->id));
  Set(holder, "s", Struct({{"inner", Ref(4243)}}));
  Set(holder, "arr", list);
  Set(holder, "arrAgain", list);  // walked once
  RValue sprite;
  RValue_ConstructRefTyped(&sprite, REF_SPRITE, 7);
  Set(holder, "spr", sprite);
  RValue instanceObject;
  RValue_SetObject(&instanceObject, unmanaged);
  Set(holder, "obj", instanceObject);  // an object value holding an instance is not checked
  RValue self;
  RValue_NewArray(&self, 1);
  *RValue_ArrayElement(&self, 0) = self;  // contains itself
  Set(holder, "loop", self);

  RollbackRefChecker checker({known, holder});
  checker.CheckInstance(holder);
  std::string expected;
  for (const char* name : {"lost", "inner", "spr"}) {
    const std::string w = Warning(name);
    EXPECT_NE(printed_.find(w), std::string::npos) << name;
    expected += w;
  }
  // The array both members hold is named by whichever the walk meets first:
  // the members' order follows their variable ids, which depend on the names
  // allocated before.
  const bool first = printed_.find(Warning("arr")) != std::string::npos;
  const bool again = printed_.find(Warning("arrAgain")) != std::string::npos;
  EXPECT_NE(first, again) << printed_;
  expected += Warning(first ? "arr" : "arrAgain");
  EXPECT_EQ(printed_.size(), expected.size());  // nothing else, and each once
}

TEST_F(RollbackReport, DiffOfIdenticalStatesPrintsThreeLines) {
  CInstance* i = Managed();
  Set(i, "x", RValue(1.0));
  const auto state = State();
  EXPECT_EQ(Diff(state, state), "============= Diff =============\nDiff at byte position " +
                                    std::to_string(state.size()) + "\n=========== End Diff ===========\n");
}

RValue Curve(float pointValue) {
  auto* curve = new CAnimCurve();
  curve->name.emplace(1, 'c');
  auto* channel = new CAnimCurveChannel();
  std::vector<CCurvePoint*> points;
  for (int k = 0; k < 3; ++k) {
    auto* p = new CCurvePoint();
    p->posx = static_cast<float>(k);
    p->value = k == 2 ? pointValue : 0;
    points.push_back(p);
  }
  channel->SetPoints(points);
  curve->SetChannels({channel});
  RValue v;
  RValue_SetObject(&v, curve);
  return v;
}

TEST_F(RollbackReport, DiffLinesAndPaths) {
  struct Case {
    const char* what;
    std::function<void(CInstance*, bool)> set;
    std::string line;  // the one line between the byte position and the end ("" for none)
  };
  const Case cases[] = {
      {"number", [](CInstance* i, bool b) { Set(i, "x", RValue(b ? 2.0 : 1.0)); },
       "Instance 0 (a) diff in varMap.x: 1.000000 2.000000\n"},
      {"float32-equal", [](CInstance* i, bool b) { Set(i, "x", RValue(b ? 1.0 + 1e-12 : 1.0)); }, ""},
      {"kind", [](CInstance* i, bool b) { Set(i, "x", b ? RValue(1.0) : RValue("1")); },
       "Instance 0 (a) diff in kind of rvalues of varMap.x: 1 0\n"},
      // A number of the orig's goes on to compare the payloads as numbers.
      {"kind, then value", [](CInstance* i, bool b) { Set(i, "x", b ? RValue(true) : RValue(2.0)); },
       "Instance 0 (a) diff in kind of rvalues of varMap.x: 0 13\n"
       "Instance 0 (a) diff in varMap.x: 2.000000 1.000000\n"},
      {"kind, same value", [](CInstance* i, bool b) { Set(i, "x", b ? RValue(1.0) : RValue(true)); },
       "Instance 0 (a) diff in kind of rvalues of varMap.x: 13 0\n"},
      {"member",
       [](CInstance* i, bool b) {
         Set(i, "s", Struct({{"m", RValue(b ? 3.0 : 1.0)}}));
       },
       "Instance 0 (a) diff in varMap.s.varMap.m: 1.000000 3.000000\n"},
      {"element",
       [](CInstance* i, bool b) {
         RValue list;
         RValue_NewArray(&list, 4);
         RValue_ArrayElement(&list, 3)->real = b ? 5 : 4;
         Set(i, "a", list);
       },
       "Instance 0 (a) diff in varMap.a[3]: 4.000000 5.000000\n"},
      {"curve point", [](CInstance* i, bool b) { Set(i, "c", Curve(b ? 0.5f : 0.25f)); },
       "Instance 0 (a) diff in varMap.c.channels[0].points[2]: 0.250000 0.500000\n"},
      {"graph structure",
       [](CInstance* i, bool b) {
         RValue one = Struct({{"m", RValue(1.0)}});
         Set(i, "s", one);
         Set(i, "t", b ? Struct({{"m", RValue(1.0)}}) : one);
       },
       "Instance 0 (a) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n"},
  };
  for (const Case& c : cases) {
    CInstance* i = Managed();
    c.set(i, false);
    const auto orig = State();
    c.set(i, true);
    const std::string printed = Diff(orig, State());
    const size_t from = printed.find('\n', printed.find("Diff at byte position")) + 1;
    const size_t to = printed.find("=========== End Diff");
    std::string lines = printed.substr(from, to - from);
    if (lines.rfind("Diff in state len", 0) == 0)
      lines.erase(0, lines.find('\n') + 1);  // payload sizes differ
    EXPECT_EQ(lines, c.line) << c.what;
    room_->Forget(i);
    delete i;
  }
}

TEST_F(RollbackReport, DiffOfCountsFramesAndLengths) {
  Managed();
  const auto one = State(5);
  Managed();
  const auto two = State(6);
  const std::string printed = Diff(one, two);
  EXPECT_NE(printed.find("Diff at byte position 0\n"), std::string::npos);
  EXPECT_NE(printed.find("Diff in current frame: base: 5 rollback: 6\n"), std::string::npos);
  EXPECT_NE(printed.find("Diff in state len: base: " + std::to_string(one.size()) +
                         " rollback: " + std::to_string(two.size()) + "\n"),
            std::string::npos);
  EXPECT_NE(printed.find("Diff in number of instances: 1 != 2\n"), std::string::npos);
  EXPECT_EQ(printed.find("Instance 0"), std::string::npos);
}

}  // namespace
