// Code objects, the registry that rooms use, and running code.
#include "core/code/code.h"

#include <cstring>
#include <unordered_map>

#include "core/code/host_hooks.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"
#include "core/vm/frames/vm_debug_info.h"

namespace {

bool g_compiledMode = true;
const CodeEntryInfo* g_entries = nullptr;
int32_t g_entryCount = 0;

CCode* g_listHead = nullptr;
int32_t g_listCount = 0;

CCode** g_registry = nullptr;
int32_t g_registryCount = 0;
int32_t g_registryCapacity = 0;

constexpr uint32_t kIndexBit31 = 0x80000000u;

bool IsScriptFunctionName(const char* name) {
  return name &&
         (std::strncmp(name, "tql_Script", 10) == 0 || std::strncmp(name, "tql_GlobalScript", 16) == 0);
}

// The code's debug data: a count of 32-bit words, the position table's
// words, then the source text (the loader has checked that all of it lies
// in the file). The table is data, not code, so its buffer registers no code
// range: nothing of it can become a breakpoint location.
void AttachDebugInfo(CCode* code, const uint8_t* block) {
  // The records are read in place, which needs them on a word boundary.
  if (reinterpret_cast<uintptr_t>(block) % alignof(CodeDebugEntry) != 0) {
    DebugConsole->Output("Code %s: debug data off a word boundary, not used\n",
                         code->name ? code->name : "?");
    return;
  }
  uint32_t words = 0;
  std::memcpy(&words, block, 4);
  code->debugInfo = new VMBuffer(nullptr, 0, 0, 0);
  code->debugInfo->code = block + 4;
  code->debugInfo->size = static_cast<int32_t>(words * 4);
  code->vm.debugInfo = code->debugInfo;
  code->vm.sourceText = reinterpret_cast<const char*>(block + 4 + 4 * size_t{words});
}

}  // namespace

void Code_SetCompiledMode(bool compiled) {
  g_compiledMode = compiled;
}
bool Code_IsCompiledMode() {
  return g_compiledMode;
}

void Code_SetCodeEntries(std::span<const CodeEntryInfo> entries) {
  g_entries = entries.data();
  g_entryCount = static_cast<int32_t>(entries.size());
}
int32_t Code_EntryCount() {
  return g_entryCount;
}

constinit HostHooks g_hostHooks;

namespace {
constinit ScriptArgumentBlock g_outsideArguments;
}  // namespace
constinit ScriptArgumentBlock* g_scriptArguments = &g_outsideArguments;

// ---- Code objects -------------------------------------------------------

CCode::CCode(int32_t codeIndex, int32_t flag)
    : kind(flag + 1), index(static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & ~kIndexBit31)) {
  if (g_compiledMode) {
    entry = Code_CompiledEntry(index);
    if (entry) {
      name = entry->name;
      isScriptFunction = IsScriptFunctionName(name) ? 1 : 0;
    }
    if (!entry || !entry->function) {
      DebugConsole->Output("Code index %d (%s) has no compiled function\n", index, name ? name : "no name");
    }
  } else if (index < g_entryCount) {
    const CodeEntryInfo& e = g_entries[index];
    name = e.name;
    localsCount = e.localsCount;
    argumentCount = e.argumentWord & 0x1FFF;
    flags = (e.argumentWord >> 13) | ((static_cast<uint32_t>(codeIndex) & kIndexBit31) ? 8u : 0u);
    byteCode = new VMBuffer(e.byteCode, e.length, localsCount, e.argumentWord);
    VMCode_Bind(&vm, name, byteCode, e.argumentWord, (flags & 8u) != 0, &staticObject);
    if (e.debugInfo) AttachDebugInfo(this, e.debugInfo);
  }
  next = g_listHead;
  g_listHead = this;
  ++g_listCount;
}

CCode::~CCode() {
  for (CCode** link = &g_listHead; *link; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  --g_listCount;
  delete byteCode;
  delete debugInfo;
  VM_CodeLookupChanged();  // calls may hold this code as a lookup's answer
}

CCode* Code_ListHead() {
  return g_listHead;
}
int32_t Code_ListCount() {
  return g_listCount;
}

int32_t Code_IndexOfFunction(TQL_CompiledFunction fn) {
  // Built on first use and again whenever the list has changed.
  static std::unordered_map<TQL_CompiledFunction, int32_t> table;
  static const CCode* builtHead = nullptr;
  static int32_t builtCount = -1;
  if (builtHead != g_listHead || builtCount != g_listCount) {
    table.clear();
    for (const CCode* c = g_listHead; c; c = c->next)
      if (TQL_CompiledFunction f = c->Function()) table.emplace(f, c->index);
    builtHead = g_listHead;
    builtCount = g_listCount;
  }
  const auto found = table.find(fn);
  return found == table.end() ? -1 : found->second;
}

// ---- Registry -----------------------------------------------------------

// A registry index stays valid for the whole run: entries only append.
int32_t Code_Register(int32_t codeIndex, int32_t flag) {
  if (g_registryCount + 1 > g_registryCapacity) {
    int32_t capacity = (g_registryCapacity * 3 + 1) / 2;
    if (capacity == 0) capacity = g_entryCount;
    if (capacity < g_registryCount + 1) capacity = g_registryCount + 1;
    auto* grown =
        static_cast<CCode**>(KK_REALLOC(g_registry, sizeof(CCode*) * static_cast<size_t>(capacity)));
    if (!grown) return -1;
    g_registry = grown;
    g_registryCapacity = capacity;
  }
  g_registry[g_registryCount] = codeIndex == -1 ? nullptr : new CCode(codeIndex, flag);
  return g_registryCount++;
}

CCode* Code_GetByIndex(int32_t registryIndex) {
  return registryIndex >= 0 && registryIndex < g_registryCount ? g_registry[registryIndex] : nullptr;
}

int32_t Code_RegistryCount() {
  return g_registryCount;
}

int32_t Code_RegistryCapacity() {
  return g_registryCapacity;
}

void Code_RegistryFree() {
  for (int32_t i = 0; i < g_registryCount; ++i) delete g_registry[i];
  KK_FREE(g_registry);
  g_registry = nullptr;
  g_registryCount = g_registryCapacity = 0;
}

// ---- Running ------------------------------------------------------------

void Code_RunByteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc) {
  if (!code->byteCode || code->byteCode->size == 0) return;
  VM_RunCode(code, self, other, result, Script_CurrentArguments().values, argc);
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  return Code_ExecuteWith(Error_State().occurred, self, other, code, result, argc);
}

bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  return Code_Execute(self, other, code, result, argc);
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  return Code_Execute(self, other, code, result, argc);
}

KKObjectBase* Code_CreateStaticObject() {
  KKObjectBase* prototype = MethodPrototype_Get();
  KKObjectBase* object = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  object->prototype = prototype;
  object->className = "[[Method]]";
  object->getOwnProperty = JS_DefaultGetOwnProperty;
  object->flags |= OBJECT_FLAG_EXTENSIBLE;
  if (ObjectContainer_Get()) ObjectContainer_Add(object);
  return object;
}
