// The new-agreement window: what it draws and where, in which colour, and
// what a click signs or refuses. The drawing builtins stand in and keep
// what they were given; the pointer is set by the test.
#include "world/agreements_env.h"

namespace {

using Lines = std::vector<std::string>;

struct Drawn {
  std::string what;  // "rect", "text", "ext"
  double x1, y1, x2, y2;
  double colour, font;
  std::string text;
};
struct Pen {
  double colour = -1, font = -1, mouseX = 0, mouseY = 0;
  std::vector<Drawn> drawn;
};
Pen& ThePen() {
  static Pen pen;
  return pen;
}
std::string TextOf(const RValue& v) {
  return v.Kind() == VALUE_STRING ? v.Text() : (v.Kind() == VALUE_REAL ? std::to_string(static_cast<int>(v.real)) : "?");
}

class AgreementWindow : public AgreementsTest {
 protected:
  void SetUp() override {
    AgreementsTest::SetUp();
    if (HasFatalFailure()) return;
    ThePen() = Pen{};
    using player_env::ArgReal;
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"draw_set_colour", [](RValue&, CInstance*, CInstance*, int argc, RValue* a) { ThePen().colour = ArgReal(argc, a, 0); }},
        {"draw_set_font",
         [](RValue&, CInstance*, CInstance*, int argc, RValue* a) {
           ThePen().font = argc > 0 ? static_cast<double>(static_cast<int32_t>(a[0].i64 & 0xFFFFFFFF)) : -1;
         }},
        {"draw_set_halign", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_set_valign", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_rectangle",
         [](RValue&, CInstance*, CInstance*, int argc, RValue* a) {
           ThePen().drawn.push_back({"rect", ArgReal(argc, a, 0), ArgReal(argc, a, 1), ArgReal(argc, a, 2),
                                     ArgReal(argc, a, 3), ThePen().colour, ThePen().font, ""});
         }},
        {"draw_text",
         [](RValue&, CInstance*, CInstance*, int argc, RValue* a) {
           ThePen().drawn.push_back({"text", ArgReal(argc, a, 0), ArgReal(argc, a, 1), 0, 0, ThePen().colour,
                                     ThePen().font, TextOf(a[2])});
         }},
        {"draw_text_ext",
         [](RValue&, CInstance*, CInstance*, int argc, RValue* a) {
           ThePen().drawn.push_back({"ext", ArgReal(argc, a, 0), ArgReal(argc, a, 1), ArgReal(argc, a, 3),
                                     ArgReal(argc, a, 4), ThePen().colour, ThePen().font, TextOf(a[2])});
         }},
        {"device_mouse_x_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, ThePen().mouseX); }},
        {"device_mouse_y_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, ThePen().mouseY); }},
    };
    drawStandIns_.Install(table);
    SetGlobalValue("VW", RValue(960.0));
    SetGlobalValue("VH", RValue(720.0));
    Set("k_fire", RValue(false));
  }
  void TearDown() override {
    drawStandIns_.Restore();
    AgreementsTest::TearDown();
  }
  // One frame of the window, as the computer screen calls it (black, font 3).
  std::vector<Drawn> Frame(double mouseX, double mouseY, bool fire = false) {
    ThePen().drawn.clear();
    ThePen().colour = 0;
    ThePen().font = 3;
    ThePen().mouseX = mouseX;
    ThePen().mouseY = mouseY;
    Set("k_fire", RValue(fire));
    Global("DrawNewAgreementWindow", {}, director_);
    return ThePen().drawn;
  }
  static std::vector<Drawn> Of(const std::vector<Drawn>& all, const std::string& what) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
      if (d.what == what) out.push_back(d);
    return out;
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

  BuiltinStandIns drawStandIns_;
};

constexpr double kGreen = 32768, kRed = 255, kCyan = 16776960, kSilver = 12632256, kWhite = 16777215;

TEST_F(AgreementWindow, NothingOnOfferShowsTheEmptyHeadingAndBlankLinesAndReadsNoClick) {
  const std::vector<Drawn> d = Frame(480, 578, true);
  EXPECT_TRUE(Of(d, "rect").empty());
  EXPECT_TRUE(Of(d, "text").empty());
  const std::vector<Drawn> ext = Of(d, "ext");
  ASSERT_EQ(ext.size(), 8u);
  EXPECT_EQ(ext[0].text, "NONE");
  EXPECT_EQ(ext[0].x1, 44);
  EXPECT_EQ(ext[0].y1, 160);
  EXPECT_EQ(ext[0].x2, 22);
  EXPECT_EQ(ext[0].y2, 896);
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(ext[k].text, " ");
    EXPECT_EQ(ext[k].y1, 232 + 32 * (k - 1));
    EXPECT_EQ(ext[k].colour, 0);
    EXPECT_EQ(ext[k].font, 3);
  }
  EXPECT_TRUE(World().played.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AgreementWindow, AMandatoryOfferShowsOneCentredButtonAnOptionalOneTwoAndTheNoteUnderTheAccept) {
  Offer(false);
  std::vector<Drawn> d = Frame(0, 0);
  std::vector<Drawn> rects = Of(d, "rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ((std::vector<double>{rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2, rects[0].colour}),
            (std::vector<double>{416, 556, 544, 600, kGreen}));
  std::vector<Drawn> texts = Of(d, "text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ((std::vector<double>{texts[0].x1, texts[0].y1, texts[0].colour, texts[0].font}),
            (std::vector<double>{480, 578, kWhite, 3}));
  EXPECT_EQ(texts[0].text, "agreement_accept");
  EXPECT_EQ((std::vector<double>{texts[1].x1, texts[1].y1, texts[1].colour, texts[1].font}),
            (std::vector<double>{480, 640, 0, 5}));
  EXPECT_EQ(texts[1].text, "agreement_clause");
  std::vector<Drawn> ext = Of(d, "ext");
  EXPECT_EQ(ext[0].text, "MANDATORY");
  EXPECT_EQ(ext[0].font, 3);
  EXPECT_EQ(ext[1].text, "clause A");
  EXPECT_EQ(ext[2].text, "clause B");

  Offer(true);
  d = Frame(0, 0);
  rects = Of(d, "rect");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ((std::vector<double>{rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2, rects[0].colour}),
            (std::vector<double>{224, 556, 352, 600, kGreen}));
  EXPECT_EQ((std::vector<double>{rects[1].x1, rects[1].y1, rects[1].x2, rects[1].y2, rects[1].colour}),
            (std::vector<double>{608, 556, 736, 600, kRed}));
  texts = Of(d, "text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].x1, 288);
  EXPECT_EQ(texts[1].x1, 672);
  EXPECT_EQ(texts[1].text, "agreement_refuse");
  EXPECT_EQ(texts[2].x1, 288);
  EXPECT_EQ(texts[2].y1, 640);
  EXPECT_EQ(Of(d, "ext")[0].text, "OPTIONAL");
}

TEST_F(AgreementWindow, HoverTurnsAButtonCyanEdgesIncludedAndAPressOutsideChangesNothing) {
  Offer(true);
  const struct {
    double x, y, accept, refuse;
  } cases[] = {
      {224, 556, kCyan, kRed},  // the accept button's corner
      {352, 600, kCyan, kRed},
      {736, 578, kGreen, kCyan},
      {480, 578, kGreen, kRed},
      {353, 578, kGreen, kRed},
  };
  for (const auto& c : cases) {
    const std::vector<Drawn> rects = Of(Frame(c.x, c.y), "rect");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].colour, c.accept) << c.x << "," << c.y;
    EXPECT_EQ(rects[1].colour, c.refuse) << c.x << "," << c.y;
  }
  Frame(480, 578, true);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
  EXPECT_TRUE(World().played.empty());
}

TEST_F(AgreementWindow, AClickSignsWithTheButtonSilverAndTheOffersHeadingThenTheNextFrameIsEmpty) {
  Offer(true, "1bis");
  std::vector<Drawn> d = Frame(300, 578, true);
  EXPECT_EQ(Of(d, "rect")[0].colour, kSilver);
  std::vector<Drawn> ext = Of(d, "ext");
  EXPECT_EQ(ext[0].text, "OPTIONAL");
  EXPECT_EQ(ext[1].text, " ");
  EXPECT_TRUE(tql::Truthy(GlobalOf("agr_weak_white")));
  ASSERT_EQ(World().played.size(), 1u);
  EXPECT_EQ(World().played[0].sound, 38);
  d = Frame(300, 578, true);
  EXPECT_TRUE(Of(d, "rect").empty());
  EXPECT_EQ(Of(d, "ext")[0].text, "NONE");
  EXPECT_EQ(World().played.size(), 1u);

  Offer(true, "2");
  d = Frame(700, 578, true);
  EXPECT_EQ(Of(d, "rect")[1].colour, kSilver);
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_norun_green")));
  ASSERT_EQ(World().played.size(), 2u);
  EXPECT_EQ(World().played[1].sound, 9);
  // A mandatory offer has no refuse button to click.
  Offer(false, "2bis");
  Frame(700, 578, true);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
}

TEST_F(AgreementWindow, HoldingFireWhileMovingOntoAButtonSignsNothing) {
  Offer(false, "1");
  // The fire control counts only in the step of its press: the step after it is false again.
  Frame(0, 0, true);
  Frame(480, 578, false);
  EXPECT_EQ(DirectorTexts("text_newagreement_voices")[0], "clause A");
  EXPECT_FALSE(tql::Truthy(GlobalOf("agr_lobby")));
}

}  // namespace
