// The script table: loading from the SCPT chunk, lookups and their caches,
// and running a script by index or id.
#include "core/code/script.h"

#include <cstring>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/exceptions.h"
#include "core/memory/memory_manager.h"
#include "core/memory/small_buffer.h"
#include "core/objects/method_value.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"
#include "core/vm/exec/vm_exec.h"

namespace {

constexpr int32_t kScriptIdBase = FUNCTION_ID_SCRIPT_BASE;
constexpr const char* kScriptPrefix = "tql_Script_";
constexpr size_t kScriptPrefixLength = 11;
// Calls with up to this many arguments pass them without a heap block.
constexpr size_t kInlineArguments = 16;

// The table: scripts and a parallel array of name copies; an empty SCPT slot
// leaves both null.
CScript** g_scripts = nullptr;
char** g_names = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

struct PointerKeyTraits {
  static uint32_t Hash(const void* key) {
    auto bits = reinterpret_cast<uintptr_t>(key);
    return MurmurHash3_x86_32(&bits, sizeof(bits), 0);
  }
  static bool Equal(const void* a, const void* b) { return a == b; }
};
using FunctionCache = RobinHoodMap<const void*, CScript*, PointerKeyTraits>;
using CodeIndexCache = RobinHoodMap<int32_t, CScript*, Int32KeyTraits>;
FunctionCache* g_byFunction = nullptr;
CodeIndexCache* g_byCodeIndex = nullptr;

// Every name a script answers to by short name: its own, and without the
// script prefix when it has one; each maps to the highest index giving it.
// g_byName holds the full names alone, the same way (a loaded game's code
// resolves every name it calls through it). Keys point into g_names, so the
// indexes are built after them and freed with them.
using NameIndex = RobinHoodMap<const char*, int32_t, TextKeyTraits>;
NameIndex* g_byShortName = nullptr;
NameIndex* g_byName = nullptr;

void AddName(NameIndex* index, const char* key, int32_t at) {
  if (!index->FindValue(key)) index->Insert(key, at);
}

void BuildNameIndexes() {
  g_byShortName = new NameIndex(8);
  g_byName = new NameIndex(8);
  for (int32_t i = g_count - 1; i >= 0; --i) {
    const char* name = g_names[i];
    if (!name) continue;
    AddName(g_byName, name, i);
    AddName(g_byShortName, name, i);
    if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0)
      AddName(g_byShortName, name + kScriptPrefixLength, i);
  }
}

// Answers (misses included) depend on the table, so they go with it.
void ClearCaches() {
  delete g_byFunction;
  g_byFunction = nullptr;
  delete g_byCodeIndex;
  g_byCodeIndex = nullptr;
}

void FreeTable() {
  for (int32_t i = 0; i < g_count; ++i) {
    delete g_scripts[i];
    String_Free(g_names[i]);
  }
  delete g_byShortName;
  g_byShortName = nullptr;
  delete g_byName;
  g_byName = nullptr;
  KK_FREE(g_scripts);
  KK_FREE(g_names);
  g_scripts = nullptr;
  g_names = nullptr;
  g_count = g_capacity = 0;
  VM_CodeLookupChanged();  // the calls' cached answers named these scripts
  ClearCaches();
  // The static objects went with the keep-alive container that held them.
  Script_ClearStaticObjectCache();
}

int32_t IndexOf(int32_t indexOrId) {
  return indexOrId >= kScriptIdBase ? indexOrId - kScriptIdBase : indexOrId;
}

bool ReadWord(const uint8_t* data, size_t size, size_t at, uint32_t* out) {
  if (at > size || size - at < 4) return false;
  std::memcpy(out, data + at, 4);
  return true;
}

}  // namespace

// ---- CScript ------------------------------------------------------------

CScript::CScript(const char* scriptName) : name(scriptName) {}

CScript::~CScript() {
  delete code;
}

bool CScript::Load(const uint8_t* image, size_t imageSize, uint32_t entryOffset) {
  uint32_t nameOffset = 0, index = 0;
  if (!ReadWord(image, imageSize, entryOffset, &nameOffset) ||
      !ReadWord(image, imageSize, size_t{entryOffset} + 4, &index)) {
    return false;
  }
  if (nameOffset != 0 &&
      (nameOffset >= imageSize || !std::memchr(image + nameOffset, 0, imageSize - nameOffset))) {
    return false;
  }
  delete code;
  code = nullptr;
  entry = nullptr;
  staticObject = nullptr;
  name = nameOffset ? reinterpret_cast<const char*>(image + nameOffset) : nullptr;
  codeIndex = static_cast<int32_t>(index);
  return true;
}

bool CScript::CreateCode() {
  if (Code_IsCompiledMode()) {
    // Bit 31 marks a constructor; the entry is found by the index below it.
    entry = Code_CompiledEntry(static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & 0x7FFFFFFFu));
    return true;
  }
  if (Code_EntryCount() == 0) return false;
  delete code;
  code = new CCode(codeIndex, 0);
  return true;
}

// ---- Lifecycle ----------------------------------------------------------

void Script_Init() {
  if (!g_scripts && !g_names) return;
  OutputConsole->Output("Script_Init called with Script_Main_number %d\n", g_count);
  FreeTable();
}

bool Script_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize) {
  Script_Init();
  uint32_t count = 0;
  if (!ReadWord(body, size, 0, &count) || count > (size - 4) / 4) return false;
  g_scripts = static_cast<CScript**>(KK_CALLOC(sizeof(CScript*) * (count ? count : 1)));
  g_names = static_cast<char**>(KK_CALLOC(sizeof(char*) * (count ? count : 1)));
  if (!g_scripts || !g_names) {  // reported by the memory manager
    FreeTable();
    return false;
  }
  g_count = g_capacity = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    ReadWord(body, size, 4 + size_t{i} * 4, &offset);
    if (offset == 0) continue;
    auto* script = new CScript("");
    g_scripts[i] = script;
    if (!script->Load(image, imageSize, offset)) {
      FreeTable();
      return false;
    }
    g_names[i] = String_Dup(script->name);
  }
  BuildNameIndexes();
  VM_CodeLookupChanged();
  return true;
}

// ---- Lookups ------------------------------------------------------------

void Script_ClearLookupCaches() {
  ClearCaches();
}

CScript* Script_Get(int32_t index) {
  return index >= 0 && index < g_count ? g_scripts[index] : nullptr;
}

bool Script_Exists(int32_t indexOrId) {
  return Script_Get(IndexOf(indexOrId)) != nullptr;
}

int32_t Script_Count() {
  return g_count;
}

int32_t Script_FindIndex(const char* name) {
  if (!name || !g_byName) return -1;
  const int32_t* index = g_byName->FindValue(name);
  return index ? *index : -1;
}

int32_t Script_FindByShortName(const char* name) {
  if (!name || !g_byShortName) return -1;
  const int32_t* index = g_byShortName->FindValue(name);
  return index ? kScriptIdBase + *index : -1;
}

const char* Script_GetName(int32_t indexOrId) {
  CScript* script = Script_Get(IndexOf(indexOrId));
  if (!script || !script->name) return "<undefined>";
  const char* name = script->name;
  return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByFunction(TQL_CompiledFunction function) {
  if (!g_byFunction) g_byFunction = new FunctionCache(8);
  const void* key = reinterpret_cast<const void*>(function);
  if (CScript** cached = g_byFunction->FindValue(key)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < g_count && !found; ++i) {
    if (g_scripts[i] && g_scripts[i]->Function() == function) found = g_scripts[i];
  }
  g_byFunction->Insert(key, found);
  return found;
}

// Only byte-code mode gives scripts code objects, so compiled mode finds none.
CScript* Script_FindById(int32_t codeIndex) {
  if (!g_byCodeIndex) g_byCodeIndex = new CodeIndexCache(8);
  if (CScript** cached = g_byCodeIndex->FindValue(codeIndex)) return *cached;
  CScript* found = nullptr;
  for (int32_t i = 0; i < g_count && !found; ++i) {
    if (g_scripts[i] && g_scripts[i]->code && g_scripts[i]->code->index == codeIndex) found = g_scripts[i];
  }
  g_byCodeIndex->Insert(codeIndex, found);
  return found;
}

// ---- Running ------------------------------------------------------------

namespace {

// A block of the script's own is the current one until every exit, which
// puts the one before back (a running context's own block is never written
// here). It starts as a copy of the one it replaces.
class ArgumentScope {
 public:
  ArgumentScope() : block_(Script_CurrentArguments()), saved_(Script_UseArguments(&block_)) {}
  ~ArgumentScope() { Script_UseArguments(saved_); }
  ArgumentScope(const ArgumentScope&) = delete;
  ArgumentScope& operator=(const ArgumentScope&) = delete;

 private:
  ScriptArgumentBlock block_;
  ScriptArgumentBlock* saved_;
};

void RunByteCodeScript(CScript* script, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                       RValue* args) {
  CCode* code = script->code;
  if (!code || code->Function() || !code->byteCode || code->byteCode->size == 0) return;
  Script_CurrentArguments() = ScriptArgumentBlock{args, argc};
  Code_ExecuteOrError(self, other, code, result, self != nullptr ? 1 : 0);
  for (int32_t i = 0; i < argc; ++i) RValue_AssignUndefined(&args[i]);
}

}  // namespace

bool Script_Run(int32_t indexOrId, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                RValue* args) {
  ArgumentScope saved;
  CScript* script = Script_Get(IndexOf(indexOrId));
  if (!script) return false;
  if (!Code_IsCompiledMode()) {
    RunByteCodeScript(script, self, other, argc, result, args);
    return true;
  }
  TQL_CompiledFunction function = script->Function();
  if (!function) return true;
  Script_CurrentArguments() = ScriptArgumentBlock{args, argc};
  SmallBuffer<RValue*, kInlineArguments> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int32_t i = 0; i < argc; ++i) pointers[static_cast<size_t>(i)] = &args[i];
  function(self, other, *result, argc, pointers.data());
  return true;
}

// ---- Scripts as method values --------------------------------------------

KKObjectBase* Script_StaticObject(int32_t index) {
  CScript* script = Script_Get(index);
  if (!script) return nullptr;
  if (!script->staticObject) script->staticObject = Code_CreateStaticObject();
  return script->staticObject;
}

const char* Script_FullName(int32_t index) {
  CScript* script = Script_Get(index);
  return script ? script->name : nullptr;
}

bool Script_BindMethod(CScriptRef* method, int32_t index) {
  CScript* script = Script_Get(index);
  if (!script) return false;
  method->script = script;
  method->compiledEntry = script->Function();
  method->name = script->name;
  return true;
}

// Frees the table; the global-script code objects go with script preparation.
void Script_FreeTable() {
  FreeTable();
}
