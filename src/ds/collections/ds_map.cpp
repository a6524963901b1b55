#include "ds/collections/ds_map.h"

#include <cstdarg>
#include <cstring>

#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/values/crc32.h"
#include "core/values/value_compare.h"
#include "ds/collections/ds_nested.h"

// The map.

namespace {

bool KeysMatch(const RValue* stored, const RValue* key) {
  return RValue_Compare(stored, key, Ds_Precision(), false) == 0;
}

// A copy of the key without marks, for comparisons that ignore them.
bool KeysMatchUnmarked(const RValue* key, const RValue* stored) {
  RValue plain;
  plain.i64 = stored->i64;
  plain.flags = stored->flags;
  plain.kind = stored->kind & RVALUE_KIND_MASK;
  bool equal = RValue_Compare(key, &plain, Ds_Precision(), false) == 0;
  plain.kind = VALUE_REAL;  // a bitwise copy: nothing to release
  return equal;
}

bool IllegalKey(const RValue* key) {
  uint32_t k = key->kind & RVALUE_KIND_MASK;
  if (k > VALUE_REF) return true;
  switch (k) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t CDS_Map::BucketCountFor(int32_t requested) {
  if (requested < 1) return kDefaultBuckets;
  return requested < kMaxBuckets ? requested : kMaxBuckets;
}

CDS_Map::CDS_Map(int32_t buckets) : hash_(BucketCountFor(buckets)) {
  CRC32_InitTable();
}

CDS_Map::~CDS_Map() {
  Clear();
  proxy_.Detach();
}

DsMapEntry* CDS_Map::Insert(const RValue* key, const RValue* value, int32_t hash) {
  auto* entry = new DsMapEntry();
  Store(&entry->key, key);
  Store(&entry->value, value);
  hash_.Insert(hash, entry);
  return entry;
}

CDS_Map::Hash::Element* CDS_Map::FindElement(const RValue* key) const {
  int32_t hash = RValue_HashKey(key);
  for (Hash::Element* e = hash_.buckets[hash & hash_.mask].first; e; e = e->next) {
    if (e->key == hash && KeysMatch(&e->value->key, key)) return e;
  }
  return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue* key) const {
  Hash::Element* e = FindElement(key);
  return e ? e->value : nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  if (Find(key)) return false;
  return Insert(key, value, RValue_HashKey(key)) != nullptr;
}

void CDS_Map::AppendUnchecked(const RValue* key, const RValue* value) {
  Insert(key, value, RValue_HashKey(key));
}

bool CDS_Map::AddStringKey(const char* key, double value, const char* text) {
  RValue k(key);
  RValue v;
  if (text) {
    RValue_InitString(&v, text);
  } else {
    RValue_ConstructFromReal(&v, value);
  }
  return Add(&k, &v);
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
  if (IllegalKey(key)) {
    Error_Report("Illegal key type for ds_map");
    return;
  }
  if (DsMapEntry* entry = Find(key)) {
    // Copies first: the stored key or value may hold the last reference to
    // the arguments.
    RValue newKey(*key), newValue(*value);
    if (out) RValue_CopyAssign(out, &entry->value);
    StoreOver(&entry->key, &newKey);
    StoreOver(&entry->value, &newValue);
    return;
  }
  if (out) RValue_CopyAssign(out, value);
  Insert(key, value, RValue_HashKey(key));
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  if (DsMapEntry* entry = Find(key)) {
    StoreOver(&entry->value, value);
    return true;
  }
  Insert(key, value, RValue_HashKey(key));
  return false;
}

void CDS_Map::Delete(const RValue* key) {
  if (Hash::Element* e = FindElement(key)) delete hash_.Unlink(e);
}

void CDS_Map::Clear() {
  ScopedLock lock(DsMutex_Get());
  DsNestedScope scope;
  visitStamp = scope.stamp;
  ForEach([&](DsMapEntry* entry) {
    DsNested_DestroyMarked(&entry->value, scope.stamp);
    RValue_AssignUndefined(&entry->key);
    RValue_AssignUndefined(&entry->value);
    return true;
  });
  hash_.Clear(Hash::CLEAR_DELETE);
  proxy_.Detach();
}

void CDS_Map::Assign(const CDS_Map* source) {
  if (!source || source == this) return;
  ScopedLock lock(DsMutex_Get());
  hash_.Clear(Hash::CLEAR_DELETE);
  if (source->proxy_.proxy) proxy_.Ensure(DS_KIND_MAP, this);
  source->ForEach([&](DsMapEntry* entry) {
    Insert(&entry->key, &entry->value, RValue_HashKey(&entry->key));
    return true;
  });
}

DsMapEntry* CDS_Map::FindFirst() const {
  DsMapEntry* found = nullptr;
  ForEach([&](DsMapEntry* entry) {
    found = entry;
    return false;
  });
  return found;
}

DsMapEntry* CDS_Map::FindLast() const {
  DsMapEntry* found = nullptr;
  ForEach([&](DsMapEntry* entry) {
    found = entry;
    return true;
  });
  return found;
}

DsMapEntry* CDS_Map::FindNext(const RValue* key) const {
  int32_t hash = RValue_HashKey(key);
  bool matched = false;
  DsMapEntry* found = nullptr;
  ForEach([&](DsMapEntry* entry) {
    if (matched) {
      found = entry;
      return false;
    }
    matched = KeysMatchUnmarked(key, &entry->key) && RValue_HashKey(&entry->key) == hash;
    return true;
  });
  return found;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key) const {
  DsMapEntry* before = nullptr;
  DsMapEntry* found = nullptr;
  ForEach([&](DsMapEntry* entry) {
    if (KeysMatchUnmarked(key, &entry->key)) {
      found = before;
      return false;
    }
    before = entry;
    return true;
  });
  return found;
}

void CDS_Map::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  ForEach([&](DsMapEntry* entry) {
    fn(&entry->key, user);
    fn(&entry->value, user);
    return true;
  });
}

// Handles.

int32_t DsMap_Create(int32_t buckets) {
  ScopedLock lock(DsMutex_Get());
  return DsTable_Add(DsTable_Maps(), new CDS_Map(buckets));
}

void DsMap_DestroyNested(int32_t index, uint32_t stamp) {
  CDS_Map* map = DsTable_Maps().At(index);
  if (!map || map->visitStamp == stamp) return;
  map->visitStamp = stamp;
  DsTable_Maps().Release(index);
  delete map;
}

void DsMap_Destroy(int32_t index) {
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = DsTable_Maps().At(index);
  if (!map) return;
  DsNestedScope scope;
  map->visitStamp = scope.stamp;
  DsTable_Maps().Release(index);
  delete map;
}

CDS_Map* DsMap_Get(int32_t index) {
  ScopedLock lock(DsMutex_Get());
  DsTable<CDS_Map>& maps = DsTable_Maps();
  return index >= 0 && index < maps.capacity && index < maps.length ? maps.items[index] : nullptr;
}

namespace {

bool AddTo(int32_t index, const char* key, const RValue& value) {
  if (!key) return false;
  CDS_Map* map = DsMap_Get(index);
  if (!map) return false;
  RValue k(key);
  map->Add(&k, &value);
  return true;
}

}  // namespace

bool DsMap_AddBool(int32_t index, const char* key, bool value) {
  return AddTo(index, key, RValue(value));
}

bool DsMap_AddReal(int32_t index, const char* key, double value) {
  return AddTo(index, key, RValue(value));
}

bool DsMap_AddString(int32_t index, const char* key, const char* text) {
  return AddTo(index, key, RValue(text ? text : ""));
}

int32_t DsMap_CreateWithValues(int32_t count, ...) {
  auto* map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    double value = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddStringKey(key ? key : "", value, text);
  }
  va_end(args);
  ScopedLock lock(DsMutex_Get());
  return DsTable_Add(DsTable_Maps(), map);
}

void DsMap_DestroyIfExists(int32_t index) {
  DsMap_Destroy(index);
}
