// Array builtins that treat arrays as sets. Values are kept in a chained
// hash set: the bucket comes from the value's hash, and two values in a
// bucket are one when they compare equal under the script epsilon.
#include <vector>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "ds/language/array_builtins.h"
#include "ds/language/array_range.h"

namespace {

// Starts with 8 buckets and doubles past one value per bucket. Each value
// carries a stamp (array_intersection's count of arguments it was seen in).
class ValueSet {
 public:
  struct Entry {
    RValue value;
    int32_t stamp;
  };

  // The entry equal to v, or null.
  Entry* Find(const RValue* v) {
    for (Entry& e : buckets_[Bucket(v)]) {
      if (Array_ValuesEqual(&e.value, v)) return &e;
    }
    return nullptr;
  }
  // Adds v (stamp 0) unless present; true when added.
  bool Add(const RValue* v) {
    if (Find(v)) return false;
    if (count_ + 1 > static_cast<int64_t>(buckets_.size())) Grow();
    buckets_[Bucket(v)].push_back(Entry{*v, 0});
    ++count_;
    return true;
  }

 private:
  size_t Bucket(const RValue* v) const { return RValue_GetHash(v) & (buckets_.size() - 1); }
  void Grow() {
    std::vector<std::vector<Entry>> old(buckets_.size() * 2);
    old.swap(buckets_);
    for (auto& bucket : old) {
      for (Entry& e : bucket) buckets_[Bucket(&e.value)].push_back(std::move(e));
    }
  }

  std::vector<std::vector<Entry>> buckets_ = std::vector<std::vector<Entry>>(8);
  int64_t count_ = 0;
};

// The distinct visited values, first occurrences in visiting order.
std::vector<RValue> Distinct(const RValueArray* r, const ArrayRange& range) {
  ValueSet seen;
  std::vector<RValue> out;
  for (int32_t k = 0; k < range.count; ++k) {
    const RValue* v = &r->items[range.At(k)];
    if (seen.Add(v)) out.push_back(*v);
  }
  return out;
}

void Fill(RValue* result, const std::vector<RValue>& values) {
  RValueArray* out = ArrayResult_New(result, static_cast<int32_t>(values.size()));
  for (int32_t i = out->length - 1; i >= 0; --i) ArrayRecord_Put(out, i, &values[static_cast<size_t>(i)]);
}

}  // namespace

void F_Array_unique(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r) return;
  Fill(&result, Distinct(r, ArrayRange_FromArgs(r->length, argc, args, 1)));
}

void F_Array_unique_ext(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 1);
  std::vector<RValue> values = Distinct(r, range);
  int32_t n = static_cast<int32_t>(values.size());
  for (int32_t k = 0; k < n; ++k)
    RValue_ArraySet(&args[0], &values[static_cast<size_t>(k)], AsObject(self), range.At(k));
  RValue_AssignReal(&result, n);
}

void F_Array_union(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) {
    Error_ReportText("array_union :: needs at least 2 arguments to operate on");
    return;
  }
  ValueSet seen;
  std::vector<RValue> values;
  for (int i = 0; i < argc; ++i) {
    RValueArray* r = Arg_GetArray(args, i, false);
    if (!r) return;
    for (int32_t k = 0; k < r->length; ++k) {
      if (seen.Add(&r->items[k])) values.push_back(r->items[k]);
    }
  }
  Fill(&result, values);
}

void F_Array_intersection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) {
    Error_ReportText("array_intersection :: needs at least 2 arguments to operate on");
    return;
  }
  RValueArray* first = Arg_GetArray(args, 0, false);
  if (!first) return;
  ValueSet stamps;
  for (int i = 1; i < argc; ++i) {
    RValueArray* r = Arg_GetArray(args, i, false);
    if (!r) return;
    for (int32_t k = 0; k < r->length; ++k) {
      const RValue* v = &r->items[k];
      stamps.Add(v);
      ValueSet::Entry* e = stamps.Find(v);
      if (i == 1 || e->stamp == i - 1) e->stamp = i;
    }
  }
  std::vector<RValue> values;
  for (int32_t k = 0; k < first->length; ++k) {
    ValueSet::Entry* e = stamps.Find(&first->items[k]);
    if (e && e->stamp == argc - 1) {
      values.push_back(first->items[k]);
      e->stamp = -1;
    }
  }
  Fill(&result, values);
}
