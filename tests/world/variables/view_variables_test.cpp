// The builtin background and view variables over the test room's display.
#include "core/code/builtin_variables.h"
#include "core/objects/array.h"
#include "event_env.h"
#include "tests/support/test_backgrounds.h"
#include "world/rooms/room_draw.h"
#include "world/variables/room_display.h"

namespace {

class ViewVariables : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    Variable_BuiltIn_Init();
    stamp_ = Room_ViewStateStamp();
    // Background 4 is 64 x 32.
    backgrounds_ = TestBackgrounds({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {64, 32}});
  }
  void TearDown() override {
    Background_Clear();
    Variable_BuiltIn_Free();
    EventTest::TearDown();
  }
  double Get(const char* name, int32_t index = kNoArrayIndex) {
    RValue out;
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), index, &out)) << name;
    return out.real;
  }
  void Set(const char* name, double value, int32_t index = kNoArrayIndex) {
    const BuiltinVariableEntry* e = Variable_BuiltIn_Entry(Variable_BuiltIn_Find(name));
    ASSERT_TRUE(e && e->setter) << name;
    RValue v(value);
    EXPECT_TRUE(e->setter(nullptr, index, &v));
  }

  std::vector<uint8_t> backgrounds_;
  // How often the view state was marked since the test began.
  uint64_t Invalidations() const { return Room_ViewStateStamp() - stamp_; }
  uint64_t stamp_ = 0;
};

TEST_F(ViewVariables, RegisteredInOrderAfterRoomPersistent) {
  int32_t at = Variable_BuiltIn_Find("room_persistent");
  ASSERT_GE(at, 0);
  EXPECT_STREQ(Variable_BuiltIn_GetName(at + 1), "background_color");
  EXPECT_STREQ(Variable_BuiltIn_GetName(at + 38), "view_camera");
  EXPECT_EQ(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("view_current"))->setter, nullptr);
}

TEST_F(ViewVariables, IndicesOutsideTheRecordsReachRecordZero) {
  Set("view_xport", 12.6, -1);
  EXPECT_EQ(room_->display.views[0].xport, 13);
  room_->display.views[0].xport = 40;
  EXPECT_EQ(Get("view_xport", 9), 40);
  EXPECT_EQ(Get("view_xport"), 40);
  Set("background_x", 2.5, 7);
  EXPECT_EQ(room_->display.backgrounds[7].x, 2.5f);
  EXPECT_EQ(Get("view_current"), 0);  // no view is being drawn
}

TEST_F(ViewVariables, ColoursFlagsAndSizes) {
  Set("background_color", 4294967295.0);
  EXPECT_EQ(Get("background_colour"), 2147483648.0);
  Set("background_colour", 16711680);
  EXPECT_EQ(Get("background_color"), 16711680);
  Set("background_visible", 0.5, 2);
  EXPECT_FALSE(room_->display.backgrounds[2].visible);
  Set("background_visible", 1.5, 2);
  EXPECT_EQ(Get("background_visible", 2), 1);
  room_->display.backgrounds[1].index = 4;
  EXPECT_EQ(Get("background_width", 1), 64);
  EXPECT_EQ(Get("background_height", 1), 32);
  EXPECT_EQ(Get("background_width", 2), 0);  // index -1 names no background
  Set("background_blend", -5.0, 0);
  EXPECT_EQ(Get("background_blend", 0), -5);
}

TEST_F(ViewVariables, OnlyViewGeometrySettersMarkTheViewState) {
  Set("view_wview", 320, 1);
  EXPECT_EQ(Invalidations(), 1);
  Set("view_hborder", 8, 1);
  Set("view_camera", 2, 1);
  EXPECT_EQ(Invalidations(), 1);
  Set("view_angle", 45, 1);
  EXPECT_EQ(Invalidations(), 2);
  EXPECT_EQ(room_->display.views[1].hborder, 8);
  EXPECT_EQ(Get("view_camera", 1), 2);
}

TEST_F(ViewVariables, WithoutARoom) {
  room_->SetRunning(false);
  EXPECT_EQ(Get("view_camera"), 0);
  EXPECT_EQ(Get("view_surface_id"), -1);
  EXPECT_EQ(Get("view_current"), -1);
  EXPECT_EQ(Get("background_alpha", 3), -1);
  EXPECT_EQ(Get("background_color"), -1);
  EXPECT_EQ(Get("background_width"), 0);
  Set("view_xview", 10);
  Set("background_x", 10);
  EXPECT_EQ(room_->display.views[0].xview, 0);
  EXPECT_EQ(room_->display.backgrounds[0].x, 0);
  EXPECT_EQ(Invalidations(), 1);  // the refreshing setter still marks
}

}  // namespace
