#pragma once
// Native functions that scripts and extension packages call: a definition
// loads the shared object, finds the export and gets an index that is never
// reused; calls by index pass numbers and texts in their own native
// positions and turn the result back into a value.
#include <cstdint>
#include <string>

#include "core/values/value.h"

class CInstance;

constexpr int32_t kDllMaxArguments = 16;
constexpr int32_t kDllMaxStringArguments = 4;

struct DLL_RFunction {
  std::string path;        // the resolved file the module came from
  void* module = nullptr;  // null after external_free
  std::string name;
  void* entry = nullptr;
  int32_t lookupForm = 0;  // 0 plain name, 1 decorated, 2 runner signature
  int32_t argumentCount = 0;
  int32_t argumentTypes[kDllMaxArguments] = {};  // 0 number, 1 string
  int32_t resultType = 0;                        // 0 number, 1 string
};

// types holds count flags, true for a string argument; -1 when nothing was
// defined (the reason is on a console).
int32_t DLL_Define(const char* dll, const char* name, int32_t callType, int32_t count, const bool* types,
                   bool resultIsString);
void DLL_Call(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);
const DLL_RFunction* DLL_GetFunction(int32_t index);
// Null after its report when nothing loads. resolved receives the path
// tried first (the bundle path of the name).
void* DLL_LoadLibrary(const char* dll, const char* function, bool reuse, std::string* resolved);
void* DLL_FindEntry(void* module, const char* path, const char* name, int32_t* lookupForm, int32_t count,
                    const int32_t* types);
// Why a file would not load: "" when it looks loadable.
std::string DLL_InspectFile(const char* path);
const char* DLL_MachineName(uint32_t machine);
void DLL_Free(const char* path);
int32_t DLL_CallStringFunction(const char* dll, const char* name, const char* text);
int32_t Extension_PreGraphicsInit(const char* files, const char* name, const char* text);

// Modules opened so far (a reused module is not counted again).
int32_t DLL_LoadCount();
// Forgets every definition and closes every module (tests, shutdown).
void DLL_Reset();

void DLL_RegisterBuiltins();
