// Instance playback: construction and the shared methods, the idle bind
// pose, clip switches with and without a cross-fade, the advance of the
// clip time, play's misses and retries, keyframe poses, fast sampling from
// the strips shared between instances, and the blend of two instances.
#include <cmath>

#include "instance_env.h"
#include "world/variables/global_variables.h"

namespace {

class InstancePlayback : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    model_ = Character();
    ASSERT_EQ(model_.Kind(), VALUE_OBJECT);
    Messages();
  }
  // The instance's static object: where the methods live.
  static KKObjectBase* Statics() { return Script_GetStaticObject(instance::script.id); }
  RValue Strip(int clip) const { return Member(model_, "sampleStrips").array->items[clip]; }

  RValue model_;
};

TEST_F(InstancePlayback, ANewInstanceStartsIdleWithTwoBindPosesAndTheSharedMethods) {
  const RValue a = NewInstance(model_);
  ASSERT_EQ(a.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Member(a, "model").obj, model_.obj);
  const struct {
    const char* member;
    double value;
  } numbers[] = {{"anim", -1},       {"timer", 0},        {"animLerp", 1},     {"lerpSpd", 0.2},
                 {"animSpeed", 0},   {"sampleStrip", -1}, {"currAnimInd", -1}, {"backupSample", -1},
                 {"newAnimInd", -1}, {"newTimer", 0}};
  for (const auto& n : numbers) EXPECT_EQ(Real(a, n.member), n.value) << n.member;
  EXPECT_EQ(Member(a, "smooth").Kind(), VALUE_BOOL);
  EXPECT_TRUE(tql::Truthy(Member(a, "smooth")));
  EXPECT_EQ(Member(a, "fastSampling").Kind(), VALUE_BOOL);
  EXPECT_FALSE(tql::Truthy(Member(a, "fastSampling")));
  EXPECT_STREQ(Member(a, "currAnimName").Text(), "");
  EXPECT_EQ(Member(a, "hidejak").Kind(), VALUE_ARRAY);
  EXPECT_EQ(Member(a, "hidejak").array->length, 0);
  const RValue sample = Member(a, "sample"), prev = Member(a, "prevSample");
  EXPECT_EQ(Reals(sample), Bind());
  EXPECT_EQ(Reals(prev), Bind());
  EXPECT_NE(sample.array, prev.array);

  // The 24 methods are on the static object, each the function of its number,
  // none with a self of its own; the instance finds them through its prototype.
  const struct {
    const char* name;
    const char* number;
  } methods[] = {{"step", "83933"},
                 {"set_sample_from_keyframe", "314834"},
                 {"draw", "381635"},
                 {"fast_sampling", "397536"},
                 {"play", "465137"},
                 {"lerp_sample", "543138"},
                 {"splice_branch", "573839"},
                 {"node_yaw", "639140"},
                 {"node_pitch", "660941"},
                 {"node_roll", "683142"},
                 {"node_rotate", "706243"},
                 {"node_rotate_x", "733444"},
                 {"node_rotate_y", "757145"},
                 {"node_rotate_z", "780846"},
                 {"node_drag", "806047"},
                 {"node_move_ik", "864348"},
                 {"node_move_ik_fast", "927049"},
                 {"node_get_dq", "984250"},
                 {"node_get_matrix", "1005151"},
                 {"node_get_position", "1025252"},
                 {"get_animation", "1049453"},
                 {"get_animation_time", "1073554"},
                 {"fix", "1106155"},
                 {"normalize", "1119056"}};
  KKObjectBase* statics = Statics();
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(a.obj->prototype, statics);
  std::vector<CScriptRef*> stored;
  for (const auto& m : methods) {
    const int32_t id = Code_Variable_FindSlot(m.name);
    const RValue* slot = KKObjectBase_FindVarRef(statics, id);
    ASSERT_NE(slot, nullptr) << m.name;
    CScriptRef* method = Value_GetMethod(slot);
    ASSERT_NE(method, nullptr) << m.name;
    const std::string function = std::string("tql_Script_anon_pmf_instance_tql_GlobalScript_pmf_instance_") +
                                 m.number + "_pmf_instance_tql_GlobalScript_pmf_instance";
    EXPECT_EQ(method->compiledEntry, Code_FindCompiled(function.c_str())) << m.name;
    EXPECT_NE(method->compiledEntry, nullptr) << m.name;
    EXPECT_EQ(method->BoundSelf(), nullptr) << m.name;
    EXPECT_EQ(KKObjectBase_FindVarRef(a.obj, id), nullptr) << m.name << " copied into the instance";
    stored.push_back(method);
  }
  // A second instance: the same method values, not stored again.
  const RValue b = NewInstance(model_);
  EXPECT_EQ(b.obj->prototype, statics);
  for (size_t i = 0; i < stored.size(); ++i)
    EXPECT_EQ(Value_GetMethod(KKObjectBase_FindVarRef(statics, Code_Variable_FindSlot(methods[i].name))),
              stored[i])
        << methods[i].name;
  EXPECT_NE(Member(b, "sample").array, sample.array);
  EXPECT_NE(Member(b, "hidejak").array, Member(a, "hidejak").array);
}

TEST_F(InstancePlayback, AnIdleStepShowsTheBindPoseAndKeepsTheTime) {
  const RValue a = NewInstance(model_);
  RValue sample = Member(a, "sample");
  sample.array->items[5].real = 3;
  Put(a, "timer", RValue(0.4));
  EXPECT_TRUE(tql::IsAbsent(Step(a)));
  EXPECT_EQ(Reals(Member(a, "sample")), Bind());
  EXPECT_EQ(Member(a, "sample").array, sample.array) << "the pose is refilled in place";
  EXPECT_EQ(Real(a, "timer"), 0.4);
  EXPECT_EQ(Real(a, "currAnimInd"), -1);
  EXPECT_EQ(Call(a, "get_animation").real, -1);
  EXPECT_EQ(Call(a, "get_animation_time").real, 0);
}

TEST_F(InstancePlayback, SwitchesShowTheFirstClipAtOnceAndFadeLaterOnesByTheirSpeed) {
  // The first clip: no fade from the bind pose, whatever the fade speed.
  const RValue a = NewInstance(model_);
  EXPECT_TRUE(tql::IsAbsent(Play(a, "walk", 0, 0.1, false)));
  EXPECT_EQ(Real(a, "newAnimInd"), 0);
  EXPECT_EQ(Real(a, "currAnimInd"), -1) << "the clip waits for the next step";
  Put(a, "timer", RValue(0.25));
  Play(a, "walk", 0, 0.1, false);
  EXPECT_EQ(Real(a, "newTimer"), 0.25) << "the phase is kept";
  Step(a);
  EXPECT_EQ(Real(a, "currAnimInd"), 0);
  EXPECT_EQ(Real(a, "newAnimInd"), -1);
  EXPECT_EQ(Real(a, "animLerp"), 1);
  EXPECT_EQ(Member(a, "anim").obj, Member(model_, "animations").array->items[0].obj);
  EXPECT_EQ(Member(a, "sampleStrip").obj, Strip(0).obj) << "the strip is made and stored in the model";
  ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide / 2, 0, 0});
  EXPECT_EQ(Call(a, "get_animation").obj, Member(model_, "animations").array->items[0].obj);

  // Fade speed 0.1: the call that switches freezes the old pose and still
  // shows it; then ten calls blend, the tenth reaching 1, and blending stops.
  const std::vector<double> walking = Reals(Member(a, "sample"));
  Play(a, "dying", 0, 0.1, true);
  EXPECT_EQ(Real(a, "newTimer"), 0);
  Step(a);
  EXPECT_EQ(Real(a, "currAnimInd"), 1);
  EXPECT_EQ(Real(a, "animLerp"), 0);
  EXPECT_EQ(Reals(Member(a, "prevSample")), walking);
  ExpectNearAll(Reals(Member(a, "sample")), walking);
  for (int call = 1; call <= 10; ++call) {
    Step(a);
    const double amount = Real(a, "animLerp");
    EXPECT_NEAR(amount, 0.1 * call, 1e-9) << "call " << call;
    const double blend = call == 10 ? 1 : amount;
    ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide / 2 * (1 - blend), 0, 0});
    ExpectNearAll(Shift(Member(a, "sample"), 2), {0, kDyingShift * blend, 0});
  }
  const double settled = Real(a, "animLerp");
  Step(a);
  EXPECT_EQ(Real(a, "animLerp"), settled) << "counts as 1 from the tenth call";
  ExpectNearAll(Shift(Member(a, "sample"), 2), {0, kDyingShift, 0});

  // Fade speed 1, or any speed whose product with the multiplier reaches 1:
  // the new clip shows in the switching call.
  for (const auto& [fade, multiplier] : {std::pair{1.0, 1.0}, std::pair{0.5, 2.0}}) {
    Play(a, "walk", 0, fade, true);
    Step(a, multiplier);
    EXPECT_EQ(Real(a, "animLerp"), 1) << fade;
    ExpectNearAll(Shift(Member(a, "sample"), 2), {0, 0, 0});
    Play(a, "dying", 0, fade, true);
    Step(a, multiplier);
    ExpectNearAll(Shift(Member(a, "sample"), 2), {0, kDyingShift, 0});
  }
}

TEST_F(InstancePlayback, PlayOfTheCurrentClipWithoutRestartKeepsItsTime) {
  const RValue a = NewInstance(model_);
  Play(a, "walk", 0.1, 0.2, false);
  Step(a);
  Step(a);
  EXPECT_NEAR(Real(a, "timer"), 0.2, 1e-12);
  EXPECT_TRUE(tql::IsAbsent(Play(a, "walk", 0.05, 0.7, false)));
  EXPECT_EQ(Real(a, "newAnimInd"), -1) << "nothing waits";
  EXPECT_EQ(Real(a, "lerpSpd"), 0.7);
  EXPECT_EQ(Real(a, "animSpeed"), 0.05);
  Step(a);
  EXPECT_NEAR(Real(a, "timer"), 0.25, 1e-12);
  EXPECT_EQ(Real(a, "animLerp"), 1);
  // With restart the same clip waits at 0 and fades in from the pose of that moment.
  Play(a, "walk", 0, 0.5, true);
  EXPECT_EQ(Real(a, "newAnimInd"), 0);
  EXPECT_EQ(Real(a, "newTimer"), 0);
  Step(a);
  EXPECT_EQ(Real(a, "timer"), 0);
  EXPECT_EQ(Real(a, "animLerp"), 0);
}

TEST_F(InstancePlayback, TheTimeWrapsForALoopingClipAndStopsAtTheEndsOtherwise) {
  const struct {
    const char* clip;
    double timer, speed, multiplier, after;
  } cases[] = {
      {"walk", 0.99, 0.02, 1, 0.01},   // over the end to the start
      {"walk", 0.01, -0.02, 1, 0.99},  // backwards over the start
      {"walk", 0.3, 0.1, 2, 0.5},      // the multiplier scales the speed
      {"walk", 0.25, -1.5, 1, 0.75},   // a backward advance of a clip and more still lands in 0..1
      {"walk", 0.25, -0.5, 2, 0.25},   // exactly one clip back
      {"walk", 0.25, 2.5, 1, 0.75},   {"dying", 0.99, 0.02, 1, 1},  // stops at the end
      {"dying", 0.01, -0.02, 1, 0},                                 // and at the start when played backwards
      {"dying", 1, 0.02, 1, 1},
  };
  for (const auto& c : cases) {
    const RValue a = NewInstance(model_);
    Play(a, c.clip, c.speed, 1, false);
    Step(a, 0);  // the switch, with no advance
    Put(a, "timer", RValue(c.timer));
    Step(a, c.multiplier);
    EXPECT_NEAR(Real(a, "timer"), c.after, 1e-9) << c.clip << " from " << c.timer << " by " << c.speed;
  }

  // Speed -1, and anything within the comparison's epsilon of it, takes the
  // clip's own playSpeed.
  for (double minusOne : {-1.0, -1.000001, -0.999999}) {
    const RValue a = NewInstance(model_);
    Play(a, "walk", minusOne, 1, false);
    Step(a, 0);
    SetMember(Member(a, "anim"), "playSpeed", RValue(0.05));
    Put(a, "timer", RValue(0.2));
    Step(a);
    EXPECT_NEAR(Real(a, "timer"), 0.25, 1e-12) << minusOne;
  }
  // The pose of a call belongs to the time before its advance.
  const RValue a = NewInstance(model_);
  Play(a, "walk", 0.25, 1, false);
  Step(a);
  EXPECT_EQ(Real(a, "timer"), 0.25);
  ExpectNearAll(Shift(Member(a, "sample"), 1), {0, 0, 0});
  Step(a);
  ExpectNearAll(Reals(Member(a, "sample")), StripPose(model_, 0, 0.25));
}

TEST_F(InstancePlayback, PlayOfAnUnknownNameSaysSoAndIsRetriedWhileNothingPlays) {
  const RValue a = NewInstance(model_);
  EXPECT_EQ(Play(a, "run", 0.3, 0.4, false).real, -1);
  EXPECT_EQ(Messages(), "Error in PMF instance's function \"play\": Could not find animation run\n");
  EXPECT_STREQ(Member(a, "currAnimName").Text(), "run");
  EXPECT_EQ(Real(a, "lerpSpd"), 0.4);
  EXPECT_EQ(Real(a, "animSpeed"), 0.3);
  EXPECT_EQ(Real(a, "newAnimInd"), -1);
  Step(a);
  EXPECT_EQ(Real(a, "currAnimInd"), -1);
  // The name is looked up on every step and starts once the model knows it.
  Builtin("ds_map_set", {Member(model_, "animMap"), RValue("run"), RValue(1)});
  Step(a);
  EXPECT_EQ(Real(a, "currAnimInd"), 1);
  ExpectNearAll(Shift(Member(a, "sample"), 2), {0, kDyingShift, 0});

  // A miss while a clip plays leaves the clip playing.
  Play(a, "crawl", 0.1, 1, false);
  Step(a);
  EXPECT_EQ(Real(a, "currAnimInd"), 1);
  EXPECT_STREQ(Member(a, "currAnimName").Text(), "crawl");
  // A name that is no text is shown as string() shows it.
  EXPECT_EQ(Call(a, "play", {RValue(7.0), RValue(0), RValue(0), RValue(false)}).real, -1);
  EXPECT_EQ(Messages(),
            "Error in PMF instance's function \"play\": Could not find animation crawl\n"
            "Error in PMF instance's function \"play\": Could not find animation 7\n");
}

TEST_F(InstancePlayback, TheAnimationTimeIsTheWaitingClipsLengthInSteps) {
  GameClock& clock = Runner_Globals().clock;
  const GameClock saved = clock;
  GameClock_SetFPS(&clock, 50);
  const double fps = Builtin("game_get_speed", {RValue(0)}).real;
  ASSERT_EQ(fps, 50);
  const RValue a = NewInstance(model_);
  Play(a, "walk", 0, 1, false);
  EXPECT_EQ(Call(a, "get_animation_time").real, fps) << "the waiting clip, index 0";
  EXPECT_EQ(Call(a, "get_animation").real, -1) << "nothing current yet";
  Step(a);
  Play(a, "dying", 0, 1, false);
  EXPECT_EQ(Call(a, "get_animation_time").real, 2.5 * fps);
  Step(a);
  Put(a, "animSpeed", RValue(0.5));
  EXPECT_EQ(Call(a, "get_animation_time").real, 2.5 * fps) << "the instance's speed does not enter";
  EXPECT_EQ(Call(a, "get_animation").obj, Member(model_, "animations").array->items[1].obj);
  clock = saved;
}

TEST_F(InstancePlayback, AKeyframePoseIsTheStripFrameUntilTheNextStep) {
  const RValue a = NewInstance(model_);
  EXPECT_EQ(Strip(1).Kind(), VALUE_REAL) << "no strip yet";
  const RValue done = Call(a, "set_sample_from_keyframe", {RValue("walk"), RValue(1.7)});
  EXPECT_EQ(done.Kind(), VALUE_BOOL);
  EXPECT_TRUE(tql::Truthy(done));
  ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide, 0, 0});
  EXPECT_EQ(Strip(0).Kind(), VALUE_OBJECT) << "made and stored";
  EXPECT_EQ(Real(a, "currAnimInd"), -1) << "no playback member changes";
  Step(a);
  EXPECT_EQ(Reals(Member(a, "sample")), Bind());

  // The strip's frame at or before the keyframe's time, not a blend of two:
  // with the keyframe moved to a quarter, frame 0 (no slide) is copied.
  const RValue b = NewInstance(model_);
  const RValue walk = Member(model_, "animations").array->items[0];
  Builtin("ds_grid_set", {Member(walk, "keyframeGrid"), RValue(0), RValue(1), RValue(0.25)});
  EXPECT_TRUE(tql::Truthy(Call(b, "set_sample_from_keyframe", {RValue("walk"), RValue(1)})));
  ExpectNearAll(Reals(Member(b, "sample")), StripPose(model_, 0, 0.25, false));
  ExpectNearAll(Shift(Member(b, "sample"), 1), {0, 0, 0});
  Builtin("ds_grid_set", {Member(walk, "keyframeGrid"), RValue(0), RValue(1), RValue(0.5)});

  // Misses: no such clip, no such keyframe; the pose stays.
  Call(a, "set_sample_from_keyframe", {RValue("walk"), RValue(1)});
  const std::vector<double> posed = Reals(Member(a, "sample"));
  for (const auto& [name, row] : {std::pair{"crawl", 0.0}, std::pair{"walk", 2.0}, std::pair{"walk", -1.0}}) {
    const RValue r = Call(a, "set_sample_from_keyframe", {RValue(name), RValue(row)});
    EXPECT_EQ(r.Kind(), VALUE_BOOL) << name << " " << row;
    EXPECT_FALSE(tql::Truthy(r)) << name << " " << row;
    EXPECT_EQ(Reals(Member(a, "sample")), posed);
  }
}

TEST_F(InstancePlayback, FastSamplingShowsTheStripsOwnFramesAndGivesTheOwnArrayBack) {
  const RValue a = NewInstance(model_);
  const RValue own = Member(a, "sample");
  Play(a, "walk", 0, 0.1, false);
  Step(a);
  Call(a, "fast_sampling", {RValue(1.0)});
  EXPECT_EQ(Member(a, "fastSampling").Kind(), VALUE_REAL) << "stored as given";
  EXPECT_EQ(Member(a, "backupSample").array, own.array);
  EXPECT_EQ(Member(a, "sample").array, own.array) << "unchanged until the next step";
  Call(a, "fast_sampling", {RValue(true)});
  EXPECT_EQ(Member(a, "backupSample").array, own.array) << "a second switch keeps the own array";
  Put(a, "timer", RValue(0.49));
  Step(a);
  const RValue frame = Call(Strip(0), "get_sample", {RValue(1)});
  EXPECT_EQ(Member(a, "sample").array, frame.array) << "the strip's frame itself";
  // A switch with a fade while fast sampling: the fade waits, frozen.
  Play(a, "dying", 0, 0.1, true);
  Step(a);
  Step(a);
  EXPECT_EQ(Real(a, "animLerp"), 0);
  EXPECT_EQ(Member(a, "sample").array, Call(Strip(1), "get_sample", {RValue(0)}).array);
  Call(a, "fast_sampling", {RValue(false)});
  EXPECT_EQ(Member(a, "sample").array, own.array);
  Step(a);
  EXPECT_NEAR(Real(a, "animLerp"), 0.1, 1e-12) << "the fade goes on";

  // Off without having been on changes only the flag.
  const RValue b = NewInstance(model_);
  const RValue bOwn = Member(b, "sample");
  Call(b, "fast_sampling", {RValue(0.0)});
  EXPECT_EQ(Member(b, "sample").array, bOwn.array);
  EXPECT_EQ(Real(b, "backupSample"), -1);
  EXPECT_EQ(Real(b, "fastSampling"), 0);
}

// The shared frame is never written: a switch or a keyframe pose on one
// fast-sampling instance goes into its own array, and another instance
// showing the same frame, and the strip, keep theirs.
TEST_F(InstancePlayback, PosesWrittenWhileFastSamplingLeaveTheSharedFramesAlone) {
  const RValue a = NewInstance(model_), b = NewInstance(model_);
  for (const RValue& i : {a, b}) {
    Play(i, "walk", 0, 1, false);
    Step(i, 0);
    Call(i, "fast_sampling", {RValue(true)});
    Step(i, 0);
  }
  const RValue shared = Member(b, "sample");
  ASSERT_EQ(Member(a, "sample").array, shared.array);
  for (int f = 0; f <= 2; ++f) Call(Strip(0), "get_sample", {RValue(f)});  // every frame made
  const std::vector<double> frame = Reals(shared);
  auto framesOf = [&](int clip) {
    std::vector<std::vector<double>> out;
    const RValue frames = Member(Strip(clip), "strip");
    for (int32_t f = 0; f < frames.array->length; ++f) out.push_back(Reals(frames.array->items[f]));
    return out;
  };
  const auto walkFrames = framesOf(0);

  Play(a, "dying", 0, 1, false);
  Step(a);  // the switch shows the new clip at once
  EXPECT_EQ(Reals(shared), frame);
  EXPECT_EQ(framesOf(0), walkFrames);
  Call(a, "fast_sampling", {RValue(false)});
  ExpectNearAll(Shift(Member(a, "sample"), 2), {0, kDyingShift, 0});

  Call(a, "fast_sampling", {RValue(true)});
  Step(a);  // now a shows the dying strip's frame
  const RValue dyingFrame = Member(a, "sample");
  const std::vector<double> dyingBefore = Reals(dyingFrame);
  EXPECT_TRUE(tql::Truthy(Call(a, "set_sample_from_keyframe", {RValue("walk"), RValue(1)})));
  EXPECT_EQ(Reals(dyingFrame), dyingBefore);
  EXPECT_EQ(framesOf(0), walkFrames);
  EXPECT_EQ(Reals(shared), frame);
  Call(a, "fast_sampling", {RValue(false)});
  ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide, 0, 0});

  // Fast sampling switched on by a member write has no own array aside:
  // the pose has nowhere to go and nothing is written.
  const RValue c = NewInstance(model_);
  Play(c, "walk", 0, 1, false);
  Step(c, 0);
  Put(c, "fastSampling", RValue(true));
  Step(c, 0);
  EXPECT_TRUE(tql::Truthy(Call(c, "set_sample_from_keyframe", {RValue("dying"), RValue(0)})));
  EXPECT_EQ(Reals(shared), frame);
  EXPECT_EQ(framesOf(0), walkFrames);
}

TEST_F(InstancePlayback, TwoInstancesKeepTheirOwnPosesAndBlendIntoAThird) {
  const RValue a = NewInstance(model_), b = NewInstance(model_), c = NewInstance(model_);
  Play(a, "walk", 0, 1, false);
  Put(a, "timer", RValue(0.5));
  Play(a, "walk", 0, 1, false);
  Play(b, "dying", 0, 1, false);
  Step(a);
  Step(b);
  ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide, 0, 0});
  ExpectNearAll(Shift(Member(a, "sample"), 2), {0, 0, 0});
  ExpectNearAll(Shift(Member(b, "sample"), 1), {0, 0, 0});
  ExpectNearAll(Shift(Member(b, "sample"), 2), {0, kDyingShift, 0});

  EXPECT_TRUE(tql::IsAbsent(Call(c, "lerp_sample", {a, b, RValue(0.25)})));
  ExpectNearAll(Shift(Member(c, "sample"), 1), {kWalkSlide * 0.75, 0, 0});
  ExpectNearAll(Shift(Member(c, "sample"), 2), {0, kDyingShift * 0.25, 0});
  // Either side may be the instance itself.
  Call(c, "lerp_sample", {c, b, RValue(1)});
  ExpectNearAll(Reals(Member(c, "sample")), Reals(Member(b, "sample")));
  ExpectNearAll(Shift(Member(a, "sample"), 1), {kWalkSlide, 0, 0});

  // Refused while fast sampling.
  Call(c, "fast_sampling", {RValue(true)});
  const std::vector<double> before = Reals(Member(c, "sample"));
  Messages();
  const RValue refused = Call(c, "lerp_sample", {a, b, RValue(0.5)});
  EXPECT_EQ(refused.Kind(), VALUE_BOOL);
  EXPECT_TRUE(tql::Truthy(refused));
  EXPECT_EQ(Messages(), "Error in PMF instance: Can't edit fast-sampling instance!\n");
  EXPECT_EQ(Reals(Member(c, "sample")), before);
}

TEST_F(InstancePlayback, BadModelsAndClipIndicesAreTheRuntimesErrors) {
  RValue notAModel(3.0);
  EXPECT_NE(ErrorOf([&] { NewInstance(notAModel); }), "");
  RValue empty;
  RValue_NewStruct(&empty);
  EXPECT_EQ(ErrorOf([&] { NewInstance(empty); }).rfind("Unable to get variable rig from object", 0), 0u);

  // An index the model's clips do not hold.
  const RValue a = NewInstance(model_);
  Builtin("ds_map_set", {Member(model_, "animMap"), RValue("ghost"), RValue(7)});
  Play(a, "ghost", 0, 1, false);
  EXPECT_EQ(ErrorOf([&] { Step(a); }), "index out of bounds request 7 maximum size is 2");
}

}  // namespace
