// The monsters as the room makes them, their Room End, and the three
// functions each binds: the hit taken, the strike begun, the strike that
// lands on the real player.
#include "monster_env.h"

namespace {

using namespace game_assets;

class MonsterCreate : public MonsterTest {};

TEST_F(MonsterCreate, EachMonsterStartsInItsOwnState) {
  struct Case {
    const char* name;
    int32_t object;
    double ambush;  // as the room's creation code leaves it
    const char* stance;
    double angle;  // -1: the room's angle (37) kept
    double health;
    std::vector<double> steps;
    bool hangs;
  };
  const Case cases[] = {
      {"doll", kObjMonsterDoll, 0, "normal", -1, 5, {5, 82, 61, 51}, true},
      {"second doll", kObjMonsterDoll2, 0, "normal", -1, 5, {5, 82, 61, 51}, true},
      {"toy", 44, 0, "normal", 0, 4, {4, 20, 84, 27}, false},
      {"toy lying in wait", 44, 1, "ambush", 180, 4, {4, 20, 84, 27}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* m = Make(c.object, 200, 200);
    ASSERT_NE(m, nullptr);
    if (c.ambush != 0 || c.angle < 0) {
      // The creation code runs between the definitions and Create.
      SetOn(m, "ambush", RValue(c.ambush));
      m->SetImageAngle(37);
      ASSERT_EQ(ErrorOf([&] { Perform_Event(m, m, EV_CREATE, 0); }), "");
    }
    EXPECT_EQ(S(m, "stance"), c.stance);
    EXPECT_FLOAT_EQ(m->image_angle, c.angle < 0 ? 37 : c.angle);
    EXPECT_EQ(N(m, "enemy_health"), c.health);
    EXPECT_EQ(Values(GetOn(m, "snd_step")), c.steps);
    // Sounds are held as references to their assets.
    for (const char* sound : {"snd_hit", "snd_death", "snd_generic", "snd_ambush"}) {
      if (KKObjectBase_FindVarRef(AsObject(m), VarId(sound)) == nullptr) continue;
      EXPECT_EQ(GetOn(m, sound).Kind(), static_cast<uint32_t>(VALUE_REF)) << sound;
    }
    EXPECT_EQ(tql::Element(GetOn(m, "snd_step"), 0).Kind(), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(m->GetAlarm(11), 60);
    EXPECT_EQ(N(m, "spd"), 0.5);
    EXPECT_EQ(N(m, "attack_time"), 60);
    EXPECT_FALSE(B(m, "move"));
    EXPECT_FALSE(B(m, "isAnimation"));
    EXPECT_EQ(N(m, "ambush"), c.ambush);
    // The gun's aim bends toward a height every monster carries.
    EXPECT_EQ(N(m, "zheight"), 28);
    const RValue* hanged = KKObjectBase_FindVarRef(AsObject(m), VarId("isHanged"));
    ASSERT_EQ(hanged != nullptr, c.hangs);
    if (hanged) {
      EXPECT_TRUE(tql::Truthy(*hanged));
    }
    EXPECT_EQ(S(m, "anim_attack"), c.object == 44 ? "attack" : "attack_2");
    EXPECT_NE(Value_GetMethod(&static_cast<const RValue&>(GetOn(m, "GetHit"))), nullptr);
    if (c.object == 44) {
      EXPECT_EQ(S(m, "anim_ambush"), "hanged");
      EXPECT_EQ(N(m, "snd_ambush"), 10);
      EXPECT_EQ(N(m, "snd_generic"), 59);
      EXPECT_TRUE(B(m, "giveContract"));
    } else {
      EXPECT_EQ(S(m, "anim_cd"), "climbdown");
      EXPECT_EQ(N(m, "snd_hit"), 2);
      EXPECT_EQ(N(m, "snd_death"), 57);
    }
  }
}

TEST_F(MonsterCreate, RoomEndFreesEachEmitterOnce) {
  CInstance* a = Make(kObjMonsterDoll, 100, 100);
  CInstance* b = Make(44, 200, 100);
  const double ea = N(a, "s_emit"), eb = N(b, "s_emit");
  EXPECT_NE(ea, eb);
  Perform_Event(a, a, EV_OTHER, 5);
  Perform_Event(b, b, EV_OTHER, 5);
  EXPECT_EQ(World().freedEmitters, (std::vector<double>{ea, eb}));
  // The path stays until the instance goes with the room.
  EXPECT_TRUE(tql::Truthy(Builtin("path_exists", {GetOn(a, "path")})));
}

class MonsterFunctions : public MonsterTest {
 protected:
  void SetUp() override {
    MonsterTest::SetUp();
    ReadyPlayer(400, 400);
  }
};

TEST_F(MonsterFunctions, GetHitTurnsALivingMonsterToHitOnce) {
  struct Case {
    const char* name;
    int32_t object;
    const char* stance;
    double health;
    bool hit;
    std::vector<double> sounds;  // on the player's emitter
  };
  const Case cases[] = {
      {"doll in normal", kObjMonsterDoll, "normal", 5, true, {39}},
      {"hanging doll", kObjMonsterDoll, "normal", 5, true, {39}},
      {"doll striking", kObjMonsterDoll2, "attack", 5, true, {39}},
      {"dead doll", kObjMonsterDoll, "hit", 0, false, {}},
      {"doll whose hit waits", kObjMonsterDoll, "hit", 3, false, {}},
      {"toy", 44, "normal", 4, true, {39, 60}},
      {"toy in ambush", 44, "ambush", 4, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* m = Make(c.object, 100, 100, std::string(c.name) == "hanging doll");
    SetOn(m, "stance", Text(c.stance));
    SetOn(m, "enemy_health", RValue(c.health));
    SetOn(m, "isAnimation", RValue(true));
    SetTimerOf(m, 0.5);
    World().played.clear();
    Call(m, "GetHit");
    Call(m, "GetHit");
    EXPECT_EQ(World().Sounds(), c.sounds);
    EXPECT_EQ(S(m, "stance"), c.hit ? "hit" : c.stance);
    EXPECT_EQ(B(m, "isAnimation"), !c.hit);
    EXPECT_EQ(TimerOf(m), c.hit ? 0 : 0.5);
    EXPECT_EQ(N(m, "enemy_health"), c.health);  // the Step takes the damage
  }
}

TEST_F(MonsterFunctions, AttackStartsOnlyFromALivingIdleMonster) {
  struct Case {
    const char* name;
    int32_t object;
    const char* stance;
    double health;
    bool animating;
    bool starts;
  };
  const Case cases[] = {
      {"doll", kObjMonsterDoll, "normal", 5, false, true},
      {"toy", 44, "normal", 4, false, true},
      {"doll dead", kObjMonsterDoll, "normal", 0, false, false},
      {"toy animating", 44, "normal", 4, true, false},
      {"toy already striking", 44, "attack", 4, false, false},
      {"doll hit", kObjMonsterDoll, "hit", 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* m = Make(c.object, 100, 100);
    SetOn(m, "stance", Text(c.stance));
    SetOn(m, "enemy_health", RValue(c.health));
    SetOn(m, "isAnimation", RValue(c.animating));
    SetOn(m, "attack_timer", RValue(60.0));
    SetTimerOf(m, 0.5);
    Call(m, "Attack");
    EXPECT_EQ(S(m, "stance"), c.starts ? "attack" : c.stance);
    // Only the toy resets its counter and clip here; the dolls do it in Step.
    const bool toyStart = c.starts && c.object == 44;
    EXPECT_EQ(N(m, "attack_timer"), toyStart ? 0 : 60);
    EXPECT_EQ(TimerOf(m), toyStart ? 0 : 0.5);
  }
}

TEST_F(MonsterFunctions, TheStrikeLineHitsThePlayerOnlyWithinElevenPixelsAhead) {
  struct Case {
    const char* name;
    double px, py;  // the player's origin; its body runs from 4 before to 3 after
    bool hit;
  };
  const Case cases[] = {
      {"5 px ahead", 109, 100, true},       {"11 px ahead", 115, 100, true}, {"12 px ahead", 116, 100, false},
      {"beside the line", 105, 120, false}, {"behind", 90, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_->SetPosition(static_cast<float>(c.px), static_cast<float>(c.py));
    Set("p_health", 3);
    Set("isHurt", RValue(false));
    Set("isActing", RValue(false));
    CInstance* m = Make(kObjMonsterDoll, 100, 100);
    m->SetImageAngle(0);
    World().played.clear();
    ASSERT_EQ(ErrorOf([&] { Call(m, "search_and_hit"); }), "");
    EXPECT_EQ(Num("p_health"), c.hit ? 2 : 3);
    EXPECT_EQ(World().Sounds(), c.hit ? std::vector<double>{67} : std::vector<double>{});
    Builtin("instance_destroy", {RValue(m->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(MonsterFunctions, TheStrikeLineWithNoPlayerHitsNothing) {
  CInstance* m = Make(kObjMonsterDoll, 100, 100);
  Builtin("instance_destroy", {RValue(player_->id)});
  Run_ProcessPendingChanges();
  player_ = nullptr;
  EXPECT_EQ(ErrorOf([&] { Call(m, "search_and_hit"); }), "");
  EXPECT_TRUE(World().played.empty());
}

}  // namespace
