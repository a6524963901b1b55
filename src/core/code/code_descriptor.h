#pragma once
// How the compiled game code announces itself to the game data loader.
//
// Every compiled unit (script function, global script, object event, room
// creation code) registers its function under its name with a static
// registrar in the file that defines it:
//
//   RValue& tql_Script_open_door(CInstance*, CInstance*, RValue&, int, RValue**);
//   TQL_REGISTER_CODE(tql_Script_open_door);
//
// A script whose code needs its own function id (to pass itself as a
// callback) registers a {name, id} record with it:
//
//   CompiledCodeRef open_door_id{"tql_Script_open_door"};
//   TQL_REGISTER_SCRIPT(tql_Script_open_door, open_door_id);
//
// Compiled code that needs the id of a variable or function it names keeps a
// {name, id} record and registers it the same way:
//
//   CompiledCodeRef var_hp{"hp"};
//   TQL_REGISTER_VARIABLE(var_hp);
//
// Before the game data is read, Code_InitCompiledDescriptor gathers the
// registrations into the descriptor. The position of an entry in the script
// table is the code index that the game data uses, so once the code entries
// of the data file are known, Code_LinkCodeEntries lays the table out in
// their order, finding each entry's function by its name.
#include <cstdint>
#include <span>

#include "core/code/script_interface.h"

// A name the compiled code refers to, and the id the loader gives it.
struct CompiledCodeRef {
  const char* name;
  int32_t id = -1;
};

struct CompiledScriptEntry {
  const char* name;
  TQL_CompiledFunction function;  // null: no compiled function has this name
  CompiledCodeRef* ref;           // receives the function id, may be null
};

struct CompiledCodeDescriptor {
  const uint8_t* gameData = nullptr;  // game data built into the program: none here
  uint32_t gameDataSize = 0;
  uint32_t globalSlotCount = 0;
  uint32_t instanceSlotCount = 0;
  uint32_t scriptCount = 0;
  CompiledCodeRef** variableRefs = nullptr;  // null-terminated
  CompiledCodeRef** functionRefs = nullptr;  // null-terminated
  CompiledScriptEntry* scriptTable = nullptr;
  StackTraceFrame** stackTraceHead = nullptr;
};

// Registration (static construction of the game code).
void Code_RegisterCompiled(const char* name, TQL_CompiledFunction function, CompiledCodeRef* ref);
void Code_RegisterVariableRef(CompiledCodeRef* ref);
void Code_RegisterFunctionRef(CompiledCodeRef* ref);

struct CompiledCodeRegistrar {
  CompiledCodeRegistrar(const char* name, TQL_CompiledFunction function, CompiledCodeRef* ref = nullptr) {
    Code_RegisterCompiled(name, function, ref);
  }
};
struct CompiledRefRegistrar {
  enum Kind { kVariable, kFunction };
  CompiledRefRegistrar(CompiledCodeRef* ref, Kind kind) {
    if (kind == kVariable) {
      Code_RegisterVariableRef(ref);
    } else {
      Code_RegisterFunctionRef(ref);
    }
  }
};
#define TQL_REGISTER_CODE(function) \
  static const CompiledCodeRegistrar function##_registrar(#function, function)
// The same, with a record that receives the function id of the script.
#define TQL_REGISTER_SCRIPT(function, ref) \
  static const CompiledCodeRegistrar function##_registrar(#function, function, &ref)
#define TQL_REGISTER_VARIABLE(ref) \
  static const CompiledRefRegistrar ref##_registrar(&ref, CompiledRefRegistrar::kVariable)
#define TQL_REGISTER_FUNCTION(ref) \
  static const CompiledRefRegistrar ref##_registrar(&ref, CompiledRefRegistrar::kFunction)

// Fills descriptor from the registrations (script table in name order until
// linked) and makes it the current one; returns 0.
int32_t Code_InitCompiledDescriptor(CompiledCodeDescriptor* descriptor);
// The descriptor in use, or null.
CompiledCodeDescriptor* Code_CurrentDescriptor();
// Lays the script table out in the order of the data file's code entries:
// entry i takes the compiled function named names[i], or none. Returns the
// number of names that have no compiled function.
int32_t Code_LinkCodeEntries(std::span<const char* const> names);
// The loader's last step: variable references by name, function references
// through Code_Function_Find, and the script-table records get the ids of
// the scripts whose code they are.
void Code_ResolveCompiledNames();
// Frees the descriptor's tables (the loader is done with them at shutdown).
void Code_FreeCompiledDescriptor();

// The entry at a code index, or null when the index is outside the table.
const CompiledScriptEntry* Code_CompiledEntry(int32_t codeIndex);
// The registered function of that name, or null.
TQL_CompiledFunction Code_FindCompiled(const char* name);
// Every registration, in the order made: for the tests that hold the game's
// data file against the compiled code.
std::span<const CompiledScriptEntry> Code_Registrations();
