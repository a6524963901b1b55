// Array builtins that order elements: sorting, reversing and shuffling.
#include <cstring>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/script_interface.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/values/value_compare.h"
#include "ds/collections/ds_values.h"
#include "ds/language/array_builtins.h"
#include "ds/language/array_range.h"
#include "ds/language/random.h"

namespace {

// Elements are moved as raw bytes, without reference changes.
void SwapRaw(RValue* a, RValue* b) {
  alignas(RValue) unsigned char t[sizeof(RValue)];
  std::memcpy(t, static_cast<void*>(a), sizeof t);
  std::memcpy(static_cast<void*>(a), b, sizeof t);
  std::memcpy(static_cast<void*>(b), t, sizeof t);
}

// One record per array_sort in progress that sorts with a script function;
// the comparator reads the top one, so a comparator that sorts another array
// finds its own record again when that sort has ended. Slots are reused.
struct SortContext {
  RValue method;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
};
std::vector<SortContext> ArraySortContextStack;
int32_t g_sortDepth = 0;

// Pushes a record for the length of one sort, popping it on every way out.
class SortContextScope {
 public:
  SortContextScope(const RValue* method, CInstance* self, CInstance* other) {
    if (g_sortDepth == static_cast<int32_t>(ArraySortContextStack.size()))
      ArraySortContextStack.emplace_back();
    SortContext& c = ArraySortContextStack[static_cast<size_t>(g_sortDepth++)];
    c.method = *method;
    c.self = self;
    c.other = other;
  }
  ~SortContextScope() {
    SortContext& c = ArraySortContextStack[static_cast<size_t>(--g_sortDepth)];
    c.method = RValue();
  }
  SortContextScope(const SortContextScope&) = delete;
  SortContextScope& operator=(const SortContextScope&) = delete;
};

inline int ArraySort_CompareAscending(const RValue* a, const RValue* b) {
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL)
    return RValue_CompareReals(a->real, b->real, Math_Epsilon());
  return RValue_Compare(a, b, Math_Epsilon(), false);
}

int ArraySort_CompareDescending(const RValue* a, const RValue* b) {
  return -ArraySort_CompareAscending(a, b);
}

// The script's answer truncated toward zero: 0.5 counts as equal.
int ArraySort_CompareByMethod(const RValue* a, const RValue* b) {
  SortContext& c = ArraySortContextStack[static_cast<size_t>(g_sortDepth - 1)];
  RValue argv[2] = {*a, *b};
  RValue* pointers[2] = {&argv[0], &argv[1]};
  RValue answer;
  RValue_ConstructUndefined(&answer);
  Method_Call(c.self, c.other, answer, 2, c.method, pointers);
  return RValue_AsInt32(&answer);
}

// A comparison of values alone never changes the array: its items are sorted
// where they are (the sort writes them back only when it has ended).
template <typename Compare>
void SortInPlace(RValueArray* r, Compare compare) {
  Ds_MergeSort(r->items, r->length, [compare](const RValue& a, const RValue& b) { return compare(&a, &b); });
}

// A script comparator may change the array while it runs, so counted copies
// are sorted and written back when the sort has ended; one that throws
// leaves the array as it was.
void SortByMethod(RValueArray* r) {
  std::vector<RValue> sorted(r->items, r->items + r->length);
  Ds_MergeSort(sorted.data(), static_cast<int32_t>(sorted.size()),
               [](const RValue& a, const RValue& b) { return ArraySort_CompareByMethod(&a, &b); });
  // Only the slots the array still has are written.
  int32_t m = std::min(static_cast<int32_t>(sorted.size()), r->length);
  GCRootGuard root(r->thing);
  for (int32_t i = 0; i < m; ++i) RValue_CopyAssign(&r->items[i], &sorted[static_cast<size_t>(i)]);
}

// The 8 x count swaps of both shuffles, two draws each, over count slots.
void ShuffleSlots(RValue* items, int32_t count) {
  for (int64_t s = 0; s < int64_t{8} * count; ++s) {
    uint32_t i = Random_IRandom(count);
    uint32_t j = Random_IRandom(count);
    SwapRaw(&items[i], &items[j]);
  }
}

}  // namespace

int32_t ArraySort_ContextDepth() {
  return g_sortDepth;
}

void F_Array_sort(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  if (args[1].kind == VALUE_BOOL) {
    if (args[1].real > 0.5) {
      SortInPlace(r, [](const RValue* a, const RValue* b) { return ArraySort_CompareAscending(a, b); });
    } else {
      SortInPlace(r, [](const RValue* a, const RValue* b) { return ArraySort_CompareDescending(a, b); });
    }
    return;
  }
  const RValue* method = Arg_GetMethod(args, 1, self, other);
  if (!method) return;
  SortContextScope context(method, self, other);
  SortByMethod(r);
}

void F_Array_reverse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 1);
  RValueArray* out = ArrayResult_New(&result, range.count);
  for (int32_t k = 0; k < range.count; ++k) ArrayRecord_Put(out, range.count - 1 - k, &r->items[range.At(k)]);
}

void F_Array_reverse_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 1);
  for (int32_t k = 0; k < range.count / 2; ++k) {
    SwapRaw(&r->items[range.At(k)], &r->items[range.At(range.count - 1 - k)]);
  }
  RValue_AssignReal(&result, range.count);
}

// The copy is made here rather than by cloning the record, which would
// also lower the source's share count and let a later write skip its copy.
void F_Array_shuffle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 1);
  RValueArray* out = ArrayResult_New(&result, range.count);
  for (int32_t k = 0; k < range.count; ++k) ArrayRecord_Put(out, k, &r->items[range.Lowest() + k]);
  if (range.count > 0) ShuffleSlots(out->items, range.count);
}

void F_Array_shuffle_ext(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 1);
  if (range.count > 0) ShuffleSlots(r->items + range.Lowest(), range.count);
}
