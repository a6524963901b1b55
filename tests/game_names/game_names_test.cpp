// Every name the game's compiled code calls exists in the runner as its
// start-up makes it: the real assembly and the builtin groups the data
// header's load registers, not the partial set the game's script tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/code_descriptor.h"
#include "shell/builtins/builtin_groups.h"
#include "shell/loop/runner.h"

namespace {

class RealBuiltins : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(Runner_Init());
    InitTQLFunctions();
    ASSERT_EQ(Code_InitCompiledDescriptor(&descriptor_), 0);
  }
  static CompiledCodeDescriptor descriptor_;
};
CompiledCodeDescriptor RealBuiltins::descriptor_;

const ::testing::Environment* const g_real = ::testing::AddGlobalTestEnvironment(new RealBuiltins);

// A function ref names a builtin or one of the game's own scripts (whose
// compiled function is registered as tql_Script_<name>).
TEST(GameNames, EveryFunctionTheGameCallsIsABuiltinOrAScript) {
  int32_t refs = 0;
  std::set<std::string> missing;
  for (CompiledCodeRef** f = RealBuiltins::descriptor_.functionRefs; f && *f; ++f, ++refs) {
    const std::string name = (*f)->name;
    if (Code_Function_FindBuiltin(name.c_str()) >= 0) continue;
    if (Code_FindCompiled(("tql_Script_" + name).c_str())) continue;
    missing.insert(name);
  }
  EXPECT_GT(refs, 100);
  for (const std::string& name : missing)
    ADD_FAILURE() << "the game calls " << name << ", which the runner lacks";
}

// Builtin variables are named as text at the call: the names are the
// literals passed to the game's by-name accessors, read from its source.
std::set<std::string> BuiltinVariableNamesInGameSource() {
  static const std::regex call(
      R"re(\b(GetBuiltin|SetBuiltinOnStrict|SetBuiltin|BuiltinGlobal)\(([^;"]*?)"([A-Za-z_0-9]+)")re");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KK_GAME_SOURCE_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
      names.insert((*m)[3].str());
  }
  return names;
}

TEST(GameNames, EveryBuiltinVariableTheGameNamesExists) {
  std::set<std::string> names = BuiltinVariableNamesInGameSource();
  // Named through a variable of the caller (an axis, a door's flag): the
  // values those callers pass.
  names.insert({"x", "y", "direction", "image_angle"});
  EXPECT_GT(names.size(), 10u);
  for (const std::string& name : names)
    EXPECT_GE(Variable_BuiltIn_Find(name.c_str()), 0) << "the game names builtin variable " << name;
}

}  // namespace
