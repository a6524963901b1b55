#pragma once
// The interpreter's test fixture: the object model and the error reporter as
// in a running game, a global object, the interpreter's builtins, and a few
// test builtins that byte code calls to show what it saw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "object_env.h"
#include "vm_program.h"

using datafile::Asm;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

// What the test builtins recorded.
struct VMTestLog {
  std::vector<KKObjectBase*> selves;  // vm_record_self
  std::vector<double> numbers;        // vm_record
  int32_t maxStackSize = 0;           // vm_stack_size
};
VMTestLog& VM_TestLog();

// Registers the test builtins and the interpreter's own, unless the table
// has them already.
void VM_RegisterTestBuiltins();
// Adds one builtin unless the table has it already.
void VM_AddTestBuiltin(const char* name, TQL_BuiltinFunction function, int32_t argumentCount);

class VMTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    VM_RegisterTestBuiltins();
    VM_TestLog() = {};
    Object_GlobalObject() = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  }
  void TearDown() override {
    EXPECT_EQ(VM_GetState().innermost, nullptr);
    EXPECT_EQ(VM_GetState().nesting, 0);
    EXPECT_EQ(VM_GetState().totalDepth, 0);
    Object_GlobalObject() = nullptr;
  }

  // One entry named "main" holding the code.
  static VMProgram::Entry Main(Asm& a, uint16_t argumentWord = 0) {
    return {"main", a.Finish(), 0, argumentWord};
  }

  static double Number(const RValue& v) {
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    return v.real;
  }
};

// A value as a short text (kind and contents), for results compared as text.
inline std::string VM_Describe(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_REAL:
      return std::isnan(v.real) ? "real nan" : "real " + std::to_string(v.real);
    case VALUE_INT32:
      return "int " + std::to_string(v.i32);
    case VALUE_STRING:
      return std::string("string ") + v.Text();
    default:
      return "kind " + std::to_string(v.Kind());
  }
}
