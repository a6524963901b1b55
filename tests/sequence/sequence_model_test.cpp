// The sequence object model: keyframe order and refusal, change stamps
// through real keyframes' curves, parameter kinds from names, links, the
// track map, the tables, the path stack and the keyframe searches.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "sequence/sequence.h"
#include "sequence_env.h"
#include "world/rooms/layer.h"

namespace {

class SequenceModel : public SequenceTest {
 protected:
  void TearDown() override {
    Sequence_FreeAll();
    SequenceTest::TearDown();
  }
  static std::vector<float> Keys(const CKeyFrameStore& s) {
    std::vector<float> keys;
    for (int32_t i = 0; i < s.GetKeyframeCount(); ++i) keys.push_back(s.At(i)->key);
    return keys;
  }
  static bool Add(CKeyFrameStore* s, float key, float length = 1, bool stretch = false) {
    KeyChannelMap none;
    return s->AddKeyframe(key, length, stretch, false, none);
  }
};

TEST_F(SequenceModel, KeyframesGoInKeyOrderOncePerKeyWithDoublingCapacity) {
  auto* s = new CKeyFrameStore(TRACK_GRAPHIC);
  std::vector<int32_t> capacities;
  for (float k : {10.0f, 5.0f, 7.0f}) {
    EXPECT_TRUE(Add(s, k));
    capacities.push_back(s->capacity);
  }
  EXPECT_EQ(Keys(*s), (std::vector<float>{5, 7, 10}));
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4}));

  KeyChannelMap map{{0, new CGraphicTrackKey()}};
  EXPECT_FALSE(s->AddKeyframe(7, 1, false, false, map));
  EXPECT_EQ(map.size(), 1u);  // still the caller's
  EXPECT_EQ(s->GetKeyframeCount(), 3);

  EXPECT_TRUE(Add(s, 0.0f));
  EXPECT_FALSE(Add(s, -0.0f));
  const int32_t before = s->changeStamp;
  EXPECT_TRUE(s->AddKeyframe(1, 1, false, false, map));
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(s->IsDirty(before));
  EXPECT_EQ(s->changeStamp, s->At(1)->changeStamp + 1);  // keyframe first, then the store
  delete s;
}

TEST_F(SequenceModel, ACurveOrKeyEditDirtiesTheRealKeyframe) {
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  auto* store = new CKeyFrameStore(TRACK_REAL);
  auto* key = new CRealTrackKey();
  key->curve = curve->id;
  KeyChannelMap map{{0, key}};
  ASSERT_TRUE(store->AddKeyframe(0, 1, false, false, map));
  Keyframe* f = store->At(0);
  const int32_t stamp = f->changeStamp;
  EXPECT_FALSE(f->IsDirty(stamp));
  curve->MarkDirty();
  EXPECT_TRUE(f->IsDirty(stamp));
  EXPECT_TRUE(store->IsDirty(stamp));
  // A change of the key itself does too: a script's edit of its value
  // must reach the cache rows.
  const int32_t after = f->changeStamp;
  EXPECT_FALSE(f->IsDirty(after));
  key->MarkDirty();
  EXPECT_TRUE(f->IsDirty(after));
  delete store;
}

TEST_F(SequenceModel, KeysOfAnotherClassReadAsNone) {
  auto* store = new CKeyFrameStore(TRACK_REAL);
  KeyChannelMap map{{2, new CGraphicTrackKey()}};
  ASSERT_TRUE(store->AddKeyframe(0, 1, false, false, map));
  EXPECT_EQ(store->At(0)->GetFirstChannelKey(), nullptr);
  EXPECT_EQ(store->At(0)->GetKey(2), nullptr);
  auto* foreign = new CKeyFrameStore(TRACK_GRAPHIC);
  ASSERT_TRUE(Add(foreign, 3));
  store->keyframes.push_back(foreign->keyframes[0]);  // as a script view can
  EXPECT_EQ(store->At(1), nullptr);
  EXPECT_EQ(store->GetKeyframeIndexAt(3.5f, 10), -1);
  delete store;
  delete foreign;
}

TEST_F(SequenceModel, SubTypeFromNameIgnoresCaseButNotSpelling) {
  const struct {
    const char* name;
    int32_t subType;
  } cases[] = {{"IMAGE_ANGLE", 8},
               {"image-angle", 0},
               {nullptr, 0},
               {"Position", 14},
               {"frameSize", 20},
               {"frame_size", 20},
               {"PARAGRAPH_spacing", 23},
               {"blend_multiply", 10},
               {"image_blend", 10},
               {"colour", 0}};
  auto* t = SequenceTrack_Create(TRACK_REAL);
  for (const auto& c : cases) {
    t->subType = 99;
    if (c.name)
      t->name = c.name;
    else
      t->name.reset();
    t->SubTypeFromName();
    EXPECT_EQ(t->subType, c.subType) << (c.name ? c.name : "(none)");
  }
  delete t->keyframeStore;
  delete t;
}

TEST_F(SequenceModel, TrackKindsHaveTheirStoresAndModelNames) {
  for (int32_t type = 0; type <= 19; ++type) {
    CSequenceBaseTrack* t = SequenceTrack_Create(type);
    const bool known = SequenceTrack_ModelName(type) != nullptr;
    EXPECT_EQ(t != nullptr, known) << type;
    if (!t) continue;
    EXPECT_EQ(t->objectKind, OBJECT_KIND_SEQUENCE_TRACK);
    EXPECT_EQ(t->GetKeyframeStore() != nullptr, SequenceTrack_HasKeys(type)) << type;
    if (t->GetKeyframeStore()) {
      EXPECT_EQ(t->GetKeyframeStore()->keyClass, type);
    }
    delete t->keyframeStore;
    delete t;
  }
  EXPECT_STREQ(SequenceTrack_ModelName(TRACK_CLIPMASK_SUBJECT), "ClipMask_Subject");
  EXPECT_EQ(SequenceTrack_ModelName(12), nullptr);
}

TEST_F(SequenceModel, ASequenceStartsWithItsDefaultsAndEventMembers) {
  CSequence* s = CSequenceManager::Get().CreateSequence();
  EXPECT_EQ(s->objectKind, OBJECT_KIND_SEQUENCE);
  EXPECT_EQ(s->playbackSpeed, 30.0f);
  EXPECT_EQ(s->volume, 1.0f);
  EXPECT_EQ(s->messageEventKeyframes->keyClass, KEY_MESSAGE_EVENT);
  EXPECT_EQ(s->momentKeyframes->keyClass, KEY_MOMENT);
  for (const char* member : kSequenceEventMembers) {
    const RValue* v = KKObjectBase_FindVarRefByName(s, member);
    ASSERT_NE(v, nullptr) << member;
    EXPECT_EQ(v->real, -1.0) << member;
  }
  auto* moment = new CMomentEventKey();
  ASSERT_NE(KKObjectBase_FindVarRefByName(moment, "event"), nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(moment, "event")->real, -1.0);
  delete moment;
}

TEST_F(SequenceModel, ACollectedTrackLeavesTheMapAndTakesItsCurvesAlong) {
  GC_Init();
  CSequenceBaseTrack* kept = SequenceTrack_Create(TRACK_GROUP);
  ObjectContainer_Add(kept);
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_REAL);
  EXPECT_EQ(t->trackId, kept->trackId + 1);
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  const int32_t curveId = curve->id;
  t->AddOwnedCurve(curve);
  const int32_t id = t->trackId;
  EXPECT_EQ(SequenceTrackMap_Find(id), t);
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(SequenceTrackMap_Find(id), nullptr);
  EXPECT_EQ(CAnimCurveManager::Get().GetCurveFromID(curveId), nullptr);
  EXPECT_EQ(SequenceTrackMap_Find(kept->trackId), kept);
  ObjectContainer_Remove(kept);
  GC_CollectAll();
}

TEST_F(SequenceModel, LinksAreFollowedCachedAndACycleEndsTheWalk) {
  CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_REAL);
  CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_REAL);
  CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_REAL);
  a->SetTag(std::make_unique<TagLink>(b->trackId));
  EXPECT_EQ(SequenceTrack_FollowLink(a), b);
  EXPECT_EQ(static_cast<TagLink*>(a->tags[TAG_LINK].get())->cachedTarget, b);
  EXPECT_EQ(SequenceTrack_EffectiveStore(a), b->keyframeStore);
  EXPECT_EQ(SequenceTrack_EffectiveStore(c), c->keyframeStore);
  // a -> b -> c -> a: the walk stops before meeting a again; c serves.
  b->SetTag(std::make_unique<TagLink>(c->trackId));
  c->SetTag(std::make_unique<TagLink>(a->trackId));
  EXPECT_EQ(SequenceTrack_GetKeyframeStore(a), c->keyframeStore);
  // A link to itself leaves the track's own store.
  CSequenceBaseTrack* d = SequenceTrack_Create(TRACK_GRAPHIC);
  d->SetTag(std::make_unique<TagLink>(d->trackId));
  EXPECT_EQ(SequenceTrack_GetKeyframeStore(d), d->keyframeStore);
  d->SetTag(std::make_unique<TagInvisible>());
  EXPECT_FALSE(d->IsVisible());
  EXPECT_TRUE(d->IsEnabled());
  d->SetTag(std::make_unique<TagDisable>());
  EXPECT_FALSE(d->IsEnabled());
  for (CSequenceBaseTrack* t : {a, b, c, d}) {
    delete t->keyframeStore;
    delete t;
  }
}

TEST_F(SequenceModel, TablesReuseTheLowestIdAndDoubleTheirCapacity) {
  CSequenceManager& m = CSequenceManager::Get();
  std::vector<int32_t> capacities;
  std::vector<CSequence*> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(m.CreateSequence());
    capacities.push_back(m.sequenceCapacity());
    EXPECT_EQ(made.back()->id, i);
    EXPECT_TRUE(ObjectContainer_Contains(made.back()));
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
  m.DestroySequence(made[1]);
  EXPECT_FALSE(ObjectContainer_Contains(made[1]));
  EXPECT_EQ(m.GetSequenceFromID(1), nullptr);
  EXPECT_EQ(m.CreateSequence()->id, 1);
  EXPECT_EQ(m.GetSequenceFromID(-1), nullptr);
  EXPECT_EQ(m.GetSequenceFromID(m.sequenceCapacity()), nullptr);
  made[3]->name = "walk";
  made[4]->name = "walk";
  made[2]->name = "Walk";
  EXPECT_EQ(m.FindSequenceByName("walk"), made[3]);
  EXPECT_EQ(Sequence_FindIndexByName("WALK"), -1);
  EXPECT_STREQ(Sequence_GetName(2), "Walk");
  EXPECT_TRUE(m.IsSequence(made[0]));
  EXPECT_EQ(m.CreateInstance()->id, 0);
  EXPECT_EQ(m.CreateInstance()->id, 1);
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  Sequence_FreeAll();
  EXPECT_EQ(m.sequenceCapacity(), 0);
  EXPECT_EQ(m.instanceCapacity(), 0);
  EXPECT_FALSE(Sequence_Exists(0));
  EXPECT_FALSE(ObjectContainer_Contains(made[0]));
  // Game end empties the curve table too.
  EXPECT_EQ(CAnimCurveManager::Get().count, 0);
  EXPECT_FALSE(ObjectContainer_Contains(curve));
}

TEST_F(SequenceModel, ThePathStackGuardPopsWhenAnErrorUnwinds) {
  SequenceObjectStack_Pop();
  EXPECT_TRUE(SequenceObjectStack().empty());
  CSequence* s = CSequenceManager::Get().CreateSequence();
  try {
    SequenceObjectStackGuard outer(s);
    SequenceObjectStackGuard inner(s->messageEventKeyframes);
    EXPECT_EQ(SequenceObjectStack().size(), 2u);
    throw std::runtime_error("script error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(SequenceObjectStack().empty());
}

// ---- Searches ----

struct KF {
  float key, length;
  bool stretch;
};

CKeyFrameStore* StoreOf(std::initializer_list<KF> list) {
  auto* s = new CKeyFrameStore(TRACK_GRAPHIC);
  for (const KF& k : list) {
    KeyChannelMap none;
    s->AddKeyframe(k.key, k.length, k.stretch, false, none);
  }
  return s;
}

TEST_F(SequenceModel, KeyframeAtAHeadAndSpans) {
  const struct {
    std::initializer_list<KF> store;
    float head, length;
    int32_t index;
  } cases[] = {
      {{}, 0, 10, -1},
      {{{0, 1, true}, {10, 1, true}, {20, 1, true}}, 25, 30, 2},
      {{{0, 1, true}, {10, 1, true}, {20, 1, true}}, 15, 30, 1},
      {{{0, 1, true}, {10, 1, true}, {20, 1, true}}, 5, 30, 0},
      {{{0, 1, true}, {10, 1, true}, {20, 1, true}}, 1000, 30, 2},
      {{{0, 10, false}}, 0, 10, 0},
      {{{0, 10, false}}, 9.5f, 10, 0},
      {{{0, 10, false}}, 10, 10, 0},  // only because 10 is the end
      {{{0, 10, false}}, 10, 12, -1},
      {{{0, 2, false}, {5, 2, false}}, 3, 10, -1},
      {{{0, 2, false}, {5, 2, false}}, 6, 10, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CKeyFrameStore* s = StoreOf(cases[i].store);
    EXPECT_EQ(s->GetKeyframeIndexAt(cases[i].head, cases[i].length), cases[i].index) << "case " << i;
    delete s;
  }
  CKeyFrameStore* s = StoreOf({{0, 4, true}, {10, 10, false}});
  EXPECT_EQ(s->GetKeyframeSpan(0, 30), 9);  // one frame shorter when stretched
  EXPECT_EQ(s->GetKeyframeSpan(1, 30), 10);
  EXPECT_EQ(s->GetKeyframeSpan(2, 30), 0);
  s->At(1)->stretch = true;
  EXPECT_EQ(s->GetKeyframeSpan(1, 30), 19);
  delete s;
  EXPECT_EQ(FmodPositive(-0.5f, 10), 9.5f);
  EXPECT_EQ(FmodPositive(10, 10), 0);
  EXPECT_EQ(FmodPositive(3, 0), 3);
}

TEST_F(SequenceModel, KeyframeRangesUnderEachLoopMode) {
  // Keyframes at 1, 5 and 9, each one frame long.
  const struct {
    const char* name;
    int32_t mode;
    float rate, from, to, direction;
    bool includeEnd, wrapped;
    bool found;
    int32_t s0, e0, s1, e1;
  } cases[] = {
      {"once forward", 0, 1, 0, 6, 1, false, false, true, 0, 1, -1, -1},
      {"once backward swaps", 0, 1, 6, 0, -1, false, false, true, 1, 0, -1, -1},
      {"once between keyframes", 0, 1, 2.5f, 4.5f, 1, false, false, false, -1, -1, -1, -1},
      {"loop wraps forward", 1, 1, 8, 2, 1, false, false, true, 2, 2, 0, 0},
      {"loop from the end", 1, 1, 10, 2, 1, true, false, true, -1, -1, 0, 0},
      {"loop wrapped flag", 1, 1, 4, 6, 1, false, true, true, 1, 2, 0, 1},
      {"loop backward wraps", 1, 1, 2, 8, -1, false, false, true, 0, 0, 2, 2},
      {"ping-pong plain", 2, 1, 0, 6, 1, false, false, true, 0, 1, -1, -1},
      {"ping-pong short step bounces", 2, 1, 5.2f, 5.3f, 1, false, false, true, 1, 0, 0, 1},
      {"ping-pong bounce at the end", 2, 1, 9.5f, 8.5f, -1, false, true, true, 2, 2, 2, 2},
      {"unknown mode", 3, 1, 0, 6, 1, false, false, false, -1, -1, -1, -1},
  };
  CKeyFrameStore* s = StoreOf({{1, 1, false}, {5, 1, false}, {9, 1, false}});
  for (const auto& c : cases) {
    int32_t starts[2] = {7, 7}, ends[2] = {7, 7};
    EXPECT_EQ(s->GetKeyframeIndexRanges(c.mode, c.rate, 10, c.from, c.to, c.direction, starts, ends,
                                        c.includeEnd, c.wrapped),
              c.found)
        << c.name;
    EXPECT_EQ(starts[0], c.s0) << c.name;
    EXPECT_EQ(ends[0], c.e0) << c.name;
    EXPECT_EQ(starts[1], c.s1) << c.name;
    EXPECT_EQ(ends[1], c.e1) << c.name;
  }
  CKeyFrameStore* empty = StoreOf({});
  int32_t starts[2], ends[2];
  EXPECT_FALSE(empty->GetKeyframeIndexRanges(1, 1, 10, 8, 2, 1, starts, ends, false, false));
  delete empty;
  delete s;
}

}  // namespace
