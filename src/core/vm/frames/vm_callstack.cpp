// debug_get_callstack: the names and lines of the running compiled
// functions and of the builtins called from byte code, innermost first.
#include <cstdio>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/array.h"
#include "core/vm/exec/vm_exec.h"

namespace {

constexpr int32_t kDefaultDepth = 100;

void DebugGetCallstack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const int32_t maxDepth = argc > 0 ? Arg_GetInt32(args, 0) : kDefaultDepth;
  int32_t count = 0;
  for (const StackTraceFrame* f = g_StackTraceHead; f; f = f->prev) ++count;
  const int32_t n = count < maxDepth ? count : (maxDepth > 0 ? maxDepth : 0);
  RValueArray* array = RValue_NewArray(&result, n + 1);
  if (!array || array->length < n + 1) return;
  const StackTraceFrame* f = g_StackTraceHead;
  for (int32_t i = 0; i < n; ++i, f = f->prev) {
    RValue* element = &array->items[i];
    if (f->line < 0) {
      RValue_SetString(element, f->name ? f->name : "");
      continue;
    }
    char text[1024];
    std::snprintf(text, sizeof(text), "%s:%d", f->name ? f->name : "", f->line + 1);
    RValue_SetString(element, text);
  }
}

}  // namespace

void VM_RegisterBuiltins() {
  Code_Function_Add("debug_get_callstack", DebugGetCallstack, -1);
}
