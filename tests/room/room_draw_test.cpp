// Drawing a running room: the layer walk, element culling, legacy view
// following, the window size for a room, the camera cache and the
// application surface shown in the window.
#include "room/room_draw.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "draw/sprite_table.h"
#include "draw/surface.h"
#include "gfx/display.h"
#include "gfx/render_state.h"
#include "instance/object.h"
#include "gfx/draw_state.h"
#include "gfx/window.h"
#include "instance/events/event_dispatch.h"
#include "instance/variables/global_variables.h"
#include "instance/instance.h"
#include "quadrant_tileset.h"
#include "room/room.h"
#include "room_env.h"

namespace {

using namespace gfxtest;

// The renderer of the graphics tests, started beside the room set-up.
class Renderer : public TextureTest {
 public:
  void TestBody() override {}
  void Up(int width, int height) {
    GfxTest::SetUp();
    GR_Texture_FreeTable();
    GR_Texture_Init();
    Start(width, height);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  }
  void Down() { TextureTest::TearDown(); }
  using TextureTest::Read;
  using TextureTest::VerticesDrawn;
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
    parts_.clear();
    RoomDrawHooks& h = RoomDraw_Hooks();
    h = RoomDrawHooks{};
    h.spriteExists = [](int32_t sprite) { return sprite >= 0; };
    h.drawSpritePart = [](int32_t, int32_t, float, float, float, float, float x, float, float, float,
                          uint32_t, float) { parts_.push_back(x); };
  }
  void TearDown() override {
    if (started_) renderer_.Down();
    RoomDraw_Hooks() = RoomDrawHooks{};
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    RoomTest::TearDown();
  }
  void StartRenderer(int width = 32, int height = 32) {
    renderer_.Up(width, height);
    started_ = true;
  }
  CLayerTileElement* Tile(float x, int32_t width) {
    auto* t = Layer_AllocTileElement();
    t->visible = true;
    t->sprite = 1;
    t->x = x;
    t->width = width;
    t->height = 10;
    room_->AddLayerElement(layer_, t, false);
    return t;
  }

  static inline std::vector<float> parts_;
  CRoom* room_ = nullptr;
  CLayer* layer_ = nullptr;
  Renderer renderer_;
  bool started_ = false;
};

TEST_F(RoomDrawTest, TilesLeftOfTheViewAreNotDrawnTouchingOnesAre) {
  StartRenderer();
  Tile(0, 10);    // right edge 10, left of the view
  Tile(5, 15);    // right edge 20, on the view's left edge
  Tile(100, 10);  // inside
  Room_DrawLayers(ViewRect{20, 0, 200, 100});
  std::sort(parts_.begin(), parts_.end());
  EXPECT_EQ(parts_, (std::vector<float>{5, 100}));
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
  EXPECT_TRUE(parts_.empty());
  i->SetFlag(INSTANCE_DEACTIVATED, false);
  Room_DrawLayers(ViewRect{0, 0, 100, 100});
  EXPECT_EQ(parts_.size(), 1u);
  // An invisible layer draws nothing.
  layer_->visible = false;
  Room_DrawLayers(ViewRect{0, 0, 100, 100});
  EXPECT_EQ(parts_.size(), 1u);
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
  GR_Surface_Init();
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
  GR_Surface_Init();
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
  int spriteDraws = 0;
  static int* counter = nullptr;
  counter = &spriteDraws;
  RoomDraw_Hooks().drawInstanceSprite = [](CInstance*, bool) { ++*counter; };
  CInstance* a = room_->CreateInstanceOnLayer(0, 0, layer_, 0);
  ASSERT_NE(a, nullptr);
  a->sprite_index = 3;
  g_drawn.clear();
  Room_DrawLayers(ViewRect{0, 0, 32, 32});
  EXPECT_EQ(g_drawn, (std::vector<std::pair<int32_t, int32_t>>{{0, a->id}}));
  EXPECT_EQ(spriteDraws, 0);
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

// The only object with the event has no instance that can run it: no layer
// is visited, so the layer's effect gets no begin or end call.
TEST_F(RoomDrawTest, AnEventWithNoLiveInstanceVisitsNoLayer) {
  LoadDrawingObject();
  static int effectCalls = 0;
  effectCalls = 0;
  RoomDraw_Hooks().callEffect = [](const RValue*, const char*, int32_t) { ++effectCalls; };
  layer_->effectEnabled = true;
  layer_->effect = RValue(1.0);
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
  GR_Surface_Init();
  static std::vector<int32_t> cursors;
  static float viewX = 0, viewY = 0;
  cursors.clear();
  RoomDraw_Hooks().drawCursor = [](int32_t sprite) {
    cursors.push_back(sprite);
    Matrix44 view;
    GR_D3D_GetMatrix(kMatrixView, &view);
    viewX = view.m[3][0], viewY = view.m[3][1];
  };
  Room_DrawAll();  // cursor_sprite -1: no cursor
  EXPECT_TRUE(cursors.empty());
  Runner_Globals().cursorSprite = 5;
  Room_DrawAll();
  EXPECT_EQ(cursors, std::vector<int32_t>{5});
  EXPECT_EQ(viewX, -32);
  EXPECT_EQ(viewY, -24);
  Runner_Globals().cursorSprite = -1;
  GR_Surface_FreeAll();
}

// Tile elements made and changed through their builtins draw as left: the
// moved one tinted at its new place, the hidden one not at all.
TEST_F(RoomDrawTest, TileElementsDrawAsTheirBuiltinsLeftThem) {
  StartRenderer();
  GR_Surface_Init();
  Room_SetAppSurfaceEnabled(false);
  RoomDraw_InstallSprites();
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
  RoomDraw_Hooks().drawInstanceSprite = [](CInstance*, bool) {};
  // The log runs first; then the hook of this test acts on the lists.
  static const CompiledScriptEntry entry{"draw_edit", [](CInstance* self, CInstance*, RValue& result, int,
                                                         RValue**) -> RValue& {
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
  GR_Surface_Init();
  static std::vector<std::pair<int32_t, int32_t>> seen;  // event number, depth test
  static bool guiTurnsCullOn = false;
  static const CompiledScriptEntry entry{"draw_states", [](CInstance*, CInstance*, RValue& result, int,
                                                           RValue**) -> RValue& {
                                           seen.emplace_back(Event_Current().number,
                                                             g_RenderStateManager.GetRenderState(kRS_ZTestEnable));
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
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {64, 0}, {0, 1}, {64, 0}, {0, 1}, {64, 0}}));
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
