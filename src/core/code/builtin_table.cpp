// The builtin function table.
#include "core/code/builtin_table.h"

#include <cstring>

#include "core/code/host_hooks.h"
#include "core/code/script.h"
#include "core/errors/debug_counters.h"
#include "core/memory/runtime_memory.h"
#include "core/memory/small_buffer.h"
#include "core/values/hash.h"

BuiltinFunctionEntry* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinCount = 0;
int32_t g_BuiltinCapacity = 0;
BuiltinFunctionEntry* g_CurrentBuiltin = nullptr;

namespace {

constexpr int32_t kGrowth = 500;

// Name to the first index registered under it: a loaded game resolves
// thousands of names against a table of thousands. Keys are the entries' own
// names, which live as long as the table; the index is freed with it.
using BuiltinNameIndex = RobinHoodMap<const char*, int32_t, TextKeyTraits>;
BuiltinNameIndex* g_byName = nullptr;

}  // namespace

int32_t Code_Function_FindBuiltin(const char* name) {
  if (!name || !g_byName) return -1;
  const int32_t* index = g_byName->FindValue(name);
  return index ? *index : -1;
}

// Indices are handed out in registration order and never change: the array
// only grows, and entries are never removed.
void Code_Function_Add(const char* name, TQL_BuiltinFunction function, int32_t argumentCount, bool /*flag*/) {
  if (g_BuiltinCount == g_BuiltinCapacity) {
    g_BuiltinCapacity += kGrowth;
    g_BuiltinFunctions = static_cast<BuiltinFunctionEntry*>(Runtime_Realloc(
        g_BuiltinFunctions, sizeof(BuiltinFunctionEntry) * static_cast<size_t>(g_BuiltinCapacity)));
  }
  if (name) {
    if (!g_byName) g_byName = new BuiltinNameIndex(1024);
    if (!g_byName->FindValue(name)) g_byName->Insert(name, g_BuiltinCount);
  }
  g_BuiltinFunctions[g_BuiltinCount++] = BuiltinFunctionEntry{name, function, argumentCount};
}

int32_t Code_Function_Replace(const char* name, TQL_BuiltinFunction function) {
  if (!name) return -1;
  int32_t index = Code_Function_FindBuiltin(name);
  if (index >= 0) g_BuiltinFunctions[index].function = function;
  return index;
}

bool Code_Function_Find(const char* name, int32_t* id) {
  *id = -1;
  if (!name || !*name) return false;
  int32_t i = Script_FindIndex(name);
  if (i >= 0) {
    *id = FUNCTION_ID_SCRIPT_BASE + i;
    return true;
  }
  auto extension = Host_Hooks().extensionFind;
  i = extension ? extension(name) : -1;
  if (i >= 0) {
    *id = FUNCTION_ID_EXTENSION_BASE + i;
    return true;
  }
  *id = Code_Function_FindBuiltin(name);
  return *id >= 0;
}

void Code_Function_GetInfo(int32_t index, const char** name, TQL_BuiltinFunction* function,
                           int32_t* argumentCount) {
  if (index < 0 || index >= g_BuiltinCount) return;
  const BuiltinFunctionEntry& e = g_BuiltinFunctions[index];
  *name = e.name;
  *function = e.function;
  *argumentCount = e.argumentCount;
}

void Code_Function_Free() {
  delete g_byName;
  g_byName = nullptr;
  Runtime_Free(g_BuiltinFunctions);
  g_BuiltinFunctions = nullptr;
  g_BuiltinCount = 0;
  g_BuiltinCapacity = 0;
  g_CurrentBuiltin = nullptr;
}

namespace {

// Raw 16-byte slots: the copies are bitwise and never destroyed here.
struct RawSlot {
  alignas(RValue) unsigned char bytes[sizeof(RValue)];
};

}  // namespace

void Code_Function_CallWith(TQL_BuiltinFunction function, int32_t declared, RValue& result, CInstance* self,
                            CInstance* other, int argc, RValue* values, RValue** pointers) {
  if (argc < 0) argc = 0;
  // Even a builtin that takes any number gets one readable slot.
  const int wanted = declared > 0 ? declared : 1;
  if (!pointers && values && argc >= wanted) {
    function(result, self, other, argc, values);
    return;
  }
  const int count = argc > wanted ? argc : wanted;
  SmallBuffer<RawSlot, 16> block(static_cast<size_t>(count));
  auto* slots = reinterpret_cast<RValue*>(block.data());
  for (int i = 0; i < count; ++i) {
    if (i >= argc) {
      RValue_ConstructUndefined(&slots[i]);
    } else {
      std::memcpy(static_cast<void*>(&slots[i]), pointers ? pointers[i] : &values[i], sizeof(RValue));
    }
  }
  function(result, self, other, argc, slots);
}

// An error leaves the current builtin in place for whoever reports it.
void Code_Function_Call(int32_t index, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* values, RValue** pointers) {
  BuiltinFunctionEntry* saved = g_CurrentBuiltin;
  g_CurrentBuiltin = &g_BuiltinFunctions[index];
  ProfilerScope section(0, index);
  Code_Function_CallWith(g_CurrentBuiltin->function, g_CurrentBuiltin->argumentCount, result, self, other,
                         argc, values, pointers);
  g_CurrentBuiltin = saved;
}
