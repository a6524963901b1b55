// The keyboard and mouse event stages, alone and inside the update pass.
#include "world/events/input_events.h"

#include <string>
#include <utility>
#include <vector>

#include "collision_env.h"
#include "core/code/builtin_variables.h"
#include "core/objects/array.h"
#include "event_env.h"
#include "input/io_state.h"
#include "input_env.h"
#include "world/events/event_stages.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::ObjectDef;
using Fired = std::pair<int32_t, int32_t>;  // type, number

constexpr int32_t kA = 65, kB = 66;
constexpr int32_t kSquareMask = 1;

class InputEvents : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    StartInput();
    // An instance's mask is the 16 x 16 square at its position.
    CollisionTest_UsePointMasks();
    CollisionSprite square;
    square.frameCount = 1;
    square.width = square.height = 16;
    square.bboxRight = square.bboxBottom = 15;
    CollisionTest_MakeSprite(kSquareMask, square);
  }
  void TearDown() override {
    IO_Quit();
    EventTest::TearDown();
    CollisionTest_ReleasePointMasks();
  }
  // One object defining the given events.
  void LoadOne(const std::vector<Fired>& events) {
    ObjectDef o = Obj("listener");
    o.mask = kSquareMask;
    int32_t code = 1;
    for (auto [type, number] : events) AddEvent(o, type, number, code++);
    Load({o});
  }
  static std::vector<Fired> Order() {
    std::vector<Fired> order;
    for (const EventRun& r : Log()) order.push_back({r.type, r.number});
    return order;
  }
  static void MouseAt(int32_t x, int32_t y) { IO_OnMouseMove(x, y); }
};

TEST_F(InputEvents, KeyboardEventsInCodeOrderThenNoKeyOrAnyKey) {
  LoadOne({{EV_KEYBOARD, 0},
           {EV_KEYBOARD, 1},
           {EV_KEYBOARD, kA},
           {EV_KEYBOARD, kB},
           {EV_KEYPRESS, 0},
           {EV_KEYPRESS, 1},
           {EV_KEYPRESS, kA},
           {EV_KEYPRESS, kB},
           {EV_KEYRELEASE, 0},
           {EV_KEYRELEASE, 1},
           {EV_KEYRELEASE, kA},
           {EV_KEYBOARD, 5}});
  room_->Add(0);
  IO_Update(nullptr);
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_KEYBOARD, 0}, {EV_KEYPRESS, 0}, {EV_KEYRELEASE, 0}}));

  Log().clear();
  IO_OnKeyDown(kA, 0, false);
  IO_Update(nullptr);
  IO_OnKeyDown(kB, 0, false);
  IO_OnKeyDown(5, 0, false);  // codes below 8 fire nothing of their own
  IO_Update(nullptr);
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_KEYBOARD, kA},
                                         {EV_KEYBOARD, kB},
                                         {EV_KEYPRESS, kB},
                                         {EV_KEYBOARD, 1},
                                         {EV_KEYPRESS, 1},
                                         {EV_KEYRELEASE, 0}}));

  Log().clear();
  IO_OnKeyUp(kA);
  IO_OnKeyUp(kB);
  IO_Update(nullptr);
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{
                         {EV_KEYRELEASE, kA}, {EV_KEYBOARD, 0}, {EV_KEYPRESS, 0}, {EV_KEYRELEASE, 1}}));

  Log().clear();
  IO_SetKeyMap(kA, 300);  // a key mapped away raises nothing
  IO_OnKeyDown(kA, 0, false);
  IO_Update(nullptr);
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_KEYBOARD, 0}, {EV_KEYPRESS, 0}, {EV_KEYRELEASE, 0}}));

  Log().clear();
  IO_State().forceKeyPress = 1;  // as playback restores it
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_KEYBOARD, 1}, {EV_KEYPRESS, 1}, {EV_KEYRELEASE, 0}}));
}

TEST_F(InputEvents, LeftClickOrderDependsOnTheMajorVersion) {
  LoadOne({{EV_MOUSE, 0},
           {EV_MOUSE, 3},
           {EV_MOUSE, 4},
           {EV_MOUSE, 7},
           {EV_MOUSE, 12},
           {EV_MOUSE, 13},
           {EV_MOUSE, 50},
           {EV_MOUSE, 53},
           {EV_MOUSE, 56}});
  room_->Add(0, 100, 100);
  struct Case {
    int32_t major;
    std::vector<int32_t> pressFrame;
  } cases[] = {
      {2, {4, 12, 53, 0, 50}},
      {1, {0, 50, 4, 12, 53}},
  };
  for (const Case& c : cases) {
    Runner_Globals().majorVersion = c.major;
    MouseAt(104, 104);
    IO_Update(nullptr);
    Log().clear();
    Events_Mouse();
    EXPECT_EQ(Order(), (std::vector<Fired>{{EV_MOUSE, 3}})) << "no button, under the mouse";
    IO_OnMouseDown(1, 104, 104);
    IO_Update(nullptr);
    Log().clear();
    Events_Mouse();
    std::vector<int32_t> numbers;
    for (auto [type, number] : Order()) numbers.push_back(number);
    EXPECT_EQ(numbers, c.pressFrame) << "major version " << c.major;
    IO_OnMouseUp(1, 104, 104);
    MouseAt(300, 300);  // released away from the instance: only the global events
    IO_Update(nullptr);
    Log().clear();
    Events_Mouse();
    EXPECT_EQ(Order(), (std::vector<Fired>{{EV_MOUSE, 13}, {EV_MOUSE, 56}}));
  }
}

TEST_F(InputEvents, InstanceMadeDuringAPassJoinsTheLaterPasses) {
  LoadOne({{EV_MOUSE, 4}, {EV_MOUSE, 0}, {EV_MOUSE, 12}});
  CInstance* first = room_->Add(0, 0, 0);
  static CInstance* made = nullptr;
  made = nullptr;
  On(0, EV_MOUSE, 4, [this](CInstance*) {
    if (!made) made = room_->Add(0, 0, 0);
  });
  IO_OnMouseDown(1, 5, 5);
  MouseAt(5, 5);
  IO_Update(nullptr);
  Events_Mouse();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(IdsOf(EV_MOUSE, 4), std::vector<int32_t>{first->id});
  EXPECT_EQ(IdsOf(EV_MOUSE, 12), (std::vector<int32_t>{first->id, made->id}));
  EXPECT_EQ(IdsOf(EV_MOUSE, 0), (std::vector<int32_t>{first->id, made->id}));
}

TEST_F(InputEvents, EnterAndLeaveFromTheMouseOverState) {
  ObjectDef both = Obj("both");
  AddEvent(both, EV_MOUSE, 10, 1);
  AddEvent(both, EV_MOUSE, 11, 2);
  ObjectDef leaveOnly = Obj("leave_only");
  AddEvent(leaveOnly, EV_MOUSE, 11, 3);
  ObjectDef neither = Obj("neither");
  AddEvent(neither, EV_MOUSE, 0, 4);
  both.mask = leaveOnly.mask = neither.mask = kSquareMask;
  Load({both, leaveOnly, neither});
  CInstance* a = room_->Add(0, 0, 0);
  CInstance* b = room_->Add(1, 0, 0);
  CInstance* c = room_->Add(2, 0, 0);
  struct Step {
    int32_t x;
    std::vector<std::pair<int32_t, int32_t>> fired;  // (instance id, number)
  } steps[] = {
      {5, {{a->id, 10}}},  // made over the mouse: entered in its first stage
      {6, {}},
      {50, {{a->id, 11}, {b->id, 11}}},
      {60, {}},
      {5, {{a->id, 10}}},
  };
  int n = 0;
  for (const Step& s : steps) {
    Log().clear();
    MouseAt(s.x, 5);
    IO_Update(nullptr);
    Events_Mouse();
    std::vector<std::pair<int32_t, int32_t>> fired;
    for (const EventRun& r : Log()) fired.push_back({r.instanceId, r.number});
    EXPECT_EQ(fired, s.fired) << "step " << n++;
  }
  EXPECT_EQ(c->mouseOverState, 2) << "only objects with enter or leave are tracked";
  EXPECT_EQ(a->mouseOverState, 1 | ((2 ^ 1) << 2));
}

// Nothing clears the window-visible flag here: a window the system hides
// still gets its mouse events beside the keyboard's.
TEST_F(InputEvents, WheelAndAHiddenWindow) {
  LoadOne({{EV_MOUSE, 60}, {EV_MOUSE, 61}, {EV_MOUSE, 53}, {EV_KEYPRESS, kA}});
  room_->Add(0);
  IO_OnWheelUp();
  IO_OnWheelDown();
  IO_Update(nullptr);
  Events_Mouse();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_MOUSE, 60}, {EV_MOUSE, 61}}));
  Log().clear();
  IO_OnWheelUp();
  IO_OnMouseDown(1, 0, 0);
  IO_OnKeyDown(kA, 0, false);
  IO_Update(nullptr);
  Events_Mouse();
  Events_Keyboard();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_MOUSE, 53}, {EV_MOUSE, 60}, {EV_KEYPRESS, kA}}));
}

// Input injected through the writers reaches a test object through the
// whole update pass: keyboard stage, then joystick, then mouse.
TEST_F(InputEvents, UpdatePassRunsTheKeyboardThenTheMouseStage) {
  LoadOne({{EV_STEP, EV_STEP_NORMAL},
           {EV_KEYPRESS, kA},
           {EV_KEYBOARD, kA},
           {EV_MOUSE, 4},
           {EV_MOUSE, 10},
           {EV_STEP, EV_STEP_BEGIN}});
  room_->Add(0, 0, 0);
  IO_OnKeyDown(kA, 0, false);
  IO_OnMouseDown(1, 3, 3);
  MouseAt(3, 3);
  IO_Update(nullptr);
  Run_UpdatePass();
  EXPECT_EQ(Order(), (std::vector<Fired>{{EV_STEP, EV_STEP_BEGIN},
                                         {EV_KEYBOARD, kA},
                                         {EV_KEYPRESS, kA},
                                         {EV_MOUSE, 4},
                                         {EV_MOUSE, 10},
                                         {EV_STEP, EV_STEP_NORMAL}}));
  // The builtin variables read the same frame state.
  Variable_BuiltIn_Init();
  for (auto [name, want] : {std::pair<const char*, double>{"keyboard_key", kA},
                            {"mouse_button", 1},
                            {"mouse_x", 3},
                            {"mouse_y", 3}}) {
    RValue out;
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), kNoArrayIndex, &out)) << name;
    EXPECT_EQ(out.real, want) << name;
  }
  Variable_BuiltIn_Free();
}

}  // namespace
