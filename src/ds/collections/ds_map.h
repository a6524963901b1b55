#pragma once
// CDS_Map: the key-value map behind the ds_map builtins, the JSON reader and
// the result of every asynchronous event. Keys are filed by RValue_HashKey
// in a CHash (an entry's element key is its key's hash) and matched with
// RValue_Compare under Ds_Precision.
//
// Iteration order is bucket 0 to the last bucket, each bucket's chain in
// insertion order; a new entry joins the end of its bucket's chain.
#include <cstdint>

#include "core/objects/id_table.h"
#include "core/values/value.h"
#include "ds/collections/ds_registry.h"

struct json_object;

struct DsMapEntry {
  RValue key;
  RValue value;
};

class CDS_Map {
 public:
  static constexpr int32_t kDefaultBuckets = 256;
  // The largest bucket count a script may ask for.
  static constexpr int32_t kMaxBuckets = 1 << 20;

  CDS_Map() : CDS_Map(kDefaultBuckets) {}
  // A count below 1 gives the default; others are used as they are (at most
  // kMaxBuckets). A count that is not a power of two leaves the buckets whose
  // index has a bit outside count - 1 unused.
  explicit CDS_Map(int32_t buckets);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  static int32_t BucketCountFor(int32_t requested);

  DsMapEntry* Find(const RValue* key) const;
  bool Exists(const RValue* key) const { return Find(key) != nullptr; }
  // False, changing nothing, when the key is present.
  bool Add(const RValue* key, const RValue* value);
  bool AddStringKey(const char* key, double value, const char* text);
  // Stores value under key, adding the key when absent; out (when given)
  // receives the old value, or value when the key was new. Keys of kinds a
  // map cannot hold are a script error.
  void Set(const RValue* key, const RValue* value, RValue* out);
  // True when the key was present (its value replaced); else adds, false.
  bool Replace(const RValue* key, const RValue* value);
  // Releases the entry; a structure its value marks lives on.
  void Delete(const RValue* key);
  // Destroys the structures the values mark, then empties the map; the
  // bucket count stays.
  void Clear();
  int32_t Size() const { return hash_.count; }
  bool IsEmpty() const { return hash_.count == 0; }
  int32_t BucketCount() const { return hash_.mask + 1; }
  // Makes this map a copy of source (marks included) in its own bucket
  // count; structures marked by the old values are not destroyed. The same
  // map twice does nothing.
  void Assign(const CDS_Map* source);

  DsMapEntry* FindFirst() const;
  DsMapEntry* FindLast() const;
  DsMapEntry* FindNext(const RValue* key) const;
  DsMapEntry* FindPrevious(const RValue* key) const;

  // Every entry in iteration order; stops when fn returns false.
  template <typename F>
  void ForEach(F&& fn) const {
    for (int32_t b = 0; b <= hash_.mask; ++b) {
      for (Hash::Element* e = hash_.buckets[b].first; e; e = e->next) {
        if (!fn(e->value)) return;
      }
    }
  }
  // Keys and values (the proxy's marking).
  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  DS_GCProxy* Proxy() const { return proxy_.proxy; }

  // The text form (ds_map_write / ds_map_read); text is a new
  // memory-manager text or null.
  void WriteText(char** text) const;
  bool ReadText(const char* text, bool legacy);
  // A new JSON object with one member per entry (json.cpp).
  json_object* ToJSONObject() const;
  // Appends an entry without looking for an equal key (the old colon text).
  void AppendUnchecked(const RValue* key, const RValue* value);

  uint32_t visitStamp = 0;  // nested destruction

 private:
  using Hash = CHash<DsMapEntry>;
  Hash::Element* FindElement(const RValue* key) const;
  DsMapEntry* Insert(const RValue* key, const RValue* value, int32_t hash);
  void Store(RValue* slot, const RValue* value) { DS_StoreCopy(&proxy_, DS_KIND_MAP, this, slot, value); }
  void StoreOver(RValue* slot, const RValue* value) {
    DS_StoreAssign(&proxy_, DS_KIND_MAP, this, slot, value);
  }

  Hash hash_;
  DsProxyHolder proxy_;
};

// A new map in the first free slot (under DsMutex); its index.
int32_t DsMap_Create(int32_t buckets = CDS_Map::kDefaultBuckets);
// Destroys the map of a slot with the structures it marks and frees the
// slot; a free or out-of-range slot does nothing.
void DsMap_Destroy(int32_t index);
// Destroys a map reached through a nested mark in the destroy operation of
// that stamp, unless free, out of range or visited already.
void DsMap_DestroyNested(int32_t index, uint32_t stamp);

// For other subsystems (any thread).
CDS_Map* DsMap_Get(int32_t index);
bool DsMap_AddBool(int32_t index, const char* key, bool value);
bool DsMap_AddReal(int32_t index, const char* key, double value);
bool DsMap_AddString(int32_t index, const char* key, const char* text);
// count triples (const char* key, double value, const char* text or null);
// the first of duplicate keys stays. The new map's index.
int32_t DsMap_CreateWithValues(int32_t count, ...);
void DsMap_DestroyIfExists(int32_t index);
