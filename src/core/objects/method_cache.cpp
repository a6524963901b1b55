// The method cache: methods without a self by function index, kept alive by
// the keep-alive container and forgotten with it.
#include "core/objects/method_cache.h"

#include "core/gc/keep_alive.h"
#include "core/objects/method_value.h"
#include "core/values/hash.h"

namespace {

inline uint32_t Hash_Int64(int64_t key) {
  uint64_t k = static_cast<uint64_t>(key);
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  k ^= k >> 33;
  return static_cast<uint32_t>(k);
}

struct FunctionIndexTraits {
  static uint32_t Hash(int32_t key) { return Hash_Int64(key); }
  static bool Equal(int32_t a, int32_t b) { return a == b; }
};
using MethodCache = RobinHoodMap<int32_t, CScriptRef*, FunctionIndexTraits>;

MethodCache& Cache() {
  static MethodCache cache;
  return cache;
}

}  // namespace

void MethodCache_Insert(int32_t index, CScriptRef* method) {
  ObjectContainer_Add(method);
  Cache().Insert(index, method);
}

CScriptRef* MethodCache_Find(int32_t index) {
  CScriptRef** found = Cache().FindValue(index);
  return found ? *found : nullptr;
}

void MethodCache_Clear() {
  Cache().Clear();
}

int32_t MethodCache_Count() {
  return Cache().count;
}

int32_t MethodCache_Capacity() {
  return Cache().capacity;
}
