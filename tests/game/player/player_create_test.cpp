// The player's creation from the save file, its Room Start grid, Room End
// and Alarm 2.
#include <fstream>

#include "player_env.h"

namespace {

using namespace game_assets;

class PlayerCreate : public PlayerTest {
 protected:
  void WriteSave(const std::string& text) { std::ofstream(folder_->path() / "save.ini") << text; }
  int32_t Count(int32_t object) {
    return static_cast<int32_t>(tql::Real(Builtin("instance_number", {RValue(object)})));
  }
};

TEST_F(PlayerCreate, StartsSeatedWithItsStateHealthAndBulletsFromTheAgreements) {
  SetGlobalValue("agr_healthmax", RValue(1.0));
  SetGlobalValue("agr_bullets", RValue(2.0));
  SetGlobalValue("agr_bw", RValue(1.0));
  MakePlayer();
  const struct {
    const char* name;
    double value;
  } numbers[] = {{"spd", 0},
                 {"acc_spd", 0.05},
                 {"walk_spd", 0.25},
                 {"run_spd", 0.5},
                 {"max_spd", 0.25},
                 {"p_cull", 0},
                 {"z", 0},
                 {"zheight", 44},
                 {"look_dir", 0},
                 {"look_pitch", -40},
                 {"stance_sit", 0},
                 {"aimcamera_timer", 0},
                 {"aimcamera_timer_max", 15},
                 {"p_health", 1},
                 {"bullets", 2},
                 {"switchDir", 1},
                 {"i_weapon_equip", 0},
                 {"canSwitch", 1},
                 {"lowHealth", 1},
                 {"hasEquip", 0},
                 {"malus_norun", 0},
                 {"malus_lure", 0},
                 {"malus_weak", 0},
                 {"malus_nogun", 0},
                 {"isActing", 0},
                 {"isAnimation", 0},
                 {"isHurt", 0},
                 {"focusmoon", 0}};
  for (const auto& n : numbers) EXPECT_EQ(Num(n.name), n.value) << n.name;
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"stance", "sit"},       {"anim_idle", "idle"},
               {"anim_walk", "walk"},   {"anim_walk_bkwd", "walk_bkwd"},
               {"anim_run", "run_2"},   {"anim_act", "pickup"},
               {"anim_aim", "aim_gun"}, {"anim_fire", "fire_gun"},
               {"anim_sit", "sit"},     {"anim_getup", "standup"}};
  for (const auto& t : texts) EXPECT_EQ(Str(t.name), t.text) << t.name;
  EXPECT_EQ(player_->image_angle, 0);
  EXPECT_EQ(Array("snd_step"), (std::vector<double>{85, 54, 40, 16}));
  EXPECT_EQ(tql::Element(Get("snd_step"), 0).Kind(), static_cast<uint32_t>(VALUE_REF));  // sound references
  EXPECT_EQ(Values(Member(Model(), "hidejak")), (std::vector<double>{0, 1, 1, 1}));
  EXPECT_EQ(World().deadZones, std::vector<double>{0.6});
  ASSERT_EQ(World().layers.size(), 1u);
  EXPECT_EQ(World().layers[0], (std::pair<std::string, bool>{"ef_bw", true}));
  EXPECT_EQ(World().cursors, std::vector<double>{-1});
  // The methods are bound to the player.
  for (const char* m : {"search_and_interact", "search_and_hit", "GetHit"}) {
    const RValue v = Get(m);
    CScriptRef* method = Value_GetMethod(&v);
    ASSERT_NE(method, nullptr) << m;
    EXPECT_EQ(RValue_GetObject(&method->boundSelf), player_) << m;
  }
}

TEST_F(PlayerCreate, TheSaveFileGivesTheInventoryAndTakesWhatWasTakenFromTheRoom) {
  WriteSave("[items]\nitem_2=1\nkey_3=1\n");
  Place(kObjCrowbar, 300, 300);
  Place(kObjItemGun, 320, 300);
  Place(kObjItemGun, 340, 300);
  Place(kObjItemCamera, 360, 300);
  CInstance* key3 = Item(380, 300);
  SetOn(key3, "key_id", RValue(3.0));
  CInstance* key3Child = Item(400, 300, 8);  // a storage key, a child of obj_item
  SetOn(key3Child, "key_id", RValue(3.0));
  CInstance* key0 = Item(420, 300);
  const int32_t ids[] = {key3->id, key3Child->id, key0->id};
  MakePlayer();
  std::vector<double> items(20, 0), keys(20, 0);
  items[2] = 1;
  keys[3] = 1;
  EXPECT_EQ(Array("i_item"), items);
  EXPECT_EQ(Array("i_keys"), keys);
  EXPECT_EQ(Array("i_weapon"), (std::vector<double>{1, 0, 1, 0}));
  EXPECT_EQ(Count(kObjItemGun), 0);
  EXPECT_EQ(Count(kObjCrowbar), 1);
  EXPECT_EQ(Count(kObjItemCamera), 1);
  auto exists = [&](int32_t id) { return tql::Truthy(Builtin("instance_exists", {RValue(id)})); };
  EXPECT_FALSE(exists(ids[0]));
  EXPECT_FALSE(exists(ids[1]));
  EXPECT_TRUE(exists(ids[2]));  // key 0 is never looked at
}

// Whatever a hand-edited save holds, the rules apply to what the ini reader
// returns; only a count of exactly 1 carries a weapon.
TEST_F(PlayerCreate, AHandEditedSaveNeverCrashesAndOnlyACountOfOneCarries) {
  WriteSave("[items]\nitem_1=abc\nitem_2=-3\nitem_3=0.7\nkey_3=1e300\nkey_4=-1\nitem_19=99999999999\n");
  Place(kObjItemCamera, 360, 300);  // 0.7 is true: the pick-up goes
  MakePlayer();
  const std::vector<double> weapons = Array("i_weapon");
  ASSERT_EQ(weapons.size(), 4u);
  EXPECT_EQ(weapons[2], -3);
  EXPECT_EQ(weapons[3], 0.7);
  EXPECT_EQ(Count(kObjItemCamera), 0);
  StandUp();
  for (int k = 0; k < 12; ++k) {
    Hold({k % 2 ? "k_switch_down" : "k_switch_up"});
    EXPECT_EQ(ErrorOf([&] { Step(); }), "");
    EXPECT_EQ(Num("i_weapon_equip"), 0) << k;
  }
}

TEST_F(PlayerCreate, RoomStartGridsTheRoomOverTheCollidersButNotTheDoors) {
  SetRoomSize(1000, 762);
  Wall(40, 40, 8, 8);
  Door(200, 100);  // covers 198..201 by 80..99
  MakePlayer();
  Event(EV_OTHER, EV_OTHER_ROOM_START);
  CGrid* grid = MPGrid_Get(static_cast<int>(Num("grid")));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->HCells(), 250);
  EXPECT_EQ(grid->VCells(), 190);  // 762 div 4: the last two rows of pixels are not covered
  EXPECT_EQ(grid->CellWidth(), 4);
  for (auto [h, v] : {std::pair{10, 10}, {11, 11}})
    EXPECT_EQ(grid->GetCell(h, v), CGrid::kBlocked) << h << "," << v;
  for (auto [h, v] : {std::pair{9, 10}, {12, 12}, {49, 22}, {50, 24}})
    EXPECT_EQ(grid->GetCell(h, v), CGrid::kFree) << h << "," << v;
  EXPECT_EQ(player_->GetAlarm(2), 1);
  Run_ProcessPendingChanges();
  EXPECT_EQ(Count(kObjDoor), 1);  // back in the room
  // Room End frees the emitter and the grid.
  const double grid_id = Num("grid");
  Event(EV_OTHER, EV_OTHER_ROOM_END);
  EXPECT_EQ(World().freedEmitters, std::vector<double>{Num("s_emit")});
  EXPECT_EQ(MPGrid_Get(static_cast<int>(grid_id)), nullptr);
}

TEST_F(PlayerCreate, AlarmTwoWaitsForTheOpeningSceneThenBringsAnOfferAfterRepeatedDeaths) {
  const struct Case {
    double deaths, cutBegin;
    bool with46, with80;
    int moved;        // 46, 80 or 0
    int32_t rearmed;  // alarm 2 after the event
  } cases[] = {
      {3, 0, true, true, 46, -1}, {4, 0, true, true, 46, -1}, {5, 0, true, true, 80, -1},
      {7, 0, true, false, 0, -1}, {2, 0, true, true, 0, -1},  {4, 0, false, true, 0, -1},
      {5, 1, true, true, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "deaths " << c.deaths << " cut " << c.cutBegin);
    SetGlobalValue("deaths", RValue(c.deaths));
    SetOn(director_, "cut_begin", RValue(c.cutBegin));
    CInstance* t46 = c.with46 ? Place(kObjTrContract1bisComma, 500, 500) : nullptr;
    CInstance* t80 = c.with80 ? Place(kObjTrContract1bisComma2, 600, 600) : nullptr;
    MakePlayer(100, 120);
    Event(EV_ALARM, 2);
    EXPECT_EQ(player_->GetAlarm(2) > 0 ? player_->GetAlarm(2) : -1, c.rearmed);
    if (t46) {
      EXPECT_EQ(t46->x == 100 && t46->y == 120, c.moved == 46);
    }
    if (t80) {
      EXPECT_EQ(t80->x == 100 && t80->y == 120, c.moved == 80);
    }
    for (CInstance* i : {t46, t80, player_})
      if (i) Builtin("instance_destroy", {RValue(i->id)});
    Run_ProcessPendingChanges();
  }
}

}  // namespace
