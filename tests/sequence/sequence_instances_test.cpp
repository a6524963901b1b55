// The game instances a sequence instance drives: made on its first update
// under each key's path, put in another object's or instance's place by an
// override, shown, moved and coloured by the instance track's pass, and let
// go of on pause and destruction.
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "audio/audio.h"
#include "audio/spatial.h"
#include "particles/particles.h"
#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_layer_env.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

CSequenceBaseTrack* InstanceTrack(std::vector<std::pair<float, int32_t>> keys, float length = 5) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_INSTANCE);
  for (auto [at, object] : keys) {
    auto* k = new CInstanceTrackKey();
    k->objectIndex = object;
    KeyChannelMap map{{0, k}};
    t->keyframeStore->AddKeyframe(at, length, false, false, map);
  }
  return t;
}

// A sequence track in outer playing inner in two keyframes of length each.
void NestTwice(CSequence* outer, const CSequence* inner, float length) {
  CSequenceBaseTrack* nest = SequenceTrack_Create(TRACK_SEQUENCE);
  AddSequenceKey(nest, 0, length, inner->id);
  AddSequenceKey(nest, length, length, inner->id);
  AppendTrack(outer, nest);
}

class SequenceInstances : public SequenceLayerTest {
 protected:
  void SetUp() override {
    SequenceLayerTest::SetUp();
    Load({Obj("o_actor"), Obj("o_stand_in")});
  }
  static std::vector<CInstance*> Driven(CSequenceInstance* i) {
    std::vector<CInstance*> out;
    for (const auto& [path, e] : i->instanceMap)
      if (CInstance* g = Instance_Find(e.instanceId)) out.push_back(g);
    return out;
  }
};

TEST_F(SequenceInstances, ANestedSequenceUsedTwiceDrivesTwoInstancesPerKey) {
  CSequence* inner = Sequence(10);
  AppendTrack(inner, InstanceTrack({{0, 0}}, 10));
  CSequence* outer = Sequence(20);
  NestTwice(outer, inner, 10);
  const int32_t id = Create(outer);
  CSequenceInstance* si = Instance(id);
  Update();
  ASSERT_EQ(si->instanceMap.size(), 2u);
  const std::vector<CInstance*> made = Driven(si);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  for (CInstance* g : made) {
    EXPECT_EQ(g->object_index, 0);
    EXPECT_TRUE(g->instanceFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(g->sequenceInstance, si);
    EXPECT_EQ(g->layer, layer_->id);
  }
  // Later updates make no more.
  Update();
  EXPECT_EQ(si->instanceMap.size(), 2u);
  // Destroying the element destroys what the sequence made.
  Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  for (CInstance* g : made) EXPECT_TRUE(g->instanceFlags & INSTANCE_DELETED);
}

TEST_F(SequenceInstances, OverridesPutAnObjectOrAnInstanceInTheKeysPlace) {
  CInstance* own = room_->Add(1);
  ASSERT_GT(own->id, 9999);  // told from an object index by its size
  CSequence* s = Sequence(10);
  AppendTrack(s, InstanceTrack({{0, 0}, {5, 1}}));
  struct Case {
    const char* name;
    int32_t filter, override;
    int32_t wantObjects[2];  // of the keys of objects 0 and 1
  };
  const Case cases[] = {
      {"an object for object 0's key", 0, 1, {1, 1}},
      {"every key: filter -3", -3, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const int32_t id = Create(s);
    CSequenceInstance* si = Instance(id);
    {
      SequenceObjectStackGuard onPath(s);
      si->CreateTrackInstances(s->tracks, c.filter, c.override, -1);
    }
    Update();
    std::vector<int32_t> objects;
    for (const auto& [path, e] : si->instanceMap) {
      CInstance* g = Instance_Find(e.instanceId);
      objects.push_back(g ? g->object_index : -1);
      EXPECT_TRUE(e.owned) << c.name;
    }
    EXPECT_EQ(objects, (std::vector<int32_t>{c.wantObjects[0], c.wantObjects[1]})) << c.name;
    Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  }
  // An instance in the place of every key: used as it is, never destroyed.
  const int32_t id = Create(s);
  CSequenceInstance* si = Instance(id);
  {
    SequenceObjectStackGuard onPath(s);
    si->CreateTrackInstances(s->tracks, -3, own->id, -1);
  }
  Update();
  for (const auto& [path, e] : si->instanceMap) {
    EXPECT_EQ(e.instanceId, own->id);
    EXPECT_FALSE(e.owned);
  }
  EXPECT_TRUE(own->instanceFlags & INSTANCE_IN_SEQUENCE);
  Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  EXPECT_FALSE(own->instanceFlags & INSTANCE_DELETED);
  EXPECT_FALSE(own->instanceFlags & INSTANCE_IN_SEQUENCE);
  EXPECT_EQ(own->sequenceInstance, nullptr);
}

TEST_F(SequenceInstances, TheOverrideBuiltinPutsAnInstanceInTheKeysOfOneObject) {
  static const bool registered = (Sequence_RegisterOverrideBuiltin(), true);
  (void)registered;
  CInstance* own = room_->Add(1);
  CSequence* s = Sequence(10);
  AppendTrack(s, InstanceTrack({{0, 0}, {5, 1}}));
  const int32_t id = Create(s);
  const RValue si = Call("layer_sequence_get_instance", {RValue(static_cast<double>(id))});
  const RValue object1(static_cast<double>(1));
  Call("sequence_instance_override_object", {si, object1, RValue(static_cast<double>(own->id))});
  Update();
  // By the key's object: the map runs in the order of the paths' addresses.
  std::map<int32_t, int32_t> ids;
  for (const auto& [path, e] : Instance(id)->instanceMap) ids[e.key ? e.key->objectIndex : -1] = e.instanceId;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], own->id) << "object 0's key makes its own";
  EXPECT_EQ(ids[1], own->id);
  Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  EXPECT_FALSE(own->instanceFlags & INSTANCE_DELETED);
  // Bad arguments; an object index outside the table makes nothing.
  const int32_t other = Create(s);
  const RValue si2 = Call("layer_sequence_get_instance", {RValue(static_cast<double>(other))});
  const RValue sequence = Call("layer_sequence_get_sequence", {RValue(static_cast<double>(other))});
  struct Case {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] {
         Call("sequence_instance_override_object", {si2, object1});
       },
       "sequence_instance_override_object() - wrong number of arguments"},
      {[&] {
         Call("sequence_instance_override_object", {RValue(0.0), object1, RValue(0.0)});
       },
       "sequence_instance_override_object() - specified sequence instance is not valid"},
      {[&] {
         Call("sequence_instance_override_object", {sequence, object1, RValue(0.0)});
       },
       "sequence_instance_override_object() - specified sequence instance is not valid"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error);
  EXPECT_NE(ErrorOf([&] {
              Call("sequence_instance_override_object", {si2, RValue(50.0), RValue(0.0)});
            }),
            "");
  EXPECT_TRUE(Instance(other)->instanceMap.empty());
}

TEST_F(SequenceInstances, OnlyTheActiveKeyframesInstanceShowsAndFollows) {
  CSequence* s = Sequence(10);
  AppendTrack(s, InstanceTrack({{0, 0}, {5, 1}}));
  const int32_t id = Create(s, 40, 30);
  CSequenceInstance* si = Instance(id);
  Element(id)->changeFlags |= kSequenceChangedPosition;
  Update();
  std::vector<CInstance*> made = Driven(si);
  ASSERT_EQ(made.size(), 2u);
  CInstance* first = made[0]->object_index == 0 ? made[0] : made[1];
  CInstance* second = first == made[0] ? made[1] : made[0];
  EXPECT_TRUE(first->instanceFlags & INSTANCE_VISIBLE);
  EXPECT_FALSE(second->instanceFlags & INSTANCE_VISIBLE);
  EXPECT_EQ(first->x, 40);
  EXPECT_EQ(first->y, 30);

  // Pause then play: unlinked, kept.
  Call("layer_sequence_pause", {RValue(static_cast<double>(id))});
  Call("layer_sequence_play", {RValue(static_cast<double>(id))});
  for (CInstance* g : made) {
    EXPECT_FALSE(g->instanceFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(g->sequenceInstance, nullptr);
    EXPECT_FALSE(g->instanceFlags & INSTANCE_DELETED);
  }
}

TEST_F(SequenceInstances, TheWorldMatrixComesApartWithTheMirrorRule) {
  CSequence* s = Sequence(10);
  CSequenceBaseTrack* t = InstanceTrack({{0, 0}});
  AppendTrack(s, t);
  const int32_t id = Create(s);
  CSequenceInstance* si = Instance(id);
  Update();
  ASSERT_EQ(Driven(si).size(), 1u);
  CInstance* g = Driven(si)[0];
  struct Case {
    float rotation;
    float angle, xscale, yscale;
  };
  const Case cases[] = {{0, -360, -1, 1}, {-180, -180, 1, -1}};
  Matrix44 world = Matrix44::Identity();
  world.m[0][0] = -1;  // S(-1, 1)
  for (const Case& c : cases) {
    TrackEvalNode node;
    node.rotation = c.rotation;
    node.paramsSet = SubParamBit(SUB_ROTATION) | SubParamBit(SUB_SCALE);
    SequenceObjectStackGuard onSequence(s), onTrack(t);
    Sequence_EvaluateInstanceTrack(Element(id), s, si, &node, world, t, 1);
    EXPECT_FLOAT_EQ(g->image_angle, c.angle) << c.rotation;
    EXPECT_FLOAT_EQ(g->image_xscale, c.xscale) << c.rotation;
    EXPECT_FLOAT_EQ(g->image_yscale, c.yscale) << c.rotation;
    EXPECT_EQ(node.instanceID, g->id);
  }
  // A white, opaque element and a node without a blend leave the colour.
  g->image_blend = 0x123456;
  g->image_alpha = 0.5f;
  TrackEvalNode plain;
  {
    SequenceObjectStackGuard onSequence(s), onTrack(t);
    Sequence_EvaluateInstanceTrack(Element(id), s, si, &plain, world, t, 1);
  }
  EXPECT_EQ(g->image_blend, 0x123456u);
  EXPECT_EQ(g->image_alpha, 0.5f);
  // A tinted element multiplies the node's colour by its own.
  Element(id)->blend = 0xFF0080FF;
  Element(id)->alpha = 0.5f;
  {
    SequenceObjectStackGuard onSequence(s), onTrack(t);
    Sequence_EvaluateInstanceTrack(Element(id), s, si, &plain, world, t, 1);
  }
  EXPECT_EQ(g->image_blend, 0x0080FFu);
  EXPECT_EQ(g->image_alpha, 0.5f);
}

}  // namespace

namespace {

TEST_F(SequenceInstances, AudioKeysGetNoEntriesWithAudioOff) {
  ASSERT_FALSE(Audio_IsOn());
  CSequence* s = Sequence(10);
  CSequenceBaseTrack* audio = SequenceTrack_Create(TRACK_AUDIO);
  auto* k = new CAudioTrackKey();
  k->soundIndex = 0;
  KeyChannelMap map{{0, k}};
  audio->keyframeStore->AddKeyframe(0, 10, false, false, map);
  AppendTrack(s, audio);
  const int32_t id = Create(s);
  Update();
  Update();
  EXPECT_TRUE(Instance(id)->audioMap.empty());
  EXPECT_EQ(Instance(id)->activeTracks->soundIndex, -1);
}

TEST_F(SequenceInstances, ASoundStartsFromTheKeyOrBackFromTheKeyframesEnd) {
  struct Case {
    int32_t direction;
    float head, key, length, speedScale, speed;
    float want;
  };
  const Case cases[] = {
      {1, 7, 4, 10, 1, 1, 3},       // h - key
      {-1, 7, 4, 10, 1, 1, 6},      // length - 1 + key - h
      {-1, 13, 4, 10, 1, 1, 0},     // never before the end
      {1, 7, 4, 10, 2, 30, 0.05f},  // in seconds at the sequence's speed
      {1, 7, 4, 10, -1, 30, 3},     // a backward scale does not divide
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SequenceAudio_StartOffset(c.direction, c.head, c.key, c.length, c.speedScale, c.speed),
                    c.want)
        << c.direction << " " << c.head << " " << c.speedScale;
}

}  // namespace

namespace {

TEST_F(SequenceInstances, AParticleTrackPlacesItsSystemAndBurstsOnAWrap) {
  CSequence* s = Sequence(10, 1, 4);
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_PARTICLE);
  auto* k = new CParticleTrackKey();
  k->particleSystemIndex = 0;
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(0, 6, false, false, map);
  AppendTrack(s, t);
  const int32_t id = Create(s, 25, 0);
  CSequenceInstance* si = Instance(id);
  const int32_t ps = ParticleSystem_Create(-1, false, nullptr);
  ParticleSystem_SetAutomaticUpdate(ps, false);
  ParticleSystem_SetAutomaticDraw(ps, false);
  const int32_t emitter = ParticleEmitter_Create(ps);
  CParticleEmitter* e = ParticleSystem_Get(ps)->emitters[static_cast<size_t>(emitter)];
  e->mode = kEmitterBurst;
  e->number = 3;
  e->particleType = ParticleType_Create();
  si->particleSystems[t->trackId] = ps;
  Element(id)->changeFlags |= kSequenceChangedPosition;

  Update();  // 0 -> 4: inside the keyframe, no wrap
  EXPECT_EQ(ParticleSystem_Get(ps)->matrix.m[3][0], 25);
  EXPECT_EQ(e->particleCount, 0);
  Update();  // 4 -> 8: past the keyframe, the system stands still
  Element(id)->x = 50;
  Element(id)->changeFlags |= kSequenceChangedPosition;
  Update();  // 8 -> 12 wraps to 2: bursts once before the step
  EXPECT_TRUE(si->wrapped);
  EXPECT_EQ(ParticleSystem_Get(ps)->matrix.m[3][0], 50);
  EXPECT_EQ(e->particleCount, 3);
  si->particleSystems.clear();
  const int32_t type = e->particleType;
  ParticleSystem_Destroy(ps);
  ParticleType_Destroy(type);
}

}  // namespace

namespace {

// Audio keys inside a clip mask's mask and subject lists, and one reached
// twice through a nested sequence: one emitter per path.
TEST_F(SequenceInstances, EveryAudioKeyPathGetsAnEmitterOfItsOwn) {
  Audio_Init(AudioOutput::Manual);
  ASSERT_TRUE(Audio_IsOn());
  auto audioTrack = [] {
    CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_AUDIO);
    auto* k = new CAudioTrackKey();
    k->soundIndex = 0;
    KeyChannelMap map{{0, k}};
    t->keyframeStore->AddKeyframe(0, 10, false, false, map);
    return t;
  };
  CSequence* inner = Sequence(10);
  AppendTrack(inner, audioTrack());
  CSequence* s = Sequence(10);
  CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIPMASK);
  CSequenceBaseTrack* mask = SequenceTrack_Create(TRACK_CLIPMASK_MASK);
  CSequenceBaseTrack* subject = SequenceTrack_Create(TRACK_CLIPMASK_SUBJECT);
  AppendChild(clip, mask);
  AppendChild(clip, subject);
  AppendChild(mask, audioTrack());
  AppendChild(subject, audioTrack());
  AppendTrack(s, clip);
  NestTwice(s, inner, 5);
  const int32_t id = Create(s);
  CSequenceInstance* si = Instance(id);
  Update();
  ASSERT_EQ(si->audioMap.size(), 4u);
  std::vector<int32_t> emitters;
  for (const auto& [path, e] : si->audioMap) emitters.push_back(e.emitter);
  si->FreeAudio();
  EXPECT_TRUE(si->audioMap.empty());
  for (int32_t e : emitters) EXPECT_FALSE(Audio_EmitterExists(e));
  Call("layer_sequence_destroy", {RValue(static_cast<double>(id))});
  Audio_Shutdown();
}

}  // namespace
