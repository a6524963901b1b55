// DrawGUI on the game's 960 x 720 GUI in the game's fonts, read back: the
// camera label, the subtitle with its outline and second line, the hush
// message, the fade, and the end screen's way out.
#include "director_env.h"
#include "gfx/pipeline/draw_state.h"
#include "gui_target.h"

namespace directortest {
namespace {

constexpr Rgb kGrey{96, 96, 96}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGreen{0, 128, 0};
constexpr int kLabelFont = 2, kEndFont = 4;
// The subtitle's band: its lines stand centred 80 above the bottom.
constexpr GuiPixels::Box kBottomBand{0, 600, GuiTarget::kWidth - 1, 680};

class GameGui : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gui_.Open();
    ended_ = false;
    escape_ = false;
    standIns_.Install({
        {"keyboard_check_pressed",
         [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
           RValue_AssignBool(&r, escape_ && tql::Real(a[0]) == 27);
         }},
        {"game_end", [](RValue&, CInstance*, CInstance*, int, RValue*) { ended_ = true; }},
    });
    SetLanguage({{"camera_7", "CAM 07"},
                 {"cam_os", "OS"},
                 {"cam_code", "CODE"},
                 {"cam_eyes", "EYES"},
                 {"credits_5", "THE END"}});
    SetGlobal("VW", RValue(static_cast<double>(GuiTarget::kWidth)));
    SetGlobal("VH", RValue(static_cast<double>(GuiTarget::kHeight)));
    Director();
    spot_ = Place(game_assets::kObjCameraSpot);
    Put(spot_, "camno", 7);
    Put(director_, "target_c", Id(spot_));
    // The room as large as the GUI, so that the fade covers it.
    room_->settings.width = GuiTarget::kWidth;
    room_->settings.height = GuiTarget::kHeight;
  }
  void TearDown() override {
    gui_.Close();
    DirectorTest::TearDown();
  }
  GuiPixels Draw() {
    gui_.Begin(kGrey);
    Method("DrawGUI");
    return gui_.End();
  }
  // The text's core, left by its antialiased edge, framed by the outline's
  // black one pixel outside it on every side.
  static void ExpectOutlined(const GuiPixels& p, const GuiPixels::Test& core) {
    const GuiPixels::Box text = p.Bounds(core, kBottomBand),
                         outline = p.Bounds(Near(kBlack, 64), kBottomBand);
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(outline.empty());
    EXPECT_LE(outline.x0, text.x0 - 1);
    EXPECT_GE(outline.x1, text.x1 + 1);
    EXPECT_LE(outline.y0, text.y0 - 1);
    EXPECT_GE(outline.y1, text.y1 + 1);
    EXPECT_NEAR((text.x0 + text.x1) / 2.0, GuiTarget::kWidth / 2.0, 4) << "centred";
    EXPECT_NEAR((text.y0 + text.y1) / 2.0, GuiTarget::kHeight - 80.0, 8);
    EXPECT_EQ(p.Count(core), p.Count(core, kBottomBand)) << "nothing above the band";
  }

  GuiTarget gui_;
  CInstance* spot_ = nullptr;
  static inline bool ended_ = false, escape_ = false;
};

TEST_F(GameGui, LabelsTheCameraInRedAtTheTopLeft) {
  Put(director_, "fade_alpha", 0);
  const struct {
    const char* name;
    bool computer, code;
    double type;
    const char* want;
  } cases[] = {
      {"camera spot", false, false, 2, "CAM 07"}, {"computer", true, false, 2, "OS"},
      {"keypad", true, true, 2, "CODE"},          {"keypad without computer", false, true, 2, "CAM 07"},
      {"aiming wins", true, true, 4, "EYES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(director_, "isComputer", RValue(c.computer));
    Put(director_, "isCode", RValue(c.code));
    Put(director_, "camera_type", c.type);
    const GuiPixels p = Draw();
    // The label's text from (32, 32) on, no wider or taller than the label
    // measures in its font (so "OS" is not "CAM 07").
    const auto [w, h] = GuiTarget::TextSize(kLabelFont, c.want);
    const GuiPixels::Box red = p.Bounds(Reddish);
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.x0, 32);
    EXPECT_LE(red.x0, 36);
    EXPECT_GE(red.y0, 32);
    EXPECT_LE(red.y0, 32 + h / 2);
    EXPECT_LE(red.x1, 32 + w);
    EXPECT_GE(red.x1 - red.x0, w * 3 / 4);
    EXPECT_LE(red.y1, 32 + h);
    EXPECT_EQ(p.Count(Near(kWhite)), 0);
  }
  Put(director_, "target_c", -4);
  EXPECT_EQ(Draw().Count(Reddish), 0) << "no spot, no label";
}

TEST_F(GameGui, OutlinesTheSubtitleInBlackAndDrawsTheSecondLineOverIt) {
  Put(director_, "fade_alpha", 0);
  Put(director_, "target_c", -4);
  Put(director_, "showText", RValue(true));
  Put(director_, "t_", RValue("Hello there"));
  Put(director_, "i_", RValue(""));
  {
    SCOPED_TRACE("white line");
    const GuiPixels p = Draw();
    ExpectOutlined(p, Near(kWhite));
    EXPECT_EQ(p.Count(Near(kGreen, 24)), 0);
  }
  {
    SCOPED_TRACE("the second line over it in green");
    Put(director_, "i_", RValue("Hello there"));
    const GuiPixels p = Draw();
    EXPECT_GT(p.Count(Near(kGreen, 24), kBottomBand), 50);
    EXPECT_EQ(p.Count(Near(kWhite)), 0) << "the same words cover the white";
    Put(director_, "i_", RValue(""));
  }
  {
    SCOPED_TRACE("half alpha, outline included");
    Put(director_, "t_alpha", 0.5);
    const GuiPixels p = Draw();
    // White at half over the half-dark outline under it: a mid grey.
    EXPECT_EQ(p.Count(Near(kWhite, 60)), 0);
    EXPECT_GT(p.Count(Near({130, 130, 130}, 16), kBottomBand), 50);
    Put(director_, "t_alpha", 1);
  }
  {
    // The hush message alone, in its own colour inside a black outline.
    SCOPED_TRACE("hush");
    Put(director_, "showText", RValue(false));
    Put(director_, "showHush", RValue(true));
    Put(director_, "t_hush", RValue("Shh"));
    const GuiPixels p = Draw();
    ExpectOutlined(p, Near({255, 0, 0}, 24));
    EXPECT_EQ(p.Count(Near(kWhite)), 0);
  }
}

TEST_F(GameGui, FadesTheRoomAndLeavesTheDrawStateWhite) {
  Put(director_, "fade_alpha", 1);
  const GuiPixels covered = Draw();
  EXPECT_EQ(covered.Count(Near({8, 7, 7}, 0)), GuiTarget::kWidth * GuiTarget::kHeight)
      << "0x070708 over the label";
  Put(director_, "fade_alpha", 0);
  Put(director_, "target_c", -4);
  const GuiPixels clear = Draw();
  EXPECT_EQ(clear.Count(Near(kGrey, 0)), GuiTarget::kWidth * GuiTarget::kHeight);
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GR_Draw_GetAlpha(), 1);
}

TEST_F(GameGui, EscapeEndsTheGameOnlyOnTheLastCredit) {
  Put(director_, "fade_alpha", 0);
  Put(director_, "showEnd", RValue(true));
  escape_ = true;
  for (const char* title : {"VESSARINE", "credits_5", "THE"}) {
    SCOPED_TRACE(title);
    Put(director_, "str_end", RValue(title));
    const GuiPixels p = Draw();
    // The title in white at the centre in the end font, no camera label.
    const GuiPixels::Box white = p.Bounds(Near(kWhite));
    ASSERT_FALSE(white.empty());
    EXPECT_NEAR((white.x0 + white.x1) / 2.0, GuiTarget::kWidth / 2.0, 4);
    EXPECT_NEAR((white.y0 + white.y1) / 2.0, GuiTarget::kHeight / 2.0, 8);
    EXPECT_GE(white.x1 - white.x0, GuiTarget::TextSize(kEndFont, title).first * 3 / 4);
    EXPECT_EQ(p.Count(Reddish), 0);
    EXPECT_FALSE(ended_);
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
