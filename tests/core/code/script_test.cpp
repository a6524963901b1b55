#include "core/code/script.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/host_hooks.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "game_data_env.h"
#include "object_env.h"

namespace {

std::vector<double> g_sumArgs;
int32_t g_argumentCount = -1;
CInstance* g_globalSelf = nullptr;
int g_endRuns = 0;

RValue& tql_Script_st_sum(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  g_sumArgs.clear();
  double sum = 0;
  for (int i = 0; i < argc; ++i) {
    g_sumArgs.push_back(args[i]->real);
    sum += args[i]->real;
  }
  g_argumentCount = Script_CurrentArguments().count;
  RValue_AssignReal(&result, sum);
  return result;
}
TQL_REGISTER_CODE(tql_Script_st_sum);

RValue& tql_Script_st_other(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}
CompiledCodeRef g_otherRef{"tql_Script_st_other"};
TQL_REGISTER_SCRIPT(tql_Script_st_other, g_otherRef);

// A global script binds the script function to a global method value.
RValue& tql_GlobalScript_st_globals(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  g_globalSelf = self;
  RValue method;
  Method_Create(&method, tql_Script_st_sum, nullptr);
  Variable_Global_Set(Code_Variable_FindAllocSlot("st_sum_method"), kNoArrayIndex, &method);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_st_globals);

// An object's event: its self is an instance.
CInstance* g_thingSelf = nullptr;
RValue& tql_Object_st_thing_Create_0(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  g_thingSelf = self;
  return result;
}
TQL_REGISTER_CODE(tql_Object_st_thing_Create_0);

// A game-end script that asks for the game end again.
RValue& tql_Script_st_end(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_endRuns;
  Script_RunGameEndScripts();
  return result;
}
TQL_REGISTER_CODE(tql_Script_st_end);

CompiledCodeRef g_twiceRef{"st_twice"};
TQL_REGISTER_FUNCTION(g_twiceRef);
CompiledCodeRef g_variableRef{"st_compiled_variable"};
TQL_REGISTER_VARIABLE(g_variableRef);

void BuiltinTwice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, argc > 0 ? args[0].real * 2 : -1);
}

// Declares three arguments and reads all three whatever argc says; records
// the kinds it saw.
std::vector<uint32_t> g_seenKinds;
void BuiltinReadsThree(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_seenKinds.assign({args[0].Kind(), args[1].Kind(), args[2].Kind()});
}

int32_t BuiltinIndex(const char* name) {
  return Code_Function_FindBuiltin(name);
}

// Code entries 0..4 and the script slots:
//   0 "tql_Script_st_sum" (code 0), 1 empty, 2 "tql_Script_st_other" (code 1),
//   3 "st_other" (code 1), 4 "st_shadowed" (code 0), 5 "vt_script_global" (code 0).
class ScriptTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    if (BuiltinIndex("script_execute") < 0) {
      Script_RegisterBuiltins();
      Code_Function_Add("st_shadowed", BuiltinTwice, 1);
      Code_Function_Add("st_twice", BuiltinTwice, 1);
      Code_Function_Add("st_reads_three", BuiltinReadsThree, 3);
    }
    datafile::DataWriter w;
    auto entries = CodeEntries({"tql_Script_st_sum", "tql_Script_st_other", "tql_GlobalScript_st_globals",
                                "tql_Script_st_end", "x", "tql_Object_st_thing_Create_0"});
    datafile::WriteCODE(w, entries, 15);
    std::vector<std::optional<datafile::ScriptDef>> scripts = {
        datafile::ScriptDef{"tql_Script_st_sum", 0},   std::nullopt,
        datafile::ScriptDef{"tql_Script_st_other", 1}, datafile::ScriptDef{"st_other", 1},
        datafile::ScriptDef{"st_shadowed", 0},         datafile::ScriptDef{"vt_script_global", 0}};
    datafile::WriteSCPT(w, scripts);
    const int32_t globals[] = {2};
    datafile::WriteGLOB(w, globals);
    const int32_t gameEnd[] = {3, 3};
    datafile::WriteTQEN(w, gameEnd);
    image_ = w.Finish();

    LoadCompiledScripts(image_, &entries_, &descriptor_);
    if (HasFatalFailure()) return;
    std::vector<int32_t> list;
    std::span<const uint8_t> glob = ChunkBody(image_, "GLOB");
    ASSERT_TRUE(Script_ReadCodeList(glob.data(), glob.size(), &list));
    Script_SetGlobalScripts(list);
    std::span<const uint8_t> tqen = ChunkBody(image_, "TQEN");
    ASSERT_TRUE(Script_ReadCodeList(tqen.data(), tqen.size(), &list));
    Script_SetGameEndScripts(list);

    savedGlobal_ = Object_GlobalObject();
    RValue holder;
    global_ = Struct_New(&holder);
    global_->slotCount = 16;
    Object_GlobalObject() = global_;
  }
  void TearDown() override {
    Script_Free();
    Script_SetGlobalScripts({});
    Script_SetGameEndScripts({});
    Code_SetCompiledMode(true);
    Code_SetCodeEntries({});
    Code_FreeCompiledDescriptor();
    Object_GlobalObject() = savedGlobal_;
  }

  // Calls a registered builtin with plain argument values.
  static RValue Call(const char* name, std::vector<RValue> args) {
    RValue result;
    int32_t index = BuiltinIndex(name);
    g_CurrentBuiltin = &g_BuiltinFunctions[index];
    g_BuiltinFunctions[index].function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
  }
  static RValue ArrayOf(std::initializer_list<double> items) {
    RValue v;
    RValue_NewArray(&v, static_cast<int32_t>(items.size()));
    int i = 0;
    for (double d : items) RValue_AssignReal(&v.array->items[i++], d);
    return v;
  }

  std::vector<uint8_t> image_;
  std::vector<CodeEntryInfo> entries_;
  CompiledCodeDescriptor descriptor_;
  KKObjectBase* global_ = nullptr;
  KKObjectBase* savedGlobal_ = nullptr;
};

TEST_F(ScriptTest, LookupsByIndexIdAndName) {
  EXPECT_EQ(Script_Count(), 6);
  EXPECT_TRUE(Script_Exists(0));
  EXPECT_TRUE(Script_Exists(100000));
  EXPECT_FALSE(Script_Exists(1));  // an empty slot
  EXPECT_FALSE(Script_Exists(-1));
  EXPECT_FALSE(Script_Exists(6));
  EXPECT_EQ(Script_Get(1), nullptr);
  EXPECT_EQ(Script_Get(0)->codeIndex, 0);

  EXPECT_STREQ(Script_GetName(100000), "st_sum");
  EXPECT_STREQ(Script_GetName(3), "st_other");
  EXPECT_STREQ(Script_GetName(1), "<undefined>");
  EXPECT_EQ(Script_FindIndex("tql_Script_st_other"), 2);
  EXPECT_EQ(Script_FindIndex("nothing"), -1);
  // Both the full and the short name match; the later slot wins.
  EXPECT_EQ(Script_FindByShortName("st_other"), 100003);
  EXPECT_EQ(Script_FindByShortName("st_sum"), 100000);
  EXPECT_EQ(Script_FindByShortName("nothing"), -1);
}

// The short-name index answers what a scan of every name would: a name
// matches itself or itself behind the script prefix, the later slot wins,
// and the index goes with the table.
// A method value made for a script function finds its script: it carries
// the script's static object (named after the script, inheriting from the
// method prototype), and a constructor's (bit 31 of its code index) is
// constructible; the constructor keeps its compiled function.
TEST_F(ScriptTest, AMethodOfAScriptCarriesItsStaticObjectAndAConstructorItsFlag) {
  static std::vector<uint8_t> image;
  datafile::DataWriter w;
  datafile::WriteCODE(w, CodeEntries({"tql_Script_st_sum", "tql_Script_st_other"}), 15);
  const std::vector<std::optional<datafile::ScriptDef>> scripts = {
      datafile::ScriptDef{"tql_Script_st_sum", 0},
      datafile::ScriptDef{"tql_Script_st_other", static_cast<int32_t>(0x80000001u)}};
  datafile::WriteSCPT(w, scripts);
  image = w.Finish();
  std::span<const uint8_t> scpt = ChunkBody(image, "SCPT");
  Script_Free();
  Script_ClearStaticObjectCache();
  ASSERT_TRUE(Script_Load(scpt.data(), scpt.size(), image.data(), image.size()));
  for (int32_t i = 0; i < Script_Count(); ++i) ASSERT_TRUE(Script_Get(i)->CreateCode());
  Script_ClearLookupCaches();
  ASSERT_EQ(Script_Get(1)->Function(), tql_Script_st_other);

  RValue plain, maker;
  Method_Create(&plain, tql_Script_st_sum, nullptr);
  GCRootGuard keepPlain(plain.obj);
  Method_Create(&maker, tql_Script_st_other, nullptr);
  GCRootGuard keepMaker(maker.obj);
  const CScriptRef* p = Value_GetMethod(&plain);
  const CScriptRef* m = Value_GetMethod(&maker);
  ASSERT_TRUE(p && m);
  EXPECT_EQ(p->flags & OBJECT_FLAG_CONSTRUCTIBLE, 0u);
  EXPECT_NE(m->flags & OBJECT_FLAG_CONSTRUCTIBLE, 0u);
  ASSERT_NE(m->staticObject, nullptr);
  EXPECT_EQ(m->staticObject, Script_GetStaticObject(100001));
  EXPECT_EQ(p->staticObject, Script_GetStaticObject(100000));
  EXPECT_STREQ(m->staticObject->className, "tql_Script_st_other");
  EXPECT_EQ(m->staticObject->prototype, MethodPrototype_Get());
  // What the constructor makes inherits from the static object and still
  // prints as a struct; the method prints as a function.
  RValue made;
  KKObjectBase* object = Struct_New(&made);
  GCRootGuard keepMade(object);
  object->prototype = m->staticObject;
  object->AddReal("x", 1, 0);
  for (const auto& [value, text] :
       {std::pair<const RValue*, const char*>{&made, "{ x : 1 }"}, {&maker, "function"}}) {
    char* printed = RValue_ToText(value);
    EXPECT_STREQ(printed, text);
    Runtime_Free(printed);
  }
  // A function that is no script's gets neither.
  RValue loose;
  Method_Create(&loose, TQL_EmptyEvent, nullptr);
  EXPECT_EQ(Value_GetMethod(&loose)->staticObject, nullptr);
  Script_ClearStaticObjectCache();
}

TEST_F(ScriptTest, ShortNameLookupFollowsTheTable) {
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"st_other", 100003},
      {"tql_Script_st_other", 100002},
      {"st_shadowed", 100004},
      {"tql_Script_", -1},
      {"", -1},
      {"tql_Script_st_sum", 100000},
      {"Script_st_sum", -1},
      {nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(Script_FindByShortName(c.name), c.id);
  }
  Script_Free();
  EXPECT_EQ(Script_FindByShortName("st_other"), -1);
}

TEST_F(ScriptTest, ScriptsShadowBuiltinsWhenFoundByName) {
  int32_t id = -1;
  EXPECT_TRUE(Code_Function_Find("st_shadowed", &id));
  EXPECT_EQ(id, 100004);
  EXPECT_TRUE(Code_Function_Find("st_twice", &id));
  EXPECT_EQ(id, BuiltinIndex("st_twice"));
  EXPECT_FALSE(Code_Function_Find("", &id));
  EXPECT_EQ(id, -1);
}

TEST_F(ScriptTest, FindByFunctionCachesMisses) {
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_FindByFunction(tql_Script_st_sum), Script_Get(0));
  EXPECT_EQ(Script_FindByFunction(TQL_EmptyEvent), nullptr);
  EXPECT_EQ(Script_FindByFunction(TQL_EmptyEvent), nullptr);
  EXPECT_EQ(Script_FindById(0), nullptr);  // compiled scripts have no code objects
}

TEST_F(ScriptTest, PrepareRunsTheGlobalScriptsWithTheGlobalObject) {
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_GlobalScriptCount(), 1);
  EXPECT_EQ(g_globalSelf, AsInstance(global_));
  RValue method;
  ASSERT_TRUE(
      Variable_Global_Get(Code_Variable_FindSlot("st_sum_method"), kNoArrayIndex, &method, false, false));
  CScriptRef* m = Value_GetMethod(&method);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->compiledEntry, tql_Script_st_sum);
  EXPECT_STREQ(Call("script_get_name", {method}).Text(), "tql_Script_st_sum");
}

// A global script runs with the global object as its self: a list naming
// an object's code, a script's, or no code is refused before any of it runs.
TEST_F(ScriptTest, AGlobalScriptListNamingOtherCodeIsRefused) {
  const struct {
    std::vector<int32_t> list;
    const char* message;
  } cases[] = {
      {{2, 5},
       "The global script list's entry 1 names code 5 (tql_Object_st_thing_Create_0), which is not a global "
       "script\n"},
      {{0},
       "The global script list's entry 0 names code 0 (tql_Script_st_sum), which is not a global script\n"},
      {{2, 4}, "The global script list's entry 1 names code 4 (x), which is not a global script\n"},
      {{99}, "The global script list's entry 0 names code 99 (no code), which is not a global script\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    g_globalSelf = nullptr;
    g_thingSelf = nullptr;
    g_sumArgs = {-1};
    Script_SetGlobalScripts(c.list);
    EXPECT_EQ(ErrorOf([] { EXPECT_FALSE(Script_Prepare()); }), c.message);
    EXPECT_EQ(g_globalSelf, nullptr);
    EXPECT_EQ(g_thingSelf, nullptr);
    EXPECT_EQ(g_sumArgs, std::vector<double>{-1});
    EXPECT_EQ(Script_GlobalScriptCount(), 0);
  }
}

int g_debuggerUpdates = 0;

TEST_F(ScriptTest, PrepareWaitsForTheDebuggerBeforeTheGlobalScripts) {
  g_debuggerUpdates = 0;
  g_globalSelf = nullptr;
  const VMDebugHooks saved = VM_DebugHooks();
  VM_DebugHooks().waitRequested = [] { return g_debuggerUpdates < 3; };
  VM_DebugHooks().update = [] {
    EXPECT_EQ(g_globalSelf, nullptr);
    ++g_debuggerUpdates;
  };
  EXPECT_TRUE(Script_Prepare());
  VM_DebugHooks() = saved;
  EXPECT_EQ(g_debuggerUpdates, 3);
  EXPECT_EQ(g_globalSelf, AsInstance(global_));
}

TEST_F(ScriptTest, NoGlobalScriptRunsOnceTheGameIsEnding) {
  g_globalSelf = nullptr;
  Host_Hooks().endRequested = [] { return true; };
  EXPECT_TRUE(Script_Prepare());
  Host_Hooks().endRequested = nullptr;
  EXPECT_EQ(g_globalSelf, nullptr);
  EXPECT_EQ(Script_GlobalScriptCount(), 0);
}

TEST_F(ScriptTest, UnsetGlobalNamedLikeAScriptIsTheScriptsMethod) {
  ASSERT_TRUE(Script_Prepare());
  RValue out;
  int32_t id = Code_Variable_FindAllocSlot("vt_script_global");
  EXPECT_TRUE(Variable_Global_Get(id, kNoArrayIndex, &out, false, false));
  CScriptRef* m = Value_GetMethod(&out);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->script, Script_Get(5));
  EXPECT_EQ(m->builtinEntry, nullptr);
  EXPECT_EQ(m->compiledEntry, tql_Script_st_sum);
}

// `new` of a script index looks the constructor up by the script's name.
TEST_F(ScriptTest, TheScriptTableNamesTheScriptsThatNewConstructs) {
  EXPECT_STREQ(Script_FullName(0), "tql_Script_st_sum");
  EXPECT_STREQ(Script_FullName(3), "st_other");
  EXPECT_EQ(Script_FullName(1), nullptr);  // an empty slot
  EXPECT_EQ(Script_FullName(6), nullptr);
  EXPECT_EQ(Script_FullName(-1), nullptr);
}

TEST_F(ScriptTest, RunPassesArgumentsAndRestoresTheBlock) {
  ASSERT_TRUE(Script_Prepare());
  RValue args[2] = {RValue(2.0), RValue(5.0)};
  RValue result;
  ScriptArgumentBlock before = Script_CurrentArguments();
  EXPECT_TRUE(Script_Run(100000, nullptr, nullptr, 2, &result, args));
  EXPECT_EQ(result.real, 7);
  EXPECT_EQ(g_argumentCount, 2);
  EXPECT_EQ(Script_CurrentArguments().values, before.values);
  EXPECT_EQ(Script_CurrentArguments().count, before.count);
  EXPECT_FALSE(Script_Run(1, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_FALSE(Script_Run(-5, nullptr, nullptr, 0, &result, nullptr));
}

TEST_F(ScriptTest, ScriptExecute) {
  ASSERT_TRUE(Script_Prepare());
  RValue r = Call("script_execute", {RValue(100000.0), RValue(1.0), RValue(2.0)});
  EXPECT_EQ(r.real, 3);
  EXPECT_EQ(g_argumentCount, 2);
  RValue ref;
  RValue_ConstructRefTyped(&ref, REF_SCRIPT, 100000);
  EXPECT_EQ(Call("script_execute", {ref, RValue(4.0)}).real, 4);
  EXPECT_EQ(Call("script_execute", {RValue(static_cast<double>(BuiltinIndex("st_twice"))), RValue(4.0)}).real,
            8);
  EXPECT_EQ(ErrorOf([&] { Call("script_execute", {RValue(100001.0)}); }),
            "Trying to execute non-existing script.");
}

TEST_F(ScriptTest, ScriptExecuteExtSelectsElements) {
  ASSERT_TRUE(Script_Prepare());
  RValue five = ArrayOf({10, 11, 12, 13, 14});
  EXPECT_EQ(Call("script_execute_ext", {RValue(100000.0), five, RValue(2.0), RValue(10.0)}).real, 39);
  EXPECT_EQ(g_sumArgs, (std::vector<double>{12, 13, 14}));
  EXPECT_EQ(Call("script_execute_ext", {RValue(100000.0), five, RValue(1.0), RValue(2.0)}).real, 23);
  EXPECT_EQ(Call("script_execute_ext", {RValue(100000.0), five, RValue(5.0)}).real, 0);
  EXPECT_EQ(g_sumArgs.size(), 0u);
  EXPECT_EQ(Call("script_execute_ext", {RValue(static_cast<double>(BuiltinIndex("st_twice"))), five}).real,
            20);

  struct Case {
    std::vector<RValue> args;
    std::string message;
  } cases[] = {
      {{RValue(100000.0), five, RValue(6.0)}, "array base offset 6 is out of range 0..5"},
      {{RValue(100000.0), five, RValue(-1.0)}, "array base offset -1 is out of range 0..5"},
      {{RValue(100000.0), RValue(3.0)}, "script_execute_ext : argument 2 is not an array"},
      {{RValue(100000.0), RValue(3.0), RValue(1.0)}, "array base offset 1 is out of range 0..0"},
      {{RValue(100009.0), five}, "Trying to execute non-existing script."},
  };
  for (Case& c : cases) EXPECT_EQ(ErrorOf([&] { Call("script_execute_ext", c.args); }), c.message);
}

// Argument lists on both sides of the calls' inline storage reach the
// script whole and in order, directly and through both builtins.
TEST_F(ScriptTest, LongArgumentListsArriveWhole) {
  ASSERT_TRUE(Script_Prepare());
  for (int count : {0, 1, 15, 16, 17, 40}) {
    SCOPED_TRACE(count);
    std::vector<double> expected;
    std::vector<RValue> direct, viaExecute{RValue(100000.0)};
    RValue array;
    RValue_NewArray(&array, count);
    for (int i = 0; i < count; ++i) {
      double value = 3.0 * i + 1;
      expected.push_back(value);
      direct.emplace_back(value);
      viaExecute.emplace_back(value);
      RValue_AssignReal(&array.array->items[i], value);
    }
    double sum = 0;
    for (double v : expected) sum += v;
    RValue result;
    ASSERT_TRUE(Script_Run(100000, nullptr, nullptr, count, &result, direct.data()));
    EXPECT_EQ(result.real, sum);
    EXPECT_EQ(g_sumArgs, expected);
    EXPECT_EQ(Call("script_execute", viaExecute).real, sum);
    EXPECT_EQ(g_sumArgs, expected);
    EXPECT_EQ(g_argumentCount, count);
    EXPECT_EQ(Call("script_execute_ext", {RValue(100000.0), array}).real, sum);
    EXPECT_EQ(g_sumArgs, expected);
  }
}

// Every way of calling a builtin with fewer values than it declares gives
// it undefined for the rest, never memory past the caller's block.
TEST_F(ScriptTest, MissingBuiltinArgumentsReadUndefined) {
  const int32_t index = BuiltinIndex("st_reads_three");
  const RValue id(static_cast<double>(index));
  RValue method;
  Method_CreateForFunction(&method, &RValue_Undefined, index);
  RValue empty;
  RValue_NewArray(&empty, 0);
  RValue one(7.0);
  RValue* pointers[] = {&one};
  const struct {
    const char* path;
    std::function<void()> call;
    uint32_t first;
  } cases[] = {
      {"Builtin_Call",
       [&] {
         RValue r;
         Builtin_Call(nullptr, nullptr, r, 1, index, pointers);
       },
       VALUE_REAL},
      {"Method_Call none",
       [&] {
         RValue r;
         Method_Call(nullptr, nullptr, r, 0, method, nullptr);
       },
       VALUE_UNDEFINED},
      {"Method_Call one",
       [&] {
         RValue r;
         Method_Call(nullptr, nullptr, r, 1, method, pointers);
       },
       VALUE_REAL},
      {"script_execute", [&] { Call("script_execute", {id}); }, VALUE_UNDEFINED},
      {"script_execute one",
       [&] {
         Call("script_execute", {id, RValue(7.0)});
       },
       VALUE_REAL},
      {"script_execute_ext",
       [&] {
         Call("script_execute_ext", {id, empty});
       },
       VALUE_UNDEFINED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    g_seenKinds.clear();
    c.call();
    EXPECT_EQ(g_seenKinds, (std::vector<uint32_t>{c.first, VALUE_UNDEFINED, VALUE_UNDEFINED}));
  }
}

TEST_F(ScriptTest, ScriptExistsAndNames) {
  EXPECT_EQ(Call("script_exists", {RValue(100000.0)}).real, 1);
  EXPECT_EQ(Call("script_exists", {RValue(2.0)}).real, 1);
  EXPECT_EQ(Call("script_exists", {RValue(1.0)}).real, 0);
  EXPECT_EQ(Call("script_exists", {RValue(-1.0)}).real, 0);
  EXPECT_STREQ(Call("script_get_name", {RValue(100000.0)}).Text(), "st_sum");
  EXPECT_STREQ(Call("script_get_name", {RValue(-1.0)}).Text(), "<undefined>");
  EXPECT_STREQ(Call("script_get_name", {RValue(static_cast<double>(BuiltinIndex("st_twice")))}).Text(),
               "st_twice");
  EXPECT_STREQ(Call("script_get_name", {RValue(99999.0)}).Text(), "<unknown>");
}

TEST_F(ScriptTest, GameEndScriptsRunOncePerRun) {
  ASSERT_TRUE(Script_Prepare());
  g_endRuns = 0;
  Script_RunGameEndScripts();
  EXPECT_EQ(g_endRuns, 2);  // the list names the script twice; the nested call adds nothing
  Script_RunGameEndScripts();
  EXPECT_EQ(g_endRuns, 2);
  EXPECT_FALSE(Script_GameEnding());
}

TEST_F(ScriptTest, CompiledNamesResolveToIds) {
  Code_ResolveCompiledNames();
  ASSERT_GE(g_otherRef.id, FUNCTION_ID_SCRIPT_BASE);
  EXPECT_EQ(Script_Get(g_otherRef.id - FUNCTION_ID_SCRIPT_BASE)->codeIndex, 1);
  EXPECT_EQ(g_twiceRef.id, BuiltinIndex("st_twice"));
  EXPECT_EQ(g_variableRef.id, Code_Variable_FindSlot("st_compiled_variable"));
  EXPECT_GE(g_variableRef.id, kUserVariableBase);
}

TEST_F(ScriptTest, DamagedScriptChunksLeaveAnEmptyTable) {
  std::vector<uint8_t> body(ChunkBody(image_, "SCPT").begin(), ChunkBody(image_, "SCPT").end());
  std::vector<uint8_t> huge = body;
  huge[3] = 0x7F;
  EXPECT_FALSE(Script_Load(huge.data(), huge.size(), image_.data(), image_.size()));
  std::vector<uint8_t> outside = body;
  outside[4] = 0xF0;
  outside[5] = 0xFF;
  outside[6] = 0xFF;
  EXPECT_FALSE(Script_Load(outside.data(), outside.size(), image_.data(), image_.size()));
  EXPECT_EQ(Script_Count(), 0);
  std::vector<int32_t> list;
  EXPECT_FALSE(Script_ReadCodeList(huge.data(), 3, &list));
}

TEST_F(ScriptTest, ByteCodeModeWithoutCodeEntriesCannotPrepare) {
  Code_SetCompiledMode(false);
  EXPECT_EQ(ErrorOf([] { EXPECT_FALSE(Script_Prepare()); }),
            "COMPILATION ERROR in Script: tql_Script_st_sum\n");
}

}  // namespace
