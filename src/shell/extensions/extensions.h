#pragma once
// Extension packages of the game: the package table read from the data
// file, their native functions (defined through the native-function layer
// and called by id), their start and end functions at game begin and end,
// and their options for the extension queries.
#include <cstdint>
#include <span>
#include <string>

#include "core/values/value.h"
#include "shell/extensions/extension_chunk.h"

class CInstance;

constexpr int32_t kExtensionInterfaceSlots = 99;
// The table of runner services a library's initialisation receives, one
// function or data address per slot.
using KKRunnerInterface = void* [kExtensionInterfaceSlots];

// Reads the chunk (data at offset, size bytes) into the package table; false
// with the reason when it is damaged (the table is then unchanged).
bool Extension_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
// Defines the packages' native functions and hands each library the
// runner's interface table.
void Extension_Prepare();
bool Extension_Initialize();
bool Extension_Finalize();
bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                    RValue* result);
// The same by function id (FUNCTION_ID_EXTENSION_BASE plus the extension
// function's index), as the script runtime calls it.
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                        RValue* result);
int32_t Extension_FindPackage(const char* name);
int32_t Extension_FindFunctionId(const char* name);
// Forgets every package (tests, a new game file).
void Extension_Reset();
const ExtensionPackages& Extension_Packages();
// The highest function id of the defined packages (-1 before Prepare) and
// the native-function index of an id (-1 for none).
int32_t Extension_HighestId();
int32_t Extension_DllIndex(int32_t id);

// The interface table as handed to a library.
void Extension_FillInterface(KKRunnerInterface& table);

// The option queries: result stays undefined for a bad index or name.
void Extension_GetVersion(int32_t package, RValue* result);
void Extension_GetOptionCount(int32_t package, RValue* result);
void Extension_GetOptionNames(int32_t package, RValue* result);
void Extension_GetOptions(int32_t package, RValue* result);
void Extension_GetOptionValueAt(int32_t package, const char* option, RValue* result);

void Extension_RegisterBuiltins();
