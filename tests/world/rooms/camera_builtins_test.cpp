// The camera and view builtins.
#include "core/objects/array.h"
#include "room_env.h"

namespace {

RValue Id(int32_t id) {
  return RValue(static_cast<double>(id));
}

int32_t Created(std::initializer_list<RValue> args) {
  return static_cast<int32_t>(CallBuiltin("camera_create_view", args).real);
}

RValue Matrix16(std::initializer_list<double> values, int32_t length = 16) {
  RValue array;
  RValueArray* r = RValue_NewArray(&array, length);
  int k = 0;
  for (double v : values) RValue_AssignReal(&r->items[k++], v);
  return array;
}

TEST_F(RoomTest, ArgumentCountErrors) {
  struct Case {
    const char* builtin;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"camera_create", {Id(1)}, "camera_create() - doesn't take any arguments"},
      {"camera_create_view",
       {Id(0), Id(0), Id(640)},
       "camera_create_view() - must have at least 4 arguments"},
      {"camera_destroy", {}, "camera_destroy() - wrong number of arguments"},
      {"camera_set_view_pos", {Id(0), Id(1)}, "camera_set_view_pos() - wrong number of arguments"},
      {"camera_get_view_mat", {Id(0), Id(1)}, "camera_get_view_mat() - wrong number of arguments"},
      {"camera_get_view_border_y", {}, "camera_get_view_border_y() - wrong number of arguments"},
      {"camera_set_end_script", {Id(0)}, "camera_set_end_script() - wrong number of arguments"},
  };
  for (const Case& c : cases) {
    std::string message = ErrorOf([&] {
      std::vector<RValue> args = c.args;
      std::vector<RValue*> pointers;
      for (RValue& v : args) pointers.push_back(&v);
      RValue result;
      Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()),
                   Code_Function_FindBuiltin(c.builtin), pointers.data());
    });
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(RoomTest, CreateViewPresetsAndBuildsAnOrthographicCamera) {
  int32_t id = Created({Id(0), Id(0), Id(640), Id(480)});
  CCamera* c = Camera_Manager().GetCamera(id);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(CallBuiltin("camera_get_view_speed_x", {Id(id)}).real, -1.0);
  EXPECT_EQ(CallBuiltin("camera_get_view_border_y", {Id(id)}).real, 0.0);
  EXPECT_EQ(CallBuiltin("camera_get_view_angle", {Id(id)}).real, 0.0);
  EXPECT_EQ(CallBuiltin("camera_get_view_target", {Id(id)}).real, -1.0);
  EXPECT_EQ(c->projection.m[0][0], 2.0f / 640);
  EXPECT_FALSE(c->IsViewDirty());

  int32_t full =
      Created({Id(1), Id(2), Id(30), Id(40), Id(15), Id(100007), Id(3), Id(4), Id(5), Id(6), Id(99)});
  const double expected[] = {1, 2, 30, 40, 3, 4, 5, 6, 15};
  const char* getters[] = {"camera_get_view_x",        "camera_get_view_y",        "camera_get_view_width",
                           "camera_get_view_height",   "camera_get_view_speed_x",  "camera_get_view_speed_y",
                           "camera_get_view_border_x", "camera_get_view_border_y", "camera_get_view_angle"};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(CallBuiltin(getters[k], {Id(full)}).real, expected[k]) << getters[k];
}

TEST_F(RoomTest, MatricesThroughArrays) {
  int32_t id = Created({Id(0), Id(0), Id(640), Id(480)});
  RValue identity = Matrix16({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  CallBuiltin("camera_set_proj_mat", {Id(id), identity});
  RValue back = CallBuiltin("camera_get_proj_mat", {Id(id)});
  ASSERT_EQ(back.Kind(), VALUE_ARRAY);
  ASSERT_EQ(back.array->length, 16);
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(back.array->items[k].real, k == 5 ? -1.0 : (k % 5 == 0 ? 1.0 : 0.0)) << k;

  // A moved rectangle rebuilds the view before it is read; speed and border
  // do not mark it.
  CallBuiltin("camera_set_view_speed", {Id(id), Id(2), Id(2)});
  CallBuiltin("camera_set_view_border", {Id(id), Id(9), Id(9)});
  EXPECT_FALSE(Camera_Manager().GetCamera(id)->IsViewDirty());
  CallBuiltin("camera_set_view_pos", {Id(id), Id(100), Id(50)});
  EXPECT_TRUE(Camera_Manager().GetCamera(id)->IsViewDirty());
  RValue view = CallBuiltin("camera_get_view_mat", {Id(id)});
  EXPECT_EQ(view.array->items[12].real, -420.0);
  EXPECT_EQ(view.array->items[13].real, -290.0);

  RValue shortArray = Matrix16({1, 2}, 15);
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_set_view_mat", {Id(id), shortArray});
            }),
            "camera_set_view_mat() - must be 16 entries in array");
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_set_view_mat", {Id(id), Id(3)});
            }),
            "camera_set_view_mat() - array invalid (has it been created properly?)");
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_set_proj_mat", {Id(id), Id(3)});
            }),
            "camera_set_proj_mat() - array invalid (has it been created properly?)");
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("camera_set_view_mat", {Id(999), Id(3)}); }), "");
  for (RValue* v : {&identity, &back, &view, &shortArray}) RValue_Release(v);
}

TEST_F(RoomTest, TargetReadsBackAsAnInstanceReference) {
  int32_t id = Created({Id(0), Id(0), Id(64), Id(48)});
  CallBuiltin("camera_set_view_target", {Id(id), Id(3)});
  RValue target = CallBuiltin("camera_get_view_target", {Id(id)});
  EXPECT_EQ(target.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint64_t>(target.i64), (uint64_t{REF_INSTANCE} << 32) | 3u);
}

TEST_F(RoomTest, DefaultAndActiveCameras) {
  int32_t a = Created({Id(0), Id(0), Id(64), Id(48)});
  int32_t b = Created({Id(0), Id(0), Id(64), Id(48)});
  Camera_DefaultId() = a;
  EXPECT_EQ(CallBuiltin("camera_get_default", {}).real, a);
  RValue unchanged = CallBuiltin("camera_set_default", {Id(555)});
  EXPECT_EQ(unchanged.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Camera_DefaultId(), a);
  CallBuiltin("camera_set_default", {Id(b)});
  EXPECT_EQ(Camera_DefaultId(), b);
  CallBuiltin("camera_destroy", {Id(b)});
  EXPECT_EQ(CallBuiltin("camera_get_default", {}).real, -1.0);

  Camera_Manager().SetActiveCamera(a);
  EXPECT_EQ(CallBuiltin("camera_get_active", {}).real, a);
  CallBuiltin("camera_destroy", {Id(a)});
  EXPECT_EQ(CallBuiltin("camera_get_active", {}).real, -1.0);
}

TEST_F(RoomTest, CopyTransformsChecksBothCameras) {
  int32_t a = Created({Id(10), Id(20), Id(64), Id(48), Id(0), Id(5)});
  int32_t b = Created({Id(0), Id(0), Id(32), Id(32)});
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_copy_transforms", {Id(999), Id(a)});
            }),
            "camera_copy_transforms() - camera to copy to doesn't exist");
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_copy_transforms", {Id(b), Id(999)});
            }),
            "camera_copy_transforms() - camera to copy from doesn't exist");
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_copy_transforms", {Id(a), Id(a)});
            }),
            "camera_copy_transforms() - source and destination cameras are the same");
  CallBuiltin("camera_copy_transforms", {Id(b), Id(a)});
  CCamera* to = Camera_Manager().GetCamera(b);
  EXPECT_EQ(to->GetViewX(), 10.0f);
  EXPECT_EQ(to->view.m[3][0], Camera_Manager().GetCamera(a)->view.m[3][0]);
  EXPECT_EQ(to->target, -1);  // not copied
}

TEST_F(RoomTest, MissingCameraIsSilent) {
  for (const char* getter : {"camera_get_view_x", "camera_get_view_mat", "camera_get_update_script",
                             "camera_get_view_target", "camera_apply", "camera_destroy"}) {
    RValue result;
    EXPECT_EQ(ErrorOf([&] { result = CallBuiltin(getter, {Id(4242)}); }), "") << getter;
    EXPECT_EQ(result.real, -1.0) << getter;
  }
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("camera_set_update_script", {Id(4242), Id(1)}); }), "");
}

TEST_F(RoomTest, ScriptsAreCheckedAndReadBack) {
  int32_t id = Created({Id(0), Id(0), Id(64), Id(48)});
  CallBuiltin("camera_set_begin_script", {Id(id), Id(12)});
  EXPECT_EQ(CallBuiltin("camera_get_begin_script", {Id(id)}).real, 12.0);
  RValue text;
  RValue_SetString(&text, "scr_nothing");
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("camera_set_update_script", {Id(id), text});
            }),
            "camera_set_update_script :: invalid script reference");
  RValue_Release(&text);
}

TEST_F(RoomTest, ViewBuiltinsUseTheRunningRoomsViews) {
  ASSERT_TRUE(Load({RoomWithViews({{true}})}));
  Room_SetCurrent(Room_Get(0));
  const RoomView& view0 = Room_Get(0)->display.views[0];
  EXPECT_EQ(CallBuiltin("view_get_camera", {Id(9)}).real, view0.cameraId);  // outside 0..7 reads view 0
  CallBuiltin("view_set_xport", {Id(2), RValue(12.6)});
  EXPECT_EQ(Room_Get(0)->display.views[2].xport, 13);
  EXPECT_EQ(CallBuiltin("view_get_xport", {Id(2)}).real, 13.0);
  CallBuiltin("view_set_camera", {Id(3), Id(77)});
  EXPECT_EQ(CallBuiltin("view_get_camera", {Id(3)}).real, 77.0);
  CallBuiltin("view_set_visible", {Id(1), Id(1)});
  EXPECT_EQ(CallBuiltin("view_get_visible", {Id(1)}).real, 1.0);
  Room_SetCurrent(nullptr);
}

}  // namespace
