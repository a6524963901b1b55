// Array builtins that call a script function for elements. The range is
// computed once at the start; a callback may still resize the array it
// walks, so every step checks the index against the current length and the
// walk ends at the first index that has fallen outside.
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "ds/language/array_builtins.h"
#include "ds/language/array_range.h"

namespace {

bool Inside(const RValueArray* r, int32_t i) {
  return i >= 0 && i < r->length;
}

// Calls the callback with (element, index) or, for array_reduce, with
// (accumulator, element, index); the element is passed as a counted copy so
// the callback may change the array under it.
struct Caller {
  CInstance* self;
  CInstance* other;
  const RValue* callback;

  void Call(RValue* out, int32_t argc, RValue* argv) const {
    RValue_AssignUndefined(out);
    Method_TryCall(self, other, out, callback, argc, argv);
  }
  void CallElement(RValue* out, const RValueArray* r, int32_t i) const {
    RValue argv[2] = {r->items[i], RValue(static_cast<double>(i))};
    Call(out, 2, argv);
  }
  bool Test(const RValueArray* r, int32_t i) const {
    RValue out;
    CallElement(&out, r, i);
    return RValue_AsBool(&out);
  }
};

// The array, the callback and the range of a callback builtin; ok is false
// after a getter's report.
struct Walk {
  RValueArray* r = nullptr;
  Caller caller{};
  ArrayRange range;
  bool ok = false;
};

Walk StartWalk(CInstance* self, CInstance* other, int argc, RValue* args, bool mutableArray, int offsetArg) {
  Walk w;
  w.r = Arg_GetArray(args, 0, mutableArray);
  if (!w.r) return w;
  const RValue* callback = Arg_GetMethod(args, 1, self, other);
  if (!callback) return w;
  w.caller = Caller{self, other, callback};
  w.range = ArrayRange_FromArgs(w.r->length, argc, args, offsetArg);
  w.ok = true;
  return w;
}

// The first visited index whose callback answers want, else -1.
int32_t FirstAnswering(const Walk& w, bool want) {
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    if (w.caller.Test(w.r, i) == want) return i;
  }
  return -1;
}

}  // namespace

void F_Array_foreach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (!w.ok) return;
  RValue out;
  for (int32_t k = 0; k < w.range.count && Inside(w.r, w.range.At(k)); ++k) {
    w.caller.CallElement(&out, w.r, w.range.At(k));
  }
}

void F_Array_any(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (w.ok) RValue_AssignBool(&result, FirstAnswering(w, true) >= 0);
}

void F_Array_all(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (w.ok) RValue_AssignBool(&result, FirstAnswering(w, false) < 0);
}

void F_Array_find_index(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (w.ok) RValue_AssignReal(&result, FirstAnswering(w, true));
}

void F_Array_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (!w.ok) return;
  RValueArray* out = ArrayResult_New(&result, w.range.count);
  int32_t kept = 0;
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    RValue element = w.r->items[i];
    if (w.caller.Test(w.r, i)) ArrayRecord_Put(out, kept++, &element);
  }
  ArrayRecord_SetLength(out, kept);
}

void F_Array_filter_ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, true, 2);
  if (!w.ok) return;
  int32_t kept = 0;
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    RValue element = w.r->items[i];
    if (!w.caller.Test(w.r, i)) continue;
    int32_t to = w.range.At(kept);
    if (!Inside(w.r, to)) break;
    ArrayRecord_Put(w.r, to, &element);
    ++kept;
  }
  RValue_AssignReal(&result, kept);
}

void F_Array_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (!w.ok) return;
  RValueArray* out = ArrayResult_New(&result, w.range.count);
  RValue mapped;
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    w.caller.CallElement(&mapped, w.r, i);
    ArrayRecord_Put(out, k, &mapped);
  }
}

void F_Array_map_ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, true, 2);
  if (!w.ok) return;
  RValue mapped;
  int32_t replaced = 0;
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    w.caller.CallElement(&mapped, w.r, i);
    if (!Inside(w.r, i)) break;
    ArrayRecord_Put(w.r, i, &mapped);
    ++replaced;
  }
  RValue_AssignReal(&result, replaced);
}

void F_Array_copy_while(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 2);
  if (!w.ok) return;
  RValueArray* out = ArrayResult_New(&result, w.range.count + 1);
  int32_t kept = 0;
  for (int32_t k = 0; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    RValue element = w.r->items[i];
    if (!w.caller.Test(w.r, i)) break;
    ArrayRecord_Put(out, kept++, &element);
  }
  ArrayRecord_SetLength(out, kept);
}

void F_Array_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  Walk w = StartWalk(self, other, argc, args, false, 3);
  if (!w.ok) return;
  RValue accumulator;
  int32_t k = 0;
  if (argc >= 3) {
    accumulator = args[2];
  } else if (w.range.count <= 0) {
    Error_ReportText("array_reduce :: called with both empty array and no initial value");
    return;
  } else {
    accumulator = w.r->items[w.range.At(0)];
    k = 1;
  }
  for (; k < w.range.count; ++k) {
    int32_t i = w.range.At(k);
    if (!Inside(w.r, i)) break;
    RValue argv[3] = {accumulator, w.r->items[i], RValue(static_cast<double>(i))};
    RValue next;
    w.caller.Call(&next, 3, argv);
    accumulator = std::move(next);
  }
  RValue_CopyAssign(&result, &accumulator);
}

void F_Array_create_ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  const RValue* callback = argc >= 2 ? Arg_GetMethod(args, 1, self, other) : nullptr;
  int32_t size = argc >= 1 ? Arg_GetInt32(args, 0) : 0;
  RValueArray* out = ArrayResult_New(&result, callback && size > 0 ? size : 0);
  if (!callback || !out) return;
  Caller caller{self, other, callback};
  RValue made;
  for (int32_t i = out->length - 1; i >= 0; --i) {
    RValue argv[1] = {RValue(static_cast<double>(i))};
    caller.Call(&made, 1, argv);
    ArrayRecord_Put(out, i, &made);
  }
}
