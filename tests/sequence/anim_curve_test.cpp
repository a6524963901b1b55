// Animation curves: the sample caches of each channel type, evaluation at
// and past the ends, the stamps that make a cache rebuild, the ACRV reader
// with its checks and its slots, and the animcurve_ builtins.
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/value_makers.h"
#include "sequence_builders.h"
#include "sequence_env.h"
#include "shell/writer/scene/timeline_chunks.h"

namespace {

using datafile::AnimCurveDef;
using datafile::CurveChannelDef;
using datafile::CurvePointDef;

RValue StructOf(KKObjectBase* o) {
  RValue v;
  RValue_SetObject(&v, o);
  return v;
}

std::vector<uint8_t> CurveImage(const std::vector<AnimCurveDef>& curves) {
  datafile::DataWriter w;
  datafile::WriteACRV(w, curves);
  return w.Finish();
}

AnimCurveDef Curve(const std::string& name, std::initializer_list<CurveChannelDef> channels) {
  return AnimCurveDef{name, channels};
}

class AnimCurve : public SequenceTest {
 protected:
  std::string Load(const std::vector<AnimCurveDef>& curves) {
    image_ = CurveImage(curves);
    return LoadChunk(AnimCurve_Load, image_, "ACRV");
  }
  double Evaluate(CAnimCurveChannel* c, double x) {
    RValue v = Call("animcurve_channel_evaluate", {StructOf(c), Real(x)});
    return RValue_AsReal(&v);
  }
  std::vector<uint8_t> image_;
};

TEST_F(AnimCurve, SampleCountsByType) {
  struct Case {
    const char* name;
    int32_t type, points, iterations;
    size_t samples;
  };
  const Case cases[] = {
      {"linear", 0, 5, 16, 5},
      {"unknown type builds as linear", 7, 3, 16, 3},
      {"smooth", 1, 4, 16, 3 * 16 + 1},
      {"smooth, 5 iterations", 1, 3, 5, 2 * 5 + 1},
      {"bezier", 2, 4, 16, 3 * 32 + 1},
      {"smooth, one point", 1, 1, 16, 0},
      {"bezier, one point", 2, 1, 16, 0},
      {"more samples than a cache takes", 2, 3, 1 << 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<float, float>> points;
    for (int32_t k = 0; k < c.points; ++k) points.push_back({k / 4.0f, static_cast<float>(k * k)});
    CAnimCurveChannel* channel = Channel(c.type, points, c.iterations);
    channel->RebuildSamples();
    EXPECT_EQ(channel->samples.size(), c.samples);
  }
}

TEST_F(AnimCurve, LinearValuesInsideAndPastTheEnds) {
  CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
  const std::pair<double, double> cases[] = {{0.25, 2.5}, {-1, 0}, {2, 10}, {1, 10}, {0, 0}};
  for (auto [x, want] : cases) EXPECT_FLOAT_EQ(Evaluate(c, x), want) << x;
}

TEST_F(AnimCurve, SamplesOfTheSameXGiveTheFirstsValue) {
  CAnimCurveChannel* c = Channel(0, {{0, 1}, {1, 3}, {1, 7}});
  EXPECT_FLOAT_EQ(Evaluate(c, 1), 3);
}

// Caches of fewer than two samples are not read past their end.
TEST_F(AnimCurve, ShortCachesGiveTheirOneValueOrZero) {
  EXPECT_EQ(Evaluate(Channel(0, {}), 0.5), 0);
  EXPECT_EQ(Evaluate(Channel(0, {{0.3f, 7}}), 0.9), 7);
  EXPECT_EQ(Evaluate(Channel(1, {{0.3f, 7}}), 0.9), 0);
}

TEST_F(AnimCurve, SmoothChannelStaysInsideItsPointsAndEndsOnTheLast) {
  for (auto [low, high] : {std::pair{0.0f, 100.0f}, std::pair{0.2f, 0.7f}}) {
    SCOPED_TRACE(high);
    CAnimCurveChannel* c = Channel(1, {{0, low}, {0.4f, (low + high) / 3}, {1, high}});
    c->RebuildSamples();
    float previous = 0;
    for (const CurveSample& s : c->samples) {
      EXPECT_GE(s.x, 0.0f);
      EXPECT_LE(s.x, 1.0f);
      EXPECT_GE(s.x, previous);
      previous = s.x;
    }
    EXPECT_EQ(c->samples.front().x, 0.0f);
    EXPECT_EQ(c->samples.front().y, low);
    EXPECT_EQ(c->samples.back().x, 1.0f);
    EXPECT_EQ(c->samples.back().y, high);
    EXPECT_NEAR(Evaluate(c, 0.4), (low + high) / 3, (high - low) * 0.01);
  }
}

TEST_F(AnimCurve, BezierHandlesShapeTheSegment) {
  CAnimCurveChannel* c = Channel(2, {{0, 0}, {1, 0}}, 2);
  c->points[0]->outHandleY = 1;
  c->points[1]->inHandleY = 1;
  c->RebuildSamples();
  ASSERT_EQ(c->samples.size(), 5u);
  EXPECT_FLOAT_EQ(c->samples[2].x, 0.5f);
  EXPECT_FLOAT_EQ(c->samples[2].y, 0.75f);  // 3 u^2 t + 3 u t^2 at t = 1/2
}

TEST_F(AnimCurve, ChangesEmptyOrStaleTheCache) {
  CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
  EXPECT_FLOAT_EQ(Evaluate(c, 0.5), 5);
  EXPECT_FALSE(c->NeedsRebuild());
  // A point changed through its view: the next evaluation rebuilds.
  Set(c->points[1], "value", Real(20));
  EXPECT_FLOAT_EQ(Evaluate(c, 0.5), 10);
  // "iterations" empties the cache.
  Set(c, "iterations", Real(4));
  EXPECT_TRUE(c->samples.empty());
  EXPECT_EQ(c->iterations, 4);
  EXPECT_FLOAT_EQ(Evaluate(c, 0.5), 10);
  EXPECT_EQ(c->samples.size(), 2u);
}

// Two curves of two and one channels, as the data file holds them.
std::vector<AnimCurveDef> TwoCurves() {
  CurveChannelDef x{"x", 0, 16, {{0, 0}, {1, 10}}};
  CurveChannelDef y{"y", 1, 8, {{0, 0, 0, 0, 0.1f, 0.2f}, {0.5f, 4}, {1, 1}}};
  CurveChannelDef z{"", 2, 3, {}};
  return {Curve("ac_move", {x, y}), Curve("", {z})};
}

TEST_F(AnimCurve, TheChunksCurvesTakeTheirPlacesAndValues) {
  ASSERT_EQ(Load(TwoCurves()), "");
  CAnimCurveManager& m = CAnimCurveManager::Get();
  EXPECT_EQ(m.count, 2);
  CAnimCurve* move = m.GetCurveFromID(0);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->id, 0);
  EXPECT_TRUE(move->fromDataFile);
  EXPECT_STREQ(move->Name(), "ac_move");
  ASSERT_EQ(move->channels.size(), 2u);
  const CAnimCurveChannel* y = move->channels[1];
  EXPECT_STREQ(y->Name(), "y");
  EXPECT_EQ(y->type, 1);
  EXPECT_EQ(y->iterations, 8);
  ASSERT_EQ(y->points.size(), 3u);
  EXPECT_EQ(y->points[0]->outHandleX, 0.1f);
  EXPECT_EQ(y->points[0]->outHandleY, 0.2f);
  EXPECT_EQ(y->points[1]->value, 4.0f);
  EXPECT_EQ(m.GetCurveFromID(1)->Name(), nullptr);
  EXPECT_EQ(AnimCurve_FindByName("ac_move"), 0);
  EXPECT_EQ(AnimCurve_FindByName(""), -1);
  EXPECT_FLOAT_EQ(Evaluate(move->channels[0], 0.25), 2.5);
}

// A curve already in slot 0 (made by earlier data) moves past the chunk's
// slots: the chunk's curve i keeps slot and id i.
TEST_F(AnimCurve, AnEarlierCurveMovesOutOfTheChunksSlots) {
  CAnimCurveManager& m = CAnimCurveManager::Get();
  CAnimCurve* early = m.CreateCurve();
  CAnimCurve* second = m.CreateCurve();
  m.CreateCurve();  // slot 2 stays where it is
  m.DestroyCurve(second);
  ASSERT_EQ(early->id, 0);
  ASSERT_EQ(Load(TwoCurves()), "");
  EXPECT_STREQ(m.GetCurveFromID(0)->Name(), "ac_move");
  EXPECT_EQ(m.GetCurveFromID(1)->channels.size(), 1u);
  EXPECT_EQ(early->id, 3);
  EXPECT_EQ(m.GetCurveFromID(3), early);
  EXPECT_EQ(m.count, 4);
}

TEST_F(AnimCurve, DamagedChunksFailAndMakeNothing) {
  const std::vector<uint8_t> good = CurveImage(TwoCurves());
  const size_t body = datafile::FindChunk(good, "ACRV")->data;
  uint32_t curve;
  std::memcpy(&curve, good.data() + body + 8, 4);
  const size_t channel = curve + 12;
  const DamageCase cases[] = {
      {"count past the chunk", body + 4, 500, "the curve count 500 runs past the chunk"},
      {"record of offset 0", body + 8, 0, "curve 0 has no record"},
      {"record outside the file", body + 8, 0x7FFFFFF0u, "curve 0 lies outside the file"},
      {"curve name", curve, 0x7FFFFFF0u, "curve 0 has its name outside the file or without an end"},
      {"channel count", curve + 8, 0x01000000u, "curve 0 has a channel count that runs past the file"},
      {"channel name", channel, 0x7FFFFFF0u,
       "curve 0 channel 0 has its name outside the file or without an end"},
      {"point count", channel + 12, 0x00100000u,
       "curve 0 channel 0 has a point count that runs past the file"},
      {"too many iterations", channel + 8, 0x7FFFFFFFu,
       "curve 0 channel 0 asks for 2147483647 iterations, more than 65536"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bad = WithWord(good, c.at, c.word);
    const int32_t registered = GC_RegisteredCount();
    EXPECT_EQ(LoadChunk(AnimCurve_Load, bad, "ACRV"), c.reason);
    EXPECT_EQ(CAnimCurveManager::Get().count, 0);
    EXPECT_EQ(GC_RegisteredCount(), registered);
  }
}

TEST_F(AnimCurve, DataFileCurvesCannotBeDestroyedByScript) {
  ASSERT_EQ(Load(TwoCurves()), "");
  const RValue id = Ref(REF_ANIMCURVE, 0);
  EXPECT_EQ(ErrorOf([&] { Call("animcurve_destroy", {id}); }),
            "animcurve_destroy() - can't delete a curve created in the IDE");
  RValue exists = Call("animcurve_exists", {id});
  EXPECT_EQ(RValue_AsReal(&exists), 1);
}

TEST_F(AnimCurve, ADestroyedCurvesSlotIsTakenAgain) {
  RValue a = Call("animcurve_create", {});
  RValue b = Call("animcurve_create", {});
  auto* first = static_cast<CAnimCurve*>(RValue_GetObject(&a));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(static_cast<CAnimCurve*>(RValue_GetObject(&b))->id, 1);
  Call("animcurve_destroy", {a});
  RValue gone = Call("animcurve_exists", {a});
  EXPECT_EQ(RValue_AsReal(&gone), 0);
  RValue c = Call("animcurve_create", {});
  EXPECT_EQ(static_cast<CAnimCurve*>(RValue_GetObject(&c))->id, 0);
  RValue got = Call("animcurve_get", {Ref(REF_ANIMCURVE, 1)});
  EXPECT_EQ(RValue_GetObject(&got), RValue_GetObject(&b));
}

TEST_F(AnimCurve, ChannelsAreFoundByNameOrIndex) {
  ASSERT_EQ(Load(TwoCurves()), "");
  const RValue curve = Ref(REF_ANIMCURVE, 0);
  RValue y = Call("animcurve_get_channel", {curve, Str("y")});
  EXPECT_EQ(RValue_GetObject(&y), CAnimCurveManager::Get().GetCurveFromID(0)->channels[1]);
  EXPECT_EQ(ErrorOf([&] {
              RValue none = Call("animcurve_get_channel", {curve, Str("nothing")});
              EXPECT_EQ(RValue_AsReal(&none), -1);
            }),
            "");
  RValue index = Call("animcurve_get_channel_index", {curve, Str("y")});
  EXPECT_EQ(RValue_AsReal(&index), 1);
  RValue missing = Call("animcurve_get_channel_index", {curve, Str("w")});
  EXPECT_EQ(RValue_AsReal(&missing), -1);
  RValue byIndex = Call("animcurve_get_channel", {Real(0), Real(0)});
  EXPECT_EQ(RValue_GetObject(&byIndex), CAnimCurveManager::Get().GetCurveFromID(0)->channels[0]);
}

TEST_F(AnimCurve, BuiltinErrorsNameTheirBuiltin) {
  ASSERT_EQ(Load(TwoCurves()), "");
  const RValue curve = Ref(REF_ANIMCURVE, 0);
  RValue point = Call("animcurve_point_new", {});
  const RValue ac = curve, pt = point;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"animcurve_destroy() - requires a curve ID or object", [&] { Call("animcurve_destroy", {}); }},
      {"animcurve_destroy() - specified curve not valid", [&] { Call("animcurve_destroy", {pt}); }},
      {"animcurve_exists() - requires an animcurve ID or struct",
       [&] {
         Call("animcurve_exists", {ac, ac});
       }},
      {"animcurve_get() - requires a curve ID", [&] { Call("animcurve_get", {}); }},
      {"animcurve_get() - specified curve not valid", [&] { Call("animcurve_get", {pt}); }},
      {"animcurve_get argument 1 invalid reference to (animcurve)",
       [&] { Call("animcurve_get", {Real(9)}); }},
      {"animcurve_get_channel() - wrong number of arguments", [&] { Call("animcurve_get_channel", {ac}); }},
      {"animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)",
       [&] {
         Call("animcurve_get_channel", {pt, Real(0)});
       }},
      {"animcurve_get_channel() - specified channel index out of range",
       [&] {
         Call("animcurve_get_channel", {ac, Real(2)});
       }},
      {"animcurve_get_channel_index() - wrong number of arguments",
       [&] { Call("animcurve_get_channel_index", {ac}); }},
      {"animcurve_get_channel_index() - specified curve not valid",
       [&] {
         Call("animcurve_get_channel_index", {pt, Str("x")});
       }},
      {"animcurve_get_channel_index() - channel name must be a string",
       [&] {
         Call("animcurve_get_channel_index", {ac, Real(1)});
       }},
      {"animcurvechannel_evaluate() - wrong number of arguments",
       [&] { Call("animcurve_channel_evaluate", {pt}); }},
      {"animcurvechannel_evaluate() - first parameter is not valid animation curve channel",
       [&] {
         Call("animcurve_channel_evaluate", {pt, Real(0)});
       }},
  };
  for (const auto& [error, call] : cases) EXPECT_EQ(ErrorOf(call), error);
  RValue quiet = Call("animcurve_exists", {Real(50)});
  EXPECT_EQ(RValue_AsReal(&quiet), 0);
}

TEST_F(AnimCurve, ViewsReadAndReplaceListsWhole) {
  RValue made = Call("animcurve_create", {});
  auto* curve = static_cast<CAnimCurve*>(RValue_GetObject(&made));
  RValue channel = Call("animcurve_channel_new", {});
  auto* c = static_cast<CAnimCurveChannel*>(RValue_GetObject(&channel));
  EXPECT_EQ(c->type, 0);
  EXPECT_EQ(c->iterations, 16);
  RValue list;
  RValue_NewArray(&list, 1);
  list.array->items[0] = channel;
  Set(curve, "channels", list);
  ASSERT_EQ(curve->channels.size(), 1u);
  RValue read = Get(curve, "channels");
  ASSERT_EQ(read.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_EQ(read.array->length, 1);
  EXPECT_EQ(RValue_GetObject(&read.array->items[0]), c);
  RValue one = Get(curve, "channels", 0);
  EXPECT_EQ(RValue_GetObject(&one), c);
  EXPECT_EQ(ErrorOf([&] { Get(curve, "channels", 3); }),
            "Trying to access entry 3 in an array with 1 elements");
  EXPECT_EQ(ErrorOf([&] { Set(curve, "channels", list, 0); }),
            "Can't currently set an individual element of the channels property");
  EXPECT_EQ(ErrorOf([&] { Get(curve, "name", 0); }), "trying to index a property which is not an array");
  RValue wrong;
  RValue_NewArray(&wrong, 2);
  wrong.array->items[0] = channel;
  wrong.array->items[1] = made;
  EXPECT_EQ(ErrorOf([&] { Set(curve, "channels", wrong); }),
            "Entry 1 in array passed to channels property is not an animation curve channel");
  EXPECT_EQ(curve->channels.size(), 1u);
  EXPECT_EQ(ErrorOf([&] { Set(c, "points", wrong); }),
            "Entry 0 in array passed to points property is not a point");
  Set(curve, "name", Str("renamed"));
  EXPECT_STREQ(curve->Name(), "renamed");
  RValue name = Get(curve, "name");
  EXPECT_STREQ(name.Text(), "renamed");
  Set(c, "type", Real(1));
  RValue type = Get(c, "type");
  EXPECT_EQ(RValue_AsReal(&type), 1);
}

TEST_F(AnimCurve, GameEndEmptiesTheTable) {
  ASSERT_EQ(Load(TwoCurves()), "");
  AnimCurve_FreeAll();
  EXPECT_EQ(CAnimCurveManager::Get().count, 0);
  EXPECT_EQ(CAnimCurveManager::Get().Capacity(), 0);
  EXPECT_FALSE(AnimCurve_Exists(0));
}

}  // namespace
