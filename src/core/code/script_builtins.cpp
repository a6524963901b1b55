// The script builtins: script_execute, script_execute_ext, script_exists and
// script_get_name.
#include "core/code/builtin_args.h"
#include "core/code/script.h"
#include "core/errors/error.h"
#include "core/memory/small_buffer.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"

namespace {

constexpr const char* kNoScript = "Trying to execute non-existing script.";

// The callee's own copies of its arguments; common calls copy them to the
// stack rather than to a heap block.
using ArgumentCopies = SmallBuffer<RValue, 16>;

// A script or function reference: a number, or a script ref holding the id.
int32_t FunctionArg(RValue* args) {
  return Arg_RefIndex(args, 0, REF_SCRIPT, true);
}

bool IsBuiltinIndex(int32_t value) {
  return value >= 0 && value < FUNCTION_ID_SCRIPT_BASE && value < g_BuiltinCount;
}

// Runs a script with the current argument count set for the call; its
// result moves into the builtin's result.
void RunScript(RValue& result, CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
               RValue initial) {
  RValue scriptResult = std::move(initial);
  Script_Run(id, self, other, argc, &scriptResult, args);
  result = std::move(scriptResult);
}

void ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  int32_t value = argc > 0 ? FunctionArg(args) : -1;
  int32_t rest = argc > 0 ? argc - 1 : 0;
  if (IsBuiltinIndex(value)) {
    Code_Function_Call(value, result, self, other, rest, args + 1);
    return;
  }
  if (value < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(value - FUNCTION_ID_SCRIPT_BASE)) {
    Error_Report("%s", kNoScript);
    return;
  }
  // The script owns its argument copies: release them when it returns.
  ArgumentCopies copies(args + 1, static_cast<size_t>(rest));
  RunScript(result, self, other, value, rest, copies.data(), RValue(RValue::EmptyKind{VALUE_UNDEFINED}));
}

// The selected elements of the argument array; false after a report.
bool SelectElements(int argc, RValue* args, RValue** first, int32_t* length) {
  RValueArray* array = (args[1].kind & RVALUE_KIND_MASK) == VALUE_ARRAY ? args[1].array : nullptr;
  *first = array ? array->items : nullptr;
  *length = array && array->items ? array->length : 0;
  if (argc > 2) {
    int32_t offset = Arg_GetInt32(args, 2);
    if (offset < 0 || offset > *length) {
      Error_Report("array base offset %d is out of range 0..%d", offset, *length);
      return false;
    }
    if (*first) *first += offset;
    *length -= offset;
  }
  if (argc > 3) {
    int32_t count = Arg_GetInt32(args, 3);
    if (count < *length) *length = count < 0 ? 0 : count;
  }
  if (!array) {
    Error_Report("script_execute_ext : argument 2 is not an array");
    return false;
  }
  return true;
}

void ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 2) {
    Error_Report("script_execute_ext : argument 2 is not an array");
    return;
  }
  RValue* elements = nullptr;
  int32_t length = 0;
  if (!SelectElements(argc, args, &elements, &length)) return;
  int32_t value = FunctionArg(args);
  ArgumentCopies copies(elements, static_cast<size_t>(length));
  if (IsBuiltinIndex(value)) {
    Code_Function_Call(value, result, self, other, length, copies.data());
  } else if (value >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(value - FUNCTION_ID_SCRIPT_BASE)) {
    RunScript(result, self, other, value, length, copies.data(), RValue(0.0));
  } else {
    Error_Report("%s", kNoScript);
  }
}

void ScriptExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  int32_t value = argc > 0 ? FunctionArg(args) : -1;
  RValue_AssignReal(&result, value >= 0 && Script_Exists(value) ? 1.0 : 0.0);
}

void ScriptGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (CScriptRef* method = Value_GetMethod(&args[0])) {
    if (!method->name && method->compiledEntry) {
      if (CScript* script = Script_FindByFunction(method->compiledEntry)) method->name = script->name;
    }
    if (method->name) RValue_SetString(&result, method->name);
    return;
  }
  int32_t value = FunctionArg(args);
  const char* name = "<unknown>";
  if (value < 0) {
    name = "<undefined>";
  } else if (value >= FUNCTION_ID_SCRIPT_BASE) {
    name = Script_GetName(value);
  } else if (value < g_BuiltinCount) {
    name = g_BuiltinFunctions[value].name;
  }
  RValue_SetString(&result, name);
}

}  // namespace

void Script_RegisterBuiltins() {
  Code_Function_Add("script_exists", ScriptExists, 1);
  Code_Function_Add("script_get_name", ScriptGetName, 1);
  Code_Function_Add("script_execute", ScriptExecute, -1);
  Code_Function_Add("script_execute_ext", ScriptExecuteExt, -1);
}
