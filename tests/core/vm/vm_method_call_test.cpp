// Script calls keep the script lookup's answer per record: each gives what
// the numbered handlers give (the loop a stepping debugger runs), and a kept
// answer follows every change that can alter it.
#include <string>
#include <vector>

#include "core/vm/vm_breakpoints.h"
#include "value_makers.h"
#include "vm_env.h"

namespace {

class VMScriptCallCacheTest : public VMTest {
 protected:
  // The caller's result (or its error) in the plain loop or the numbered one.
  std::string Run(VMProgram& program, bool numbered, const char* name) {
    const bool saved = VM_SteppingRequested();
    VM_SteppingRequested() = numbered;
    std::string result;
    const std::string error = ErrorOf([&] { result = VM_Describe(program.Run(name, self_)); });
    VM_SteppingRequested() = saved;
    return error.empty() ? result : "error " + error;
  }
  // The same in both loops, returned.
  std::string RunBoth(VMProgram& program, const char* name) {
    const std::string numbered = Run(program, true, name);
    const std::string plain = Run(program, false, name);
    EXPECT_EQ(plain, numbered) << name;
    return plain;
  }

  void SetUp() override {
    VMTest::SetUp();
    self_ = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ObjectContainer_Add(self_);
  }

  KKObjectBase* self_ = nullptr;
};

// Script calls keep the lookup's answer per record until the hook's owner
// tells of a change: a new answer is taken at the next call.
TEST_F(VMScriptCallCacheTest, AScriptCallFollowsTheLookupsAnswerWhenItChanges) {
  Asm one, two, caller;
  one.PushI(1).Conv(VmType::I, VmType::V).Ret(VmType::V);
  two.PushI(2).Conv(VmType::I, VmType::V).Ret(VmType::V);
  caller.Call("one", 0).Ret(VmType::V);
  VMProgram program({{"one", one.Finish()}, {"two", two.Finish()}, {"caller", caller.Finish()}});
  EXPECT_EQ(RunBoth(program, "caller"), "real 1.000000");
  static VMProgram* current;
  current = &program;
  auto saved = VM_Hooks().scriptCode;
  VM_Hooks().scriptCode = [](int32_t) { return current->Code("two"); };
  VM_CodeLookupChanged();
  EXPECT_EQ(RunBoth(program, "caller"), "real 2.000000");
  VM_Hooks().scriptCode = [](int32_t) -> VMCode* { return nullptr; };
  VM_CodeLookupChanged();
  EXPECT_EQ(RunBoth(program, "caller"), "error call to non-existent script\n");
  VM_Hooks().scriptCode = saved;
  VM_CodeLookupChanged();
  EXPECT_EQ(RunBoth(program, "caller"), "real 1.000000");
  // Code freed under a kept answer: the call finds no byte code.
  VMCode_Free(program.Code("one"));
  EXPECT_EQ(RunBoth(program, "caller"), "kind 5");
}

}  // namespace
