// The player's creation from the save file, its Room Start grid, Room End
// and Alarm 2.
#include <fstream>

#include "player_env.h"

namespace {

using namespace game_assets;

class PlayerCreate : public PlayerTest {
 protected:
  void WriteSave(const std::string& text) {
    std::ofstream(folder_->path() / "save.ini") << text;
  }
  int32_t Count(int32_t object) { return static_cast<int32_t>(tql::Real(Builtin("instance_number", {RValue(object)}))); }
};

TEST_F(PlayerCreate, StartsSeatedWithItsStateHealthAndBulletsFromTheAgreements) {
  SetGlobalValue("agr_healthmax", RValue(1.0));
  SetGlobalValue("agr_bullets", RValue(2.0));
  SetGlobalValue("agr_bw", RValue(1.0));
  MakePlayer();
  const struct {
    const char* name;
    double value;
  } numbers[] = {{"spd", 0},        {"acc_spd", 0.05},  {"walk_spd", 0.25},   {"run_spd", 0.5},
                 {"max_spd", 0.25}, {"p_cull", 0},      {"z", 0},             {"zheight", 44},
                 {"look_dir", 0},   {"look_pitch", -40}, {"stance_sit", 0},   {"aimcamera_timer", 0},
                 {"aimcamera_timer_max", 15}, {"p_health", 1}, {"bullets", 2}, {"switchDir", 1},
                 {"i_weapon_equip", 0}, {"canSwitch", 1}, {"lowHealth", 1},   {"hasEquip", 0},
                 {"malus_norun", 0}, {"malus_lure", 0}, {"malus_weak", 0},   {"malus_nogun", 0},
                 {"isActing", 0},   {"isAnimation", 0}, {"isHurt", 0},        {"focusmoon", 0}};
  for (const auto& n : numbers) EXPECT_EQ(Num(n.name), n.value) << n.name;
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"stance", "sit"},        {"anim_idle", "idle"},     {"anim_walk", "walk"},
               {"anim_walk_bkwd", "walk_bkwd"}, {"anim_run", "run_2"}, {"anim_act", "pickup"},
               {"anim_aim", "aim_gun"},  {"anim_fire", "fire_gun"}, {"anim_sit", "sit"},
               {"anim_getup", "standup"}};
  for (const auto& t : texts) EXPECT_EQ(Str(t.name), t.text) << t.name;
  EXPECT_EQ(player_->image_angle, 0);
  EXPECT_EQ(Array("snd_step"), (std::vector<double>{85, 54, 40, 16}));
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

}  // namespace
