#include "core/objects/array.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/gc/gc_roots.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array_results.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"
#include "value_makers.h"

namespace {

class ArrayTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    ArrayCopyOnWrite = 1;
    Array_CurrentOwner() = nullptr;
    ownerA_ = Struct_New(&a_);
    ownerB_ = Struct_New(&b_);
  }
  void TearDown() override { Array_CurrentOwner() = nullptr; }

  // An array value of n numbers 0..n-1 made while `owner` runs.
  RValue MakeArray(int n, KKObjectBase* owner) {
    Array_CurrentOwner() = owner;
    RValue v;
    for (int i = n - 1; i >= 0; --i) *Array_GetElementForWrite(&v, i) = Real(i);
    return v;
  }

  RValue a_, b_;
  KKObjectBase* ownerA_ = nullptr;
  KKObjectBase* ownerB_ = nullptr;
};

TEST_F(ArrayTest, WritingPastTheEndGrows) {
  RValue v;
  RValue_ConstructUndefined(&v);
  *Array_GetElementForWrite(&v, 5) = Real(9);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  EXPECT_EQ(v.array->length, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v.array->items[i].Kind(), VALUE_REAL);
    EXPECT_EQ(v.array->items[i].real, 0);
  }
  RValue ten = MakeArray(10, nullptr);
  Array_GetElementForWrite(&ten, 3);
  EXPECT_EQ(ten.array->length, 10);
  Array_GetElementForWrite(&ten, 10);
  EXPECT_EQ(ten.array->length, 11);
  EXPECT_EQ(Array_GetElementForWrite(&ten, -1), nullptr);
  EXPECT_EQ(ten.array->length, 11);
}

TEST_F(ArrayTest, CopyOnWriteBetweenOwners) {
  RValue made = MakeArray(3, ownerA_);
  RValueArray* record = made.array;
  EXPECT_EQ(record->refCount, 1);
  Array_CurrentOwner() = ownerB_;
  *Array_GetElementForWrite(&made, 0) = Real(7);  // count 1: written in place
  EXPECT_EQ(made.array, record);

  RValue literal = MakeArray(3, ownerA_);
  literal.array->refCount = 2;  // as an array literal has
  RValueArray* original = literal.array;
  RValue alias = literal;  // copying a value does not change the count
  EXPECT_EQ(original->refCount, 2);
  Array_CurrentOwner() = ownerB_;
  *Array_GetElementForWrite(&alias, 0) = Real(7);
  EXPECT_NE(alias.array, original);
  EXPECT_EQ(original->items[0].real, 0);  // the literal is unchanged
  EXPECT_EQ(alias.array->items[0].real, 7);
  EXPECT_EQ(original->refCount, 1);  // one clone taken
  EXPECT_EQ(alias.array->owner, ownerB_);

  ArrayCopyOnWrite = 0;
  RValue shared = MakeArray(2, ownerA_);
  shared.array->refCount = 2;
  RValueArray* before = shared.array;
  Array_CurrentOwner() = ownerB_;
  Array_GetElementForWrite(&shared, 0);
  EXPECT_EQ(shared.array, before);
}

TEST_F(ArrayTest, AccessForWriteClonesWheneverOwnersDiffer) {
  // Past the end (grown first) and inside the length alike.
  for (int32_t index : {4, 1}) {
    RValue v = MakeArray(2, ownerA_);
    RValueArray* record = v.array;
    Array_CurrentOwner() = ownerB_;
    RValue out;
    ASSERT_TRUE(Array_Access(&out, &v, nullptr, index, true, true)) << index;
    EXPECT_NE(v.array, record) << index;
    EXPECT_EQ(v.array->owner, ownerB_) << index;
    EXPECT_EQ(v.array->length, std::max(index + 1, 2)) << index;
    EXPECT_EQ(record->items[1].Kind(), VALUE_REAL) << index;  // the original is not written
    EXPECT_EQ(out.Kind(), VALUE_PTR);
    RValue* slot = static_cast<RValue*>(out.ptr);
    EXPECT_EQ(slot, v.array->items + index);
    EXPECT_EQ(slot->Kind(), VALUE_ARRAY);  // the element became an array
    EXPECT_EQ(Array_LastWritten(), v.array->thing);
  }
}

TEST_F(ArrayTest, ReadsAndIndexErrors) {
  RValue v = MakeArray(3, nullptr);
  RValue out;
  EXPECT_TRUE(Array_Access(&out, &v, nullptr, 1, false, false));
  EXPECT_EQ(out.real, 1);
  EXPECT_FALSE(Array_Access(&out, &v, nullptr, 7, false, false));
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 0);
  EXPECT_TRUE(ArrayIndexError.flag);
  EXPECT_EQ(ArrayIndexError.index, 7);
  EXPECT_EQ(ArrayIndexError.length, 3);
  EXPECT_EQ(ArrayIndexError.fourth, -1);

  Array_SetValue(&v, &out, nullptr, -1);
  EXPECT_EQ(ArrayIndexError.index, -1);
  EXPECT_EQ(ArrayIndexError.length, 3);
  EXPECT_EQ(v.array->length, 3);

  RValue number = Real(4);
  EXPECT_EQ(ErrorOf([&] { Array_Access(&out, &number, nullptr, 0, false, false); }),
            "trying to index a variable which is not an array");
  EXPECT_EQ(ErrorOf([&] { RValue_ArrayElement(&v, 3); }), "index out of bounds request 3 maximum size is 3");
  EXPECT_EQ(ErrorOf([&] { RValue_ArrayElement(&number, 0); }),
            "trying to index variable that is not an array");
  EXPECT_EQ(RValue_ArrayElement(&v, 2), v.array->items + 2);
  RValue unset;
  EXPECT_EQ(ErrorOf([&] { Array_ElementOrNull(&unset, 0); }), "ARRAY argument is unset");
  EXPECT_EQ(Array_ElementOrNull(&v, 3), nullptr);
  EXPECT_EQ(Array_ElementOrNull(&v, 0), v.array->items);
}

TEST_F(ArrayTest, SetValueFromItsOwnStorageSurvivesGrowth) {
  RValue v;
  RValue first = RValue("first");
  Array_SetValue(&v, &first, nullptr, 0);
  ASSERT_EQ(v.array->length, 1);
  Array_SetValue(&v, &v.array->items[0], nullptr, 100);
  ASSERT_EQ(v.array->length, 101);
  EXPECT_STREQ(v.array->items[100].Text(), "first");
  EXPECT_STREQ(v.array->items[0].Text(), "first");
}

TEST_F(ArrayTest, PlainAssignmentSharesTheArrayAndClaimsIt) {
  RValue source = MakeArray(2, nullptr);
  source.array->owner = nullptr;
  RValue target = MakeArray(1, nullptr);
  Array_CurrentOwner() = ownerB_;
  Array_SetValue(&target, &source, nullptr, kNoArrayIndex);
  EXPECT_EQ(target.array, source.array);
  EXPECT_EQ(source.array->owner, ownerB_);
  RValue number = Real(3);
  Array_SetValue(&number, &source, nullptr, kNoArrayIndex);  // not an array: plain assignment
  EXPECT_EQ(number.array, source.array);
  RValue out;
  EXPECT_TRUE(Array_Access(&out, &number, nullptr, kNoArrayIndex, false, false));
  EXPECT_EQ(out.array, source.array);
  Array_SetValue(&number, &number, nullptr, kNoArrayIndex);  // self-assignment changes nothing
  EXPECT_EQ(number.array, source.array);
}

TEST_F(ArrayTest, ImmutableArraysReportWrites) {
  RValue v = MakeArray(2, nullptr);
  v.array->flags |= ARRAY_FLAG_IMMUTABLE;
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { Array_SetValue(&v, &one, nullptr, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(ErrorOf([&] { Array_GetElementForWrite(&v, 0); }), "Unable to write to immutable array");
  EXPECT_EQ(v.array->items[0].real, 0);
  // With the report suppressed, it returns and the write goes ahead.
  ErrorSuppressGuard quiet;
  Array_SetValue(&v, &one, nullptr, 0);
  EXPECT_EQ(v.array->items[0].real, 1);
  RValue* slot = Array_GetElementForWrite(&v, 3);
  EXPECT_EQ(slot, v.array->items + 3);
  EXPECT_EQ(v.array->length, 4);
}

// Growth sizes are computed in 64 bits: an index near 2^27 would need 2 GiB
// and must report rather than wrap to a short block.
TEST_F(ArrayTest, HugeIndexReportsOutOfMemory) {
  RValue v = MakeArray(1, nullptr);
  EXPECT_EQ(ErrorOf([&] { Array_GetElementForWrite(&v, 1 << 27); }),
            "out of memory: array of 134217729 elements");
  EXPECT_EQ(v.array->length, 1);
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { Array_SetValue(&v, &one, nullptr, 0x7FFFFFFF); }),
            "out of memory: array of 2147483648 elements");
  ErrorSuppressGuard quiet;
  EXPECT_EQ(Array_GetElementForWrite(&v, 1 << 27), nullptr);
  Array_SetValue(&v, &one, nullptr, 1 << 28);
  EXPECT_EQ(v.array->length, 1);
}

TEST_F(ArrayTest, ExhaustedHeapDuringGrowthReports) {
  RValue v = MakeArray(2, nullptr);
  auto previous = MemoryManager_SetOutOfMemoryHandler([](const char*, int) {});
  MemoryManager_FailNextAllocation(0);
  std::string message = ErrorOf([&] { Array_GetElementForWrite(&v, 1000); });
  MemoryManager_FailNextAllocation(-1);
  MemoryManager_SetOutOfMemoryHandler(previous);
  EXPECT_EQ(message, "out of memory: array of 1001 elements");
  EXPECT_EQ(v.array->length, 2);
  EXPECT_EQ(v.array->items[1].real, 1);
}

TEST_F(ArrayTest, ArrayOfRealsHoldsItsNumbersOrReportsWhatCannotFit) {
  const double values[3] = {1.5, -2, 1e300};
  RValue v;
  RValueArray* r = RValue_NewArrayOfReals(&v, values, 3);
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  ASSERT_EQ(r->length, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->items[i].Kind(), VALUE_REAL);
    EXPECT_EQ(r->items[i].real, values[i]);
  }
  // Grows on as any array does.
  RValue one = Real(1);
  Array_SetValue(&v, &one, nullptr, 4);
  EXPECT_EQ(v.array->length, 5);
  EXPECT_EQ(v.array->items[3].real, 0);
  EXPECT_EQ(RValue_NewArrayOfReals(&v, values, 0)->length, 0);
  auto previous = MemoryManager_SetOutOfMemoryHandler([](const char*, int) {});
  MemoryManager_FailNextAllocation(1);  // the thing, then its elements
  std::string message = ErrorOf([&] { RValue_NewArrayOfReals(&v, values, 3); });
  MemoryManager_FailNextAllocation(-1);
  MemoryManager_SetOutOfMemoryHandler(previous);
  EXPECT_EQ(message, "out of memory: array of 3 elements");
  ASSERT_EQ(v.Kind(), VALUE_ARRAY);
  EXPECT_EQ(v.array->length, 0);
}

// Arrays made in a run, here across more than one run, are the arrays made
// one by one: each holds its row, has the new array's owner and share count
// and grows on as any array does; the slots' old values are released.
TEST_F(ArrayTest, ArraysOfRealsMadeInARunAreTheArraysMadeOneByOne) {
  constexpr int kCount = 70;
  constexpr int kWidth = 3;
  std::vector<double> values(kCount * kWidth);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i) - 7;
  std::vector<RValue> slots(kCount);
  for (int i = 0; i < kCount; i += 2) slots[i] = RValue("held before");
  Array_CurrentOwner() = ownerA_;
  RValue_NewArraysOfReals(slots.data(), kCount, values.data(), kWidth);
  std::set<RValueArray*> distinct;
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(slots[i].Kind(), VALUE_ARRAY);
    RValueArray* r = slots[i].array;
    distinct.insert(r);
    EXPECT_EQ(r->thing->array, r);
    EXPECT_GE(r->thing->registrySlot, 0);
    EXPECT_EQ(r->owner, ownerA_);
    EXPECT_EQ(r->refCount, 1);
    ASSERT_EQ(r->length, kWidth);
    for (int k = 0; k < kWidth; ++k) {
      EXPECT_EQ(r->items[k].Kind(), VALUE_REAL);
      EXPECT_EQ(r->items[k].real, values[i * kWidth + k]);
    }
  }
  EXPECT_EQ(distinct.size(), size_t{kCount});
  RValue one = Real(1);
  Array_SetValue(&slots[kCount - 1], &one, ownerA_, 5);
  EXPECT_EQ(slots[kCount - 1].array->length, 6);
  EXPECT_EQ(slots[kCount - 1].array->items[3].real, 0);
  EXPECT_EQ(slots[kCount - 1].array->items[2].real, values.back());

  // No width: empty arrays, as RValue_NewArrayOfReals makes them.
  for (int width : {0, -4}) {
    RValue_NewArraysOfReals(slots.data(), 2, values.data(), width);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(slots[i].Kind(), VALUE_ARRAY) << width;
      EXPECT_EQ(slots[i].array->length, 0) << width;
    }
  }
}

// When memory fails anywhere in a run, nothing of the run is kept and its
// arrays are made one by one, so every slot still gets its whole row; a
// handler that leaves by throwing leaves the slots as they were.
TEST_F(ArrayTest, ArraysOfRealsOutliveAFailureAnywhereInTheirRun) {
  constexpr int kCount = 5;
  constexpr int kWidth = 4;
  double values[kCount * kWidth];
  for (int i = 0; i < kCount * kWidth; ++i) values[i] = i;
  auto previous = MemoryManager_SetOutOfMemoryHandler([](const char*, int) {});
  // Things, then elements, then perhaps the registry's growth.
  for (int skip = 0; skip <= 2 * kCount + 2; ++skip) {
    SCOPED_TRACE(skip);
    RValue slots[kCount];
    MemoryManager_FailNextAllocation(skip);
    RValue_NewArraysOfReals(slots, kCount, values, kWidth);
    MemoryManager_FailNextAllocation(-1);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(slots[i].Kind(), VALUE_ARRAY);
      ASSERT_EQ(slots[i].array->length, kWidth);
      EXPECT_EQ(slots[i].array->items[kWidth - 1].real, values[i * kWidth + kWidth - 1]);
    }
  }
  MemoryManager_SetOutOfMemoryHandler([](const char*, int) { throw std::runtime_error("no memory"); });
  for (int skip : {2, kCount + 2}) {
    RValue slots[kCount] = {Real(1), Real(2), Real(3), Real(4), Real(5)};
    MemoryManager_FailNextAllocation(skip);
    EXPECT_THROW(RValue_NewArraysOfReals(slots, kCount, values, kWidth), std::runtime_error);
    MemoryManager_FailNextAllocation(-1);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(slots[i].real, i + 1) << skip;
  }
  MemoryManager_SetOutOfMemoryHandler(previous);
}

TEST_F(ArrayTest, CloneCopiesAndLowersTheSourceCount) {
  RValue v = MakeArray(4, ownerA_);
  RValue s = RValue("s");
  Array_SetValue(&v, &s, nullptr, 3);
  int32_t before = v.array->refCount;
  RValueArray* clone = Array_Clone(v.array, ownerB_, 0, 0x7FFFFFFF);
  EXPECT_EQ(clone->length, 4);
  EXPECT_EQ(clone->owner, ownerB_);
  EXPECT_EQ(clone->refCount, 1);
  EXPECT_EQ(v.array->refCount, before - 1);
  EXPECT_STREQ(clone->items[3].Text(), "s");
  EXPECT_EQ(clone->items[3].str, v.array->items[3].str);     // counted copy, not a new text
  RValueArray* part = Array_Clone(v.array, nullptr, 1, 10);  // never reads past the source
  EXPECT_EQ(part->length, 3);
  EXPECT_EQ(Array_Clone(nullptr, nullptr, 0, 1), nullptr);
}

// A property accessor stored as an element is read through its getter with
// the index and written through its setter.
int g_lastIndex = -1;
RValue g_lastWritten;

RValue& Getter(CInstance*, CInstance*, RValue& result, int, RValue** args) {
  g_lastIndex = static_cast<int>(args[0]->i64);
  RValue_AssignReal(&result, 99);
  return result;
}
RValue& Setter(CInstance*, CInstance*, RValue& result, int, RValue** args) {
  g_lastWritten = *args[0];
  g_lastIndex = static_cast<int>(args[1]->i64);
  return result;
}

TEST_F(ArrayTest, AccessorElements) {
  RValue v = MakeArray(2, nullptr);
  KKObjectBase* property = Property_Create(ownerA_, Getter, Setter);
  RValue_SetObject(&v.array->items[1], property);
  RValue out;
  EXPECT_TRUE(Array_Access(&out, &v, nullptr, 1, false, false));
  EXPECT_EQ(out.real, 99);
  EXPECT_EQ(g_lastIndex, 1);
  RValue seven = Real(7);
  Array_SetValue(&v, &seven, nullptr, 1);
  EXPECT_EQ(g_lastWritten.real, 7);
  EXPECT_EQ(g_lastIndex, 1);
  EXPECT_EQ(v.array->items[1].obj, property);  // the accessor stays

  KKObjectBase* noSetter = Property_Create(nullptr, Getter, nullptr);
  RValue slot;
  RValue_SetObject(&slot, noSetter);
  EXPECT_EQ(ErrorOf([&] { RValue_AssignChecked(&slot, &seven, ownerA_, kNoArrayIndex); }),
            "Unable to set property");
  KKObjectBase* unbound = Property_Create(nullptr, Getter, Setter);
  RValue_SetObject(&slot, unbound);
  EXPECT_EQ(ErrorOf([&] { RValue_AssignChecked(&slot, &seven, nullptr, kNoArrayIndex); }),
            "Dynamically bound property called with NULL self");
  g_lastWritten = RValue();
}

// The result helpers builtins build arrays with.
TEST_F(ArrayTest, ResultHelpersBuildAndAppend) {
  RValue reals;
  CreateRealArray(&reals, 3, 1.5, -2.0, 3.0);
  ASSERT_EQ(RValue_GetArrayLength(&reals), 3);
  EXPECT_EQ(reals.array->items[1].real, -2.0);

  RValue pairs;
  CreateArrayFromPairs(&pairs, 2, 7.0, static_cast<const char*>(nullptr), 0.0, "text");
  ASSERT_EQ(RValue_GetArrayLength(&pairs), 2);
  EXPECT_EQ(pairs.array->items[0].real, 7.0);
  EXPECT_STREQ(pairs.array->items[1].Text(), "text");

  // Appending one of the array's own elements survives the growth that moves
  // the elements; values of other kinds are left alone.
  RValue v = MakeArray(4, ownerA_);
  for (int i = 0; i < 40; ++i) RValueArray_Push(&v, &v.array->items[0]);
  ASSERT_EQ(RValue_GetArrayLength(&v), 44);
  EXPECT_EQ(v.array->items[43].real, 0.0);
  RValueArray_Push(&v, &pairs);
  EXPECT_EQ(v.array->items[44].Kind(), VALUE_ARRAY);
  RValue number = Real(5);
  RValueArray_Push(&number, &pairs);
  EXPECT_EQ(number.real, 5.0);
  EXPECT_EQ(RValue_GetArrayLength(&number), -1);
}

}  // namespace
