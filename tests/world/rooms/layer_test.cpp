// Layers and elements: pools, ids, the id maps, lookups, the element order,
// instances on layers, moving and merging layers, layers read from room
// data and their copy in a running room.
#include <cmath>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/gc/keep_alive.h"
#include "core/objects/method_value.h"
#include "room_env.h"
#include "tests/support/test_sprites.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/sprite_info.h"

namespace {

using datafile::LayerDef;
using datafile::RoomDef;

RValue& NoScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

class LayerTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The counters are game-wide and never reset by the runner; each test
    // starts them afresh to read exact ids.
    LayerGlobals& g = Layer_Globals();
    g.layerIdCounter = g.dataLayerCeiling = g.elementIdCounter = 0;
    g.targetRoom = -1;
    room_ = new CRoom();
    room_->Construct();
    Room_SetCurrent(room_);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    RoomTest::TearDown();
  }

  CInstance* At(float depth) { return room_->CreateInstanceAtDepth(0, 0, static_cast<int32_t>(depth), 0); }
  // Ids (element ids, or instance ids for instance elements) of a layer.
  // The links are checked on the way: each element's neighbours point back
  // at it and the list's ends and count agree.
  static std::vector<int32_t> Order(const CLayer* layer) {
    std::vector<int32_t> out;
    const CLayerElement* previous = nullptr;
    for (const CLayerElement* e = layer->elements.first; e; previous = e, e = e->next) {
      EXPECT_EQ(e->prev, previous);
      EXPECT_EQ(e->layer, layer);
    }
    EXPECT_EQ(layer->elements.last, previous);
    for (const CLayerElement* e = layer->elements.first; e; e = e->next)
      out.push_back(e->kind == kElementInstance ? static_cast<const CLayerInstanceElement*>(e)->instanceId
                                                : -1000 - e->id);
    EXPECT_EQ(static_cast<int32_t>(out.size()), layer->elements.count);
    return out;
  }
  std::vector<int32_t> Depths() const {
    std::vector<int32_t> out;
    for (const CLayer* l = room_->layers.first; l; l = l->next) out.push_back(l->depth);
    return out;
  }

  CRoom* room_ = nullptr;
};

RoomDef WithLayers(std::vector<LayerDef> layers) {
  RoomDef r;
  r.name = "rm";
  r.entry_format = 2;
  r.layers = std::move(layers);
  return r;
}

LayerDef Layer(int32_t id, int32_t type, int32_t depth, const char* name = "") {
  LayerDef l;
  l.id = id;
  l.type = type;
  l.depth = depth;
  l.name = name;
  return l;
}

TEST_F(LayerTest, RunTimeIdsFollowTheDataCeilingAndElementsCountFromZero) {
  ASSERT_TRUE(Load({WithLayers({Layer(7, 2, 0), Layer(3, 2, 10)})}));
  EXPECT_EQ(room_->CreateLayer(0, "a")->id, 8);
  // Another room: the counter is game-wide.
  EXPECT_EQ(Room_Get(0)->CreateLayer(5, nullptr)->id, 9);
  CLayer* layer = room_->CreateLayer(0, nullptr);
  EXPECT_EQ(room_->AddLayerElement(layer, Layer_AllocSpriteElement(), false), 0);
  EXPECT_EQ(room_->AddLayerElement(layer, Layer_AllocSpriteElement(), false), 1);
}

TEST_F(LayerTest, PoolsGrowByTheirDoublingGrowthCount) {
  Layer_InitPools();
  std::vector<CLayer*> taken;
  const int32_t start = Layer_LayerPoolState().growth;
  EXPECT_EQ(start % 32, 0);
  for (int32_t growth : {start, start * 2, start * 4}) {
    for (int32_t n = Layer_LayerPoolState().freeCount; n > 0; --n) taken.push_back(Layer_AllocLayer());
    taken.push_back(Layer_AllocLayer());
    EXPECT_EQ(Layer_LayerPoolState().freeCount, growth - 1);
    EXPECT_EQ(Layer_LayerPoolState().growth, growth * 2);
  }
  // Released records are taken first, with their defaults.
  CLayer* last = taken.back();
  last->depth = 40;
  Layer_FreeLayer(last);
  taken.pop_back();
  CLayer* again = Layer_AllocLayer();
  EXPECT_EQ(again, last);
  EXPECT_EQ(again->depth, 0);
  EXPECT_EQ(again->id, -1);
  EXPECT_EQ(again->proxy, nullptr);
  taken.push_back(again);
  for (CLayer* l : taken) Layer_FreeLayer(l);
}

TEST_F(LayerTest, IdMapsGrowPastSixTenthsAndCompareKeys) {
  IdHashMap<CLayer> map;
  CLayer a, b, c;
  for (int32_t k = 0; k < 77; ++k) map.Insert(k, &a);
  EXPECT_EQ(map.capacity, 128);
  map.Insert(77, &a);
  EXPECT_EQ(map.capacity, 256);
  // Keys whose hash is 0 or differs only in the masked-off top bit stay
  // apart: 0x1E3779B1 is odd, so k + 2^31 hashes to the same masked value.
  uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2 - 0x1E3779B1u * inverse;
  const auto zero = static_cast<int32_t>(0u - inverse);
  EXPECT_EQ(LayerIdKeyTraits::Hash(zero) & 0x7FFFFFFF, 0u);
  const auto twin = static_cast<int32_t>(static_cast<uint32_t>(zero) + 0x80000000u);
  IdHashMap<CLayer> keyed;
  keyed.Insert(zero, &b);
  keyed.Insert(twin, &c);
  EXPECT_EQ(keyed.Get(zero), &b);
  EXPECT_EQ(keyed.Get(twin), &c);
  EXPECT_EQ(keyed.count, 2);
}

TEST_F(LayerTest, LookupsByNameDepthAndId) {
  CLayer* high = room_->CreateLayer(50, "Walls");
  CLayer* first = room_->CreateLayer(10, "Walls");
  CLayer* second = room_->CreateLayer(10, "walls");
  room_->CreateLayer(20, nullptr);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{10, 10, 20, 50}));
  for (const char* text : {"walls", "WALLS", "Walls"}) EXPECT_EQ(room_->FindLayerByName(text), first) << text;
  EXPECT_EQ(room_->FindLayerByName("floor"), nullptr);
  EXPECT_EQ(room_->FindLayerAtDepth(10, false), first);
  EXPECT_EQ(room_->FindLayerAtDepth(15, false), nullptr);
  EXPECT_EQ(room_->FindLayerByID(second->id), second);
  EXPECT_EQ(room_->FindLayerByID(high->id + 100), nullptr);
  // An element found once is cached; removing it forgets the cache.
  int32_t id = room_->AddLayerElement(high, Layer_AllocTileElement(), false);
  CLayer* holder = nullptr;
  CLayerElement* e = room_->FindLayerElement(id, &holder);
  EXPECT_EQ(holder, high);
  EXPECT_EQ(room_->elementCache, e);
  room_->RemoveLayerElement(id, false, false);
  EXPECT_EQ(room_->elementCache, nullptr);
  EXPECT_EQ(room_->FindLayerElement(id), nullptr);
}

TEST_F(LayerTest, ElementOrderKeepsActiveInstancesFirstAndDeactivatedLast) {
  CLayer* layer = room_->CreateLayer(0, "l");
  CInstance* a = room_->CreateInstanceOnLayer(0, 0, layer, 0);
  CInstance* b = room_->CreateInstanceOnLayer(0, 0, layer, 0);
  int32_t sprite = room_->AddLayerElement(layer, Layer_AllocSpriteElement(), false);
  EXPECT_EQ(Order(layer), (std::vector<int32_t>{b->id, a->id, -1000 - sprite}));
  // Deactivation moves an instance's element to the end, activation back to
  // the front.
  a->SetDeactivated(true);
  room_->UpdateActiveLists();
  EXPECT_EQ(Order(layer), (std::vector<int32_t>{b->id, -1000 - sprite, a->id}));
  a->SetDeactivated(false);
  room_->UpdateActiveLists();
  EXPECT_EQ(Order(layer), (std::vector<int32_t>{a->id, b->id, -1000 - sprite}));
}

TEST_F(LayerTest, InstancesLandOnAutomaticLayersOfTheirTruncatedDepth) {
  CInstance* i = room_->CreateInstance(0, 0, 0);
  room_->RemoveInstanceFromLayer(i);
  i->depth = -20.5f;
  room_->AddInstanceToDepthLayer(i);
  CLayer* layer = room_->FindLayerByID(i->layer);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, -20);
  EXPECT_TRUE(layer->automatic);
  EXPECT_TRUE(i->Has(INSTANCE_ON_LAYER));
  // A second add changes nothing; an element already holding the id is
  // reported.
  room_->AddInstanceToLayer(layer, i);
  EXPECT_EQ(layer->elements.count, 1);
  i->SetFlag(INSTANCE_ON_LAYER, false);
  testing::internal::CaptureStdout();
  room_->AddInstanceToLayer(layer, i);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("multiple times"), std::string::npos);
  i->SetFlag(INSTANCE_ON_LAYER, true);
}

TEST_F(LayerTest, AnInstancesDepthMovesItsAutomaticLayerOrTheInstance) {
  CInstance* i = At(100);
  CLayer* layer = room_->FindLayerByID(i->layer);
  const int32_t id = layer->id;
  i->depth = 110;
  room_->UpdateInstanceDepth(i);
  EXPECT_EQ(layer->depth, 110);
  EXPECT_EQ(i->layer, id);
  i->depth = 130;
  room_->UpdateInstanceDepth(i);
  EXPECT_EQ(room_->FindLayerByID(id), nullptr);
  ASSERT_NE(room_->FindLayerByID(i->layer), nullptr);
  EXPECT_EQ(room_->FindLayerByID(i->layer)->depth, 130);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{130}));
}

TEST_F(LayerTest, AutomaticLayersMergeAndOthersKeepTheirPlace) {
  CInstance* a = At(10);
  CInstance* b = At(20);
  CLayer* from = room_->FindLayerByID(a->layer);
  CLayer* into = room_->FindLayerByID(b->layer);
  room_->SetLayerDepth(from, 20, true);
  EXPECT_EQ(Depths(), (std::vector<int32_t>{20}));
  EXPECT_EQ(a->layer, into->id);
  EXPECT_EQ(Order(into), (std::vector<int32_t>{a->id, b->id}));
  // A plain layer moved onto an occupied depth goes after the ones there
  // coming from below, before them coming from above.
  CLayer* low = room_->CreateLayer(5, "low");
  CLayer* high = room_->CreateLayer(40, "high");
  room_->SetLayerDepth(low, 20, true);
  EXPECT_EQ(room_->layers.last->prev, low);
  room_->SetLayerDepth(high, 20, true);
  EXPECT_EQ(room_->layers.first, high);
}

// Merging keeps the three runs: the moved layer's active instances go to
// the front, its other elements after the target's active instances, its
// deactivated instances before the target's.
TEST_F(LayerTest, MergingKeepsTheElementOrder) {
  auto layerWith = [&](float depth, CInstance** active, CInstance** parked, int32_t* sprite) {
    *active = At(depth);
    *parked = At(depth);
    CLayer* layer = room_->FindLayerByID((*active)->layer);
    *sprite = -1000 - room_->AddLayerElement(layer, Layer_AllocSpriteElement(), false);
    (*parked)->SetDeactivated(true);
    room_->UpdateActiveLists();
    return layer;
  };
  CInstance *a, *d, *b, *e;
  int32_t s1, s2;
  CLayer* from = layerWith(10, &a, &d, &s1);
  CLayer* into = layerWith(20, &b, &e, &s2);
  EXPECT_EQ(Order(from), (std::vector<int32_t>{a->id, s1, d->id}));
  room_->SetLayerDepth(from, 20, true);
  EXPECT_EQ(Order(into), (std::vector<int32_t>{a->id, b->id, s1, s2, d->id, e->id}));
  EXPECT_EQ(into->elements.count, 6);
  EXPECT_EQ(d->layer, into->id);
}

TEST_F(LayerTest, DestroyingALayerDestroysItsInstancesOnce) {
  CLayer* layer = room_->CreateLayer(0, "l");
  CInstance* i = room_->CreateInstanceOnLayer(0, 0, layer, 0);
  const int32_t id = layer->id;
  room_->DestroyLayer(id);
  EXPECT_EQ(room_->FindLayerByID(id), nullptr);
  EXPECT_TRUE(i->Has(INSTANCE_DELETED));
  EXPECT_FALSE(i->Has(INSTANCE_ON_LAYER));
  room_->DestroyLayer(id);
  // An emptied automatic layer goes only when asked.
  CInstance* j = At(7);
  CLayer* automatic = room_->FindLayerByID(j->layer);
  int32_t tile = room_->AddLayerElement(automatic, Layer_AllocTileElement(), false);
  room_->RemoveInstanceFromLayer(j);
  room_->RemoveLayerElement(tile, false, false);
  EXPECT_EQ(room_->FindLayerAtDepth(7, true), automatic);
  int32_t other = room_->AddLayerElement(automatic, Layer_AllocTileElement(), false);
  room_->RemoveLayerElement(other, true, false);
  EXPECT_EQ(room_->FindLayerAtDepth(7, true), nullptr);
}

TEST_F(LayerTest, ScriptValuesAreCheckedAndOnlyObjectsMakeAProxy) {
  CLayer* layer = room_->CreateLayer(0, "l");
  RValue script(3.0);
  layer->SetBeginScript(&script);
  EXPECT_TRUE(layer->HasBeginScript());
  EXPECT_FALSE(layer->HasEndScript());
  EXPECT_EQ(layer->proxy, nullptr);
  RValue text("nope");
  EXPECT_EQ(ErrorOf([&] { layer->SetEndScript(&text); }), "layer_script_end :: invalid script reference");
  EXPECT_EQ(layer->endScript.real, -1);
  // A method value makes the proxy, which the keep-alive container holds
  // until the layer is freed.
  RValue method;
  Method_CreateValue(&method, NoScript, nullptr);
  layer->SetEndScript(&method);
  EXPECT_TRUE(layer->HasEndScript());
  Layer_GCProxy* proxy = layer->proxy;
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(ObjectContainer_Contains(proxy));
  // A running copy of the layer gets a proxy of its own.
  RoomDef r = WithLayers({Layer(30, 2, 0, "scripted")});
  ASSERT_TRUE(Load({r}));
  Room_Get(0)->FindLayerByID(30)->SetBeginScript(&method);
  CRoom copy;
  copy.Construct();
  copy.BuildLayers(Room_Get(0));
  Layer_GCProxy* copied = copy.FindLayerByID(30)->proxy;
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, Room_Get(0)->FindLayerByID(30)->proxy);
  ASSERT_NE(Layer_Globals().scriptInstance, nullptr);
  EXPECT_EQ(Layer_Globals().scriptInstance->object_index, Object_InternalIndex());
  copy.Destroy();
  EXPECT_FALSE(ObjectContainer_Contains(copied));
  room_->DestroyLayer(layer->id);
  EXPECT_FALSE(ObjectContainer_Contains(proxy));
  Layer_DestroyScriptInstance();
}

// Background colour split, instance ids, asset order, a tilemap, an effect
// with its properties, a negative tileset and an unknown type.
TEST_F(LayerTest, LayersFromRoomData) {
  LayerDef background = Layer(1, 1, 100, "Back");
  background.background.colour = 0x80FF0000;
  background.background.sprite = 3;
  LayerDef instances = Layer(2, 2, 0, "Instances");
  instances.instances = {100005, 100006};
  LayerDef assets = Layer(3, 3, -10, "Assets");
  assets.sprites = {{"spr", 4}};
  assets.tiles = {{}};
  LayerDef tiles = Layer(4, 4, 50, "Tiles");
  tiles.tileset = 2;
  tiles.cells_wide = 3;
  tiles.cells_high = 2;
  tiles.cells = {1, 2, 3, 4, 5, 6};
  LayerDef noTiles = Layer(5, 4, 60);
  noTiles.tileset = -1;
  LayerDef effect = Layer(6, 6, 70, "Fx");
  effect.effect_type = "blur";
  effect.properties = {{0, "size", "2.5"},
                       {0, "size", "4"},
                       {1, "tint", "#FF0000FF"},
                       {2, "map", "noise.png"},
                       {2, "label", "soft"}};
  LayerDef odd = Layer(7, 9, 80);
  ASSERT_TRUE(Load({WithLayers({background, instances, assets, tiles, noTiles, effect, odd})})) << loadError_;
  CRoom* t = Room_Get(0);
  EXPECT_EQ(t->layers.count, 7);

  auto* b = static_cast<CLayerBackgroundElement*>(t->FindLayerByID(1)->elements.first);
  ASSERT_EQ(b->kind, kElementBackground);
  EXPECT_EQ(b->data->blend, 0xFF0000u);
  EXPECT_FLOAT_EQ(b->data->alpha, 128.0f / 255.0f);
  EXPECT_STREQ(b->name, "Back");
  EXPECT_EQ(Order(t->FindLayerByID(2)), (std::vector<int32_t>{100006, 100005}));
  // Each insertion goes to the front: the sprite precedes the tile.
  const CLayer* a = t->FindLayerByID(3);
  EXPECT_EQ(a->elements.first->kind, kElementSprite);
  EXPECT_EQ(a->elements.last->kind, kElementTile);
  auto* map = static_cast<CLayerTilemapElement*>(t->FindLayerByID(4)->elements.first);
  EXPECT_EQ(map->width * map->height, 6);
  EXPECT_EQ(map->cells[5], 6u);
  EXPECT_EQ(t->FindLayerByID(5)->elements.count, 0);
  EXPECT_EQ(t->FindLayerByID(7)->elements.count, 0);

  const LayerEffectInfo* info = t->FindLayerByID(6)->effectInfo;
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->singleLayer);
  ASSERT_EQ(info->paramCount, 3);
  EXPECT_STREQ(info->params[0].name, "size");
  ASSERT_EQ(info->params[0].count, 2);
  EXPECT_FLOAT_EQ(static_cast<float*>(info->params[0].values)[1], 4.0f);
  ASSERT_EQ(info->params[1].count, 4);
  const float* tint = static_cast<float*>(info->params[1].values);
  EXPECT_EQ((std::vector<float>(tint, tint + 4)), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_STREQ(info->params[2].name, "label");
  EXPECT_STREQ(static_cast<char**>(info->params[2].values)[0], "soft");
  EXPECT_EQ(Layer_Globals().dataLayerCeiling, 7);
}

int32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
  int32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

// Lists, records, counts and cells that leave the file fail the load.
TEST_F(LayerTest, DamagedLayerDataFailsTheLoad) {
  LayerDef instances = Layer(2, 2, 0);
  instances.instances = {1};
  instances.effect_type = "fx";
  instances.properties = {{0, "size", "1"}};
  const RoomImage good = WriteRooms({WithLayers({instances})});
  const auto entry = static_cast<size_t>(WordAt(good.image, good.offset + 4));
  const auto list = static_cast<size_t>(WordAt(good.image, entry + 88));
  const auto record = static_cast<size_t>(WordAt(good.image, list + 4));
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"layer count", list, 1 << 28},
      {"layer record", list + 4, static_cast<int32_t>(good.image.size() - 8)},
      {"property count", record + 44, 1 << 26},
      {"instance count", record + 60, 1 << 29},
      {"property value", record + 56, static_cast<int32_t>(good.image.size() + 4)},
      {"layer name", record, static_cast<int32_t>(good.image.size() + 4)},
  };
  RoomLoadSettings settings{15, true, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomImage bad = good;
    std::memcpy(bad.image.data() + c.at, &c.value, 4);
    std::string error;
    EXPECT_FALSE(Room_LoadAll(bad.image, bad.offset, bad.size, settings, &error));
    EXPECT_FALSE(error.empty());
  }
  LayerDef tiles = Layer(1, 4, 0);
  tiles.tileset = 0;
  tiles.cells_wide = 1 << 20;
  tiles.cells_high = 1 << 10;
  EXPECT_FALSE(Load({WithLayers({tiles})}));
}

TEST_F(LayerTest, ARunningCopyKeepsTheTemplatesIdsInReverseElementOrder) {
  LayerDef assets = Layer(4, 3, 0, "Assets");
  assets.sprites = {{"spr", 1}};
  assets.tiles = {{}};
  LayerDef instances = Layer(5, 2, 10, "Instances");
  RoomDef r = WithLayers({assets, instances});
  r.instances = {{}};
  r.instances[0].id = 100010;
  instances.instances = {100010};
  r.layers[1] = instances;
  ASSERT_TRUE(Load({r}));
  Room_SetCurrent(nullptr);
  CRoom* running = Room_StartRunning(0);
  ASSERT_NE(running, nullptr);
  CRoom* t = Room_Get(0);
  const CLayer* from = t->FindLayerByID(4);
  const CLayer* to = running->FindLayerByID(4);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->elements.first->id, from->elements.last->id);
  EXPECT_EQ(to->elements.last->id, from->elements.first->id);
  EXPECT_EQ(to->elements.first->kind, kElementTile);
  // The record's instance sits on its data layer, linked at start.
  CInstance* i = Instance_Find(100010);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->layer, 5);
  EXPECT_TRUE(running->FindLayerByID(5)->elements.first->prepared);
  EXPECT_EQ(running->createdCount, 1);
  Room_EndRunning();
  EXPECT_EQ(Room_GetCurrent(), nullptr);
  Room_SetCurrent(room_);
}

TEST_F(LayerTest, BackgroundElementsAnimateAndWrap) {
  Sprite_ResetTable();
  TestSprite(1, 4);
  CLayer* layer = room_->CreateLayer(0, "b");
  auto* b = Layer_AllocBackgroundElement();
  b->data = new LayerBackgroundData();
  b->data->sprite = 1;
  b->data->imageIndex = 3;
  b->data->imageSpeed = 2;
  b->data->speedType = 1;
  room_->AddLayerElement(layer, b, true);
  layer->hspeed = 1.5f;
  room_->UpdateLayers();
  EXPECT_FLOAT_EQ(b->data->imageIndex, 1);
  EXPECT_FLOAT_EQ(layer->x, 1.5f);
  EXPECT_EQ(Sprite_GetFrameCount(7), 0);
  // A deactivated instance's element ends the layer's upkeep for the step:
  // elements after it (here the background, moved last) stay.
  CInstance* i = room_->CreateInstanceOnLayer(0, 0, layer, 0);
  i->SetDeactivated(true);
  layer->elements.Unlink(b);
  layer->elements.PushBack(b);
  room_->UpdateLayers();
  EXPECT_FLOAT_EQ(b->data->imageIndex, 1);
  EXPECT_FLOAT_EQ(layer->x, 3.0f);
}

// The layer builtins' room: the current room, a persistent room's running
// copy, else the template (the current room when there is none).
TEST_F(LayerTest, TheTargetRoom) {
  RoomDef plain = WithLayers({});
  RoomDef kept = plain;
  kept.persistent = true;
  ASSERT_TRUE(Load({plain, kept}));
  EXPECT_EQ(Layer_GetTargetRoom(), room_);
  auto& running = Room_RunningCopies();
  running.assign(2, nullptr);
  running[0] = running[1] = room_;
  room_->settings.persistent = false;
  Layer_Globals().targetRoom = 0;
  EXPECT_EQ(Layer_GetTargetRoom(), Room_Get(0));
  room_->settings.persistent = true;
  Layer_Globals().targetRoom = 1;
  EXPECT_EQ(Layer_GetTargetRoom(), room_);
  Layer_Globals().targetRoom = 7;
  EXPECT_EQ(Layer_GetTargetRoom(), room_);
  running.clear();
  Layer_Globals().targetRoom = -1;
}

// A record whose id a carried persistent instance holds makes no second
// instance and is not listed among the created ids.
TEST_F(LayerTest, CarriedInstancesAreNotMadeAgain) {
  RoomDef r = WithLayers({});
  r.instances = {{}, {}};
  r.instances[0].id = 100020;
  r.instances[1].id = 100021;
  ASSERT_TRUE(Load({r}));
  auto* carried = new CInstance(0, 0, 100020, 0, true);
  carried->RegisterID();
  placed_.push_back(carried);
  Run_PersistentInstances() = {carried};
  Room_SetCurrent(nullptr);
  CRoom* running = Room_StartRunning(0);
  EXPECT_EQ(running->createdCount, 1);
  EXPECT_EQ(running->createdIds[0], 100021);
  EXPECT_EQ(running->active.count, 1);
  Run_PersistentInstances().clear();
  Room_EndRunning();
  Room_SetCurrent(room_);
}

}  // namespace

namespace {

// A saved layer with one element of each saved kind (a 3 x 2 tilemap) is
// rebuilt into the current room with new element ids, every element
// prepared; a count beyond the buffer reads only what is there.
TEST_F(LayerTest, SavedLayersAreReadBack) {
  Buffer_Standard b(0, buffer_grow, 1);
  auto s32 = [&](int32_t v) { Buffer_PutS32(&b, v); };
  auto f32 = [&](float v) { Buffer_PutF32(&b, v); };
  s32(42);
  b.WriteString("Saved");
  s32(-5);
  for (float v : {1.0f, 2.0f, 0.5f, 0.0f}) f32(v);
  s32(1);   // visible
  s32(0);   // automatic
  s32(7);   // begin script
  s32(-1);  // end script
  s32(-1);  // effect
  s32(3);   // shader
  s32(1);   // backgrounds
  for (int32_t v : {1, 0, 4, 1, 0}) s32(v);
  f32(1);
  f32(1);
  s32(0);
  s32(0xFF);
  for (float v : {0.5f, 0.0f, 2.0f}) f32(v);  // alpha, image index, image speed
  s32(0);
  s32(1);  // tilemaps
  s32(2);
  b.WriteString("Ground");
  f32(0);
  f32(0);
  s32(3);
  s32(2);
  f32(0);
  for (uint32_t c = 1; c <= 6; ++c) Buffer_PutU32(&b, c);
  Buffer_PutU32(&b, 0x7FFFFFFF);
  s32(0);    // sprites
  s32(500);  // tiles: far more than the buffer holds
  b.Resize(b.usedSize);
  b.Seek(0, 0);
  CLayer* layer = CRoom::DeserialiseLayer(room_, &b);
  EXPECT_EQ(room_->FindLayerByID(42), layer);
  EXPECT_STREQ(layer->name, "Saved");
  EXPECT_EQ(layer->depth, -5);
  EXPECT_TRUE(layer->HasBeginScript());
  EXPECT_FALSE(layer->HasEndScript());
  EXPECT_EQ(layer->shader, 3);
  ASSERT_EQ(layer->elements.count, 2);
  for (const CLayerElement* e = layer->elements.first; e; e = e->next) EXPECT_TRUE(e->prepared);
  auto* map = static_cast<CLayerTilemapElement*>(layer->elements.first);
  ASSERT_EQ(map->kind, kElementTilemap);
  EXPECT_STREQ(map->name, "Ground");
  EXPECT_EQ(map->cells[5], 6u);
  auto* back = static_cast<CLayerBackgroundElement*>(layer->elements.last);
  EXPECT_EQ(back->data->sprite, 4);
  EXPECT_FLOAT_EQ(back->data->imageSpeed, 2.0f);
  Layer_DestroyScriptInstance();
}

}  // namespace
