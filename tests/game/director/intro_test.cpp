// The director's opening on a running room: the monologue typed a quarter
// character a frame with a sound per whole character, a key moving on only
// from a finished line and not with F4 held, the keeper's face on lines 8
// and 11, the skip saved past line 12; DrawIntro starting the tour once
// from camera 20, or the short fade-in of a tour seen before.
#include "director_env.h"

namespace directortest {
namespace {

class Intro : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    sounds_ = 0;
    key_ = f4_ = false;
    standIns_.Install({
        {"keyboard_check_pressed", [](RValue& r, CInstance*, CInstance*, int,
                                      RValue* a) { RValue_AssignBool(&r, key_ && tql::Real(a[0]) == 1); }},
        {"keyboard_check", [](RValue& r, CInstance*, CInstance*, int,
                              RValue* a) { RValue_AssignBool(&r, f4_ && tql::Real(a[0]) == 115); }},
        {"audio_play_sound", [](RValue&, CInstance*, CInstance*, int, RValue*) { ++sounds_; }},
        {"draw_sprite_ext",
         [](RValue&, CInstance*, CInstance*, int, RValue* a) {
           sprite_ = tql::Real(a[0]);
           scale_ = tql::Real(a[4]);
         }},
        {"draw_text_ext", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
    });
    std::vector<std::pair<std::string, std::string>> texts;
    for (int n = 1; n <= 12; ++n) texts.push_back({"intro_" + std::to_string(n), "abcd"});
    texts.push_back({"intro_day", ""});
    texts.push_back({"intro_night", ""});
    SetLanguage(texts);
    SetGlobal("gp", RValue(0));  // the pad slot the start-up chooses; no pad is connected
  }
  // A frame; with a key pressed on it when asked.
  void Frame(bool key = false) {
    key_ = key;
    Method("DrawBegin");
    key_ = false;
  }

  static inline int sounds_ = 0;
  static inline bool key_ = false, f4_ = false;
  static inline double sprite_ = -1, scale_ = 0;
  GameFolder folder_{"director_intro"};
};

TEST_F(Intro, TheMonologueTypesMovesOnFromFinishedLinesAndSavesTheSkip) {
  Director();
  Frame(true);  // line 0 is empty: a key moves to line 1 at once
  EXPECT_EQ(Num(director_, "str_num"), 1);
  EXPECT_EQ(sprite_, 53);
  EXPECT_EQ(scale_, 3);
  Frame(true);  // typing: the key does nothing
  EXPECT_EQ(Num(director_, "str_num"), 1);
  for (int k = 0; k < 14; ++k) Frame();
  EXPECT_EQ(sounds_, 3);  // characters 1 to 3; the fourth ends the line
  f4_ = true;
  Frame(true);
  EXPECT_EQ(Num(director_, "str_num"), 1);
  f4_ = false;
  Frame(true);
  EXPECT_EQ(Num(director_, "str_num"), 2);
  for (int line = 2; line <= 12; ++line) {
    for (int k = 0; k < 16; ++k) Frame();
    const bool keeper = line == 8 || line == 11;
    EXPECT_EQ(sprite_, keeper ? 40 : 53) << line;
    EXPECT_EQ(scale_, keeper ? 2 : 3) << line;
    Frame(true);
  }
  EXPECT_EQ(Num(director_, "str_num"), 12);
  EXPECT_EQ(Num(director_, "cut_begin"), 2);
  Builtin("ini_open", {RValue("save.ini")});
  EXPECT_EQ(tql::Real(Builtin("ini_read_real", {RValue("introface"), RValue("skip"), RValue(0)})), 1);
  Builtin("ini_close", {});
}

TEST_F(Intro, DrawIntroStartsTheTourOnceOrTheShortFadeIn) {
  Director();
  CInstance* spot = Place(game_assets::kObjCameraSpot);
  Put(spot, "camno", 20);
  static int switched = 0;
  switched = 0;
  RValue method;
  Method_Create(
      &method,
      [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& {
        ++switched;
        RValue_AssignUndefined(&r);
        return r;
      },
      AsObject(spot));
  Put(spot, "SetCamera", method);
  Put(director_, "skipIntro", RValue(false));
  Method("DrawIntro");
  Method("DrawIntro");
  EXPECT_EQ(switched, 1);
  EXPECT_EQ(director_->GetAlarm(3), 100);
  EXPECT_EQ(director_->GetAlarm(4), 200);
  EXPECT_EQ(director_->GetAlarm(10), -1);

  Put(director_, "fade_alpha", 1);
  Put(director_, "skipIntro", RValue(true));
  director_->SetAlarm(4, -1);
  Method("DrawIntro");
  EXPECT_EQ(director_->GetAlarm(10), 100);
  EXPECT_EQ(director_->GetAlarm(4), -1);
  EXPECT_EQ(switched, 1);
}

}  // namespace
}  // namespace directortest
