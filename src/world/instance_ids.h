#pragma once
// Instance ids, the id table, and the pending object-change list.
#include <cstdint>

#include "core/memory/containers.h"
#include "core/objects/id_table.h"

class CInstance;

// The id counter: a new instance takes counter + 1 and the counter keeps it.
// It starts at kInstanceIdCounterStart.
constexpr int32_t kInstanceIdCounterStart = 100000;
int32_t& Instance_IdCounter();
int32_t Instance_NextId();

// The id table (512 buckets), made on first use.
CHash<CInstance>& Instance_IdTable();
// Null for a negative id or one not in the table.
CInstance* Instance_Find(int32_t id);
// Shutdown: deletes every instance the id table still holds.
void Instance_DeleteAll();

// The pending object-change list (capacity 32 at first, doubling): the
// instances whose object changed this stage; they still sit in their old
// object's lists until the changes are applied.
List<CInstance*>& Instance_PendingObjectChanges();
// Applies every pending change, clears each instance's pending bit and
// empties the list.
void Instance_ApplyPendingObjectChanges();
void Instance_RemoveFromPendingObjectChanges(CInstance* instance);
