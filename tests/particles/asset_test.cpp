// Particle system assets: the emitter and system chunks written and read
// back, damaged chunks refused whole, systems made from assets (slot order,
// timers, bursts at once or after a delay, disabled emitters), bursts of an
// asset into a system, and a room layer's particle element.
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "particle_env.h"
#include "shell/writer/assets/particle_chunks.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"

namespace {

using datafile::ParticleEmitterDef;
using datafile::ParticleSystemDef;

class Assets : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    ParticleAssets_Clear();
  }
  void TearDown() override {
    ParticleAssets_Clear();
    ParticleTest::TearDown();
  }

  // A data file of the chunks (PSEM first unless systemsFirst).
  static std::vector<uint8_t> File(const std::vector<ParticleEmitterDef>& emitters,
                                   const std::vector<std::optional<ParticleSystemDef>>& systems,
                                   bool systemsFirst = false) {
    datafile::DataWriter w;
    if (systemsFirst) datafile::WritePSYS(w, systems);
    datafile::WritePSEM(w, emitters);
    if (!systemsFirst) datafile::WritePSYS(w, systems);
    return w.Finish();
  }
  // Reads the chunk of the tag; the error text, "" when it loaded.
  static std::string Load(const std::vector<uint8_t>& file, const char* tag) {
    const auto chunk = datafile::FindChunk(file, tag);
    EXPECT_TRUE(chunk) << tag;
    if (!chunk) return "no chunk";
    std::string error;
    const bool psem = std::strcmp(tag, "PSEM") == 0;
    const bool ok = psem ? PSEM_Load(file, chunk->data, chunk->size, &error)
                         : PSYS_Load(file, chunk->data, chunk->size, &error);
    EXPECT_EQ(ok, error.empty()) << error;
    return ok ? "" : error;
  }
  static void LoadBoth(const std::vector<uint8_t>& file) {
    ASSERT_EQ(Load(file, "PSEM"), "");
    ASSERT_EQ(Load(file, "PSYS"), "");
  }

  static ParticleEmitterDef Def(const char* name, int32_t mode = 0, float number = 1) {
    ParticleEmitterDef e;
    e.name = name;
    e.mode = mode;
    e.number = number;
    e.lifeMin = e.lifeMax = 1000;
    return e;
  }
};

TEST_F(Assets, EmittersAndSystemsComeBackAsWritten) {
  ParticleEmitterDef a = Def("sparks", 1, 2.5f);
  a.relative = true;
  a.delayMin = 0.25f, a.delayMax = 0.5f, a.delayUnit = 0;
  a.intervalMin = 3, a.intervalMax = 4;
  a.distribution = 2, a.regionShape = 1;
  a.width = 64, a.height = 32;
  a.sprite = 7, a.shape = 4, a.subimage = 2.9f;
  a.animate = false, a.stretch = true, a.randomSubimage = true;
  a.colours[0] = 0x80112233, a.colours[1] = 0x00445566, a.colours[2] = 0xFF778899;
  a.additive = true;
  a.lifeMin = 12.7f, a.lifeMax = 20.2f;
  a.xScale = 2, a.yScale = 3;
  a.sizeXMin = 0.1f, a.sizeXMax = 0.2f, a.sizeYMin = 0.3f, a.sizeYMax = 0.4f;
  a.sizeXIncrement = 0.01f, a.sizeYIncrement = 0.02f, a.sizeXWiggle = 0.03f, a.sizeYWiggle = 0.04f;
  a.speedMin = 1, a.speedMax = 2, a.speedIncrement = -0.1f, a.speedWiggle = 0.5f;
  a.gravityAmount = 0.2f, a.gravityDirection = 90;
  a.directionMin = 10, a.directionMax = 20, a.directionIncrement = 1, a.directionWiggle = 5;
  a.orientationMin = 30, a.orientationMax = 40, a.orientationIncrement = 2, a.orientationWiggle = 6;
  a.orientationRelative = true;
  a.deathType = 1, a.deathNumber = 3, a.stepType = 1, a.stepNumber = -2;
  ParticleEmitterDef b = Def("");
  b.enabled = false;
  b.centreX = 10, b.centreY = 20;
  ParticleSystemDef s{"psFire", 40, -8, 1, true, {1, 0, 1}};
  const std::vector<uint8_t> file = File({a, b}, {s, ParticleSystemDef{}, std::nullopt});
  const int32_t typesBefore = ParticleType_GetCounts(nullptr, nullptr);
  LoadBoth(file);

  // Records of 236 bytes, offsets from the file's first byte.
  const auto chunk = datafile::FindChunk(file, "PSEM");
  uint32_t first = 0, second = 0;
  std::memcpy(&first, file.data() + chunk->data + 8, 4);
  std::memcpy(&second, file.data() + chunk->data + 12, 4);
  EXPECT_EQ(second - first, 236u);
  EXPECT_EQ(first, chunk->data + 16);

  ASSERT_EQ(EmitterAsset_Count(), 2);
  EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), typesBefore + 2);
  const CParticleEmitter& ea = *EmitterAsset_Get(0);
  EXPECT_STREQ(ea.name, "sparks");
  EXPECT_TRUE(ea.enabled);
  EXPECT_EQ(ea.mode, 1);
  EXPECT_FLOAT_EQ(ea.number, 2.5f);
  EXPECT_TRUE(ea.relative);
  EXPECT_EQ(ea.delayMin, 0.25);
  EXPECT_EQ(ea.delayUnit, 0);
  EXPECT_EQ(ea.intervalMax, 4);
  EXPECT_EQ(ea.intervalUnit, 1);
  EXPECT_EQ(ea.distribution, 2);
  EXPECT_EQ(ea.shape, 1);
  EXPECT_EQ(ea.xMin, -32);
  EXPECT_EQ(ea.xMax, 32);
  EXPECT_EQ(ea.yMin, -16);
  EXPECT_EQ(ea.yMax, 16);
  EXPECT_FALSE(ea.inUse);
  EXPECT_EQ(ea.delayRemaining, 0);
  EXPECT_EQ(ea.intervalRemaining, 0);
  EXPECT_EQ(ea.particleType, 0) << "record k's type is type k";
  const CParticleEmitter& eb = *EmitterAsset_Get(1);
  EXPECT_STREQ(eb.name, "");
  EXPECT_FALSE(eb.enabled);
  EXPECT_EQ(eb.xMin, 10);
  EXPECT_EQ(eb.yMax, 20);
  EXPECT_EQ(eb.particleType, 1);

  const CParticleType& t = *ParticleType_Get(0);
  EXPECT_EQ(t.sprite, 7);
  EXPECT_EQ(t.shape, 4);
  EXPECT_EQ(t.subimage, 2);
  EXPECT_FALSE(t.animate);
  EXPECT_TRUE(t.stretch);
  EXPECT_TRUE(t.randomSubimage);
  EXPECT_EQ(t.colourMode, kColourThree);
  EXPECT_EQ(static_cast<uint32_t>(t.colours[0]), 0x80112233u);
  EXPECT_EQ(static_cast<uint32_t>(t.colours[2]), 0xFF778899u);
  EXPECT_FLOAT_EQ(t.alpha1, 0.5019608f);
  EXPECT_EQ(t.alpha2, 0);
  EXPECT_EQ(t.alpha3, 1);
  EXPECT_TRUE(t.additive);
  EXPECT_EQ(t.lifeMin, 12);
  EXPECT_EQ(t.lifeMax, 20);
  EXPECT_EQ(t.xScale, 2);
  EXPECT_EQ(t.yScale, 3);
  const float floats[] = {t.sizeXMin,         t.sizeXMax,           t.sizeYMin,
                          t.sizeYMax,         t.sizeXIncrement,     t.sizeYIncrement,
                          t.sizeXWiggle,      t.sizeYWiggle,        t.speedMin,
                          t.speedMax,         t.speedIncrement,     t.speedWiggle,
                          t.gravityAmount,    t.gravityDirection,   t.directionMin,
                          t.directionMax,     t.directionIncrement, t.directionWiggle,
                          t.orientationMin,   t.orientationMax,     t.orientationIncrement,
                          t.orientationWiggle};
  const float written[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.01f, 0.02f, 0.03f, 0.04f, 1,  2, -0.1f,
                           0.5f, 0.2f, 90,   10,   20,    1,     5,     30,    40, 2, 6};
  for (size_t i = 0; i < std::size(floats); ++i) EXPECT_EQ(floats[i], written[i]) << i;
  EXPECT_TRUE(t.orientationRelative);
  EXPECT_EQ(t.deathType, 1);
  EXPECT_EQ(t.deathNumber, 3);
  EXPECT_EQ(t.stepType, 1);
  EXPECT_EQ(t.stepNumber, -2);

  ASSERT_EQ(ParticleSystemAsset_Count(), 3);
  EXPECT_EQ(ParticleSystemAsset_Get(2), nullptr) << "an empty slot";
  const CParticleSystemAsset& sa = *ParticleSystemAsset_Get(0);
  EXPECT_EQ(sa.name, "psFire");
  EXPECT_EQ(sa.originX, 40);
  EXPECT_EQ(sa.originY, -8);
  EXPECT_EQ(sa.drawOrder, 1);
  EXPECT_TRUE(sa.globalSpace);
  EXPECT_EQ(sa.emitters, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(ParticleSystemAsset_Get(1)->name, "");
  EXPECT_EQ(ParticleSystemAsset_Find("psFire"), 0);
  EXPECT_EQ(ParticleSystemAsset_Find("psfire"), -1) << "names match exactly";
  EXPECT_EQ(ParticleSystemAsset_Find(""), -1);
  EXPECT_STREQ(ParticleSystemAsset_Name(0), "psFire");
  EXPECT_EQ(ParticleSystemAsset_Name(2), nullptr);
  EXPECT_EQ(ParticleSystemAsset_Name(3), nullptr);
}

TEST_F(Assets, DamagedChunksAreRefusedWhole) {
  const std::vector<uint8_t> good =
      File({Def("a"), Def("b")}, {ParticleSystemDef{"ps", 0, 0, 0, false, {0, 1}}});
  const auto psem = *datafile::FindChunk(good, "PSEM");
  const auto psys = *datafile::FindChunk(good, "PSYS");
  auto put = [](std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
  auto get = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, good.data() + at, 4);
    return v;
  };
  const uint32_t emitter0 = get(psem.data + 8), system0 = get(psys.data + 8);
  struct Case {
    const char* name;
    const char* tag;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  } cases[] = {
      {"a record offset outside the chunk", "PSEM", [&](auto& f) { put(f, psem.data + 12, 8); },
       "record 1 lies outside the chunk"},
      {"a record shorter than 236 bytes", "PSEM",
       [&](auto& f) { put(f, psem.data + 12, static_cast<uint32_t>(psem.data + psem.size - 100)); },
       "record 1 is shorter than 236 bytes"},
      {"a record count past the chunk", "PSEM", [&](auto& f) { put(f, psem.data + 4, 1000); },
       "the record count runs past the chunk"},
      {"a name outside the file", "PSEM", [&](auto& f) { put(f, emitter0, 0x7FFFFFF0); },
       "the name of record 0 lies outside the file or has no end"},
      {"a name without its end", "PSEM",
       [&](auto& f) {
         put(f, emitter0, static_cast<uint32_t>(f.size()));
         f.insert(f.end(), {'a', 'b', 'c'});
       },
       "the name of record 0 lies outside the file or has no end"},
      {"a system record outside the chunk", "PSYS", [&](auto& f) { put(f, psys.data + 8, 4); },
       "record 0 lies outside the chunk"},
      {"an emitter count past the chunk", "PSYS", [&](auto& f) { put(f, system0 + 20, 3); },
       "the emitter count of record 0 runs past the chunk"},
      {"a negative emitter count", "PSYS", [&](auto& f) { put(f, system0 + 20, 0xFFFFFFFF); },
       "the emitter count of record 0 runs past the chunk"},
      {"an emitter index outside the emitter table", "PSYS", [&](auto& f) { put(f, system0 + 28, 2); },
       "system 0 names emitter 2, which the emitter table does not hold"},
      {"a negative emitter index", "PSYS", [&](auto& f) { put(f, system0 + 24, 0xFFFFFFFF); },
       "system 0 names emitter -1, which the emitter table does not hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleAssets_Clear();
    Particle_Init();
    std::vector<uint8_t> file = good;
    c.damage(file);
    if (std::strcmp(c.tag, "PSYS") == 0) {
      ASSERT_EQ(Load(file, "PSEM"), "");
    }
    const int32_t types = ParticleType_GetCounts(nullptr, nullptr);
    const int32_t emitters = EmitterAsset_Count();
    EXPECT_EQ(Load(file, c.tag), c.error);
    EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), types) << "no type made";
    EXPECT_EQ(EmitterAsset_Count(), emitters);
    EXPECT_EQ(ParticleSystemAsset_Count(), 0);
  }
}

TEST_F(Assets, SystemsReadBeforeTheirEmittersAreCheckedByTheEmitterChunk) {
  ParticleSystemDef s{"ps", 0, 0, 0, false, {0, 3}};
  const std::vector<uint8_t> file = File({Def("a"), Def("b")}, {s}, true);
  EXPECT_EQ(Load(file, "PSYS"), "");
  EXPECT_EQ(Load(file, "PSEM"), "system 0 names emitter 3, which the emitter table does not hold");
  EXPECT_EQ(EmitterAsset_Count(), 0);
  EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), 0);

  // Valid files load in either order; death and step types naming nothing
  // stay allowed.
  ParticleAssets_Clear();
  ParticleEmitterDef a = Def("a");
  a.deathType = 40, a.deathNumber = 2;
  const std::vector<uint8_t> valid =
      File({a, Def("b")}, {ParticleSystemDef{"ps", 0, 0, 0, false, {1, 0}}}, true);
  EXPECT_EQ(Load(valid, "PSYS"), "");
  EXPECT_EQ(Load(valid, "PSEM"), "");
  EXPECT_EQ(ParticleType_Get(0)->deathType, 40);
}

TEST_F(Assets, AnInstanceTakesItsEmittersFromTheLastToTheFirst) {
  ParticleEmitterDef burst = Def("burst", 1, 4);
  ParticleEmitterDef later = Def("later", 1, 2);
  later.delayMin = later.delayMax = 1;
  later.delayUnit = 0;
  ParticleEmitterDef off = Def("off", 0, 1);
  off.enabled = false;
  ParticleEmitterDef stream = Def("stream", 0, 3);
  stream.width = 10, stream.height = 10;
  LoadBoth(File({burst, later, off, stream}, {ParticleSystemDef{"ps", 5, 6, 1, false, {0, 1, 3}},
                                              ParticleSystemDef{"quiet", 0, 0, 0, false, {2}}}));

  const int32_t ps = ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(0), -1, true, nullptr);
  ASSERT_GE(ps, 0);
  const CParticleSystem& s = *ParticleSystem_Get(ps);
  EXPECT_EQ(s.assetIndex, 0);
  EXPECT_FALSE(s.oldToNew);
  ASSERT_EQ(s.emitters.size(), 3u);
  EXPECT_STREQ(s.emitters[0]->name, "stream") << "slot 0 holds the asset's third emitter";
  EXPECT_STREQ(s.emitters[1]->name, "later");
  EXPECT_STREQ(s.emitters[2]->name, "burst");
  EXPECT_EQ(s.emitters[0]->xMin, -5);
  EXPECT_EQ(s.emitters[0]->particleType, 3);
  // The burst without a delay went off in the call; the stream waits for
  // the first update.
  EXPECT_EQ(Count(ps, 2), 4);
  EXPECT_EQ(Count(ps, 0), 0);
  EXPECT_EQ(Count(ps, 1), 0);
  Runner_Globals().deltaTime = 500000;
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps, 0), 3);
  EXPECT_EQ(Count(ps, 1), 0) << "half a second of its one";
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps, 1), 2) << "a second of frame time has passed";
  ParticleSystem_Update(ps);
  EXPECT_EQ(Count(ps, 1), 2) << "a burst goes off once";
  EXPECT_EQ(Count(ps, 2), 4);

  // A disabled emitter stays silent until it is enabled.
  const int32_t quiet = ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(1), -1, true, nullptr);
  for (int i = 0; i < 3; ++i) ParticleSystem_Update(quiet);
  EXPECT_EQ(ParticleSystem_CountParticles(quiet), 0);
  EXPECT_FALSE(ParticleEmitter_Get(quiet, 0)->enabled);
  ParticleEmitter_SetEnabled(quiet, 0, true);
  ParticleSystem_Update(quiet);
  EXPECT_EQ(ParticleSystem_CountParticles(quiet), 1);

  // An index naming no asset gives a system without emitters.
  const int32_t none = ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(9), -1, true, nullptr);
  ASSERT_GE(none, 0);
  EXPECT_TRUE(ParticleSystem_Get(none)->emitters.empty());
  EXPECT_EQ(ParticleSystem_Get(none)->assetIndex, -1);
}

TEST_F(Assets, ARoomLayersParticleElementMakesItsSystem) {
  LoadBoth(File({Def("a", 1, 2)}, {ParticleSystemDef{"ps", 0, 0, 0, false, {0}}}));
  CLayer* layer = room_->CreateLayer(30, "fx");
  CLayerParticleElement* element = Layer_AllocParticleSystemElement();
  element->asset = 0;
  ASSERT_GE(room_->AddLayerElement(layer, element, true), 0);
  const int32_t ps = element->systemIndex;
  ASSERT_TRUE(ParticleSystem_Exists(ps));
  EXPECT_EQ(ParticleSystem_Get(ps)->elementId, element->id);
  EXPECT_EQ(ParticleSystem_Get(ps)->depth, 0) << "a system made on an element keeps depth 0";
  EXPECT_TRUE(ParticleSystem_Get(ps)->destroyAtRoomEnd);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
  EXPECT_EQ(ParticleSystem_GetLayer(ps), layer->id);
}

TEST_F(Assets, BurstingAnAssetUsesTheSystemsEnabledEmittersAndMakesTheMissingOnes) {
  ParticleEmitterDef a = Def("a", 1, 10), b = Def("b", 1, 3), c = Def("c", 1, 50);
  a.width = 100, a.height = 100;
  b.centreX = 50;
  c.enabled = false;
  LoadBoth(File({a, b, c}, {ParticleSystemDef{"ps", 0, 0, 0, false, {2, 1, 0}}}));
  const int32_t ps = SystemWithEmitter();
  ParticleEmitter_SetRelative(ps, 0, true);
  EXPECT_EQ(Console([&] { ParticleSystem_BurstAsset(ps + 1, 0, 0, 0); }),
            "part_particles_burst :: particle system does not exist!");
  EXPECT_EQ(Console([&] { ParticleSystem_BurstAsset(ps, 0, 0, 1); }),
            "part_particles_burst :: particle system asset does not exist!");
  ParticleSystem_BurstAsset(ps, 200, 100, 0);
  ASSERT_EQ(ParticleSystem_Get(ps)->emitters.size(), 3u);
  // Slot 0 takes the asset's last emitter ("a"), relative by the slot's own
  // flag: 100 x 100 x 10 gives 3. Slot 1 takes "b"; slot 2 the disabled "c".
  ASSERT_EQ(Count(ps, 0), 3);
  for (int32_t i = 0; i < Count(ps, 0); ++i) {
    EXPECT_GE(Particle(ps, i, 0).x, 150);
    EXPECT_LT(Particle(ps, i, 0).x, 250);
  }
  ASSERT_EQ(Count(ps, 1), 3);
  EXPECT_EQ(Particle(ps, 0, 1).x, 250);
  EXPECT_EQ(Particle(ps, 0, 1).y, 100);
  EXPECT_EQ(Count(ps, 2), 0);
}

}  // namespace
