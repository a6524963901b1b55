// The keeper and the hanged toy beside the real player, its watch zone
// and the real camera spots: the look window and its limits, the count and
// the approach, the scare (written to "save.ini" through the ini builtins)
// and the call-off, the last scare handing the player to the moon's
// camera; the figures held in one pose and untouched by hits.
#include <filesystem>

#include "../world/world_env.h"
#include "content/facility/facility_plan.h"
#include "monster_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kToyHanged = 48;  // obj_monster_toy_hanged
constexpr double kMusic = 500;      // the director's ost voice
constexpr double kApproach = 83, kScare = 23, kHushVoice = 33, kSong = 41;

struct Hush {
  std::string text;
  double sound;
};
std::vector<Hush>& Hushes() {
  static std::vector<Hush> hushes;
  return hushes;
}
TQL_SCRIPT(Fixture_SetHush) {
  Hushes().push_back({argc > 0 && args[0]->Kind() == VALUE_STRING ? args[0]->Text() : "<not text>",
                      argc > 1 ? tql::Real(*args[1]) : -1});
  RValue_AssignUndefined(&result);
  return result;
}

class Keeper : public MonsterTest {
 protected:
  void SetUp() override {
    Hushes().clear();
    MonsterTest::SetUp();
    if (HasFatalFailure()) return;
    postFx_.Open();
    SetGlobalValue("mod_keeper", LoadBytes(Character(characters::kKeeper), "char_keeper.pmf"));
    SetOn(director_, "camera_type", RValue(4.0));
    SetOn(director_, "ost", RValue(kMusic));
    SetOn(director_, "fog_end", RValue(200.0));
    SetOn(director_, "fov", RValue(50.0));
    SetOn(director_, "z", RValue(0.0));
    RValue m;
    Method_Create(&m, Fixture_SetHush, director_);
    SetOn(director_, "SetHush", m);
    zone_ = Place(kObjFloorK, 316, 780, 10, 15);  // (316, 780) to (356, 840)
    omenId_ = Place(kObjKeeperOmen, 380, 1040)->id;
    ReadyPlayer(336, 810);
    SetOn(player_, "i_weapon", Builtin("array_create", {RValue(4), RValue(true)}));
    Set("i_weapon_equip", 3);
    Set("stance", Text("aim"));
    Look(265, 0);
    keeper_ = Make(kObjKeeper, 336, 1004);
  }
  void Look(double dir, double pitch) {
    Set("look_dir", dir);
    Set("look_pitch", pitch);
  }
  void StepKeeper() { StepOf(keeper_); }
  // [keeper] keeper as the ini builtins read it back.
  static std::string SavedKeeper() {
    Builtin("ini_open", {RValue("save.ini")});
    const RValue v = Builtin("ini_read_string", {RValue("keeper"), RValue("keeper"), RValue("none")});
    Builtin("ini_close", {});
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  bool OmenAlive() const { return tql::Truthy(Builtin("instance_exists", {RValue(omenId_)})); }
  // A keeper of its own for a case.
  void FreshKeeper() {
    Builtin("instance_destroy", {RValue(static_cast<double>(keeper_->id))});
    Run_ProcessPendingChanges();
    keeper_ = Make(kObjKeeper, 336, 1004);
  }
  static int Starting(const std::vector<std::string>& lines, const std::string& head) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(head, 0) == 0;
    return n;
  }
  // The keeper one step from arriving: approaching, 0.2 above y 960.
  void Arriving() {
    SetOn(keeper_, "timer", RValue(181.0));
    keeper_->SetPosition(keeper_->x, 960.2f);
  }

  void TearDown() override {
    postFx_.Close();
    MonsterTest::TearDown();
  }

  world_env::PostFx postFx_;
  CInstance* zone_ = nullptr;
  double omenId_ = 0;
  CInstance* keeper_ = nullptr;
};

TEST_F(Keeper, CreateHoldsOnePoseAndTheScareUnused) {
  EXPECT_EQ(N(keeper_, "z"), 0);
  EXPECT_EQ(S(keeper_, "anim"), "idle");
  for (const char* flag : {"sang", "onspot", "setScare", "lastScare"}) EXPECT_FALSE(B(keeper_, flag)) << flag;
  EXPECT_EQ(N(keeper_, "timer"), 0);
  EXPECT_EQ(N(keeper_, "enemy_health"), 0);
  EXPECT_EQ(ClipOf(keeper_), "idle");
  EXPECT_EQ(Speed(keeper_, "animSpeed"), 0);
  for (const char* method : {"SetScare", "TurnoffScare", "GetHit"}) {
    const RValue m = GetOn(keeper_, method);
    EXPECT_NE(Value_GetMethod(&m), nullptr) << method;
  }
  const double timer = TimerOf(keeper_);
  const std::vector<double> pose = Values(Member(ModelOf(keeper_), "sample"));
  ASSERT_FALSE(pose.empty());
  Look(0, 0);  // no count
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(TimerOf(keeper_), timer);
  EXPECT_EQ(Values(Member(ModelOf(keeper_), "sample")), pose);
}

TEST_F(Keeper, TheLookWindowExcludesItsLimits) {
  struct Case {
    double dir, pitch;
    bool counts;
  };
  const Case cases[] = {
      {265, 0, true},    {250.5, 13.5, true}, {279.5, -13.5, true},   {250, 0, false}, {280, 0, false},
      {265, -14, false}, {265, 14, false},    {250.000001, 0, false}, {249, 0, false}, {265, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dir << " " << c.pitch);
    SetOn(keeper_, "timer", RValue(5.0));
    Look(c.dir, c.pitch);
    DebugLines().clear();
    StepKeeper();
    EXPECT_EQ(N(keeper_, "timer"), c.counts ? 6 : 5);
    EXPECT_EQ(Count(DebugLines(), "si prepara"), c.counts ? 1 : 0);
    // The look is reported in the zone with the camera up, counted or not.
    EXPECT_EQ(Starting(DebugLines(), "lookdir: "), 1);
    EXPECT_EQ(Starting(DebugLines(), "lookpitch: "), 1);
  }
  SetOn(keeper_, "timer", RValue(0.0));
  Look(265.5, -3.25);
  DebugLines().clear();
  StepKeeper();
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"si prepara", "lookdir: 265.50", "lookpitch: -3.25"}));
}

TEST_F(Keeper, NothingCountsOutsideTheZoneOrTheCamerasView) {
  struct Case {
    const char* name;
    double x, y, cameraType;
  };
  const Case cases[] = {
      {"out of the zone", 336, 760, 4}, {"camera down", 336, 810, 2}, {"eyes", 336, 810, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
    SetOn(director_, "camera_type", RValue(c.cameraType));
    DebugLines().clear();
    StepKeeper();
    EXPECT_EQ(N(keeper_, "timer"), 0);
    EXPECT_TRUE(DebugLines().empty());
  }
}

TEST_F(Keeper, TheMusicFadesOnceAsTheCountBegins) {
  World().playing.insert(kMusic);
  for (int i = 0; i < 4; ++i) StepKeeper();
  EXPECT_EQ(N(keeper_, "timer"), 4);
  EXPECT_EQ(Mixer().gains, (std::vector<std::vector<double>>{{kMusic, 0, 1000}}));
  EXPECT_EQ(Count(DebugLines(), "si prepara"), 4);
  // Music that is not playing as the count begins is left alone.
  World().playing.clear();
  Mixer() = MonsterMixer{};
  SetOn(keeper_, "timer", RValue(0.0));
  StepKeeper();
  EXPECT_TRUE(Mixer().gains.empty());
}

TEST_F(Keeper, ItComesAfterMoreThan180Steps) {
  // Looking into the window from outside the zone: nothing counts and
  // nothing is called off.
  player_->SetPosition(336, 760);
  for (const double timer : {180.0, 181.0}) {
    SCOPED_TRACE(timer);
    SetOn(keeper_, "timer", RValue(timer));
    keeper_->SetPosition(336, 1004);
    DebugLines().clear();
    Mixer() = MonsterMixer{};
    StepKeeper();
    const bool comes = timer > 180;
    EXPECT_EQ(N(keeper_, "onspot"), comes ? 1 : 0);
    EXPECT_EQ(N(keeper_, "timer"), timer);
    EXPECT_EQ(Count(DebugLines(), "arriva"), comes ? 1 : 0);
    EXPECT_NEAR(keeper_->y, comes ? 1003.8 : 1004, 1e-3);
    EXPECT_EQ(Mixer().plays, comes ? (std::vector<std::vector<double>>{{kApproach, 1, 1, 15}})
                                   : std::vector<std::vector<double>>{});
  }
  // The loop is started again only when it has gone silent.
  World().playing.insert(kApproach);
  Mixer() = MonsterMixer{};
  StepKeeper();
  EXPECT_TRUE(Mixer().plays.empty());
  EXPECT_NEAR(keeper_->y, 1003.6, 1e-3);
  EXPECT_FALSE(B(keeper_, "setScare"));
}

// A look that strays calls the approach off at once, wherever the player
// stands and whatever the camera shows, and that step it comes no nearer.
TEST_F(Keeper, AStrayLookCallsItOff) {
  struct Case {
    const char* name;
    double dir, pitch, x, y, cameraType;
  };
  const Case cases[] = {
      {"looking down", 265, -20, 336, 810, 4},
      {"at the limit", 280, 0, 336, 810, 4},
      {"out of the zone", 0, 0, 336, 700, 4},
      {"camera down", 100, 0, 336, 810, 2},
  };
  const std::string save = "[items]\nitem_3=1\n";
  const std::vector<uint8_t> saved(save.begin(), save.end());
  folder_->Write("save.ini", saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshKeeper();
    if (!OmenAlive()) omenId_ = Place(kObjKeeperOmen, 380, 1040)->id;
    SetOn(keeper_, "timer", RValue(181.0));
    Look(c.dir, c.pitch);
    player_->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
    SetOn(director_, "camera_type", RValue(c.cameraType));
    DebugLines().clear();
    Mixer() = MonsterMixer{};
    StepKeeper();
    Run_ProcessPendingChanges();
    EXPECT_TRUE(B(keeper_, "setScare"));
    EXPECT_FALSE(B(keeper_, "onspot"));
    EXPECT_EQ(keeper_->x, -1000);
    EXPECT_EQ(keeper_->y, -1000);
    EXPECT_FALSE(OmenAlive());
    EXPECT_EQ(Count(DebugLines(), "arriva"), 0);
    EXPECT_TRUE(Mixer().plays.empty());
    EXPECT_EQ(Mixer().gains, (std::vector<std::vector<double>>{{kApproach, 0, 4000}, {kMusic, 1, 8000}}));
    EXPECT_EQ(folder_->Read("save.ini"), saved);  // the call-off writes nothing
  }
}

TEST_F(Keeper, ArrivingBelow960WithTheCameraUpScares) {
  Arriving();
  StepKeeper();
  EXPECT_FLOAT_EQ(keeper_->y, 960);  // exactly 960 is no arrival
  EXPECT_FALSE(B(keeper_, "setScare"));
  EXPECT_TRUE(Hushes().empty());
  const float angle = keeper_->image_angle;
  Mixer() = MonsterMixer{};
  StepKeeper();
  EXPECT_TRUE(B(keeper_, "setScare"));
  EXPECT_FALSE(B(keeper_, "onspot"));
  EXPECT_EQ(keeper_->x, 336);
  EXPECT_EQ(keeper_->y, 692);
  EXPECT_FLOAT_EQ(keeper_->image_angle, angle + 90);
  EXPECT_EQ(N(director_, "fog_end"), 120);
  EXPECT_EQ(Mixer().plays.back(), (std::vector<double>{kScare, 1, 0}));
  EXPECT_FALSE(tql::Truthy(GetOn(player_, "i_weapon", 3)));
  EXPECT_TRUE(tql::Truthy(GetOn(player_, "i_weapon", 2)));
  EXPECT_EQ(Num("i_weapon_equip"), 0);
  EXPECT_EQ(Str("stance"), "normal");
  ASSERT_EQ(Hushes().size(), 1u);
  EXPECT_EQ(Hushes()[0].text, "hush_camera");
  EXPECT_EQ(Hushes()[0].sound, kHushVoice);
  EXPECT_EQ(SavedKeeper(), "1.000000");
  EXPECT_TRUE(OmenAlive());
  // Used up: a call-off now changes nothing, and the watch has stopped.
  Call(keeper_, "TurnoffScare");
  EXPECT_EQ(keeper_->x, 336);
  EXPECT_TRUE(OmenAlive());
  DebugLines().clear();
  StepKeeper();
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_EQ(N(keeper_, "onspot"), 0);
  // A room started again with the save written keeps no watch zone.
  Place(kObjFloorK, 316, 780, 10, 15);
  Run_ProcessPendingChanges();
  EXPECT_EQ(tql::Real(Builtin("instance_number", {RValue(static_cast<double>(kObjFloorK))})), 1);
}

TEST_F(Keeper, ArrivingWithTheCameraDownCallsItOff) {
  Arriving();
  StepKeeper();
  SetOn(director_, "camera_type", RValue(2.0));
  StepKeeper();
  EXPECT_TRUE(B(keeper_, "setScare"));
  EXPECT_EQ(keeper_->x, -1000);
  EXPECT_EQ(keeper_->y, -1000);
  EXPECT_TRUE(Hushes().empty());
  EXPECT_FALSE(folder_->Exists("save.ini"));
  EXPECT_TRUE(tql::Truthy(GetOn(player_, "i_weapon", 3)));
  // Used up: the scare now changes nothing.
  Call(keeper_, "SetScare");
  EXPECT_EQ(keeper_->x, -1000);
  EXPECT_FALSE(folder_->Exists("save.ini"));
  EXPECT_EQ(N(director_, "fog_end"), 200);
}

// The last scare follows either end: the song once, the drift along -x,
// and 120 steps after the song the player before the moon on camera 50.
TEST_F(Keeper, TheLastScareHandsThePlayerToTheMoon) {
  for (const bool scared : {true, false}) {
    SCOPED_TRACE(scared ? "after the scare" : "after the call-off");
    FreshKeeper();
    CInstance* moonSpot = Place(kObjCameraSpot, 62, 60);
    CInstance* otherSpot = Place(kObjCameraSpot, 62, 270);
    SetOn(moonSpot, "camno", RValue(50.0));
    SetOn(otherSpot, "camno", RValue(49.0));
    SetOn(director_, "target_c", RValue(0.0));
    player_->SetPosition(336, 810);
    Set("focusmoon", RValue(false));
    Call(keeper_, scared ? "SetScare" : "TurnoffScare");
    const float x = keeper_->x;
    SetOn(keeper_, "lastScare", RValue(true));
    Mixer() = MonsterMixer{};
    ASSERT_EQ(RunFrameError(), "");
    EXPECT_EQ(Mixer().plays, (std::vector<std::vector<double>>{{kSong, 1, 0, 15, 0, 0.9}}));
    EXPECT_TRUE(B(keeper_, "sang"));
    EXPECT_EQ(keeper_->GetAlarm(0), 120);
    for (int i = 1; i < 120; ++i) ASSERT_EQ(RunFrameError(), "");
    EXPECT_EQ(Mixer().plays.size(), 1u);  // sung once, though the song is not playing
    EXPECT_EQ(player_->x, 336);
    ASSERT_EQ(RunFrameError(), "");  // the alarm's step
    EXPECT_EQ(player_->x, -1000);
    EXPECT_EQ(player_->y, -1000);
    EXPECT_TRUE(B(player_, "focusmoon"));
    EXPECT_EQ(tql::Real(GetOn(director_, "target_c")), moonSpot->id);
    EXPECT_NEAR(keeper_->x, x - 0.1 * 121, 0.01);
    EXPECT_EQ(Unhandled(), 0);
    for (CInstance* i : {moonSpot, otherSpot})
      Builtin("instance_destroy", {RValue(static_cast<double>(i->id))});
    Run_ProcessPendingChanges();
  }
}

TEST_F(Keeper, WithoutAPlayerOrItsOmenTheRestRuns) {
  Builtin("instance_destroy", {RValue(omenId_)});
  Builtin("instance_destroy", {RValue(static_cast<double>(player_->id))});
  Run_ProcessPendingChanges();
  SetOn(keeper_, "timer", RValue(181.0));
  StepKeeper();
  EXPECT_NEAR(keeper_->y, 1003.8, 1e-3);
  EXPECT_EQ(Count(DebugLines(), "arriva"), 1);
  Call(keeper_, "TurnoffScare");
  EXPECT_EQ(keeper_->x, -1000);
  SetOn(keeper_, "lastScare", RValue(true));
  StepKeeper();
  EXPECT_EQ(keeper_->GetAlarm(0), 120);
  EXPECT_EQ(ErrorOf([&] { Perform_Event(keeper_, keeper_, EV_ALARM, 0); }), "");
}

TEST_F(Keeper, TheStillFiguresShrugOffHits) {
  CInstance* toy = Make(kToyHanged, 300, 420);
  EXPECT_EQ(S(toy, "anim"), "hanged_low");
  EXPECT_EQ(ClipOf(toy), "hanged_low");
  EXPECT_EQ(N(toy, "enemy_health"), 0);
  EXPECT_EQ(N(toy, "z"), 0);
  const std::vector<double> pose = Values(Member(ModelOf(toy), "sample"));
  ASSERT_FALSE(pose.empty());
  for (CInstance* figure : {toy, keeper_}) {
    const float x = figure->x, y = figure->y;
    for (const int argc : {0, 2}) {
      RValue a(1.0), b(2.0);
      RValue* args[] = {&a, &b};
      RValue result(7.0);
      const RValue method = GetOn(figure, "GetHit");
      ASSERT_EQ(ErrorOf([&] { Method_Call(figure, player_, result, argc, method, args); }), "");
      EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    }
    EXPECT_EQ(N(figure, "enemy_health"), 0);
    EXPECT_EQ(figure->x, x);
    EXPECT_EQ(figure->y, y);
  }
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(Values(Member(ModelOf(toy), "sample")), pose);
  EXPECT_EQ(ClipOf(toy), "hanged_low");
}

// The facility as the content build lays it out: once the save holds the
// scare, its watch zone is gone at every room start, so the keeper's last
// scare never comes; the player's own grid still routes from the start to
// a moon floor on foot, where the camera (back on a later run) ends the game.
class KeeperRooms : public MonsterTest {};

TEST_F(KeeperRooms, AfterTheScareTheMoonFloorIsStillReachedOnFoot) {
  const facility::RoomPlan plan = facility::Plan_Facility();
  const gamedata::GameRoom room = facility::Plan_Room(plan, plan.plan.width, plan.plan.height);
  gamedata::GameTables t;
  std::string error;
  std::string tables = KK_CONTENT_DIR;
  tables += "/game";
  ASSERT_TRUE(gamedata::Tables_Read(tables, &t, &error)) << error;
  std::map<std::string, int32_t> index;
  for (const gamedata::ObjectRow& o : t.objects) index[o.name] = o.index;
  SetRoomSize(room.width, room.height);
  const std::string save = "[keeper]\nkeeper=1\n";
  folder_->Write("save.ini", std::vector<uint8_t>(save.begin(), save.end()));
  std::vector<facility::Rect> moonFloors;
  int zones = 0;
  for (const gamedata::PlacedInstance& i : room.instances) {
    if (i.object == "obj_collider") Place(index.at(i.object), i.x, i.y, i.xscale, i.yscale);
    if (i.object == "obj_floor_k") {
      ++zones;
      Place(kObjFloorK, i.x, i.y, i.xscale, i.yscale);
    }
    if (i.object == "obj_floor_m")
      moonFloors.push_back({static_cast<int32_t>(i.x), static_cast<int32_t>(i.y),
                            static_cast<int32_t>(i.x + i.xscale * 4),
                            static_cast<int32_t>(i.y + i.yscale * 4)});
  }
  Run_ProcessPendingChanges();
  ASSERT_EQ(zones, 1);
  EXPECT_EQ(tql::Real(Builtin("instance_number", {RValue(static_cast<double>(kObjFloorK))})), 0);
  ASSERT_FALSE(moonFloors.empty());
  ReadyPlayer(plan.startX, plan.startY);
  // The nearest free cell of a moon floor inside the room, by the grid.
  bool routed = false;
  for (const facility::Rect& floor : moonFloors) {
    for (int32_t y = std::max(floor.y0, 0) + 2; y < floor.y1 && !routed; y += 8) {
      for (int32_t x = std::max(floor.x0, 0) + 2; x < floor.x1 && !routed; x += 8) {
        const RValue path = Builtin("path_add", {});
        routed = tql::Truthy(Builtin(
            "mp_grid_path", {Get("grid"), path, RValue(plan.startX), RValue(plan.startY),
                             RValue(static_cast<double>(x)), RValue(static_cast<double>(y)), RValue(true)}));
        Builtin("path_delete", {path});
      }
    }
  }
  EXPECT_TRUE(routed) << "no walk from the start reaches a moon floor";
}

}  // namespace
