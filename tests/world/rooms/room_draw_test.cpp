// Drawing a running room: the layer walk, element culling, legacy view
// following, the window size for a room, the camera cache and the
// application surface shown in the window.
#include "world/rooms/room_draw.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "effects/effects_manager.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "input/io_state.h"
#include "quadrant_tileset.h"
#include "room_env.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/rooms/room.h"
#include "world/rooms/surface_targets.h"
#include "world/variables/global_variables.h"

namespace {

using namespace gfxtest;

// The renderer of the graphics tests, started beside the room set-up.
class Renderer : public TextureTest {
 public:
  void TestBody() override {}
  void Up(int width, int height) {
    GfxTest::SetUp();
    GR_Texture_FreeTable();
    Start(width, height);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  }
  void Down() { TextureTest::TearDown(); }
  using GfxTest::PresentUntilTheWindowIsKnown;
  using GfxTest::Rect;
  using GfxTest::TexturedRect;
  using TextureTest::Read;
  using TextureTest::VerticesDrawn;
  using TextureTest::Wipe;
};

class RoomDrawTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    Layer_InitPools();
    Room_ResetDrawState();
    room_ = new CRoom();
    room_->Construct();
    room_->settings.width = 2000;
    room_->settings.height = 1000;
    Room_SetCurrent(room_);
    layer_ = room_->CreateLayer(0, "main");
  }
  void TearDown() override {
    Sprite_ResetTable();
    if (started_) renderer_.Down();
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    RoomTest::TearDown();
  }
  void StartRenderer(int width = 32, int height = 32) {
    renderer_.Up(width, height);
    started_ = true;
  }
  // A white 64 x 64 disc (the placeholder sprite in the draw colour).
  static int32_t Disc() {
    GR_Draw_SetColour(0xFFFFFF);
    return Sprite_CreatePlaceholder(Sprite_CreateEmpty());
  }
  // A tile of the disc's white middle, 10 high from the top.
  CLayerTileElement* Tile(float x, int32_t width) {
    if (disc_ < 0) disc_ = Disc();
    auto* t = Layer_AllocTileElement();
    t->visible = true;
    t->sprite = disc_;
    t->regionLeft = t->regionTop = 20;
    t->x = x;
    t->width = width;
    t->height = 10;
    room_->AddLayerElement(layer_, t, false);
    return t;
  }

  // The screen's pixel after what is queued is drawn.
  uint32_t At(int x, int y, int width = 32) {
    GR_Batch_Flush();
    return renderer_.Read(GR_D3D_ScreenTexture())[static_cast<size_t>(y) * width + x];
  }

  int32_t disc_ = -1;
  CRoom* room_ = nullptr;
  CLayer* layer_ = nullptr;
  Renderer renderer_;
  bool started_ = false;
};

TEST_F(RoomDrawTest, TilesLeftOfTheViewAreNotDrawnTouchingOnesAre) {
  StartRenderer();
  // The view culled against starts at x 20; the screen shows x 0 to 32.
  Tile(0, 10);  // right edge 10, left of the view
  Tile(12, 8);  // right edge 20, on the view's left edge
  Tile(26, 4);  // inside
  Room_DrawLayers(ViewRect{20, 0, 200, 100});
  EXPECT_EQ(At(5, 5), kBlack);
  EXPECT_EQ(At(15, 5), kWhite);
  EXPECT_EQ(At(28, 5), kWhite);
}

TEST_F(RoomDrawTest, ADeactivatedInstanceFirstEndsTheLayersWalk) {
  StartRenderer();
  Tile(0, 10);
  CInstance* i = Place(0, 0);
  auto* e = Layer_AllocInstanceElement();
  e->instance = i;
  e->instanceId = i->id;
  e->layer = layer_;
  layer_->elements.PushFront(e);
  i->SetFlag(INSTANCE_DEACTIVATED, true);
  Room_DrawLayers(ViewRect{0, 0, 100, 100});
  EXPECT_EQ(At(5, 5), kBlack);
  i->SetFlag(INSTANCE_DEACTIVATED, false);
  Room_DrawLayers(ViewRect{0, 0, 100, 100});
  EXPECT_EQ(At(5, 5), kWhite);
  // An invisible layer draws nothing.
  renderer_.Wipe();
  layer_->visible = false;
  Room_DrawLayers(ViewRect{0, 0, 100, 100});
  EXPECT_EQ(At(5, 5), kBlack);
  layer_->elements.Unlink(e);
  Layer_ReleaseElement(e);
}

TEST_F(RoomDrawTest, LegacyViewsFollowTheirObject) {
  Runner_Globals().majorVersion = 1;
  room_->display.viewsEnabled = true;
  CInstance* target = room_->CreateInstance(100, 100, 0);
  ASSERT_NE(target, nullptr);
  struct Case {
    int32_t speed;
    float expected;
  };
  // View 640 wide at x 200, border 32: the target at 100 pulls it to 68,
  // or by the speed when that is smaller.
  for (const Case& c : {Case{-1, 68}, Case{10, 190}, Case{500, 68}}) {
    RoomView& v = room_->display.views[0];
    v.visible = true;
    v.xview = 200, v.yview = 0, v.wview = 640, v.hview = 480;
    v.wport = 640, v.hport = 480;
    v.hborder = v.vborder = 32;
    v.hspeed = v.vspeed = c.speed;
    v.object = 0;
    Room_UpdateViews();
    EXPECT_EQ(v.xview, c.expected) << c.speed;
    EXPECT_EQ(v.yview, 0);
  }
  // An instance of a child object is followed for its parent.
  CObjectTQ child(7);
  child.parentIndex = 0;
  CObjectTQ* own = target->objectRecord;
  target->object_index = 7;
  target->objectRecord = &child;
  RoomView& v = room_->display.views[0];
  v.xview = 200;
  v.hspeed = -1;
  Room_UpdateViews();
  EXPECT_EQ(v.xview, 68);
  target->object_index = 0;
  target->objectRecord = own;
}

TEST_F(RoomDrawTest, TheWindowTakesTheRoomOrItsPorts) {
  g_Display = DisplayState{};
  room_->settings.width = 300;
  room_->settings.height = 200;
  Room_UpdateWindowSize();
  EXPECT_EQ(g_Display.pending_window_width, 300);
  EXPECT_EQ(g_Display.pending_window_height, 200);
  room_->display.viewsEnabled = true;
  Room_UpdateWindowSize();
  EXPECT_EQ(g_Display.pending_window_width, 8);
  EXPECT_EQ(g_Display.pending_window_height, 8);
  RoomView& v = room_->display.views[3];
  v.visible = true;
  v.xport = 10, v.yport = 20, v.wport = 100, v.hport = 50;
  Room_UpdateWindowSize();
  EXPECT_EQ(g_Display.pending_window_width, 110);
  EXPECT_EQ(g_Display.pending_window_height, 70);
  g_Display = DisplayState{};
}

TEST_F(RoomDrawTest, TheCameraCacheKeepsSixteenAreas) {
  CCamera* c = Camera_Manager().CreateCamera();
  Camera_SetViewArea(0, 0, 320, 240, 0, c);
  EXPECT_EQ(Camera_CacheUsed(), 1);
  const Matrix44 first = c->view;
  Camera_SetViewArea(10, 0, 320, 240, 0, c);
  Camera_SetViewArea(0, 0, 320, 240, 0, c);
  EXPECT_EQ(Camera_CacheUsed(), 2);
  EXPECT_EQ(c->view.m[3][0], first.m[3][0]);
  EXPECT_EQ(c->GetViewX(), 0);
  for (int i = 0; i < 20; ++i) Camera_SetViewArea(static_cast<float>(i * 7), 0, 320, 240, 0, c);
  EXPECT_EQ(Camera_CacheUsed(), 16);
  // The view rectangle follows the applied area (the bounds the renderer
  // culls with, a pixel wider).
  EXPECT_NEAR(Room_GetViewRect().left, 133, 1.0);
  EXPECT_NEAR(Room_GetViewRect().right, 453, 1.0);
}

TEST_F(RoomDrawTest, TheApplicationSurfaceIsLetterboxedInTheWindow) {
  StartRenderer(1280, 720);
  g_Display.keep_aspect = true;
  room_->display.showColour = true;
  room_->display.backgroundColour = 0x0000FF;
  GR_Surface_RequestApplicationResize(640, 480);
  Room_DrawAll();
  GR_Batch_Flush();
  int w = 0, h = 0;
  GR_Surface_ApplicationSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  const std::vector<uint32_t> screen = renderer_.Read(GR_D3D_ScreenTexture());
  auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 1280 + x]; };
  // 640 x 480 fitted into 720 rows is 960 wide, from x 160.
  EXPECT_EQ(at(100, 360), kBlack);
  EXPECT_EQ(at(170, 360), kRed);
  EXPECT_EQ(at(1110, 10), kRed);
  EXPECT_EQ(at(1130, 360), kBlack);
  // The GUI pass maps the 640 x 480 GUI onto the drawn 960 x 720: the
  // window spans GUI x -107 to 747.
  EXPECT_EQ(Room_GetViewRect().left, -107);
  EXPECT_EQ(Room_GetViewRect().top, 0);
  EXPECT_EQ(Room_GetViewRect().right, 747);
  EXPECT_EQ(Room_GetViewRect().bottom, 480);
  // Turned off, the surface is freed and its id marked.
  Room_SetAppSurfaceEnabled(false);
  Room_DrawAll();
  EXPECT_EQ(GR_Surface_ApplicationId(), kNoApplicationSurface);
  GR_Surface_FreeAll();
}

TEST_F(RoomDrawTest, TwoViewsDrawTheirCamerasIntoTheirPorts) {
  StartRenderer();
  const std::vector<uint8_t> tileset = LoadQuadrantTileset();
  ASSERT_FALSE(tileset.empty());
  Room_SetAppSurfaceEnabled(false);
  auto* map = Layer_AllocTilemapElement();
  map->tileset = 0;
  ASSERT_TRUE(Tilemap_AllocCells(map, 1, 1));
  map->cells[0] = 1;
  map->x = map->y = 100;
  room_->AddLayerElement(layer_, map, false);
  room_->display.viewsEnabled = true;
  room_->display.showColour = true;
  room_->display.backgroundColour = 0x00FF00;
  // The left port looks at the tile, the right one at x 96: the tile shows
  // 4 pixels into it.
  const float viewX[2] = {100, 96};
  // The default camera (id 0) shows the window's area; the views have their own.
  Camera_Manager().CreateCamera();
  for (int i = 0; i < 2; ++i) {
    CCamera* c = Camera_Manager().CreateCamera();
    c->viewX = viewX[i], c->viewY = 100, c->viewWidth = 16, c->viewHeight = 32;
    c->RebuildFromView();
    RoomView& v = room_->display.views[i];
    v.visible = true;
    v.xport = 16 * i, v.yport = 0, v.wport = 16, v.hport = 32;
    v.wview = 16, v.hview = 32;
    v.cameraId = c->GetID();
  }
  Room_DrawAll();
  GR_Batch_Flush();
  const std::vector<uint32_t> screen = renderer_.Read(GR_D3D_ScreenTexture());
  auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 32 + x]; };
  EXPECT_EQ(at(0, 0), kRed);
  EXPECT_EQ(at(3, 3), kWhite);
  EXPECT_EQ(at(5, 1), kGreen);
  EXPECT_EQ(at(17, 1), kGreen);
  EXPECT_EQ(at(20, 0), kRed);
  EXPECT_EQ(at(23, 3), kWhite);
  // Without an application surface the GUI is the window.
  EXPECT_EQ(Room_GetViewRect().left, 0);
  EXPECT_EQ(Room_GetViewRect().right, 32);
  Background_Clear();
}

TEST_F(RoomDrawTest, PreDrawClearsAtOnceAndAnOpenSurfaceTargetIsAnError) {
  StartRenderer();
  Room_SetAppSurfaceEnabled(false);
  room_->clearDisplayBuffer = true;
  room_->display.showColour = false;
  GR_Window_SetColour(0x0000FF);
  Room_DrawAll();
  GR_Batch_Flush();
  EXPECT_EQ(renderer_.Read(GR_D3D_ScreenTexture())[5 * 32 + 5], kRed);
  // A target left set through the draw events skips the rest of the frame.
  const int surface = GR_Surface_Create(8, 8, -1, 0);
  ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
  EXPECT_EQ(ErrorOf([] { Room_DrawAll(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
  EXPECT_EQ(Room_GetCurrentView(), 0);
  GR_Surface_ResetTarget();
  GR_Surface_FreeAll();
  GR_Window_SetColour(0);
}

// Object 0 again, with draw events (normal, begin, pre-draw) that log the
// event number and instance.
std::vector<std::pair<int32_t, int32_t>> g_drawn;

RValue& LogDraw(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  g_drawn.emplace_back(Event_Current().number, self->id);
  return result;
}

void LoadDrawingObject() {
  datafile::ObjectDef o;
  o.name = "obj";
  o.events.resize(EV_DRAW + 1);
  o.events[EV_DRAW] = {{0, 0}, {72, 0}, {76, 0}};
  static const CompiledScriptEntry entry{"draw_log", LogDraw, nullptr};
  LoadObjectZero(o, &entry);
}

TEST_F(RoomDrawTest, DrawEventsRunInsteadOfTheSpriteAndPreDrawClearsFirst) {
  StartRenderer();
  LoadDrawingObject();
  CInstance* a = room_->CreateInstanceOnLayer(0, 0, layer_, 0);
  ASSERT_NE(a, nullptr);
  a->sprite_index = Disc();
  g_drawn.clear();
  Room_DrawLayers(ViewRect{0, 0, 32, 32});
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int32_t, int32_t>>{{0, a->id}}));
  EXPECT_EQ(At(20, 20), kBlack) << "the draw event ran, not the sprite's draw";
  // One instance: the shortcut runs it; with clear the target is cleared
  // first, and the call says so.
  g_drawn.clear();
  GR_Window_SetColour(0x00FF00);
  EXPECT_TRUE(Room_PerformPreDrawEvent(ViewRect{0, 0, 32, 32}, EV_DRAW, 76, true));
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int32_t, int32_t>>{{76, a->id}}));
  GR_Batch_Flush();
  EXPECT_EQ(renderer_.Read(GR_D3D_ScreenTexture())[0], kGreen);
  // Two instances: the full walk; an invisible one is not drawn.
  CInstance* b = room_->CreateInstanceOnLayer(0, 0, layer_, 0);
  b->SetFlag(INSTANCE_VISIBLE, false);
  g_drawn.clear();
  EXPECT_FALSE(Room_PerformPreDrawEvent(ViewRect{0, 0, 32, 32}, EV_DRAW, 72, false));
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int32_t, int32_t>>{{72, a->id}}));
  // No object has the event: nothing runs.
  g_drawn.clear();
  Room_PerformDrawEvent(ViewRect{0, 0, 32, 32}, EV_DRAW, 73);
  EXPECT_TRUE(g_drawn.empty());
  GR_Window_SetColour(0);
}

int g_effectCalls = 0;
RValue& CountEffectCall(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_effectCalls;
  return result;
}

// The only object with the event has no instance that can run it: no layer
// is visited, so the layer's effect gets no begin or end call.
TEST_F(RoomDrawTest, AnEventWithNoLiveInstanceVisitsNoLayer) {
  LoadDrawingObject();
  int& effectCalls = g_effectCalls;
  effectCalls = 0;
  // An FX object whose host counts its "layer_begin" and "layer_end".
  RValue hostValue;
  KKObjectBase* host = Struct_New(&hostValue);
  for (const char* method : {"layer_begin", "layer_end"}) {
    RValue counter;
    Method_Create(&counter, CountEffectCall, nullptr);
    Effect_SetMember(host, method, &counter);
  }
  EffectInfo info;
  RValue_SetObject(&layer_->effect, new EffectInstance(host, &info, 0));
  layer_->effectEnabled = true;
  struct Case {
    const char* what;
    int32_t instances;
    uint32_t flags;
    int expectedCalls;
  };
  for (const Case& c : {Case{"no instance", 0, 0, 0}, Case{"deleted", 1, INSTANCE_DELETED, 0},
                        Case{"destroy deferred", 1, INSTANCE_DESTROY_DEFERRED, 0}, Case{"live", 1, 0, 2},
                        Case{"two live", 2, 0, 2}}) {
    std::vector<CInstance*> made;
    for (int32_t k = 0; k < c.instances; ++k) {
      made.push_back(room_->CreateInstanceOnLayer(0, 0, layer_, 0));
      made.back()->instanceFlags |= c.flags;
    }
    effectCalls = 0;
    g_drawn.clear();
    Room_PerformDrawEvent(ViewRect{0, 0, 32, 32}, EV_DRAW, 72);
    EXPECT_EQ(effectCalls, c.expectedCalls) << c.what;
    EXPECT_EQ(g_drawn.size(), c.flags == 0 ? made.size() : 0u) << c.what;
    for (CInstance* i : made) {
      i->instanceFlags &= ~c.flags;
      room_->DeleteInstance(i, true);
    }
  }
  layer_->effect = RValue();
}

}  // namespace

TEST_F(RoomDrawTest, TheCursorSpriteDrawsLastInWindowPixels) {
  StartRenderer(64, 48);
  // A blue 4 x 4 cursor at the mouse, (10, 20) in the window.
  const std::vector<uint32_t> blue(16, kBlue);
  const int32_t cursor = Sprite_CreateEmpty();
  Sprite_Get(cursor)->LoadFromPixels(reinterpret_cast<const uint8_t*>(blue.data()), 4, 4, 1, false, false,
                                     false, 0, 0, true);
  IO_State().mouseX = 10;
  IO_State().mouseY = 20;
  const int32_t frame = Runner_Globals().cursorFrame;
  Room_DrawAll();  // cursor_sprite -1: no cursor
  EXPECT_NE(At(11, 21, 64), kBlue);
  EXPECT_EQ(Runner_Globals().cursorFrame, frame);
  Runner_Globals().cursorSprite = cursor;
  Room_DrawAll();
  EXPECT_EQ(At(11, 21, 64), kBlue);
  EXPECT_EQ(At(13, 23, 64), kBlue);
  EXPECT_NE(At(15, 21, 64), kBlue);
  EXPECT_NE(At(11, 25, 64), kBlue);
  EXPECT_EQ(Runner_Globals().cursorFrame, frame + 1) << "one frame further each drawn frame";
  Runner_Globals().cursorSprite = -1;
  IO_State().mouseX = IO_State().mouseY = 0;
  GR_Surface_FreeAll();
}

// Tile elements made and changed through their builtins draw as left: the
// moved one tinted at its new place, the hidden one not at all.
TEST_F(RoomDrawTest, TileElementsDrawAsTheirBuiltinsLeftThem) {
  StartRenderer();
  Room_SetAppSurfaceEnabled(false);
  room_->settings.width = room_->settings.height = 32;
  room_->display.showColour = true;
  room_->display.backgroundColour = 0;
  Camera_Manager().CreateCamera();
  // A white 64 x 64 disc (drawn in the draw colour): its middle 8 x 8 is
  // white.
  GR_Draw_SetColour(0xFFFFFF);
  const int32_t sprite = Sprite_CreatePlaceholder(Sprite_CreateEmpty());
  ASSERT_GE(sprite, 0);
  auto tile = [&](double x, double y) {
    return CallBuiltin("layer_tile_create", {RValue("MAIN"), RValue(x), RValue(y), RValue(double(sprite)),
                                             RValue(28.0), RValue(28.0), RValue(8.0), RValue(8.0)});
  };
  const RValue moved = tile(0, 0), hidden = tile(16, 16);
  CallBuiltin("layer_tile_x", {moved, RValue(8.0)});
  CallBuiltin("layer_tile_blend", {moved, RValue(double(0x0000FF))});
  CallBuiltin("layer_tile_visible", {hidden, RValue(0.0)});
  Room_DrawAll();
  GR_Batch_Flush();
  const std::vector<uint32_t> screen = renderer_.Read(GR_D3D_ScreenTexture());
  auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 32 + x]; };
  EXPECT_EQ(at(12, 4), kRed);
  EXPECT_EQ(at(4, 4), kBlack);
  EXPECT_EQ(at(20, 20), kBlack);
  GR_Surface_FreeAll();
  Sprite_ResetTable();
}

// A Draw event that changes the lists the walk stands in: the walk finds its
// place again by id instead of following links of freed records.
TEST_F(RoomDrawTest, DrawEventsThatDestroyTheirLayerOrTheNextElementEndTheWalkCleanly) {
  StartRenderer();
  LoadDrawingObject();
  static CRoom* room = nullptr;
  static int32_t destroyLayer = -1, destroyElement = -1;
  room = room_;
  // The log runs first; then the hook of this test acts on the lists.
  static const CompiledScriptEntry entry{
      "draw_edit",
      [](CInstance* self, CInstance*, RValue& result, int, RValue**) -> RValue& {
        g_drawn.emplace_back(0, self->id);
        if (destroyElement >= 0) {
          room->RemoveLayerElement(destroyElement, false, false);
          destroyElement = -1;
        }
        if (destroyLayer >= 0) {
          room->DestroyLayer(destroyLayer);
          destroyLayer = -1;
        }
        return result;
      },
      nullptr};
  datafile::ObjectDef o;
  o.name = "obj";
  o.events.resize(EV_DRAW + 1);
  o.events[EV_DRAW] = {{0, 0}};
  LoadObjectZero(o, &entry);
  CLayer* nearer = room_->CreateLayer(-10, "nearer");
  CInstance* a = room_->CreateInstanceOnLayer(0, 0, layer_, 0);
  CInstance* b = room_->CreateInstanceOnLayer(0, 0, layer_, 0);
  CInstance* c = room_->CreateInstanceOnLayer(0, 0, nearer, 0);
  CInstance* d = room_->CreateInstanceOnLayer(0, 0, nearer, 0);
  ASSERT_TRUE(a && b && c && d);
  auto firstOn = [](CLayer* l) { return static_cast<CLayerInstanceElement*>(l->elements.first); };
  // The first of the deeper layer destroys its own layer: the other one is
  // not drawn, the nearer layer is. The first of the nearer layer removes
  // the other's element: that one is not drawn and the walk ends there.
  const int32_t deepFirst = firstOn(layer_)->instanceId, nearFirst = firstOn(nearer)->instanceId;
  destroyElement = firstOn(nearer)->next->id;
  destroyLayer = layer_->id;
  layer_ = nullptr;
  g_drawn.clear();
  Room_DrawLayers(ViewRect{0, 0, 32, 32});
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int32_t, int32_t>>{{0, deepFirst}, {0, nearFirst}}));
}

// The window's copy of the application surface turns the depth test (and
// the other model states) off for itself and the GUI pass; the game's
// draw events find them as it left them frame after frame, and a state the
// GUI pass sets itself is kept.
TEST_F(RoomDrawTest, TheApplicationSurfacesCopyGivesTheGameItsStatesBackForTheNextFrame) {
  StartRenderer();
  static std::vector<std::pair<int32_t, int32_t>> seen;  // event number, depth test
  static bool guiTurnsCullOn = false;
  static const CompiledScriptEntry entry{
      "draw_states",
      [](CInstance*, CInstance*, RValue& result, int, RValue**) -> RValue& {
        seen.emplace_back(Event_Current().number, g_RenderStateManager.GetRenderState(kRS_ZTestEnable));
        if (Event_Current().number == 64 && guiTurnsCullOn)
          g_RenderStateManager.SetRenderState(kRS_CullMode, 2);
        return result;
      },
      nullptr};
  datafile::ObjectDef o;
  o.name = "obj";
  o.events.resize(EV_DRAW + 1);
  o.events[EV_DRAW] = {{0, 0}, {64, 0}};
  LoadObjectZero(o, &entry);
  ASSERT_NE(room_->CreateInstanceOnLayer(0, 0, layer_, 0), nullptr);
  g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 1);
  g_RenderStateManager.SetRenderState(kRS_CullMode, 1);
  g_RenderStateManager.SetRenderState(kRS_FogEnable, 1);
  seen.clear();
  for (int frame = 0; frame < 3; ++frame) Room_DrawAll();
  EXPECT_EQ(seen,
            (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {64, 0}, {0, 1}, {64, 0}, {0, 1}, {64, 0}}));
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_CullMode), 1);
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_FogEnable), 1);
  // The GUI pass chooses a cull mode: that one stands.
  guiTurnsCullOn = true;
  Room_DrawAll();
  guiTurnsCullOn = false;
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_CullMode), 2);
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_ZTestEnable), 1);
  g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 0);
  g_RenderStateManager.SetRenderState(kRS_CullMode, 0);
  g_RenderStateManager.SetRenderState(kRS_FogEnable, 0);
  GR_Surface_FreeAll();
}

// The frame drawn straight into the window while the application surface's
// copy would change no pixel, against the same frames drawn through the
// surface: every presented frame and every pixel the frames read back must
// be the same. Each case is a frame program: what its object's Draw events
// draw, and what happens between frames (the step's reads and draws).
struct WindowDirectCase {
  const char* name;
  std::vector<int32_t> events;  // of the Draw event
  // Draw event `number` of frame `frame`; between(frame) runs before it.
  void (*draw)(int32_t number, int frame);
  void (*between)(int frame);
  // The room's clears; how many frames of the window-direct run must begin
  // in the window, and how many of them then leave out the copy.
  bool clearDisplay, showColour;
  int started, leftOut;
};

constexpr int kDirectW = 64, kDirectH = 48, kDirectFrames = 6;
constexpr uint32_t kHalfGreen = 0x8000FF00u, kYellow = 0xFF00FFFFu;
std::vector<uint32_t> g_readings;
int g_scratch = -1;  // a surface of the program's own

D3DTexture* SurfaceTexture(int id) {
  return GR_Texture_GetD3D(GR_Surface_GetTexture(id));
}

void ReadAppPixel(int x, int y) {
  uint8_t* p = GR_Texture_ReadPixels(SurfaceTexture(GR_Surface_ApplicationId()), x, y, 1, 1);
  uint32_t word = 0;
  if (p) std::memcpy(&word, p, 4);
  MemoryManager_Free(p);
  g_readings.push_back(word);
}

void DepthRect(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  auto* v =
      reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexColour, 6));
  const float xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
  for (int i = 0; i < 6; ++i) v[i] = {xs[i], ys[i], z, colour};
}

void Sprites(int32_t, int f) {
  Renderer::Rect(static_cast<float>(f * 5), 4, static_cast<float>(f * 5 + 12), 16, kRed);
  Renderer::Rect(20, static_cast<float>(f * 3), 40, static_cast<float>(f * 3 + 10), kHalfGreen);
}

void AllEvents(int32_t number, int f) {
  if (number == 0) return Sprites(number, f);
  const uint32_t c = number == 76 ? kBlue : number == 77 ? kYellow : kWhite;
  Renderer::Rect(static_cast<float>(30 + f), 30, 50, 40, c);
}

void Depth(int32_t, int f) {
  g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 1);
  g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 1);
  // Near and far swap places from frame to frame; the far one drawn last.
  const float nearZ = f % 2 ? 300.0f : 100.0f, farZ = f % 2 ? 100.0f : 300.0f;
  DepthRect(10, 10, 40, 40, nearZ, kRed);
  DepthRect(20, 20, 50, 46, farZ, kBlue);
  GR_Batch_Flush();
  g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 0);
  g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 0);
}

void ReadMidFrame(int32_t number, int f) {
  Sprites(number, f);
  GR_Batch_Flush();
  ReadAppPixel(f * 5 + 2, 6);
  Renderer::Rect(0, 40, 8, 48, g_readings.back() | 0xFF000000u);
}

void DrawItselfMidFrame(int32_t number, int f) {
  Sprites(number, f);
  GR_Surface_SetTarget(0, g_scratch);
  Renderer::TexturedRect(SurfaceTexture(GR_Surface_ApplicationId()), 0, 0, kDirectW, kDirectH);
  GR_Surface_ResetTarget();
  Renderer::TexturedRect(SurfaceTexture(g_scratch), 32, 24, 64, 48);
}

void DrawScratch(int32_t number, int f) {
  Sprites(number, f);
  if (f > 2) Renderer::TexturedRect(SurfaceTexture(g_scratch), 40, 30, 64, 48);
}

void CopyBetween(int f) {
  if (f != 2) return;
  GR_Surface_Copy(g_scratch, 0, 0, GR_Surface_ApplicationId(), 0, 0, kDirectW, kDirectH);
  ReadAppPixel(4, 6);
}

void ReadBetween(int f) {
  if (f >= 2) ReadAppPixel(f * 5 - 3, 6);
}

void ToggleSurface(int f) {
  if (f == 2) Room_SetAppSurfaceEnabled(false);
  if (f == 4) Room_SetAppSurfaceEnabled(true);
}

void ResizeSurface(int f) {
  if (f == 2) GR_Surface_RequestApplicationResize(32, 24);
  if (f == 4) GR_Surface_RequestApplicationResize(kDirectW, kDirectH);
}

void ResizeWindow(int f) {
  const int w = f == 2 ? 80 : f == 4 ? kDirectW : 0, h = f == 2 ? 60 : kDirectH;
  if (w == 0) return;
  GR_D3D_ResizeSwapChain(g_Display.window, w, h, g_Display.flags);
  g_Display.window_width = w, g_Display.window_height = h;
  GR_D3D_RecreateScreenTexture();
  GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
  GR_Surface_RequestApplicationResize(w, h);
}

void DrawOnWindowBetween(int f) {
  if (f == 3) {
    Renderer::Rect(0, 0, 20, 20, kWhite);
    GR_Batch_Flush();
  }
}

void DrawIntoSurfaceBetween(int f) {
  if (f != 3) return;
  GR_Surface_SetTarget(0, GR_Surface_ApplicationId());
  Renderer::Rect(0, 30, 20, 48, kWhite);
  GR_Surface_ResetTarget();
}

// The surface on a second stage of a draw into another surface, as a
// shader sampling it has it (while it is the target the stage stays empty).
void SampledMidFrame(int32_t number, int f) {
  Sprites(number, f);
  GR_Surface_SetTarget(0, g_scratch);
  GR_D3D_SetTexture(1, SurfaceTexture(GR_Surface_ApplicationId()));
  Renderer::Rect(0, 40, 8, 48, kWhite);
  GR_Batch_Flush();
  GR_D3D_SetTexture(1, nullptr);
  GR_Surface_ResetTarget();
  Renderer::TexturedRect(SurfaceTexture(g_scratch), 0, 40, 8, 48);
}

void NoSurfaceDepth(int f) {
  if (f == 0) SurfaceDepthEnabled() = false;
}

void Nothing(int) {}

const WindowDirectCase kWindowDirectCases[] = {
    {"plain sprites", {0}, Sprites, Nothing, true, true, 6, 6},
    {"the surface's colour kept between frames", {0}, Sprites, Nothing, true, false, 6, 6},
    {"no clear of the window", {0}, Sprites, Nothing, false, true, 0, 0},
    {"pre-draw and post-draw drawing", {0, 76, 77}, AllEvents, Nothing, true, true, 0, 0},
    {"post-draw drawing", {0, 77}, AllEvents, Nothing, true, true, 1, 0},
    {"the GUI", {0, 64}, AllEvents, Nothing, true, true, 1, 1},
    {"depth-tested draws", {0}, Depth, Nothing, true, true, 6, 6},
    {"depth kept between frames", {0}, Depth, Nothing, true, false, 6, 6},
    {"a pixel read mid-frame", {0}, ReadMidFrame, Nothing, true, true, 1, 0},
    {"the surface drawn mid-frame", {0}, DrawItselfMidFrame, Nothing, true, true, 1, 0},
    {"the surface on a stage mid-frame", {0}, SampledMidFrame, Nothing, true, true, 1, 0},
    {"a surface without depth", {0}, Depth, NoSurfaceDepth, true, true, 0, 0},
    {"a copy and a read between frames", {0}, DrawScratch, CopyBetween, true, true, 2, 2},
    {"reads every frame", {0}, Sprites, ReadBetween, true, false, 2, 2},
    {"the surface turned off and on", {0}, Sprites, ToggleSurface, true, true, 2, 2},
    {"the surface resized", {0}, Sprites, ResizeSurface, true, true, 2, 2},
    {"the window resized", {0}, Sprites, ResizeWindow, true, true, 2, 2},
    {"a draw on the window between frames", {0}, Sprites, DrawOnWindowBetween, true, false, 3, 3},
    {"a draw into the surface between frames", {0}, Sprites, DrawIntoSurfaceBetween, true, false, 3, 3},
};

const WindowDirectCase* g_case = nullptr;
int g_frame = 0;

RValue& RunCaseEvent(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_case->draw(Event_Current().number, g_frame);
  return result;
}

struct DirectRun {
  std::vector<std::vector<uint8_t>> presented;
  std::vector<uint32_t> readings;
  WindowDirectCounts counts;
};

class WindowDirectTest : public RoomDrawTest {
 protected:
  DirectRun Run(const WindowDirectCase& c, bool direct, bool views) {
    DirectRun out;
    g_case = &c;
    g_readings.clear();
    GR_D3D_SetWindowDirect(direct);
    Room_ResetDrawState();
    GR_Surface_RequestApplicationResize(kDirectW, kDirectH);
    g_Display.keep_aspect = true;
    GR_Window_SetColour(0x202020);
    datafile::ObjectDef o;
    o.name = "obj";
    o.events.resize(EV_DRAW + 1);
    for (int32_t number : c.events) o.events[EV_DRAW].push_back({number, 0});
    static const CompiledScriptEntry entry{"window_direct", RunCaseEvent, nullptr};
    LoadObjectZero(o, &entry);
    CRoom* room = new CRoom();
    room->Construct();
    room->settings.width = kDirectW;
    room->settings.height = kDirectH;
    room->clearDisplayBuffer = c.clearDisplay;
    room->display.showColour = c.showColour;
    room->display.backgroundColour = 0x404000;
    Room_SetCurrent(room);
    CLayer* layer = room->CreateLayer(0, "main");
    EXPECT_NE(room->CreateInstanceOnLayer(0, 0, layer, 0), nullptr);
    if (views) {
      room->display.viewsEnabled = true;
      Camera_Manager().CreateCamera();
      for (int i = 0; i < 2; ++i) {
        CCamera* cam = Camera_Manager().CreateCamera();
        cam->viewX = 16.0f * i, cam->viewY = 0, cam->viewWidth = 32, cam->viewHeight = 48;
        cam->RebuildFromView();
        RoomView& v = room->display.views[i];
        v.visible = true;
        v.xport = 32 * i, v.yport = 0, v.wport = 32, v.hport = 48;
        v.wview = 32, v.hview = 48;
        v.cameraId = cam->GetID();
      }
    }
    g_scratch = GR_Surface_Create(kDirectW, kDirectH, -1, kSurfaceRGBA8);
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    const WindowDirectCounts before = GR_D3D_WindowDirectCounts();
    for (g_frame = 0; g_frame < kDirectFrames; ++g_frame) {
      GR_D3D_ReadNextPresent();
      EXPECT_TRUE(GR_D3D_Start_Frame());
      c.between(g_frame);
      Room_DrawAll();
      EXPECT_TRUE(GR_D3D_End_Frame(true));
      std::vector<uint8_t> frame;
      int w = 0, h = 0;
      EXPECT_TRUE(GR_D3D_TakePresentedFrame(&frame, &w, &h));
      out.presented.push_back(std::move(frame));
    }
    out.counts.started = GR_D3D_WindowDirectCounts().started - before.started;
    out.counts.copies_left_out = GR_D3D_WindowDirectCounts().copies_left_out - before.copies_left_out;
    out.readings = g_readings;
    // Back to the fixture's room and window for the next run.
    GR_Surface_FreeAll();
    Room_SetCurrent(room_);
    Camera_Manager().Clear();
    room->Destroy();
    delete room;
    if (g_Display.window_width != kDirectW) ResizeWindow(4);
    Room_SetAppSurfaceEnabled(true);
    SurfaceDepthEnabled() = true;
    GR_D3D_SetWindowDirect(true);
    return out;
  }
};

TEST_F(WindowDirectTest, FramesDrawnIntoTheWindowPresentAsThroughTheSurface) {
  StartRenderer(kDirectW, kDirectH);
  Renderer::PresentUntilTheWindowIsKnown();
  if (!GR_D3D_Device()->GetBackBufferDepth().valid()) GTEST_SKIP() << "the window does not hold the screen";
  for (bool views : {false, true}) {
    for (const WindowDirectCase& c : kWindowDirectCases) {
      SCOPED_TRACE(std::string(c.name) + (views ? ", two views" : ""));
      const DirectRun through = Run(c, false, views);
      const DirectRun direct = Run(c, true, views);
      EXPECT_EQ(through.counts.started, 0);
      EXPECT_EQ(direct.counts.started, c.started);
      EXPECT_EQ(direct.counts.copies_left_out, c.leftOut);
      EXPECT_EQ(direct.readings, through.readings);
      ASSERT_EQ(direct.presented.size(), through.presented.size());
      for (size_t i = 0; i < through.presented.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_FALSE(through.presented[i].empty());
        EXPECT_TRUE(direct.presented[i] == through.presented[i]);
      }
    }
  }
}
