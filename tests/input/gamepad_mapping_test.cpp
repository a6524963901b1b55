// The mapping database: the line grammar with its bad inputs, the list and
// its lookup, the text form, and the evaluation of targets.
#include "input/gamepad_mapping.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamepad_env.h"
#include "io/files/save_area.h"

namespace {

constexpr const char* kConversionBox =
    "03000000300f00000a01000000000000,3 In 1 Conversion Box,a:b2,b:b1,back:b9,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b6,leftstick:b10,lefttrigger:b4,leftx:a0,lefty:a1,rightshoulder:b7,"
    "rightstick:b11,righttrigger:b5,rightx:a3,righty:a2,start:b8,x:b3,y:b0,platform:Windows,";

const uint8_t kBoxGuid[16] = {3, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};

class GamepadMappingTest : public ::testing::Test {
 protected:
  void SetUp() override { GamepadMapping_ClearList(); }
  void TearDown() override { GamepadMapping_ClearList(); }
};

TEST_F(GamepadMappingTest, LinesParseOrAreRefusedWithoutReadingPastTheirEnd) {
  std::string huge = "g,huge,";
  huge.append(100 * 1024, 'x').append(":b1,a:b").append(5000, '9');
  struct Case {
    std::string line;
    bool parses;
    const char* text;  // the text form, or the console line for a refused source
  } cases[] = {
      {"guid,name", false, ""},
      {"guid,name,", true, "guid,name,platform:Windows,"},
      {"g,n,a:b0,broken,b:b1", true, "g,n,platform:Windows,a:b0,"},
      {"g,n,a:b0,,b:b1", true, "g,n,platform:Windows,a:b0,"},
      {"g,n,a:b0,a:b3", true, "g,n,platform:Windows,a:b3,"},
      {"g,n,leftx:a", true, "g,n,platform:Windows,leftx:a0,"},
      {"g,n,dpup:h1", true, "g,n,platform:Windows,dpup:h1.0,"},
      {"g,n,dpup:h0.", true, "g,n,platform:Windows,dpup:h0.0,"},
      {"g,n,righty:a12~,dpup:h12.4,x:b123", true, "g,n,platform:Windows,x:b123,dpup:h12.4,righty:a12,"},
      {"g,n,a:b99999999999999999999", true, "g,n,platform:Windows,a:b2147483647,"},
      {"g,n,a:,misc1:b2,touchpad:b3,platform:LINUX", true, "g,n,platform:linux,"},
      {"g,n,a:z5", true, "Unable to parse gamepad mapping value - z5"},
      {"g,n,b:+", true, "Unable to parse gamepad mapping value - +"},
      {huge, true, nullptr},
  };
  for (const Case& c : cases) {
    ConsoleCapture out(OutputConsole);
    GamepadMapping* m = GamepadMapping_Parse(c.line.c_str());
    ASSERT_EQ(m != nullptr, c.parses) << c.line.substr(0, 40);
    if (!m) continue;
    if (c.text) {
      EXPECT_EQ(out.Text().empty() ? m->ToString() : out.Text(), c.text);
    }
    delete m;
  }
  // The ~ after an axis is recorded wherever the number ends.
  GamepadMapping* m = GamepadMapping_Parse("g,n,righty:a12~,rightx:-a3~");
  EXPECT_EQ(m->entries[25].modifiers, kSourceInverted);
  EXPECT_EQ(m->entries[22].modifiers, kSourceNegative | kSourceInverted);
  delete m;
}

TEST_F(GamepadMappingTest, TextAddsEveryLineNewestFirstAndSkipsComments) {
  ConsoleCapture out(OutputConsole);
  const char text[] = "# header\r\n\r\nAA,first,a:b1\n\nbad line\raa,second,a:b2\r\n#x,y,a:b3";
  EXPECT_EQ(GamepadMapping_AddFromText(text, sizeof text - 1), 2);
  EXPECT_EQ(out.Text(), "Unable to parse mapping string - bad line\n");
  ASSERT_NE(GamepadMapping_Head(), nullptr);
  EXPECT_EQ(GamepadMapping_Head()->nameText, "second");
  EXPECT_TRUE(GamepadMapping_Head()->listOwned);
  // NUL bytes end a line's text but not the text.
  const char withNul[] = "g1,n1,a:b1\0tail\ng2,n2,\n";
  EXPECT_EQ(GamepadMapping_AddFromText(withNul, sizeof withNul - 1), 2);
  EXPECT_EQ(GamepadMapping_Head()->nameText, "n2");
  EXPECT_EQ(GamepadMapping_AddFromText(nullptr, 5), 0);
}

TEST_F(GamepadMappingTest, LookupFindsTheNewestMappingOfThisPlatform) {
  std::string guid = "03000000300F00000A01000000000000";
  std::string lines =
      guid + ",old,a:b1\n" + guid + ",newer,a:b2\n" + guid + ",on linux,a:b3,platform:linux,\n";
  GamepadMapping_AddFromText(lines.c_str(), static_cast<int32_t>(lines.size()));
  GamepadMapping* found = GamepadMapping_Find(kBoxGuid);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->nameText, "newer");
  const uint8_t other[16] = {3};
  EXPECT_EQ(GamepadMapping_Find(other), nullptr);
  char digits[33];
  GamepadMapping_FormatGuid(kBoxGuid, digits);
  EXPECT_STREQ(digits, "03000000300f00000a01000000000000");
}

TEST_F(GamepadMappingTest, TargetsEvaluateFromTheirCandidatesAndRanges) {
  GamepadMapping* m = GamepadMapping_Parse(
      "g,n,+leftx:+a0,-leftx:-a0,lefttrigger:a1,dpup:-a2,dpdown:+a2,a:b0,b:b7,x:h0.3,y:h1.1,rightx:a3,"
      "+righty:h0.2,-righty:h0.8");
  const float buttons[1] = {1.0f};
  const int32_t hats[1] = {9};
  struct Case {
    int32_t target;
    float axes[4];
    float expected;
  } cases[] = {
      {16, {-0.5f}, -0.5f},
      {16, {0.5f}, 0.5f},  // the two halves of one axis
      {6, {0, -1.0f}, 0.0f},
      {6, {0, 0.0f}, 0.5f},
      {6, {0, 1.0f}, 1.0f},  // plain axis on a trigger
      {12, {0, 0, 0.0f}, 0.0f},
      {12, {0, 0, -1.0f}, 1.0f},
      {13, {0, 0, 0.5f}, 0.5f},  // axis halves as buttons
      {0, {}, 1.0f},
      {1, {}, 0.0f},  // button in and out of range
      {2, {}, 1.0f},
      {3, {}, 0.0f},                  // hat mask, hat out of range
      {22, {0, 0, 0, -1.0f}, -1.0f},  // full stick, plain axis
      {25, {}, 0.0f},                 // '+' half decides even at 0
      {8, {}, 0.0f},                  // unmapped
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(getMappedPadValueForMappingInput(m, c.target, c.axes, 4, buttons, 1, hats, 1), c.expected)
        << c.target;
  uint8_t marks[8];
  GamepadMapping_MarkButtonSources(m, marks, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(marks), 8), std::string("\1\0\0\0\0\0\0\1", 8));
  GamepadMapping_MarkAxisSources(m, marks, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(marks), 3), std::string("\1\1\1", 3));
  delete m;
}

class GamepadMappingBuiltins : public GamepadTest {
 protected:
  void SetUp() override {
    GamepadTest::SetUp();
    GamepadMapping_ClearList();
  }
};

TEST_F(GamepadMappingBuiltins, MappingOfAGamepadListsEntriesInTargetOrder) {
  Call("gamepad_test_mapping", {RValue(4.0), RValue(kConversionBox)});
  EXPECT_EQ(Text("gamepad_get_mapping", {RValue(4.0)}),
            "03000000300f00000a01000000000000,3 In 1 Conversion Box,platform:Windows,a:b2,b:b1,x:b3,y:b0,"
            "leftshoulder:b6,rightshoulder:b7,lefttrigger:b4,righttrigger:b5,start:b8,leftstick:b10,"
            "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,"
            "righty:a2,back:b9,");
  Call("gamepad_remove_mapping", {RValue(4.0)});
  EXPECT_EQ(Text("gamepad_get_mapping", {RValue(4.0)}), "no mapping");
}

TEST_F(GamepadMappingBuiltins, HardwareMappingsComeFromStringsAndTheBuiltInText) {
  ConsoleCapture out(OutputConsole);
  Call("gamepad_add_hardware_mapping_from_string", {RValue("only,one")});
  EXPECT_EQ(out.Text(), "Unable to parse mapping string - only,one\n");
  EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}), "");
  Call("gamepad_add_hardware_mapping_from_string", {RValue("abc,Pad,b:b1,")});
  EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}), "abc,Pad,platform:Windows,b:b1,\n");
  EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {RValue("no_such_mappings.txt")}), 0);

  GamepadMapping_ClearList();
  int32_t added = GamepadMapping_AddFromText(kGamepadBuiltinMappings,
                                             static_cast<int32_t>(std::strlen(kGamepadBuiltinMappings)));
  std::string all = Text("gamepad_get_hardware_mappings", {});
  int32_t lines = 0;
  for (char ch : all) lines += ch == '\n';
  EXPECT_EQ(lines, added);
  EXPECT_GT(added, 0);
  EXPECT_EQ(all.find("Unable"), std::string::npos);
}

}  // namespace

namespace {

// The file is read from the save area before the game's own files, and the
// environment variable's line goes on top of it.
TEST_F(GamepadMappingTest, UserMappingsComeFromTheSaveAreaOrTheGameThenTheVariable) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kk_pads_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string top = pattern;
  fs::create_directories(top + "/game");
  fs::create_directories(top + "/save");
  LoadSaveRoots& roots = LoadSave_Roots();
  roots = LoadSaveRoots();
  roots.gameDirectory = roots.workingDirectory = top + "/game/";
  roots.saveArea = top + "/save/";
  std::ofstream(top + "/game/gamecontrollerdb.txt") << "g,from game,a:b1\n";
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  Gamepad_LoadUserMappings();
  ASSERT_NE(GamepadMapping_Head(), nullptr);
  EXPECT_EQ(GamepadMapping_Head()->nameText, "from game");

  GamepadMapping_ClearList();
  std::ofstream(top + "/save/gamecontrollerdb.txt") << "g,from save,a:b1\n";
  setenv("SDL_GAMECONTROLLERCONFIG", "g,from variable,a:b2", 1);
  Gamepad_LoadUserMappings();
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  std::vector<std::string> names;
  for (GamepadMapping* m = GamepadMapping_Head(); m; m = m->next) names.push_back(m->nameText);
  EXPECT_EQ(names, (std::vector<std::string>{"from variable", "from save"}));
  LoadSave_Roots() = LoadSaveRoots();
  fs::remove_all(top);
}

}  // namespace
