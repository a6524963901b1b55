// The generated characters against what the game's objects do with them.
// Every clip the code plays by name is in its character's file: looping
// where the code plays it as a cycle, not looping where the code waits for
// it to reach 0.9 or 0.95 of its time (or leaves its last pose showing).
// And the poses the code relies on, posed by the model library and skinned
// here as the skinning shader skins them (at scale 1, floor at z 0): the
// doll hanging clear of the floor and ending its climb-down on its feet;
// the keeper and the hanged toys made, started at speed 0 and stepped once,
// as their creation does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "game_folder.h"
#include "model/model_env.h"
#include "models/character_models.h"
#include "screen_env.h"

namespace {

using characters::Character;

// How the code plays a clip.
enum class Use {
  kCycle,  // played on and on: it must loop
  kEnds,   // waited for to reach an end fraction, or left at its last pose: it must not loop
  kHeld,   // asked for from time 0 every frame, or at speed 0: either way
};
struct Played {
  Character who;
  const char* clip;
  Use use;
};
// What the player object, the monsters, the keeper and the hanged toy play.
const Played kPlayed[] = {
    // The player: standing, walking, running and aiming are cycles; the get-up
    // ends at 0.95, actions and attacks at 0.9 (the hurt reaction at 0.5);
    // the death is final; the seat is asked for from 0 every frame.
    {characters::kPlayer, "idle", Use::kCycle},
    {characters::kPlayer, "idle_hurt", Use::kCycle},
    {characters::kPlayer, "walk", Use::kCycle},
    {characters::kPlayer, "walk_hurt", Use::kCycle},
    {characters::kPlayer, "walk_bkwd", Use::kCycle},
    {characters::kPlayer, "run_2", Use::kCycle},
    {characters::kPlayer, "walk_aim_gun", Use::kCycle},
    {characters::kPlayer, "walk_aim_crowbar", Use::kCycle},
    {characters::kPlayer, "aim_gun", Use::kCycle},
    {characters::kPlayer, "aim_crowbar", Use::kCycle},
    {characters::kPlayer, "fire_gun", Use::kEnds},
    {characters::kPlayer, "fire_crowbar", Use::kEnds},
    {characters::kPlayer, "sit", Use::kHeld},
    {characters::kPlayer, "standup", Use::kEnds},
    {characters::kPlayer, "pickup", Use::kEnds},
    {characters::kPlayer, "pickup_crouch", Use::kEnds},
    {characters::kPlayer, "door_open", Use::kEnds},
    {characters::kPlayer, "jumpover", Use::kEnds},
    {characters::kPlayer, "ishurt", Use::kEnds},
    {characters::kPlayer, "dying", Use::kEnds},
    // The dolls: strikes and hurts end at 0.95, the death and the climb-down
    // at 0.9; the body stays; the hanging is asked for from 0 every frame.
    {characters::kDoll, "idle", Use::kCycle},
    {characters::kDoll, "walk", Use::kCycle},
    {characters::kDoll, "attack_2", Use::kEnds},
    {characters::kDoll, "hurt", Use::kEnds},
    {characters::kDoll, "dying", Use::kEnds},
    {characters::kDoll, "dead", Use::kEnds},
    {characters::kDoll, "hanged", Use::kHeld},
    {characters::kDoll, "climbdown", Use::kEnds},
    // The ambush toy: strikes, hurts and its death end at 0.9, the ambush at
    // 0.9 of its second pass; it waits in "hanged", asked for every frame.
    // The hanged toys hold "hanged_low" (or the room's "hanged") at speed 0.
    {characters::kToy, "idle", Use::kCycle},
    {characters::kToy, "walk", Use::kCycle},
    {characters::kToy, "attack", Use::kEnds},
    {characters::kToy, "hurt", Use::kEnds},
    {characters::kToy, "dying", Use::kEnds},
    {characters::kToy, "dead", Use::kEnds},
    {characters::kToy, "ambush", Use::kEnds},
    {characters::kToy, "hanged", Use::kHeld},
    {characters::kToy, "hanged_low", Use::kHeld},
    // The keeper holds "idle" at speed 0.
    {characters::kKeeper, "idle", Use::kHeld},
};

// The lowest and highest point of a posed character.
struct Figure {
  double low, top;
};

class CharacterClips : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The game speed, which the clips read when they are made.
    if (Code_Function_FindBuiltin("game_get_speed") < 0) Misc_RegisterBuiltins();
    folder_ = std::make_unique<GameFolder>("kk_character_clips");
    std::filesystem::create_directories(folder_->path() / "models");
    std::string error;
    ASSERT_TRUE(characters::write_characters((folder_->path() / "models").string(), &error)) << error;
    screen_.Open();  // the files' textures become sprites
  }
  void TearDown() override {
    screen_.Close();
    folder_.reset();
    ModelTest::TearDown();
  }

  static RValue Load(Character who) {
    const std::string path = std::string("models\\") + characters::kFiles[who].file;
    RValue m;
    EXPECT_EQ(ErrorOf([&] { m = CallGlobalMethod("pmf_model_load", {RValue(path.c_str())}); }), "") << path;
    return m;
  }
  // The clip's pose at time t, as the model library samples it.
  static RValue SampleAt(const RValue& model, const char* clip, double t) {
    const RValue c = Call(model, "get_animation", {RValue(clip)});
    EXPECT_EQ(c.Kind(), VALUE_OBJECT) << clip;
    return Call(c, "generate_sample", {Member(model, "rig"), RValue(t)});
  }
  // The pose a figure keeps that its creation makes, starts at speed 0 and
  // steps once; stepping it again changes nothing.
  static RValue StillFigure(const RValue& model, const char* clip) {
    const RValue inst = CallGlobalMethod("pmf_instance_create", {model});
    CallGlobalMethod("pmf_instance_play_animation",
                     {inst, RValue(clip), RValue(0), RValue(1), RValue(false)});
    CallGlobalMethod("pmf_instance_step", {inst, RValue(1)});
    const std::vector<double> once = Reals(Member(inst, "sample"));
    CallGlobalMethod("pmf_instance_step", {inst, RValue(1)});
    EXPECT_EQ(Reals(Member(inst, "sample")), once) << clip;
    return Numbers(once);
  }

  // Every vertex of the character moved by its bones' blended motions in
  // the sample, as the skinning shader moves it.
  static Figure Posed(Character who, const RValue& sample) {
    const std::vector<double> s = Reals(sample);
    Figure h{1e9, -1e9};
    for (const pmf_file::Part& part : characters::build_character(who).parts) {
      for (std::size_t at = 0; at < part.mesh.size(); at += pmf_file::kVertexBytes) {
        float p[3];
        std::memcpy(p, &part.mesh[at], sizeof p);
        std::array<double, 8> q{};
        for (int i = 0; i < 4; ++i) {
          const double w = part.mesh[at + 40 + i] / 255.0;
          if (w == 0) continue;
          const std::size_t b = 8 * part.mesh[at + 36 + i];
          if (b + 8 > s.size()) {
            ADD_FAILURE() << "bone " << b / 8 << " is not in the sample";
            return h;
          }
          // q and -q are one motion: blend them turned the same way.
          const double dot = q[0] * s[b] + q[1] * s[b + 1] + q[2] * s[b + 2] + q[3] * s[b + 3];
          const double sign = dot < 0 ? -1 : 1;
          for (int k = 0; k < 8; ++k) q[k] += sign * w * s[b + k];
        }
        const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& x : q) x /= n;
        const double z = Moved(q, p)[2];
        h.low = std::min(h.low, z);
        h.top = std::max(h.top, z);
      }
    }
    return h;
  }
  // p turned by the real part and moved by the translation 2 d conj(r).
  static std::array<double, 3> Moved(const std::array<double, 8>& q, const float p[3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double tx = 2 * y * p[2] - 2 * z * p[1], ty = 2 * z * p[0] - 2 * x * p[2],
                 tz = 2 * x * p[1] - 2 * y * p[0];
    const std::array<double, 3> turned = {p[0] + w * tx + y * tz - z * ty, p[1] + w * ty + z * tx - x * tz,
                                          p[2] + w * tz + x * ty - y * tx};
    const double dx = q[4], dy = q[5], dz = q[6], dw = q[7];
    const std::array<double, 3> t = {2 * (-dw * x + dx * w - dy * z + dz * y),
                                     2 * (-dw * y + dx * z + dy * w - dz * x),
                                     2 * (-dw * z - dx * y + dy * x + dz * w)};
    return {turned[0] + t[0], turned[1] + t[1], turned[2] + t[2]};
  }
  // How tall the character stands in its bind pose.
  static double Standing(Character who) {
    double top = 0;
    for (const pmf_file::Part& part : characters::build_character(who).parts)
      for (std::size_t at = 0; at < part.mesh.size(); at += pmf_file::kVertexBytes) {
        float p[3];
        std::memcpy(p, &part.mesh[at], sizeof p);
        top = std::max(top, double(p[2]));
      }
    return top;
  }

  std::unique_ptr<GameFolder> folder_;
  TextureScreen screen_;
};

TEST_F(CharacterClips, EveryClipTheCodePlaysIsThereAndLoopsAsItIsPlayed) {
  RValue models[characters::kCharacterCount];
  for (int i = 0; i < characters::kCharacterCount; ++i) models[i] = Load(static_cast<Character>(i));
  for (const Played& p : kPlayed) {
    SCOPED_TRACE(std::string(characters::kFiles[p.who].file) + " " + p.clip);
    ASSERT_EQ(models[p.who].Kind(), VALUE_OBJECT);
    const RValue clip = Call(models[p.who], "get_animation", {RValue(p.clip)});
    ASSERT_EQ(clip.Kind(), VALUE_OBJECT) << "missing";
    if (p.use == Use::kHeld) continue;
    EXPECT_EQ(tql::Truthy(Member(clip, "loop")), p.use == Use::kCycle);
  }
}

TEST_F(CharacterClips, TheDollHangsClearOfTheFloorAndEndsItsClimbDownOnItsFeet) {
  const RValue doll = Load(characters::kDoll);
  ASSERT_EQ(doll.Kind(), VALUE_OBJECT);
  const double standing = Standing(characters::kDoll);
  for (double t = 0; t < 1; t += 0.125) {
    const Figure h = Posed(characters::kDoll, SampleAt(doll, "hanged", t));
    EXPECT_GT(h.low, 20) << "hanged at " << t;
  }
  // The climb-down starts from the hanging pose, and where the doll's step
  // ends it (0.9) and after, the doll stands as tall as it is.
  EXPECT_GT(Posed(characters::kDoll, SampleAt(doll, "climbdown", 0)).low, 20);
  for (double t : {0.9, 0.95, 1.0}) {
    SCOPED_TRACE(t);
    const Figure h = Posed(characters::kDoll, SampleAt(doll, "climbdown", t));
    EXPECT_NEAR(h.low, 0, 4);
    EXPECT_NEAR(h.top, standing, standing * 0.03);
  }
}

TEST_F(CharacterClips, TheKeeperAndTheHangedToysHoldWholeFiguresAtTimeZero) {
  const RValue keeper = Load(characters::kKeeper), toy = Load(characters::kToy);
  ASSERT_EQ(keeper.Kind(), VALUE_OBJECT);
  ASSERT_EQ(toy.Kind(), VALUE_OBJECT);
  // The keeper stands on the floor at its height.
  const Figure k = Posed(characters::kKeeper, StillFigure(keeper, "idle"));
  EXPECT_NEAR(k.low, 0, 4);
  EXPECT_NEAR(k.top, Standing(characters::kKeeper), 15);
  // The hanged toy at z 0 hangs low, nothing of it under the floor; the
  // room's other one plays "hanged" at z 4 (40 at this scale).
  const double toyHeight = Standing(characters::kToy);
  const Figure low = Posed(characters::kToy, StillFigure(toy, "hanged_low"));
  EXPECT_GE(low.low, -1);
  EXPECT_GT(low.top, toyHeight);
  const Figure high = Posed(characters::kToy, StillFigure(toy, "hanged"));
  EXPECT_GE(high.low + 40, -1);
  EXPECT_GT(high.top, low.top);
}

}  // namespace
