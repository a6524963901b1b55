#pragma once
// Code objects: every piece of game code (script function, object event,
// room or instance creation code) runs through a CCode. In compiled mode a
// code index names an entry of the compiled script table; in byte-code mode
// it names a code entry of the game data, run by the interpreter.
#include <cstdint>
#include <span>
#include <vector>

#include "core/code/code_descriptor.h"
#include "core/errors/debug_counters.h"
#include "core/objects/object_base.h"
#include "core/vm/exec/vm_exec.h"

// One code entry of the game data's CODE chunk, as the loader found it.
struct CodeEntryInfo {
  const char* name = nullptr;
  const uint8_t* byteCode = nullptr;  // null for a child entry or none
  int32_t length = 0;
  uint16_t localsCount = 0;
  uint16_t argumentWord = 0;  // bits 0-12 argument count, 13-15 flags
  const uint8_t* debugInfo = nullptr;
};

struct CCode {
  CCode(int32_t index, int32_t flag);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  CCode* next = nullptr;  // global list, newest first
  int32_t kind = 1;
  const CompiledScriptEntry* entry = nullptr;  // compiled mode
  int32_t isScriptFunction = 0;
  const char* name = nullptr;
  int32_t index = 0;
  VMBuffer* byteCode = nullptr;   // byte-code mode
  VMBuffer* debugInfo = nullptr;  // byte-code mode, with debug information
  int32_t localsCount = 0;
  int32_t argumentCount = 0;
  uint32_t flags = 0;  // the argument word's top 3 bits; bit 3 = index bit 31
  KKObjectBase* staticObject = nullptr;
  VMCode vm;  // what the interpreter reads of a byte-code object

  TQL_CompiledFunction Function() const { return entry ? entry->function : nullptr; }
};

// The mode, fixed for the program: compiled unless set otherwise (tests of
// the byte-code path, a runner without compiled code).
void Code_SetCompiledMode(bool compiled);
bool Code_IsCompiledMode();
// The code entries of the game data (byte-code mode; the names also link the
// compiled table). The storage must outlive the code objects.
void Code_SetCodeEntries(std::span<const CodeEntryInfo> entries);
int32_t Code_EntryCount();
// Reads the CODE chunk body (count, then that many entry offsets into
// image) in the layout of formatVersion. False on a damaged chunk.
bool Code_ReadCodeEntries(const uint8_t* body, size_t size, const uint8_t* image, size_t imageSize,
                          uint8_t formatVersion, std::vector<CodeEntryInfo>* out);

// The code-object list.
CCode* Code_ListHead();
int32_t Code_ListCount();
// The index of the newest code object whose compiled function is fn, or -1
// (the profiler's key for a script function called as a method).
int32_t Code_IndexOfFunction(TQL_CompiledFunction fn);

// The registry of code objects used by rooms: returns the registry index, or
// -1 when the registry cannot grow (0 is a valid index). An index of -1
// registers "no code".
int32_t Code_Register(int32_t index, int32_t flag);
CCode* Code_GetByIndex(int32_t registryIndex);
int32_t Code_RegistryCount();
int32_t Code_RegistryCapacity();
void Code_RegistryFree();

// Runs code; always true. "-oldexec" runs nothing.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
KKObjectBase* Code_CreateStaticObject();

// "-oldexec": code runs report success without running anything.
inline bool& Code_OldExec() {
  static bool on = false;
  return on;
}

// Byte code's road of Code_Execute: the interpreter runs the code with the
// current argument block.
void Code_RunByteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc);

// Code_Execute for a caller that runs code many times in a row and holds the
// engine-wide record it reads: the error state's `occurred` flag (still read
// on every call).
inline bool Code_ExecuteWith(bool& errorOccurred, CInstance* self, CInstance* other, CCode* code,
                             RValue* result, int32_t argc) {
  if (Code_OldExec() || !code) return true;
  ProfilerScope section(1, code->index);
  errorOccurred = false;
  TQL_CompiledFunction function = code->Function();
  if (!function) {
    Code_RunByteCode(code, self, other, result, argc);
    return true;
  }
  if (code->isScriptFunction) {
    function(self, other, *result, 0, nullptr);
  } else {
    RValue ignored;
    function(self, other, ignored, 0, nullptr);
  }
  return true;
}

// Script_CurrentArguments, the block read by argument0..15 and
// argument_count, is defined with the interpreter (core/vm/exec/vm_exec.h).
