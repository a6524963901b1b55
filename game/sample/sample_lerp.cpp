// Blending two poses of one rig, bone by bone, each bone taking the shorter
// way between its two rotations. When the two poses' bone 0 rotations are
// far apart, both poses are first carried rigidly onto their blended bone 0,
// so that the blend turns the whole pose about it instead of cutting through
// it. Nothing is allocated on either path when the caller passes a target.
#include <cmath>
#include <type_traits>

#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(lerp);

using samples::At;
using samples::DQ;
using tql::Arg;

namespace {

// lerp of the runtime: (b - a) * t + a.
inline double Lerp(double a, double b, double t) {
  return (b - a) * t + a;
}

// Where the blends read and write: in place for plain numbers, else
// through the runtime's element access.
struct ReadRaw {
  const RValue* items;
  DQ operator()(int32_t o) const { return samples::ReadDQ(items, o); }
  double At(int32_t i) const { return items[i].real; }
};
// Element by element, in the order the blend reads them, so that a sample
// that ends early fails at the element it lacks, after the elements before
// it were written.
struct ReadValue {
  const RValue& array;
  DQ operator()(int32_t o) const { return samples::ReadDQ(array, o); }
  double At(int32_t i) const { return samples::At(array, i); }
};
struct WriteRaw {
  RValue* items;
  void operator()(int32_t i, double v) const { samples::StoreReal(items, i, v); }
};
struct WriteValue {
  RValue& array;
  void operator()(int32_t i, double v) const { tql::SetElement(array, i, v); }
};

// A bone that may be read and written in place though not all its
// elements are reals. Out of line: the common case above stays small.
[[gnu::noinline]] bool InPlaceBone(const RValue* a, const RValue* b, const RValue* t) {
  return samples::PlainDQ(a) && samples::PlainDQ(b) && !samples::HoldsReference(t);
}

// Each bone of the three arrays handed to bone(read1, read2, write, offset):
// read and written in place while all three hold plain numbers there (one
// pass, the checks made as the bones go), through the runtime's element
// access from the first bone that does not. Bones are independent, so the
// result is the same either way.
template <typename Bone>
void EachBone(const RValue& s1, const RValue& s2, RValue& target, int32_t num, Bone bone) {
  int32_t i = 0;
  if (num % 8 == 0 && tql::IsArray(s1) && tql::IsArray(s2) && s1.array->length >= num &&
      s2.array->length >= num && mathvalues::WritableInPlace(target, num - 1)) {
    const RValue* a = s1.array->items;
    const RValue* b = s2.array->items;
    RValue* t = target.array->items;
    for (; i < num; i += 8) {
      // All 24 elements reals (the common case) in one test; else the
      // bones' own tests, which also pass bools and targets of other kinds.
      if (!samples::AllRealDQ(a + i, b + i, t + i) && !InPlaceBone(a + i, b + i, t + i)) break;
      bone(ReadRaw{a}, ReadRaw{b}, WriteRaw{t}, i);
    }
  }
  for (; i < num; i += 8) bone(ReadValue{s1}, ReadValue{s2}, WriteValue{target}, i);
}

void Direct(const RValue& s1, const RValue& s2, RValue& target, double amount, int32_t num) {
  EachBone(s1, s2, target, num, [amount](auto read1, auto read2, auto put, int32_t i) {
    double dot = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const double x = read1.At(i + k);
      dot += x * read2.At(i + k);
    }
    const double s = samples::Sign(dot);
    if constexpr (std::is_same_v<decltype(put), WriteRaw>) {
      // In place, two elements per operation: each lane is the Lerp below.
      using mathvalues::Pair;
      const Pair sign = {s, s}, t = {amount, amount};
#pragma GCC unroll 4
      for (int32_t k = 0; k < 8; k += 2) {
        const Pair x = {read1.At(i + k), read1.At(i + k + 1)};
        const Pair y = {read2.At(i + k), read2.At(i + k + 1)};
        const Pair v = (y * sign - x) * t + x;
        samples::StoreReal(put.items, i + k, v[0]);
        samples::StoreReal(put.items, i + k + 1, v[1]);
      }
    } else {
      for (int32_t k = 0; k < 8; ++k) {
        const double x = read1.At(i + k);
        put(i + k, Lerp(x, read2.At(i + k) * s, amount));
      }
    }
  });
}

void Rebased(const RValue& s1, const RValue& s2, RValue& target, double amount, double d, int32_t num) {
  const DQ a0 = samples::ReadDQ(s1, 0), b0 = samples::ReadDQ(s2, 0);
  const double s = samples::Sign(d);
  DQ blended;
  for (int k = 0; k < 8; ++k) blended[k] = Lerp(a0[k], s * b0[k], amount);
  const DQ q1 = samples::Multiply(blended, samples::Conjugate(a0));
  if (s < 0)
    for (double& v : blended) v = v * -1;
  const DQ q2 = samples::Multiply(blended, samples::Conjugate(b0));
  EachBone(s1, s2, target, num, [&](auto read1, auto read2, auto put, int32_t i) {
    const DQ p1 = samples::Multiply(q1, read1(i));
    const DQ p2 = samples::Multiply(q2, read2(i));
    const double t = samples::Sign(p1[0] * p2[0] + p1[1] * p2[1] + p1[2] * p2[2] + p1[3] * p2[3]);
    for (int32_t k = 0; k < 8; ++k) put(i + k, Lerp(p1[k], p2[k] * t, amount));
  });
}

}  // namespace

// (sample1, sample2, amount, target): target as long as sample1; at or
// beyond the ends of the amount a copy of one of the two.
TQL_SCRIPT(tql_Script_sample_lerp) {
  ScriptFrame frame("tql_Script_sample_lerp");
  const RValue& s1 = Arg(argc, args, 0);
  const RValue& s2 = Arg(argc, args, 1);
  const RValue& amountArg = Arg(argc, args, 2);
  const RValue& targetArg = Arg(argc, args, 3);
  const RValue length = samples::LengthOf(s1);
  const int32_t num = tql::IsArray(s1) ? s1.array->length : 0;
  const RValue made = tql::IsAbsent(targetArg) ? tql::CallBuiltin(builtin_array_create, {length}) : RValue();
  samples::TargetArg targetHolder(tql::IsAbsent(targetArg) ? made : targetArg, num - 1);
  RValue& target = targetHolder.Value();
  const uint32_t kind = amountArg.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
  const double amount = number ? tql::Real(amountArg) : 0;
  if (number && !tql::Greater(amount, 0)) {
    tql::CallBuiltin(builtin_array_copy, {target, RValue(0), s1, RValue(0), length});
    tql::AssignValue(result, target);
    return result;
  }
  if (number && !tql::Less(amount, 1)) {
    tql::CallBuiltin(builtin_array_copy, {target, RValue(0), s2, RValue(0), length});
    tql::AssignValue(result, target);
    return result;
  }
  const double d =
      At(s1, 0) * At(s2, 0) + At(s1, 1) * At(s2, 1) + At(s1, 2) * At(s2, 2) + At(s1, 3) * At(s2, 3);
  // Only numbers blend: anything else is refused as the runtime's lerp
  // refuses it.
  if (!number) {
    tql::CallBuiltin(builtin_lerp, {RValue(At(s1, 0)), RValue(At(s2, 0)), amountArg});
    tql::AssignValue(result, target);
    return result;
  }
  if (!tql::Less(std::fabs(d) - 0.5, -1e-05))
    Direct(s1, s2, target, amount, num);
  else
    Rebased(s1, s2, target, amount, d, num);
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_lerp);
