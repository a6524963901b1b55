// Message and moment events of playing sequences: what a head passes is
// queued in order (backwards, across a wrap), each message text is its own
// broadcast with its own event_data map, moments call their method with the
// instance as self; and the image index of sequence-driven sprites.
#include "sequence/sequence_events.h"

#include <string>
#include <vector>

#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_map.h"
#include "sequence/sequence_builtins.h"
#include "sequence/sequence_room.h"
#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_layer_env.h"
#include "world/events/event_data.h"
#include "world/rooms/layer.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"

namespace {

RValue N(double v) {
  return RValue(v);
}

// What one broadcast showed an object: event_data's index and entries.
struct Seen {
  int32_t map;
  std::string type, message;
  double element;
};
std::vector<Seen>& SeenLog() {
  static std::vector<Seen> log;
  return log;
}

std::string TextOf(CDS_Map* m, const char* key) {
  RValue k(key);
  DsMapEntry* e = m ? m->Find(&k) : nullptr;
  return e && e->value.Kind() == VALUE_STRING ? std::string(e->value.Text()) : std::string("?");
}
double RealOf(CDS_Map* m, const char* key) {
  RValue k(key);
  DsMapEntry* e = m ? m->Find(&k) : nullptr;
  return e ? e->value.real : -99;
}

void Record() {
  CDS_Map* m = DsMap_Get(Event_DataMap());
  SeenLog().push_back(
      {Event_DataMap(), TextOf(m, "event_type"), TextOf(m, "message"), RealOf(m, "element_id")});
}

std::vector<KKObjectBase*>& MomentSelves() {
  static std::vector<KKObjectBase*> selves;
  return selves;
}
RValue& MomentBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  MomentSelves().push_back(AsObject(self));
  return result;
}
RValue& Throwing(CInstance*, CInstance*, RValue& result, int, RValue**) {
  throw KKTQLException(RValue("thrown from a broadcast"));
  return result;
}

// Keyframes of the sequence's message store with their texts.
void AddMessage(CSequence* s, float key, std::vector<std::string> texts) {
  auto* k = new CMessageEventKey();
  for (std::string& t : texts) k->events.emplace_back(std::move(t));
  KeyChannelMap map{{0, k}};
  s->messageEventKeyframes->AddKeyframe(key, 0, false, false, map);
}
void AddMoment(CSequence* s, float key) {
  auto* k = new CMomentEventKey();
  RValue method;
  Method_CreateValue(&method, MomentBody, s);  // bound elsewhere: the call must rebind it
  KKObjectBase_AddValue(k, "event", &method, RVALUE_FLAG_ALL_ATTRIBUTES);
  KeyChannelMap map{{0, k}};
  s->momentKeyframes->AddKeyframe(key, 0, false, false, map);
}

// The first text of each queued message keyframe, in queue order.
std::vector<std::string> QueuedMessages(const SequenceEventQueue<SequenceMessageEntry>& q) {
  std::vector<std::string> out;
  for (int32_t k = 0; k < q.count; ++k) {
    auto* key = TrackKey_As<CMessageEventKey>(
        q.entries[static_cast<size_t>(k)].keyframe->GetFirstChannelKey(), KEY_MESSAGE_EVENT);
    out.push_back(key && !key->events.empty() && key->events[0] ? *key->events[0] : "?");
  }
  return out;
}

class SequenceEvents : public SequenceLayerTest {
 protected:
  void SetUp() override {
    SequenceLayerTest::SetUp();
    Event_SetDataMap(-1);
    SeenLog().clear();
    MomentSelves().clear();
  }
  void TearDown() override {
    Sequence_ClearEventQueues();
    SpriteMessageQueue_Clear();
    SequenceLayerTest::TearDown();
  }

  // An object that records every broadcast it hears, with one instance.
  void Listener() {
    datafile::ObjectDef o = Obj("o_listener");
    AddEvent(o, EV_OTHER, 76, 0);
    Load({o});
    On(0, EV_OTHER, 76, [](CInstance*) { Record(); });
    room_->Add(0);
  }
};

TEST_F(SequenceEvents, EachTextOfAMessageIsItsOwnBroadcast) {
  Listener();
  CSequence* s = Sequence(10);
  AddMessage(s, 0.5f, {"open", "creak", "slam"});
  const int32_t id = Create(s);
  Update();
  ASSERT_EQ(SeenLog().size(), 3u);
  const char* texts[3] = {"open", "creak", "slam"};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_GE(SeenLog()[k].map, 0) << k;
    EXPECT_EQ(SeenLog()[k].type, "sequence event");
    EXPECT_EQ(SeenLog()[k].message, texts[k]);
    EXPECT_EQ(SeenLog()[k].element, id);
    // Each map is gone before the next broadcast is made.
    EXPECT_EQ(DsMap_Get(SeenLog()[k].map), nullptr) << k;
  }
  EXPECT_EQ(Event_DataMap(), -1);
  // The keyframe lies behind the head now.
  Update();
  EXPECT_EQ(SeenLog().size(), 3u);
}

TEST_F(SequenceEvents, PassedKeyframesQueueInTheOrderTheHeadMetThem) {
  struct Case {
    const char* name;
    int32_t loopmode;
    float speed, head, direction;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"forward", 0, 3, 4, 1, {"b"}},
      {"backward, walked downwards", 0, 4, 9, -1, {"c", "b"}},
      {"a loop's wrap: the end part, then the start", 1, 3, 8, 1, {"c", "a"}},
      {"a backward wrap", 1, 3, 1, -1, {"a", "c"}},
      {"standing still", 0, 0, 5, 1, {}},
  };
  for (const Case& c : cases) {
    CSequence* s = Sequence(10, c.loopmode, c.speed);
    AddMessage(s, 0.5f, {"a"});
    AddMessage(s, 5.5f, {"b"});
    AddMessage(s, 8.5f, {"c"});
    const int32_t id = Create(s);
    Instance(id)->headPosition = c.head;
    Instance(id)->headDirection = c.direction;
    Update();
    EXPECT_EQ(QueuedMessages(SequenceMessageQueue()), c.want) << c.name;
    Call("layer_sequence_destroy", {N(id)});
  }
}

TEST_F(SequenceEvents, PausedFinishedAndDrawTimeUpdatesQueueNothing) {
  CSequence* s = Sequence(10);
  AddMessage(s, 0.5f, {"a"});
  AddMessage(s, 9.5f, {"z"});
  AddMoment(s, 0.5f);
  const int32_t id = Create(s);
  CSequenceInstance* i = Instance(id);
  Call("layer_sequence_pause", {N(id)});
  Update();  // the first update, paused: the head stays
  EXPECT_TRUE(QueuedMessages(SequenceMessageQueue()).empty());
  EXPECT_TRUE(MomentSelves().empty());

  // A change of the element's settings updates it at draw time only.
  Call("layer_sequence_headpos", {N(id), N(3)});
  CSequenceManager::Get().UpdateElement(Element(id), true);
  EXPECT_EQ(SequenceMessageQueue().count, 0);

  Call("layer_sequence_play", {N(id)});
  i->headPosition = 9.6f;
  Update();  // reaches the end and finishes: that pass still counts
  EXPECT_TRUE(i->finished);
  Update();
  EXPECT_EQ(SequenceMessageQueue().count, 0);
  EXPECT_TRUE(MomentSelves().empty());
}

TEST_F(SequenceEvents, MomentsCallTheirMethodWithTheInstanceAsSelf) {
  CSequence* s = Sequence(10, 1);
  AddMoment(s, 0.5f);
  AddMoment(s, 1.5f);
  // A key whose member holds no method is passed over.
  auto* plain = new CMomentEventKey();
  KeyChannelMap map{{0, plain}};
  s->momentKeyframes->AddKeyframe(1.2f, 0, false, false, map);
  const int32_t id = Create(s);
  Instance(id)->speedScale = 2;
  Update();
  ASSERT_EQ(MomentSelves().size(), 2u);
  EXPECT_EQ(MomentSelves()[0], Instance(id));
  EXPECT_EQ(MomentSelves()[1], Instance(id));
  // A speed scale of 0 leaves the step unscaled for the search, but the
  // head stands still: nothing is passed.
  Instance(id)->speedScale = 0;
  Update();
  EXPECT_EQ(MomentSelves().size(), 2u);
}

TEST_F(SequenceEvents, AnErrorInABroadcastStillFreesItsMap) {
  CSequence* s = Sequence(10);
  AddMessage(s, 0.5f, {"a"});
  RValue method;
  Method_CreateValue(&method, Throwing, s);
  KKObjectBase_AddValue(s, "event_broadcast_message", &method, RVALUE_FLAG_ALL_ATTRIBUTES);
  Create(s);
  const int32_t before = DsMap_Create();
  DsMap_Destroy(before);
  ErrorOf([&] { Update(); });
  EXPECT_EQ(Event_DataMap(), -1);
  // The broadcast's map took the free slot and gave it back.
  const int32_t next = DsMap_Create();
  EXPECT_EQ(next, before);
  DsMap_Destroy(next);
}

TEST_F(SequenceEvents, SpriteMessagesBroadcastAfterTheStepAndAreCleared) {
  Listener();
  CSequence* s = Sequence(10, 0, 2);
  AddMessage(s, 1.5f, {"blink"});
  // The sprite's own speed is the step; the scale is 1.
  Sequence_QueueMessageEvents(s, 42, 60, 1, 1, 1, 3);
  EXPECT_EQ(SpriteMessageQueue().count, 1);
  Run_UpdatePass();
  ASSERT_EQ(SeenLog().size(), 1u);
  EXPECT_EQ(SeenLog()[0].type, "sprite event");
  EXPECT_EQ(SeenLog()[0].message, "blink");
  EXPECT_EQ(SeenLog()[0].element, 42);
  EXPECT_EQ(SpriteMessageQueue().count, 0);
  EXPECT_EQ(Event_DataMap(), -1);
}

void AddFrame(CSequenceBaseTrack* t, float key, float length, bool stretch, int32_t image) {
  auto* k = new CSpriteFramesTrackKey();
  k->imageIndex = image;
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(key, length, stretch, false, map);
}

TEST_F(SequenceEvents, TheImageIndexBlendsTowardsTheNextKeyframe) {
  struct Frame {
    float key, length;
    bool stretch;
    int32_t image;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    float head, want;
  };
  const Case cases[] = {
      {"between two keyframes", {{0, 4, false, 0}, {4, 4, false, 4}}, 2, 2.0f},
      {"one keyframe: towards its end", {{0, 4, false, 3}}, 2, 3.5f},
      {"before the first keyframe", {{0, 4, false, 3}}, -1, -1},
      {"in a gap", {{0, 2, false, 0}, {4, 4, false, 4}}, 3, -1},
      {"a stretched last keyframe has no end", {{0, 4, false, 0}, {4, 1, true, 6}}, 40, 42},
      {"the second of many",
       {{0, 1, false, 0}, {1, 1, false, 2}, {2, 1, false, 8}, {3, 1, false, 1}},
       1.5f,
       5},
      {"no keyframes", {}, 0, -1},
  };
  for (const Case& c : cases) {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
    for (const Frame& f : c.frames) AddFrame(t, f.key, f.length, f.stretch, f.image);
    EXPECT_FLOAT_EQ(CSequenceSpriteFramesTrack_GetImageIndex(t, c.head), c.want) << c.name;
    EXPECT_EQ(SequenceTrack_GetKeyframeCount(t), static_cast<int32_t>(c.frames.size())) << c.name;
  }
  // The count follows a link; the image index does not.
  CSequenceBaseTrack* source = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
  AddFrame(source, 0, 4, false, 1);
  AddFrame(source, 4, 4, false, 2);
  CSequenceBaseTrack* linked = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
  linked->SetTag(std::make_unique<TagLink>(source->trackId));
  EXPECT_EQ(SequenceTrack_GetKeyframeCount(linked), 2);
  EXPECT_EQ(CSequenceSpriteFramesTrack_GetImageIndex(linked, 1), -1);
}

}  // namespace

namespace {

// A sprite whose frames come from its own looping sequence: image k at key
// k, one frame long; a message "tick" at 2.5 and "early" at 0.5.
class SequenceSprites : public SequenceEvents {
 protected:
  void SetUp() override {
    SequenceEvents::SetUp();
    Sequence_InstallSpriteHooks();
    sprite_ = Sprite_CreateEmpty();
    CSprite* sprite = Sprite_Get(sprite_);
    sprite->frameCount = 8;
    sequence_ = Sequence(8, 1, 1);
    CSequenceBaseTrack* frames = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
    for (int32_t k = 0; k < 8; ++k) AddFrame(frames, static_cast<float>(k), 1, false, k);
    AppendTrack(sequence_, frames);
    AddMessage(sequence_, 0.5f, {"early"});
    AddMessage(sequence_, 2.5f, {"tick"});
    sprite->hasSequence = true;
    sprite->sequence = sequence_;
  }
  void TearDown() override {
    Sprite_Get(sprite_)->sequence = nullptr;  // the test's sequence is no container's
    Sprite_Delete(sprite_);
    SequenceEvents::TearDown();
  }
  int32_t sprite_ = -1;
  CSequence* sequence_ = nullptr;
};

TEST_F(SequenceSprites, ALayerSpriteFollowsItsSequence) {
  struct Case {
    const char* name;
    int32_t loopmode;
    float speed, head, direction;
    float wantHead, wantImage;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a step over a message", 1, 1, 2, 1, 3, 3, {"tick"}},
      {"two frames a step: the step is the speed, not its square", 2, 2, 1, 1, 3, 3, {"tick"}},
      {"a wrap", 1, 3, 6.5f, 1, 1.5f, 1.5f, {"early"}},
  };
  for (const Case& c : cases) {
    sequence_->loopmode = c.loopmode;
    sequence_->playbackSpeed = c.speed;
    CLayerSpriteElement* e = Layer_AllocSpriteElement();
    e->sprite = sprite_;
    e->headPosition = c.head;
    e->headDirection = c.direction;
    room_->room->AddLayerElement(layer_, e, true);
    SpriteMessageQueue_Clear();
    ASSERT_TRUE(Sequence_Link().advanceLayerSprite(e, 60)) << c.name;
    EXPECT_FLOAT_EQ(e->headPosition, c.wantHead) << c.name;
    EXPECT_FLOAT_EQ(e->imageIndex, c.wantImage) << c.name;
    EXPECT_EQ(QueuedMessages(SpriteMessageQueue()), c.want) << c.name;
    EXPECT_EQ(SpriteMessageQueue().entries[0].id, e->id) << c.name;
  }
  // A sprite without a sequence is left to the plain animation.
  CLayerSpriteElement plain;
  plain.sprite = -1;
  EXPECT_FALSE(Sequence_Link().advanceLayerSprite(&plain, 60));
  float key = -1, length = -1;
  EXPECT_EQ(Sequence_Link().spriteFrameKeyframe(sprite_, 5, &key, &length), 8);
  EXPECT_EQ(key, 5);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(Sequence_Link().spriteFrameKeyframe(-1, 0, &key, &length), 0);
}

TEST_F(SequenceSprites, AnInstanceTakesItsImageFromTheSequenceHead) {
  datafile::ObjectDef o = Obj("o_shown");
  AddEvent(o, EV_OTHER, 7, 0);
  Load({o});
  CInstance* i = room_->Add(0);
  i->sprite_index = sprite_;
  i->seqHeadPosition = 6.75f;
  i->image_speed = 1;
  i->AdvanceImageIndex();
  EXPECT_FLOAT_EQ(i->seqHeadPosition, 7.75f);
  EXPECT_FLOAT_EQ(i->image_index, 7.75f);
  Log().clear();
  i->AdvanceImageIndex();  // wraps: the animation ends
  EXPECT_FLOAT_EQ(i->seqHeadPosition, 0.75f);
  EXPECT_FLOAT_EQ(i->image_index, 0.75f);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].number, 7);
  EXPECT_EQ(QueuedMessages(SpriteMessageQueue()), (std::vector<std::string>{"early"}));
  // A jump moves the head but passes no messages.
  SpriteMessageQueue_Clear();
  i->SetSequencePosition(3, true);
  EXPECT_FLOAT_EQ(i->image_index, 3);
  EXPECT_EQ(SpriteMessageQueue().count, 0);
  // Given the sprite anew past its frames, the instance starts again at the
  // first key of the sprite's frame sequence.
  i->sprite_index = -1;
  i->image_index = 100;
  i->SetSpriteIndex(sprite_);
  EXPECT_FLOAT_EQ(i->seqHeadPosition, 0);
  EXPECT_FLOAT_EQ(i->image_index, 0);
}

TEST_F(SequenceSprites, AGraphicTrackShowingTheSpriteQueuesItsMessages) {
  sequence_->loopmode = 0;
  sequence_->playbackSpeedType = 0;
  sequence_->playbackSpeed = 60;
  // The parent plays 60 frames a second as the sprite's sequence does: one
  // frame of the parent is one of the sprite's.
  CSequence* parent = Sequence(20, 0, 60, 0);
  CSequenceBaseTrack* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(graphic, 0, 20, sprite_);
  AppendTrack(parent, graphic);
  const int32_t id = Create(parent);
  CSequenceInstance* si = Instance(id);
  si->headPosition = 2;
  Update();
  EXPECT_EQ(QueuedMessages(SpriteMessageQueue()), (std::vector<std::string>{"tick"}));
  EXPECT_EQ(SpriteMessageQueue().entries[0].id, si->id);
  // A node whose image index is set directly queues nothing.
  SpriteMessageQueue_Clear();
  TrackEvalNode node;
  node.overrideFlags = kOverrideImageIndex;
  node.QueueSpriteMessageEvents(graphic, si, 60, 3, 0, 1, parent, sequence_, Sprite_Get(sprite_),
                                graphic->keyframeStore);
  EXPECT_EQ(SpriteMessageQueue().count, 0);
}

// A sprite sequence counted in frames per game frame runs at the measured
// frame rate against a parent counted per second, not at the game speed:
// the two differ whenever the game runs slower than its speed.
TEST_F(SequenceSprites, ASpritePlayedPerGameFrameStepsAtTheMeasuredFrameRate) {
  ASSERT_EQ(sequence_->playbackSpeedType, 1);
  CSequence* parent = Sequence(20, 0, 60, 0);
  CSequenceBaseTrack* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(graphic, 0, 20, sprite_);
  AppendTrack(parent, graphic);
  const int32_t id = Create(parent);
  const double kept = Runner_Globals().fps;
  // The parent's head goes from 2 to 3; the sprite's sequence sees it
  // times fps / 60.
  const struct {
    double fps;
    std::vector<std::string> want;
  } cases[] = {{60, {"tick"}}, {30, {}}, {12, {"early"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    Runner_Globals().fps = c.fps;
    CSequenceInstance* si = Instance(id);
    si->headPosition = 2;
    SpriteMessageQueue_Clear();
    Update();
    ASSERT_FLOAT_EQ(si->headPosition, 3);
    EXPECT_EQ(QueuedMessages(SpriteMessageQueue()), c.want);
  }
  Runner_Globals().fps = kept;
}

}  // namespace
