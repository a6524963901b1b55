// Cameras: matrix bookkeeping, the builders, applying, following, scripts,
// the manager's slots and room lifecycle, and the saved camera block.
#include <cmath>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/objects/method_value.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"
#include "gfx_fixture.h"
#include "room_env.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// Ready to be read back: cut to what was written, the position at the start.
void Rewind(IBuffer* b) {
  b->Resize(b->usedSize);
  b->Seek(0, 0);
}

float At(const Matrix44& m, int row, int column) {
  return m.m[row][column];
}

// Element by element, exactly (-0 equals 0).
bool Same(const Matrix44& a, const Matrix44& b) {
  for (int k = 0; k < 16; ++k)
    if (a.data()[k] != b.data()[k]) return false;
  return true;
}

// A running room of the given size made current (owned by the test).
struct CurrentRoom {
  explicit CurrentRoom(int32_t width, int32_t height) {
    room.Construct();
    room.settings.width = width;
    room.settings.height = height;
    Room_SetCurrent(&room);
  }
  ~CurrentRoom() {
    Room_SetCurrent(nullptr);
    room.Destroy();
  }
  CRoom room;
};

CCamera* Rectangle(float x, float y, float w, float h) {
  CCamera* c = Camera_Manager().CreateCamera();
  c->viewX = x;
  c->viewY = y;
  c->viewWidth = w;
  c->viewHeight = h;
  return c;
}

TEST_F(RoomTest, NewCameraIsIdentityAndAppliesWithColumnOneNegated) {
  gfxtest::ScreenRenderer renderer;  // the matrices are set on a ready device only
  renderer.Up(8);
  CCamera* c = Camera_Manager().CreateCamera();
  EXPECT_EQ(c->GetViewWidth(), 0.0f);
  EXPECT_TRUE(c->Is2D());
  EXPECT_FALSE(c->IsViewDirty());
  c->Apply();
  Matrix44 view, projection;
  GR_D3D_GetMatrix(kMatrixView, &view);
  GR_D3D_GetMatrix(kMatrixProjection, &projection);
  renderer.Down();
  Matrix44 expected = Matrix44::Identity();
  EXPECT_TRUE(Same(view, expected));
  expected.m[1][1] = -1;
  EXPECT_TRUE(Same(projection, expected));
  EXPECT_EQ(At(c->projection, 1, 1), 1.0f);  // the stored one is unchanged
}

TEST_F(RoomTest, OrthographicAndPerspectiveBuilds) {
  CCamera* c = Rectangle(0, 0, 640, 480);
  c->BuildOrthoView(320, 240);
  EXPECT_EQ(At(c->projection, 0, 0), 2.0f / 640);
  EXPECT_EQ(At(c->projection, 1, 1), 2.0f / 480);
  EXPECT_EQ(At(c->projection, 2, 2), 1.0f / 32000);
  EXPECT_EQ(At(c->projection, 3, 2), 0.0f);
  EXPECT_EQ(At(c->view, 3, 0), -320.0f);
  EXPECT_EQ(At(c->view, 3, 1), -240.0f);
  EXPECT_EQ(At(c->view, 3, 2), 16000.0f);
  EXPECT_EQ(At(c->view, 3, 3), 1.0f);
  EXPECT_TRUE(c->Is2D());

  c->BuildPerspectiveView(320, 240);
  EXPECT_EQ(At(c->projection, 0, 0), 2.0f);
  EXPECT_EQ(At(c->projection, 1, 1), -2.0f * 640 / 480);
  EXPECT_EQ(At(c->projection, 2, 3), 1.0f);
  EXPECT_EQ(At(c->projection, 3, 3), 0.0f);
  EXPECT_EQ(At(c->invView, 3, 2), -640.0f);  // the eye
  EXPECT_FALSE(c->Is2D());
  EXPECT_FALSE(c->IsViewDirty());

  // A perspective projection keeps the camera perspective when rebuilt.
  c->viewX = 100;
  c->RebuildFromView();
  EXPECT_EQ(At(c->invView, 3, 0), 420.0f);
  EXPECT_EQ(At(c->projection, 2, 3), 1.0f);
}

TEST_F(RoomTest, SingularMatrixInvertsToItself) {
  CCamera* c = Camera_Manager().CreateCamera();
  Matrix44 zero{};
  c->SetViewMat(zero);
  EXPECT_TRUE(Same(c->invView, zero));
  EXPECT_TRUE(Same(c->invViewProjection, zero));
}

TEST_F(RoomTest, FollowingATarget) {
  struct Case {
    const char* what;
    int32_t roomWidth;
    float viewX, viewWidth, border, speed, targetX;
    float expectedX;
  };
  const Case cases[] = {
      {"past the border", 2000, 0, 640, 32, -1, 648, 40},
      {"speed limited", 2000, 0, 640, 32, 4, 648, 4},
      {"border of half the view centres", 2000, 0, 640, 320, -1, 1000, 680},
      {"inside the border stays", 2000, 100, 640, 32, -1, 400, 100},
      {"clamped to the room's right", 1000, 0, 640, 32, -1, 990, 360},
      {"wider than the room", 500, 0, 640, 32, -1, 300, -140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentRoom room(c.roomWidth, 480);
    CInstance* target = Place(c.targetX, 100);
    CCamera* camera = Rectangle(c.viewX, 0, c.viewWidth, 480);
    camera->borderX = camera->borderY = c.border;
    camera->speedX = camera->speedY = c.speed;
    camera->target = target->id;
    camera->Update();
    EXPECT_EQ(camera->GetViewX(), c.expectedX);
    EXPECT_EQ(At(camera->view, 3, 0), -(c.expectedX + c.viewWidth * 0.5f));
  }
}

TEST_F(RoomTest, FollowingAnObjectTakesItsFirstActiveInstance) {
  CurrentRoom room(2000, 480);
  CInstance* deactivated = Place(1500, 100);
  deactivated->instanceFlags |= INSTANCE_DEACTIVATED;
  Place(900, 100);
  CCamera* camera = Rectangle(0, 0, 640, 480);
  camera->borderX = 32;
  camera->speedX = -1;
  camera->target = 0;  // object 0
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 900.0f + 32 - 640);
  camera->target = 100000 + 999;  // no such instance: stays
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 292.0f);
}

// The update script runs instead of following, with event_object reading
// the camera's id meanwhile.
int32_t g_seenEventObject = -99;
RValue& RecordEventObject(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_seenEventObject = Event_Current().object;
  return result;
}

TEST_F(RoomTest, UpdateScriptRunsInPlaceOfFollowing) {
  CurrentRoom room(2000, 480);
  Camera_Manager().StartRoom();
  // Scripts run as an instance of the internal object.
  ASSERT_NE(Camera_Manager().GetScriptInstance(), nullptr);
  EXPECT_EQ(Camera_Manager().GetScriptInstance()->object_index, Object_InternalIndex());
  CCamera* camera = Rectangle(0, 0, 640, 480);
  camera->target = Place(1000, 100)->id;
  RValue method;
  Method_CreateValue(&method, RecordEventObject, nullptr);
  camera->SetUpdateScript(&method);
  ASSERT_NE(camera->proxy, nullptr);
  Event_Current().object = 7;
  camera->Update();
  EXPECT_EQ(g_seenEventObject, camera->GetID());
  EXPECT_EQ(Event_Current().object, 7);
  EXPECT_EQ(camera->GetViewX(), 0.0f);
  RValue text;
  RValue_SetString(&text, "not a script");
  EXPECT_EQ(ErrorOf([&] { camera->SetBeginScript(&text); }),
            "camera_set_begin_script :: invalid script reference");
  EXPECT_EQ(camera->beginScript.real, -1.0);
  RValue_Release(&text);
  RValue_Release(&method);
  Camera_Manager().EndRoom();
}

TEST_F(RoomTest, SlotsAreReusedAndGrown) {
  CCameraManager& m = Camera_Manager();
  int32_t capacity = m.Capacity();
  std::vector<int32_t> ids;
  for (int32_t k = 0; k <= capacity; ++k) ids.push_back(m.CreateCamera()->GetID());
  EXPECT_EQ(ids.front(), 0);  // no camera made at load: slots from 0
  EXPECT_EQ(ids.back(), capacity);
  EXPECT_EQ(m.Capacity(), 2 * capacity);
  m.RemoveCamera(1);
  EXPECT_EQ(m.GetCamera(1), nullptr);
  EXPECT_EQ(m.CreateCamera()->GetID(), 1);

  struct Case {
    int32_t index;
    int32_t capacityAfter;
  };
  int32_t c = m.Capacity();
  const Case cases[] = {{c, 2 * c}, {10 * c, 10 * c + 16}};
  for (const Case& k : cases) {
    auto* camera = new CCamera();
    m.AddCameraAt(camera, k.index);
    EXPECT_EQ(m.Capacity(), k.capacityAfter);
    EXPECT_EQ(m.GetCamera(k.index), camera);
  }
  auto* replacing = new CCamera();
  m.AddCameraAt(replacing, 0);
  EXPECT_EQ(m.GetCamera(0), replacing);
  int32_t firstFree = 0;
  while (m.Slot(firstFree)) ++firstFree;
  auto* anywhere = new CCamera();
  m.AddCameraAt(anywhere, -1);
  EXPECT_EQ(anywhere->GetID(), firstFree);
}

TEST_F(RoomTest, RemovingClearsActiveAndTheViewTable) {
  ASSERT_TRUE(Load({RoomWithViews({{true}})}));
  CRoom* room = Room_Get(0);
  Room_SetCurrent(room);
  CCameraManager& m = Camera_Manager();
  m.StartRoom();
  int32_t viewCamera = room->display.views[0].cameraId;
  EXPECT_EQ(m.ViewTableEntry(1), m.GetCamera(viewCamera));
  m.SetActiveCamera(viewCamera);
  EXPECT_NE(m.GetActiveCamera(), nullptr);
  m.RemoveCamera(viewCamera);
  EXPECT_EQ(m.GetActiveCamera(), nullptr);
  EXPECT_EQ(m.ViewTableEntry(1), nullptr);
  EXPECT_EQ(m.GetCamera(viewCamera), nullptr);
  m.EndRoom();
  Room_SetCurrent(nullptr);
}

TEST_F(RoomTest, EndRoomRemovesRoomCopiesThatAreNotKept) {
  ASSERT_TRUE(Load({RoomWithViews({{true}})}));
  CCameraManager& m = Camera_Manager();
  int32_t templateId = Room_Get(0)->display.views[0].cameraId;
  CCamera* copy = m.CloneCamera(templateId);
  CCamera* kept = m.CloneCamera(templateId);
  kept->keep = true;
  int32_t copyId = copy->GetID(), keptId = kept->GetID();
  EXPECT_TRUE(copy->roomCopy);
  EXPECT_EQ(copy->GetViewWidth(), 640.0f);
  EXPECT_EQ(m.CloneCamera(999), nullptr);
  m.EndRoom();
  EXPECT_EQ(m.GetCamera(copyId), nullptr);
  EXPECT_NE(m.GetCamera(keptId), nullptr);
  EXPECT_NE(m.GetCamera(templateId), nullptr);
}

// Saved, loaded and saved again, the block is the same byte for byte; a
// method script comes back absent and a camera made after the save is gone.
TEST_F(RoomTest, CameraBlockRoundTrips) {
  CCameraManager& m = Camera_Manager();
  int32_t gap = m.CreateCamera()->GetID();
  CCamera* a = Rectangle(10, 20, 320, 240);
  a->angle = 30;
  a->target = 100004;
  a->BuildPerspectiveView(170, 140);
  RValue script(5.0);
  a->SetEndScript(&script);
  CCamera* b = Rectangle(0, 0, 64, 48);
  RValue method;
  Method_CreateValue(&method, RecordEventObject, nullptr);
  b->SetBeginScript(&method);
  b->viewDirty = true;
  m.RemoveCamera(gap);  // an empty slot before them

  Buffer_Standard saved(0, buffer_grow, 1);
  m.Serialise(&saved);
  Rewind(&saved);
  CCamera* later = m.CreateCamera();
  int32_t laterId = later->GetID();
  int32_t bId = b->GetID();
  ASSERT_TRUE(m.Deserialise(&saved));
  EXPECT_EQ(m.GetCamera(laterId), nullptr);
  CCamera* loaded = m.GetCamera(bId);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->beginScript.Kind(), VALUE_REAL);
  EXPECT_EQ(loaded->beginScript.real, -1.0);
  EXPECT_TRUE(loaded->IsViewDirty());

  Buffer_Standard again(0, buffer_grow, 1);
  m.Serialise(&again);
  EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + again.usedSize),
            std::vector<uint8_t>(saved.data, saved.data + saved.size));
  RValue_Release(&method);
}

TEST_F(RoomTest, DamagedCameraBlockLoadsWhatItCan) {
  Buffer_Standard block(0, buffer_grow, 1);
  Buffer_PutS32(&block, 2);
  Buffer_PutS32(&block, 1);
  CCamera stray;
  stray.id = 1 << 30;  // outside the saved array
  stray.Serialise(&block);
  Buffer_PutS32(&block, 1);  // a record cut short
  Rewind(&block);
  ASSERT_TRUE(Camera_Manager().Deserialise(&block));
  EXPECT_EQ(Camera_Manager().GetCamera(1 << 30), nullptr);
  EXPECT_EQ(Camera_Manager().GetCamera(0), nullptr);

  // A huge count with a record whose id is within it but past the block.
  Buffer_Standard huge(0, buffer_grow, 1);
  Buffer_PutS32(&huge, 0x7FFFFFFF);
  Buffer_PutS32(&huge, 1);
  stray.id = 1 << 29;
  stray.Serialise(&huge);
  Rewind(&huge);
  ASSERT_TRUE(Camera_Manager().Deserialise(&huge));
  EXPECT_EQ(Camera_Manager().GetCamera(1 << 29), nullptr);
  EXPECT_LT(Camera_Manager().Capacity(), 1 << 20);
}

TEST(Colour, Helpers) {
  struct Case {
    float v;
    int64_t byte;
  };
  for (const Case& c : {Case{-0.5f, 0}, Case{0.5f, 127}, Case{1.0f, 255}, Case{7.0f, 255}})
    EXPECT_EQ(ColourComponentToByte(c.v), c.byte) << c.v;
  EXPECT_EQ(ColourLerp(0xFF000000u | 0x0000FF, 0x00FF00, 0.5f), 0x008080u);  // ties to even
  EXPECT_EQ(ColourLerp(0x102030, 0x405060, 0), 0x102030u);
  EXPECT_EQ(ColourWithAlpha(0xAB123456u, 0x80), 0x80123456u);
}

}  // namespace

namespace {

// The view events read a dirty camera's corners after bringing it up to
// date.
TEST_F(RoomTest, ViewEventsReadAnUpToDateInverse) {
  CCamera* c = Rectangle(0, 0, 200, 100);
  c->BuildOrthoView(100, 50);
  c->viewX = 300;
  c->viewDirty = true;
  float m[16];
  ASSERT_TRUE(Camera_InverseViewProjection(c->GetID(), m));
  EXPECT_FALSE(c->IsViewDirty());
  EXPECT_FLOAT_EQ(m[12], 400.0f);  // clip (0, 0) is the rectangle's centre
  EXPECT_FLOAT_EQ(m[13], 50.0f);
  EXPECT_FALSE(Camera_InverseViewProjection(4242, m));
}

}  // namespace

namespace {

// A running copy's views get room copies; at the end of a persistent room
// they stay, at the end of another they go.
TEST_F(RoomTest, RoomCopiesLiveAsLongAsTheirRoom) {
  datafile::RoomDef def = RoomWithViews({{true}, {true, 5}});
  ASSERT_TRUE(Load({def}));
  CCameraManager& m = Camera_Manager();
  const RoomView* templates = Room_Get(0)->display.views;
  for (bool persistent : {true, false}) {
    SCOPED_TRACE(persistent);
    CurrentRoom running(640, 480);
    running.room.settings.persistent = persistent;
    for (int v = 0; v < 8; ++v) running.room.display.views[v].cameraId = templates[v].cameraId;
    running.room.display.views[1].cameraId = 999;
    Camera_CopyRoomViews(&running.room);
    int32_t copy = running.room.display.views[0].cameraId;
    EXPECT_NE(copy, templates[0].cameraId);
    EXPECT_EQ(m.GetCamera(copy)->GetViewWidth(), 640.0f);
    EXPECT_EQ(running.room.display.views[1].cameraId, -1);  // names no camera
    Camera_EndRoom(&running.room);
    EXPECT_EQ(m.GetCamera(copy) != nullptr, persistent);
  }
}

}  // namespace
