// Array builtins that read and write elements, give and change the size,
// create, copy and edit arrays in place, and search them. Builtins that
// change an array write into the record their argument holds, so every
// holder sees the change.
#include "ds/language/array_builtins.h"

#include <cstring>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/memory/small_buffer.h"
#include "ds/language/array_range.h"

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

KKObjectBase* SelfObject(CInstance* self) {
  return AsObject(self);
}

void ClearIndexError() {
  ArrayIndexError.flag = false;
}

// Reports message with the last bad index and length when an access left
// the out-of-range state; true when it did.
bool ReportIndexError(const char* message) {
  if (!ArrayIndexError.flag) return false;
  ArrayIndexError.flag = false;
  Error_Report(message, ArrayIndexError.index, ArrayIndexError.length);
  return true;
}

// ---- Element access --------------------------------------------------------

void Get(RValue* result, RValue* array, KKObjectBase* self, int32_t index, bool forWrite) {
  ClearIndexError();
  Array_Access(result, array, self, index, forWrite, false);
  ReportIndexError("array_get :: Index [%d] out of range [%d]");
}

struct SetMessages {
  const char* count;
  const char* notArray;
  const char* index;
};
constexpr SetMessages kSet = {"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array",
                              "array_set :: variable Index [%d] out of range [%d]"};
constexpr SetMessages kSetPre = {"array_set_pre :: takes 3 arguments",
                                 "array_set_pre :: argument 0 is not an array",
                                 "array_set_pre :: variable Index [%d] out of range [%d]"};

// array_set and array_set_pre: true when the value was written.
bool Set(RValue* array, int32_t index, const RValue* value, KKObjectBase* self, bool countRight,
         const SetMessages& m) {
  if (!countRight || !Array_HoldsRecord(array)) {
    Error_ReportText(KindOf(array) == VALUE_ARRAY ? m.count : m.notArray);
    return false;
  }
  ClearIndexError();
  RValue_ArraySet(array, value, self, index);
  return !ReportIndexError(m.index);
}

// The 2D builtins' texts.
struct Messages2D {
  const char* count;
  const char* notArray;
  const char* entry;
  const char* index;
};
constexpr Messages2D kGet2D = {"array_get_2D :: takes 3 arguments",
                               "array_get_2D :: argument 0 is not an array",
                               "array_get_2D :: first referenced entry is not an array",
                               "array_get_2d :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSet2D = {"array_set_2d :: takes 4 arguments",
                               "array_set_2d :: argument 0 is not an array",
                               "array_set_2D :: first referenced entry is not an array",
                               "array_set_2d :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSet2DPre = {"array_set_2d_pre :: takes 4 arguments",
                                  "array_set_2d_pre :: argument 0 is not an array",
                                  "array_set_2D_pre :: first referenced entry is not an array",
                                  "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSet2DPost = {"array_set_2d_post :: takes 4 arguments",
                                   "array_set_2d_post :: argument 0 is not an array",
                                   "array_set_2D_post :: first referenced entry is not an array",
                                   "array_set_2d_post :: variable Index [%d] out of range [%d]"};

enum class Write2D { kNone, kPlain, kPre, kPost };

// The outer array after the count and kind checks, or null (reported, or
// silently for array_set_2D on an array value without a record).
RValue* Outer2D(int argc, RValue* args, const Messages2D& m, Write2D write) {
  RValue* a = Array_FollowPointer(&args[0]);
  bool countRight = argc == (write == Write2D::kNone ? 3 : 4);
  bool isArray = KindOf(a) == VALUE_ARRAY;
  if (write == Write2D::kPlain) {
    if (!countRight) {
      Error_ReportText(m.count);
    } else if (!isArray) {
      Error_ReportText(m.notArray);
    } else if (a->array) {
      return a;
    }
    return nullptr;
  }
  if (!isArray) {
    Error_ReportText(m.notArray);
    return nullptr;
  }
  if (!countRight || !a->array) {
    Error_ReportText(m.count);
    return nullptr;
  }
  return a;
}

void Access2D(RValue& result, CInstance* self, int argc, RValue* args, const Messages2D& m, Write2D write) {
  RValue* a = Outer2D(argc, args, m, write);
  if (!a) return;
  KKObjectBase* selfObject = SelfObject(self);
  int32_t i = Arg_GetInt32(args, 1);
  int32_t j = Arg_GetInt32(args, 2);
  ArrayOwnerScope owner(a->array);
  ClearIndexError();
  RValue entry;
  bool forWrite = write != Write2D::kNone;
  Array_Access(&entry, a, selfObject, i, forWrite, forWrite);
  RValue* inner = Array_FollowPointer(&entry);
  if (!Array_HoldsRecord(inner)) {
    Error_ReportText(m.entry);
    return;
  }
  if (write == Write2D::kNone) {
    Array_Access(&result, inner, selfObject, j, false, false);
  } else {
    if (write == Write2D::kPost) Array_Access(&result, inner, selfObject, j, false, false);
    RValue_ArraySet(inner, &args[3], selfObject, j);
    if (write == Write2D::kPre) RValue_CopyAssign(&result, &args[3]);
  }
  ReportIndexError(m.index);
}

// ---- Editing helpers -------------------------------------------------------

// Releases count elements from first and closes the gap.
void RemoveElements(RValueArray* r, int32_t first, int32_t count) {
  if (count <= 0) return;
  for (int32_t i = first; i < first + count; ++i) RValue_Release(&r->items[i]);
  int32_t tail = r->length - first - count;
  std::memmove(static_cast<void*>(r->items + first), r->items + first + count,
               static_cast<size_t>(tail) * sizeof(RValue));
  std::memset(static_cast<void*>(r->items + r->length - count), 0,
              static_cast<size_t>(count) * sizeof(RValue));
  r->length -= count;
}

// Writes values[0 .. n) at index, index + 1, ..., the last first, under the
// array's own owner.
void WriteUnderOwner(RValue* arrayValue, KKObjectBase* self, int32_t index, const RValue* values, int32_t n) {
  ArrayOwnerScope owner(arrayValue->array);
  for (int32_t k = n - 1; k >= 0; --k) Array_SetValue(arrayValue, &values[k], self, index + k);
}

void TakeOut(RValue& result, RValue* args, bool last) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r || r->length == 0) return;
  int32_t i = last ? r->length - 1 : 0;
  RValue_CopyAssign(&result, &r->items[i]);
  RemoveElements(r, i, 1);
}

void Edge(RValue& result, RValue* args, bool last) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r || r->length == 0) return;
  RValue_CopyAssign(&result, &r->items[last ? r->length - 1 : 0]);
}

// The first visited index whose element equals value, else -1.
int32_t Find(const RValueArray* r, const ArrayRange& range, const RValue* value) {
  for (int32_t k = 0; k < range.count; ++k) {
    int32_t i = range.At(k);
    if (i < 0 || i >= r->length) break;
    if (Array_ValuesEqual(&r->items[i], value)) return i;
  }
  return -1;
}

}  // namespace

// ---- Element access and size -----------------------------------------------

void F_Array_length(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].kind == VALUE_ARRAY && args[0].array) RValue_AssignReal(&result, args[0].array->length);
}

void F_Array_height_2d(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  bool ok = argc == 1 && Array_HoldsRecord(&args[0]);
  RValue_AssignReal(&result, ok ? args[0].array->length : 0);
}

void F_Array_length_2d(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t i = Arg_GetInt32(args, 1);
  int32_t length = 0;
  if (i >= 0 && Array_HoldsRecord(&args[0]) && i < args[0].array->length) {
    const RValue* e = &args[0].array->items[i];
    if (Array_HoldsRecord(e)) length = e->array->length;
  }
  RValue_AssignReal(&result, length);
}

void F_Array_get(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue* a = Array_FollowPointer(&args[0]);
  if (Array_HoldsRecord(a)) {
    int32_t index = Arg_GetInt32(args, 1);
    bool forWrite = argc >= 3 && Arg_GetBool(args, 2);
    Get(&result, a, SelfObject(self), index, forWrite);
  } else if (KindOf(a) == VALUE_ARRAY) {
    Error_ReportText("array_get :: takes 2 arguments");
  } else {
    Error_Report("array_get :: argument 0 is not an array %d(%08x)", a->kind, a->kind);
  }
}

void F_Array_set(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue* a = Array_FollowPointer(&args[0]);
  int32_t index = argc == 3 && Array_HoldsRecord(a) ? Arg_GetInt32(args, 1) : 0;
  Set(a, index, &args[2], SelfObject(self), argc == 3, kSet);
}

void F_Array_set_pre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue* a = Array_FollowPointer(&args[0]);
  int32_t index = argc == 3 && Array_HoldsRecord(a) ? Arg_GetInt32(args, 1) : 0;
  if (Set(a, index, &args[2], SelfObject(self), argc == 3, kSetPre)) RValue_CopyAssign(&result, &args[2]);
}

void F_Array_set_post(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  RValue* a = Array_FollowPointer(&args[0]);
  int32_t index = Arg_GetInt32(args, 1);
  ClearIndexError();
  Array_Access(&result, a, SelfObject(self), index, false, false);
  if (ReportIndexError("array_set_post :: variable Index [%d] out of range [%d]")) return;
  if (Array_HoldsRecord(a)) RValue_ArraySet(a, &args[2], SelfObject(self), index);
}

void F_Array_get_2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Access2D(result, self, argc, args, kGet2D, Write2D::kNone);
}
void F_Array_set_2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Access2D(result, self, argc, args, kSet2D, Write2D::kPlain);
}
void F_Array_set_2D_pre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Access2D(result, self, argc, args, kSet2DPre, Write2D::kPre);
}
void F_Array_set_2D_post(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Access2D(result, self, argc, args, kSet2DPost, Write2D::kPost);
}

// Generated code names the owner of the arrays its writes create; only the
// tokens it registered are taken, so no stray number becomes an owner.
void F_Array_set_owner(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int64_t token = Arg_GetInt64(args, 0);
  if (ArrayOwner_IsRegistered(token)) Array_CurrentOwner() = reinterpret_cast<KKObjectBase*>(token);
}

void F_Array_resize(RValue&, CInstance*, CInstance*, int, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  ArrayRecord_SetLength(r, Arg_GetInt32(args, 1));
}

// ---- Creation and copying ----------------------------------------------------

void F_Array_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  int32_t size = argc >= 1 ? Arg_GetInt32(args, 0) : 0;
  RValueArray* r = ArrayResult_New(&result, size > 0 ? size : 0);
  if (argc < 2 || !r) return;
  for (int32_t i = r->length - 1; i >= 0; --i) ArrayRecord_Put(r, i, &args[1]);
}

void F_Array_copy(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  if (argc != 5) {
    Error_ReportText("array_copy :: takes 5 arguments");
    return;
  }
  RValueArray* dest = Arg_GetArray(args, 0, true);
  int32_t destIndex = Arg_GetInt32(args, 1);
  RValueArray* source = Arg_GetArray(args, 2, false);
  if (!dest || !source) return;
  ArrayRange range = ArrayRange_FromArgs(source->length, argc, args, 3);
  if (range.count <= 0) return;
  int64_t d = destIndex;
  if (d < -int64_t{dest->length}) d = -int64_t{dest->length};
  if (d < 0) d += dest->length;
  // The selected values are taken first: source and dest may be one array.
  SmallBuffer<RValue, 16> taken(static_cast<size_t>(range.count));
  for (int32_t k = 0; k < range.count; ++k) taken.data()[k] = source->items[range.At(k)];
  if (!Array_Grow(dest, d + range.count)) return;
  for (int32_t k = range.count - 1; k >= 0; --k) {
    RValue_ArraySet(&args[0], &taken.data()[k], SelfObject(self), static_cast<int32_t>(d + k));
  }
}

void F_Array_concat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) {
    Error_ReportText("array_concat :: needs at least 2 arguments to operate on");
    return;
  }
  RValueArray* r = ArrayResult_New(&result, 0);
  int64_t total = 0;
  for (int i = 0; i < argc; ++i) {
    RValueArray* part = Arg_GetArray(args, i, false);
    if (!part) return;
    total += part->length;
  }
  if (!Array_Grow(r, total)) return;
  int64_t at = total;
  for (int i = argc - 1; i >= 0; --i) {
    RValueArray* part = args[i].array;
    for (int32_t k = part->length - 1; k >= 0 && at > 0; --k) {
      ArrayRecord_Put(r, static_cast<int32_t>(--at), &part->items[k]);
    }
  }
}

void F_Array_equals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 2) {
    Error_ReportText("array_equals :: takes 2 arguments");
    return;
  }
  RValueArray* a = Arg_GetArray(args, 0, false);
  RValueArray* b = Arg_GetArray(args, 1, false);
  if (!a || !b) return;
  RValue_AssignBool(&result, ArrayRecord_Compare(a, b) == 0);
}

// ---- Editing in place ----------------------------------------------------------

void F_Array_push(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r || argc < 2) return;
  WriteUnderOwner(&args[0], SelfObject(self), r->length, &args[1], argc - 1);
}

void F_Array_pop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TakeOut(result, args, true);
}

void F_Array_shift(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  TakeOut(result, args, false);
}

void F_Array_insert(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  if (argc < 3) {
    Error_ReportText("array_insert :: takes at least 3 arguments");
    return;
  }
  int32_t length = r->length;
  int64_t index = Arg_GetInt32(args, 1);
  if (index < -int64_t{length}) index = -int64_t{length};
  if (index < 0) index += length;
  int32_t n = argc - 2;
  if (!Array_Grow(r, int64_t{length} + n)) return;
  if (index < length) {
    std::memmove(static_cast<void*>(r->items + index + n), r->items + index,
                 static_cast<size_t>(length - index) * sizeof(RValue));
    std::memset(static_cast<void*>(r->items + index), 0, static_cast<size_t>(n) * sizeof(RValue));
  }
  if (index + n > kArrayMaxLength) {
    Array_Grow(r, index + n);  // reports
    return;
  }
  WriteUnderOwner(&args[0], SelfObject(self), static_cast<int32_t>(index), &args[2], n);
}

void F_Array_delete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) {
    Error_ReportText("array_delete :: takes 3 arguments.");
    return;
  }
  RValueArray* r = Arg_GetArray(args, 0, true);
  if (!r) return;
  double index = Arg_GetReal(args, 1);
  double number = Arg_GetReal(args, 2);
  int32_t length = r->length;
  int32_t start = ArrayRange_Start(length, index);
  int64_t first = start, count;
  if (number >= 0) {
    count = static_cast<int64_t>(std::min(number, static_cast<double>(length - start)));
  } else {
    count = static_cast<int64_t>(std::min(-number, static_cast<double>(start) + 1));
    first = start - count + 1;
  }
  if (count > length - first) count = length - first;
  if (first < 0 || count <= 0) return;
  RemoveElements(r, static_cast<int32_t>(first), static_cast<int32_t>(count));
}

void F_Array_first(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Edge(result, args, false);
}

void F_Array_last(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Edge(result, args, true);
}

// ---- Search ----------------------------------------------------------------------

void F_Array_get_index(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 2);
  RValue_AssignReal(&result, Find(r, range, &args[1]));
}

void F_Array_contains(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  if (!r) return;
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 2);
  RValue_AssignBool(&result, Find(r, range, &args[1]) >= 0);
}

// With all set: true when every one of the values occurs in the range.
void F_Array_contains_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValueArray* r = Arg_GetArray(args, 0, false);
  RValueArray* values = Arg_GetArray(args, 1, false);
  if (!r || !values) return;
  bool all = argc >= 3 && Arg_GetBool(args, 2);
  ArrayRange range = ArrayRange_FromArgs(r->length, argc, args, 3);
  bool answer = all;
  for (int32_t v = 0; v < values->length; ++v) {
    bool found = Find(r, range, &values->items[v]) >= 0;
    if (found && !all) {
      answer = true;
      break;
    }
    if (!found && all) {
      answer = false;
      break;
    }
  }
  RValue_AssignBool(&result, values->length == 0 || answer);
}

// ---- Direct entry points -------------------------------------------------------

void ScriptArray_Get(RValue* result, RValue* array, int32_t index, bool forWrite) {
  RValue* a = Array_FollowPointer(array);
  RValue_AssignUndefined(result);
  if (!Array_HoldsRecord(a)) return;
  Get(result, a, nullptr, index, forWrite);
}

void ScriptArray_Set(RValue* array, int32_t index, const RValue* value) {
  Set(Array_FollowPointer(array), index, value, nullptr, true, kSet);
}
