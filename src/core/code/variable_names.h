#pragma once
// Names of struct members and user variables, turned into variable ids once
// and then used by id. Ids 0 to 9999 are builtin variables (their registry
// index); user ids start at 100000 (100000 + the name's position in the
// slot-name table, or in the old name list for game data older than byte-code
// format 15).
#include <cstddef>
#include <cstdint>

constexpr int32_t kUserVariableBase = 100000;
constexpr int32_t kBuiltinVariableIdLimit = 10000;

// Empties and sizes the global-name table and makes room in the slot-name
// table; names already resolved keep their ids (the variable tables exist
// from then on).
void Code_Variable_Init(int32_t globalCapacity, int32_t slotCapacity);
// Whether Code_Variable_Init has run (errors become script exceptions only then).
bool Code_Variable_TablesExist();

// The newer variable chunk's and the compiled program's resolver: the bare
// position of a global name, else the map's id, else the builtin index, else
// a new user id. kind is not used.
int32_t Code_Variable_FindAllocByKind(const char* name, int32_t kind);
// Member access by name: the map's id, else the builtin index, else a new id
// (first empty slot-name position, else appended).
int32_t Code_Variable_FindAllocSlot(const char* name);
// The older variable chunk's resolver (the old name list).
int32_t Code_Variable_FindAllocByName(const char* name);
// The name map's id, or -1; never allocates.
int32_t Code_Variable_FindSlot(const char* name);
int32_t Code_Variable_FindSlot(const void* ignored, const char* name);
// Adds a copy of name -> id to the name map (ids the compiled program fixes).
void Code_Variable_InsertName(const char* name, int32_t id);
// The debugger's lookup; never allocates.
int32_t Code_Variable_FindByKind(const char* name, int32_t kind);

// The name of an id: "<unknown built-in variable>" / "<unknown variable>"
// when it has none. target is not used.
const char* Code_Variable_GetName(int32_t target, int32_t id);
// The same, but null when the id has no name (struct printing).
const char* Code_Variable_GetName(int32_t id);

// Chooses between the slot-name table (format 15 and later) and the old name
// list when a name is asked for. Set by the loader; on by default.
void Code_Variable_SetNewFormat(bool on);

// The global-name table, filled at start-up with the compiled program's
// global variable names in their order; returns the position.
int32_t Code_Variable_AddGlobalName(const char* name);
int32_t Code_Variable_GlobalNameCount();
int32_t Code_Variable_SlotNameCount();
int32_t Code_Variable_SlotNameCapacity();

// The code-locals table of the function chunk: a count c, then c records
// {local count n, name offset of the code entry, n pairs {unused word, local
// name offset}}, offsets into image. False (and nothing kept) when the table
// runs past the end of the chunk or an offset leaves the image.
struct CodeLocals {
  char* name;
  int32_t count;
  char** locals;
};
bool Code_Variable_LoadLocals(const uint8_t* data, size_t size, const uint8_t* image, size_t imageSize);
int32_t Code_Variable_LocalsCount();
const CodeLocals* Code_Variable_Locals(int32_t index);
void Code_Variable_FreeLocals();
