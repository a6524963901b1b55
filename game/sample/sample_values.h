#pragma once
// What the pose scripts share: reading a sample's reals and writing them
// back on the per-frame path without a builtin call per element, the rig's
// members and lists read once per call, and the dual-quaternion product in
// plain doubles.
//
// A sample is an ordinary script array. Reads of a real or bool element
// inside the array go straight to the element; anything else (an index
// outside, a value of another kind, no array) takes the runtime's own
// element read, with its errors. Writes settle the target once through the
// runtime's element write (a new array for a value that is no array, the
// copy-on-write copy, growth, the immutable error) and then overwrite the
// elements in place.
#include <array>
#include <cstdint>

#include "core/objects/member_map.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_registry.h"
#include "game/common/script_face.h"
#include "game/math/math_values.h"

namespace samples {

using DQ = std::array<double, 8>;

// A real as an element or list index: truncated toward zero; values
// beyond the longest array (and NaN) become an index that no array or list
// has, with room for an offset of a few elements either way.
inline int32_t Index(double i) {
  if (i >= kArrayMaxLength) return kArrayMaxLength;
  if (!(i > -kArrayMaxLength)) return -kArrayMaxLength;
  return static_cast<int32_t>(i);
}

inline double At(const RValue& a, int32_t i) {
  if (a.Kind() == VALUE_ARRAY && a.array &&
      static_cast<uint32_t>(i) < static_cast<uint32_t>(a.array->length)) {
    const RValue& e = a.array->items[i];
    const uint32_t kind = e.Kind();
    if (kind == VALUE_REAL || kind == VALUE_BOOL) return e.real;
  }
  return tql::ElementReal(a, i);
}

inline DQ ReadDQ(const RValue& a, int32_t offset) {
  DQ q;
  for (int32_t k = 0; k < 8; ++k) q[k] = At(a, offset + k);
  return q;
}

using mathvalues::WritableInPlace;

// Makes elements 0 to last of target writable in place (growing it when it
// is shorter); false when the runtime refused the write (it has reported
// why). An array that the runtime would write as it is is left alone.
inline bool Prepare(RValue& target, int32_t last) {
  if (last < 0 || WritableInPlace(target, last)) return true;
  return Array_GetElementForWrite(&target, last) != nullptr;
}

// The target argument of a pose script, elements 0 to last to be written.
// When the caller's array takes the writes as it is, the script writes
// through the caller's own value and copies no reference per call;
// otherwise through a local copy, which the runtime's element write may
// replace (a new array, the copy-on-write copy) without touching the
// caller's value.
class TargetArg {
 public:
  TargetArg(const RValue& arg, int32_t last) : arg_(arg), inPlace_(WritableInPlace(arg, last)) {
    if (!inPlace_) local_ = arg;
  }
  TargetArg(const TargetArg&) = delete;
  TargetArg& operator=(const TargetArg&) = delete;
  RValue& Value() { return inPlace_ ? const_cast<RValue&>(arg_) : local_; }

 private:
  const RValue& arg_;
  const bool inPlace_;
  RValue local_;
};

// array_length of the runtime: the length as a real, undefined for a value
// that is no array.
inline RValue LengthOf(const RValue& a) {
  RValue n;
  RValue_ConstructUndefined(&n);
  if (a.kind == VALUE_ARRAY && a.array) RValue_AssignReal(&n, a.array->length);
  return n;
}

// target[i] = v for a target that Prepare settled; any other write goes
// through the runtime's element write.
inline void Put(RValue& target, int32_t i, double v) {
  if (tql::IsArray(target) && static_cast<uint32_t>(i) < static_cast<uint32_t>(target.array->length)) {
    RValue& e = target.array->items[i];
    if (!e.NeedsRelease()) {
      e.real = v;
      e.flags = 0;
      e.kind = VALUE_REAL;
      return;
    }
  }
  tql::SetElement(target, i, v);
}

inline void PutDQ(RValue& target, int32_t offset, const DQ& q) {
  for (int32_t k = 0; k < 8; ++k) Put(target, offset + k, q[k]);
}

// True when the eight elements from items on are all reals, the common case
// on the per-frame path.
[[gnu::always_inline]] inline bool AllRealDQ(const RValue* items) {
  return mathvalues::AllReal<8>(items);
}
// The same for the eight elements from each of a, b and c on.
[[gnu::always_inline]] inline bool AllRealDQ(const RValue* a, const RValue* b, const RValue* c) {
  uint32_t kinds = 0;
#pragma GCC unroll 8
  for (int32_t k = 0; k < 8; ++k) kinds |= a[k].kind | b[k].kind | c[k].kind;
  return (kinds & RVALUE_KIND_MASK) == VALUE_REAL;
}
// The first n elements of an array when each is a real or a bool (whose
// payload is its 1 or 0), so that loops read them in place; null otherwise.
inline const RValue* Dense(const RValue& a, int32_t n) {
  if (!tql::IsArray(a) || a.array->length < n) return nullptr;
  const RValue* items = a.array->items;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t kind = items[i].Kind();
    if (kind != VALUE_REAL && kind != VALUE_BOOL) return nullptr;
  }
  return items;
}
// The same for the eight elements of one dual quaternion at offset.
[[gnu::always_inline]] inline const RValue* DenseDQ(const RValue& a, int32_t offset) {
  if (!tql::IsArray(a) || offset < 0 || a.array->length - 8 < offset) return nullptr;
  const RValue* items = a.array->items + offset;
  if (AllRealDQ(items)) return items;
  for (int32_t i = 0; i < 8; ++i) {
    const uint32_t kind = items[i].Kind();
    if (kind != VALUE_REAL && kind != VALUE_BOOL) return nullptr;
  }
  return items;
}

// The eight elements of one dual quaternion from items on are each a real
// or a bool (whose payload is its 1 or 0).
inline bool PlainDQ(const RValue* items) {
  if (AllRealDQ(items)) return true;
  bool plain = true;
  for (int32_t k = 0; k < 8; ++k) {
    const uint32_t kind = items[k].Kind();
    plain &= kind == VALUE_REAL || kind == VALUE_BOOL;
  }
  return plain;
}
// One of the eight elements from items on holds a reference to release.
inline bool HoldsReference(const RValue* items) {
  if (AllRealDQ(items)) return false;
  bool any = false;
  for (int32_t k = 0; k < 8; ++k) any |= items[k].NeedsRelease();
  return any;
}

// The first n elements of a target that Prepare settled, when none holds a
// reference to release, so that loops overwrite them in place; null
// otherwise.
[[gnu::always_inline]] inline RValue* DenseTarget(RValue& target, int32_t n) {
  if (!tql::IsArray(target) || target.array->length < n) return nullptr;
  RValue* items = target.array->items;
  if (n == 8 && AllRealDQ(items)) return items;
  for (int32_t i = 0; i < n; ++i)
    if (items[i].NeedsRelease()) return nullptr;
  return items;
}

inline DQ ReadDQ(const RValue* items, int32_t offset) {
  DQ q;
  for (int32_t k = 0; k < 8; ++k) q[k] = items[offset + k].real;
  return q;
}

using mathvalues::StoreReal;

// array_copy(target, 0, source, 0, 8): as many of the first eight elements
// as the source holds.
void CopyEight(RValue& target, const RValue& source);

// p * q with the Hamilton product: q acts first. P and Q read element k
// with p[k]: a DQ, or the elements of a sample in place.
template <typename P, typename Q>
[[gnu::always_inline]] inline DQ MultiplyOf(const P& p, const Q& q) {
  return mathvalues::DQMulOf(p, q);
}
inline DQ Multiply(const DQ& p, const DQ& q) {
  return MultiplyOf(p, q);
}
// The reals of a sample's elements read in place (each a real or a bool).
struct RealsAt {
  const RValue* items;
  double operator[](int k) const { return items[k].real; }
};

inline DQ Conjugate(const DQ& q) {
  return {-q[0], -q[1], -q[2], q[3], -q[4], -q[5], -q[6], q[7]};
}

// sign() of the runtime: 1, -1 or 0.
inline double Sign(double x) {
  return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

// The slots of the four members of the rig last asked for. Member slots
// live as long as their member, so they stay the members' own while no slot
// has been released anywhere since they were found; game code asks the
// same rig for node after node, which then looks up nothing.
enum RigMember { kRigNodeList, kRigBindMap, kRigBoneNum, kRigNodeNum, kRigMemberCount };
struct RigSlots {
  const KKObjectBase* rig = nullptr;
  uint32_t releases = 0;
  RValue* slots[kRigMemberCount] = {};
};
extern RigSlots g_lastRigSlots;
// The list table and the reference type of a list handle, set before any
// slot is returned.
extern const DsTable<CDS_List>* g_rigListTable;
extern uint32_t g_rigListRef;
// The rig's own slot of member m, or null when it has none; refreshes the
// slots kept above.
const RValue* RigSlot_Find(KKObjectBase* rig, RigMember m);
inline const RValue* RigSlot(KKObjectBase* rig, RigMember m) {
  if (g_lastRigSlots.rig == rig && g_lastRigSlots.releases == MemberMap_SlotReleases())
    return g_lastRigSlots.slots[m];
  return RigSlot_Find(rig, m);
}

// The list a list handle names when it names a live one; null for anything
// else (which the runtime's resolution then refuses with its errors).
[[gnu::always_inline]] inline CDS_List* LiveList(const RValue& handle) {
  if (handle.Kind() == VALUE_REF &&
      static_cast<uint32_t>(static_cast<uint64_t>(handle.i64) >> 32) == g_rigListRef && handle.i32 >= 0 &&
      handle.i32 < g_rigListTable->length)
    return g_rigListTable->items[handle.i32];
  return nullptr;
}

// The members and lists of a rig that the pose scripts read, each taken
// once per call when first needed. A value that is no struct, a member that
// is no number and a list that is gone end in the runtime's errors.
class RigView {
 public:
  explicit RigView(const RValue& rig) : rig_(rig) {}
  double BoneNum() { return Number(boneNum_, boneKnown_, kRigBoneNum); }
  double NodeNum() { return Number(nodeNum_, nodeKnown_, kRigNodeNum); }
  // nodeList[| i]: the node record, or undefined outside the list.
  const RValue& Node(double i) {
    CDS_List* list = List(nodeList_, kRigNodeList);
    const RValue* item = list ? list->GetItem(Index(i)) : nullptr;
    return item ? *item : RValue_Undefined;
  }
  // bindMap[| i]: the bone of node i, -1 for none. A missing entry is
  // undefined, which the scripts' arithmetic refuses with the runtime's
  // error; NaN is returned after it, and callers stop on it.
  double Bone(double i) {
    CDS_List* list = List(bindMap_, kRigBindMap);
    const RValue* item = list ? list->GetItem(Index(i)) : nullptr;
    if (!item) return BoneMissing();
    return tql::Real(*item);
  }
  // The number of entries of nodeList.
  int32_t ListedNodes() {
    CDS_List* list = List(nodeList_, kRigNodeList);
    return list ? list->Size() : 0;
  }
  // bindMap[| i] as the list holds it: undefined outside the list, so that
  // a comparison decides what a missing entry means.
  const RValue& BoneValue(double i) {
    CDS_List* list = List(bindMap_, kRigBindMap);
    const RValue* item = list ? list->GetItem(Index(i)) : nullptr;
    return item ? *item : RValue_Undefined;
  }

 private:
  // The rig's own slot of member m, null when the rig is no struct or has
  // no such member of its own.
  const RValue* Slot(RigMember m) const {
    return rig_.Kind() == VALUE_OBJECT && rig_.obj ? RigSlot(rig_.obj, m) : nullptr;
  }
  RValue Member(RigMember m) const;
  CDS_List* List(CDS_List*& cache, RigMember m) {
    if (cache) return cache;
    // Anything but a handle of a live list takes the runtime's resolution,
    // with its errors.
    const RValue* slot = Slot(m);
    if (CDS_List* live = slot ? LiveList(*slot) : nullptr) return cache = live;
    return cache = FindList(m);
  }
  CDS_List* FindList(RigMember m) const;
  double Number(double& cache, bool& known, RigMember m) {
    if (!known) {
      const RValue* slot = Slot(m);
      cache = slot && slot->Kind() == VALUE_REAL ? slot->real : tql::Real(Member(m));
      known = true;
    }
    return cache;
  }
  static double BoneMissing();

  const RValue& rig_;
  CDS_List* nodeList_ = nullptr;
  CDS_List* bindMap_ = nullptr;
  double boneNum_ = 0, nodeNum_ = 0;
  bool boneKnown_ = false, nodeKnown_ = false;
};

// Entry e of a node record as it is (an array entry is the array itself):
// the runtime's errors for a record that is no array or too short.
inline const RValue& NodeEntry(const RValue& node, int32_t e) {
  if (node.Kind() == VALUE_ARRAY && node.array && e < node.array->length) return node.array->items[e];
  return tql::Element(node, e);
}

}  // namespace samples
