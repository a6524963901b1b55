// The sequence_ builtins, and a sequence a script builds, plays on a layer
// and edits while it plays.
#include "audio/audio.h"
#include "core/gc/collector.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_map.h"
#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_script_env.h"
#include "world/instance.h"
#include "world/instance_ids.h"

namespace {

class SequenceBuiltins : public SequenceScriptTest {
 protected:
  // The map's value under key, or unset.
  static RValue MapValue(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    RValue k(key);
    const DsMapEntry* e = m ? m->Find(&k) : nullptr;
    return e ? e->value : RValue();
  }
};

TEST_F(SequenceBuiltins, CountsAreCheckedByEachBuiltin) {
  const struct {
    const char* builtin;
    const char* error;
  } cases[] = {
      {"sequence_destroy", "sequence_destroy() - requires a sequence ID or object"},
      {"sequence_exists", "sequence_exists() - requires a sequence ID or struct"},
      {"sequence_get", "sequence_get() - requires a sequence ID"},
      {"sequence_get_name", "sequence_get_name() - wrong number of arguments"},
      {"sequence_get_fps", "sequence_get_fps() - wrong number of arguments"},
      {"sequence_get_length", "sequence_get_length() - wrong number of arguments"},
      {"sequence_get_loopmode", "sequence_get_loopmode() - wrong number of arguments"},
      {"sequence_get_tracks", "sequence_get_tracks() - wrong number of arguments"},
      {"sequence_get_objects", "sequence_get_objects() - wrong number of arguments"},
      {"sequence_name", "sequence_name() - wrong number of arguments"},
      {"sequence_fps", "sequence_fps() - wrong number of arguments"},
      {"sequence_length", "sequence_length() - wrong number of arguments"},
      {"sequence_loopmode", "sequence_loopmode() - wrong number of arguments"},
      {"sequence_track_get_name", "sequence_track_get_name() - wrong number of arguments"},
      {"sequence_track_get_type", "sequence_track_get_type() - wrong number of arguments"},
      {"sequence_track_get_numkeyframes", "sequence_track_get_numkeyframes() - wrong number of arguments"},
      {"sequence_track_get_tracks", "sequence_track_get_tracks() - wrong number of arguments"},
      {"sequence_track_get_animcurves", "sequence_track_get_animcurves() - wrong number of arguments"},
      {"sequence_track_get_keyframe", "sequence_track_get_keyframe() - wrong number of arguments"},
      {"sequence_track_new", "sequencetrack_new() - requires a type parameter"},
      {"sequence_keyframe_new", "sequencekeyframe_new() - requires a type parameter"},
      {"sequence_keyframedata_new", "sequencekeyframedata_new() - requires a type parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.builtin);
    EXPECT_EQ(ErrorOf([&] { Call(c.builtin, {Num(0), Num(0), Num(0)}); }), c.error);
  }
}

TEST_F(SequenceBuiltins, SequencesAreMadeFoundAndChanged) {
  const RValue made = Call("sequence_create", {});
  auto* s = static_cast<CSequence*>(ObjectOf(made));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->objectKind, OBJECT_KIND_SEQUENCE);
  const RValue id = Num(s->id);
  EXPECT_EQ(ObjectOf(Call("sequence_get", {id})), s);
  EXPECT_STREQ(Call("sequence_get_name", {made}).Text(), "");
  Call("sequence_name", {made, RValue("intro")});
  EXPECT_EQ(ObjectOf(Call("sequence_get", {RValue("intro")})), s);

  const struct {
    const char* setter;
    RValue value;
    const char* getter;
    double read;
  } cases[] = {
      {"sequence_fps", Num(-5), "sequence_get_fps", 0},
      {"sequence_fps", Num(24), "sequence_get_fps", 24},
      {"sequence_length", Num(12.7), "sequence_get_length", 12},
      {"sequence_length", Num(-3), "sequence_get_length", 0},
      {"sequence_loopmode", Num(2), "sequence_get_loopmode", 2},
      {"sequence_loopmode", Num(7), "sequence_get_loopmode", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setter << " " << Real(c.value));
    Call(c.setter, {id, c.value});
    EXPECT_EQ(Real(Call(c.getter, {made})), c.read);
  }

  EXPECT_EQ(Real(Call("sequence_exists", {made})), 1);
  EXPECT_EQ(Real(Call("sequence_exists", {Struct(SequenceTrack_Create(TRACK_GROUP))})), 0);
  EXPECT_EQ(Real(Call("sequence_exists", {Num(40)})), 0);
  // Errors for get and destroy of a sequence that is not there.
  EXPECT_EQ(ErrorOf([&] { Call("sequence_get", {RValue("nothing")}); }),
            "sequence_get() - specified sequence not valid");
  EXPECT_EQ(ErrorOf([&] { Call("sequence_destroy", {RValue("nothing")}); }),
            "sequence_destroy() - specified sequence not valid");
  s->fromDataFile = true;
  EXPECT_EQ(ErrorOf([&] { Call("sequence_destroy", {made}); }),
            "sequence_destroy() - can't delete a sequence created in the IDE");
  s->fromDataFile = false;
  EXPECT_EQ(Real(Call("sequence_destroy", {made})), -1);
  EXPECT_EQ(Real(Call("sequence_exists", {id})), 0);
  // The others keep their result quietly.
  EXPECT_EQ(Real(Call("sequence_get_fps", {id})), -1);
  EXPECT_EQ(Real(Call("sequence_get_name", {id})), -1);
  // Its struct still names it: the getters read it, destroying it again
  // changes nothing.
  EXPECT_EQ(Real(Call("sequence_get_fps", {made})), 24);
  EXPECT_EQ(Call("sequence_get", {made}).obj, made.obj);
  EXPECT_EQ(Real(Call("sequence_destroy", {made})), -1);
}

TEST_F(SequenceBuiltins, TracksObjectsAndCurvesOfASequence) {
  CSequence* s = Sequence(30);
  CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_INSTANCE);
  CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GROUP);
  CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_REAL);
  AppendTrack(s, a);
  AppendTrack(s, b);
  AppendChild(b, c);
  for (int32_t object : {4, 2, 4}) {
    auto* k = new CInstanceTrackKey();
    k->objectIndex = object;
    KeyChannelMap map{{0, k}};
    a->keyframeStore->AddKeyframe(static_cast<float>(a->keyframeStore->GetKeyframeCount()), 1, false, false,
                                  map);
  }
  c->name = "scale";
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  c->AddOwnedCurve(curve);

  const RValue seq = Struct(s);
  EXPECT_EQ(Numbers(Call("sequence_get_tracks", {seq})),
            (std::vector<double>{1.0 * a->trackId, 1.0 * b->trackId}));
  const RValue objects = Call("sequence_get_objects", {seq});
  ASSERT_EQ(objects.Kind(), VALUE_ARRAY);
  ASSERT_EQ(objects.array->length, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(objects.array->items[i].Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(objects.array->items[0].i64 >> 32), REF_OBJECT);
  EXPECT_EQ(Numbers(objects), (std::vector<double>{4, 2}));

  const RValue byId = Num(b->trackId);
  EXPECT_EQ(Numbers(Call("sequence_track_get_tracks", {byId})), (std::vector<double>{1.0 * c->trackId}));
  EXPECT_STREQ(Call("sequence_track_get_name", {Struct(c)}).Text(), "scale");
  EXPECT_EQ(Real(Call("sequence_track_get_type", {Num(c->trackId)})), TRACK_REAL);
  EXPECT_EQ(Real(Call("sequence_track_get_numkeyframes", {Struct(a)})), 3);
  const RValue curves = Call("sequence_track_get_animcurves", {Struct(c)});
  ASSERT_EQ(curves.Kind(), VALUE_ARRAY);
  ASSERT_EQ(curves.array->length, 1);
  EXPECT_EQ(static_cast<uint32_t>(curves.array->items[0].i64 >> 32), REF_ANIMCURVE);
  EXPECT_EQ(Real(curves.array->items[0]), curve->id);
  // A track that is not there keeps the result at entry.
  EXPECT_EQ(Real(Call("sequence_track_get_numkeyframes", {Struct(s)})), 0);
  EXPECT_EQ(Real(Call("sequence_track_get_tracks", {Num(99999)})), 0);
  EXPECT_EQ(Real(Call("sequence_track_get_name", {Num(99999)})), -1);
}

TEST_F(SequenceBuiltins, KeyframeMapsByTrackType) {
  struct Case {
    int32_t type;
    std::function<void(CTrackKeyBase*)> fill;
    std::vector<std::pair<const char*, double>> numbers;
    std::vector<std::pair<const char*, const char*>> texts;
  };
  const Case cases[] = {
      {TRACK_GRAPHIC,
       [](CTrackKeyBase* k) { static_cast<CGraphicTrackKey*>(k)->spriteIndex = 3; },
       {{"sprite_index", 3}},
       {}},
      {TRACK_AUDIO,
       [](CTrackKeyBase* k) {
         auto* a = static_cast<CAudioTrackKey*>(k);
         a->soundIndex = 1, a->emitterIndex = 2, a->playbackMode = 1;
       },
       {{"sound_index", 1}, {"emitter_index", 2}, {"mode", 1}},
       {}},
      {TRACK_REAL,
       [](CTrackKeyBase* k) { static_cast<CRealTrackKey*>(k)->value = 0.5f; },
       {{"value", 0.5}, {"curve_index", -1}},
       {}},
      {TRACK_COLOUR,
       [](CTrackKeyBase* k) { static_cast<CColorTrackKey*>(k)->colour = static_cast<int32_t>(0xFF000080u); },
       {{"value", 4278190208.0}},
       {}},
      {TRACK_BOOL,
       [](CTrackKeyBase* k) { static_cast<CBoolTrackKey*>(k)->value = true; },
       {{"value", 1}},
       {}},
      {TRACK_STRING,
       [](CTrackKeyBase* k) { static_cast<CStringTrackKey*>(k)->value = "go"; },
       {},
       {{"value", "go"}}},
      {TRACK_SEQUENCE,
       [](CTrackKeyBase* k) { static_cast<CSequenceTrackKey*>(k)->sequence = 6; },
       {{"sequence_index", 6}},
       {}},
      {TRACK_INSTANCE,
       [](CTrackKeyBase* k) { static_cast<CInstanceTrackKey*>(k)->objectIndex = 8; },
       {{"object_index", 8}},
       {}},
      {TRACK_TEXT,
       [](CTrackKeyBase* k) {
         auto* t = static_cast<CTextTrackKey*>(k);
         t->text = "hi", t->wrap = true, t->alignment = 2 | (1 << 8), t->fontIndex = 5;
       },
       {{"wrap", 1}, {"alignmentV", 1}, {"alignmentH", 2}, {"font_index", 5}},
       {{"text", "hi"}}},
      {TRACK_PARTICLE,
       [](CTrackKeyBase* k) { static_cast<CParticleTrackKey*>(k)->particleSystemIndex = 2; },
       {{"particle_index", 2}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CSequenceBaseTrack* t = SequenceTrack_Create(c.type);
    CTrackKeyBase* key = TrackKey_Create(c.type);
    c.fill(key);
    KeyChannelMap map{{0, key}};
    t->keyframeStore->AddKeyframe(4, 2, true, false, map);
    const int32_t m = static_cast<int32_t>(Real(Call("sequence_track_get_keyframe", {Struct(t), Num(0)})));
    ASSERT_GE(m, 0);
    EXPECT_EQ(DsMap_Get(m)->Size(), 4 + static_cast<int32_t>(c.numbers.size() + c.texts.size()));
    EXPECT_EQ(Real(MapValue(m, "key")), 4);
    EXPECT_EQ(Real(MapValue(m, "length")), 2);
    EXPECT_EQ(Real(MapValue(m, "stretch")), 1);
    EXPECT_EQ(Real(MapValue(m, "disabled")), 0);
    for (const auto& [name, value] : c.numbers) EXPECT_EQ(Real(MapValue(m, name)), value) << name;
    for (const auto& [name, text] : c.texts) EXPECT_STREQ(MapValue(m, name).Text(), text) << name;
    EXPECT_EQ(Real(Call("sequence_track_get_keyframe", {Struct(t), Num(-1)})), -1);
    EXPECT_EQ(Real(Call("sequence_track_get_keyframe", {Struct(t), Num(1)})), -1);
    DsMap_Destroy(m);
  }

  // A real key on a table curve names it; a keyframe without a key of its
  // class gives the four common entries alone.
  CAnimCurve* curve = LinearCurve({{0, 0}, {1, 1}});
  CSequenceBaseTrack* real = SequenceTrack_Create(TRACK_REAL);
  AddCurveKey(real, 0, 1, false, curve->id);
  KeyChannelMap foreign{{0, TrackKey_Create(TRACK_BOOL)}};
  real->keyframeStore->AddKeyframe(5, 1, false, false, foreign);
  const int32_t named =
      static_cast<int32_t>(Real(Call("sequence_track_get_keyframe", {Struct(real), Num(0)})));
  EXPECT_EQ(Real(MapValue(named, "curve_index")), curve->id);
  const int32_t bare =
      static_cast<int32_t>(Real(Call("sequence_track_get_keyframe", {Struct(real), Num(1)})));
  EXPECT_EQ(DsMap_Get(bare)->Size(), 4);
  DsMap_Destroy(named);
  DsMap_Destroy(bare);

  CSequenceBaseTrack* frames = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
  KeyChannelMap one{{0, TrackKey_Create(TRACK_SPRITE_FRAMES)}};
  frames->keyframeStore->AddKeyframe(0, 1, false, false, one);
  EXPECT_EQ(Real(Call("sequence_track_get_keyframe", {Struct(frames), Num(0)})), -1);
}

TEST_F(SequenceBuiltins, ConstructorsByType) {
  for (int32_t type = 0; type <= 19; ++type) {
    SCOPED_TRACE(type);
    const bool track = SequenceTrack_ModelName(type) != nullptr;
    const bool key = (type >= 1 && type <= 7) || (type >= 13 && type <= 18);
    if (track) {
      const RValue t = Call("sequence_track_new", {Num(type)});
      auto* made = static_cast<CSequenceBaseTrack*>(ObjectOf(t));
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->type, type);
      EXPECT_EQ(SequenceTrackMap_Find(made->trackId), made);
      EXPECT_EQ(Real(Call("sequence_track_get_type", {Num(made->trackId)})), type);
      EXPECT_EQ(made->keyframeStore != nullptr, SequenceTrack_HasKeys(type));
    } else {
      EXPECT_EQ(ErrorOf([&] { Call("sequence_track_new", {Num(type)}); }), "Unsupported track type");
    }
    if (key) {
      auto* f = static_cast<Keyframe*>(ObjectOf(Call("sequence_keyframe_new", {Num(type)})));
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->keyClass, type);
      EXPECT_TRUE(f->channels.empty());
      EXPECT_STREQ(f->className, "SequenceKeyframe");
      auto* k = static_cast<CTrackKeyBase*>(ObjectOf(Call("sequence_keyframedata_new", {Num(type)})));
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->keyClass, type);
    } else {
      EXPECT_EQ(ErrorOf([&] { Call("sequence_keyframe_new", {Num(type)}); }), "Unsupported keyframe type");
      EXPECT_EQ(ErrorOf([&] { Call("sequence_keyframedata_new", {Num(type)}); }),
                "Unsupported keyframe type");
    }
  }
}

// A script builds a sequence at run time: a graphic track with a position
// track below it, a keyframe with a key each; it plays on a layer, and an
// edit of the key's value shows in the next frame.
TEST_F(SequenceBuiltins, ASequenceBuiltAtRunTimePlaysAndFollowsItsEdits) {
  const int32_t sprite = Sprite_CreateEmpty();
  const RValue s = Call("sequence_create", {});
  Write(s, "length", Num(60));
  Write(s, "playbackSpeedType", Num(1));
  Write(s, "playbackSpeed", Num(1));
  Write(s, "loopmode", Num(1));

  const RValue graphic = Call("sequence_track_new", {Num(TRACK_GRAPHIC)});
  const RValue frame = Call("sequence_keyframe_new", {Num(TRACK_GRAPHIC)});
  const RValue image = Call("sequence_keyframedata_new", {Num(TRACK_GRAPHIC)});
  Write(image, "channel", Num(0));
  Write(image, "spriteIndex", Num(sprite));
  Write(frame, "length", Num(60));
  Write(frame, "channels", Array({image}));
  Write(graphic, "keyframes", Array({frame}));

  const RValue position = Call("sequence_track_new", {Num(TRACK_REAL)});
  Write(position, "name", RValue("position"));
  const RValue at = Call("sequence_keyframe_new", {Num(TRACK_REAL)});
  const RValue x = Call("sequence_keyframedata_new", {Num(TRACK_REAL)});
  const RValue y = Call("sequence_keyframedata_new", {Num(TRACK_REAL)});
  Write(x, "channel", Num(0));
  Write(x, "value", Num(10));
  Write(y, "channel", Num(1));
  Write(y, "value", Num(20));
  Write(at, "length", Num(60));
  Write(at, "channels", Array({x, y}));
  Write(position, "keyframes", Array({at}));
  Write(graphic, "tracks", Array({position}));
  Write(s, "tracks", Array({graphic}));

  auto* seq = static_cast<CSequence*>(ObjectOf(s));
  const int32_t element = Create(seq);
  const RValue instance = Call("layer_sequence_get_instance", {Num(element)});
  Update();
  const RValue node = Read(instance, "activeTracks", 0);
  ASSERT_NE(ObjectOf(node), nullptr);
  EXPECT_EQ(ObjectOf(Read(node, "track")), ObjectOf(graphic));
  EXPECT_EQ(Real(Read(node, "spriteIndex")), sprite);
  EXPECT_EQ(Real(Read(node, "posx")), 10);
  EXPECT_EQ(Real(Read(node, "posy")), 20);

  Write(x, "value", Num(50));
  Update();
  EXPECT_EQ(Real(Read(node, "posx")), 50);
  // So does a new keyframe list.
  const RValue other = Call("sequence_keyframe_new", {Num(TRACK_REAL)});
  const RValue far = Call("sequence_keyframedata_new", {Num(TRACK_REAL)});
  Write(far, "value", Num(70));
  Write(far, "channel", Num(0));
  Write(other, "length", Num(60));
  Write(other, "channels", Array({far}));
  Write(position, "keyframes", Array({other}));
  Update();
  EXPECT_EQ(Real(Read(node, "posx")), 70);

  // A loop made by the script is refused and the tree stays as it was.
  EXPECT_EQ(ErrorOf([&] { Write(position, "tracks", Array({graphic})); }),
            "Entry 0 in array passed to tracks property holds the track it is given to");
  Update();
  EXPECT_EQ(ObjectsOf(Read(graphic, "tracks")), (std::vector<KKObjectBase*>{ObjectOf(position)}));
}

// What a script builds and attaches through the views is held by the
// sequence alone: a collection keeps all of it, views and all.
TEST_F(SequenceBuiltins, WhatAScriptAttachesSurvivesACollection) {
  GC_Init();
  int32_t id = -1, looseId = -1;
  {
    const RValue s = Call("sequence_create", {});
    looseId =
        static_cast<CSequenceBaseTrack*>(ObjectOf(Call("sequence_track_new", {Num(TRACK_GROUP)})))->trackId;
    const RValue track = Call("sequence_track_new", {Num(TRACK_REAL)});
    const RValue frame = Call("sequence_keyframe_new", {Num(TRACK_REAL)});
    const RValue key = Call("sequence_keyframedata_new", {Num(TRACK_REAL)});
    Write(key, "value", Num(0.75));
    Write(frame, "channels", Array({key}));
    Write(track, "keyframes", Array({frame}));
    Write(s, "tracks", Array({track}));
    Write(s, "messageEventKeyframes", Array({Call("sequence_keyframe_new", {Num(KEY_MESSAGE_EVENT)})}));
    id = static_cast<CSequence*>(ObjectOf(s))->id;
  }
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(SequenceTrackMap_Find(looseId), nullptr);  // what nothing holds goes
  CSequence* s = CSequenceManager::Get().GetSequenceFromID(id);
  ASSERT_NE(s, nullptr);
  const RValue track = Read(s, "tracks", 0);
  EXPECT_EQ(Real(Read(track, "type")), TRACK_REAL);
  const RValue key = Read(Read(Read(track, "keyframes", 0), "channels", 0), "value");
  EXPECT_EQ(Real(key), 0.75);
  EXPECT_EQ(ObjectsOf(Read(s, "messageEventKeyframes")).size(), 1u);
  EXPECT_STREQ(ObjectOf(track)->prototype->className, "SequenceRealTrackPrototype");
}

// Scripts may put keyframes and keys of another class where a track reads
// its own: playback takes them as none.
TEST_F(SequenceBuiltins, KeyframesAndKeysOfAnotherClassPlayAsNone) {
  const int32_t sprite = Sprite_CreateEmpty();
  CSequence* s = Sequence(60, 1);
  CSequenceBaseTrack* g = GraphicShowing(sprite, 60);
  CSequenceParameterTrack* pos = AddPositionChild(g, 60, 10, 20);
  AppendTrack(s, g);
  const int32_t element = Create(s);
  Update();
  TrackEvalNode* node = Instance(element)->activeTracks;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->posx, 10);

  // A real keyframe whose channel holds a bool key.
  const RValue foreignKey = Call("sequence_keyframedata_new", {Num(TRACK_BOOL)});
  const RValue frame = Call("sequence_keyframe_new", {Num(TRACK_REAL)});
  Write(frame, "length", Num(60));
  Write(frame, "channels", Array({foreignKey}));
  Write(Struct(pos), "keyframes", Array({frame}));
  Update();
  float value = -1;
  EXPECT_FALSE(pos->GetValue(0, 5, 60, &value));
  EXPECT_EQ(node->posx, 10);  // nothing came to replace it
  // A graphic keyframe in the real track's store.
  Write(Struct(pos), "keyframes", Array({Struct(g->keyframeStore->keyframes[0])}));
  Update();
  EXPECT_FALSE(pos->GetValue(0, 5, 60, &value));
  EXPECT_EQ(value, -1);
  EXPECT_EQ(Real(Call("sequence_track_get_keyframe", {Struct(pos), Num(0)})), -1);
}

// Tracks of one sequence that link to tracks of another have no keys of
// their own: the objects listed, the instances made and moved and the
// sounds' emitters all come from the keys of the tracks linked to.
TEST_F(SequenceBuiltins, ALinkedTrackPlaysAndListsTheKeysOfTheTrackItLinksTo) {
  Load({Obj("o_actor")});
  Audio_Init(AudioOutput::Manual);
  ASSERT_TRUE(Audio_IsOn());
  CSequence* source = Sequence(10);
  CSequenceBaseTrack* actors = SequenceTrack_Create(TRACK_INSTANCE);
  AddInstanceKey(actors, 0, 10, 0);
  CSequenceBaseTrack* sounds = SequenceTrack_Create(TRACK_AUDIO);
  AddAudioKey(sounds, 0, 10, 0);
  AppendTrack(source, actors);
  AppendTrack(source, sounds);

  CSequence* s = Sequence(10);
  CSequenceBaseTrack* linkedActors = SequenceTrack_Create(TRACK_INSTANCE);
  linkedActors->SetTag(std::make_unique<TagLink>(actors->trackId));
  CSequenceBaseTrack* linkedSounds = SequenceTrack_Create(TRACK_AUDIO);
  linkedSounds->SetTag(std::make_unique<TagLink>(sounds->trackId));
  AppendTrack(s, linkedActors);
  AppendTrack(s, linkedSounds);

  EXPECT_EQ(Numbers(Call("sequence_get_objects", {Struct(s)})), (std::vector<double>{0}));
  const int32_t element = Create(s);
  CSequenceInstance* si = Instance(element);
  Update();
  EXPECT_EQ(si->audioMap.size(), 1u);
  si->FreeAudio();
  Audio_Shutdown();
  ASSERT_EQ(si->instanceMap.size(), 1u);
  CInstance* made = Instance_Find(si->instanceMap.begin()->second.instanceId);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->object_index, 0);
  EXPECT_EQ(made->sequenceInstance, si);
  const TrackEvalNode* node = si->activeTracks;
  while (node && node->track != linkedActors) node = node->nextSibling;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->instanceID, made->id);
  Call("layer_sequence_destroy", {Num(element)});
  EXPECT_TRUE(made->instanceFlags & INSTANCE_DELETED);
}

}  // namespace
