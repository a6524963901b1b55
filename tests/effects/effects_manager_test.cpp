// The effects manager: the rooms' effect layers set up at run start, the
// per-frame step, the temporary-surface pool, the room calls and shutdown.
#include <cstring>

#include "core/code/code_descriptor.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "draw/graphics/surface.h"
#include "effects_env.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/variables/global_variables.h"

namespace effectstest {
namespace {

class EffectsManagerTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    LoadFilter("rotate_shader");
  }
  // A layer of the current room carrying a new FX object of "rotate".
  EffectInstance* OnLayer(CLayer* layer) {
    EffectInstance* fx = LayerEffects::CreateEffect("rotate");
    EXPECT_NE(fx, nullptr);
    RValue v;
    RValue_SetObject(&v, fx);
    layer->SetEffect(&v);
    room_->AddEffectLayer(layer->id);
    return fx;
  }
  static double Member(KKObjectBase* host, const char* name) {
    const RValue* v = Struct_FindMember(host, name, nullptr);
    if (!v) return -999;
    return v->Kind() == VALUE_INT32 ? v->i32 : v->real;
  }
};

TEST_F(EffectsManagerTest, PoolReusesByExactSizeAndFreesAfterAFrameUnused) {
  const int a = EffectsManager::GetTempSurface(16, 8);
  const int b = EffectsManager::GetTempSurface(16, 8);
  EXPECT_NE(a, b) << "a surface in use is not lent twice";
  EffectsManager::ReleaseTempSurface(a);
  EXPECT_EQ(EffectsManager::GetTempSurface(8, 16), b + 1) << "another size makes a new one";
  EXPECT_EQ(EffectsManager::GetTempSurface(16, 8), a);
  // Released while drawing frame f: kept through f + 1 and f + 2, freed at
  // the step of f + 3 when nobody took it.
  EffectsManager::ReleaseTempSurface(a);
  EffectsManager::ReleaseTempSurface(a);  // not in use: unchanged
  LayerEffects::Step(room_);
  LayerEffects::Step(room_);
  EXPECT_TRUE(GR_Surface_Exists(a));
  LayerEffects::Step(room_);
  EXPECT_FALSE(GR_Surface_Exists(a));
  EXPECT_TRUE(GR_Surface_Exists(b)) << "still in use";
  // A pooled surface freed by someone else leaves the pool at the next step.
  GR_Surface_Free(b, false);
  LayerEffects::Step(room_);
  EXPECT_EQ(EffectsManager::TempSurfaces().size(), 1u);
  LayerEffects::Shutdown();
  EXPECT_TRUE(EffectsManager::TempSurfaces().empty());
  EXPECT_EQ(GR_Surface_Count(), 0);
}

TEST_F(EffectsManagerTest, StepLatchesTheFlagAndStepsEachEffectOncePerFrame) {
  CLayer* first = room_->CreateLayer(0, "one");
  CLayer* second = room_->CreateLayer(10, "two");
  EffectInstance* fx = OnLayer(first);
  RValue shared;
  RValue_SetObject(&shared, fx);
  second->SetEffect(&shared);
  room_->AddEffectLayer(second->id);
  auto* host = static_cast<FilterHost*>(fx->host);
  LayerEffects::Step(room_);
  EXPECT_EQ(fx->lastSteppedFrame, EffectsManager::FrameCounter() - 1);
  EXPECT_EQ(host->startTime >= 0, true);
  EXPECT_EQ(host->elapsedTime, 0) << "the first step starts the clock";
  // A request takes effect at the next step; hidden or disabled layers are
  // not stepped.
  CallBuiltin("layer_enable_fx", {RValue("one"), RValue(false)});
  EXPECT_TRUE(first->effectEnabled);
  second->visible = false;
  const int32_t before = fx->lastSteppedFrame;
  LayerEffects::Step(room_);
  EXPECT_FALSE(first->effectEnabled);
  EXPECT_EQ(fx->lastSteppedFrame, before);
  second->visible = true;
  LayerEffects::Step(room_);
  EXPECT_EQ(fx->lastSteppedFrame, before + 2);
}

TEST_F(EffectsManagerTest, RoomCallsReachEveryHostAndRoomEndFreesTheHostsSurface) {
  CLayer* layer = room_->CreateLayer(0, "one");
  layer->visible = false;
  EffectInstance* fx = OnLayer(layer);
  auto* host = static_cast<FilterHost*>(fx->host);
  host->tempSurface = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
  const int surface = host->tempSurface;
  LayerEffects::CallOnLayers("room_end", nullptr, true);
  EXPECT_TRUE(GR_Surface_Exists(surface)) << "visible layers only";
  LayerEffects::CallOnLayers("room_end", nullptr, false);
  EXPECT_FALSE(GR_Surface_Exists(surface));
  EXPECT_EQ(host->tempSurface, -1);
}

TEST_F(EffectsManagerTest, RunStartSetsUpTheRoomsEffectLayers) {
  LoadFilter("_filter_blur_shader");
  datafile::RoomDef r;
  r.entry_format = 2;
  r.layers.resize(4);
  r.layers[0].id = 1;
  r.layers[0].name = "filter_blur";  // no definition, no info: "_filter_blur_shader"
  r.layers[1].id = 2;
  r.layers[1].name = "effect_rain";  // an effect script that does not exist
  r.layers[2].id = 3;
  r.layers[2].name = "ground";
  r.layers[2].effect_type = "_filter_blur";
  r.layers[2].properties = {{0, "g_Mix", "0.25"}, {0, "g_Pair", "1"}, {0, "g_Pair", "2"}};
  r.layers[3].id = 4;
  r.layers[3].name = "filter_missing";
  ASSERT_TRUE(Load({r}));
  LayerEffects::Init();
  EXPECT_TRUE(LayerEffects::IsInitialised());
  ASSERT_NE(LayerEffects::HiddenInstance(), nullptr);
  // The hidden instance belongs to the internal object, not one past it.
  EXPECT_EQ(static_cast<CInstance*>(LayerEffects::HiddenInstance())->object_index, Object_InternalIndex());
  EXPECT_NE(Object_Get(static_cast<CInstance*>(LayerEffects::HiddenInstance())->object_index), nullptr);
  CRoom* room = Room_Get(0);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->effectLayers, (std::vector<int32_t>{1, 3}));
  KKObjectBase* blur = EffectsManager::GetHostFromValue(&room->FindLayerByID(1)->effect);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->objectKind, OBJECT_KIND_FILTERHOST);
  EXPECT_EQ(Member(blur, "tqAffectsSingleLayerOnly"), 0);
  EXPECT_TRUE(room->FindLayerByID(2)->effect.IsUndefined());
  KKObjectBase* ground = EffectsManager::GetHostFromValue(&room->FindLayerByID(3)->effect);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(Member(ground, "g_Mix"), 0.25);
  const RValue* pair = Struct_FindMember(ground, "g_Pair", nullptr);
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->Kind(), VALUE_ARRAY);
  EXPECT_EQ(pair->array->length, 2);
  EXPECT_EQ(Member(ground, "tqAffectsSingleLayerOnly"), 1);
  // Running twice does nothing; shutdown takes every effect off.
  LayerEffects::Init();
  EXPECT_EQ(room->effectLayers.size(), 2u);
  LayerEffects::Shutdown();
  EXPECT_TRUE(room->effectLayers.empty());
  EXPECT_TRUE(room->FindLayerByID(1)->effect.IsUndefined());
  EXPECT_EQ(LayerEffects::HiddenInstance(), nullptr);
}

// The effect script's constructor: the new struct (self) counts and keeps a
// member; its "cleanup" counts too.
int g_constructed = 0, g_cleaned = 0;
RValue& RainCleanup(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_cleaned;
  return result;
}
RValue& RainConstructor(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  ++g_constructed;
  RValue cleanup;
  Method_Create(&cleanup, RainCleanup, nullptr);
  Effect_SetMember(AsObject(self), "cleanup", &cleanup);
  return result;
}

TEST_F(EffectsManagerTest, EffectScriptsConstructTheirHost) {
  // A script table of one script, "effect_rain", running the constructor.
  std::vector<uint8_t> image(8 + 8 + 12, 0);
  const uint32_t entry = 8, name = 16, zero = 0;
  std::memcpy(&image[entry], &name, 4);
  std::memcpy(&image[entry + 4], &zero, 4);
  std::memcpy(&image[name], "effect_rain", 11);
  std::vector<uint8_t> body(8, 0);
  const uint32_t one = 1;
  std::memcpy(&body[0], &one, 4);
  std::memcpy(&body[4], &entry, 4);
  ASSERT_TRUE(Script_Load(body.data(), body.size(), image.data(), image.size()));
  static const CompiledScriptEntry kEntry{"tql_Script_effect_rain", RainConstructor, nullptr};
  Script_Get(0)->entry = &kEntry;
  LayerEffects::Init();
  g_constructed = g_cleaned = 0;
  RValue fx = CallBuiltin("fx_create", {RValue("effect_rain")});
  EXPECT_EQ(g_constructed, 1);
  KKObjectBase* host = EffectsManager::GetHostFromValue(&fx);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->objectKind, OBJECT_KIND_STRUCT);
  EXPECT_EQ(Member(host, "tqAffectsSingleLayerOnly"), 0);
  // Its dispose method calls the struct's own cleanup; a missing step is
  // passed over.
  FilterHost_CallMethod(host, "@@Dispose@@", 0, nullptr);
  EXPECT_EQ(g_cleaned, 1);
  FilterHost_CallMethod(host, "step", 0, nullptr);
  fx = RValue();
  Script_Free();
  Script_ClearLookupCaches();
}

TEST_F(EffectsManagerTest, InfoFromAGlobalIsPrintedParsedAndKept) {
  RValue globalHolder;
  KKObjectBase* global = Struct_New(&globalHolder);
  KKObjectBase*& slot = Object_GlobalObject();
  KKObjectBase* saved = slot;
  slot = global;
  RValue text(
      "{\"name\": \"glow\", \"type\": \"filter\", \"parameters\": [{\"name\": \"g_Mix\", \"type\": "
      "\"float\", "
      "\"elements\": 1, \"default\": 3}]}");
  Effect_SetMember(global, "glow_info", &text);
  RValue broken("{");
  Effect_SetMember(global, "bad_info", &broken);
  gfxtest::LogCapture log;
  EffectInfo* info = EffectsManager::GetInfo("glow");
  EXPECT_EQ(EffectsManager::GetInfo("glow"), info) << "parsed once";
  EXPECT_EQ(ErrorOf([] { EffectsManager::GetInfo("bad"); }), "JSON parse error");
  slot = saved;
  ASSERT_EQ(info->params.size(), 1u);
  EXPECT_EQ(info->target, "glow_shader");
  EXPECT_EQ(log.Count("Info string found for filter/effect \"glow\":\n{\"name\""), 1u);
}

}  // namespace
}  // namespace effectstest
