// How the player acts on the world and the world on it: the interaction
// search and the attack probe in front of the character against fixture
// doors, items, jump points, triggers and monsters that record their
// calls; the damage the player takes; the action timer's hit windows and
// ends.
#include <algorithm>
#include <functional>

#include "player_env.h"

namespace {

using namespace game_assets;

class PlayerActions : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    MakePlayer(100, 100);
    StandUp();
    player_->SetImageAngle(0);  // facing +x; the body reaches x 103
  }
  std::string Id(CInstance* i) const { return std::to_string(i->id); }
  std::string Me() const { return std::to_string(player_->id); }
  void Clear(const std::vector<CInstance*>& fixtures) {
    for (CInstance* i : fixtures) Builtin("instance_destroy", {RValue(i->id)});
    Run_ProcessPendingChanges();
    World().calls.clear();
    World().played.clear();
    Set("isActing", RValue(false));
    Set("anim_act", Text("x"));
    StandUp();
  }
  // Fixtures whose near edge stands `gap` pixels in front of the character.
  CInstance* ItemAt(double gap) { return Item(100 + gap + 2.5, 100); }
  CInstance* DoorAt(double gap) { return Door(100 + gap + 1.5, 110); }
  CInstance* JumpAt(double gap) { return Jump(100 + gap + 2.5, 100); }
  CInstance* TriggerAt(double gap, bool canInteract) { return Trigger(100 + gap - 0.5, 98, canInteract); }
  CInstance* LockAt(double gap) {
    CInstance* lock = Trigger(100 + gap + 1.5, 100, false, kObjTriggerLock);
    return lock;
  }
  CInstance* MonsterAt(double gap) { return Monster(100 + gap + 3.5, 100); }
};

TEST_F(PlayerActions, TheInteractionWorksTheNearestThingInFront) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(std::vector<CInstance*>&)> build;  // the calls it expects
    bool acting;
    const char* animation;
  };
  const Case cases[] = {
      {"an item 3 in front of a door 5 in front: the item",
       [&](std::vector<CInstance*>& f) {
         f = {ItemAt(3), DoorAt(5)};
         return std::vector<std::string>{"CheckItem " + Id(f[0]) + " " + Me()};
       },
       true, "pickup"},
      {"a padlock 2 in front of its door 5 in front: the door, and the padlock the last line crosses",
       [&](std::vector<CInstance*>& f) {
         f = {LockAt(2), DoorAt(5)};
         return std::vector<std::string>{"CheckDoor " + Id(f[1]) + " " + Me(), "CheckTrigger " + Id(f[0])};
       },
       true, "door_open"},
      {"a trigger that cannot be worked, alone: called at the end of the reach",
       [&](std::vector<CInstance*>& f) {
         f = {TriggerAt(2, false)};
         return std::vector<std::string>{"CheckTrigger " + Id(f[0])};
       },
       false, "x"},
      {"a trigger that can be worked stops the search before a door",
       [&](std::vector<CInstance*>& f) {
         f = {TriggerAt(2, true), DoorAt(5)};
         return std::vector<std::string>{"CheckTrigger " + Id(f[0])};
       },
       false, "x"},
      {"a wall between the character and a door",
       [&](std::vector<CInstance*>& f) {
         f = {Wall(102.5, 90, 1, 20), DoorAt(5)};
         return std::vector<std::string>{};
       },
       false, "x"},
      {"a door beyond the reach",
       [&](std::vector<CInstance*>& f) {
         f = {DoorAt(9)};
         return std::vector<std::string>{};
       },
       false, "x"},
      {"a jump point",
       [&](std::vector<CInstance*>& f) {
         f = {JumpAt(3)};
         return std::vector<std::string>{"CheckJump " + Id(f[0]) + " 30"};
       },
       true, "jumpover"},
      {"a jump point while aiming: found, nothing done",
       [&](std::vector<CInstance*>& f) {
         Set("stance", Text("aiming"));
         f = {JumpAt(3)};
         return std::vector<std::string>{};
       },
       false, "x"},
      {"an item that does nothing",
       [&](std::vector<CInstance*>& f) {
         f = {ItemAt(3)};
         SetOn(f[0], "doNothing", RValue(true));
         return std::vector<std::string>{"CheckItem " + Id(f[0]) + " " + Me()};
       },
       false, "x"},
      {"an item taken crouching",
       [&](std::vector<CInstance*>& f) {
         f = {ItemAt(3)};
         SetOn(f[0], "doCrouch", RValue(true));
         return std::vector<std::string>{"CheckItem " + Id(f[0]) + " " + Me()};
       },
       true, "pickup_crouch"},
      {"a device worked like a door",
       [&](std::vector<CInstance*>& f) {
         f = {ItemAt(3)};
         SetOn(f[0], "doDoor", RValue(true));
         return std::vector<std::string>{"CheckItem " + Id(f[0]) + " " + Me()};
       },
       true, "door_open"},
      {"an item whose object has no methods yet: the call is passed over",
       [&](std::vector<CInstance*>& f) {
         f = {Place(kObjItem, 105.5, 100)};
         for (const char* flag : {"doCrouch", "doDoor", "doNothing"}) SetOn(f[0], flag, RValue(false));
         return std::vector<std::string>{};
       },
       true, "pickup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CInstance*> fixtures;
    Set("anim_act", Text("x"));
    const std::vector<std::string> want = c.build(fixtures);
    EXPECT_EQ(ErrorOf([&] { CallMethod("search_and_interact"); }), "");
    EXPECT_EQ(World().calls, want);
    EXPECT_EQ(tql::Truthy(Get("isActing")), c.acting);
    EXPECT_EQ(Str("anim_act"), c.animation);
    if (std::string(c.animation) == "jumpover") {
      EXPECT_EQ(World().Sounds(), std::vector<double>{0});
    }
    Clear(fixtures);
  }
}

TEST_F(PlayerActions, TheAttackReachesByWeaponAndStopsAtDoorsItemsAndWalls) {
  struct Case {
    const char* name;
    double weapon;
    std::function<std::vector<std::string>(std::vector<CInstance*>&)> build;
  };
  const Case cases[] = {
      {"the crowbar at 10", 1,
       [&](std::vector<CInstance*>& f) {
         f = {MonsterAt(10)};
         return std::vector<std::string>{"GetHit " + Id(f[0])};
       }},
      {"the crowbar does not reach 20", 1,
       [&](std::vector<CInstance*>& f) {
         f = {MonsterAt(20)};
         return std::vector<std::string>{};
       }},
      {"the gun at 60", 2,
       [&](std::vector<CInstance*>& f) {
         f = {MonsterAt(60)};
         return std::vector<std::string>{"GetHit " + Id(f[0])};
       }},
      {"a monster behind a door", 2,
       [&](std::vector<CInstance*>& f) {
         f = {DoorAt(5), MonsterAt(9)};
         return std::vector<std::string>{};
       }},
      {"a monster behind an item", 1,
       [&](std::vector<CInstance*>& f) {
         f = {ItemAt(3), MonsterAt(8)};
         return std::vector<std::string>{};
       }},
      {"a monster behind a wall", 2,
       [&](std::vector<CInstance*>& f) {
         f = {Wall(102.5, 90, 1, 20), MonsterAt(8)};
         return std::vector<std::string>{};
       }},
      {"a monster and a trigger on the same line: both", 1,
       [&](std::vector<CInstance*>& f) {
         f = {TriggerAt(2, false), MonsterAt(2)};
         return std::vector<std::string>{"GetHit " + Id(f[1]), "HitTrigger " + Id(f[0])};
       }},
      {"a plain trigger without a hit method is passed over", 1,
       [&](std::vector<CInstance*>& f) {
         f = {Place(kObjTrigger, 101.5, 98)};
         return std::vector<std::string>{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("i_weapon_equip", c.weapon);
    std::vector<CInstance*> fixtures;
    const std::vector<std::string> want = c.build(fixtures);
    EXPECT_EQ(ErrorOf([&] { CallMethod("search_and_hit"); }), "");
    EXPECT_EQ(World().calls, want);
    Clear(fixtures);
  }
}

TEST_F(PlayerActions, GetHitIsRefusedDuringAnActionWhileHurtAndDying) {
  const struct Case {
    bool acting, hurt;
    const char* stance;
    bool takes;
  } cases[] = {{false, false, "normal", true},
               {false, false, "firing", true},
               {true, false, "normal", false},
               {false, true, "normal", false},
               {false, false, "dying", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.acting << c.hurt << c.stance);
    World().played.clear();
    Set("p_health", 3);
    Set("spd", 0.25);
    Set("isActing", RValue(c.acting));
    Set("isHurt", RValue(c.hurt));
    Set("isAnimation", RValue(true));
    Set("stance", Text(c.stance));
    Set("anim_act", Text("pickup"));
    CallMethod("GetHit");
    EXPECT_EQ(Num("p_health"), c.takes ? 2 : 3);
    EXPECT_EQ(World().Sounds(), c.takes ? std::vector<double>{67} : std::vector<double>{});
    if (!c.takes) continue;
    EXPECT_EQ(Str("stance"), "normal");
    EXPECT_EQ(Str("anim_act"), "ishurt");
    EXPECT_TRUE(tql::Truthy(Get("isActing")) && tql::Truthy(Get("isHurt")));
    EXPECT_FALSE(tql::Truthy(Get("isAnimation")));
    EXPECT_EQ(Num("spd"), 0);
    EXPECT_EQ(ModelTimer(), 0);
  }
}

TEST_F(PlayerActions, AnActionHoldsTheCharacterAndTheLastHitLeadsToDyingNextStep) {
  Set("p_health", 1);
  CallMethod("GetHit");
  EXPECT_EQ(Num("p_health"), 0);
  EXPECT_EQ(Str("stance"), "normal");
  Hold({"k_up"});
  Step();
  EXPECT_EQ(Str("stance"), "dying");
  // An action starts its animation, arms the timer and blocks walking.
  Set("stance", Text("normal"));
  Set("p_health", 3);
  Set("isActing", RValue(true));
  Set("isAnimation", RValue(false));
  Set("anim_act", Text("pickup_crouch"));
  Hold({"k_up"});
  Step();
  EXPECT_EQ(player_->x, 100);
  EXPECT_EQ(Num("spd"), 0);
  EXPECT_EQ(ModelAnimation(), "pickup_crouch");
  EXPECT_NEAR(tql::Real(Member(Model(), "animSpeed")), 0.01, 1e-12);
  EXPECT_EQ(player_->GetAlarm(0), 1);
  EXPECT_TRUE(tql::Truthy(Get("isAnimation")));
  EXPECT_EQ(Str("anim_idle"), "pickup");
}

TEST_F(PlayerActions, TheTimerLandsTheHitInsideItsWindow) {
  const struct Case {
    double weapon, timer, bullets;
    bool nogun;
    bool hits;
  } cases[] = {
      {1, 0.55, 0, false, false}, {1, 0.65, 0, false, true},  {1, 0.75, 0, false, false},
      {2, 0.15, 3, false, false}, {2, 0.25, 3, false, true},  {2, 0.25, 0, false, true},
      {2, 0.25, 3, true, false},  {2, 0.35, 3, false, false}, {3, 0.65, 3, false, false},
  };
  CInstance* m = MonsterAt(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " at " << c.timer);
    World().calls.clear();
    Set("stance", Text("firing"));
    Set("isAnimation", RValue(true));
    Set("i_weapon_equip", c.weapon);
    Set("bullets", c.bullets);
    Set("malus_nogun", RValue(c.nogun));
    SetModelTimer(c.timer);
    player_->SetAlarm(0, -1);
    Event(EV_ALARM, 0);
    EXPECT_EQ(World().calls,
              c.hits ? std::vector<std::string>{"GetHit " + Id(m)} : std::vector<std::string>{});
    EXPECT_EQ(player_->GetAlarm(0), 1);
    EXPECT_EQ(Str("stance"), "firing");
  }
  // The crowbar's swing, once while it sounds.
  Set("i_weapon_equip", 1);
  SetModelTimer(0.32);
  World().played.clear();
  Event(EV_ALARM, 0);
  EXPECT_EQ(World().Sounds(), std::vector<double>{50});
  World().playing.insert(50);
  Event(EV_ALARM, 0);
  EXPECT_EQ(World().Sounds(), std::vector<double>{50});
}

TEST_F(PlayerActions, TheTimerEndsActionsAttacksAndTheHurtReaction) {
  CInstance* jumpA = Jump(300, 300);
  CInstance* jumpB = Jump(340, 300);
  const struct Case {
    const char* stance;
    bool acting, hurt;
    double timer;
    bool ends;
    const char* after;
  } cases[] = {
      {"firing", false, false, 0.95, true, "aiming"}, {"normal", true, false, 0.9, true, "normal"},
      {"normal", true, false, 0.85, false, "normal"}, {"normal", true, true, 0.55, true, "normal"},
      {"normal", true, true, 0.45, false, "normal"},  {"dying", false, false, 0.95, false, "dying"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stance << " at " << c.timer << (c.hurt ? " hurt" : ""));
    World().calls.clear();
    Set("stance", Text(c.stance));
    Set("isActing", RValue(c.acting));
    Set("isHurt", RValue(c.hurt));
    Set("isAnimation", RValue(true));
    Set("i_weapon_equip", 0);
    SetModelTimer(c.timer);
    player_->SetAlarm(0, -1);
    Event(EV_ALARM, 0);
    EXPECT_EQ(Str("stance"), c.after);
    if (c.ends) {
      EXPECT_FALSE(tql::Truthy(Get("isAnimation")) || tql::Truthy(Get("isActing")) ||
                   tql::Truthy(Get("isHurt")));
      std::vector<std::string> calls = World().calls;
      std::sort(calls.begin(), calls.end());
      std::vector<std::string> want = {"StopJump " + Id(jumpA), "StopJump " + Id(jumpB)};
      std::sort(want.begin(), want.end());
      EXPECT_EQ(calls, want);
      EXPECT_EQ(player_->GetAlarm(0), -1);
    } else {
      EXPECT_TRUE(World().calls.empty());
      EXPECT_TRUE(tql::Truthy(Get("isAnimation")));
      EXPECT_EQ(player_->GetAlarm(0), std::string(c.stance) == "dying" ? -1 : 1);
    }
  }
}

}  // namespace
