#pragma once
// A game whose data lists every compiled script of game/ (game_code_env.h): the
// builtins the scripts call are registered, the global scripts run as at
// game start, and scripts are called the way compiled code calls them. The collector runs as in a game whose
// data has loaded.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/code/instance_model.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/collector_env.h"
#include "core/errors/exceptions.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "draw/graphics/vertex_buffer.h"
#include "game_code_env.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/buffers/buffer_table.h"
#include "io/files/file_slots.h"

class GameTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    GameCode_RegisterBuiltins();
    LoadGameCode();
  }
  void TearDown() override {
    Script_Free();
    Script_SetGlobalScripts({});
    Script_ClearStaticObjectCache();
    Code_SetCodeEntries({});
    Code_FreeCompiledDescriptor();
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Buffer_FreeAll();
    DS_FreeAll();
    // The game's readers leave their file open on an error (as the game
    // does): a later test would find its first slot taken.
    FileSlots_CloseAll();
    // The builtin variables a test registered go with it: under the same
    // name a later test's own getter would never be reached.
    Variable_BuiltIn_Free();
    Instance_ModelHooks().registerInstanceVariables = nullptr;
    Instance_ModelHooks().registerGlobalVariables = nullptr;
    CollectorTest::TearDown();
  }
  bool UseThread() const override { return false; }

  // Runs the global scripts in start-up order.
  void RunGlobalScripts() { ASSERT_TRUE(Script_Prepare()); }

 public:
  // Calls a compiled script with the values as its arguments.
  static RValue Run(TQL_CompiledFunction script, std::initializer_list<RValue> values) {
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    return RunWith(script, pointers);
  }
  // The same with the caller's own values, which the script may write into.
  static RValue RunWith(TQL_CompiledFunction script, std::vector<RValue*> args) {
    RValue result;
    RValue_ConstructUndefined(&result);
    CInstance* global = AsInstance(Object_GlobalObject());
    script(global, global, result, static_cast<int>(args.size()), args.data());
    return result;
  }
  // Calls a method value held in a global variable, as game code does.
  static RValue CallGlobalMethod(const char* name, std::initializer_list<RValue> values) {
    const RValue* method = GlobalValue(name);
    EXPECT_NE(method, nullptr) << name;
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    if (!method) return result;
    CInstance* global = AsInstance(Object_GlobalObject());
    Method_Call(global, global, result, static_cast<int>(pointers.size()), *method, pointers.data());
    return result;
  }
  static const RValue* GlobalValue(const char* name) {
    return KKObjectBase_FindVarRefByName(Object_GlobalObject(), name);
  }

  static RValue Numbers(std::initializer_list<double> values) { return Numbers(std::vector<double>(values)); }
  static RValue Numbers(const std::vector<double>& values) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double d : values) r->items[i++].real = d;
    return v;
  }
  static std::vector<double> Reals(const RValue& array) {
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY || !array.array) return out;
    for (int32_t i = 0; i < array.array->length; ++i) out.push_back(array.array->items[i].real);
    return out;
  }

 private:
  void LoadGameCode() {
    // The order of the game data's list: the formats first, the rest after.
    ASSERT_TRUE(GameCode_Load(
        code_,
        {"tql_GlobalScript_0", "tql_GlobalScript__mbuff_init", "tql_GlobalScript_pmf_system",
         "tql_GlobalScript_quaternions", "tql_GlobalScript_matrices", "tql_GlobalScript_dual_quaternions",
         "tql_GlobalScript_vectors", "tql_GlobalScript_mat4_ortho_LH_MO", "tql_GlobalScript_Utility"}));
  }

  GameCodeImage code_;
};
