#pragma once
// Rigs built and read the way game code does it: `new pmf_rig()`, members
// read off the struct, methods fetched from it and called with it as self.
// The consoles' lines are kept for the messages the rig writes.
#include <cmath>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "game/math/math_scripts.h"
#include "game/rig/rig_node.h"
#include "game_env.h"
#include "shell/builtins/misc_builtins.h"

// The node record's entries by name.
using enum rig::NodeEntry;

class RigTest : public GameTest {
 protected:
  void SetUp() override {
    if (Code_Function_FindBuiltin("show_debug_message") < 0) DebugBuiltins_Register();
    GameTest::SetUp();
    RunGlobalScripts();
    savedOutput_ = OutputConsole;
    savedDebug_ = DebugConsole;
    OutputConsole = &output_;
    DebugConsole = &debug_;
    seen_ = 0;
  }
  void TearDown() override {
    OutputConsole = savedOutput_;
    DebugConsole = savedDebug_;
    GameTest::TearDown();
  }

  // The lines show_debug_message wrote since the last call.
  std::string Messages() {
    std::string text = output_.Text() ? output_.Text() : "";
    std::string fresh = text.substr(seen_);
    seen_ = text.size();
    return fresh;
  }

 public:
  static RValue NewRig() {
    RValue constructor = *GlobalValue("pmf_rig");
    RValue result;
    RValue_ConstructUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, 1, Code_Function_FindBuiltin("@@NewTQLObject@@"),
                 std::vector<RValue*>{&constructor}.data());
    return result;
  }
  // rig.name, through the prototype chain.
  static RValue Member(const RValue& rig, const char* name) {
    RValue out;
    EXPECT_TRUE(Variable_GetOnTarget(&rig, Code_Variable_FindSlot(name), kNoArrayIndex, &out, false, false))
        << name;
    return out;
  }
  // rig.name(values...), as game code calls a method.
  static RValue Call(const RValue& rig, const char* name, std::vector<RValue> values = {}) {
    RValue method = Member(rig, name);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    Method_Call(AsInstance(rig.obj), AsInstance(rig.obj), result, static_cast<int>(pointers.size()), method,
                pointers.data());
    return result;
  }
  static RValue Builtin(const char* name, std::vector<RValue> values) {
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
                 pointers.data());
    return result;
  }
  static RValue Node(const RValue& rig, int i) {
    return Builtin("ds_list_find_value", {Member(rig, "nodeList"), RValue(i)});
  }
  static const RValue& Entry(const RValue& node, int entry) { return node.array->items[entry]; }
  static double NodeReal(const RValue& rig, int i, int entry) { return Entry(Node(rig, i), entry).real; }
  static std::vector<double> NodeReals(const RValue& rig, int i, int entry) {
    return Reals(Entry(Node(rig, i), entry));
  }
  static std::vector<double> ListReals(const RValue& list) {
    std::vector<double> out;
    const double n = Builtin("ds_list_size", {list}).real;
    for (int i = 0; i < n; ++i) out.push_back(Builtin("ds_list_find_value", {list, RValue(i)}).real);
    return out;
  }
  // rig.node_create([x, y, z], parent, bone).
  static double Add(const RValue& rig, double x, double y, double z, double parent, bool bone) {
    return Call(rig, "node_create", {Numbers({x, y, z}), RValue(parent), RValue(bone)}).real;
  }
  static std::vector<double> Position(const RValue& rig, int i) {
    return Reals(Run(tql_Script_pmf_dq_get_translation, {Entry(Node(rig, i), 1)}));
  }

 protected:
  // The debug console's text: notes of calls skipped.
  std::string DebugNotes() const { return debug_.Text() ? debug_.Text() : ""; }

 private:
  TErrStreamConsole output_, debug_;
  tagIConsole* savedOutput_ = nullptr;
  tagIConsole* savedDebug_ = nullptr;
  size_t seen_ = 0;
};

inline void ExpectNearAll(const std::vector<double>& got, const std::vector<double>& want,
                          double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}
