// The SEQN reader through writer-made images: list order, key snapping,
// event keyframes, event scripts, record layouts, embedded curves, links,
// duplicates, nesting and damage.
#include "sequence/sequence_load.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/code/builtin_table.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "sequence/sequence_room.h"
#include "sequence_env.h"
#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/scene/room_chunk.h"
#include "shell/writer/scene/sequence_chunk.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"

namespace {

using namespace datafile;

// Where a whole text of the string table starts.
size_t TextAtName(const std::vector<uint8_t>& image, const char* text) {
  const std::string needle = std::string(1, '\0') + text + std::string(1, '\0');
  const std::string_view all(reinterpret_cast<const char*>(image.data()), image.size());
  return all.find(needle) + 1;
}

class SequenceLoad : public SequenceTest {
 protected:
  void TearDown() override {
    Sequence_FreeAll();
    SequenceTest::TearDown();
  }
  static std::vector<uint8_t> Image(std::vector<std::optional<SequenceDef>> list) {
    DataWriter w;
    WriteSEQN(w, list);
    return w.Finish();
  }
  std::string Load(const std::vector<uint8_t>& image) {
    image_ = image;
    return LoadChunk(Sequence_LoadChunk, image_, "SEQN");
  }
  static CSequence* Seq(int32_t id) { return CSequenceManager::Get().GetSequenceFromID(id); }
  static SequenceTrackDef Track(std::string model, std::string name) {
    SequenceTrackDef t;
    t.model = std::move(model);
    t.name = std::move(name);
    return t;
  }
  std::vector<uint8_t> image_;
};

TEST_F(SequenceLoad, ListsRunInReverseFileOrderWithParents) {
  SequenceDef s;
  s.name = "walk";
  SequenceTrackDef a = Track("GroupTrack", "A");
  a.children = {Track("GroupTrack", "D"), Track("GraphicTrack", "E")};
  s.tracks = {a, Track("GroupTrack", "B"), Track("RealTrack", "C")};
  ASSERT_EQ(Load(Image({std::nullopt, s})), "");
  ASSERT_NE(Seq(0), nullptr);
  EXPECT_FALSE(Seq(0)->name.has_value());
  CSequence* q = Seq(1);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->fromDataFile);
  EXPECT_EQ(*q->name, "walk");
  std::vector<std::string> top;
  for (CSequenceBaseTrack* t = q->tracks; t; t = t->next) top.push_back(*t->name);
  EXPECT_EQ(top, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(q->lastTrack, q->tracks->next->next);
  CSequenceBaseTrack* A = q->lastTrack;
  EXPECT_EQ(A->type, TRACK_GROUP);
  EXPECT_EQ(A->keyframeStore, nullptr);
  ASSERT_NE(A->firstChild, nullptr);
  EXPECT_EQ(*A->firstChild->name, "E");
  EXPECT_EQ(*A->lastChild->name, "D");
  EXPECT_EQ(A->firstChild->parent, A);
  EXPECT_EQ(q->tracks->type, TRACK_REAL);
  // Ids in reading order: a track before its children.
  EXPECT_EQ(A->firstChild->trackId, A->trackId + 2);
  // A second chunk finds the table filled: its sequences' ids are their slots.
  ASSERT_EQ(Load(Image({s})), "");
  ASSERT_NE(Seq(2), nullptr);
  EXPECT_EQ(Seq(2)->id, 2);
}

TEST_F(SequenceLoad, EventKeyframesSnapHaveNoLengthAndScriptsCount) {
  SequenceDef s;
  s.length = 60;
  s.messages = {{59.9999f, 5, false, false, {{0, {"hit", ""}}}},
                {59.9997f, 5, false, false, {}},
                {10, 1, false, false, {}},
                {10, 1, false, false, {}}};
  // A builtin's name stands in for a script: the lookup finds both.
  s.event_scripts = {
      {3, "timeline_exists"}, {-1, "timeline_exists"}, {9, "timeline_exists"}, {2, ""}, {1, "scr_missing"}};
  s.moments = {{4, 0, false, false, {{0, {"timeline_exists"}, 1}, {1, {"scr_step", "a", "b"}}}},
               {5, 0, false, false, {{0, {"scr_missing"}, 1}}}};
  ASSERT_EQ(Load(Image({s})), "");
  CSequence* q = Seq(0);
  CKeyFrameStore* m = q->messageEventKeyframes;
  ASSERT_EQ(m->GetKeyframeCount(), 3);  // the second at 10 dropped
  EXPECT_EQ(m->At(0)->key, 10);
  EXPECT_EQ(m->At(1)->key, 59.9997f);
  EXPECT_EQ(m->At(2)->key, 60);
  EXPECT_EQ(m->At(2)->length, 0);
  auto* hit = TrackKey_As<CMessageEventKey>(m->At(2)->GetFirstChannelKey(), KEY_MESSAGE_EVENT);
  ASSERT_NE(hit, nullptr);
  ASSERT_EQ(hit->events.size(), 2u);
  EXPECT_EQ(*hit->events[0], "hit");
  EXPECT_FALSE(hit->events[1].has_value());
  EXPECT_EQ(q->eventScriptCount, 4);
  ASSERT_EQ(q->eventScripts.size(), 1u);  // index 3 only; -1 and 9 just count
  EXPECT_EQ(q->eventScripts.begin()->first, 3);
  // The moment record with three names keeps its first; the next record
  // starts after them.
  ASSERT_EQ(q->momentKeyframes->GetKeyframeCount(), 2);
  Keyframe* f = q->momentKeyframes->At(0);
  EXPECT_EQ(f->channels.size(), 2u);
  auto* second = TrackKey_As<CMomentEventKey>(f->GetKey(1), KEY_MOMENT);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second->scriptName, "scr_step");
  auto* first = TrackKey_As<CMomentEventKey>(f->GetFirstChannelKey(), KEY_MOMENT);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Sequence_Prepare());
  EXPECT_FALSE(first->scriptName.has_value());
  EXPECT_EQ(KKObjectBase_FindVarRefByName(first, "event")->kind, VALUE_OBJECT);
  auto* missing = TrackKey_As<CMomentEventKey>(q->momentKeyframes->At(1)->GetFirstChannelKey(), KEY_MOMENT);
  EXPECT_FALSE(missing->scriptName.has_value());  // released, found or not
  EXPECT_EQ(KKObjectBase_FindVarRefByName(missing, "event")->real, -1.0);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(q, "event_step")->kind, VALUE_OBJECT);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(q, "event_destroy")->real, -1.0);
}

TEST_F(SequenceLoad, RecordLayoutsOfEachKind) {
  SequenceDef s;
  SequenceTrackDef text = Track("TextTrack", "t");
  text.keyframes = {{0, 1, false, false, {{0, {0, 2, 0x0102, 5}, 0, "hello"}}},
                    {1, 1, false, false, {{0, {0, 1, 0, 5}, 0, ""}}}};
  SequenceTrackDef flag = Track("BoolTrack", "b");
  flag.keyframes = {{0, 1, false, false, {{0, {0x100}}}}, {1, 1, false, false, {{0, {0x101}}}}};
  SequenceTrackDef colour = Track("ColourTrack", "c");
  colour.interpolation = 1;
  SequenceKeyDef curved{
      0, {0xff00ff00u, 1, 0xffffffffu}, -1, "", std::vector<CurveChannelDef>{{"x", 0, 16, {{0, 1}, {1, 2}}}}};
  colour.keyframes = {{0, 1, false, false, {curved, {1, {7, 0, 0xffffffffu}}}}, {0, 1, false, false, {}}};
  SequenceTrackDef audio = Track("AudioTrack", "a");
  audio.keyframes = {{2, 3, true, true, {{4, {11, 12, 13}}, {4, {21, 22, 23}}}}};
  s.tracks = {text, flag, colour, audio};
  ASSERT_EQ(Load(Image({s})), "");
  CSequenceBaseTrack* t = Seq(0)->lastTrack;
  auto* k0 = TrackKey_As<CTextTrackKey>(t->keyframeStore->At(0)->GetKey(0), TRACK_TEXT);
  auto* k1 = TrackKey_As<CTextTrackKey>(t->keyframeStore->At(1)->GetKey(0), TRACK_TEXT);
  ASSERT_TRUE(k0 && k1);
  EXPECT_EQ(*k0->text, "hello");
  EXPECT_FALSE(k0->wrap);  // only exactly 1 wraps
  EXPECT_TRUE(k1->wrap);
  EXPECT_FALSE(k1->text.has_value());
  EXPECT_EQ(k0->alignment, 0x0102);
  EXPECT_EQ(k0->fontIndex, 5);
  CSequenceBaseTrack* b = t->prev;
  EXPECT_FALSE(TrackKey_As<CBoolTrackKey>(b->keyframeStore->At(0)->GetKey(0), TRACK_BOOL)->value);
  EXPECT_TRUE(TrackKey_As<CBoolTrackKey>(b->keyframeStore->At(1)->GetKey(0), TRACK_BOOL)->value);
  CSequenceBaseTrack* c = b->prev;
  EXPECT_EQ(static_cast<CSequenceParameterTrack*>(c)->interpolation, 1);
  ASSERT_EQ(c->keyframeStore->GetKeyframeCount(), 1);
  auto* ck = TrackKey_As<CColorTrackKey>(c->keyframeStore->At(0)->GetKey(0), TRACK_COLOUR);
  ASSERT_NE(ck, nullptr);
  ASSERT_NE(ck->embeddedCurve, nullptr);
  EXPECT_EQ(ck->embeddedCurve->id, -1);  // outside the table
  EXPECT_EQ(CAnimCurveManager::Get().count, 0);
  ASSERT_EQ(ck->embeddedCurve->channels.size(), 1u);
  EXPECT_EQ(ck->embeddedCurve->channels[0]->points.size(), 2u);
  EXPECT_EQ(TrackKey_As<CColorTrackKey>(c->keyframeStore->At(0)->GetKey(1), TRACK_COLOUR)->colour, 7);
  CSequenceBaseTrack* a = c->prev;
  Keyframe* af = a->keyframeStore->At(0);
  EXPECT_TRUE(af->stretch && af->disabled);
  EXPECT_EQ(af->length, 3);
  auto* ak = TrackKey_As<CAudioTrackKey>(af->GetKey(4), TRACK_AUDIO);
  EXPECT_EQ(ak->soundIndex, 21);  // the later record of a channel replaces
  EXPECT_EQ(ak->playbackMode, 23);
}

TEST_F(SequenceLoad, OwnedCurvesGoToTheTableAndLinkedKeysToTheTarget) {
  SequenceDef s;
  SequenceTrackDef target = Track("RealTrack", "target");
  target.curves = {{{"c", 0, 16, {{0, 0}, {1, 1}}}}};
  target.tags = {{1}, {2}, {7}};
  SequenceTrackDef linked = Track("RealTrack", "linked");
  const int32_t first = SequenceTrackIdCounter();
  linked.tags = {{0, first}};
  linked.keyframes = {{3, 1, false, false, {{0, {0x40000000u, 0, 0}}}}};
  s.tracks = {target, linked};
  ASSERT_EQ(Load(Image({s})), "");
  CSequenceBaseTrack* t = Seq(0)->lastTrack;
  ASSERT_EQ(t->trackId, first);
  ASSERT_EQ(t->ownedCurves.size(), 1u);
  EXPECT_EQ(CAnimCurveManager::Get().GetCurveFromID(t->ownedCurves[0]->id), t->ownedCurves[0]);
  EXPECT_FALSE(t->IsVisible());
  EXPECT_FALSE(t->IsEnabled());
  EXPECT_EQ(t->tags.size(), 2u);
  EXPECT_EQ(t->keyframeStore->GetKeyframeCount(), 1);
  EXPECT_EQ(Seq(0)->tracks->keyframeStore->GetKeyframeCount(), 0);
  EXPECT_EQ(TrackKey_As<CRealTrackKey>(t->keyframeStore->At(0)->GetKey(0), TRACK_REAL)->value, 2.0f);
}

// Only the table holds the loaded sequences: a collection must keep every
// object they reach, a linked track's own (empty) store among them, which
// the track still points at.
TEST_F(SequenceLoad, ALoadedSequenceKeepsWhatItReachesThroughACollection) {
  GC_Init();
  SequenceDef s;
  SequenceTrackDef target = Track("RealTrack", "target");
  target.curves = {{{"c", 0, 16, {{0, 0}, {1, 1}}}}};
  target.keyframes = {{0, 1, false, false, {{0, {0x3f800000u, 0, 0}}}}};  // names curve 0, the owned one
  SequenceTrackDef linked = Track("SpriteFramesTrack", "linked");
  linked.tags = {{0, SequenceTrackIdCounter() + 1}};  // the group below is read first
  linked.keyframes = {{4, 1, false, false, {{0, {2}}}}};
  SequenceTrackDef colour = Track("ColourTrack", "colour");
  colour.keyframes = {
      {0,
       1,
       false,
       false,
       {{0, {0xffffffffu, 1, 0xffffffffu}, -1, "", std::vector<CurveChannelDef>{{"x", 0, 16, {{0, 1}}}}}}}};
  SequenceTrackDef nested = Track("SequenceTrack", "nested");
  nested.keyframes = {{0, 1, false, false, {{0, {1}}}}};
  SequenceTrackDef group = Track("GroupTrack", "g");
  group.children = {target, linked};
  s.tracks = {group, colour, nested};
  s.messages = {{1, 0, false, false, {{0, {"m"}}}}};
  ASSERT_EQ(Load(Image({s, SequenceDef{}})), "");
  GC_CollectAll();
  GC_CollectAll();
  CSequence* q = Seq(0);
  ASSERT_NE(q, nullptr);
  CSequenceBaseTrack* g = q->lastTrack;
  CSequenceBaseTrack* l = g->firstChild;
  CSequenceBaseTrack* t = g->lastChild;
  ASSERT_EQ(*l->name, "linked");
  EXPECT_EQ(SequenceTrack_FollowLink(l), t);
  EXPECT_EQ(l->keyframeStore->GetKeyframeCount(), 0);
  // The linked track's keyframe went into the target's store, where its key
  // of another class reads as none.
  ASSERT_EQ(t->keyframeStore->GetKeyframeCount(), 2);
  EXPECT_EQ(TrackKey_As<CRealTrackKey>(t->keyframeStore->At(0)->GetKey(0), TRACK_REAL)->value, 1.0f);
  EXPECT_EQ(t->keyframeStore->At(1)->key, 4);
  EXPECT_EQ(t->keyframeStore->At(1)->GetKey(0), nullptr);
  ASSERT_EQ(t->ownedCurves.size(), 1u);
  EXPECT_EQ(CAnimCurveManager::Get().GetCurveFromID(0), t->ownedCurves[0]);
  EXPECT_EQ(t->ownedCurves[0]->channels[0]->points.size(), 2u);
  auto* ck = TrackKey_As<CColorTrackKey>(g->prev->keyframeStore->At(0)->GetKey(0), TRACK_COLOUR);
  ASSERT_TRUE(ck && ck->embeddedCurve);
  EXPECT_EQ(ck->embeddedCurve->channels[0]->points.size(), 1u);
  EXPECT_EQ(
      *TrackKey_As<CMessageEventKey>(q->messageEventKeyframes->At(0)->GetFirstChannelKey(), KEY_MESSAGE_EVENT)
           ->events[0],
      "m");
  EXPECT_EQ(q->tracks->keyframeStore->GetKeyframeCount(), 1);
}

TEST_F(SequenceLoad, OneWordRecordsOfEachKind) {
  const struct {
    const char* model;
    int32_t type;
    int32_t (*field)(CTrackKeyBase*);
  } kinds[] = {
      {"GraphicTrack", TRACK_GRAPHIC,
       [](CTrackKeyBase* k) { return static_cast<CGraphicTrackKey*>(k)->spriteIndex; }},
      {"InstanceTrack", TRACK_INSTANCE,
       [](CTrackKeyBase* k) { return static_cast<CInstanceTrackKey*>(k)->objectIndex; }},
      {"ParticleTrack", TRACK_PARTICLE,
       [](CTrackKeyBase* k) { return static_cast<CParticleTrackKey*>(k)->particleSystemIndex; }},
      {"SequenceTrack", TRACK_SEQUENCE,
       [](CTrackKeyBase* k) { return static_cast<CSequenceTrackKey*>(k)->sequence; }},
      {"SpriteFramesTrack", TRACK_SPRITE_FRAMES,
       [](CTrackKeyBase* k) { return static_cast<CSpriteFramesTrackKey*>(k)->imageIndex; }},
  };
  SequenceDef s;
  for (const auto& k : kinds) {
    SequenceTrackDef t = Track(k.model, k.model);
    // The later record of channel 2 replaces the first.
    t.keyframes = {{1, 2, false, false, {{2, {5}}, {3, {6}}, {2, {7}}}}};
    s.tracks.push_back(t);
  }
  ASSERT_EQ(Load(Image({s})), "");
  CSequenceBaseTrack* t = Seq(0)->lastTrack;
  for (const auto& k : kinds) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, k.type) << k.model;
    Keyframe* f = t->keyframeStore->At(0);
    ASSERT_NE(f, nullptr) << k.model;
    EXPECT_EQ(f->channels.size(), 2u) << k.model;
    ASSERT_TRUE(f->GetKey(2) && f->GetKey(3)) << k.model;
    EXPECT_EQ(k.field(f->GetKey(2)), 7) << k.model;
    EXPECT_EQ(k.field(f->GetKey(3)), 6) << k.model;
    t = t->prev;
  }
}

TEST_F(SequenceLoad, ALinkCycleInTheFileEndsTheWalk) {
  // a links to b, b to a, c to itself; b's keyframes go where its walk
  // ends: b -> a, and a's link leads back to b, so a's store serves.
  const int32_t a = SequenceTrackIdCounter();
  SequenceTrackDef ta = Track("GraphicTrack", "a");
  ta.tags = {{0, a + 1}};
  ta.keyframes = {{0, 1, false, false, {{0, {1}}}}};
  SequenceTrackDef tb = Track("GraphicTrack", "b");
  tb.tags = {{0, a}};
  tb.keyframes = {{5, 1, false, false, {{0, {2}}}}};
  SequenceTrackDef tc = Track("GraphicTrack", "c");
  tc.tags = {{0, a + 2}};
  tc.keyframes = {{3, 1, false, false, {{0, {3}}}}};
  SequenceDef s;
  s.tracks = {ta, tb, tc};
  ASSERT_EQ(Load(Image({s})), "");
  CSequenceBaseTrack* A = Seq(0)->lastTrack;
  CSequenceBaseTrack* B = A->prev;
  CSequenceBaseTrack* C = B->prev;
  ASSERT_EQ(A->trackId, a);
  EXPECT_EQ(A->keyframeStore->GetKeyframeCount(), 2);
  EXPECT_EQ(B->keyframeStore->GetKeyframeCount(), 0);
  EXPECT_EQ(C->keyframeStore->GetKeyframeCount(), 1);
  EXPECT_EQ(SequenceTrack_GetKeyframeStore(B), A->keyframeStore);
  EXPECT_EQ(SequenceTrack_GetKeyframeStore(C), C->keyframeStore);
}

TEST_F(SequenceLoad, DamageFailsTheLoadAndLeavesTheTableEmpty) {
  SequenceDef s;
  s.name = "x";
  SequenceTrackDef g = Track("GraphicTrack", "g");
  g.keyframes = {{0, 1, false, false, {{0, {3}}}}};
  s.tracks = {g};
  const std::vector<uint8_t> good = Image({s});
  ASSERT_EQ(Load(good), "");
  Sequence_FreeAll();
  const std::optional<ImageChunk> chunk = FindChunk(good, "SEQN");
  const size_t rec = chunk->data + 12;  // after word, count, one offset
  const size_t track = rec + 40;        // header, message count 0, track count
  const DamageCase cases[] = {
      {"count past the chunk", chunk->data + 4, 1000, "has a count that runs past the chunk"},
      {"record outside", chunk->data + 8, 0x7fffffff,
       "sequence 0: sequence record runs past the end of the file"},
      {"name outside", rec, 0x7fffff00, "sequence 0: sequence name lies outside the file"},
      {"huge message count", rec + 32, 0x10000000, "sequence 0: keyframe list runs past the end of the file"},
      {"negative track count", rec + 36, 0xffffffff, "sequence 0: negative track list"},
      {"no model name", track, 0, "sequence 0: track without a model name"},
      {"unknown kind", track, static_cast<uint32_t>(TextAtName(good, "x")),
       "sequence 0: track of unknown kind \"x\""},
      {"huge child count", track + 28, 0x40000000,
       "sequence 0: child track list runs past the end of the file"},
      {"huge keyframe count", track + 32, 0x40000000,
       "sequence 0: keyframe list runs past the end of the file"},
  };
  for (const DamageCase& c : cases) {
    EXPECT_EQ(Load(WithWord(good, c.at, c.word)), c.reason) << c.name;
    EXPECT_EQ(CSequenceManager::Get().sequenceCount, 0) << c.name;
  }
}

TEST_F(SequenceLoad, DamagedTextsAndListsOfEachPartFailTheLoad) {
  SequenceDef s;
  s.messages = {{1, 0, false, false, {{0, {"hi"}}}}};
  SequenceTrackDef text = Track("StringTrack", "t");
  text.keyframes = {{0, 1, false, false, {{0, {0}, 0, "word"}}}};
  s.tracks = {text};
  s.event_scripts = {{3, "scr"}};
  s.moments = {{2, 0, false, false, {{0, {"scr_moment"}, 1}}}};
  const std::vector<uint8_t> good = Image({s});
  ASSERT_EQ(Load(good), "");
  Sequence_FreeAll();
  const size_t rec = FindChunk(good, "SEQN")->data + 12;
  // The record's words, every part four-aligned: header 0-31, the message
  // keyframe 32-67, the track 68-135 (its block from 104), the event
  // scripts 136-147, the moment keyframe 148-183.
  ASSERT_EQ(rec % 4, 0u);
  const uint32_t outside = 0x7ffffff0;
  const DamageCase cases[] = {
      {"message text", rec + 64, outside, "sequence 0: message text lies outside the file"},
      {"message count of a channel", rec + 60, 0x40000000,
       "sequence 0: message list runs past the end of the file"},
      {"key channel count", rec + 124, 0x40000000, "sequence 0: channel list runs past the end of the file"},
      {"string key text", rec + 132, outside, "sequence 0: string key text lies outside the file"},
      {"event-script count", rec + 136, 0x40000000,
       "sequence 0: event-script list runs past the end of the file"},
      {"event-script name", rec + 144, outside, "sequence 0: event-script name lies outside the file"},
      {"moment name count", rec + 176, 0x40000000, "sequence 0: moment names runs past the end of the file"},
      {"moment name", rec + 180, outside, "sequence 0: moment script name lies outside the file"},
  };
  for (const DamageCase& c : cases) {
    EXPECT_EQ(Load(WithWord(good, c.at, c.word)), c.reason) << c.name;
    EXPECT_EQ(CSequenceManager::Get().sequenceCount, 0) << c.name;
    Sequence_FreeAll();
  }
}

TEST_F(SequenceLoad, TracksNestedTooDeepAreDamage) {
  SequenceTrackDef t = Track("GroupTrack", "leaf");
  for (int i = 0; i < 70; ++i) {
    SequenceTrackDef parent = Track("GroupTrack", "g");
    parent.children = {t};
    t = parent;
  }
  SequenceDef s;
  s.tracks = {t};
  EXPECT_EQ(Load(Image({s})), "sequence 0: tracks nested deeper than 64");
}

TEST_F(SequenceLoad, AnEmbeddedSequenceReadsBehindItsSkippedWord) {
  SequenceDef s;
  s.x_origin = 12;
  s.y_origin = -3;
  DataWriter w;
  w.BeginChunk("SPRT");
  const size_t at = w.Offset();
  WriteEmbeddedSequence(w, s);
  w.EndChunk();
  const std::vector<uint8_t> image = w.Finish();
  std::string error;
  CSequence* q = Sequence_LoadEmbedded(image, at, &error);
  ASSERT_NE(q, nullptr) << error;
  EXPECT_EQ(q->xorigin, 12);
  EXPECT_EQ(q->yorigin, -3);
  EXPECT_EQ(Sequence_LoadEmbedded(image, image.size() + 8, &error), nullptr);
}

TEST_F(SequenceLoad, AKeyframeBlockAlignsFromTheFilesFirstByte) {
  SequenceDef s;
  SequenceTrackDef g = Track("GraphicTrack", "g");
  g.keyframes = {{4, 2, false, false, {{0, {3}}}}};
  s.tracks = {g};
  DataWriter w;
  w.BeginChunk("SPRT");
  w.U16(0);
  const size_t at = w.Offset();  // two bytes past a multiple of 4
  WriteEmbeddedSequence(w, s);
  w.EndChunk();
  const std::vector<uint8_t> image = w.Finish();
  ASSERT_EQ(at % 4, 2u);
  std::string error;
  CSequence* q = Sequence_LoadEmbedded(image, at, &error);
  ASSERT_NE(q, nullptr) << error;
  Keyframe* f = q->tracks->keyframeStore->At(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->key, 4);
  EXPECT_EQ(TrackKey_As<CGraphicTrackKey>(f->GetKey(0), TRACK_GRAPHIC)->spriteIndex, 3);
}

// A sprite chunk of the writer read by the sprite reader; "" when it loads.
std::string LoadSprites(std::vector<std::optional<SpriteDef>> sprites, std::vector<uint8_t>* image,
                        int32_t patchAt = -1, uint32_t word = 0) {
  DataWriter w;
  WriteSPRT(w, sprites, true);
  *image = w.Finish();
  const std::optional<ImageChunk> chunk = FindChunk(*image, "SPRT");
  if (patchAt >= 0) {
    uint32_t entry = 0;
    std::memcpy(&entry, image->data() + chunk->data + 4, 4);
    uint32_t sequence = 0;
    std::memcpy(&sequence, image->data() + entry + 76, 4);  // the entry's sequence offset
    *image = WithWord(*image, sequence + static_cast<size_t>(patchAt), word);
  }
  std::string error;
  const bool read = Sprite_LoadChunk(image->data(), image->size(), chunk->data, chunk->size, 2, &error) &&
                    Sequence_LoadSpriteSequences(*image, &error);
  return read ? "" : error;
}

RValue Member(const RValue& v, const char* name) {
  const RValue* m = KKObjectBase_FindVarRefByName(RValue_GetObject(&v), name);
  return m ? *m : RValue(RValue::EmptyKind{VALUE_UNSET});
}

class SequenceSpriteLoad : public SequenceLoad {
 protected:
  void SetUp() override {
    SequenceLoad::SetUp();
    Sequence_InstallHooks();
    if (Code_Function_FindBuiltin("sprite_set_speed") < 0) Sprite_RegisterBuiltins(true);
    Sprite_RegisterGraphicsBuiltins();
    Sprite_ResetTable();
  }
  void TearDown() override {
    Sprite_ResetTable();
    SequenceLoad::TearDown();
  }
};

TEST_F(SequenceSpriteLoad, ASpritesSequenceGivesItsOriginAndPlaysThroughTheSpriteBuiltins) {
  SpriteDef walk;
  walk.name = "spr_walk";
  walk.originX = walk.originY = 4;
  SequenceDef q;
  q.x_origin = 12;
  q.y_origin = -3;
  q.speed = 15;
  q.speed_type = 1;
  q.messages = {{5, 0, false, false, {{0, {"done"}}}},
                {2, 0, false, false, {{0, {"step", ""}}, {1, {"other"}}}}};
  SequenceTrackDef frames = Track("SpriteFramesTrack", "frames");
  frames.keyframes = {{2, 3, false, false, {{0, {1}}}}, {0, 2, false, false, {{0, {3}}}}};
  q.tracks = {frames};
  walk.sequence = q;
  SpriteDef bare;
  bare.name = "spr_bare";
  bare.sequence = SequenceDef{};
  SpriteDef plain;
  plain.name = "spr_plain";
  SpriteDef far;
  far.name = "spr_far";
  SequenceDef edge;
  edge.x_origin = std::numeric_limits<int32_t>::max();
  edge.y_origin = std::numeric_limits<int32_t>::min();
  far.sequence = edge;
  std::vector<uint8_t> image;
  ASSERT_EQ(LoadSprites({walk, bare, plain, far}, &image), "");
  CSprite* sprite = Sprite_Get(0);
  EXPECT_EQ(sprite->originX, 12);
  EXPECT_EQ(sprite->originY, -3);
  EXPECT_EQ(Sprite_Get(3)->originX, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Sprite_Get(3)->originY, std::numeric_limits<int32_t>::min());
  ASSERT_NE(sprite->sequence, nullptr);
  EXPECT_TRUE(ObjectContainer_Contains(sprite->sequence));
  auto* sequence = static_cast<CSequence*>(sprite->sequence);
  EXPECT_EQ(sequence->id, 0);
  EXPECT_FALSE(sequence->fromDataFile);
  EXPECT_EQ(CSequenceManager::Get().sequenceCount, 0);  // not in the table

  const RValue info = Call("sprite_get_info", {RValue(0.0)});
  EXPECT_EQ(Member(info, "frame_speed").real, 15);
  EXPECT_EQ(Member(info, "frame_type").real, 1);
  const RValue messages = Member(info, "messages");
  ASSERT_EQ(messages.Kind(), VALUE_ARRAY);
  std::vector<std::pair<double, std::string>> seen;
  for (int32_t i = 0; i < messages.array->length; ++i) {
    const RValue& m = messages.array->items[i];
    const RValue text = Member(m, "message");
    seen.push_back({Member(m, "frame").real, text.Kind() == VALUE_STRING ? std::string(text.Text()) : "?"});
  }
  // Keyframes in order, the first channel's texts in order.
  EXPECT_EQ(seen, (std::vector<std::pair<double, std::string>>{{2, "step"}, {2, ""}, {5, "done"}}));
  const RValue frameInfo = Member(info, "frame_info");
  ASSERT_EQ(frameInfo.Kind(), VALUE_ARRAY);
  ASSERT_EQ(frameInfo.array->length, 2);
  const double want[2][3] = {{0, 2, 3}, {2, 3, 1}};
  for (int32_t i = 0; i < 2; ++i) {
    const RValue& f = frameInfo.array->items[i];
    EXPECT_EQ(Member(f, "frame").real, want[i][0]) << i;
    EXPECT_EQ(Member(f, "duration").real, want[i][1]) << i;
    EXPECT_EQ(Member(f, "image_index").real, want[i][2]) << i;
  }

  // The speed set on the sprite is the speed its sequence plays at.
  Call("sprite_set_speed", {RValue(0.0), RValue(40.0), RValue(0.0)});
  EXPECT_EQ(sequence->playbackSpeed, 40);
  EXPECT_EQ(sequence->playbackSpeedType, 0);
  EXPECT_EQ(Call("sprite_get_speed", {RValue(0.0)}).real, 40);
  EXPECT_EQ(Member(Call("sprite_get_info", {RValue(0.0)}), "frame_type").real, 0);

  // A sequence without messages or a frames track; a sprite without one.
  const RValue bareInfo = Call("sprite_get_info", {RValue(1.0)});
  EXPECT_EQ(Member(bareInfo, "frame_speed").real, 30);
  const RValue none = Member(bareInfo, "messages");
  ASSERT_EQ(none.Kind(), VALUE_ARRAY);
  ASSERT_EQ(none.array->length, 1);
  EXPECT_EQ(none.array->items[0].real, 0);
  EXPECT_EQ(Member(bareInfo, "frame_info").Kind(), VALUE_UNDEFINED);
  const RValue plainInfo = Call("sprite_get_info", {RValue(2.0)});
  EXPECT_EQ(Member(plainInfo, "frame_speed").real, 1);
  EXPECT_EQ(Member(plainInfo, "frame_type").real, -1);
  EXPECT_EQ(Member(plainInfo, "messages").Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Member(plainInfo, "frame_info").Kind(), VALUE_UNDEFINED);
  Call("sprite_set_speed", {RValue(2.0), RValue(5.0), RValue(1.0)});
  EXPECT_EQ(Sprite_Get(2)->playbackSpeed, 5);
}

TEST_F(SequenceSpriteLoad, ADamagedSpriteSequenceFailsTheSpriteChunk) {
  SpriteDef walk;
  walk.name = "spr_walk";
  SequenceDef q;
  q.tracks = {Track("GroupTrack", "g")};
  walk.sequence = q;
  std::vector<uint8_t> image;
  // The word skipped, then the record: its track count sits at 40.
  EXPECT_EQ(LoadSprites({walk}, &image, 40, 0x40000000),
            "a sprite's sequence: track list runs past the end of the file (sprite spr_walk)");
  EXPECT_EQ(LoadSprites({walk}, &image, 4, 0x7ffffff0),
            "a sprite's sequence: sequence name lies outside the file (sprite spr_walk)");
}

// Element sequence indices of the room's layer "Sequence".
std::vector<int32_t> PlacedSequences(CRoom& room) {
  std::vector<int32_t> out;
  CLayer* layer = room.FindLayerByName("Sequence");
  if (!layer) return {-100};
  EXPECT_EQ(layer->depth, 0);
  for (CLayerElement* e = layer->elements.first; e; e = e->next) {
    out.push_back(static_cast<CLayerSequenceElement*>(e)->sequence);
    EXPECT_EQ(static_cast<CLayerSequenceElement*>(e)->instanceId, -1);  // not prepared yet
  }
  return out;
}

// A room entry of the writer with that sequence list, read by the room
// reader into `room`; "" when it loads.
std::string ReadRoom(CRoom* room, const std::vector<int32_t>& list, std::vector<uint8_t>* image,
                     bool damage = false) {
  RoomDef def;
  def.name = "rm_listed";
  def.entry_format = 3;
  def.sequences = list;
  DataWriter w;
  WriteROOM(w, std::vector<std::optional<RoomDef>>{def}, 15);
  *image = w.Finish();
  const std::optional<ImageChunk> chunk = FindChunk(*image, "ROOM");
  uint32_t entry = 0;
  std::memcpy(&entry, image->data() + chunk->data + 4, 4);
  if (damage) {
    uint32_t at = 0;
    std::memcpy(&at, image->data() + entry + room_entry::kSequences, 4);
    *image = WithWord(*image, at, 0x10000000);  // the list's count
  }
  std::string error;
  return room->LoadFromData(*image, entry, RoomLoadSettings{15, true, 60}, &error) ? "" : error;
}

TEST_F(SequenceLoad, ARoomListPlacesTheSequencesThatExistEvenWhenReadFirst) {
  Sequence_InstallHooks();
  CRoom early, late, damaged;
  for (CRoom* r : {&early, &late, &damaged}) r->Construct();
  std::vector<uint8_t> earlyImage, lateImage, damagedImage;
  // Read before the chunk: the list waits for it.
  ASSERT_EQ(ReadRoom(&early, {3, 0, 7}, &earlyImage), "");
  EXPECT_EQ(early.FindLayerByName("Sequence"), nullptr);
  SequenceDef s;
  ASSERT_EQ(Load(Image({s, s, s})), "");
  EXPECT_EQ(PlacedSequences(early), (std::vector<int32_t>{0}));
  ASSERT_EQ(ReadRoom(&late, {2, -1, 1}, &lateImage), "");
  std::vector<int32_t> placed = PlacedSequences(late);
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, (std::vector<int32_t>{1, 2}));
  EXPECT_GE(Layer_Globals().dataLayerCeiling, late.FindLayerByName("Sequence")->id);
  EXPECT_EQ(ReadRoom(&damaged, {1}, &damagedImage, true), "a room's sequence list runs past the file");
  for (CRoom* r : {&early, &late, &damaged}) r->Destroy();
}

}  // namespace
