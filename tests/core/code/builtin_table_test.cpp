#include "core/code/builtin_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code/host_hooks.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "game_data_env.h"

namespace {

void SetsNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
void ReturnsSeven(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, 7);
}

// Records what a builtin saw.
struct Seen {
  int argc = -1;
  std::string firstText;
  const BuiltinFunctionEntry* current = nullptr;
};
Seen g_seen;
void Records(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  g_seen.argc = argc;
  g_seen.firstText = argc > 0 ? args[0].Text() : "";
  g_seen.current = g_CurrentBuiltin;
}

class BuiltinTable : public ::testing::Test {
 protected:
  // The cases count entries and indices from an empty table; other fixtures
  // leave theirs registered.
  void SetUp() override { Code_Function_Free(); }
  void TearDown() override {
    Code_Function_Free();
    Script_FreeTable();
    Host_Hooks().extensionFind = nullptr;
  }
};

}  // namespace

TEST_F(BuiltinTable, GrowsByFiveHundredWithoutMovingIndices) {
  // Room for any int's digits: the optimiser cannot always see that i stays small.
  static char names[501][16];
  for (int i = 0; i < 500; ++i) {
    std::snprintf(names[i], sizeof names[i], "f%d", i);
    Code_Function_Add(names[i], SetsNothing, 0);
  }
  EXPECT_EQ(g_BuiltinCapacity, 500);
  Code_Function_Add("last", ReturnsSeven, 2);
  EXPECT_EQ(g_BuiltinCapacity, 1000);
  EXPECT_EQ(g_BuiltinCount, 501);
  int32_t id = -5;
  EXPECT_TRUE(Code_Function_Find("f123", &id));
  EXPECT_EQ(id, 123);
  EXPECT_TRUE(Code_Function_Find("last", &id));
  EXPECT_EQ(id, 500);
}

TEST_F(BuiltinTable, LookupOrderScriptsThenExtensionsThenFirstBuiltin) {
  Code_Function_Add("shared", SetsNothing, 0);
  Code_Function_Add("ext_only", SetsNothing, 0);
  Code_Function_Add("dup", SetsNothing, 0);
  Code_Function_Add("dup", ReturnsSeven, 0);
  // The script table holds "shared" at index 4; the host's extensions have
  // "ext_only" at 2.
  LoadScriptNames({"", "", "", "", "shared"});
  Host_Hooks().extensionFind = [](const char* n) { return std::strcmp(n, "ext_only") == 0 ? 2 : -1; };
  struct Case {
    const char* name;
    bool found;
    int32_t id;
  } cases[] = {{"shared", true, 100004}, {"ext_only", true, 500002}, {"dup", true, 2}, {"nothing", false, -1},
               {"", false, -1},          {nullptr, false, -1}};
  for (const Case& c : cases) {
    int32_t id = 99;
    EXPECT_EQ(Code_Function_Find(c.name, &id), c.found) << (c.name ? c.name : "null");
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(BuiltinTable, ReplaceAndGetInfo) {
  Code_Function_Add("a", SetsNothing, 3);
  EXPECT_EQ(Code_Function_Replace("missing", ReturnsSeven), -1);
  EXPECT_EQ(Code_Function_Replace("a", ReturnsSeven), 0);
  const char* name = nullptr;
  TQL_BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  Code_Function_GetInfo(0, &name, &fn, &argc);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(fn, &ReturnsSeven);
  EXPECT_EQ(argc, 3);
  const char* untouched = "keep";
  Code_Function_GetInfo(g_BuiltinCount, &untouched, &fn, &argc);
  Code_Function_GetInfo(-1, &untouched, &fn, &argc);
  EXPECT_STREQ(untouched, "keep");
}

TEST_F(BuiltinTable, CallLeavesUndefinedWhenTheBuiltinSetsNothing) {
  Code_Function_Add("keyboard_virtual_status", TQL_EmptyBuiltin, 0);
  Code_Function_Add("seven", ReturnsSeven, 0);
  RValue result("previous");
  Builtin_Call(nullptr, nullptr, result, 0, 0, nullptr);
  EXPECT_EQ(result.kind, VALUE_UNDEFINED);
  EXPECT_EQ(result.i64, 0);
  Builtin_Call(nullptr, nullptr, result, 0, 1, nullptr);
  EXPECT_EQ(result.real, 7.0);
}

TEST_F(BuiltinTable, CallPassesBitwiseCopiesAndRestoresTheCurrentBuiltin) {
  Code_Function_Add("records", Records, -1);
  RValue text("arg");
  RValue number(1.0);
  RValue* args[] = {&text, &number};
  RValue result;
  BuiltinFunctionEntry* before = g_CurrentBuiltin;
  Builtin_Call(nullptr, nullptr, result, 2, 0, args);
  EXPECT_EQ(g_seen.argc, 2);
  EXPECT_EQ(g_seen.firstText, "arg");
  EXPECT_EQ(g_seen.current, &g_BuiltinFunctions[0]);
  EXPECT_EQ(g_CurrentBuiltin, before);
  EXPECT_EQ(text.str->refCount, 1);  // not counted, not released
}

TEST_F(BuiltinTable, CallWithManyArgumentsSeesEveryOne) {
  static double sum = 0;
  Code_Function_Add(
      "sum",
      [](RValue&, CInstance*, CInstance*, int argc, RValue* args) {
        sum = 0;
        for (int i = 0; i < argc; ++i) sum += args[i].real;
      },
      -1);
  std::vector<RValue> values;
  for (int i = 1; i <= 40; ++i) values.emplace_back(static_cast<double>(i));
  std::vector<RValue*> args;
  for (RValue& v : values) args.push_back(&v);
  RValue result;
  Builtin_Call(nullptr, nullptr, result, 40, 0, args.data());
  EXPECT_EQ(sum, 820.0);
}
