#include "vm_env.h"

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "core/values/conversions.h"

VMTestLog& VM_TestLog() {
  static VMTestLog log;
  return log;
}

namespace {

void RecordSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
  VM_TestLog().selves.push_back(AsObject(self));
}

void Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  for (int i = 0; i < argc; ++i) VM_TestLog().numbers.push_back(RValue_AsReal(&args[i]));
}

// The sum of the arguments, each read as a number.
void Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  double total = 0;
  for (int i = 0; i < argc; ++i) total += RValue_AsReal(&args[i]);
  RValue_ConstructFromReal(&result, total);
}

// The first argument minus the second (argument order on the stack).
void Minus(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromReal(&result, RValue_AsReal(&args[0]) - RValue_AsReal(&args[1]));
}

void StackSize(RValue& result, CInstance*, CInstance*, int, RValue*) {
  VMExecContext* ctx = VM_GetState().innermost;
  int32_t size = ctx ? ctx->stackSize : 0;
  if (size > VM_TestLog().maxStackSize) VM_TestLog().maxStackSize = size;
  RValue_ConstructFromReal(&result, size);
}

void Fail(RValue&, CInstance*, CInstance*, int, RValue*) {
  Error_Report("failed on purpose");
}

}  // namespace

void VM_RegisterTestBuiltins() {
  // Keyed on the table, not on a flag: other fixtures free the table.
  if (Code_Function_FindBuiltin("vm_record") >= 0) return;
  VM_RegisterBuiltins();
  InternalBuiltins_Register();
  Code_Function_Add("vm_record_self", RecordSelf, 0);
  Code_Function_Add("vm_record", Record, -1);
  Code_Function_Add("vm_sum", Sum, -1);
  Code_Function_Add("vm_minus", Minus, 2);
  Code_Function_Add("vm_stack_size", StackSize, 0);
  Code_Function_Add("vm_fail", Fail, 0);
}

void VM_AddTestBuiltin(const char* name, TQL_BuiltinFunction function, int32_t argumentCount) {
  if (Code_Function_FindBuiltin(name) < 0) Code_Function_Add(name, function, argumentCount);
}
