// The director's timed side on a running room, stepped as the frame loop
// steps it (alarms counted down as the alarm stage counts them, time
// sources ticked by a fixed 1/60 s): a subtitle's cue, line and voice, its
// gates and StopText; an announcement line by line; the intro's fade, tour
// and saved skip; the restart after a death; Room Start's player, camera
// and music; the full-screen keys and the pad's pointer; the GUI phase
// dispatch; the saved progress and the panel hush. The sounds, the room
// requests and the window are stand-ins that keep what they were asked.
#include <cstdio>
#include <set>

#include "director_env.h"
#include "world/instance_ids.h"

namespace directortest {
namespace {

struct Heard {
  int step;
  std::string what;
};

class DirectorTimers : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    calls_.clear();
    step_ = 0;
    playing_.clear();
    paused_.clear();
    pressed_.clear();
    held_.clear();
    fullscreen_ = false;
    for (const char* name : {"audio_sound_gain",       "audio_play_sound_on",   "audio_play_sound",
                             "audio_stop_sound",       "audio_stop_all",        "audio_pause_sound",
                             "audio_resume_sound",     "audio_is_playing",      "audio_is_paused",
                             "room_restart",           "room_goto_next",        "game_end",
                             "window_set_fullscreen",  "window_get_fullscreen", "window_mouse_set",
                             "keyboard_check_pressed", "keyboard_check",        "device_mouse_raw_x",
                             "device_mouse_raw_y",     "irandom_range",         "call_later"})
      if (Code_Function_FindBuiltin(name) < 0) ADD_FAILURE() << "missing " << name;
    standIns_.Install({
        {"audio_sound_gain", Logged<0>},
        {"audio_play_sound_on", Logged<1>},
        {"audio_play_sound", Logged<2>},
        {"audio_stop_sound", Logged<3>},
        {"audio_stop_all", Logged<4>},
        {"audio_pause_sound",
         [](RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
           Logged<5>(r, s, o, n, a);
           paused_.insert(tql::Real(a[0]));
         }},
        {"audio_resume_sound",
         [](RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
           Logged<6>(r, s, o, n, a);
           paused_.erase(tql::Real(a[0]));
         }},
        {"audio_is_playing", [](RValue& r, CInstance*, CInstance*, int,
                                RValue* a) { RValue_AssignBool(&r, playing_.count(tql::Real(a[0]))); }},
        {"audio_is_paused", [](RValue& r, CInstance*, CInstance*, int,
                               RValue* a) { RValue_AssignBool(&r, paused_.count(tql::Real(a[0]))); }},
        {"room_restart", Logged<7>},
        {"room_goto_next", Logged<8>},
        {"game_end", Logged<9>},
        {"window_set_fullscreen",
         [](RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
           Logged<10>(r, s, o, n, a);
           fullscreen_ = tql::Truthy(a[0]);
         }},
        {"window_get_fullscreen",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignBool(&r, fullscreen_); }},
        {"window_mouse_set", Logged<11>},
        {"keyboard_check_pressed", [](RValue& r, CInstance*, CInstance*, int,
                                      RValue* a) { RValue_AssignBool(&r, pressed_.count(tql::Real(a[0]))); }},
        {"keyboard_check", [](RValue& r, CInstance*, CInstance*, int,
                              RValue* a) { RValue_AssignBool(&r, held_.count(tql::Real(a[0]))); }},
        {"device_mouse_raw_x",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 300); }},
        {"device_mouse_raw_y",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 200); }},
        {"irandom_range", [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 2); }},
    });
  }
  void TearDown() override {
    TimeSource_Clear();
    DirectorTest::TearDown();
  }

  static constexpr const char* kNames[] = {"gain",      "play_on", "play",       "stop",
                                           "stop_all",  "pause",   "resume",     "restart",
                                           "goto_next", "end",     "fullscreen", "mouse_set"};
  // A value as the log writes it: texts as they are, numbers and assets
  // by their number.
  static std::string Text(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return v.Text();
    if (tql::IsAbsent(v)) return "undefined";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", tql::Real(v));
    return buf;
  }
  // Logs the call; a sound started is sound instance 7.
  template <int N>
  static void Logged(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_AssignReal(&r, 7);
    std::string what = kNames[N];
    for (int k = 0; k < argc; ++k) what.append(k ? "," : " ").append(Text(a[k]));
    calls_.push_back({step_, what});
  }
  // A method that the director or a spot holds in place of one not built
  // here: its calls are logged with their arguments.
  template <int N>
  static RValue& Recorder(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    static const char* names[] = {"SwitchCameraIntro", "DrawGUI",   "DrawBegin", "DrawIntro",
                                  "DrawComputer",      "SetCamera", "SetHush"};
    std::string what = names[N];
    for (int k = 0; k < argc; ++k) what.append(k ? "," : " ").append(Text(*args[k]));
    calls_.push_back({step_, what});
    RValue_AssignUndefined(&result);
    return result;
  }
  template <int N>
  static void Give(CInstance* holder, const char* name) {
    RValue method;
    Method_Create(&method, Recorder<N>, AsObject(holder));
    Put(holder, name, method);
  }

  // One step: the alarms as the alarm stage counts them, then the time
  // sources by 1/60 s.
  void Step() {
    ++step_;
    static const TQL_CompiledFunction alarms[11] = {tql_Object_obj_camera_Alarm_0,
                                                    tql_Object_obj_camera_Alarm_1,
                                                    tql_Object_obj_camera_Alarm_2,
                                                    tql_Object_obj_camera_Alarm_3,
                                                    tql_Object_obj_camera_Alarm_4,
                                                    tql_Object_obj_camera_Alarm_5,
                                                    tql_Object_obj_camera_Alarm_6,
                                                    tql_Object_obj_camera_Alarm_7,
                                                    nullptr,
                                                    nullptr,
                                                    tql_Object_obj_camera_Alarm_10};
    for (int a = 0; a < 11; ++a) {
      if (!alarms[a]) continue;
      const int32_t value = director_->GetAlarm(a);
      if (value >= 0) director_->SetAlarm(a, value - 1);
      if (director_->GetAlarm(a) == 0) RunEvent(alarms[a]);
    }
    TimeSource_FrameStart(kFrame);
    TimeSource_Tick(kFrame);
  }
  void Steps(int n) {
    for (int k = 0; k < n; ++k) Step();
  }
  // The steps at which a call starting with `what` was made.
  // The steps of the calls whose log starts with `what` and holds `args`.
  static std::vector<int> When(const std::string& what, const std::string& args = "") {
    std::vector<int> out;
    for (const Heard& c : calls_)
      if (c.what.rfind(what, 0) == 0 && c.what.find(args) != std::string::npos) out.push_back(c.step);
    return out;
  }
  // The first and last step on which showText held, stepping n times.
  std::pair<int, int> Shown(int n) {
    int first = -1, last = -1;
    for (int k = 0; k < n; ++k) {
      Step();
      if (tql::Truthy(Var(director_, "showText"))) {
        if (first < 0) first = step_;
        last = step_;
      }
    }
    return {first, last};
  }
  RValue MethodWith(const char* name, std::initializer_list<RValue> values) {
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    Method_Call(director_, director_, result, static_cast<int>(pointers.size()), Var(director_, name),
                pointers.data());
    return result;
  }
  // The progress file in the save area (the model folder moves it there
  // once a player is made).
  static std::string SavePath() { return LoadSave_Roots().saveArea + "save.ini"; }
  static double Global(const char* name) {
    return tql::Real(
        *KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind(name, 0)));
  }

  static constexpr int64_t kFrame = 16667;  // 1/60 s, rounded up as the loop measures it
  static inline std::vector<Heard> calls_;
  static inline int step_ = 0;
  static inline std::set<double> playing_, paused_, pressed_, held_;
  static inline bool fullscreen_ = false;
  GameFolder folder_{"director_timers"};
};

TEST_F(DirectorTimers, ASubtitleCuesAtFortyShowsFromSixtyFor181StepsWithItsVoiceHalfASecondIn) {
  Director();
  Put(director_, "ost", 7);
  MethodWith("SetText", {RValue("Hello")});
  EXPECT_EQ(tql::Truthy(Var(director_, "showText")), false);
  const auto [first, last] = Shown(300);
  EXPECT_EQ(first, 60);
  EXPECT_EQ(last - first + 1, 181);
  EXPECT_EQ(When("play_on"), (std::vector<int>{30, 40}));  // the voice, then the cue
  EXPECT_EQ(When("play_on", ",49,0,0,15"), (std::vector<int>{30})) << "the third voice, gain 15";
  EXPECT_EQ(When("play_on", ",56,0,0,15"), (std::vector<int>{40}));
  EXPECT_EQ(When("gain 7,0.5,30"), (std::vector<int>{40}));
  EXPECT_EQ(When("gain 7,1,60"), (std::vector<int>{last + 1}));
  EXPECT_EQ(std::string(Var(director_, "t_").Text()), "");
}

TEST_F(DirectorTimers, SubtitleGatesAndChanges) {
  Director();
  Put(director_, "ost", 7);
  // During an announcement or a countdown SetText changes nothing.
  for (const char* gate : {"doAgreement", "isSilent"}) {
    Put(director_, gate, RValue(true));
    Put(director_, "i_", RValue("kept"));
    MethodWith("SetText", {RValue("ignored")});
    EXPECT_EQ(std::string(Var(director_, "i_").Text()), "kept") << gate;
    EXPECT_EQ(director_->GetAlarm(0), -1) << gate;
    Put(director_, gate, RValue(false));
  }
  // The line on screen again: it keeps its time; another line hides it.
  MethodWith("SetText", {RValue("one"), RValue(10)});
  Steps(15);
  ASSERT_TRUE(tql::Truthy(Var(director_, "showText")));
  const double timer = Num(director_, "t_timer");
  MethodWith("SetText", {RValue("one"), RValue(10)});
  EXPECT_TRUE(tql::Truthy(Var(director_, "showText")));
  EXPECT_EQ(Num(director_, "t_timer"), timer);
  MethodWith("SetText", {RValue("two"), RValue(10)});
  EXPECT_FALSE(tql::Truthy(Var(director_, "showText")));
  EXPECT_EQ(director_->GetAlarm(0), 10);
  // A delay of 20 or less gives no cue.
  EXPECT_EQ(director_->GetAlarm(1), -10);
  // While a change of music fades, the alarms leave the gain alone.
  calls_.clear();
  Put(director_, "changingost", RValue(true));
  Steps(200);
  EXPECT_TRUE(When("gain").empty());
  // StopText: everything off, the gain back without that test.
  MethodWith("SetText", {RValue("three")});
  Put(director_, "doAgreement", RValue(true));
  Method("StopText");
  for (int a : {0, 1, 2}) EXPECT_EQ(director_->GetAlarm(a), -1) << a;
  EXPECT_EQ(When("gain 7,1,60").size(), 1u);
  EXPECT_FALSE(tql::Truthy(Var(director_, "doAgreement")));
  EXPECT_EQ(std::string(Var(director_, "t_").Text()), "");
}

TEST_F(DirectorTimers, AThreeLineAnnouncementShows261StepsALineWithGapsThenStops) {
  Director();
  Put(director_, "ost", 7);
  CInstance* announcer = Place(game_assets::kObjTrigger);
  Put(announcer, "textline", tql::NewArray({RValue("a"), RValue("b"), RValue("c")}));
  Put(announcer, "textnum", 0);
  MethodWith("AnnounceContract", {Id(announcer), RValue("a")});
  std::vector<std::pair<int, std::string>> shown;  // the start step of each line
  bool was = false;
  for (int k = 0; k < 1000; ++k) {
    Step();
    const bool is = tql::Truthy(Var(director_, "showText"));
    if (is && !was) shown.push_back({step_, std::string(Var(director_, "t_").Text())});
    was = is;
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::pair<int, std::string>{60, "a"}));
  EXPECT_EQ(shown[1], (std::pair<int, std::string>{60 + 261 + 20, "b"}));
  EXPECT_EQ(shown[2], (std::pair<int, std::string>{60 + 2 * (261 + 20), "c"}));
  EXPECT_FALSE(tql::Truthy(Var(director_, "doAgreement")));
  EXPECT_EQ(std::string(Var(director_, "t_").Text()), "");
  EXPECT_EQ(director_->GetAlarm(2), -1);
  // A voice for every line: 0.5 s after the call, 0.1 s after each change.
  EXPECT_EQ(When("play_on", ",49,").size(), 3u);
}

TEST_F(DirectorTimers, TheFirstIntroFadesReadsTheAgreementToursAndSavesTheSkip) {
  Director();
  Give<0>(director_, "SwitchCameraIntro");
  Put(director_, "ost", 7);
  paused_.insert(7);
  Put(director_, "textline", tql::NewArray({RValue("first")}));
  Put(director_, "textnum", 0);
  Put(director_, "cut_begin", 2);
  director_->SetAlarm(4, 200);
  // The fade runs a step of 0.01 from step 200 until it finds nothing
  // left; the tour starts 260 alarm counts after that.
  int faded = -1;
  for (int k = 0; k < 200 + 101 + 260 + 4 * 450 + 60 + 5; ++k) {
    Step();
    if (faded < 0 && director_->GetAlarm(5) > 0) faded = step_;
  }
  EXPECT_GE(faded, 299);
  EXPECT_LE(faded, 300);
  EXPECT_EQ(When("resume 7").size(), 1u);
  EXPECT_EQ(Var(director_, "agreement").Kind() == VALUE_UNDEFINED, false);
  // Alarm 4 fires from step 200 and fades for 100 steps; the tour starts
  // 260 steps after.
  const int kTour = faded + 259;  // alarm 5 counts down in the pass that set it
  EXPECT_EQ(When("SwitchCameraIntro"), (std::vector<int>{kTour, kTour + 450, kTour + 900, kTour + 1350}));
  std::vector<std::string> cameras;
  for (const Heard& c : calls_)
    if (c.what.rfind("SwitchCameraIntro", 0) == 0) cameras.push_back(c.what);
  EXPECT_EQ(cameras, (std::vector<std::string>{"SwitchCameraIntro 7", "SwitchCameraIntro 21",
                                               "SwitchCameraIntro 17", "SwitchCameraIntro 8"}));
  EXPECT_EQ(Num(director_, "cut_begin"), 0);
  EXPECT_TRUE(tql::Truthy(Var(director_, "skipIntro")));
  EXPECT_NE(ReadText(SavePath()).find("introcam"), std::string::npos);
  // With the tour past its end alarm 5 calls nothing.
  calls_.clear();
  Put(director_, "switchcameraintro", 4);
  RunEvent(tql_Object_obj_camera_Alarm_5);
  EXPECT_TRUE(When("SwitchCameraIntro").empty());
  EXPECT_EQ(director_->GetAlarm(6), 60);
}

TEST_F(DirectorTimers, ASkippedIntroFadesInByAlarmTenAndADeathRestartsInTheIntroPhase) {
  Director();
  Put(director_, "ost", 7);
  paused_.insert(7);
  Put(director_, "fade_alpha", 1);
  director_->SetAlarm(10, 100);
  Steps(100 + 41);
  EXPECT_EQ(Num(director_, "cut_begin"), 0);
  EXPECT_EQ(Num(director_, "fade_alpha"), 0);
  EXPECT_EQ(When("resume 7").size(), 1u);

  director_->SetAlarm(7, 120);
  Steps(120);
  EXPECT_EQ(When("stop_all"), (std::vector<int>{step_}));
  EXPECT_EQ(When("restart"), (std::vector<int>{step_}));
  EXPECT_EQ(Num(director_, "cut_begin"), 2);
  EXPECT_EQ(Num(director_, "fade_alpha"), 1);
}

TEST_F(DirectorTimers, RoomStartCreatesThePlayerStartsTheCameraAndThePausedMusic) {
  Director();
  Place(game_assets::kObjPlayerStart, 40, 50);
  CInstance* on = Place(game_assets::kObjCameraSpot);
  Put(on, "startactive", RValue(true));
  Give<5>(on, "SetCamera");
  CInstance* off = Place(game_assets::kObjCameraSpot);
  Put(off, "startactive", RValue(false));
  Give<5>(off, "SetCamera");
  Runner_Globals().currentRoom = 1;
  Put(director_, "cut_begin", 2);
  RunEvent(tql_Object_obj_camera_Other_4);
  const RValue p = Var(director_, "target_p");
  CInstance* player = Instance_Find(tql::Real(p));
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->object_index, game_assets::kObjPlayer);
  EXPECT_EQ(player->x, 40);
  EXPECT_EQ(player->y, 50);
  EXPECT_EQ(When("SetCamera").size(), 1u);
  EXPECT_EQ(When("play 78,1,1").size(), 1u);
  EXPECT_EQ(When("play_on").size(), 1u);
  EXPECT_EQ(When("pause").size(), 1u);
  EXPECT_TRUE(When("goto_next").empty());
  // The defaults of a game without progress.
  EXPECT_EQ(Global("agr_healthmax"), 1);
  EXPECT_EQ(Global("agr_bullets"), 1);
  EXPECT_EQ(Global("deaths"), 0);
  // In play the music resumes; playing sounds are not started again.
  calls_.clear();
  playing_ = {77, 78};
  Put(director_, "cut_begin", 0);
  RunEvent(tql_Object_obj_camera_Other_4);
  EXPECT_TRUE(When("play").empty());
  EXPECT_EQ(When("resume").size(), 1u);
}

TEST_F(DirectorTimers, StepKeysAndThePadPointer) {
  Director();
  CInstance* p = Player();
  struct Case {
    bool f4, alt;
    bool fullscreen, ended;
  };
  const Case cases[] = {{false, false, false, false}, {true, false, true, false}, {true, true, true, true}};
  for (const Case& c : cases) {
    calls_.clear();
    fullscreen_ = false;
    pressed_.clear();
    held_.clear();
    if (c.f4) pressed_.insert(115);
    if (c.alt) held_.insert(18);
    RunEvent(tql_Object_obj_camera_Step_0);
    EXPECT_EQ(fullscreen_, c.fullscreen) << c.f4 << c.alt;
    EXPECT_EQ(!When("end").empty(), c.ended) << c.f4 << c.alt;
    EXPECT_TRUE(When("mouse_set").empty());
  }
  pressed_.clear();
  held_.clear();
  Put(p, "isGamepad", RValue(true));
  for (const char* flag : {"k_rt", "k_rot_r", "k_lt", "k_rot_l", "k_up", "k_dn"}) Put(p, flag, RValue(false));
  calls_.clear();
  RunEvent(tql_Object_obj_camera_Step_0);
  Put(p, "k_rt", RValue(true));
  Put(p, "k_dn", RValue(true));
  RunEvent(tql_Object_obj_camera_Step_0);
  EXPECT_EQ(When("mouse_set 300,200").size(), 1u);
  EXPECT_EQ(When("mouse_set 310,210").size(), 1u);
}

TEST_F(DirectorTimers, DrawGuiDrawsThePhasesLayers) {
  Director();
  Give<1>(director_, "DrawGUI");
  Give<2>(director_, "DrawBegin");
  Give<3>(director_, "DrawIntro");
  Give<4>(director_, "DrawComputer");
  struct Case {
    double phase;
    bool computer;
    std::vector<std::string> want;
  };
  const Case cases[] = {{0, false, {"DrawGUI"}},
                        {0, true, {"DrawComputer", "DrawGUI"}},
                        {1, true, {"DrawBegin"}},
                        {2, false, {"DrawGUI", "DrawIntro"}}};
  for (const Case& c : cases) {
    calls_.clear();
    Put(director_, "cut_begin", c.phase);
    Put(director_, "isComputer", RValue(c.computer));
    RunEvent(tql_Object_obj_camera_Draw_64);
    std::vector<std::string> got;
    for (const Heard& k : calls_) got.push_back(k.what);
    EXPECT_EQ(got, c.want) << c.phase << c.computer;
  }
  // A method variable that holds no method is the runtime's call error.
  Put(director_, "cut_begin", 1);
  Put(director_, "DrawBegin", RValue("no method"));
  EXPECT_EQ(ErrorOf([&] { RunEvent(tql_Object_obj_camera_Draw_64); }),
            "argument is not a method, unable to call");
}

TEST_F(DirectorTimers, AMusicChangeFadesOutSwitchesAtTenSecondsAndTheLaterCallWins) {
  Director();
  Put(director_, "ost", 7);
  MethodWith("ChangeOst", {RValue(66)});
  EXPECT_TRUE(tql::Truthy(Var(director_, "changingost")));
  Steps(120);
  MethodWith("ChangeOst", {RValue(60)});
  Steps(800);
  EXPECT_EQ(When("gain 7,0,4000"), (std::vector<int>{0, 120}));
  // Both switches start the later music from silence, two seconds in.
  EXPECT_EQ(When("stop 7"), (std::vector<int>{600, 720}));
  EXPECT_EQ(When("play_on", ",60,1,1,0"), (std::vector<int>{600, 720}));
  EXPECT_TRUE(When("play_on", ",66,").empty());
  EXPECT_EQ(When("gain 7,1,2000"), (std::vector<int>{600, 720}));
  EXPECT_FALSE(tql::Truthy(Var(director_, "changingost")));

  calls_.clear();
  const int at = step_;
  Method("StopOst");
  Steps(600);
  EXPECT_EQ(When("gain 7,0,4000"), (std::vector<int>{at}));
  EXPECT_EQ(When("stop 7"), (std::vector<int>{at + 600}));
  EXPECT_TRUE(When("play_on").empty());
  EXPECT_FALSE(tql::Truthy(Var(director_, "changingost")));
}

TEST_F(DirectorTimers, AHushShowsFromOneSecondToItsDuration) {
  Director();
  MethodWith("SetHush", {RValue("Quiet")});
  EXPECT_EQ(When("play 15,1,0,15"), (std::vector<int>{0}));
  EXPECT_EQ(Num(director_, "col_hush"), 255);
  int first = -1, last = -1;
  for (int k = 0; k < 500; ++k) {
    Step();
    if (tql::Truthy(Var(director_, "showHush"))) {
      if (first < 0) first = step_;
      last = step_;
    }
  }
  EXPECT_EQ(first, 60);
  EXPECT_EQ(last, 359);
  EXPECT_EQ(std::string(Var(director_, "t_hush").Text()), "");
  // Under a second the hide comes first: the empty message stays up.
  MethodWith("SetHush", {RValue("Brief"), RValue(21), RValue(0.5), RValue(0xFFFFFF)});
  Steps(120);
  EXPECT_TRUE(tql::Truthy(Var(director_, "showHush")));
  EXPECT_EQ(std::string(Var(director_, "t_hush").Text()), "");
  EXPECT_EQ(Num(director_, "col_hush"), 0xFFFFFF);
}

TEST_F(DirectorTimers, ProgressRoundTripsAndThePanelHushComesOnce) {
  Director();
  CInstance* p = Player();
  RValue keys = tql::NewZeros(20), items = tql::NewZeros(20);
  tql::SetElement(keys, 3, 1);
  tql::SetElement(items, 19, 2);
  Put(p, "i_keys", keys);
  Put(p, "i_item", items);
  const char* names[] = {"agr_healthmax",   "agr_lobby",      "agr_monsters", "agr_bw",
                         "agr_bullets",     "agr_weak_white", "agr_lure_red", "agr_nogun_red",
                         "agr_norun_green", "door_panel",     "deaths"};
  for (size_t k = 0; k < std::size(names); ++k) SetGlobal(names[k], RValue(static_cast<double>(k + 2)));
  Method("SaveGame");
  EXPECT_EQ(Num(director_, "i"), 20);
  const std::string file = ReadText(SavePath());
  for (const char* key : {"key_0", "key_19", "item_0", "item_19", "agr_norun_green", "door_panel", "deaths"})
    EXPECT_NE(file.find(key), std::string::npos) << key;
  Builtin("ini_open", {RValue("save.ini")});
  EXPECT_EQ(tql::Real(Builtin("ini_read_real", {RValue("items"), RValue("key_3"), RValue(0)})), 1);
  EXPECT_EQ(tql::Real(Builtin("ini_read_real", {RValue("items"), RValue("item_19"), RValue(0)})), 2);
  Builtin("ini_close", {});
  for (const char* name : names) SetGlobal(name, RValue(-1));
  Method("LoadGame");
  for (size_t k = 0; k < std::size(names); ++k) EXPECT_EQ(Global(names[k]), k + 2) << names[k];

  // A damaged file reads as no progress.
  {
    std::ofstream out(SavePath(), std::ios::binary);
    out << "\xff\xfe\x01 ]=[\n==\n\x00[";
  }
  Method("LoadGame");
  EXPECT_EQ(Global("agr_bullets"), 1);
  EXPECT_EQ(Global("deaths"), 0);

  Give<6>(director_, "SetHush");
  SetLanguage({{"hush_blood", "Blood"}});
  for (int k = 0; k < 12; ++k) Method("CheckPanelHush");
  EXPECT_EQ(When("SetHush"), (std::vector<int>{0}));
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back().what, "SetHush Blood,15,5");
  // With a death it never counts.
  Put(director_, "panel_hush", RValue(false));
  Put(director_, "panel_hush_num", 0);
  SetGlobal("deaths", RValue(1));
  calls_.clear();
  for (int k = 0; k < 12; ++k) Method("CheckPanelHush");
  EXPECT_TRUE(When("SetHush").empty());
  EXPECT_EQ(Num(director_, "panel_hush_num"), 0);
}

}  // namespace
}  // namespace directortest
