#pragma once
// The accessor convention every struct view of this library follows.
//
// A getter is called with (index) and a setter with (value, index), the
// index an int64 that is kNoArrayIndex when the script gave none. Scalars
// refuse an index; lists are read as new arrays (or one element) and can
// only be replaced whole; an unresolved reference reads as -1.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"

namespace seqview {

inline int32_t GetterIndex(int argc, RValue** args) {
  return argc > 0 ? RValue_AsInt32(args[0]) : kNoArrayIndex;
}
// The property layer passes both on a write, with a count of one.
inline int32_t SetterIndex(int, RValue** args) {
  return RValue_AsInt32(args[1]);
}

// Reports an index given to a property that is not a list.
inline bool IndexGiven(int32_t index) {
  if (index == kNoArrayIndex) return false;
  Error_Report("trying to index a property which is not an array");
  return true;
}

template <class T>
T* Self(CInstance* self) {
  return static_cast<T*>(AsObject(self));
}

// A number field read as a number.
template <class T, class F, F T::*Field>
RValue& GetNumber(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    RValue_AssignReal(&result, static_cast<double>(Self<T>(self)->*Field));
  return result;
}

// A bool field read as 1 or 0.
template <class T, bool T::*Field>
RValue& GetBool(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) RValue_AssignReal(&result, Self<T>(self)->*Field ? 1 : 0);
  return result;
}

// Plain field writes; the object is marked changed, so that the caches
// playback builds from it see the edit.
template <class T, class F, F T::*Field, F (*Convert)(const RValue*)>
RValue& SetField(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* o = Self<T>(self);
  o->*Field = Convert(args[0]);
  o->MarkDirty();
  return result;
}

template <size_t N>
constexpr int32_t CountOf(const KKObjectBase::PropertyEntry (&)[N]) {
  return static_cast<int32_t>(N);
}

// The text form of any value.
inline std::string TextOf(const RValue* v) {
  if (v->Kind() == VALUE_STRING) return v->Text();
  char* text = RValue_ToText(v);
  std::string out = text ? text : "";
  if (text) String_Free(text);
  return out;
}

inline float FloatOf(const RValue* v) {
  return static_cast<float>(RValue_AsReal(v));
}

inline int32_t Int32Of(const RValue* v) {
  return RValue_AsInt32(v);
}
inline bool BoolOf(const RValue* v) {
  return RValue_AsBool(v);
}

template <class T, float T::*Field>
constexpr auto SetFloat = SetField<T, float, Field, FloatOf>;
template <class T, int32_t T::*Field>
constexpr auto SetInt = SetField<T, int32_t, Field, Int32Of>;
template <class T, bool T::*Field>
constexpr auto SetBool = SetField<T, bool, Field, BoolOf>;

// A packed colour given as a number: its low 32 bits. A 32-bit conversion
// would turn every positive number with alpha 128 or more into one value.
inline uint32_t PackedColourOf(const RValue* v) {
  return static_cast<uint32_t>(RValue_AsInt64(v));
}

inline void ReturnText(RValue& result, const std::optional<std::string>& text) {
  RValue_SetString(&result, text ? text->c_str() : "");
}

inline void ReturnInt32(RValue& result, int32_t value) {
  RValue_Release(&result);
  result.i64 = 0;
  result.i32 = value;
  result.flags = 0;
  result.kind = VALUE_INT32;
}

// An object as itself, or -1 for none.
inline void ReturnObject(RValue& result, KKObjectBase* object) {
  if (object)
    RValue_SetObject(&result, object);
  else
    RValue_AssignReal(&result, -1);
}

// The result becomes a new array of the objects, in order (-1 for none).
inline void Sequence_MakeObjectArray(RValue& result, KKObjectBase* const* objects, int32_t count) {
  RValue_Release(&result);
  RValueArray* a = RValue_NewArray(&result, count);
  for (int32_t i = 0; a && i < count && i < a->length; ++i) {
    KKObjectBase* e = objects[i];
    if (!e) {
      RValue_AssignReal(&a->items[i], -1);
      continue;
    }
    RValue_SetObject(&a->items[i], e);
    GC_WriteBarrier(a->thing, e);
  }
}

// A read of a list: the whole list as a new array, or element `index`
// ("trying to access index %d from an array with %d elements" outside it).
inline void ReturnObjects(RValue& result, const std::vector<KKObjectBase*>& list, int32_t index) {
  const int32_t n = static_cast<int32_t>(list.size());
  if (index != kNoArrayIndex) {
    if (index < 0 || index >= n) {
      Error_Report("trying to access index %d from an array with %d elements", index, n);
      return;
    }
    ReturnObject(result, list[static_cast<size_t>(index)]);
    return;
  }
  Sequence_MakeObjectArray(result, list.data(), n);
}

// A read of a fixed row of numbers: the whole row, or element `index`;
// outside it "trying to access index %d from an array with %d elements".
inline void ReturnNumbers(RValue& result, const double* values, int32_t n, int32_t index) {
  if (index != kNoArrayIndex) {
    if (index < 0 || index >= n) {
      Error_Report("trying to access index %d from an array with %d elements", index, n);
      return;
    }
    RValue_AssignReal(&result, values[index]);
    return;
  }
  RValue_Release(&result);
  RValue_NewArrayOfReals(&result, values, n);
}

// The value's array record when it has one (else null: the write is
// ignored without a message).
inline const RValueArray* ArrayOf(const RValue* v) {
  return v->Kind() == VALUE_ARRAY ? v->array : nullptr;
}
// Whether an array record of positive length has no element storage.
inline bool HasNoStorage(const RValueArray* a) {
  return a->length > 0 && !a->items;
}

}  // namespace seqview
