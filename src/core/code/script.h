#pragma once
// Script resources: the script table loaded from the SCPT chunk, its
// lookups, the preparation step that creates every script's code and runs
// the global scripts (GLOB), the game-end scripts (TQEN), running a script
// by index or id, and the script builtins.
#include <cstdint>
#include <span>
#include <vector>

#include "core/code/code.h"

struct CScriptRef;

struct CScript {
  explicit CScript(const char* name);
  virtual ~CScript();  // deletes the script's code object
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // The name points at the entry's text in the game data.
  bool Load(const uint8_t* image, size_t imageSize, uint32_t entryOffset);
  bool CreateCode();
  CCode* GetCode() const { return code; }
  TQL_CompiledFunction Function() const { return entry ? entry->function : nullptr; }

  CCode* code = nullptr;                       // byte-code mode
  const CompiledScriptEntry* entry = nullptr;  // compiled mode
  KKObjectBase* staticObject = nullptr;
  int32_t codeIndex = 0;
  const char* name = nullptr;
  int32_t reserved = 0;
};

// Lifecycle.
void Script_Init();
// Reads the SCPT body: N, then N entry offsets into image (0 for none); an
// entry is {name offset, code index}. False, with an empty table, when the
// chunk or an entry does not fit in the image.
bool Script_Load(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize);
// Creates every script's code, then runs the global scripts once with the
// global object as self and other; false after a compilation error report.
bool Script_Prepare();
void Script_Free();
// Frees the table alone, quietly (Script_Free without its report and the
// global scripts' code; a table made again, tests).
void Script_FreeTable();

// The GLOB and TQEN lists (a count, then that many code indices). False when
// the count does not fit the chunk.
bool Script_ReadCodeList(const uint8_t* body, size_t size, std::vector<int32_t>* out);
void Script_SetGlobalScripts(std::span<const int32_t> codeIndices);
int32_t Script_GlobalScriptCount();
void Script_SetGameEndScripts(std::span<const int32_t> codeIndices);
// Runs each game-end script once per run (a code object each, the global
// object as self and other), then forgets the list.
void Script_RunGameEndScripts();
bool Script_GameEnding();

// Lookups.
CScript* Script_Get(int32_t index);
bool Script_Exists(int32_t indexOrId);
int32_t Script_FindIndex(const char* name);
int32_t Script_FindByShortName(const char* name);
const char* Script_GetName(int32_t indexOrId);
CScript* Script_FindByFunction(TQL_CompiledFunction function);
CScript* Script_FindById(int32_t codeIndex);
int32_t Script_Count();
// Forgets the answers of Script_FindByFunction and Script_FindById (they
// change when scripts get their code).
void Script_ClearLookupCaches();

// Runs a script with argc consecutive argument values; false when the index
// names no script.
bool Script_Run(int32_t indexOrId, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                RValue* args);

// The static object of script index, made when missing; null when the table
// has no such script.
KKObjectBase* Script_StaticObject(int32_t index);
// The script's name as the table holds it (prefix and all); null for none.
const char* Script_FullName(int32_t index);
// Makes method stand for script index; false when no such script.
bool Script_BindMethod(CScriptRef* method, int32_t index);
// Registers script_execute, script_execute_ext, script_exists and
// script_get_name.
void Script_RegisterBuiltins();
