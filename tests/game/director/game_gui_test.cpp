// DrawGUI: the texts it draws, with the colour, alpha and alignment in
// force for each (the text drawers stand in and keep what they were
// given), the fade read back from the screen, and the end screen's way out.
#include "director_env.h"
#include "gfx/draw_state.h"

namespace directortest {
namespace {

struct Drawn {
  double x, y;
  std::string text;
  double colour;  // the text's own colour, else the draw colour
  double alpha;
};

class GameGui : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    drawn_.clear();
    ended_ = false;
    escape_ = false;
    auto plain = [](RValue&, CInstance*, CInstance*, int, RValue* a) {
      drawn_.push_back({tql::Real(a[0]), tql::Real(a[1]), Text(a[2]), static_cast<double>(GR_Draw_GetColour() & 0xFFFFFF),
                        GR_Draw_GetAlpha()});
    };
    standIns_.Install({
        {"draw_text", plain},
        {"draw_text_ext", plain},
        {"draw_text_ext_color",
         [](RValue&, CInstance*, CInstance*, int, RValue* a) {
           drawn_.push_back({tql::Real(a[0]), tql::Real(a[1]), Text(a[2]), tql::Real(a[5]), tql::Real(a[9])});
         }},
        {"draw_set_font", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"font_get_size", [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, 10); }},
        {"keyboard_check_pressed",
         [](RValue& r, CInstance*, CInstance*, int, RValue* a) { RValue_AssignBool(&r, escape_ && tql::Real(a[0]) == 27); }},
        {"game_end", [](RValue&, CInstance*, CInstance*, int, RValue*) { ended_ = true; }},
    });
    SetLanguage({{"camera_7", "CAM 07"}, {"cam_os", "OS"}, {"cam_code", "CODE"}, {"cam_eyes", "EYES"},
                 {"credits_5", "THE END"}});
    Director();
    spot_ = Place(game_assets::kObjCameraSpot);
    Put(spot_, "camno", 7);
    Put(director_, "target_c", Id(spot_));
    // The room as large as the screen, so that the fade covers it.
    room_->settings.width = kSide;
    room_->settings.height = kSide;
  }
  static std::string Text(const RValue& v) { return v.Kind() == VALUE_STRING ? v.Text() : "?"; }
  std::vector<Drawn> Draw() {
    drawn_.clear();
    Clear();
    Method("DrawGUI");
    return drawn_;
  }

  CInstance* spot_ = nullptr;
  static inline std::vector<Drawn> drawn_;
  static inline bool ended_ = false, escape_ = false;
};

TEST_F(GameGui, LabelsTheCameraAndTheSpecialViews) {
  Put(director_, "fade_alpha", 0);
  const struct {
    const char* name;
    bool computer, code;
    double type;
    const char* want;
  } cases[] = {
      {"camera spot", false, false, 2, "CAM 07"},     {"computer", true, false, 2, "OS"},
      {"keypad", true, true, 2, "CODE"},             {"keypad without computer", false, true, 2, "CAM 07"},
      {"aiming wins", true, true, 4, "EYES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(director_, "isComputer", RValue(c.computer));
    Put(director_, "isCode", RValue(c.code));
    Put(director_, "camera_type", c.type);
    const std::vector<Drawn> d = Draw();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, c.want);
    EXPECT_EQ(d[0].x, 32);
    EXPECT_EQ(d[0].y, 32);
    EXPECT_EQ(d[0].colour, 255) << "red";
  }
  Put(director_, "target_c", -4);
  EXPECT_TRUE(Draw().empty()) << "no spot, no label";
}

TEST_F(GameGui, OutlinesTheSubtitleInBlackAndDrawsTheSecondLineOverIt) {
  Put(director_, "fade_alpha", 0);
  Put(director_, "target_c", -4);
  Put(director_, "showText", RValue(true));
  Put(director_, "t_", RValue("Hello"));
  Put(director_, "i_", RValue("world"));
  Put(director_, "t_alpha", 0.5);
  const double cx = kSide / 2.0, cy = kSide - 80.0;
  const std::vector<Drawn> d = Draw();
  ASSERT_EQ(d.size(), 6u);
  const double offsets[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(d[k].x, cx + offsets[k][0]) << k;
    EXPECT_EQ(d[k].y, cy + offsets[k][1]) << k;
    EXPECT_EQ(d[k].text, "Hello");
    EXPECT_EQ(d[k].colour, 0);
    EXPECT_EQ(d[k].alpha, 0.5);
  }
  EXPECT_EQ(d[4].text, "Hello");
  EXPECT_EQ(d[4].colour, 0xFFFFFF);
  EXPECT_EQ(d[5].text, "world");
  EXPECT_EQ(d[5].colour, 0x008000);
  EXPECT_EQ(d[5].x, cx);

  // The hush message over the subtitle, in its own colour after a black outline.
  Put(director_, "showHush", RValue(true));
  Put(director_, "t_hush", RValue("Shh"));
  const std::vector<Drawn> h = Draw();
  ASSERT_EQ(h.size(), 11u);
  for (int k = 6; k < 10; ++k) EXPECT_EQ(h[k].colour, 0) << k;
  EXPECT_EQ(h[10].text, "Shh");
  EXPECT_EQ(h[10].colour, 255);
}

TEST_F(GameGui, FadesTheRoomAndLeavesTheDrawStateWhite) {
  const uint32_t fade = gfxtest::Rgba(8, 7, 7);  // 0x070708 in blue-green-red order
  Put(director_, "fade_alpha", 1);
  Draw();
  const std::vector<uint32_t> covered = Pixels();
  EXPECT_EQ(std::count(covered.begin(), covered.end(), fade & 0xFFFFFFu), kSide * kSide);
  Put(director_, "fade_alpha", 0);
  Draw();
  const std::vector<uint32_t> clear = Pixels();
  EXPECT_EQ(std::count(clear.begin(), clear.end(), 0u), kSide * kSide);
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GR_Draw_GetAlpha(), 1);
}

TEST_F(GameGui, EscapeEndsTheGameOnlyOnTheLastCredit) {
  Put(director_, "fade_alpha", 0);
  Put(director_, "showEnd", RValue(true));
  escape_ = true;
  for (const char* title : {"VESSARINE", "credits_5", "THE"}) {
    Put(director_, "str_end", RValue(title));
    const std::vector<Drawn> d = Draw();
    ASSERT_EQ(d.size(), 1u) << "the title, no camera label";
    EXPECT_EQ(d[0].text, title);
    EXPECT_EQ(d[0].x, kSide / 2.0);
    EXPECT_FALSE(ended_) << title;
  }
  escape_ = false;
  Put(director_, "str_end", RValue("THE END"));
  Draw();
  EXPECT_FALSE(ended_) << "no Escape";
  escape_ = true;
  Draw();
  EXPECT_TRUE(ended_);
}

}  // namespace
}  // namespace directortest
