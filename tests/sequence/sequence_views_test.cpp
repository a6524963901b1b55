// Script views of sequences, keyframe stores, sequence instances and
// tracks, read and written by member as compiled code does.
#include <set>

#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_script_env.h"

namespace {

class SequenceViews : public SequenceScriptTest {};

struct ViewCase {
  const char* what;
  std::function<KKObjectBase*()> make;
  const char* className;
  const char* prototypeName;
  std::vector<const char*> properties;
};

const std::vector<const char*> kTrackBase = {"type",    "name",    "subType", "traits",      "tracks",
                                             "visible", "enabled", "linked",  "linkedTrack", "keyframes"};
std::vector<const char*> With(std::vector<const char*> base, std::vector<const char*> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

TEST_F(SequenceViews, EachViewHasItsClassPrototypeAndProperties) {
  const ViewCase cases[] = {
      {"sequence",
       [] { return CSequenceManager::Get().CreateSequence(); },
       "Sequence",
       "SequencePrototype",
       {"name", "loopmode", "playbackSpeed", "playbackSpeedType", "length", "xorigin", "yorigin", "volume",
        "messageEventKeyframes", "momentKeyframes", "tracks"}},
      {"instance",
       [] { return CSequenceManager::Get().CreateInstance(); },
       "SequenceInstance",
       "SequenceInstancePrototype",
       {"sequence", "headPosition", "headDirection", "speedScale", "volume", "paused", "finished",
        "activeTracks", "elementID", "async_load", "event_data"}},
      {"graphic track", [] { return SequenceTrack_Create(TRACK_GRAPHIC); }, "SequenceTrack",
       "SequenceTrackPrototype", kTrackBase},
      {"group track", [] { return SequenceTrack_Create(TRACK_GROUP); }, "SequenceTrack",
       "SequenceTrackPrototype", kTrackBase},
      {"clip mask", [] { return SequenceTrack_Create(TRACK_CLIPMASK); }, "SequenceClipMaskTrack",
       "SequenceClipMaskTrackPrototype", With(kTrackBase, {"mask", "subject"})},
      {"colour track", [] { return SequenceTrack_Create(TRACK_COLOUR); }, "SequenceColourTrack",
       "SequenceColourPrototype", With(kTrackBase, {"interpolation"})},
      {"real track", [] { return SequenceTrack_Create(TRACK_REAL); }, "SequenceRealTrack",
       "SequenceRealTrackPrototype", With(kTrackBase, {"interpolation"})},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    KKObjectBase* o = c.make();
    EXPECT_STREQ(o->className, c.className);
    ASSERT_NE(o->prototype, nullptr);
    EXPECT_STREQ(o->prototype->className, c.prototypeName);
    for (const char* p : c.properties) Property(o, p);
    // Objects of one class share one prototype.
    EXPECT_EQ(c.make()->prototype, o->prototype);
  }
  CSequence* s = CSequenceManager::Get().CreateSequence();
  EXPECT_STREQ(s->momentKeyframes->className, "SequenceKeyframeStore");
  EXPECT_EQ(Real(Read(s, "event_step")), -1);  // a plain member, not an accessor
}

TEST_F(SequenceViews, ScalarsRefuseAnIndexAndListsAreNewArraysEachRead) {
  CSequence* s = Sequence(60);
  CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GROUP);
  AppendTrack(s, a);
  EXPECT_EQ(ErrorOf([&] { Read(s, "length", 0); }), "trying to index a property which is not an array");
  EXPECT_EQ(ErrorOf([&] { Write(s, "length", Num(3), 0); }),
            "trying to index a property which is not an array");
  EXPECT_EQ(ErrorOf([&] { Read(s, "messageEventKeyframes", 0); }),
            "trying to index a property which is not an array");
  EXPECT_EQ(ErrorOf([&] { Read(s, "tracks", 1); }), "trying to access index 1 from an array with 1 elements");
  EXPECT_EQ(ErrorOf([&] { Read(s, "tracks", -1); }),
            "trying to access index -1 from an array with 1 elements");
  EXPECT_EQ(ObjectOf(Read(s, "tracks", 0)), a);
  const RValue first = Read(s, "tracks"), second = Read(s, "tracks");
  ASSERT_EQ(first.Kind(), VALUE_ARRAY);
  EXPECT_NE(first.array, second.array);
  // Changing the array read changes nothing until it is assigned back.
  RValue changed = first;
  RValue_AssignReal(&changed.array->items[0], 7);
  EXPECT_EQ(ObjectOf(Read(s, "tracks", 0)), a);
  // The traits are an int32, a missing link -1.
  a->traits = 5;
  const RValue traits = Read(a, "traits");
  EXPECT_EQ(traits.Kind(), VALUE_INT32);
  EXPECT_EQ(traits.i32, 5);
  EXPECT_EQ(ReadReal(a, "linkedTrack"), -1);
  EXPECT_EQ(ReadReal(a, "keyframes"), -1);
}

struct SetCase {
  const char* property;
  RValue value;
  double read;
  const char* console;
};

TEST_F(SequenceViews, SequenceSettersKeepTheirLimits) {
  const SetCase cases[] = {
      {"loopmode", Num(2), 2, ""},
      {"loopmode", Num(3), 0,
       "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
      {"loopmode", Num(-1), 0,
       "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
      {"playbackSpeedType", Num(2), 1,
       "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
      {"playbackSpeed", Num(12.5), 12.5, ""},
      {"length", Num(-5), 0, ""},
      {"length", Num(NAN), 0, ""},
      {"volume", Num(-1), 0, ""},
      {"volume", Num(0.25), 0.25, ""},
      {"xorigin", RValue(true), 1, ""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.property << " " << Real(c.value));
    CSequence* s = Sequence(60, 0, 1, 1);
    ConsoleCapture console(DebugConsole);
    Write(s, c.property, c.value);
    EXPECT_EQ(ReadReal(s, c.property), c.read);
    EXPECT_EQ(console.Text(), c.console);
  }
  CSequence* s = Sequence(60);
  Write(s, "name", Num(12));
  EXPECT_STREQ(Read(s, "name").Text(), "12");
}

TEST_F(SequenceViews, InstanceSequenceSetterSaysWhatItDid) {
  CSequence* a = Sequence(60);
  CSequence* b = Sequence(30);
  CSequenceInstance* i = CSequenceManager::Get().CreateInstance();
  i->sequenceIndex = a->id;
  struct Case {
    RValue value;
    int32_t index;
    const char* console;
  };
  RValue none;
  none.kind = VALUE_OBJECT;
  none.obj = nullptr;
  const Case cases[] = {
      {none, a->id, "sequence property - invalid sequence specified\n"},
      {Struct(SequenceTrack_Create(TRACK_GROUP)), a->id,
       "sequence property - specified object is not a sequence\n"},
      {Num(99), a->id, "sequence property - specified sequence does not exist\n"},
      {Num(-1), a->id, "sequence property - specified sequence does not exist\n"},
      {Struct(b), b->id, "setting sequence ID 1!!!\n"},
      {Num(a->id), a->id, "setting sequence ID 0!!!\n"},
  };
  for (const Case& c : cases) {
    ConsoleCapture console(DebugConsole);
    Write(i, "sequence", c.value);
    EXPECT_EQ(i->sequenceIndex, c.index);
    EXPECT_EQ(console.Text(), c.console);
  }
  EXPECT_EQ(ObjectOf(Read(i, "sequence")), a);
  i->sequenceIndex = 42;
  EXPECT_EQ(ReadReal(i, "sequence"), 42);
}

TEST_F(SequenceViews, InstanceHeadAndDirectionAreClamped) {
  CSequence* s = Sequence(60);
  CSequenceInstance* i = CSequenceManager::Get().CreateInstance();
  i->sequenceIndex = s->id;
  Write(i, "headPosition", Num(1000));
  EXPECT_EQ(i->headPosition, 60);
  EXPECT_EQ(i->lastHeadPosition, 60);
  Write(i, "headPosition", Num(-3));
  EXPECT_EQ(i->headPosition, 0);
  i->sequenceIndex = 7;  // no such sequence: only the lower limit holds
  Write(i, "headPosition", Num(1000));
  EXPECT_EQ(ReadReal(i, "headPosition"), 1000);
  EXPECT_EQ(i->lastHeadPosition, 1000);

  Write(i, "headDirection", Num(-0.5));
  EXPECT_EQ(ReadReal(i, "headDirection"), -1);
  Write(i, "headDirection", Num(0));
  EXPECT_EQ(ReadReal(i, "headDirection"), -1);
  Write(i, "headDirection", Num(NAN));
  EXPECT_EQ(ReadReal(i, "headDirection"), -1);
  Write(i, "headDirection", Num(3));
  EXPECT_EQ(ReadReal(i, "headDirection"), 1);
  Write(i, "volume", Num(0));
  EXPECT_EQ(ReadReal(i, "volume"), 0);
  Write(i, "speedScale", Num(-2));
  EXPECT_EQ(ReadReal(i, "speedScale"), -2);
  EXPECT_EQ(ErrorOf([&] { Write(i, "paused", Num(1)); }), "Unable to set property");
  EXPECT_EQ(ReadReal(i, "async_load"), -1);
  EXPECT_EQ(ReadReal(i, "event_data"), -1);
}

// Instances of a written room's sequence elements, on two layers.
TEST_F(SequenceViews, ElementIDFindsTheElementShowingTheInstance) {
  CSequence* a = Sequence(60);
  CSequence* b = Sequence(30);
  CSequenceInstance* alone = CSequenceManager::Get().CreateInstance();
  EXPECT_EQ(ReadReal(alone, "elementID"), -1);
  std::vector<datafile::LayerDef> layers;
  for (const CSequence* s : {a, b}) {
    datafile::LayerAssetDef asset;
    asset.name = "shown";
    asset.index = s->id;
    asset.head = 5;
    datafile::LayerDef layer;
    layer.name = s->id == 0 ? "Front" : "Back";
    layer.id = 40 + s->id;
    layer.depth = 100 * s->id;
    layer.type = 3;
    layer.sequences = {asset};
    layers.push_back(layer);
  }
  ASSERT_NO_FATAL_FAILURE(PlayWrittenRoom(layers));
  ASSERT_EQ(room_->room->sequenceElements.size(), 2u);
  for (int32_t element : room_->room->sequenceElements) {
    const RValue instance = Call("layer_sequence_get_instance", {Num(element)});
    CSequence* shown = CSequenceManager::Get().GetSequenceFromID(Element(element)->sequence);
    EXPECT_EQ(Real(Read(instance, "elementID")), element);
    EXPECT_EQ(ObjectOf(Read(instance, "sequence")), shown);
    EXPECT_EQ(Real(Read(instance, "headPosition")), 5);
    Write(instance, "headPosition", Num(1000));
    EXPECT_EQ(Real(Read(instance, "headPosition")), shown->length);
    // A remembered id that no longer shows it is searched again.
    static_cast<CSequenceInstance*>(ObjectOf(instance))->elementID = 12345;
    EXPECT_EQ(Real(Read(instance, "elementID")), element);
  }
  const int32_t first = room_->room->sequenceElements[0];
  CSequenceInstance* gone = Instance(first);
  Call("layer_sequence_destroy", {Num(first)});
  EXPECT_EQ(ReadReal(gone, "elementID"), -1);
}

TEST_F(SequenceViews, TrackNamesTagsAndRanges) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_REAL);
  Write(t, "name", RValue("position"));
  EXPECT_EQ(ReadReal(t, "subType"), 14);
  Write(t, "name", RValue("wobble"));
  EXPECT_EQ(ReadReal(t, "subType"), 0);
  EXPECT_EQ(ErrorOf([&] { Write(t, "subType", Num(3)); }), "Unable to set property");

  for (const char* tag : {"enabled", "visible"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(ReadReal(t, tag), 1);
    Write(t, tag, RValue(false));
    Write(t, tag, RValue(false));
    EXPECT_EQ(ReadReal(t, tag), 0);
    EXPECT_EQ(t->tags.size(), 1u);
    Write(t, tag, RValue(true));
    EXPECT_EQ(ReadReal(t, tag), 1);
    EXPECT_TRUE(t->tags.empty());
  }

  ConsoleCapture console(DebugConsole);
  Write(t, "interpolation", Num(1));
  Write(t, "interpolation", Num(2));
  EXPECT_EQ(ReadReal(t, "interpolation"), 1);
  EXPECT_EQ(console.Text(),
            "Trying to set interpolation property of track to out-of-bounds value 2.000000\n");
}

TEST_F(SequenceViews, LinkedTracksShowTheStoreAtTheEndOfTheLink) {
  CSequenceBaseTrack* source = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(source, 0, 5, 1);
  AddGraphicKey(source, 5, 5, 2);
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_GRAPHIC);
  t->SetTag(std::make_unique<TagLink>(source->trackId));
  EXPECT_EQ(ReadReal(t, "linked"), 1);
  EXPECT_EQ(ObjectOf(Read(t, "linkedTrack")), source);
  EXPECT_EQ(ObjectsOf(Read(t, "keyframes")), source->keyframeStore->keyframes);
  EXPECT_EQ(ObjectOf(Read(t, "keyframes", 1)), source->keyframeStore->keyframes[1]);
  // Written through the link, too.
  Write(t, "keyframes", Objects({source->keyframeStore->keyframes[1]}));
  EXPECT_EQ(source->keyframeStore->GetKeyframeCount(), 1);
  EXPECT_EQ(t->keyframeStore->GetKeyframeCount(), 0);
}

TEST_F(SequenceViews, KeyframeListsAreReplacedWholeAsGiven) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(t, 0, 5, 1);
  AddGraphicKey(t, 10, 5, 2);
  KKObjectBase* early = t->keyframeStore->keyframes[0];
  KKObjectBase* late = t->keyframeStore->keyframes[1];
  const int32_t before = t->keyframeStore->changeStamp;

  EXPECT_EQ(ErrorOf([&] { Write(t, "keyframes", Objects({early}), 0); }),
            "Can't currently set an individual element of the keyframes property");
  Write(t, "keyframes", Num(5));
  EXPECT_EQ(t->keyframeStore->GetKeyframeCount(), 2);
  EXPECT_EQ(ErrorOf([&] {
              Write(t, "keyframes", Array({Struct(early), Num(1)}));
            }),
            "Invalid value found in keyframe array passed to keyframes property");
  EXPECT_EQ(t->keyframeStore->GetKeyframeCount(), 2);

  // Out of key order and repeated, as given; the capacity grows by powers of two.
  Write(t, "keyframes", Objects({late, early, late}));
  EXPECT_EQ(ObjectsOf(Read(t, "keyframes")), (std::vector<KKObjectBase*>{late, early, late}));
  EXPECT_EQ(t->keyframeStore->capacity, 4);
  EXPECT_GT(t->keyframeStore->changeStamp, before);
  Write(t, "keyframes", Objects({early}));
  EXPECT_EQ(t->keyframeStore->capacity, 4);

  // The store's own member is the same list.
  RValue store = Struct(t->keyframeStore);
  EXPECT_EQ(ObjectsOf(Read(store, "keyframes")), (std::vector<KKObjectBase*>{early}));
  Write(store, "keyframes", Objects({early, late}));
  EXPECT_EQ(t->keyframeStore->GetKeyframeCount(), 2);

  CSequenceBaseTrack* group = SequenceTrack_Create(TRACK_GROUP);
  EXPECT_EQ(ReadReal(group, "keyframes"), -1);
  EXPECT_EQ(ErrorOf([&] { Write(group, "keyframes", Objects({early})); }), "Track data is corrupted");

  CSequence* s = Sequence(20);
  Write(s, "messageEventKeyframes", Objects({early}));
  EXPECT_EQ(ObjectsOf(Read(s, "messageEventKeyframes")), (std::vector<KKObjectBase*>{early}));
  s->momentKeyframes = nullptr;
  EXPECT_EQ(ReadReal(s, "momentKeyframes"), -1);
  EXPECT_EQ(ErrorOf([&] { Write(s, "momentKeyframes", Objects({early})); }), "Sequence data is corrupted");
}

TEST_F(SequenceViews, TrackListsRoundTripAndRefuseLoops) {
  CSequence* s = Sequence(20);
  CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GROUP);
  CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GROUP);
  CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_GROUP);
  AppendTrack(s, a);
  AppendTrack(s, b);
  AppendChild(a, c);
  Write(s, "tracks", Read(s, "tracks"));
  EXPECT_EQ(ObjectsOf(Read(s, "tracks")), (std::vector<KKObjectBase*>{a, b}));
  Write(a, "tracks", Read(a, "tracks"));
  EXPECT_EQ(ObjectsOf(Read(a, "tracks")), (std::vector<KKObjectBase*>{c}));

  Write(s, "tracks", Objects({b, a}));
  EXPECT_EQ(s->tracks, b);
  EXPECT_EQ(s->lastTrack, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->prev, b);
  Write(b, "tracks", Objects({c}));
  EXPECT_EQ(c->parent, b);
  EXPECT_EQ(b->firstChild, c);

  struct Case {
    KKObjectBase* receiver;
    RValue value;
    const char* error;
  };
  const Case cases[] = {
      {s, Objects({a, a}), "Entry 1 in array passed to tracks property repeats an earlier entry"},
      {a, Objects({c, c}), "Entry 1 in array passed to tracks property repeats an earlier entry"},
      {c, Objects({c}), "Entry 0 in array passed to tracks property holds the track it is given to"},
      // a and b both hold c: c holding either would loop.
      {c, Objects({a, b}), "Entry 0 in array passed to tracks property holds the track it is given to"},
      {a, Array({Struct(c), Num(3)}), "Entry 1 in array passed to tracks property is not a track"},
      {a, Objects({c}), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.error);
    const std::vector<KKObjectBase*> before = ObjectsOf(Read(k.receiver, "tracks"));
    EXPECT_EQ(ErrorOf([&] { Write(k.receiver, "tracks", k.value, 0); }),
              "Can't currently set an individual element of the tracks property");
    EXPECT_EQ(ErrorOf([&] { Write(k.receiver, "tracks", k.value); }), k.error);
    if (*k.error) {
      EXPECT_EQ(ObjectsOf(Read(k.receiver, "tracks")), before);
    }
  }
  // c now sits under a and b both; the loop check sees through either.
  EXPECT_EQ(ErrorOf([&] { Write(c, "tracks", Objects({a})); }),
            "Entry 0 in array passed to tracks property holds the track it is given to");
  Write(s, "tracks", Num(1));
  EXPECT_EQ(s->tracks, b);
}

TEST_F(SequenceViews, ClipMaskMaskAndSubjectTakeTheirPlace) {
  CSequenceBaseTrack* clip = SequenceTrack_Create(TRACK_CLIPMASK);
  CSequenceBaseTrack* mask = SequenceTrack_Create(TRACK_CLIPMASK_MASK);
  CSequenceBaseTrack* subject = SequenceTrack_Create(TRACK_CLIPMASK_SUBJECT);
  CSequenceBaseTrack* other = SequenceTrack_Create(TRACK_GROUP);
  EXPECT_EQ(ReadReal(clip, "mask"), -1);
  AppendChild(clip, other);
  AppendChild(clip, subject);
  Write(clip, "mask", Struct(mask));
  EXPECT_EQ(ObjectOf(Read(clip, "mask")), mask);
  EXPECT_EQ(clip->firstChild, mask);
  EXPECT_EQ(mask->parent, clip);

  // A new subject replaces the old one between the same neighbours.
  CSequenceBaseTrack* second = SequenceTrack_Create(TRACK_CLIPMASK_SUBJECT);
  Write(clip, "subject", Struct(second));
  EXPECT_EQ(ObjectsOf(Read(clip, "tracks")), (std::vector<KKObjectBase*>{mask, other, second}));
  EXPECT_EQ(subject->next, nullptr);
  EXPECT_EQ(subject->prev, nullptr);
  Write(clip, "subject", Struct(second));  // already there
  EXPECT_EQ(ObjectsOf(Read(clip, "tracks")), (std::vector<KKObjectBase*>{mask, other, second}));

  EXPECT_EQ(ErrorOf([&] { Write(clip, "mask", Struct(second)); }),
            "Attempting to set mask track to an invalid value");
  EXPECT_EQ(ErrorOf([&] { Write(clip, "subject", Num(1)); }),
            "Attempting to set subject track to an invalid value");
  EXPECT_EQ(ErrorOf([&] { Write(clip, "mask", Struct(mask), 0); }),
            "trying to index a property which is not an array");
  // A mask track holding the clip mask would loop the tree.
  CSequenceBaseTrack* outer = SequenceTrack_Create(TRACK_CLIPMASK_MASK);
  AppendChild(outer, clip);
  EXPECT_EQ(ErrorOf([&] { Write(clip, "mask", Struct(outer)); }),
            "Attempting to set mask track to an invalid value");
  EXPECT_EQ(ObjectsOf(Read(clip, "tracks")), (std::vector<KKObjectBase*>{mask, other, second}));
}

// An array record of positive length whose element storage is gone.
TEST_F(SequenceViews, ArraysWithoutStorageAreRefused) {
  RValue hollow;
  RValueArray* a = RValue_NewArray(&hollow, 0);
  ASSERT_NE(a, nullptr);
  a->length = 2;
  auto* key = static_cast<CMessageEventKey*>(TrackKey_Create(KEY_MESSAGE_EVENT));
  key->events = {std::string("kept")};
  auto* keyframe = new Keyframe(TRACK_GRAPHIC);
  CSequenceBaseTrack* track = SequenceTrack_Create(TRACK_GROUP);
  CSequence* s = Sequence(10);
  const struct {
    KKObjectBase* object;
    const char* property;
    const char* error;
  } cases[] = {
      {track, "tracks", "Invalid array passed to tracks property"},
      {s, "tracks", "Invalid array passed to tracks property"},
      {keyframe, "channels", "Invalid array passed to channels property"},
      {key, "events", "Invalid array passed to events property"},
      {s, "messageEventKeyframes", "Invalid value found in keyframe array passed to keyframes property"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Write(c.object, c.property, hollow); }), c.error);
  a->length = 0;
  ASSERT_EQ(key->events.size(), 1u);
  EXPECT_EQ(*key->events[0], "kept");
}

}  // namespace
