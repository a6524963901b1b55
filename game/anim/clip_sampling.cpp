// Keyframe lookups for a time and the pose of the whole rig at a time.
// The pose is built in plain doubles: each node's keyframe dual quaternion
// blended, placed in its bind frame under its parent and, for bones, taken
// relative to the bind pose for the skinning shader.
#include <cmath>
#include <vector>

#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_registry.h"
#include "game/anim/clip_lookup.h"
#include "game/anim/clip_values.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(boneNum);
TQL_GLOBAL(AnimTempWorldDQ);

using samples::DQ;
using tql::Arg;

namespace clip {

double Times::Time(int32_t row) const {
  return tql::Real(Cell(grid, 0, row));
}

int32_t KeyframeNearest(const Times& t, double time) {
  int32_t result = 0;
  double best = 1;
  for (int32_t i = 0; i < t.count; ++i) {
    const double dist = std::fabs(t.Time(i) - time);
    if (!tql::Less(dist, best)) break;
    best = dist;
    result = i;
  }
  return result;
}

Linear KeyframeLinear(const Times& t, double time) {
  Linear r{0, 0, 0};
  const int32_t n = t.count;
  for (int32_t i = 0; i < n; ++i) {
    if (tql::Greater(t.Time(i), time)) {
      r.b = i;
      break;
    }
  }
  if (t.loop) {
    if (n <= 0) {
      Error_Report("DoMod :: Divide by zero");
      return r;
    }
    r.a = (r.b - 1 + n) % n;
  } else if (r.b == 0) {
    r.b = n - 1;
    r.a = r.b;
  } else {
    r.a = r.b - 1 > 0 ? r.b - 1 : 0;
  }
  if (r.a != r.b) {
    double t1 = t.Time(r.b);
    if (tql::Greater(time, t1)) t1 += 1;
    double t0 = t.Time(r.a);
    if (tql::Greater(t0, t1)) t0 -= 1;
    r.amount = tql::Equal(t1, t0) ? 0 : (time - t0) / (t1 - t0);
  }
  return r;
}

Quadratic KeyframeQuadratic(const Times& t, double time) {
  Quadratic r{0, 0, 0, 0};
  const int32_t n = t.count;
  for (int32_t i = 0; i < n; ++i) {
    r.a = i;
    r.b = (i + 1) % n;
    r.c = (i + 2) % n;
    double t0 = t.Time(r.a), t1 = t.Time(r.b), t2 = t.Time(r.c);
    if (t.loop) {
      if (tql::Greater(time, t2)) {
        if (tql::Less(t1, t0)) t1 += 1;
        if (tql::Less(t2, t1)) t2 += 1;
      }
      if (tql::Greater(t1, t2)) t1 -= 1;
      if (tql::Greater(t0, t1)) t0 -= 1;
    } else {
      if (r.a == n - 2) {
        r.c = n - 1;
        t2 = 1;
      }
      if (r.a == n - 1) {
        if (tql::Greater(time, t2)) {
          r.b = n - 1;
          t1 = t0;
          r.c = n - 1;
          t2 = 1;
        } else {
          r.a = 0;
          t0 = 0;
          r.b = 0;
          t1 = 0;
        }
      }
    }
    if (!tql::Less(time, (t0 + t1) * 0.5) && !tql::Greater(time, (t1 + t2) * 0.5)) {
      if (tql::Less(time, t1))
        r.amount = (time - (t0 + t1) * 0.5) / (t1 - t0);
      else
        r.amount = tql::Equal(t2, t1) ? 1 : 0.5 + (time - t1) / (t2 - t1);
      break;
    }
  }
  return r;
}

Times TimesOf(CInstance* self) {
  Times t;
  t.grid = Grid(self);
  t.count = Row(GetReal(self, kKeyframeNum));
  t.loop = tql::Truthy(Get(self, kLoop));
  return t;
}

CDS_List* NodeListOf(const RValue& rig) {
  RValue handle;
  RValue_ConstructUndefined(&handle);
  if (!Variable_GetOnTarget(&rig, global_nodeList.id, kNoArrayIndex, &handle, false, false)) return nullptr;
  return DsArg_Get(&handle, 0, DS_KIND_LIST, DsTable_Lists());
}

const RValue& NodeOf(CDS_List* list, int32_t i) {
  const RValue* item = list ? list->GetItem(i) : nullptr;
  return item ? *item : RValue_Undefined;
}

RValue WorldScratch(int32_t nodeNum) {
  const RValue& held = tql::Global(global_AnimTempWorldDQ);
  if (nodeNum > (tql::IsArray(held) ? held.array->length : 0)) {
    RValue fresh = tql::CallBuiltin(builtin_array_create, {RValue(nodeNum)});
    for (int32_t j = 0; j < nodeNum; ++j)
      tql::SetElement(fresh, j, tql::CallBuiltin(builtin_array_create, {RValue(8)}));
    tql::SetGlobal(global_AnimTempWorldDQ, fresh);
  }
  return tql::Global(global_AnimTempWorldDQ);
}

}  // namespace clip

namespace {

using clip::Cell;

double QuatDot(const DQ& a, const DQ& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Node i of a pose as eight reals: read in place when the entry is an
// array of eight numbers, else through the runtime's element reads. Inline:
// it runs three times a node.
[[gnu::noinline]] DQ PoseDQSlow(const RValue& pose, int32_t i) {
  if (tql::IsArray(pose) && static_cast<uint32_t>(i) < static_cast<uint32_t>(pose.array->length))
    if (const RValue* items = samples::DenseDQ(pose.array->items[i], 0)) return samples::ReadDQ(items, 0);
  return samples::ReadDQ(tql::Element(pose, i), 0);
}
[[gnu::always_inline]] inline DQ PoseDQ(const RValue& pose, int32_t i) {
  if (tql::IsArray(pose) && static_cast<uint32_t>(i) < static_cast<uint32_t>(pose.array->length)) {
    const RValue& entry = pose.array->items[i];
    if (tql::IsArray(entry) && entry.array->length >= 8 && samples::AllRealDQ(entry.array->items))
      return samples::ReadDQ(entry.array->items, 0);
  }
  return PoseDQSlow(pose, i);
}

[[gnu::noinline]] DQ NodeDQSlow(const RValue& node, rig::NodeEntry e) {
  const RValue& entry = samples::NodeEntry(node, e);
  if (const RValue* items = samples::DenseDQ(entry, 0)) return samples::ReadDQ(items, 0);
  return samples::ReadDQ(entry, 0);
}
[[gnu::always_inline]] inline DQ NodeDQ(const RValue& node, rig::NodeEntry e) {
  if (tql::IsArray(node) && e < node.array->length) {
    const RValue& entry = node.array->items[e];
    if (tql::IsArray(entry) && entry.array->length >= 8 && samples::AllRealDQ(entry.array->items))
      return samples::ReadDQ(entry.array->items, 0);
  }
  return NodeDQSlow(node, e);
}

// The eight elements of entry i of the world scratch, when writing them in
// place is what writing through a copy of the entry would do: an array
// this code may write as it is (the copy's reference alone never makes it
// so) holding no reference among them. Null otherwise.
[[gnu::always_inline]] inline RValue* KeptInPlace(const RValue& scratch, int32_t i) {
  if (!tql::IsArray(scratch) || static_cast<uint32_t>(i) >= static_cast<uint32_t>(scratch.array->length))
    return nullptr;
  const RValue& entry = scratch.array->items[i];
  if (!tql::IsArray(entry)) return nullptr;
  const RValueArray* r = entry.array;
  if (r->length < 8 || (r->flags & ARRAY_FLAG_IMMUTABLE) ||
      (ArrayCopyOnWrite && Array_CurrentOwner() != r->owner))
    return nullptr;
  for (int32_t k = 0; k < 8; ++k)
    if (r->items[k].NeedsRelease()) return nullptr;
  return r->items;
}

// A node's bone flag as a condition: a number in place, anything else
// through the runtime's conversion.
[[gnu::always_inline]] inline bool IsBone(const RValue& node) {
  const RValue& flag = samples::NodeEntry(node, rig::kIsBone);
  const uint32_t kind = flag.Kind();
  if (kind == VALUE_REAL || kind == VALUE_BOOL) return flag.real > 0.5;
  return tql::Truthy(flag);
}

// Negates node i of a stored pose in place (the keyframe itself changes;
// the transform it stands for does not).
void NegateStored(const RValue& pose, int32_t i, DQ& q) {
  for (double& v : q) v = -v;
  RValue entry = tql::Element(pose, i);
  if (samples::Prepare(entry, 7)) samples::PutDQ(entry, 0, q);
}

}  // namespace

TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1681918_pmf_anim_tql_GlobalScript_pmf_anim");
  tql::AssignReal(result, clip::KeyframeNearest(clip::TimesOf(self), tql::Real(Arg(argc, args, 0))));
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_linear) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1712519_pmf_anim_tql_GlobalScript_pmf_anim");
  const clip::Linear r = clip::KeyframeLinear(clip::TimesOf(self), tql::Real(Arg(argc, args, 0)));
  tql::AssignValue(result, tql::NewArray({RValue(r.a), RValue(r.b), RValue(r.amount)}));
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_quadratic) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1802220_pmf_anim_tql_GlobalScript_pmf_anim");
  const clip::Quadratic r = clip::KeyframeQuadratic(clip::TimesOf(self), tql::Real(Arg(argc, args, 0)));
  tql::AssignValue(result, tql::NewArray({RValue(r.a), RValue(r.b), RValue(r.c), RValue(r.amount)}));
  return result;
}

// (rig, time, interpolation): a new sample of boneNum dual quaternions.
// Sign alignment before a blend negates the stored keyframe in place, so
// that a later blend of the same pair takes the same short way.
TQL_SCRIPT(tql_Method_pmf_anim_generate_sample) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_27015_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& rig = Arg(argc, args, 0);
  double time = tql::Real(Arg(argc, args, 1));
  RValue mode = Arg(argc, args, 2);
  if (tql::IsAbsent(mode)) mode = clip::Get(self, clip::kInterpolation);
  samples::RigView view(rig);
  const double boneNum = view.BoneNum();
  if (!tql::Greater(boneNum, 0)) {
    tql::AssignValue(result, clip::Identity());
    return result;
  }
  const double whole = std::floor(time);
  time = !tql::Equal(time, 0) && tql::Equal(time, whole) ? 1 : time - whole;
  CDS_List* list = clip::NodeListOf(rig);
  if (!list) return result;
  if (list->Size() != clip::GetReal(self, clip::kNodeNum)) {
    clip::Set(self, clip::kNodeNum, list->Size());
    rig::Call(tql_Method_pmf_anim_update, self, {});
  }
  const int32_t nodeNum = clip::Row(clip::GetReal(self, clip::kNodeNum));
  // array_create(boneNum * 8, 0), its zeros written over in place below.
  const double cells = boneNum * 8;
  RValue sample;
  if (cells < kArrayMaxLength)
    RValue_NewArray(&sample, static_cast<int32_t>(cells));
  else
    sample = tql::CallBuiltin(builtin_array_create, {RValue(cells), RValue(0)});  // the runtime's refusal
  const int m = clip::Mode(mode);
  const clip::Times times = clip::TimesOf(self);
  RValue pa, pb, pc;
  double amount = 0;
  if (m == 0) {
    pa = Cell(times.grid, 1, clip::KeyframeNearest(times, time));
  } else if (m == 1) {
    const clip::Linear r = clip::KeyframeLinear(times, time);
    pa = Cell(times.grid, 1, r.a);
    pb = Cell(times.grid, 1, r.b);
    amount = r.amount;
  } else if (m == 2) {
    const clip::Quadratic r = clip::KeyframeQuadratic(times, time);
    pa = Cell(times.grid, 1, r.a);
    pb = Cell(times.grid, 1, r.b);
    pc = Cell(times.grid, 1, r.c);
    amount = r.amount;
  } else {
    tql::AssignValue(result, sample);
    return result;
  }
  // The world dual quaternions are worked in doubles and also left in the
  // library's shared scratch, as the other pose scripts expect of it.
  const RValue W = clip::WorldScratch(nodeNum);
  static std::vector<DQ> world;
  if (world.size() < static_cast<size_t>(nodeNum)) world.resize(nodeNum);
  world[0] = NodeDQ(clip::NodeOf(list, 0), rig::kWorldDQ);
  auto keep = [&W](int32_t i, const DQ& q) {
    if (RValue* out = KeptInPlace(W, i)) {
      for (int k = 0; k < 8; ++k) samples::StoreReal(out, k, q[k]);
      return;
    }
    RValue slot = tql::Element(W, i);
    if (samples::Prepare(slot, 7)) samples::PutDQ(slot, 0, q);
  };
  keep(0, world[0]);
  int32_t bone = 0;
  const double w1 = 0.5 * (1 - amount) * (1 - amount), w2 = 2 * amount * (1 - amount),
               w3 = 0.5 * amount * amount;
  for (int32_t i = 0; i < nodeNum; ++i) {
    DQ q;
    if (m == 0) {
      q = PoseDQ(pa, i);
    } else {
      DQ a = PoseDQ(pa, i);
      const DQ b = PoseDQ(pb, i);
      if (QuatDot(a, b) < 0) NegateStored(pa, i, a);
      if (m == 1) {
        for (int k = 0; k < 8; ++k) q[k] = a[k] + (b[k] - a[k]) * amount;
      } else {
        DQ c = PoseDQ(pc, i);
        if (QuatDot(b, c) < 0) NegateStored(pc, i, c);
        for (int k = 0; k < 8; ++k) q[k] = w1 * (a[k] + b[k]) + w3 * (b[k] + c[k]) + w2 * b[k];
      }
      q = clip::Normalized(q);
    }
    const RValue& node = clip::NodeOf(list, i);
    q = samples::Multiply(NodeDQ(node, rig::localDQ), q);
    const int32_t parent = samples::Index(tql::Real(samples::NodeEntry(node, rig::kParent)));
    // A parent outside the pose is read from the scratch as it stands
    // (the runtime's index error past its end).
    const DQ parentWorld =
        parent >= 0 && parent < nodeNum ? world[parent] : samples::ReadDQ(tql::Element(W, parent), 0);
    world[i] = samples::Multiply(parentWorld, q);
    keep(i, world[i]);
    if (IsBone(node)) {
      q = clip::Normalized(samples::Multiply(world[i], NodeDQ(node, rig::worldDQInverse)));
      if (tql::IsArray(sample) && bone * 8 + 8 <= sample.array->length)
        for (int k = 0; k < 8; ++k) samples::StoreReal(sample.array->items, bone * 8 + k, q[k]);
      else
        samples::PutDQ(sample, bone * 8, q);  // past boneNum it grows, as the runtime's writes would
      ++bone;
    }
  }
  tql::AssignValue(result, sample);
  return result;
}
