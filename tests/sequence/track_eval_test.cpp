// Track evaluation: nodes per list position, re-evaluation only on a moved
// head, apply-once locks, the combination with the parent's values, the
// parent's origin, disabled tracks and nested sequences.
#include "sequence/track_eval.h"

#include <cmath>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "sequence_builders.h"
#include "sequence_env.h"

namespace {

class TrackEval : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    seq_ = CSequenceManager::Get().CreateSequence();
    seq_->length = 20;
    seq_->playbackSpeed = 1;
    seq_->playbackSpeedType = 1;
    inst_ = CSequenceManager::Get().CreateInstance();
    inst_->sequenceIndex = seq_->id;
  }
  void TearDown() override {
    Sequence_FreeAll();
    SequenceTest::TearDown();
  }
  void Evaluate(float head, float previous) { EvaluateSequence(seq_, head, previous); }
  void EvaluateSequence(CSequence* s, float head, float previous) {
    Matrix44 world = Matrix44::Identity();
    Sequence_EvaluateTracks(nullptr, s, inst_, &inst_->activeTracks, inst_, &world, nullptr, s->tracks, head,
                            previous, 1, false);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], r == c ? 1.0f : 0.0f);  // world comes back
  }
  TrackEvalNode* Root() const { return inst_->activeTracks; }

  CSequence* seq_ = nullptr;
  CSequenceInstance* inst_ = nullptr;
};

TEST_F(TrackEval, TheLocalMatrixIsOriginScaleRotationThenPosition) {
  auto translation = [](float x, float y) {
    Matrix44 m = Matrix44::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
  };
  Matrix44 scale = Matrix44::Identity(), rotation, want = translation(-3, 5);
  scale.m[0][0] = 2;
  scale.m[1][1] = -0.5f;
  Matrix_BuildRotationZ(&rotation, 30);
  Matrix_Multiply(&want, want, scale);
  Matrix_Multiply(&want, want, rotation);
  Matrix_Multiply(&want, want, translation(10, 20));
  Matrix44 start;
  Matrix_BuildRotationZ(&start, -75);
  Matrix_Multiply(&want, start, want);
  Matrix44 got = start;
  TrackEvalNode_BuildMatrix(&got, 10, 20, 2, -0.5f, 30, 3, -5);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(got.m[r][c], want.m[r][c]) << r << "," << c;
}

TEST_F(TrackEval, AStillHeadReEvaluatesNothingAndAddsNoOriginTwice) {
  const int32_t sprite = Sprite_CreateEmpty();
  Sprite_Get(sprite)->originX = 3;
  Sprite_Get(sprite)->originY = 4;
  CSequenceBaseTrack* g = GraphicShowing(sprite, 20);
  AddPositionChild(g, 20, 10, 20);
  AppendTrack(seq_, g);

  Evaluate(1, 0);
  TrackEvalNode* n = Root();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->spriteIndex, sprite);
  EXPECT_EQ(n->xorigin, 3);
  EXPECT_EQ(n->yorigin, 4);
  EXPECT_EQ(n->posx, 10);
  // Translation of T(-3, -4) x T(10, 20).
  EXPECT_EQ(n->matrix.m[3][0], 7);
  EXPECT_EQ(n->matrix.m[3][1], 16);

  n->posx = 77;  // as a script setter would
  Evaluate(1, 1);
  EXPECT_EQ(Root(), n);
  EXPECT_EQ(n->posx, 77);
  EXPECT_EQ(n->xorigin, 3);
  EXPECT_EQ(n->matrix.m[3][0], 7);

  Evaluate(2, 1);
  EXPECT_EQ(n->posx, 10);
  EXPECT_EQ(n->xorigin, 3);
  EXPECT_EQ(n->evalHeadPosition, 2);
  // A NaN head counts as moved, every time.
  Evaluate(NAN, 2);
  n->posx = 5;
  Evaluate(NAN, NAN);
  EXPECT_EQ(n->posx, 10);
}

TEST_F(TrackEval, TwoApplyOncePositionTracksWriteOnceBetweenThem) {
  CSequenceBaseTrack* g = SequenceTrack_Create(TRACK_GROUP);
  for (float x : {1.0f, 5.0f}) {
    CSequenceParameterTrack* pos = ParamTrack(TRACK_REAL, "position");
    pos->applyOnce = true;
    AddReal(pos, 0, 20, false, {x, x + 1});
    AppendChild(g, pos);
  }
  AppendTrack(seq_, g);
  Evaluate(0.5f, 0);
  TrackEvalNode* n = Root();
  EXPECT_EQ(n->posx, 1);
  EXPECT_EQ(n->posy, 2);
  EXPECT_EQ(n->paramsLocked, SubParamBit(SUB_POSITION));
  n->posx = 9;
  Evaluate(1.5f, 0.5f);
  EXPECT_EQ(n->posx, 9);
  EXPECT_EQ(n->paramsSet, 0u);
  EXPECT_EQ(n->paramsLocked, SubParamBit(SUB_POSITION));
}

TEST_F(TrackEval, BlendMultiplyCombinesWithTheParentsColour) {
  struct Case {
    bool parentWrites, childWrites;
    float r, g, b, a;
  };
  const float half = 128.0f / 255.0f;
  const Case cases[] = {
      {false, true, 1, 0, 0, 1},
      {true, true, half, 0, 0, 1},
      {true, false, half, half, half, 1},
  };
  for (const Case& c : cases) {
    Sequence_FreeAll();
    SetUp();
    CSequenceBaseTrack* parent = SequenceTrack_Create(TRACK_GROUP);
    if (c.parentWrites) {
      CSequenceParameterTrack* blend = ParamTrack(TRACK_COLOUR, "blend_multiply");
      AddColour(blend, 0, 20, false, 0xFF808080);
      AppendChild(parent, blend);
    }
    CSequenceBaseTrack* child = SequenceTrack_Create(TRACK_GROUP);
    if (c.childWrites) {
      CSequenceParameterTrack* blend = ParamTrack(TRACK_COLOUR, "blend_multiply");
      AddColour(blend, 0, 20, false, 0xFF0000FF);
      AppendChild(child, blend);
    }
    AppendChild(parent, child);
    AppendTrack(seq_, parent);
    Evaluate(1, 0);
    const TrackEvalNode* n = Root()->firstChild;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent, Root());
    const float want[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(n->colormultiply[k], want[k]) << c.parentWrites << c.childWrites << " component " << k;
  }
}

TEST_F(TrackEval, TraitsBitZeroKeepsTheChildrenOffTheParentsOrigin) {
  for (int32_t traits : {0, 1}) {
    Sequence_FreeAll();
    SetUp();
    CSequenceBaseTrack* parent = SequenceTrack_Create(TRACK_GROUP);
    parent->traits = traits;
    CSequenceParameterTrack* origin = ParamTrack(TRACK_REAL, "origin");
    AddReal(origin, 0, 20, false, {10, 20});
    AppendChild(parent, origin);
    AppendChild(parent, SequenceTrack_Create(TRACK_GROUP));
    AppendTrack(seq_, parent);
    Evaluate(1, 0);
    const TrackEvalNode* child = Root()->firstChild;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->matrix.m[3][0], traits ? 0 : 10) << traits;
    EXPECT_EQ(child->matrix.m[3][1], traits ? 0 : 20) << traits;
    EXPECT_EQ(Root()->paramsLocked, 0u);  // origin never locks
  }
}

TEST_F(TrackEval, DisabledTracksTakeNoNodeAndDisabledParametersWriteNothing) {
  CSequenceBaseTrack* off = SequenceTrack_Create(TRACK_GROUP);
  off->SetTag(std::make_unique<TagDisable>());
  AppendChild(off, SequenceTrack_Create(TRACK_GROUP));
  CSequenceBaseTrack* on = SequenceTrack_Create(TRACK_GROUP);
  CSequenceParameterTrack* rotation = ParamTrack(TRACK_REAL, "rotation");
  AddReal(rotation, 0, 20, false, {45});
  rotation->SetTag(std::make_unique<TagDisable>());
  AppendChild(on, rotation);
  AppendTrack(seq_, off);
  AppendTrack(seq_, on);
  Evaluate(1, 0);
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->track, on);
  EXPECT_EQ(Root()->nextSibling, nullptr);
  EXPECT_EQ(Root()->firstChild, nullptr);
  EXPECT_EQ(Root()->rotation, 0);
  EXPECT_EQ(Root()->paramsSet, 0u);
}

TEST_F(TrackEval, ANestedSequenceIsEvaluatedOnlyInsideItsCrossedRange) {
  CSequence* nested = CSequenceManager::Get().CreateSequence();
  nested->length = 10;
  nested->playbackSpeed = 1;
  nested->playbackSpeedType = 1;
  nested->xorigin = 2;
  AppendTrack(nested, SequenceTrack_Create(TRACK_GROUP));
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_SEQUENCE);
  AddSequenceKey(t, 5, 5, nested->id);
  AppendTrack(seq_, t);
  struct Case {
    float previous, head;
    bool active;
  };
  const Case cases[] = {{0, 3, false}, {4, 6, true}, {5, 5, false}, {11, 12, false}, {6, 7, true}};
  for (const Case& c : cases) {
    Evaluate(c.head, c.previous);
    const TrackEvalNode* n = Root();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->sequenceID, c.active ? nested->id : -1) << c.previous << " -> " << c.head;
    if (c.active) {
      EXPECT_EQ(n->xorigin, 2);
      ASSERT_NE(n->firstChild, nullptr);
      EXPECT_EQ(n->firstChild->evalHeadPosition, c.head - 5);  // the nested sequence's own head
    }
  }
}

TEST_F(TrackEval, ImageSpeedCountsTheFramesSinceTheGraphicKeyframe) {
  CSequenceBaseTrack* g = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(g, 4, 16, -1);
  CSequenceParameterTrack* speed = ParamTrack(TRACK_REAL, "image_speed");
  AddReal(speed, 0, 20, false, {2});
  AppendChild(g, speed);
  AppendTrack(seq_, g);
  Evaluate(9, 8);
  EXPECT_EQ(Root()->imagespeed, 2);
  EXPECT_FLOAT_EQ(Root()->imageSpeedFrames, 10);  // 5 frames from the key at 4, at speed 2
  EXPECT_TRUE(Root()->overrideFlags & kOverrideImageSpeed);
  Evaluate(2, 1);  // before the graphic keyframe
  EXPECT_EQ(Root()->imageSpeedFrames, -1);
}

TEST_F(TrackEval, ALinkCycleEndsAtTheLastNewTrack) {
  CSequenceParameterTrack* a = ParamTrack(TRACK_REAL, "rotation");
  CSequenceParameterTrack* b = ParamTrack(TRACK_REAL, "rotation");
  AddReal(b, 0, 20, false, {30});
  a->SetTag(std::make_unique<TagLink>(b->trackId));
  b->SetTag(std::make_unique<TagLink>(a->trackId));
  float v = 0;
  ASSERT_TRUE(SequenceTrack_GetLinkedValue(a, 0, 3, 20, &v));
  EXPECT_EQ(v, 30);
  CSequenceBaseTrack* g = SequenceTrack_Create(TRACK_GROUP);
  AppendChild(g, a);
  AppendTrack(seq_, g);
  Evaluate(3, 2);
  EXPECT_EQ(Root()->rotation, 30);
}

TEST_F(TrackEval, ASequenceNestingItselfIsNotWalkedAgain) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_SEQUENCE);
  AddSequenceKey(t, 0, 20, seq_->id);
  AppendTrack(seq_, t);
  Evaluate(2, 1);
  EXPECT_EQ(Root()->sequenceID, seq_->id);
  EXPECT_EQ(Root()->firstChild, nullptr);
}

}  // namespace
