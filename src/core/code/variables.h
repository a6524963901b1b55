#pragma once
// Reads and writes of variables by id: on an object (instance, struct, the
// global object), on a target value and on a target id (-1 self, -2 other,
// -3 all, -4 noone, -5 global, 0..99999 an object index, 100000 and up an
// instance id), and the global variables with their saved form.
//
// Every read fills a caller-owned out value; forWrite asks for the element
// slot for writing and grow lets the element access extend the array, as in
// Array_Access.
#include <cstdint>

#include "core/objects/object_base.h"
#include "core/values/value.h"

class IBuffer;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t kInstanceIdBase = 100000;

// Access state (main thread).
// The object whose variable is being read, for the length of one element
// access: Array_Access makes it the holder of an array it creates.
extern KKObjectBase* VariableOwner;
// Set by the silent reads and by Variable_TargetName when nothing was found.
extern bool InstanceNotFound;

// The rollback layer's state, read by KKObjectBase_SetVariable: the game
// flag, the lock on managed objects (above 0 while they may not change) and
// its reason text. The rollback layer writes them.
extern bool g_RollbackGameActive;
extern int32_t g_RollbackManagedLock;
extern char g_RollbackLockReason[64];

// ---- Reads --------------------------------------------------------------
bool Variable_GetFromObject(KKObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                            bool grow);
bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                          bool grow);
bool Variable_GetFromId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                        bool grow);
void Variable_GetOnTargetScoped(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out,
                                CInstance* self, CInstance* other);
void Variable_GetOnIdReporting(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetOnIdSilent(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                            bool grow);

// ---- Writes -------------------------------------------------------------
// KKObjectBase::SetVariable: builtin setters on instances, the managed-object
// checks, a property accessor on the direct prototype, else the own slot.
bool KKObjectBase_SetVariable(KKObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);
void Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
// Writes own slots directly: no accessor and no managed-object check.
bool Variable_SetOnId(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnTargetChecked(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);

// The name shown for a target in the interpreter's messages.
const char* Variable_TargetName(CInstance* self, CInstance* other, int32_t target);

// ---- Global variables ---------------------------------------------------
// G, the global variable count (set by the loader).
int32_t& Variable_GlobalCount();
// The global-flag table becomes 10000 zero bytes.
void Variable_Global_Init();
uint8_t Variable_GlobalFlag(int32_t id);
int32_t Variable_GlobalFlagsLength();
void Variable_GlobalFlags_Free();
bool Variable_Global_Get(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
void Variable_Global_Set(int32_t id, int32_t arrayIndex, const RValue* value);
// Saved form: G (type 6), the values of ids 0 to G - 1, the flag table's
// length n (type 6), n flags (type 6).
void Variable_Global_Save(IBuffer* buffer);
// Refuses a record made with another G, or one that is cut short or whose
// counts do not fit, with "Save game format has changed"; nothing changes
// then.
bool Variable_Global_Load(IBuffer* buffer);

// The own slot of id: direct when the object has a slot array, else its map.
RValue* Variable_FindOwnSlot(KKObjectBase* object, int32_t id);
RValue* Variable_GetOwnSlot(KKObjectBase* object, int32_t id);  // created when missing
