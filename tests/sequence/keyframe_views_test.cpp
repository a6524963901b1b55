// Script views of keyframes, of every kind of key and of evaluation nodes.
#include <cmath>

#include "sequence/track_eval.h"
#include "sequence_builders.h"
#include "sequence_script_env.h"

namespace {

class KeyframeViews : public SequenceScriptTest {};

TEST_F(KeyframeViews, EachKeyClassHasItsView) {
  const struct {
    int32_t keyClass;
    const char* className;
    std::vector<const char*> properties;
  } cases[] = {
      {TRACK_GRAPHIC, "SequenceGraphicKeyframeData", {"channel", "spriteIndex"}},
      {TRACK_INSTANCE, "SequenceInstanceKeyframeData", {"channel", "objectIndex"}},
      {TRACK_PARTICLE, "SequenceParticleKeyframeData", {"channel", "particleSystemIndex"}},
      {TRACK_SPRITE_FRAMES, "SequenceSpriteFramesKeyframeData", {"channel", "imageIndex"}},
      {TRACK_AUDIO, "SequenceAudioKeyframeData", {"channel", "soundIndex", "emitterIndex", "playbackMode"}},
      {TRACK_BOOL, "SequenceBoolKeyframeData", {"channel", "value"}},
      {TRACK_STRING, "SequenceStringKeyframeData", {"channel", "value"}},
      {TRACK_TEXT,
       "SequenceTextKeyframeData",
       {"channel", "text", "wrap", "alignmentV", "alignmentH", "fontIndex"}},
      {TRACK_SEQUENCE, "SequenceSequenceKeyframeData", {"channel", "sequence"}},
      {KEY_MESSAGE_EVENT, "SequenceMessageEventKeyframeData", {"channel", "events"}},
      {KEY_MOMENT, "SequenceKeyframeData", {"channel"}},
      {TRACK_REAL, "SequenceRealKeyframeData", {"channel", "value", "curve"}},
      {TRACK_COLOUR, "SequenceColourKeyframeData", {"channel", "color", "colour", "curve"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    CTrackKeyBase* k = TrackKey_Create(c.keyClass);
    EXPECT_STREQ(k->className, c.className);
    EXPECT_EQ(std::string(k->prototype->className), std::string(c.className) + "Prototype");
    for (const char* p : c.properties) Property(k, p);
  }
  auto* f = new Keyframe(TRACK_GRAPHIC);
  EXPECT_STREQ(f->className, "SequenceKeyframe");
  EXPECT_STREQ(f->prototype->className, "SequenceKeyframePrototype");
  EXPECT_EQ(ReadReal(TrackKey_Create(KEY_MOMENT), "event"), -1);
}

TEST_F(KeyframeViews, KeyframeFieldsAndChannels) {
  CSequenceBaseTrack* t = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(t, 0, 5, 1);
  AddGraphicKey(t, 10, 5, 2);
  AddGraphicKey(t, 20, 5, 3);
  auto* f = static_cast<Keyframe*>(t->keyframeStore->keyframes[1]);
  const int32_t stamp = f->changeStamp;
  Write(f, "frame", Num(30));
  Write(f, "length", Num(2.5));
  Write(f, "stretch", Num(1));
  Write(f, "disabled", RValue(true));
  EXPECT_EQ(ReadReal(f, "frame"), 30);
  EXPECT_EQ(ReadReal(f, "length"), 2.5);
  EXPECT_EQ(ReadReal(f, "stretch"), 1);
  EXPECT_EQ(ReadReal(f, "disabled"), 1);
  EXPECT_GT(f->changeStamp, stamp);
  EXPECT_EQ(t->keyframeStore->keyframes[1], f);  // not re-sorted

  auto key = [](int32_t channel) {
    auto* k = new CGraphicTrackKey();
    k->channel = channel;
    return k;
  };
  CGraphicTrackKey *k2 = key(2), *k0 = key(0), *k1 = key(1);
  f->channels = {{2, k2}, {0, k0}, {1, k1}};
  EXPECT_EQ(ObjectsOf(Read(f, "channels")), (std::vector<KKObjectBase*>{k0, k1, k2}));
  EXPECT_EQ(ObjectOf(Read(f, "channels", 0)), k0);
  EXPECT_EQ(ErrorOf([&] { Read(f, "channels", 3); }),
            "trying to access index 3 from an array with 3 elements");

  CGraphicTrackKey* again = key(0);
  Write(f, "channels", Objects({k0, again}));
  EXPECT_EQ(ObjectsOf(Read(f, "channels")), (std::vector<KKObjectBase*>{again}));
  // The key's channel changes; where the keyframe files it does not.
  Write(again, "channel", Num(5));
  EXPECT_EQ(ReadReal(again, "channel"), 5);
  EXPECT_EQ(f->channels.count(0), 1u);

  const struct {
    RValue value;
    int32_t index;
    const char* error;
  } errors[] = {
      {Objects({k0}), 0, "Can't currently set an individual element of the channels property"},
      {Array({Struct(k0), Struct(f)}), kNoArrayIndex,
       "Entry 1 in array passed to channels property is not an keyframe channel"},
      {Num(4), kNoArrayIndex, ""},
  };
  for (const auto& e : errors) {
    EXPECT_EQ(ErrorOf([&] { Write(f, "channels", e.value, e.index); }), e.error);
    EXPECT_EQ(ObjectsOf(Read(f, "channels")), (std::vector<KKObjectBase*>{again}));
  }
}

TEST_F(KeyframeViews, NumberTextAndAlignmentFields) {
  auto* audio = static_cast<CAudioTrackKey*>(TrackKey_Create(TRACK_AUDIO));
  Write(audio, "soundIndex", Num(4.7));
  Write(audio, "emitterIndex", Num(-9));
  Write(audio, "playbackMode", Num(1));
  EXPECT_EQ(audio->soundIndex, 4);
  EXPECT_EQ(audio->emitterIndex, -9);
  EXPECT_EQ(ReadReal(audio, "playbackMode"), 1);

  auto* text = static_cast<CTextTrackKey*>(TrackKey_Create(TRACK_TEXT));
  text->alignment = 1 | (1 << 16);
  Write(text, "alignmentV", Num(2));
  EXPECT_EQ(text->alignment, 1 | (2 << 8));
  const RValue v = Read(text, "alignmentV");
  EXPECT_EQ(v.Kind(), VALUE_INT32);
  EXPECT_EQ(v.i32, 2);
  Write(text, "alignmentH", Num(0x1FF));
  EXPECT_EQ(text->alignment, 0xFF | (2 << 8));
  EXPECT_EQ(Read(text, "alignmentH").i32, 0xFF);
  Write(text, "text", Num(3));
  Write(text, "wrap", Num(2));
  EXPECT_STREQ(Read(text, "text").Text(), "3");
  EXPECT_EQ(ReadReal(text, "wrap"), 1);

  auto* str = TrackKey_Create(TRACK_STRING);
  EXPECT_STREQ(Read(str, "value").Text(), "");
  Write(str, "value", RValue("hello"));
  EXPECT_STREQ(Read(str, "value").Text(), "hello");
  auto* b = TrackKey_Create(TRACK_BOOL);
  Write(b, "value", Num(2));
  EXPECT_EQ(ReadReal(b, "value"), 1);
  EXPECT_EQ(ErrorOf([&] { Read(b, "value", 0); }), "trying to index a property which is not an array");
}

TEST_F(KeyframeViews, SequenceKeysNameAnExistingSequence) {
  CSequence* s = Sequence(10);
  auto* k = static_cast<CSequenceTrackKey*>(TrackKey_Create(TRACK_SEQUENCE));
  EXPECT_EQ(ReadReal(k, "sequence"), -1);
  Write(k, "sequence", Struct(s));
  EXPECT_EQ(ObjectOf(Read(k, "sequence")), s);
  for (const RValue& bad : {Num(9999), Struct(k)}) {
    EXPECT_EQ(ErrorOf([&] { Write(k, "sequence", bad); }),
              "Invalid sequence passed to sequence property of keyframe channel");
    EXPECT_EQ(k->sequence, s->id);
  }
  k->sequence = -1;
  Write(k, "sequence", Num(s->id));
  EXPECT_EQ(k->sequence, s->id);
}

TEST_F(KeyframeViews, MessageEventsAreTexts) {
  auto* k = static_cast<CMessageEventKey*>(TrackKey_Create(KEY_MESSAGE_EVENT));
  Write(k, "events", Array({RValue("a"), RValue("b")}));
  const RValue read = Read(k, "events");
  ASSERT_EQ(read.Kind(), VALUE_ARRAY);
  ASSERT_EQ(read.array->length, 2);
  EXPECT_STREQ(read.array->items[1].Text(), "b");
  EXPECT_STREQ(Read(k, "events", 0).Text(), "a");
  EXPECT_EQ(ErrorOf([&] { Read(k, "events", 2); }), "Trying to access entry 2 in an array with 2 elements");
  EXPECT_EQ(ErrorOf([&] {
              Write(k, "events", Array({RValue("x"), Num(1)}));
            }),
            "Entry 1 in array passed to events property is not a string");
  EXPECT_EQ(ErrorOf([&] { Write(k, "events", Array({RValue("x")}), 0); }),
            "Can't currently set an individual element of the events property");
  Write(k, "events", Num(3));
  ASSERT_EQ(k->events.size(), 2u);
  EXPECT_EQ(*k->events[0], "a");
}

TEST_F(KeyframeViews, ColoursAreAlphaThenTheThreeBytes) {
  auto* k = static_cast<CColorTrackKey*>(TrackKey_Create(TRACK_COLOUR));
  k->colour = static_cast<int32_t>(0xFF0000FFu);
  EXPECT_EQ(Numbers(Read(k, "color")), (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(ReadReal(k, "colour", 0), 1);
  EXPECT_EQ(ReadReal(k, "colour", 2), 0);
  EXPECT_EQ(ErrorOf([&] { Read(k, "colour", 4); }), "trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(ErrorOf([&] { Read(k, "colour", -1); }),
            "trying to access index -1 from an array with 4 elements");

  const struct {
    std::vector<double> value;
    uint32_t packed;
  } cases[] = {
      {{1, 0, 0, 1}, 0xFFFF0000u},
      {{0.5, 0.5, 0.5, 0.5}, 0x7F7F7F7Fu},
      {{2, 0, 0, 0}, 0xFE000000u},
      {{0, -0.5, 1.5, 0}, 0x00007E81u},
  };
  for (const auto& c : cases) {
    std::vector<RValue> values;
    for (double d : c.value) values.push_back(Num(d));
    Write(k, "colour", Array(values));
    EXPECT_EQ(static_cast<uint32_t>(k->colour), c.packed);
  }
  EXPECT_EQ(ErrorOf([&] {
              Write(k, "color", Array({Num(1), Num(1), Num(1)}));
            }),
            "Invalid array passed to color property");
  EXPECT_EQ(ErrorOf([&] { Write(k, "color", Num(1), 0); }),
            "trying to index a property which is not an array");
  Write(k, "color", Num(0x11223344));
  EXPECT_EQ(k->colour, 0x11223344);
  const float third = static_cast<float>(0x33 / 255.0);
  EXPECT_EQ(ReadReal(k, "colour", 2), static_cast<double>(third));
}

TEST_F(KeyframeViews, CurvesAreEmbeddedOrNamedAndValuesDropThem) {
  CAnimCurve* table = LinearCurve({{0, 0}, {1, 1}});
  ASSERT_GE(table->id, 0);
  auto* loose = new CAnimCurve();
  auto* real = static_cast<CRealTrackKey*>(TrackKey_Create(TRACK_REAL));
  EXPECT_EQ(ReadReal(real, "curve"), -1);

  Write(real, "curve", Struct(loose));
  EXPECT_EQ(real->hasEmbeddedCurve, 1);
  EXPECT_EQ(real->curve, -1);
  EXPECT_EQ(ObjectOf(Read(real, "curve")), loose);
  Write(real, "curve", Num(table->id));
  EXPECT_EQ(real->hasEmbeddedCurve, 0);
  EXPECT_EQ(real->embeddedCurve, nullptr);
  EXPECT_EQ(ObjectOf(Read(real, "curve")), table);
  EXPECT_EQ(ErrorOf([&] { Write(real, "curve", Num(999)); }),
            "Invalid curve passed to curve property of keyframe channel");
  EXPECT_EQ(real->curve, table->id);
  Write(real, "value", Num(0.25));
  EXPECT_EQ(ReadReal(real, "value"), 0.25);
  EXPECT_EQ(ReadReal(real, "curve"), -1);

  auto* colour = static_cast<CColorTrackKey*>(TrackKey_Create(TRACK_COLOUR));
  Write(colour, "curve", Struct(table));
  EXPECT_EQ(ObjectOf(Read(colour, "curve")), table);
  Write(colour, "colour", Num(5));
  EXPECT_EQ(ReadReal(colour, "curve"), -1);
}

class EvalNodeViews : public SequenceScriptTest {
 protected:
  // A node of a fresh track of the kind.
  static TrackEvalNode* NodeOf(int32_t type) {
    auto* n = new TrackEvalNode();
    n->track = SequenceTrack_Create(type);
    return n;
  }
};

TEST_F(EvalNodeViews, TransformSettersRebuildTheMatrix) {
  TrackEvalNode* n = NodeOf(TRACK_GRAPHIC);
  EXPECT_STREQ(n->className, "SequenceEvalNode");
  EXPECT_STREQ(n->prototype->className, "SequenceEvalNodePrototype");
  std::vector<RValue> sixteen;
  for (int k = 0; k < 16; ++k) sixteen.push_back(Num(k));
  Write(n, "matrix", Array(sixteen));
  EXPECT_EQ(ReadReal(n, "matrix", 5), 5);
  EXPECT_EQ(n->paramsSet, 0xC100u);
  Write(n, "posx", Num(10));
  Write(n, "xorigin", Num(3));
  Matrix44 want = Matrix44::Identity();
  TrackEvalNode_BuildMatrix(&want, 10, 0, 1, 1, 0, 3, 0);
  const std::vector<double> m = Numbers(Read(n, "matrix"));
  ASSERT_EQ(m.size(), 16u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m[static_cast<size_t>(k)], want.data()[k]) << k;
  EXPECT_EQ(m[12], 7);
  EXPECT_EQ(n->overrideFlags, kOverrideXOrigin);
  Write(n, "imagespeed", Num(2));
  Write(n, "imageindex", Num(4));
  EXPECT_EQ(n->overrideFlags, kOverrideXOrigin | kOverrideImageSpeed | kOverrideImageIndex);

  Write(n, "matrix", Num(9), 3);
  EXPECT_EQ(ReadReal(n, "matrix", 3), 9);
  sixteen.pop_back();
  const struct {
    std::function<void()> call;
    const char* error;
  } errors[] = {
      {[&] { Write(n, "matrix", Array(sixteen)); }, "Invalid array passed to matrix property"},
      {[&] { Write(n, "matrix", Num(1), 16); }, "Trying to access index 16 from an array with 16 elements"},
      {[&] { Read(n, "matrix", 16); }, "trying to access index 16 from an array with 16 elements"},
      {[&] { Write(n, "coloradd", Num(1), 4); }, "Trying to access index 4 from an array with 4 elements"},
      {[&] { Read(n, "coloradd", -1); }, "trying to access index -1 from an array with 4 elements"},
      {[&] { Write(n, "colormultiply", Array({Num(1)})); }, "Invalid array passed to colorMultiply property"},
      {[&] { Write(n, "colouradd", Array({Num(1)})); }, "Invalid array passed to colorAdd property"},
      {[&] { Read(n, "gain", 1); }, "trying to index a property which is not an array"},
  };
  for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.call), e.error);
}

TEST_F(EvalNodeViews, NodeColoursAreAlphaFirst) {
  TrackEvalNode* n = NodeOf(TRACK_GRAPHIC);
  Write(n, "coloradd", Num(static_cast<double>(0x80FF0000u)));
  const std::vector<double> add = Numbers(Read(n, "colouradd"));
  ASSERT_EQ(add.size(), 4u);
  EXPECT_NEAR(add[0], 0.502, 0.001);
  EXPECT_EQ(add[1], 1);
  EXPECT_EQ(add[2], 0);
  EXPECT_EQ(add[3], 0);
  EXPECT_EQ(n->paramsSet, 0x200u);

  n->paramsSet = 0;
  Write(n, "colormultiply", Num(0.5), 0);
  EXPECT_EQ(n->colormultiply[3], 0.5f);
  EXPECT_EQ(n->colormultiply[0], 1);
  EXPECT_EQ(n->paramsSet, 0u);
  Write(n, "colourmultiply", Array({Num(0.25), Num(0.5), Num(0.75), Num(1)}));
  EXPECT_EQ(Numbers(Read(n, "colormultiply")), (std::vector<double>{0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(n->colormultiply[0], 0.5f);
  EXPECT_EQ(n->paramsSet, 0x400u);
}

TEST_F(EvalNodeViews, KindValuesReadOnlyForTheirTrackKind) {
  TrackEvalNode* graphic = NodeOf(TRACK_GRAPHIC);
  graphic->spriteIndex = 3;
  graphic->frameSizeX = 8;
  EXPECT_EQ(ReadReal(graphic, "spriteIndex"), 3);
  EXPECT_EQ(ReadReal(graphic, "frameSizeX"), -1);
  Write(graphic, "frameSizeX", Num(10));
  EXPECT_EQ(graphic->frameSizeX, 8);
  EXPECT_EQ(ReadReal(graphic, "instanceID"), -4);
  EXPECT_EQ(ReadReal(graphic, "soundIndex"), -1);
  EXPECT_EQ(ReadReal(graphic, "sequence"), -1);
  EXPECT_EQ(ReadReal(graphic, "parent"), -1);
  EXPECT_EQ(ObjectOf(Read(graphic, "track")), graphic->track);
  EXPECT_EQ(ErrorOf([&] { Write(graphic, "spriteIndex", Num(1)); }), "Unable to set property");

  TrackEvalNode* text = NodeOf(TRACK_TEXT);
  const struct {
    const char* property;
    uint32_t bit;
  } spacing[] = {{"frameSizeX", 0x100000},
                 {"frameSizeY", 0x100000},
                 {"characterSpacing", 0x200000},
                 {"lineSpacing", 0x400000},
                 {"paragraphSpacing", 0x800000}};
  for (const auto& s : spacing) {
    text->paramsSet = 0;
    Write(text, s.property, Num(6));
    EXPECT_EQ(ReadReal(text, s.property), 6) << s.property;
    EXPECT_EQ(text->paramsSet, s.bit) << s.property;
  }

  TrackEvalNode* nested = NodeOf(TRACK_SEQUENCE);
  CSequence* s = Sequence(10);
  nested->sequence = s;
  nested->sequenceID = 4;
  EXPECT_EQ(ObjectOf(Read(nested, "sequence")), s);
  EXPECT_EQ(ReadReal(nested, "sequenceID"), 4);
  TrackEvalNode* child = NodeOf(TRACK_GRAPHIC);
  nested->firstChild = child;
  child->parent = nested;
  EXPECT_EQ(ObjectsOf(Read(nested, "activeTracks")), (std::vector<KKObjectBase*>{child}));
  EXPECT_EQ(ObjectOf(Read(child, "parent")), nested);
  EXPECT_EQ(ErrorOf([&] { Read(nested, "activeTracks", 1); }),
            "trying to access index 1 from an array with 1 elements");

  auto* bare = new TrackEvalNode();
  EXPECT_EQ(ReadReal(bare, "track"), -1);
  EXPECT_EQ(ReadReal(bare, "instanceID"), -4);
  EXPECT_EQ(ReadReal(bare, "spriteIndex"), -1);
}

}  // namespace
