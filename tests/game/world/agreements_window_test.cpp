// The new-agreement window drawn on the game's 960 x 720 GUI in the game's
// fonts and read back: the buttons' colours where they stand, the labels,
// the note and the text rows, and what a click signs or refuses. The
// pointer is set in the input layer's state; the fire control, the
// player's, by the test.
#include "draw/text/text.h"
#include "gfx/pipeline/draw_state.h"
#include "gui_target.h"
#include "input/input_builtins.h"
#include "input/io_state.h"
#include "screen_env.h"
#include "world/agreements_env.h"
#include "world/rooms/gui_mouse.h"
#include "world/rooms/view_mapping.h"

namespace {

using Lines = std::vector<std::string>;
using Box = GuiPixels::Box;

constexpr Rgb kPaper{255, 255, 255}, kGreen{0, 128, 0}, kRed{255, 0, 0}, kCyan{0, 255, 255},
    kSilver{192, 192, 192}, kWhite{255, 255, 255}, kInk{0, 0, 0};
constexpr int kTextFont = 3, kNoteFont = 5;
// The buttons, 556 to 600 high.
constexpr Box kMandatoryAccept{416, 556, 544, 600}, kOptionalAccept{224, 556, 352, 600},
    kRefuse{608, 556, 736, 600};
// The note stands over the buttons, off the subtitles' line at 640.
constexpr Box kHeading{44, 160, 940, 190}, kNoteBand{0, 521, 959, 551};
// Clause line k: 232 + 32 k from the top, one line of the text font high.
constexpr Box Row(int k) {
  return {44, 232 + 32 * k, 940, 232 + 32 * k + 24};
}

class AgreementWindow : public AgreementsTest {
 protected:
  void SetUp() override {
    AgreementsTest::SetUp();
    if (HasFatalFailure()) return;
    screen_.Open();
    gui_.Open();
    // The pointer through the input layer and the GUI projection of the
    // game's window, whose pixels are the GUI's.
    if (Code_Function_FindBuiltin("device_mouse_raw_x") < 0) {
      Input_RegisterDeviceMouseBuiltins();
      ViewMapping_RegisterDeviceMouseBuiltins();
    }
    if (Code_Function_FindBuiltin("device_mouse_x_to_gui") < 0) GUI_RegisterDeviceMouseBuiltins();
    SetGlobalValue("VW", RValue(960.0));
    SetGlobalValue("VH", RValue(720.0));
    Set("k_fire", RValue(false));
  }
  void TearDown() override {
    IO_State().deviceX[0] = IO_State().deviceY[0] = 0;
    gui_.Close();
    screen_.Close();
    AgreementsTest::TearDown();
  }
  // One frame of the window, as the computer screen calls it: on its paper,
  // in black and font 3, aligned top left.
  GuiPixels Frame(double mouseX, double mouseY, bool fire = false) {
    IO_State().deviceX[0] = static_cast<int32_t>(mouseX);
    IO_State().deviceY[0] = static_cast<int32_t>(mouseY);
    Set("k_fire", RValue(fire));
    gui_.Begin(kPaper);
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1);
    GR_Text_SetFont(kTextFont);
    GR_Text_SetHAlign(0);
    GR_Text_SetVAlign(0);
    Global("DrawNewAgreementWindow", {}, director_);
    return gui_.End();
  }
  // A button's colour, read off a corner its label does not reach.
  static Rgb Button(const GuiPixels& p, const Box& b) { return p.At(b.x0 + 3, b.y0 + 3); }
  static bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
  // A button filled in its colour, a white label at its middle.
  static void ExpectButton(const GuiPixels& p, const Box& b, Rgb colour) {
    const int area = (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
    EXPECT_GT(p.Count(Near(colour, 0), b), area * 3 / 4);
    const GuiPixels::Box label = p.Bounds(Near(kWhite, 0), {b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1});
    ASSERT_FALSE(label.empty()) << "no label";
    EXPECT_NEAR((label.x0 + label.x1) / 2.0, (b.x0 + b.x1) / 2.0, 4);
    EXPECT_NEAR((label.y0 + label.y1) / 2.0, (b.y0 + b.y1) / 2.0, 6);
  }
  // The ink of a row, its width against the text's in the text font.
  static void ExpectRow(const GuiPixels& p, const Box& row, const char* text) {
    const GuiPixels::Box ink = p.Bounds(Near(kInk, 64), row);
    if (std::string(text).find_first_not_of(' ') == std::string::npos) {
      EXPECT_TRUE(ink.empty()) << "a blank row";
      return;
    }
    ASSERT_FALSE(ink.empty()) << text;
    EXPECT_GE(ink.x0, 44);
    EXPECT_LE(ink.x0, 48);
    // The ink inside the advance, short of it by the side bearings.
    const int advance = GuiTarget::TextSize(kTextFont, text).first;
    EXPECT_LE(ink.x1 - ink.x0, advance) << text;
    EXPECT_GE(ink.x1 - ink.x0, advance - 8) << text;
  }
  // Pixels in a button colour (silver left out: the text's antialiased
  // greys can match it).
  static int Buttons(const GuiPixels& p) {
    int n = 0;
    for (Rgb c : {kGreen, kRed, kCyan}) n += p.Count(Near(c, 0));
    return n;
  }

  // The offer a trigger leaves: three clause lines.
  void Offer(bool optional, const char* id = "1bis") {
    RValue offer = GetOn(director_, "text_newagreement_voices");
    tql::SetElement(offer, 0, RValue("clause A"));
    tql::SetElement(offer, 1, RValue("clause B"));
    tql::SetElement(offer, 2, RValue(""));
    SetOn(director_, "isOptional", RValue(optional));
    SetOn(director_, "contract_type", Text(id));
  }

  TextureScreen screen_;
  GuiTarget gui_;
};

TEST_F(AgreementWindow, NothingOnOfferShowsTheEmptyHeadingAndBlankLinesAndReadsNoClick) {
  const GuiPixels p = Frame(480, 578, true);
  EXPECT_EQ(Buttons(p), 0);
  ExpectRow(p, kHeading, "NONE");
  for (int k = 0; k < 7; ++k) ExpectRow(p, Row(k), " ");
  EXPECT_EQ(p.Count(Near(kInk, 64), kNoteBand), 0) << "no note";
  EXPECT_TRUE(World().played.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AgreementWindow, AMandatoryOfferShowsOneCentredButtonAnOptionalOneTwoAndTheNoteUnderTheAccept) {
  const struct {
    bool optional;
    const char* heading;
    std::vector<std::pair<Box, Rgb>> buttons;
    double noteX;
  } cases[] = {
      {false, "MANDATORY", {{kMandatoryAccept, kGreen}}, 480},
      {true, "OPTIONAL", {{kOptionalAccept, kGreen}, {kRefuse, kRed}}, 288},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    Offer(c.optional);
    const GuiPixels p = Frame(0, 0);
    int filled = 0;
    for (const auto& [box, colour] : c.buttons) {
      ExpectButton(p, box, colour);
      filled += p.Count(Near(colour, 0), box);
    }
    EXPECT_EQ(Buttons(p), filled) << "no colour outside the buttons";
    ExpectRow(p, kHeading, c.heading);
    ExpectRow(p, Row(0), "clause A");
    ExpectRow(p, Row(1), "clause B");
    for (int k = 2; k < 7; ++k) ExpectRow(p, Row(k), " ");
    // The note in its smaller font, centred under the accept button.
    const GuiPixels::Box note = p.Bounds(Near(kInk, 64), kNoteBand);
    ASSERT_FALSE(note.empty());
    EXPECT_NEAR((note.x0 + note.x1) / 2.0, c.noteX, 4);
    EXPECT_LE(note.x1 - note.x0, GuiTarget::TextSize(kNoteFont, "agreement_clause").first);
    EXPECT_GE(note.x1 - note.x0, GuiTarget::TextSize(kNoteFont, "agreement_clause").first - 8);
  }
}

TEST_F(AgreementWindow, HoverTurnsAButtonCyanEdgesIncludedAndAPressOutsideChangesNothing) {
  Offer(true);
  const struct {
    double x, y;
    Rgb accept, refuse;
  } cases[] = {
      {224, 556, kCyan, kRed},  // the accept button's corner
      {352, 600, kCyan, kRed}, {736, 578, kGreen, kCyan}, {480, 578, kGreen, kRed}, {353, 578, kGreen, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const GuiPixels p = Frame(c.x, c.y);
    EXPECT_TRUE(Same(Button(p, kOptionalAccept), c.accept));
    EXPECT_TRUE(Same(Button(p, kRefuse), c.refuse));
  }
  Frame(480, 578, true);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
  EXPECT_TRUE(World().played.empty());
}

TEST_F(AgreementWindow, AClickSignsWithTheButtonSilverAndTheOffersHeadingThenTheNextFrameIsEmpty) {
  Offer(true, "1bis");
  GuiPixels p = Frame(300, 578, true);
  EXPECT_TRUE(Same(Button(p, kOptionalAccept), kSilver));
  ExpectRow(p, kHeading, "OPTIONAL");
  for (int k = 0; k < 7; ++k) ExpectRow(p, Row(k), " ");
  EXPECT_TRUE(tql::Truthy(GlobalOf("agr_weak_white")));
  ASSERT_EQ(World().played.size(), 1u);
  EXPECT_EQ(World().played[0].sound, 38);
  p = Frame(300, 578, true);
  EXPECT_EQ(Buttons(p), 0);
  ExpectRow(p, kHeading, "NONE");
  EXPECT_EQ(World().played.size(), 1u);

  Offer(true, "2");
  p = Frame(700, 578, true);
  EXPECT_TRUE(Same(Button(p, kRefuse), kSilver));
  EXPECT_TRUE(Same(Button(p, kOptionalAccept), kGreen));
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_norun_green")));
  ASSERT_EQ(World().played.size(), 2u);
  EXPECT_EQ(World().played[1].sound, 9);
  // A mandatory offer has no refuse button to click.
  Offer(false, "2bis");
  p = Frame(700, 578, true);
  EXPECT_TRUE(Same(Button(p, kMandatoryAccept), kGreen));
  EXPECT_TRUE(Same(Button(p, kRefuse), kPaper));
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
}

TEST_F(AgreementWindow, HoldingFireWhileMovingOntoAButtonSignsNothing) {
  Offer(false, "1");
  // The fire control counts only in the step of its press: the step after it is false again.
  Frame(0, 0, true);
  const GuiPixels p = Frame(480, 578, false);
  EXPECT_TRUE(Same(Button(p, kMandatoryAccept), kCyan));
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_lobby")));
}

}  // namespace
