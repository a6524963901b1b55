// Bind samples, blending two poses and splicing a branch of one pose into
// another, checked against products computed with the math library.
#include "core/memory/memory_manager.h"
#include "sample_env.h"

namespace {

using SampleBlendTest = SampleTest;

// A rig struct whose only member the bind scripts read is boneNum.
RValue RigWithBones(double bones) {
  RValue rig = SampleTest::NewRig();
  *KKObjectBase_FindVarRefByName(rig.obj, "boneNum") = RValue(bones);
  return rig;
}

const Reals8 kIdentity = {0, 0, 0, 1, 0, 0, 0, 0};

Reals8 Negated(Reals8 q) {
  for (double& v : q) v = -v;
  return q;
}

Reals8 Lerp(const Reals8& a, const Reals8& b, double t) {
  Reals8 out(8);
  for (int k = 0; k < 8; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
}

int64_t BytesInUse() {
  int64_t used, freeBytes, peak;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  return used;
}

TEST_F(SampleBlendTest, BindSamplesAreIdentities) {
  const struct {
    double bones;
    std::vector<double> sample;
  } cases[] = {
      {0, {0, 0, 0, 1, 0, 0, 0, 0}},
      {-2, {0, 0, 0, 1, 0, 0, 0, 0}},
      {1, {0, 0, 0, 1, 0, 0, 0, 0}},
      {3, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    RValue rig = RigWithBones(c.bones);
    RValue made = CallGlobalMethod("sample_create_bind", {rig});
    EXPECT_EQ(Reals(made), c.sample) << c.bones;
    EXPECT_EQ(made.array->items[0].Kind(), static_cast<uint32_t>(VALUE_REAL));
  }
  // The real bind sample of a real rig: one identity per bone.
  RValue chain = ChainRig();
  EXPECT_EQ(Reals(Run(tql_Script_sample_create_bind, {chain})).size(), 32u);
}

TEST_F(SampleBlendTest, UpdateBindResetsInPlaceWithBools) {
  RValue rig = RigWithBones(3);
  const struct {
    int length;
    size_t after;
  } cases[] = {{24, 24}, {8, 24}, {40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<double> posed(c.length);
    for (int i = 0; i < c.length; ++i) posed[i] = 0.25 * i;
    RValue sample = Array(posed);
    RValue out = RunWith(tql_Script_sample_update_bind, {&rig, &sample});
    EXPECT_EQ(out.array, sample.array);
    ASSERT_EQ(static_cast<size_t>(sample.array->length), c.after);
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(sample.array->items[i].Kind(), static_cast<uint32_t>(VALUE_BOOL)) << i;
      EXPECT_EQ(sample.array->items[i].real, i % 8 == 3 ? 1 : 0) << i;
    }
    for (int i = 24; i < c.length; ++i) EXPECT_EQ(sample.array->items[i].real, 0.25 * i);
  }
  // No bones: a new one-bone bind sample, the argument untouched.
  RValue none = RigWithBones(0);
  RValue sample = Array({5, 6});
  RValue out = RunWith(tql_Script_sample_update_bind, {&none, &sample});
  EXPECT_NE(out.array, sample.array);
  EXPECT_EQ(Reals(out), kIdentity);
  EXPECT_EQ(Reals(sample), (std::vector<double>{5, 6}));
  // A bone count beyond any array is refused, not looped over.
  RValue huge = RigWithBones(1e12);
  EXPECT_NE(ErrorOf([&] { Run(tql_Script_sample_update_bind, {huge, Array({})}); }), "");
  ErrorOf([&] { Run(tql_Script_sample_create_bind, {huge}); });  // as array_create takes it, no crash
  // A bool sample blends and answers queries like a real one.
  RValue bools = Run(tql_Script_sample_update_bind, {rig, Array({})});
  RValue reals = Run(tql_Script_sample_create_bind, {rig});
  EXPECT_EQ(Reals(Run(tql_Script_sample_lerp, {bools, reals, RValue(0.5)})), Reals(reals));
}

TEST_F(SampleBlendTest, AmountsAtTheEndsCopy) {
  const RValue a = SampleOf({Pose(0.3, 0, 0, 1, 1, 2, 3), Pose(0.1, 1, 0, 0, 0, 0, 1)});
  const RValue b = SampleOf({Pose(0.5, 0, 0, 1, 0, 2, 3), Pose(0.2, 1, 0, 0, 0, 1, 1)});
  const struct {
    double amount;
    const RValue* expected;
  } cases[] = {{0, &a}, {-0.5, &a}, {0.00001, &a}, {1, &b}, {1.7, &b}, {0.99999, &b}};
  for (const auto& c : cases) {
    RValue target = Array(std::vector<double>(16, 9));
    RValue first = a, second = b, amount(c.amount);
    RValue out = RunWith(tql_Script_sample_lerp, {&first, &second, &amount, &target});
    EXPECT_EQ(out.array, target.array) << c.amount;
    EXPECT_EQ(Reals(out), Reals(*c.expected)) << c.amount;
  }
  // Without a target: a new array as long as the first sample.
  RValue made = Run(tql_Script_sample_lerp, {a, b, RValue(0.5)});
  ASSERT_EQ(made.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_NE(made.array, a.array);
  EXPECT_EQ(made.array->length, 16);
}

TEST_F(SampleBlendTest, DirectBlendAlignsSignsPerBone) {
  const Reals8 p = Pose(0.3, 0, 0, 1, 1, 2, 3), q = Pose(0.9, 0, 0, 1, 0, 2, 1);
  const Reals8 r = Pose(0.2, 1, 0, 0, 0, 0, 1), s = Pose(-0.4, 1, 0, 0, 2, 0, 1);
  const RValue a = SampleOf({p, r});
  // Equal samples come back; so do the same poses written with the other sign.
  EXPECT_EQ(Reals(Run(tql_Script_sample_lerp, {a, a, RValue(0.3)})), Reals(a));
  ExpectNearAll(Reals(Run(tql_Script_sample_lerp, {a, SampleOf({Negated(p), Negated(r)}), RValue(0.3)})),
                Reals(a));
  // Bone 1 of the second sample negated: its sign is flipped back.
  RValue out = Run(tql_Script_sample_lerp, {a, SampleOf({q, Negated(s)}), RValue(0.25)});
  ExpectNearAll(BoneOf(out, 0), Lerp(p, q, 0.25));
  ExpectNearAll(BoneOf(out, 1), Lerp(r, s, 0.25));
  // A bone whose rotations are perpendicular gets sign 0: (1 - amount) x.
  const Reals8 x = {1, 0, 0, 0, 0, 0, 0, 0}, y = {0, 1, 0, 0, 0, 0, 0, 0};
  out = Run(tql_Script_sample_lerp, {SampleOf({p, x}), SampleOf({p, y}), RValue(0.25)});
  ExpectNearAll(BoneOf(out, 1), {0.75, 0, 0, 0, 0, 0, 0, 0});
  // The target may be the first sample.
  RValue same = SampleOf({p, r});
  RValue other = SampleOf({q, Negated(s)});
  RValue amount(0.25);
  RValue written = RunWith(tql_Script_sample_lerp, {&same, &other, &amount, &same});
  EXPECT_EQ(written.array, same.array);
  EXPECT_EQ(Reals(same), Reals(Run(tql_Script_sample_lerp, {SampleOf({p, r}), other, RValue(0.25)})));
  // Elements of other kinds go through the runtime's element access with
  // the same result: a whole number stored as an integer, a target holding
  // a string.
  RValue mixed = SampleOf({p, {0, 0, 0, 1, 0, 0, 0, 0}});
  RValue_ConstructFromInt64(&mixed.array->items[11], 1);
  RValue text = Array(std::vector<double>(16, 0));
  RValue word("word");
  RValue_Assign(&text.array->items[5], &word);
  RValue blended = Run(tql_Script_sample_lerp, {mixed, other, RValue(0.25), text});
  EXPECT_EQ(blended.array, text.array);
  EXPECT_EQ(Reals(blended), Reals(Run(tql_Script_sample_lerp,
                                      {SampleOf({p, {0, 0, 0, 1, 0, 0, 0, 0}}), other, RValue(0.25)})));
}

TEST_F(SampleBlendTest, FarApartPosesBlendAboutTheirBlendedFirstBone) {
  const double pi = std::acos(-1.0);
  // Bone 0 rotations 120 degrees apart: |d| = 0.5, still the direct blend.
  {
    const RValue a = SampleOf({Pose(0, 0, 0, 1, 0, 0, 0)});
    const RValue b = SampleOf({Pose(2 * pi / 3, 0, 0, 1, 0, 0, 0)});
    ExpectNearAll(Reals(Run(tql_Script_sample_lerp, {a, b, RValue(0.5)})), Lerp(Reals(a), Reals(b), 0.5));
  }
  // 170 degrees apart: re-based on the blended bone 0, and bone 0 of the
  // second sample written with the opposite sign.
  const Reals8 a0 = Pose(0.1, 0, 0, 1, 1, 0, 0), a1 = Pose(0.5, 1, 0, 0, 0, 2, 0);
  const Reals8 b0 = Negated(Pose(0.1 + pi * 17 / 18, 0, 0, 1, 0, 1, 0)), b1 = Pose(-0.3, 0, 1, 0, 1, 1, 1);
  const RValue a = SampleOf({a0, a1}), b = SampleOf({b0, b1});
  const double amount = 0.3;
  RValue out = Run(tql_Script_sample_lerp, {a, b, RValue(amount)});
  const double d = a0[0] * b0[0] + a0[1] * b0[1] + a0[2] * b0[2] + a0[3] * b0[3];
  ASSERT_LT(std::fabs(d), 0.49999);
  Reals8 blended(8);
  for (int k = 0; k < 8; ++k) blended[k] = a0[k] + (-b0[k] - a0[k]) * amount;  // sign(d) = -1
  const Reals8 q1 = Mul(blended, Conj(a0)), q2 = Mul(Negated(blended), Conj(b0));
  ExpectNearAll(BoneOf(out, 0), blended);
  for (int bone = 0; bone < 2; ++bone) {
    const Reals8 p1 = Mul(q1, bone ? a1 : a0), p2 = Mul(q2, bone ? b1 : b0);
    const double t = p1[0] * p2[0] + p1[1] * p2[1] + p1[2] * p2[2] + p1[3] * p2[3] < 0 ? -1 : 1;
    Reals8 want(8);
    for (int k = 0; k < 8; ++k) want[k] = p1[k] + (p2[k] * t - p1[k]) * amount;
    ExpectNearAll(BoneOf(out, bone), want);
  }
}

TEST_F(SampleBlendTest, BlendingAllocatesNothing) {
  // Direct and re-based blends, 64 bones, into a given target.
  std::vector<Reals8> near, far;
  for (int b = 0; b < 64; ++b) {
    near.push_back(Pose(0.01 * b, 0, 0, 1, b, 0, 0));
    far.push_back(Pose(3.0 - 0.01 * b, 0, 0, 1, 0, b, 0));
  }
  RValue a = SampleOf(near), b = SampleOf(far), target = SampleOf(near);
  for (RValue* second : {&a, &b}) {
    RValue amount(0.4);
    RunWith(tql_Script_sample_lerp, {&a, second, &amount, &target});
    const int64_t before = BytesInUse();
    for (int i = 0; i < 50; ++i) RunWith(tql_Script_sample_lerp, {&a, second, &amount, &target});
    EXPECT_EQ(BytesInUse(), before);
  }
  // The measure sees an allocation: without a target the result is new.
  const int64_t before = BytesInUse();
  RValue made = Run(tql_Script_sample_lerp, {a, b, RValue(0.4)});
  EXPECT_GT(BytesInUse(), before);
}

TEST_F(SampleBlendTest, ShortOrBadInputIsTheRuntimesError) {
  const RValue a = SampleOf({kIdentity, kIdentity});
  RValue target = Array(std::vector<double>(16, 9));
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_lerp, {a, SampleOf({kIdentity}), RValue(0.5), target});
            }),
            "index out of bounds request 8 maximum size is 8");
  // Bone 0 was blended before bone 1 found no second sample to read.
  std::vector<double> written(16, 9);
  std::copy(kIdentity.begin(), kIdentity.end(), written.begin());
  EXPECT_EQ(Reals(target), written);
  // A length that is no multiple of 8: the blend stops at the element the
  // first sample lacks, the elements before it written.
  std::vector<double> twelve(kIdentity);
  twelve.insert(twelve.end(), {0.5, 0.5, 0.5, 0.5});
  RValue longer = Array(std::vector<double>(16, 9));
  EXPECT_EQ(
      ErrorOf([&] {
        Run(tql_Script_sample_lerp, {Array(twelve), SampleOf({kIdentity, kIdentity}), RValue(0.5), longer});
      }),
      "index out of bounds request 12 maximum size is 12");
  EXPECT_EQ(Reals(longer), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 0.25, 0.25, 0.25, 0.75, 9, 9, 9, 9}));
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_lerp, {Array({0, 0, 1}), a, RValue(0.5)});
            }),
            "index out of bounds request 3 maximum size is 3");
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_lerp, {a, a, RValue_Undefined});
            }),
            "lerp argument 3 incorrect type (undefined) expecting a Number (KKGR)");
  // The copy path copies what the shorter second sample has.
  RValue out = Run(tql_Script_sample_lerp, {a, SampleOf({Pose(1, 0, 0, 1, 0, 0, 0)}), RValue(1), target});
  EXPECT_EQ(BoneOf(out, 1), std::vector<double>(8, 9));
}

TEST_F(SampleBlendTest, SpliceCarriesTheBranchOntoTheTarget) {
  RValue rig = ChainRig();
  const std::vector<Reals8> from = ChainPose();
  const std::vector<Reals8> to = {Pose(-0.2, 1, 0, 0, 0, 0, 1), Pose(0.3, 0, 0, 1, 1, 0, 0),
                                  Pose(0.6, 0, 1, 0, 0, 1, 0), Pose(-0.9, 1, 0, 0, 0, 0, 0.5)};
  const RValue source = SampleOf(from);
  auto splice = [&](double node, double amount) {
    RValue target = SampleOf(to);
    return Reals(Run(tql_Script_sample_splice_branch, {rig, RValue(node), target, source, RValue(amount)}));
  };
  const std::vector<double> unchanged = Reals(SampleOf(to));
  for (double node : {-1.0, 6.0}) EXPECT_EQ(splice(node, 1), unchanged) << node;
  for (double node : {0.0, 1.0, 2.0, 4.0}) EXPECT_EQ(splice(node, 0), unchanged) << node;
  // The root: every bone blended in place.
  ExpectNearAll(splice(0, 1), Reals(source), 1e-15);
  RValue same = SampleOf(from);
  EXPECT_EQ(Reals(Run(tql_Script_sample_splice_branch, {rig, RValue(0), same, same, RValue(0.5)})),
            Reals(source));

  // Node 2 hangs from bone 0 (node 1): bone 0 stays, bones 1, 2 and 3 take
  // R s with R = to_0 from_0*.
  const Reals8 r0 = Mul(to[0], Conj(from[0]));
  std::vector<double> out = splice(2, 1);
  RValue outValue = Array(out);
  EXPECT_EQ(BoneOf(outValue, 0), to[0]);
  for (int b = 1; b < 4; ++b) ExpectNearAll(BoneOf(outValue, b), Mul(r0, from[b]), 1e-12);
  // Half way: the plain blend of each entry toward R s.
  outValue = Array(splice(2, 0.5));
  ExpectNearAll(BoneOf(outValue, 2), Lerp(to[2], Mul(r0, from[2]), 0.5), 1e-12);

  // Node 1's parent is no bone: anchored on its own bone, which keeps the
  // target's pose (the source entry is unit); the rest follow it.
  outValue = Array(splice(1, 1));
  ExpectNearAll(BoneOf(outValue, 0), to[0], 1e-12);
  for (int b = 1; b < 4; ++b) ExpectNearAll(BoneOf(outValue, b), Mul(r0, from[b]), 1e-12);

  // Node 4 is no bone, its parent is bone 1: only bone 3 below it moves.
  const Reals8 r1 = Mul(to[1], Conj(from[1]));
  outValue = Array(splice(4, 1));
  for (int b = 0; b < 3; ++b) EXPECT_EQ(BoneOf(outValue, b), to[b]);
  ExpectNearAll(BoneOf(outValue, 3), Mul(r1, from[3]), 1e-12);
}

TEST_F(SampleBlendTest, SpliceRefusesShortSamplesWithoutGrowingThem) {
  RValue rig = ChainRig();
  RValue shortTarget = SampleOf({kIdentity, kIdentity});
  const RValue source = SampleOf(ChainPose());
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_splice_branch, {rig, RValue(2), shortTarget, source, RValue(1)});
            }),
            "index out of bounds request 16 maximum size is 16");
  EXPECT_EQ(shortTarget.array->length, 16);
  EXPECT_EQ(
      ErrorOf([&] {
        Run(tql_Script_sample_splice_branch, {rig, RValue(0), SampleOf(ChainPose()), shortTarget, RValue(1)});
      }),
      "index out of bounds request 16 maximum size is 16");
  // A source that ends inside an entry fails at its first missing element;
  // an amount is never read where no bone is blended.
  RValue twenty = Array(std::vector<double>(20, 0));
  EXPECT_EQ(
      ErrorOf([&] {
        Run(tql_Script_sample_splice_branch, {rig, RValue(2), SampleOf(ChainPose()), twenty, RValue(1)});
      }),
      "index out of bounds request 20 maximum size is 20");
  RValue boneless = NewRig();
  Add(boneless, 0, 0, 0, -1, false);
  Add(boneless, 0, 0, 1, 0, false);
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_splice_branch, {boneless, RValue(0), source, source, RValue("x")});
            }),
            "");
  EXPECT_NE(ErrorOf([&] {
              Run(tql_Script_sample_splice_branch, {RValue(3.0), RValue(0), source, source, RValue(1)});
            }),
            "");
}

}  // namespace
