// Pick-up items and keys, the coloured floors under the player's step, the
// footstep zones and the keeper's floor that the save removes.
#include <gtest/gtest.h>

#include "world_env.h"

namespace {

using namespace game_assets;

class Items : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MakePlayer(100, 100);
  }
  std::string Interact(CInstance* item) {
    return ErrorOf([&] {
      RValue r;
      RValue me(IdOf(player_));
      RValue* args[] = {&me};
      Method_Call(item, player_, r, 1, GetOn(item, "CheckItem"), args);
    });
  }
  // One frame's alarms and the room's pending removals.
  void Tick() {
    Run_AlarmEvents();
    Run_ProcessPendingChanges();
  }
  static bool Alive(CInstance* i) { return tql::Truthy(Builtin("instance_exists", {RValue(IdOf(i))})); }
  static constexpr int32_t kObjKeyStorage = 8, kObjKeyLocker = 9, kObjKeyClinic = 10, kObjFloorsfx = 38;
};

TEST_F(Items, BothIdsOnOneInstanceAndTheCountdown) {
  CInstance* item =
      PlaceWith(kObjItem, 300, 300,
                {{"item_id", RValue(2.0)}, {"key_id", RValue(4.0)}, {"t_1", RValue("key_storage")}});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Interact(item), "");
  EXPECT_EQ(Array("i_item")[2], 1);
  EXPECT_EQ(Array("i_keys")[4], 1);
  EXPECT_EQ(NumOn(item, "item_id"), 0);
  EXPECT_EQ(NumOn(item, "key_id"), 0);
  EXPECT_EQ(Heard().texts, std::vector<std::string>({"The storage key.", "The storage key."}));
  for (int k = 0; k < 10; ++k) Tick();
  // A second interaction gives nothing and starts the 20 frames again.
  EXPECT_EQ(Interact(item), "");
  EXPECT_EQ(Array("i_item")[2], 1);
  EXPECT_EQ(Heard().texts.size(), 2u);
  for (int k = 0; k < 19; ++k) Tick();
  EXPECT_TRUE(Alive(item));
  Tick();
  EXPECT_FALSE(Alive(item));
  // Nothing to give: nothing shown, still gone 20 frames later.
  CInstance* empty = Place(kObjItem, 320, 300);
  EXPECT_EQ(Interact(empty), "");
  EXPECT_EQ(Heard().texts.size(), 2u);
  for (int k = 0; k < 20; ++k) Tick();
  EXPECT_FALSE(Alive(empty));
}

TEST_F(Items, TheKeysDefinitions) {
  struct Case {
    int32_t object;
    double key, scale, z, rotX;
    const char* text;
  } cases[] = {
      {kObjKeyStorage, 1, 2, 4, -90, "Complimenti! Lei ha trovato la"},
      {kObjKeyLocker, 2, 2, 4, -90, "Complimenti! Lei ha trovato un "},
      {kObjKeyClinic, 4, 1, 0, 0, "Hai raccolto una\n"},
      {kObjItem, 0, 1, 0, 0, "Hai raccolto una\n"},
  };
  for (const Case& c : cases) {
    CInstance* key = Place(c.object, 300, 300);
    EXPECT_EQ(NumOn(key, "key_id"), c.key) << c.object;
    EXPECT_EQ(NumOn(key, "item_id"), 0) << c.object;
    for (const char* s : {"scale_x", "scale_y", "scale_z"})
      EXPECT_EQ(NumOn(key, s), c.scale) << c.object << s;
    EXPECT_EQ(NumOn(key, "z"), c.z) << c.object;
    EXPECT_EQ(NumOn(key, "rot_x"), c.rotX) << c.object;
    EXPECT_FALSE(tql::Truthy(GetOn(key, "doCrouch")));
    Heard().texts.clear();
    EXPECT_EQ(Interact(key), "");
    // The default sentences are no keys: shown unchanged.
    if (c.key != 0) {
      EXPECT_EQ(Heard().texts, std::vector<std::string>({c.text})) << c.object;
    }
  }
  EXPECT_EQ(Array("i_keys")[1], 1);
  EXPECT_EQ(Array("i_keys")[2], 1);
  EXPECT_EQ(Array("i_keys")[4], 1);
}

TEST_F(Items, IdsOutsideThePlayersCountsAreTheRuntimesError) {
  for (const char* id : {"item_id", "key_id"}) {
    CInstance* item = Place(kObjItem, 300, 300);
    SetOn(item, id, RValue(25.0));
    const std::string error = Interact(item);
    EXPECT_NE(error.find("out of bounds"), std::string::npos) << id << ": " << error;
    EXPECT_EQ(NumOn(item, id), 25) << id;
    EXPECT_TRUE(Heard().texts.empty()) << id;
  }
}

TEST_F(Items, TheColouredFloorsBiteUnderTheirClauses) {
  // Green at the left, white overlapping it, red apart.
  CInstance* green = Place(kObjFloorGreen, 80, 80, 10, 10);
  Place(kObjFloorWhite, 100, 80, 10, 10);
  Place(kObjFloorRed, 400, 400, 10, 10);
  EXPECT_FALSE(tql::Truthy(GetOn(green, "active")));
  struct Case {
    const char* where;
    double x, y;
    std::vector<const char*> signed_;
    std::vector<const char*> on;
  } cases[] = {
      {"green, unsigned", 85, 90, {}, {}},
      {"green, signed", 85, 90, {"agr_norun_green"}, {"malus_norun"}},
      {"green and white", 110, 90, {"agr_norun_green", "agr_weak_white"}, {"malus_norun", "malus_weak"}},
      {"red, both", 410, 410, {"agr_nogun_red", "agr_lure_red"}, {"malus_nogun", "malus_lure"}},
      {"red, one", 410, 410, {"agr_nogun_red"}, {"malus_nogun"}},
      {"off every floor",
       600,
       90,
       {"agr_norun_green", "agr_weak_white", "agr_nogun_red", "agr_lure_red"},
       {}},
  };
  for (const Case& c : cases) {
    for (const char* g : {"agr_norun_green", "agr_weak_white", "agr_nogun_red", "agr_lure_red"})
      SetGlobalValue(g, RValue(0.0));
    for (const char* g : c.signed_) SetGlobalValue(g, RValue(1.0));
    StandUp();
    Hold({});
    player_->SetPosition(c.x, c.y);
    EXPECT_EQ(ErrorOf([&] { Step(); }), "") << c.where;
    for (const char* flag : {"malus_norun", "malus_weak", "malus_nogun", "malus_lure"}) {
      bool expected = false;
      for (const char* f : c.on) expected = expected || std::string(f) == flag;
      EXPECT_EQ(tql::Truthy(Get(flag)), expected) << c.where << " " << flag;
    }
  }
}

TEST_F(Items, TheFootstepSetWalk) {
  CInstance* plain = PlaceWith(kObjFloorsfx, 0, 0, {});
  plain->SetImageXScale(50);
  plain->SetImageYScale(10);
  CInstance* second = PlaceWith(kObjFloorsfx, 0, 200, {{"kind", RValue(1.0)}});
  second->SetImageXScale(50);
  second->SetImageYScale(10);
  EXPECT_EQ(Values(GetOn(plain, "snd_step")), std::vector<double>({85, 54, 40, 16}));
  EXPECT_EQ(Values(GetOn(second, "snd_step")), std::vector<double>({33, 37, 86, 47}));
  for (CInstance* zone : {plain, second})
    EXPECT_EQ(tql::Element(GetOn(zone, "snd_step"), 3).Kind(),
              static_cast<uint32_t>(VALUE_REF));  // sound references
  auto walk = [&](double x, double y) {
    player_->SetPosition(x, y);
    EXPECT_EQ(ErrorOf([&] {
                StepOf(plain);
                StepOf(second);
              }),
              "");
    return Array("snd_step");
  };
  EXPECT_EQ(walk(50, 20), std::vector<double>({85, 54, 40, 16}));   // default
  EXPECT_EQ(walk(50, 220), std::vector<double>({33, 37, 86, 47}));  // second
  EXPECT_EQ(walk(50, 500), std::vector<double>({33, 37, 86, 47}));  // none: kept
  EXPECT_EQ(walk(50, 20), std::vector<double>({85, 54, 40, 16}));   // default again
  // Only the first sound is compared.
  RValue steps = Get("snd_step");
  tql::SetElement(steps, 3, 99);
  EXPECT_EQ(walk(50, 20), std::vector<double>({85, 54, 40, 99}));
  // Without a player the zones do nothing.
  Builtin("instance_destroy", {RValue(IdOf(player_))});
  Run_ProcessPendingChanges();
  EXPECT_EQ(ErrorOf([&] { StepOf(second); }), "");
}

TEST_F(Items, TheKeepersFloorGoesOnceTheSaveSaysSo) {
  struct Case {
    const char* save;
    bool stays;
  } cases[] = {{nullptr, true},
               {"[keeper]\nkeeper=0\n", true},
               {"[keeper]\nkeeper=1\n", false},
               {"[other]\nkeeper=1\n", true}};
  for (const Case& c : cases) {
    std::filesystem::remove(folder_->path() / "save.ini");
    if (c.save) folder_->Write("save.ini", std::vector<uint8_t>(c.save, c.save + strlen(c.save)));
    const double before = Count(kObjFloorK);
    EXPECT_EQ(ErrorOf([&] { Place(kObjFloorK, 10, 10); }), "");
    Run_ProcessPendingChanges();
    EXPECT_EQ(Count(kObjFloorK) - before, c.stays ? 1 : 0) << (c.save ? c.save : "no save");
  }
}

TEST_F(Items, CollidersAndThePointLightCarryTheirValues) {
  for (int32_t object : {39, 41}) EXPECT_TRUE(tql::Truthy(GetOn(Place(object, 0, 0), "isSolid"))) << object;
  CInstance* light = Place(43, 0, 0);
  EXPECT_EQ(NumOn(light, "z"), 64);
  EXPECT_EQ(NumOn(light, "range"), 200);
  EXPECT_FALSE(tql::Truthy(GetOn(Place(kObjFloorM, 0, 0), "active")));
}

}  // namespace
