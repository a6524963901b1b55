// The global variables: held in the global object's variable map by id, with
// the global-flag table that tells the interpreter which ids its builtin
// scope treats as globals.
#include <utility>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/gc/gc_roots.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/array_write.h"
#include "core/objects/method_value.h"

namespace {

constexpr int32_t kGlobalFlagsLength = 10000;

int32_t g_globalCount = 0;

}  // namespace

// Empty until Variable_Global_Init sizes it.
uint8_t* g_GlobalFlags = nullptr;
int32_t g_GlobalFlagsLength = 0;

int32_t& Variable_GlobalCount() {
  return g_globalCount;
}

void Variable_Global_Init() {
  KK_FREE(g_GlobalFlags);
  g_GlobalFlags = static_cast<uint8_t*>(KK_CALLOC(kGlobalFlagsLength));
  g_GlobalFlagsLength = kGlobalFlagsLength;
}

uint8_t Variable_GlobalFlag(int32_t id) {
  int32_t p = id - kUserVariableBase;
  return p >= 0 && p < g_GlobalFlagsLength ? g_GlobalFlags[p] : 0;
}

int32_t Variable_GlobalFlagsLength() {
  return g_GlobalFlagsLength;
}

void Variable_GlobalFlags_Free() {
  KK_FREE(g_GlobalFlags);
  g_GlobalFlags = nullptr;
  g_GlobalFlagsLength = 0;
}

namespace {

// An unset global whose name is a function reads as a method value for it:
// a builtin's entry for a builtin, the script itself for a script. Extension
// functions have no method form here.
bool FunctionNamedLike(int32_t id, RValue* out) {
  int32_t function = -1;
  if (!Code_Function_Find(Code_Variable_GetName(-1, id), &function)) return false;
  if (function < FUNCTION_ID_SCRIPT_BASE) {
    RValue_NewMethodObject(out);
    auto* method = static_cast<CScriptRef*>(RValue_GetObject(out));
    if (!method) return false;
    const char* name = nullptr;
    int32_t argc = 0;
    Code_Function_GetInfo(function, &name, &method->builtinEntry, &argc);
    method->name = name;
    return true;
  }
  if (function >= FUNCTION_ID_EXTENSION_BASE) return false;
  RValue undefinedSelf(RValue::EmptyKind{VALUE_UNDEFINED});
  Method_CreateForFunction(out, &undefinedSelf, function);
  return !out->IsUndefined();
}

}  // namespace

bool Variable_Global_Get(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow) {
  KKObjectBase* global = Object_GlobalObject();
  if (!global || global->slotCount == 0) return false;
  RValue* slot = Variable_GetOwnSlot(global, id);
  if (forWrite && (slot->kind & RVALUE_KIND_MASK) != VALUE_ARRAY) Array_MakeUnownedValue(slot, global);
  KKObjectBase* savedOwner = VariableOwner;
  VariableOwner = global;
  bool r = Array_Access(out, slot, global, arrayIndex, forWrite, grow);
  VariableOwner = savedOwner;
  if (out->IsUnset()) {
    RValue method;
    if (FunctionNamedLike(id, &method)) {
      *out = std::move(method);
      return true;
    }
  }
  return r;
}

// The slot keeps its attribute flags across the store; a global set for the
// first time is enumerable, configurable and writable.
void Variable_Global_Set(int32_t id, int32_t arrayIndex, const RValue* value) {
  KKObjectBase* global = Object_GlobalObject();
  if (!global) return;
  GCRootGuard root(global);
  if (global->slotCount == 0) return;
  RValue* slot = Variable_GetOwnSlot(global, id);
  uint32_t flags = slot->flags;
  bool wasUnset = slot->IsUnset();
  Array_SetValue(slot, value, global, arrayIndex);
  slot->flags = wasUnset ? RVALUE_FLAG_ALL_ATTRIBUTES : flags;
}
