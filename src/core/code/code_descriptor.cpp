// The registrations of compiled game code and the descriptor that hands them
// to the game data loader.
#include "core/code/code_descriptor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"

namespace {

struct Registrations {
  std::vector<CompiledScriptEntry> code;
  bool sorted = false;  // code is in name order (a descriptor was made since the last registration)
  std::vector<CompiledCodeRef*> variables;
  std::vector<CompiledCodeRef*> functions;
};

// Built on first use: registrars run during static construction, in an
// order between files that nothing fixes.
Registrations& Registered() {
  static auto* registrations = new Registrations();
  return *registrations;
}

CompiledCodeDescriptor* g_current = nullptr;

bool ByName(const CompiledScriptEntry& a, const CompiledScriptEntry& b) {
  return std::strcmp(a.name, b.name) < 0;
}

// In name order the search halves (a game links thousands of names against
// thousands of registrations); it finds the first of equal names, as the
// walk does.
const CompiledScriptEntry* FindRegistered(const char* name) {
  const Registrations& r = Registered();
  if (r.sorted) {
    auto before = [](const CompiledScriptEntry& e, const char* key) { return std::strcmp(e.name, key) < 0; };
    auto at = std::lower_bound(r.code.begin(), r.code.end(), name, before);
    return at != r.code.end() && std::strcmp(at->name, name) == 0 ? &*at : nullptr;
  }
  for (const CompiledScriptEntry& e : r.code) {
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

CompiledCodeRef** NullTerminated(const std::vector<CompiledCodeRef*>& refs) {
  auto** list = static_cast<CompiledCodeRef**>(KK_CALLOC(sizeof(CompiledCodeRef*) * (refs.size() + 1)));
  std::copy(refs.begin(), refs.end(), list);
  return list;
}

void SetScriptTable(CompiledScriptEntry* table, uint32_t count) {
  KK_FREE(g_current->scriptTable);
  g_current->scriptTable = table;
  g_current->scriptCount = count;
}

}  // namespace

void Code_RegisterCompiled(const char* name, TQL_CompiledFunction function, CompiledCodeRef* ref) {
  Registrations& r = Registered();
  r.code.push_back(CompiledScriptEntry{name, function, ref});
  r.sorted = false;
}

void Code_RegisterVariableRef(CompiledCodeRef* ref) {
  Registered().variables.push_back(ref);
}

void Code_RegisterFunctionRef(CompiledCodeRef* ref) {
  Registered().functions.push_back(ref);
}

TQL_CompiledFunction Code_FindCompiled(const char* name) {
  const CompiledScriptEntry* e = name ? FindRegistered(name) : nullptr;
  return e ? e->function : nullptr;
}

std::span<const CompiledScriptEntry> Code_Registrations() {
  return Registered().code;
}

int32_t Code_InitCompiledDescriptor(CompiledCodeDescriptor* descriptor) {
  Code_FreeCompiledDescriptor();
  Registrations& r = Registered();
  std::sort(r.code.begin(), r.code.end(), ByName);
  r.sorted = true;
  *descriptor = CompiledCodeDescriptor{};
  g_current = descriptor;
  auto* table =
      static_cast<CompiledScriptEntry*>(KK_CALLOC(sizeof(CompiledScriptEntry) * (r.code.size() + 1)));
  std::copy(r.code.begin(), r.code.end(), table);
  SetScriptTable(table, static_cast<uint32_t>(r.code.size()));
  descriptor->globalSlotCount = static_cast<uint32_t>(r.variables.size());
  descriptor->instanceSlotCount = static_cast<uint32_t>(r.variables.size());
  descriptor->variableRefs = NullTerminated(r.variables);
  descriptor->functionRefs = NullTerminated(r.functions);
  descriptor->stackTraceHead = &g_StackTraceHead;
  return 0;
}

CompiledCodeDescriptor* Code_CurrentDescriptor() {
  return g_current;
}

int32_t Code_LinkCodeEntries(std::span<const char* const> names) {
  if (!g_current) return static_cast<int32_t>(names.size());
  auto* table =
      static_cast<CompiledScriptEntry*>(KK_CALLOC(sizeof(CompiledScriptEntry) * (names.size() + 1)));
  int32_t missing = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const CompiledScriptEntry* found = names[i] ? FindRegistered(names[i]) : nullptr;
    table[i] = found ? *found : CompiledScriptEntry{names[i], nullptr, nullptr};
    if (!found) ++missing;
  }
  SetScriptTable(table, static_cast<uint32_t>(names.size()));
  return missing;
}

void Code_ResolveCompiledNames() {
  if (!g_current) return;
  for (CompiledCodeRef** v = g_current->variableRefs; v && *v; ++v)
    (*v)->id = Code_Variable_FindAllocByKind((*v)->name, 0);
  // A name that is neither a builtin nor a script of this data means code
  // and data that do not belong together: said at load, each call to it
  // is then reported where it is made.
  for (CompiledCodeRef** f = g_current->functionRefs; f && *f; ++f) {
    if (!Code_Function_Find((*f)->name, &(*f)->id))
      DebugConsole->Output(
          "Load error: the compiled code calls %s, which is neither a builtin nor a script\n", (*f)->name);
  }
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* script = Script_Get(i);
    const CompiledScriptEntry* e = script ? Code_CompiledEntry(script->codeIndex) : nullptr;
    if (e && e->ref) e->ref->id = FUNCTION_ID_SCRIPT_BASE + i;
  }
}

void Code_FreeCompiledDescriptor() {
  if (!g_current) return;
  KK_FREE(g_current->scriptTable);
  KK_FREE(g_current->variableRefs);
  KK_FREE(g_current->functionRefs);
  *g_current = CompiledCodeDescriptor{};
  g_current = nullptr;
}

// The game data and the compiled code are built apart, so a code index is
// checked against the table rather than trusted.
const CompiledScriptEntry* Code_CompiledEntry(int32_t codeIndex) {
  if (!g_current || codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= g_current->scriptCount)
    return nullptr;
  return &g_current->scriptTable[codeIndex];
}
