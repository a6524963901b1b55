// The script file TextStuff: the typewriter's steps, codes and wrapping,
// the marked-up text's colours and placing, and the projection to the
// 320 x 240 screen. Where the drawing's places are the question, draw_text
// is recorded; where the colours are, a font of solid cells draws on
// llvmpipe into a surface that is read back.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "draw/graphics/surface.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "game/startup/text_scripts.h"
#include "game_env.h"
#include "gfx/pipeline/draw_state.h"
#include "screen_env.h"
#include "world/rooms/surface_targets.h"

namespace {

struct Drawn {
  double x, y;
  std::string text;
};
std::vector<Drawn>& Recorded() {
  static std::vector<Drawn> drawn;
  return drawn;
}
RValue Builtin(const char* name, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
               pointers.data());
  return result;
}
void RecordDrawText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  Recorded().push_back({tql::Real(args[0]), tql::Real(args[1]), args[2].Text() ? args[2].Text() : ""});
}

class TextStuffTest : public GameTest {
 protected:
  void SetUp() override {
    // The text builtins before the code's names are resolved.
    GameCode_RegisterBuiltins();
    Text_RegisterBuiltins();
    if (Code_Function_FindBuiltin("font_get_size") < 0) Font_RegisterResourceBuiltins();
    GameTest::SetUp();
    RunGlobalScripts();
    caller_ = NewStruct();
    ObjectContainer_Add(caller_);
    Reset();
  }
  void TearDown() override {
    standIns_.Restore();
    Recorded().clear();
    GameTest::TearDown();
  }

  // timer, cutoff and modifier back to what the director starts them with.
  void Reset() {
    for (const char* v : {"timer", "cutoff", "modifier"}) Set(v, RValue(0.0));
  }
  // The caller's variables by the ids the code resolved their names to.
  RValue& Slot(const char* name) {
    return *Variable_GetOwnSlot(caller_, Code_Variable_FindAllocByKind(name, 0));
  }
  void Set(const char* name, const RValue& value) { RValue_Assign(&Slot(name), &value); }
  double Get(const char* name) { return tql::Real(Slot(name)); }

  void Record() { standIns_.Install({{"draw_text", RecordDrawText}}); }
  // DrawText called as compiled code calls it from an event: self is the
  // instance that owns the three variables.
  RValue DrawText(std::vector<RValue> values) {
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    tql_Script_DrawText(AsInstance(caller_), AsInstance(caller_), result, static_cast<int>(pointers.size()),
                        pointers.data());
    return result;
  }
  // One frame of DrawText at (100, 50), advance 10, line height 20.
  std::vector<Drawn> Frame(const char* text, double speed = 0) {
    Recorded().clear();
    DrawText(
        {RValue(100.0), RValue(50.0), RValue(text), RValue(speed), RValue(0.0), RValue(10.0), RValue(20.0)});
    return Recorded();
  }
  static std::string Texts(const std::vector<Drawn>& drawn) {
    std::string s;
    for (const Drawn& d : drawn) s += d.text;
    return s;
  }

  KKObjectBase* caller_ = nullptr;
  BuiltinStandIns standIns_;
};

TEST_F(TextStuffTest, TheTypewriterRevealsOneCharacterEverySpeedPlusOneCalls) {
  Record();
  // Default speed 1: nothing, then the first character, then a wait.
  // (The advance is given: font 6, whose size it would default to, is the game's.)
  EXPECT_TRUE(
      DrawText({RValue(0.0), RValue(0.0), RValue("abc"), RValue_Undefined, RValue_Undefined, RValue(10.0)})
          .IsUndefined());
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(Get("timer"), 1);
  EXPECT_EQ(Get("cutoff"), 0);
  DrawText({RValue(0.0), RValue(0.0), RValue("abc"), RValue_Undefined, RValue_Undefined, RValue(10.0)});
  EXPECT_EQ(Get("timer"), 0);
  EXPECT_EQ(Get("cutoff"), 1);
  EXPECT_EQ(Texts(Recorded()), "a");

  // Speed 0: one a call; once the text is out, nothing moves.
  Reset();
  const std::vector<std::string> shown = {"a", "ab", "abc", "abc", "abc"};
  for (const std::string& want : shown) EXPECT_EQ(Texts(Frame("abc")), want);
  EXPECT_EQ(Get("cutoff"), 3);
  EXPECT_EQ(Get("timer"), 0);

  // Speed 2: a character every third call.
  Reset();
  std::vector<double> cutoffs;
  for (int i = 0; i < 6; ++i) {
    Frame("abc", 2);
    cutoffs.push_back(Get("cutoff"));
  }
  EXPECT_EQ(cutoffs, (std::vector<double>{0, 0, 1, 1, 1, 2}));
}

TEST_F(TextStuffTest, CharactersTakeFixedColumnsCentredAndBottomAligned) {
  Record();
  Set("cutoff", RValue(3.0));
  const std::vector<Drawn> drawn = Frame("a b");
  ASSERT_EQ(drawn.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(drawn[k].x, 100 + 10.0 * static_cast<double>(k));
    EXPECT_EQ(drawn[k].y, 50);
  }
  EXPECT_EQ(drawn[1].text, " ");  // spaces are drawn and take a column
  EXPECT_EQ(GR_Text_GetHAlign(), 1);
  EXPECT_EQ(GR_Text_GetVAlign(), 2);

  // Left out or undefined: advance font_get_size(font 6), line height 32.
  static std::vector<RValue> fonts;
  fonts.clear();
  standIns_.Install({{"font_get_size", [](RValue& result, CInstance*, CInstance*, int, RValue* args) {
                        fonts.push_back(args[0]);
                        RValue_AssignReal(&result, 7);
                      }}});
  Reset();
  Set("cutoff", RValue(200.0));
  std::string word(130, 'x');
  Recorded().clear();
  DrawText({RValue(0.0), RValue(0.0), RValue(("ab " + word).c_str()), RValue_Undefined, RValue_Undefined,
            RValue_Undefined, RValue_Undefined});
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].Kind(), VALUE_REF);
  EXPECT_EQ(RValue_AsInt32(&fonts[0]), 6);
  EXPECT_EQ(Recorded()[1].x, 7);
  EXPECT_EQ(Recorded()[3].y, 32);  // the long word's first character on the next line
  EXPECT_EQ(Recorded()[3].x, 0);
}

TEST_F(TextStuffTest, CodesShakeHideAndOnlyTheFirstOfTwoIsRead) {
  Record();
  Set("cutoff", RValue(100.0));
  // "*1" shakes by less than a pixel each way, anew each frame; "*0" stills.
  const char* text = "*1ab*0c";
  const std::vector<Drawn> first = Frame(text), second = Frame(text);
  ASSERT_EQ(Texts(first), "abc");
  bool moved = false;
  for (size_t k = 0; k < 2; ++k) {
    const double column = static_cast<double>(k);
    EXPECT_GE(first[k].x - (100 + 10 * column), -1);
    EXPECT_LT(first[k].x - (100 + 10 * column), 1);
    EXPECT_GE(first[k].y - 50, -1);
    EXPECT_LT(first[k].y - 50, 1);
    moved = moved || first[k].x != second[k].x || first[k].y != second[k].y;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(first[2].x, 120);  // the codes take no column
  EXPECT_EQ(first[2].y, 50);
  EXPECT_EQ(Get("modifier"), 0);

  // "*2" hides until the next code; a code right after a code is text.
  EXPECT_EQ(Texts(Frame("a*2bc*0d")), "ad");
  EXPECT_EQ(Texts(Frame("*0*1e")), "*1e");
  // The modifier carries over into the next call.
  Set("modifier", RValue(5.0));
  EXPECT_EQ(Texts(Frame("fg")), "");

  // The character after a code comes in the code's pass: cutoff at the "*".
  Reset();
  Set("cutoff", RValue(1.0));
  Set("timer", RValue(-100.0));
  EXPECT_EQ(Texts(Frame("*0hi")), "h");
}

TEST_F(TextStuffTest, ACodeBeforeANonDigitIsTheConversionError) {
  Record();
  Set("cutoff", RValue(10.0));
  EXPECT_EQ(ErrorOf([&] { Frame("*a"); }), "unable to convert string \"a\" to number");
}

TEST_F(TextStuffTest, LinesWrapBetweenWordsAt128Columns) {
  Record();
  Set("cutoff", RValue(1000.0));
  // Forty four-letter words: 25 words and their spaces on the first line.
  std::string words;
  for (int k = 0; k < 40; ++k) words += k ? " word" : "word";
  ASSERT_EQ(words.size(), 199u);
  const std::vector<Drawn> drawn = Frame(words.c_str());
  ASSERT_EQ(drawn.size(), 199u);
  for (size_t k = 0; k < drawn.size(); ++k) {
    const double line = k < 125 ? 0 : 1;
    const double column = k < 125 ? static_cast<double>(k) : static_cast<double>(k - 125);
    EXPECT_EQ(drawn[k].y, 50 + 20 * line) << k;
    EXPECT_EQ(drawn[k].x, 100 + 10 * column) << k;
  }
  // One word of 200: the rest is measured again at every character.
  const std::vector<Drawn> long_ = Frame(std::string(200, 'w').c_str());
  ASSERT_EQ(long_.size(), 200u);
  for (size_t k = 0; k < long_.size(); ++k) {
    const double line = k < 72 ? static_cast<double>(k + 1) : 73;
    EXPECT_EQ(long_[k].y, 50 + 20 * line) << k;
    EXPECT_EQ(long_[k].x, k < 73 ? 100 : 100 + 10 * static_cast<double>(k - 72)) << k;
  }
}

TEST_F(TextStuffTest, DTCentresOnTheWholeTextAndStepsByEachCharacter) {
  Record();
  static std::map<std::string, double> widths;
  widths = {{"[A]B", 40}, {"A", 6}, {"B", 9}, {"A\nB", 9}, {"\n", 0}};
  standIns_.Install(
      {{"string_width", [](RValue& result, CInstance*, CInstance*, int,
                           RValue* args) { RValue_AssignReal(&result, widths[args[0].Text()]); }},
       {"string_height", [](RValue& result, CInstance*, CInstance*, int, RValue* args) {
          RValue_AssignReal(&result, std::string(args[0].Text()).find('\n') != std::string::npos ? 25 : 11);
        }}});
  EXPECT_TRUE(Run(tql_Script_DT, {RValue("[A]B"), RValue(100.0), RValue(60.0)}).IsUndefined());
  ASSERT_EQ(Recorded().size(), 2u);
  // round(100 - 20) and round(60 - 5.5); the brackets take no space.
  EXPECT_EQ(Recorded()[0].text, "A");
  EXPECT_EQ(Recorded()[0].x, 80);
  EXPECT_EQ(Recorded()[0].y, 54);
  EXPECT_EQ(Recorded()[1].text, "B");
  EXPECT_EQ(Recorded()[1].x, 86);
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0xFFFFFFu);  // the last colour stays

  Recorded().clear();
  Run(tql_Script_DT, {RValue("A\nB"), RValue(100.0), RValue(60.0)});
  ASSERT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(Recorded()[2].x, Recorded()[0].x);
  EXPECT_EQ(Recorded()[2].y, Recorded()[0].y + 32);
}

// A font of solid 2 x 2 cells drawn into a surface, for the colours.
class TextOnSurface : public TextStuffTest {
 protected:
  class Reader : public TextureScreen {
   public:
    std::vector<uint32_t> Surface(int id) { return Read(GR_Texture_GetD3D(GR_Surface_GetTexture(id))); }
  };
  void SetUp() override {
    TextStuffTest::SetUp();
    screen_.Open();
    const int cell = GR_Surface_Create(2, 2, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, cell));
    GR_D3D_Clear(gfxtest::Rgba(255, 255, 255), 1.0f, 0, 7);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    const char* map = "AB[]w";
    RValue sprite = Builtin("sprite_create_from_surface",
                            {RValue(cell), RValue(0.0), RValue(0.0), RValue(2.0), RValue(2.0), RValue(false),
                             RValue(false), RValue(0.0), RValue(0.0)});
    for (size_t k = 1; k < std::strlen(map); ++k)
      Builtin("sprite_add_from_surface", {sprite, RValue(cell), RValue(0.0), RValue(0.0), RValue(2.0),
                                          RValue(2.0), RValue(false), RValue(false)});
    font_ = Font_AddSpriteExt(RValue_AsInt32(&sprite), map, false, 0);
    ASSERT_GE(font_, 0);
    GR_Text_SetFont(font_);
    target_ = GR_Surface_Create(kWidth, kHeight, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, target_));
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
  }
  void TearDown() override {
    GR_Text_Shutdown();
    Font_Shutdown();
    screen_.Close();
    TextStuffTest::TearDown();
  }
  std::vector<uint32_t> Pixels() {
    GR_Batch_Flush();
    EXPECT_TRUE(GR_Surface_ResetTarget());
    return screen_.Surface(target_);
  }
  static constexpr int kWidth = 400, kHeight = 240;
  Reader screen_;
  int font_ = -1, target_ = -1;
};

TEST_F(TextOnSurface, DTColoursTheBracketedPartGreen) {
  GR_Text_SetHAlign(0);
  GR_Text_SetVAlign(0);
  Run(tql_Script_DT, {RValue("[A]B"), RValue(20.0), RValue(11.0)});
  const std::vector<uint32_t> p = Pixels();
  auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFFu; };
  // Measured with the brackets: 8 wide and 2 high, so x0 16 and y0 10.
  EXPECT_EQ(at(16, 10), 0x008000u);
  EXPECT_EQ(at(17, 11), 0x008000u);
  EXPECT_EQ(at(18, 10), 0xFFFFFFu);
  EXPECT_EQ(at(19, 11), 0xFFFFFFu);
  EXPECT_EQ(at(15, 10), 0u);
  EXPECT_EQ(at(20, 10), 0u);
  EXPECT_EQ(at(16, 12), 0u);
}

TEST_F(TextOnSurface, AWordTooLongForTheLineStepsDownACharacterAtATime) {
  Set("cutoff", RValue(1000.0));
  DrawText({RValue(1.0), RValue(2.0), RValue(std::string(200, 'w').c_str()), RValue(0.0), RValue(0.0),
            RValue(3.0), RValue(3.0)});
  const std::vector<uint32_t> p = Pixels();
  // Each cell centred on its column and resting on its line: the one at
  // column c of line l covers x 3c..3c+1 and y 3l..3l+1.
  auto lit = [&](int column, int line) {
    return (p[static_cast<size_t>(3 * line) * kWidth + 3 * column] & 0xFF) > 128;
  };
  for (int line = 1; line <= 72; ++line) {
    EXPECT_TRUE(lit(0, line)) << line;
    EXPECT_FALSE(lit(1, line)) << line;
  }
  for (int column = 0; column < 128; ++column) EXPECT_TRUE(lit(column, 73)) << column;
  EXPECT_FALSE(lit(0, 0));
  EXPECT_FALSE(lit(128, 73));
  EXPECT_FALSE(lit(0, 74));
}

TEST_F(TextStuffTest, WorldToScreenTellsTheProjectionsApart) {
  const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<double> perspective(16, 0);
  perspective[0] = 2, perspective[5] = 3, perspective[11] = 1;  // element 15 is 0
  const struct {
    const char* name;
    double x, y, z;
    std::vector<double> view, proj, screen;
  } cases[] = {
      {"orthographic origin", 0, 0, 0, identity, identity, {160, 120}},
      {"orthographic corner", 1, 1, 0, identity, identity, {320, 240}},
      {"orthographic other corner", -1, -1, 0, identity, identity, {0, 0}},
      {"at the camera's depth", 0.5, 0.5, 0, identity, perspective, {-1, -1}},
      {"within the tolerance of it", 0.5, 0.5, 0.000001, identity, perspective, {-1, -1}},
      {"on the view axis", 0, 0, 5, identity, perspective, {160, 120}},
      {"in front", 0.25, 0.1, 2, identity, perspective, {160 * (1 + 0.25), 120 * (1 + 0.15)}},
      {"behind, mirrored", 0.25, 0.1, -2, identity, perspective, {160 * (1 - 0.25), 120 * (1 - 0.15)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RValue got = Run(tql_Script_world_to_screen,
                           {RValue(c.x), RValue(c.y), RValue(c.z), Numbers(c.view), Numbers(c.proj)});
    const std::vector<double> screen = Reals(got);
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_NEAR(screen[0], c.screen[0], 1e-9);
    EXPECT_NEAR(screen[1], c.screen[1], 1e-9);
  }
  // Short arrays and values that are no arrays: the runtime's own errors.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_world_to_screen,
                  {RValue(0.0), RValue(0.0), RValue(0.0), Numbers(identity), Numbers({1, 2})});
            }),
            "index out of bounds request 15 maximum size is 2");
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_world_to_screen,
                  {RValue(0.0), RValue(0.0), RValue(0.0), RValue(3.0), Numbers(identity)});
            }),
            "trying to index variable that is not an array");
}

TEST_F(TextStuffTest, TheFileBindsItsThreeFunctionsToTheGlobalObject) {
  for (const char* name : {"DrawText", "DT", "world_to_screen"}) {
    const RValue* method = GlobalValue(name);
    ASSERT_NE(method, nullptr) << name;
    ASSERT_NE(Value_GetMethod(method), nullptr) << name;
    EXPECT_EQ(Value_GetMethod(method)->boundSelf.obj, Object_GlobalObject()) << name;
  }
}

}  // namespace
