// Drawing sequence elements on the renderer and reading the pixels back: the
// frames graphic keys show, the keyframe a head at the sequence's end finds,
// node pairing past invisible and disabled tracks, nested sequences, stencil
// clip masks (nested in a mask too), the element's placement over the world
// matrix, the driven instances in room space, and the room's layer walk.
#include "sequence/sequence_draw.h"

#include <cstring>
#include <vector>

#include "draw/sprites/nine_slice.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/render_state.h"
#include "gfx_fixture.h"
#include "particles/particles.h"
#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_layer_env.h"
#include "shell/writer/assets/particle_chunks.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"

namespace {

using gfxtest::Rgba;

constexpr int kSide = 64;
constexpr uint32_t kBlack = Rgba(0, 0, 0);

// Frame f of the strips is this colour.
uint32_t FrameColour(int f) {
  return Rgba(static_cast<uint8_t>(20 + 25 * f), static_cast<uint8_t>(200 - 20 * f), 255);
}

class SequenceDraw : public SequenceLayerTest {
 protected:
  void SetUp() override {
    SequenceLayerTest::SetUp();
    renderer_.Up(kSide);
    Sprite_ResetTable();
  }
  void TearDown() override {
    Sprite_FreeAll();
    renderer_.Down();
    SequenceLayerTest::TearDown();
  }

  // A sprite of `frames` solid frames of w x h (frame f in FrameColour(f),
  // or all in `colour` when given) with its origin at (ox, oy).
  int32_t Strip(int frames, int w, int h, int ox = 0, int oy = 0, uint32_t colour = 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * frames * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * frames; ++x)
        pixels[static_cast<size_t>(y * w * frames + x)] = colour ? colour : FrameColour(x / w);
    const int texture = GR_Texture_Create(w * frames, h, pixels.data(), pixels.size() * 4, 6);
    auto& entries = pages_.emplace_back(static_cast<size_t>(frames));
    const int32_t index = Sprite_CreateEmpty();
    CSprite* sprite = Sprite_Get(index);
    for (int f = 0; f < frames; ++f) {
      const auto s16 = [](int v) { return static_cast<int16_t>(v); };
      entries[static_cast<size_t>(f)] = {s16(w * f), 0,      s16(w), s16(h), 0,           0,
                                         s16(w),     s16(h), s16(w), s16(h), s16(texture)};
      sprite->tpes.push_back(&entries[static_cast<size_t>(f)]);
    }
    sprite->hasTPEList = true;
    sprite->frameCount = frames;
    sprite->width = w;
    sprite->height = h;
    sprite->originX = ox;
    sprite->originY = oy;
    sprite->ComputeCullRadius();
    return index;
  }
  static CSequenceBaseTrack* Graphic(int32_t sprite, float key = 0, float length = 20) {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_GRAPHIC);
    AddGraphicKey(t, key, length, sprite);
    return t;
  }
  // A position child on the track.
  static void Position(CSequenceBaseTrack* t, float x, float y) { AddPositionChild(t, 100, x, y); }
  // A sequence that stands still (speed 0) at the head once drawn.
  static CSequence* Still(float length = 20) { return Sequence(length, 0, 0, 1); }

  // Updates, clears and draws the element; the screen after.
  std::vector<uint32_t> Draw(int32_t id, float head = -1) {
    if (head >= 0) {
      Instance(id)->headPosition = head;
      Element(id)->changeFlags = kSequenceChangedHead;
    }
    Update();
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    Sequence_DrawElement(layer_, Element(id));
    return screen_ = renderer_.Screen();
  }
  uint32_t At(int x, int y) const { return screen_[static_cast<size_t>(y * kSide + x)]; }
  struct HeadFrame {
    float head;
    int frame;
  };
  // The element drawn at each head shows that frame's colour at (4, 4).
  void ExpectFrames(int32_t id, std::initializer_list<HeadFrame> cases) {
    for (const HeadFrame& c : cases) {
      SCOPED_TRACE(c.head);
      Draw(id, c.head);
      EXPECT_EQ(At(4, 4), FrameColour(c.frame));
    }
  }
  int Lit(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : screen_) n += p == colour;
    return n;
  }

  gfxtest::ScreenRenderer renderer_;
  std::vector<std::vector<TPageEntry>> pages_;
  std::vector<uint32_t> screen_;
};

TEST_F(SequenceDraw, GraphicKeysShowTheFrameOfTheirTimeWrappedIntoTheSprite) {
  // A sprite playing backwards one frame a frame: time t computes frame -t.
  const int32_t eight = Strip(8, 8, 8);
  Sprite_Get(eight)->playbackSpeed = -1;
  Sprite_Get(eight)->playbackSpeedType = 1;
  CSequence* s = Still();
  AppendTrack(s, Graphic(eight));
  const int32_t id = Create(s);
  ExpectFrames(id, {{3, 5}, {8, 0}, {0, 0}, {1, 7}});
  // Forwards, 11 of 8 images is frame 3; one image is always frame 0.
  Sprite_Get(eight)->playbackSpeed = 1;
  Draw(id, 11);
  EXPECT_EQ(At(4, 4), FrameColour(3));
  const int32_t one = Strip(1, 8, 8);
  Sprite_Get(one)->playbackSpeedType = 1;
  CSequence* s1 = Still();
  AppendTrack(s1, Graphic(one));
  Draw(Create(s1), 11);
  EXPECT_EQ(At(4, 4), FrameColour(0));
}

TEST_F(SequenceDraw, ASpriteWithAFrameSequenceShowsItsFramesTrackAtTheKeysTime) {
  // The sprite's own sequence plays its four images backwards, looping.
  const int32_t four = Strip(4, 8, 8);
  CSequence* frames = Sequence(4, 1, 1, 0);
  CSequenceBaseTrack* ft = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
  for (int f = 0; f < 4; ++f) {
    auto* k = new CSpriteFramesTrackKey();
    k->imageIndex = 3 - f;
    KeyChannelMap map{{0, k}};
    ft->keyframeStore->AddKeyframe(static_cast<float>(f), 1, false, false, map);
  }
  AppendTrack(frames, ft);
  Sprite_Get(four)->sequence = frames;
  Sprite_Get(four)->hasSequence = true;
  CSequence* s = Sequence(20, 0, 1, 1);
  AppendTrack(s, Graphic(four, 2, 18));
  const int32_t id = Create(s);
  Instance(id)->speedScale = 0;
  ExpectFrames(id, {{2, 3}, {3, 2}, {5, 0}, {7, 2}});
  Sprite_Get(four)->sequence = nullptr;
}

TEST_F(SequenceDraw, TheWrapOfComputedFrames) {
  struct Case {
    float d;
    int32_t images, frame;
  } cases[] = {{-3, 8, 5}, {11, 8, 3},   {-8, 8, 0},    {-16, 8, 0},
               {-9, 8, 7}, {7.9f, 8, 7}, {-0.5f, 8, 0}, {5, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(SequenceDraw_WrapFrame(c.d, c.images), c.frame) << c.d;
}

TEST_F(SequenceDraw, AHeadAtTheLengthDrawsTheLastKeyframeThatEndsThere) {
  const int32_t a = Strip(1, 8, 8, 0, 0, Rgba(255, 0, 0)), b = Strip(1, 8, 8, 0, 0, Rgba(0, 255, 0));
  CSequence* s = Still(10);
  CSequenceBaseTrack* t = Graphic(a, 0, 5);
  AddGraphicKey(t, 5, 5, b);
  AppendTrack(s, t);
  const int32_t id = Create(s);
  Draw(id, 10);
  EXPECT_EQ(At(4, 4), Rgba(0, 255, 0));
  Draw(id, 2);
  EXPECT_EQ(At(4, 4), Rgba(255, 0, 0));
}

TEST_F(SequenceDraw, InvisibleTracksKeepTheirNodeDisabledOnesHaveNone) {
  const int32_t red = Strip(1, 4, 4, 0, 0, Rgba(255, 0, 0)), green = Strip(1, 4, 4, 0, 0, Rgba(0, 255, 0)),
                blue = Strip(1, 4, 4, 0, 0, Rgba(0, 0, 255));
  CSequence* s = Still();
  CSequenceBaseTrack* hidden = Graphic(red);
  Position(hidden, 0, 0);
  hidden->SetTag(std::make_unique<TagInvisible>());
  CSequenceBaseTrack* off = Graphic(red);
  Position(off, 20, 0);
  off->SetTag(std::make_unique<TagDisable>());
  CSequenceBaseTrack* g = Graphic(green);
  Position(g, 40, 0);
  CSequenceBaseTrack* b = Graphic(blue);
  Position(b, 40, 20);
  for (CSequenceBaseTrack* t : {hidden, off, g, b}) AppendTrack(s, t);
  Draw(Create(s), 0);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 0);
  EXPECT_EQ(At(41, 1), Rgba(0, 255, 0));
  EXPECT_EQ(At(41, 21), Rgba(0, 0, 255));
  EXPECT_EQ(Lit(Rgba(0, 255, 0)), 16);
  EXPECT_EQ(Lit(Rgba(0, 0, 255)), 16);
}

TEST_F(SequenceDraw, ANeutralElementKeepsTheWorldMatrixAPlacedOneMovesAndRestoresIt) {
  const int32_t red = Strip(1, 4, 4, 2, 2, Rgba(255, 0, 0));
  CSequence* s = Still();
  CSequenceBaseTrack* t = Graphic(red);
  Position(t, 10, 10);
  AppendTrack(s, t);
  const int32_t id = Create(s);
  Matrix44 shifted = Matrix44::Identity();
  shifted.m[3][0] = 20;
  GR_D3D_SetMatrix(kMatrixWorld, shifted);
  Draw(id, 0);
  // The sprite's origin sits on the node's position, through the world.
  EXPECT_EQ(At(28, 8), Rgba(255, 0, 0));
  EXPECT_EQ(At(31, 11), Rgba(255, 0, 0));
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 16);
  Matrix44 after;
  GR_D3D_GetMatrix(kMatrixWorld, &after);
  EXPECT_EQ(std::memcmp(&after, &shifted, sizeof after), 0);
  // Placed at (5, 30) and scaled by 2: the node's offset doubles too.
  CLayerSequenceElement* e = Element(id);
  e->x = 5;
  e->y = 30;
  e->xscale = e->yscale = 2;
  e->changeFlags = kSequenceChangedPosition | kSequenceChangedScale;
  Draw(id);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 64);
  EXPECT_EQ(At(20 + 5 + 20 - 4, 30 + 20 - 4), Rgba(255, 0, 0));
  EXPECT_EQ(At(20 + 5 + 20 + 3, 30 + 20 + 3), Rgba(255, 0, 0));
  GR_D3D_GetMatrix(kMatrixWorld, &after);
  EXPECT_EQ(std::memcmp(&after, &shifted, sizeof after), 0);
  GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
}

TEST_F(SequenceDraw, ARotatedNodeDrawsAsTheMatrixWould) {
  // A 16 x 4 bar turned 90 degrees about its top-left stands on the left
  // of its position (y downwards, angles anticlockwise on screen).
  const int32_t bar = Strip(1, 16, 4, 0, 0, Rgba(255, 0, 0));
  CSequence* s = Still();
  CSequenceBaseTrack* t = Graphic(bar);
  Position(t, 30, 30);
  auto* r = ParamTrack(TRACK_REAL, "rotation");
  AddReal(r, 0, 100, false, {90});
  AppendChild(t, r);
  AppendTrack(s, t);
  Draw(Create(s), 0);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 64);
  EXPECT_EQ(At(31, 20), Rgba(255, 0, 0));
  EXPECT_EQ(At(31, 16), Rgba(255, 0, 0));
  EXPECT_EQ(At(36, 20), kBlack);
}

TEST_F(SequenceDraw, ANestedSequencePlaysItsTracksAtTheKeysTime) {
  // The inner sequence shows frame t of an eight-frame strip at its time t.
  const int32_t eight = Strip(8, 8, 8);
  Sprite_Get(eight)->playbackSpeed = 1;
  Sprite_Get(eight)->playbackSpeedType = 1;
  CSequence* inner = Still(8);
  inner->playbackSpeed = 1;
  AppendTrack(inner, Graphic(eight, 0, 8));
  CSequence* outer = Still();
  CSequenceBaseTrack* nest = SequenceTrack_Create(TRACK_SEQUENCE);
  AddSequenceKey(nest, 4, 8, inner->id);
  Position(nest, 20, 0);
  AppendTrack(outer, nest);
  outer->playbackSpeed = 1;
  const int32_t id = Create(outer);
  Instance(id)->speedScale = 0;
  Draw(id, 7);
  EXPECT_EQ(At(24, 4), FrameColour(3));
  EXPECT_EQ(At(4, 4), kBlack);
  Draw(id, 2);
  EXPECT_EQ(Lit(FrameColour(0)), 0) << "before its key the nested sequence is not drawn";
}

// A clip mask track with the mask's and the subject's children.
CSequenceBaseTrack* ClipMask(std::vector<CSequenceBaseTrack*> mask,
                             std::vector<CSequenceBaseTrack*> subject) {
  CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIPMASK);
  CSequenceBaseTrack* m = SequenceTrack_Create(TRACK_CLIPMASK_MASK);
  CSequenceBaseTrack* s = SequenceTrack_Create(TRACK_CLIPMASK_SUBJECT);
  for (CSequenceBaseTrack* t : mask) AppendChild(m, t);
  for (CSequenceBaseTrack* t : subject) AppendChild(s, t);
  AppendChild(clip, m);
  AppendChild(clip, s);
  return clip;
}

TEST_F(SequenceDraw, AClipMaskShowsItsSubjectOnlyUnderTheMask) {
  const int32_t mask = Strip(1, 16, 16, 0, 0, Rgba(255, 255, 255));
  const int32_t subject = Strip(1, 32, 32, 0, 0, Rgba(0, 255, 0));
  const int32_t after = Strip(1, 8, 8, 0, 0, Rgba(0, 0, 255));
  CSequence* s = Still();
  CSequenceBaseTrack* m = Graphic(mask);
  Position(m, 8, 8);
  AppendTrack(s, ClipMask({m}, {Graphic(subject)}));
  CSequenceBaseTrack* later = Graphic(after);
  Position(later, 40, 0);
  AppendTrack(s, later);
  Draw(Create(s), 0);
  EXPECT_EQ(Lit(Rgba(255, 255, 255)), 0) << "the mask writes no colour";
  EXPECT_EQ(Lit(Rgba(0, 255, 0)), 16 * 16);
  EXPECT_EQ(At(8, 8), Rgba(0, 255, 0));
  EXPECT_EQ(At(23, 23), Rgba(0, 255, 0));
  EXPECT_EQ(At(4, 4), kBlack);
  EXPECT_EQ(Lit(Rgba(0, 0, 255)), 64) << "what follows draws unclipped";
  EXPECT_EQ(Sequence_ClipMaskDepth(), 0);
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_StencilEnable), 0);
  EXPECT_NE(g_RenderStateManager.GetRenderState(kRS_ColorWriteEnable), 0);
  // A clip mask without a subject draws nothing of itself.
  CSequence* lone = Still();
  CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIPMASK);
  CSequenceBaseTrack* onlyMask = SequenceTrack_Create(TRACK_CLIPMASK_MASK);
  AppendChild(onlyMask, Graphic(subject));
  AppendChild(clip, onlyMask);
  AppendTrack(lone, clip);
  Draw(Create(lone), 0);
  EXPECT_EQ(Lit(kBlack), kSide * kSide);
}

TEST_F(SequenceDraw, AClipMaskInsideAMaskKeepsColourWritesOffUntilTheOuterSubject) {
  const int32_t mask = Strip(1, 16, 16, 0, 0, Rgba(255, 255, 255));
  const int32_t innerMask = Strip(1, 8, 8, 0, 0, Rgba(255, 255, 0));
  const int32_t innerSubject = Strip(1, 32, 32, 0, 0, Rgba(255, 0, 0));
  const int32_t subject = Strip(1, 32, 32, 0, 0, Rgba(0, 255, 0));
  CSequence* s = Still();
  CSequenceBaseTrack* m = Graphic(mask);
  Position(m, 8, 8);
  AppendTrack(s, ClipMask({m, ClipMask({Graphic(innerMask)}, {Graphic(innerSubject)})}, {Graphic(subject)}));
  Draw(Create(s), 0);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 0) << "the inner subject is drawn with colour writes off";
  EXPECT_EQ(Lit(Rgba(255, 255, 0)), 0);
  EXPECT_EQ(Lit(Rgba(0, 255, 0)), 16 * 16) << "the outer subject sees the outer mask";
  EXPECT_EQ(At(8, 8), Rgba(0, 255, 0));
  EXPECT_EQ(Sequence_ClipMaskDepth(), 0);
  EXPECT_NE(g_RenderStateManager.GetRenderState(kRS_ColorWriteEnable), 0);
}

TEST_F(SequenceDraw, AClipMaskInsideASubjectClipsToBothMasksAndLeavesTheOuterOne) {
  const int32_t mask = Strip(1, 16, 16, 0, 0, Rgba(255, 255, 255));
  const int32_t green = Strip(1, 32, 32, 0, 0, Rgba(0, 255, 0));
  const int32_t red = Strip(1, 48, 48, 0, 0, Rgba(255, 0, 0));
  const int32_t blue = Strip(1, 48, 48, 0, 0, Rgba(0, 0, 255));
  auto maskAt = [&](float x) {
    CSequenceBaseTrack* m = Graphic(mask);
    Position(m, x, x);
    return m;
  };
  // The outer mask covers 8 to 23, the inner one 20 to 35: 4 x 4 of it lie
  // inside the outer. The outer subject draws green, then the inner clip of
  // red, then (second sequence) blue.
  CSequence* s = Still();
  AppendTrack(s, ClipMask({maskAt(8)}, {Graphic(green), ClipMask({maskAt(20)}, {Graphic(red)})}));
  Draw(Create(s), 0);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 16) << "the inner subject shows where both masks are";
  EXPECT_EQ(At(21, 21), Rgba(255, 0, 0));
  EXPECT_EQ(Lit(Rgba(0, 255, 0)), 16 * 16 - 16);
  EXPECT_EQ(At(30, 30), kBlack);
  EXPECT_EQ(Sequence_ClipMaskDepth(), 0);
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_StencilEnable), 0);
  // After the inner clip the outer mask still holds in full.
  CSequence* s2 = Still();
  AppendTrack(s2, ClipMask({maskAt(8)}, {ClipMask({maskAt(20)}, {Graphic(red)}), Graphic(blue)}));
  Draw(Create(s2), 0);
  EXPECT_EQ(Lit(Rgba(0, 0, 255)), 16 * 16);
  EXPECT_EQ(At(8, 8), Rgba(0, 0, 255));
  EXPECT_EQ(At(30, 30), kBlack);
}

TEST_F(SequenceDraw, TheElementsColourTintsItsSprites) {
  const int32_t white = Strip(1, 8, 8, 0, 0, Rgba(255, 255, 255));
  CSequence* s = Still();
  CSequenceBaseTrack* t = Graphic(white);
  auto* mul = ParamTrack(TRACK_COLOUR, "blend_multiply");
  AddColour(mul, 0, 100, false, 0xFF00FFFFu);  // red and green kept, blue off
  AppendChild(t, mul);
  AppendTrack(s, t);
  const int32_t id = Create(s);
  Element(id)->blend = 0x00FF00FF;  // red and blue
  Draw(id, 0);
  EXPECT_EQ(At(4, 4), Rgba(255, 0, 0));
}

TEST_F(SequenceDraw, TheRoomsLayerWalkDrawsSequenceElements) {
  const int32_t red = Strip(1, 8, 8, 0, 0, Rgba(255, 0, 0));
  CSequence* s = Still();
  AppendTrack(s, Graphic(red));
  Create(s, 12, 20);
  Update();
  GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  Room_DrawLayers(ViewRect{0, 0, kSide, kSide});
  screen_ = renderer_.Screen();
  EXPECT_EQ(At(12, 20), Rgba(255, 0, 0));
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 64);
}

}  // namespace

namespace {

// Sequences whose instance tracks drive instances of o_plain (a sprite, no
// Draw event) and o_drawn (a Draw event the test writes).
class SequenceDrawInstances : public SequenceDraw {
 protected:
  void SetUp() override {
    SequenceDraw::SetUp();
    datafile::ObjectDef drawn = Obj("o_drawn");
    AddEvent(drawn, 8, 0, 0);
    Load({Obj("o_plain"), drawn});
  }
  static CSequenceBaseTrack* InstanceTrack(int32_t object) {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_INSTANCE);
    auto* k = new CInstanceTrackKey();
    k->objectIndex = object;
    KeyChannelMap map{{0, k}};
    t->keyframeStore->AddKeyframe(0, 20, false, false, map);
    return t;
  }
  static CInstance* Driven(CSequenceInstance* si) {
    for (const auto& [path, e] : si->instanceMap)
      if (CInstance* g = Instance_Find(e.instanceId)) return g;
    return nullptr;
  }
};

TEST_F(SequenceDrawInstances, DrivenInstancesDrawInRoomSpaceWithTheirOwnSprite) {
  const int32_t red = Strip(1, 4, 4, 0, 0, Rgba(255, 0, 0));
  CSequence* s = Still();
  CSequenceBaseTrack* t = InstanceTrack(0);
  Position(t, 10, 5);
  AppendTrack(s, t);
  const int32_t id = Create(s, 20, 30);
  Update();
  CInstance* g = Driven(Instance(id));
  ASSERT_NE(g, nullptr);
  g->sprite_index = red;
  Draw(id);
  // Placed by the element and the track once, not twice by the drawing.
  EXPECT_EQ(g->x, 30);
  EXPECT_EQ(g->y, 35);
  EXPECT_EQ(At(30, 35), Rgba(255, 0, 0));
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 16);
  // Not drawn by the sequence: nothing.
  g->SetFlag(INSTANCE_DRAWN_BY_SEQUENCE, false);
  Draw(id);
  EXPECT_EQ(Lit(Rgba(255, 0, 0)), 0);
}

TEST_F(SequenceDrawInstances, ADrawEventThatDestroysTheElementEndsItsDrawing) {
  const int32_t blue = Strip(1, 4, 4, 0, 0, Rgba(0, 0, 255));
  CSequence* s = Still();
  AppendTrack(s, InstanceTrack(1));
  AppendTrack(s, Graphic(blue));
  const int32_t id = Create(s);
  int runs = 0;
  On(1, 8, 0, [&](CInstance*) {
    ++runs;
    Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  });
  Update();
  GR_D3D_Clear(kBlack, 1.0f, 0, 7);
  Room_DrawLayers(ViewRect{0, 0, kSide, kSide});
  screen_ = renderer_.Screen();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Element(id), nullptr);
  EXPECT_EQ(Lit(Rgba(0, 0, 255)), 0) << "the tracks after the Draw event are not drawn";
  EXPECT_TRUE(SequenceObjectStack().empty());
  Matrix44 world;
  GR_D3D_GetMatrix(kMatrixWorld, &world);
  const Matrix44 identity = Matrix44::Identity();
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0) << "the world matrix comes back";
}

// Text in a sprite font of solid 4 x 8 glyphs.
class SequenceDrawText : public SequenceDraw {
 protected:
  void SetUp() override {
    SequenceDraw::SetUp();
    font_ = Font_AddSpriteExt(Strip(1, 4, 8, 0, 0, Rgba(255, 255, 255)), "A", false, 0);
    ASSERT_GE(font_, 0);
  }
  void TearDown() override {
    Font_Shutdown();
    SequenceDraw::TearDown();
  }
  // A text track at (10, 10) with a frame of w x h.
  CSequenceBaseTrack* Text(const char* text, float w, float h) const {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_TEXT);
    auto* k = new CTextTrackKey();
    k->text = text;
    k->wrap = true;
    k->fontIndex = font_;
    KeyChannelMap map{{0, k}};
    t->keyframeStore->AddKeyframe(0, 20, false, false, map);
    Position(t, 10, 10);
    auto* frame = ParamTrack(TRACK_REAL, "frameSize");
    AddReal(frame, 0, 100, false, {w, h});
    AppendChild(t, frame);
    return t;
  }
  // Lit rows of column x.
  int RowsLit(int x) const {
    int n = 0;
    for (int y = 0; y < kSide; ++y) n += At(x, y) == Rgba(255, 255, 255);
    return n;
  }
  int font_ = -1;
};

TEST_F(SequenceDrawText, AWrappedTextClipsToItsFrameUnlessItFitsWithinTwoPixels) {
  // Two lines of 8 pixels: 16 high. The sprite font's frame drawer puts
  // them a line below the frame's top (rows 18 to 33); a clip keeps rows 10
  // to 10 + the frame's height.
  struct Case {
    float frameHeight;
    int rows;
  } cases[] = {{14, 16}, {16, 16}, {12, 5}, {10, 3}, {4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameHeight);
    CSequence* s = Still();
    AppendTrack(s, Text("AAA AAA", 14, c.frameHeight));
    const int32_t id = Create(s);
    Draw(id, 0);
    EXPECT_EQ(RowsLit(11), c.rows);
    EXPECT_EQ(At(11, 18), c.rows ? Rgba(255, 255, 255) : kBlack);
    EXPECT_EQ(Sequence_TextClipDepth(), 0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_StencilEnable), 0);
    EXPECT_NE(g_RenderStateManager.GetRenderState(kRS_ColorWriteEnable), 0);
    Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  }
}

}  // namespace

namespace {

// Particle track keys naming the assets of a PSEM and PSYS pair.
class SequenceDrawParticles : public SequenceDraw {
 protected:
  void SetUp() override {
    SequenceDraw::SetUp();
    Particle_Init();
    datafile::ParticleEmitterDef e;
    e.name = "puff";
    datafile::DataWriter w;
    datafile::WritePSEM(w, {e});
    datafile::WritePSYS(w, std::vector<std::optional<datafile::ParticleSystemDef>>{
                               datafile::ParticleSystemDef{"ps_a", 0, 0, 0, false, {0}},
                               datafile::ParticleSystemDef{"ps_b", 0, 0, 0, false, {0}}});
    const std::vector<uint8_t> file = w.Finish();
    std::string error;
    for (const char* tag : {"PSEM", "PSYS"}) {
      const auto chunk = datafile::FindChunk(file, tag);
      ASSERT_TRUE(chunk);
      const bool ok = tag[2] == 'E' ? PSEM_Load(file, chunk->data, chunk->size, &error)
                                    : PSYS_Load(file, chunk->data, chunk->size, &error);
      ASSERT_TRUE(ok) << error;
    }
  }
  void TearDown() override {
    ParticleAssets_Clear();
    Particle_Init();
    SequenceDraw::TearDown();
  }
};

TEST_F(SequenceDrawParticles, ASystemIsMadeWhenAKeyBecomesCurrentAndGoesWhenItChanges) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_PARTICLE);
  for (auto [at, asset] : {std::pair{0.0f, 0}, {5.0f, 1}, {10.0f, -1}}) {
    auto* k = new CParticleTrackKey();
    k->particleSystemIndex = asset;
    KeyChannelMap map{{0, k}};
    t->keyframeStore->AddKeyframe(at, 5, false, false, map);
  }
  CSequence* s = Still(15);
  AppendTrack(s, t);
  const int32_t id = Create(s);
  CSequenceInstance* si = Instance(id);
  auto system = [&] {
    auto found = si->particleSystems.find(t->trackId);
    return found == si->particleSystems.end() ? -1 : found->second;
  };
  Draw(id, 0);
  const int32_t first = system();
  ASSERT_NE(first, -1);
  EXPECT_TRUE(ParticleSystem_Exists(first));
  Draw(id, 3);
  EXPECT_EQ(system(), first) << "the same key keeps its system";
  Draw(id, 7);
  const int32_t second = system();
  EXPECT_NE(second, -1);
  EXPECT_FALSE(ParticleSystem_Exists(first) && first != second) << "the old key's system is destroyed";
  EXPECT_TRUE(ParticleSystem_Exists(second));
  Draw(id, 12);
  EXPECT_EQ(system(), -1) << "a key naming no asset makes none";
  EXPECT_FALSE(ParticleSystem_Exists(second));
}

}  // namespace

namespace {

TEST_F(SequenceDraw, ANineSliceSpriteScaledByItsNodeKeepsItsBorders) {
  // 8 x 8: a green border 2 wide round a red centre.
  std::vector<uint32_t> pixels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      pixels[static_cast<size_t>(y * 8 + x)] =
          x < 2 || y < 2 || x > 5 || y > 5 ? Rgba(0, 255, 0) : Rgba(255, 0, 0);
  const int texture = GR_Texture_Create(8, 8, pixels.data(), pixels.size() * 4, 6);
  const int32_t plain = Strip(1, 8, 8), sliced = Strip(1, 8, 8);
  for (int32_t index : {plain, sliced}) Sprite_Get(index)->tpes[0]->texture = static_cast<int16_t>(texture);
  auto* n = new CNineSliceData();
  const int32_t modes[5] = {0, 0, 0, 0, 0};
  n->SetBorders(2, 2, 2, 2, true, modes);
  Sprite_Get(sliced)->SetNineSlice(n);
  struct Case {
    int32_t sprite;
    uint32_t at3;  // the colour 3 pixels in from the left edge
  } cases[] = {{plain, Rgba(0, 255, 0)}, {sliced, Rgba(255, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite);
    CSequence* s = Still();
    CSequenceBaseTrack* t = Graphic(c.sprite);
    Position(t, 10, 10);
    auto* scale = ParamTrack(TRACK_REAL, "scale");
    AddReal(scale, 0, 100, false, {2, 2});
    AppendChild(t, scale);
    AppendTrack(s, t);
    const int32_t id = Create(s);
    Draw(id, 0);
    EXPECT_EQ(Lit(Rgba(0, 255, 0)) + Lit(Rgba(255, 0, 0)), 16 * 16);
    EXPECT_EQ(At(10, 17), Rgba(0, 255, 0));
    EXPECT_EQ(At(13, 17), c.at3);
    Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  }
}

}  // namespace
