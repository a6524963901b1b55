// The director's computer overlay on a running room: the keypad's clicks
// (digits up to nine, O and C until the code is right, X always, nothing
// before the keypad accepts), the answer opening every shutter, and the
// desktop's tab bands, close button and list of agreements made (its lines
// only, inside the window). The
// pointer, the texts drawn and the sounds are stand-ins that keep what
// they were given.
#include "director_env.h"

namespace directortest {
namespace {

struct Line {
  double x, y;
  std::string text;
};

class Computer : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    lines_.clear();
    sounds_.clear();
    opened_ = 0;
    for (const char* name : {"device_mouse_x_to_gui", "device_mouse_y_to_gui", "window_set_cursor",
                             "draw_text", "draw_text_ext", "audio_play_sound", "display_set_gui_size"})
      if (Code_Function_FindBuiltin(name) < 0) ADD_FAILURE() << "missing " << name;
    standIns_.Install({
        {"device_mouse_x_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, px_); }},
        {"device_mouse_y_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, py_); }},
        {"window_set_cursor", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"display_set_gui_size", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_text",
         [](RValue&, CInstance*, CInstance*, int, RValue* a) {
           lines_.push_back({tql::Real(a[0]), tql::Real(a[1]), Text(a[2])});
         }},
        {"draw_text_ext",
         [](RValue&, CInstance*, CInstance*, int, RValue* a) {
           lines_.push_back({tql::Real(a[0]), tql::Real(a[1]), Text(a[2])});
         }},
        {"audio_play_sound",
         [](RValue&, CInstance*, CInstance*, int, RValue* a) { sounds_.push_back(tql::Real(a[0])); }},
    });
    SetLanguage(
        {{"code_openshutter", "SHUTTERS OPEN"}, {"os_agreement", "MADE"}, {"os_newagreement", "NEW"}});
    Director();
    player_ = Player();
    Put(player_, "k_fire", RValue(false));
    // The game's GUI size, so that the desktop's bands have their width.
    SetGlobal("VW", RValue(640));
    SetGlobal("VH", RValue(480));
    cx_ = 320;
    cy_ = 240;
  }
  static std::string Text(const RValue& v) { return v.Kind() == VALUE_STRING ? v.Text() : "?"; }
  static RValue& OpenShutter(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++opened_;
    RValue_AssignUndefined(&result);
    return result;
  }

  // One frame of the overlay with a click at (x, y), or none.
  void Frame(double x, double y, bool click = true) {
    px_ = x;
    py_ = y;
    lines_.clear();
    Put(player_, "k_fire", RValue(click));
    Method("DrawComputer");
    Put(player_, "k_fire", RValue(false));
  }
  // A click in the middle of the keypad button with the label.
  void Press(char label) {
    static const std::string labels = "123456789OCX";
    const size_t n = labels.find(label);
    const double dx[] = {-100, -24, 52}, dy[] = {-100, -24, 52, 128};
    Frame(cx_ + dx[n % 3] + 24, cy_ + dy[n / 3] + 24);
  }
  void Type(const std::string& keys) {
    for (char k : keys) Press(k);
  }
  std::string Code() { return Text(Var(director_, "code_str")); }
  void OpenKeypad(bool accepting) {
    Put(director_, "isComputer", RValue(true));
    Put(director_, "isCode", RValue(true));
    Put(director_, "canCode", RValue(accepting));
  }

  CInstance* player_ = nullptr;
  double cx_ = 0, cy_ = 0;
  static inline double px_ = 0, py_ = 0;
  static inline std::vector<Line> lines_;
  static inline std::vector<double> sounds_;
  static inline int opened_ = 0;
};

TEST_F(Computer, TheKeypadTakesNineDigitsSendsOnOClearsOnCAndWaitsUntilItAccepts) {
  OpenKeypad(false);
  Type("1X");  // the first half second: nothing answers
  EXPECT_EQ(Code(), "");
  EXPECT_TRUE(tql::Truthy(Var(director_, "isComputer")));

  Put(director_, "canCode", RValue(true));
  Type("123");
  EXPECT_EQ(Code(), "123");
  Frame(cx_ - 76, cy_ - 76, false);  // no click: nothing typed
  EXPECT_EQ(Code(), "123");
  Press('O');
  EXPECT_EQ(sounds_, (std::vector<double>{9}));
  EXPECT_EQ(Code(), "");

  Type("1234567891");
  EXPECT_EQ(Code(), "123456789");
  // The display is drawn centred at height 148.
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().y, 148);
  EXPECT_EQ(lines_.back().text, "123456789");
  Press('C');
  EXPECT_EQ(Code(), "");

  Press('X');
  EXPECT_FALSE(tql::Truthy(Var(director_, "isComputer")));
  EXPECT_FALSE(tql::Truthy(Var(director_, "canCode")));
}

TEST_F(Computer, TheAnswerCanBeTypedAndOpensEveryShutterOnce) {
  std::vector<CInstance*> shutters = {Place(game_assets::kObjWindowShutter),
                                      Place(game_assets::kObjWindowShutter)};
  for (CInstance* s : shutters) {
    RValue method;
    Method_Create(&method, OpenShutter, AsObject(s));
    Put(s, "OpenShutter", method);
  }
  OpenKeypad(true);
  Type("752961384");
  Press('O');
  EXPECT_EQ(sounds_, (std::vector<double>{13}));
  EXPECT_EQ(Code(), "SHUTTERS OPEN");
  EXPECT_TRUE(tql::Truthy(Var(director_, "code_solved")));
  EXPECT_EQ(opened_, 2);
  // Then O and C are inert and the digits no longer fit.
  Type("OC1");
  EXPECT_EQ(Code(), "SHUTTERS OPEN");
  EXPECT_EQ(opened_, 2);
  EXPECT_EQ(sounds_.size(), 1u);
}

TEST_F(Computer, TheDesktopsBandsStartAt112AndTabOneListsItsLinesInsideTheWindow) {
  Put(director_, "isComputer", RValue(true));
  Put(director_, "isCode", RValue(false));
  Put(director_, "os_window", 0);
  struct Case {
    double x, y, want;
  };
  // Above the bands on the front tab; tab 1 from the shared edge; tab 0.
  const Case cases[] = {{40, 100, 0}, {cx_, 112, 1}, {cx_ - 1, 144, 0}, {cx_ + 1, 111, 0}};
  for (const Case& c : cases) {
    Frame(c.x, c.y);
    EXPECT_EQ(Num(director_, "os_window"), c.want) << c.x << "," << c.y;
  }

  // The list as the signing leaves it: its lines, then the number 0 up to
  // 24 entries. Only the lines are drawn, one every 32 units from y 232;
  // the last entry never.
  SetGlobal("VH", RValue(720));
  auto listed = [&](int texts) {
    RValue lines = tql::NewZeros(24);
    for (int k = 0; k < texts; ++k) tql::SetElement(lines, k, RValue(("line " + std::to_string(k)).c_str()));
    Put(director_, "text_agreement_voices", lines);
    Frame(0, 0, false);
    std::vector<Line> list;
    for (const Line& l : lines_)
      if (l.x == 44) list.push_back(l);
    return list;
  };
  Put(director_, "text_agreement", RValue("Signed"));
  Put(director_, "os_window", 1);
  std::vector<Line> list = listed(9);
  ASSERT_EQ(list.size(), 10u);  // the heading and nine lines, no 0
  EXPECT_EQ(list[0].text, "Signed");
  EXPECT_EQ(list[0].y, 160);
  EXPECT_EQ(list[1].y, 232);
  EXPECT_EQ(list.back().text, "line 8");
  EXPECT_EQ(list.back().y, 232 + 32 * 8);
  // Lines that would pass the window's foot (y 688) are not drawn: of 24,
  // the fourteen that fit.
  list = listed(24);
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.back().text, "line 13");
  EXPECT_LE(list.back().y + 22, 720 - 32);

  Frame(cx_, 70);  // the close button
  EXPECT_FALSE(tql::Truthy(Var(director_, "isComputer")));
}

}  // namespace
}  // namespace directortest
