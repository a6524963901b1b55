// Sample strips: frames made lazily by the clip and shared, playback by
// copy or blend, the keyframe searches of clips without interpolation, and
// the strip section of a buffer.
#include <cmath>

#include "clip_env.h"
#include "ds/collections/ds_registry.h"
#include "game/anim/strip_scripts.h"
#include "game/sample/sample_scripts.h"

namespace {

class StripTest : public ClipTest {
 public:
  static RValue NewStrip(const RValue& rig, const RValue& clip) {
    return CallGlobalMethod("samplestrip_create", {rig, clip});
  }
  // A turn about z by angle, as a unit dual quaternion.
  static std::vector<double> Turn(double angle) {
    return {0, 0, std::sin(angle / 2), std::cos(angle / 2), 0, 0, 0, 0};
  }
  // A chain of a root and `bones` bones; a clip over it with keyframes at
  // the times, node n of keyframe k turned by 0.1 (k + 1) n.
  static RValue Chain(int bones) {
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    for (int n = 1; n <= bones; ++n) Add(rig, n, 0.1 * n * n, 0, n - 1, true);
    return rig;
  }
  static RValue Turning(const std::vector<double>& times, int nodes, double interpolation) {
    RValue clip = ClipAt(times, false, nodes);
    SetMember(clip, "interpolation", RValue(interpolation));
    for (size_t k = 0; k < times.size(); ++k)
      for (int n = 1; n < nodes; ++n) SetPoseDQ(clip, static_cast<int>(k), n, Turn(0.1 * (k + 1) * n));
    return clip;
  }
  static RValue Entries(const RValue& strip) { return Member(strip, "strip"); }
  // Lists and grids alive: a refused read leaves none of its own behind.
  static int LiveStructures() {
    int n = 0;
    for (int32_t i = 0; i < DsTable_Lists().length; ++i) n += DsTable_Lists().items[i] != nullptr;
    for (int32_t i = 0; i < DsTable_Grids().length; ++i) n += DsTable_Grids().items[i] != nullptr;
    return n;
  }
};

TEST_F(StripTest, FramesAreMadeOnFirstRequestEqualTheClipAndAreShared) {
  RValue rig = TwoBoneRig();
  RValue clip = Turning({0, 0.5}, 3, 1);
  SetMember(clip, "sampleFrameMultiplier", RValue(2));
  RValue strip = NewStrip(rig, clip);
  EXPECT_EQ(Member(strip, "steps").real, 4);
  EXPECT_FALSE(tql::Truthy(Member(strip, "keyframe")));
  ASSERT_EQ(Entries(strip).array->length, 5);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(Entries(strip).array->items[f].Kind(), VALUE_REAL);

  RValue two = Call(strip, "get_sample", {RValue(2)});
  ExpectNearAll(Reals(two), Reals(Call(clip, "generate_sample", {rig, RValue(0.5)})));
  for (int f : {0, 1, 3, 4}) EXPECT_FALSE(tql::IsArray(Entries(strip).array->items[f])) << f;
  // The stored array itself: a write into it reaches later calls.
  RValue again = Call(strip, "get_sample", {RValue(2)});
  EXPECT_EQ(again.array, two.array);
  two.array->items[0].real = 42;
  EXPECT_EQ(CallGlobalMethod("samplestrip_get_sample", {strip, RValue(2)}).array->items[0].real, 42);

  for (int f : {0, 1, 3, 4})
    ExpectNearAll(Reals(Call(strip, "get_sample", {RValue(f)})),
                  Reals(Call(clip, "generate_sample", {rig, RValue(f / 4.0)})));
  // Two bones give 16 reals; create_sample leaves the strip's frames alone.
  RValue made = Call(strip, "create_sample", {RValue(0.25)});
  EXPECT_EQ(made.array->length, 16);
  EXPECT_NE(made.array, Call(strip, "get_sample", {RValue(1)}).array);
  EXPECT_EQ(CallGlobalMethod("samplestrip_get_rig", {strip}).obj, rig.obj);
  EXPECT_EQ(CallGlobalMethod("samplestrip_get_anim", {strip}).obj, clip.obj);
}

TEST_F(StripTest, UpdateSampleWrapsTimeAndCopiesOrBlendsFrames) {
  RValue rig = TwoBoneRig();
  RValue clip = Turning({0, 0.25, 0.5, 0.75}, 3, 2);  // steps 4 x 5 = 20
  RValue strip = NewStrip(rig, clip);
  ASSERT_EQ(Member(strip, "steps").real, 20);
  auto frame = [&](int f) { return Reals(Call(strip, "get_sample", {RValue(f)})); };
  auto blend = [&](int f, double amount) {
    RValue a = Call(strip, "get_sample", {RValue(f)}), b = Call(strip, "get_sample", {RValue(f + 1)});
    return Reals(Run(tql_Script_sample_lerp, {a, b, RValue(amount)}));
  };
  struct Case {
    double time;
    RValue smooth;
    std::vector<double> want;
  };
  const Case cases[] = {
      {2, RValue(true), frame(20)},  // a whole time past 0 is the end
      {0, RValue(true), frame(0)},          {1.0000001, RValue(true), frame(20)},  // whole within the epsilon
      {-0.25, RValue(true), frame(15)},                                            // wraps to 0.75
      {0.52, RValue(false), frame(10)},                                            // no blend: floor(10.4)
      {0.52, RValue(true), blend(10, 0.4)}, {0.52, RValue(), blend(10, 0.4)},      // undefined counts as true
  };
  for (const Case& c : cases) {
    RValue target = Numbers(std::vector<double>(16, 0));
    RValue got = Call(strip, "update_sample", {RValue(c.time), target, c.smooth});
    EXPECT_EQ(got.array, target.array) << c.time;
    ExpectNearAll(Reals(target), c.want, 1e-12);
  }
  // The plain function with three arguments blends.
  RValue target = Numbers(std::vector<double>(16, 0));
  CallGlobalMethod("samplestrip_update_sample", {strip, RValue(0.52), target});
  ExpectNearAll(Reals(target), blend(10, 0.4), 1e-12);
  ExpectNearAll(Reals(CallGlobalMethod("samplestrip_get_frame", {strip, RValue(0.52)})), frame(10));
}

TEST_F(StripTest, ClipsWithoutInterpolationPlayTheirKeyframes) {
  RValue rig = TwoBoneRig();
  RValue clip = Turning({0, 0.4, 0.6, 1}, 3, 0);
  RValue strip = NewStrip(rig, clip);
  EXPECT_EQ(Member(strip, "steps").real, 4);
  EXPECT_TRUE(tql::Truthy(Member(strip, "keyframe")));
  auto keyframe = [&](double k) { return Reals(Call(clip, "generate_sample", {rig, CellOf(clip, 0, k)})); };
  // Keyframes 1 and 2 are both 0.1 away: the lower index wins.
  RValue target = Numbers(std::vector<double>(16, 0));
  Call(strip, "update_sample", {RValue(0.5), target});
  ExpectNearAll(Reals(target), keyframe(1));
  ExpectNearAll(Reals(CallGlobalMethod("samplestrip_get_frame", {strip, RValue(0.5)})), keyframe(1));
  Call(strip, "update_sample", {RValue(0.95), target});
  ExpectNearAll(Reals(target), keyframe(3));

  // The search starts at floor(0.6 x 3) = 1 and stops in front of 0.6.
  RValue other = NewStrip(rig, Turning({0, 0.3, 0.6, 1}, 3, 0));
  RValue otherClip = Member(other, "anim");
  ExpectNearAll(Reals(Call(other, "get_nearest_frame", {RValue(0.6)})),
                Reals(Call(otherClip, "generate_sample", {rig, RValue(0.3)})));
}

TEST_F(StripTest, AZeroFrameMultiplierCountsAsOneAndLockedNodesGoWhereTheirKeyframesPutThem) {
  RValue rig = TwoBoneRig();
  RValue clip = Turning({0, 0.5}, 3, 1);
  SetMember(clip, "sampleFrameMultiplier", RValue(0));
  RValue strip = NewStrip(rig, clip);
  EXPECT_EQ(Member(strip, "steps").real, 2);
  EXPECT_NE(DebugNotes().find("sampleFrameMultiplier is 0"), std::string::npos);
  for (double v : Reals(Call(strip, "get_sample", {RValue(1)}))) EXPECT_TRUE(std::isfinite(v));

  // A locked node is moved to its place between the two keyframes around
  // the frame's time, where the blend of the turns would not put it.
  Call(rig, "node_set_locked", {RValue(2), RValue(true)});
  RValue locked = NewStrip(rig, Turning({0, 0.5}, 3, 1));
  RValue anim = Member(locked, "anim");
  const RValue frame = Call(locked, "get_sample", {RValue(3)});
  const RValue around = Call(anim, "keyframe_get_linear", {RValue(0.3)});
  const std::vector<double> a =
      Reals(Call(anim, "keyframe_get_node_position", {rig, around.array->items[0], RValue(2)}));
  const std::vector<double> b =
      Reals(Call(anim, "keyframe_get_node_position", {rig, around.array->items[1], RValue(2)}));
  const double amount = around.array->items[2].real;
  std::vector<double> between;
  for (int k = 0; k < 3; ++k) between.push_back((b[k] - a[k]) * amount + a[k]);
  ExpectNearAll(Reals(Run(tql_Script_sample_get_node_position, {rig, RValue(2), frame})), between, 1e-9);
  const RValue blended = Call(anim, "generate_sample", {rig, RValue(0.3)});
  const std::vector<double> unmoved =
      Reals(Run(tql_Script_sample_get_node_position, {rig, RValue(2), blended}));
  EXPECT_GT(std::hypot(unmoved[0] - between[0], unmoved[1] - between[1], unmoved[2] - between[2]), 1e-3);
}

TEST_F(StripTest, SectionRoundTripOfATwentyBoneStrip) {
  RValue rig = Chain(20);
  RValue clip = Turning({0, 0.25, 0.5, 0.75}, 21, 2);
  RValue strip = NewStrip(rig, clip);
  ASSERT_EQ(Member(strip, "steps").real, 20);
  RValue early = Call(strip, "get_sample", {RValue(7)});
  RValue b = Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
  CallGlobalMethod("samplestrip_write_to_buffer", {b, strip});
  const double end = Builtin("buffer_tell", {b}).real;
  // The writer made every missing frame, at clip time i / 20, and kept it.
  for (int f = 0; f <= 20; ++f) {
    ASSERT_TRUE(tql::IsArray(Entries(strip).array->items[f])) << f;
    ExpectNearAll(Reals(Entries(strip).array->items[f]),
                  Reals(Call(clip, "generate_sample", {rig, RValue(f / 20.0)})));
  }
  EXPECT_EQ(Entries(strip).array->items[7].array, early.array);

  RValue sizes = Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
  Builtin("buffer_write", {sizes, RValue(11), RValue("PelrasSampleStrip")});
  Run(tql_Script_rig_write_to_buffer, {sizes, rig});
  Run(tql_Script_anim_write_to_buffer, {sizes, clip});
  EXPECT_EQ(end - Builtin("buffer_tell", {sizes}).real, 4 + 13440);

  Builtin("buffer_seek", {b, RValue(0), RValue(0)});
  RValue back = CallGlobalMethod("samplestrip_read_from_buffer", {b});
  ASSERT_EQ(back.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Builtin("buffer_tell", {b}).real, end);
  EXPECT_EQ(Member(back, "steps").real, 20);
  EXPECT_EQ(Member(Member(back, "rig"), "boneNum").real, 20);
  EXPECT_EQ(Member(Member(back, "anim"), "keyframeNum").real, 4);
  for (int f = 0; f <= 20; ++f) {
    std::vector<double> want = Reals(Entries(strip).array->items[f]);
    for (double& v : want) v = static_cast<float>(v);
    EXPECT_EQ(Reals(Entries(back).array->items[f]), want) << f;
  }
}

TEST_F(StripTest, DamagedSectionsGiveAMessageAndMinusOne) {
  RValue rig = TwoBoneRig();
  RValue clip = Turning({0, 0.5}, 3, 1);
  RValue whole = Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
  CallGlobalMethod("samplestrip_write_to_buffer", {whole, NewStrip(rig, clip)});
  const double size = Builtin("buffer_tell", {whole}).real;

  RValue other = Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
  Run(tql_Script_anim_write_to_buffer, {other, clip});
  Builtin("buffer_seek", {other, RValue(0), RValue(0)});
  Messages();
  EXPECT_EQ(Run(tql_Script_samplestrip_read_from_buffer, {other}).real, -1);
  EXPECT_EQ(
      Messages(),
      "Error in script samplestrip_read_from_buffer:  Trying to read from a section that does not contain a "
      "samplestrip.\n");

  // Cut inside the frames, and a step count past the bytes left: refused
  // before any strip is made.
  const double framesAt = size - 4 * 16 * 11 - 4;
  RValue cut = Builtin("buffer_create", {RValue(size - 1), RValue(1), RValue(1)});
  Builtin("buffer_copy", {whole, RValue(0), RValue(size - 1), cut, RValue(0)});
  RValue huge = Builtin("buffer_create", {RValue(size), RValue(1), RValue(1)});
  Builtin("buffer_copy", {whole, RValue(0), RValue(size), huge, RValue(0)});
  Builtin("buffer_poke", {huge, RValue(framesAt), RValue(5), RValue(4000000000.0)});
  const int live = LiveStructures();
  for (RValue* damaged : {&cut, &huge}) {
    Builtin("buffer_seek", {*damaged, RValue(0), RValue(0)});
    EXPECT_EQ(Run(tql_Script_samplestrip_read_from_buffer, {*damaged}).real, -1);
    EXPECT_NE(Messages().find("more than the buffer has bytes for"), std::string::npos);
    EXPECT_EQ(LiveStructures(), live);
  }
}

}  // namespace
