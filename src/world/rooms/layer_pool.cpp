// Layer and element records: the pools, the lists, the ids, the effect
// info copy, a layer's script values and their collector proxy.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/values/conversions.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "skeleton/skeleton_instance.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/rooms/camera.h"
#include "world/rooms/layer.h"
#include "world/rooms/room_table.h"
#include "world/rooms/tilemap.h"
#include "world/skeleton/skeleton_poses.h"

namespace {

// A free list of records of one type, linked through their next/prev.
template <typename T>
struct Pool {
  int32_t initial;
  T* head = nullptr;
  int32_t freeCount = 0;
  int32_t growth = 0;
  std::vector<T*> all;  // every record made, so the pool stays reachable

  explicit Pool(int32_t n) : initial(n) {}

  void Push(T* record) {
    record->prev = nullptr;
    record->next = head;
    if (head) head->prev = record;
    head = record;
    ++freeCount;
  }
  void Fill(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      T* record = new T();
      all.push_back(record);
      Push(record);
    }
  }
  void Init() {
    if (growth != 0) return;
    Fill(initial);
    growth = initial;
  }
  T* Take() {
    if (growth == 0) Init();
    if (!head) {
      Fill(growth);
      growth *= 2;
    }
    T* record = head;
    head = static_cast<T*>(record->next);
    if (head) head->prev = nullptr;
    --freeCount;
    record->next = record->prev = nullptr;
    return record;
  }
};

struct Pools {
  Pool<CLayer> layers{32};
  Pool<CLayerBackgroundElement> backgrounds{32};
  Pool<CLayerInstanceElement> instances{256};
  Pool<CLayerOldTilemapElement> oldTilemaps{32};
  Pool<CLayerSpriteElement> sprites{64};
  Pool<CLayerTilemapElement> tilemaps{32};
  Pool<CLayerParticleElement> particles{32};
  Pool<CLayerTileElement> tiles{1024};
  Pool<CLayerSequenceElement> sequences{32};
  Pool<OldTileBlock> blocks{32};
};

Pools& ThePools() {
  static Pools* pools = new Pools();
  return *pools;
}

template <typename T>
void Release(Pool<T>& pool, CLayerElement* e) {
  *static_cast<T*>(e) = T();
  pool.Push(static_cast<T*>(e));
}

template <typename T>
LayerPoolState StateOf(const Pool<T>& pool) {
  return {pool.freeCount, pool.growth};
}

bool IsMethodValue(const RValue* value) {
  KKObjectBase* object = RValue_GetObject(value);
  return object && object->IsMethod();
}

bool HasScript(const RValue& v) {
  if (RValue_GetObject(&v)) return IsMethodValue(&v);
  switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
      // The runner's int32 conversion: out of range (2^31 and up, NaN) is
      // negative, and a 64-bit integer keeps its low 32 bits.
      return RValue_AsInt32(&v) >= 0;
    default:
      return false;
  }
}

void StoreValue(CLayer* layer, RValue* slot, const RValue* value) {
  if (RValue_GetObject(value) && !layer->proxy) layer->proxy = new Layer_GCProxy(layer);
  if (layer->proxy) GC_PushRoot(layer->proxy);
  RValue_CopyAssign(slot, value);
  if (layer->proxy) GC_PopRoots(1);
}

void FreeEffectInfo(LayerEffectInfo* info) {
  delete info;
}

}  // namespace

void LayerList::InsertSorted(CLayer* l) {
  CLayer* at = first;
  while (at && at->depth <= l->depth) at = at->next;
  InsertBefore(at, l);
}

LayerEffectInfo::~LayerEffectInfo() {
  for (int32_t k = 0; k < paramCount; ++k) {
    LayerEffectParam& p = params[k];
    MemoryManager_Free(p.name);
    if (p.type == kEffectValueText)
      for (int32_t v = 0; v < p.count; ++v) MemoryManager_Free(static_cast<char**>(p.values)[v]);
    MemoryManager_Free(p.values);
  }
  delete[] params;
  MemoryManager_Free(name);
}

void LayerEffectInfo::Copy(const LayerEffectInfo& source) {
  name = source.name ? MemoryManager_StrDup(source.name) : nullptr;
  paramCount = source.paramCount;
  params = paramCount > 0 ? new LayerEffectParam[paramCount] : nullptr;
  for (int32_t k = 0; k < paramCount; ++k) {
    const LayerEffectParam& from = source.params[k];
    LayerEffectParam& to = params[k];
    to.name = from.name ? MemoryManager_StrDup(from.name) : nullptr;
    to.type = from.type;
    to.count = from.count;
    if (from.count <= 0 || !from.values) continue;
    size_t width = from.type == kEffectValueByte ? 1 : from.type == kEffectValueText ? sizeof(char*) : 4;
    to.values = KK_CALLOC(width * static_cast<size_t>(from.count));
    if (from.type == kEffectValueText) {
      for (int32_t v = 0; v < from.count; ++v) {
        const char* text = static_cast<char* const*>(from.values)[v];
        static_cast<char**>(to.values)[v] = text ? MemoryManager_StrDup(text) : nullptr;
      }
    } else {
      std::memcpy(to.values, from.values, width * static_cast<size_t>(from.count));
    }
  }
  singleLayer = source.singleLayer;
}

CLayer::CLayer() {
  RValue_ConstructFromReal(&beginScript, -1);
  RValue_ConstructFromReal(&endScript, -1);
  RValue_ConstructUndefined(&effect);
}

void CLayer::SetBeginScript(const RValue* value) {
  CheckScriptRef(value, "layer_script_begin");
  StoreValue(this, &beginScript, value);
}

void CLayer::SetEndScript(const RValue* value) {
  CheckScriptRef(value, "layer_script_end");
  StoreValue(this, &endScript, value);
}

void CLayer::SetEffect(const RValue* value) {
  StoreValue(this, &effect, value);
}

bool CLayer::HasBeginScript() const {
  return HasScript(beginScript);
}

bool CLayer::HasEndScript() const {
  return HasScript(endScript);
}

Layer_GCProxy::Layer_GCProxy(CLayer* owner) : KKObjectBase(0, VALUE_UNSET), layer(owner) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_CONTAINER;
  ObjectContainer_Add(this);
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  if (layer) {
    RValue_MarkGrey(&layer->beginScript);
    RValue_MarkGrey(&layer->endScript);
    RValue_MarkGrey(&layer->effect);
  }
  return true;
}

void Layer_GCProxy::Free() {
  if (layer) layer->proxy = nullptr;
  KKObjectBase::Free();
  delete this;
}

void Layer_GCProxy::FreeDeferred(GCDeferredList* list) {
  if (layer) layer->proxy = nullptr;
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void Layer_GCProxy::Detach() {
  layer = nullptr;
  ObjectContainer_Remove(this);
}

LayerGlobals& Layer_Globals() {
  static LayerGlobals globals;
  return globals;
}

void Layer_InitPools() {
  Pools& p = ThePools();
  Tilemap_SetGlobalMask(kTileDefaultMask);
  p.layers.Init();
  p.backgrounds.Init();
  p.instances.Init();
  p.oldTilemaps.Init();
  p.sprites.Init();
  p.tilemaps.Init();
  p.particles.Init();
  p.tiles.Init();
  p.sequences.Init();
  p.blocks.Init();
  Layer_DestroyScriptInstance();
  Layer_Globals().poolsMade = true;
}

CLayer* Layer_AllocLayer() {
  return ThePools().layers.Take();
}
CLayerBackgroundElement* Layer_AllocBackgroundElement() {
  return ThePools().backgrounds.Take();
}
CLayerInstanceElement* Layer_AllocInstanceElement() {
  return ThePools().instances.Take();
}
CLayerOldTilemapElement* Layer_AllocOldTilemapElement() {
  return ThePools().oldTilemaps.Take();
}
CLayerSpriteElement* Layer_AllocSpriteElement() {
  return ThePools().sprites.Take();
}
CLayerTilemapElement* Layer_AllocTilemapElement() {
  return ThePools().tilemaps.Take();
}
CLayerParticleElement* Layer_AllocParticleSystemElement() {
  return ThePools().particles.Take();
}
CLayerTileElement* Layer_AllocTileElement() {
  return ThePools().tiles.Take();
}
CLayerSequenceElement* Layer_AllocSequenceElement() {
  return ThePools().sequences.Take();
}
OldTileBlock* Layer_AllocTileBlock() {
  return ThePools().blocks.Take();
}
void Layer_FreeTileBlock(OldTileBlock* block) {
  *block = OldTileBlock();
  ThePools().blocks.Push(block);
}

CLayerElement* Layer_AllocElement(uint32_t kind) {
  switch (kind) {
    case kElementBackground:
      return Layer_AllocBackgroundElement();
    case kElementInstance:
      return Layer_AllocInstanceElement();
    case kElementOldTilemap:
      return Layer_AllocOldTilemapElement();
    case kElementSprite:
      return Layer_AllocSpriteElement();
    case kElementTilemap:
      return Layer_AllocTilemapElement();
    case kElementParticleSystem:
      return Layer_AllocParticleSystemElement();
    case kElementTile:
      return Layer_AllocTileElement();
    case kElementSequence:
      return Layer_AllocSequenceElement();
    default:
      return nullptr;
  }
}

void Layer_ReleaseElement(CLayerElement* e) {
  Pools& p = ThePools();
  switch (e->kind) {
    case kElementBackground:
      return Release(p.backgrounds, e);
    case kElementInstance:
      return Release(p.instances, e);
    case kElementOldTilemap:
      return Release(p.oldTilemaps, e);
    case kElementSprite:
      return Release(p.sprites, e);
    case kElementTilemap:
      return Release(p.tilemaps, e);
    case kElementParticleSystem:
      return Release(p.particles, e);
    case kElementTile:
      return Release(p.tiles, e);
    case kElementSequence:
      return Release(p.sequences, e);
    default:
      return;
  }
}

void Layer_FreeLayer(CLayer* layer) {
  if (!layer) return;
  if (layer->name && !IsInGameData(layer->name)) MemoryManager_Free(const_cast<char*>(layer->name));
  FreeEffectInfo(layer->effectInfo);
  Layer_GCProxy* proxy = layer->proxy;
  layer->proxy = nullptr;
  if (proxy) proxy->Detach();
  RValue_AssignReal(&layer->beginScript, -1);
  RValue_AssignReal(&layer->endScript, -1);
  RValue_AssignUndefined(&layer->effect);
  layer->id = -1;
  layer->depth = 0;
  layer->x = layer->y = layer->hspeed = layer->vspeed = 0;
  layer->visible = true;
  layer->destroying = layer->automatic = false;
  layer->name = nullptr;
  layer->effectEnabled = layer->effectRequested = true;
  layer->effectInfo = nullptr;
  layer->shader = -1;
  layer->elements = ElementList();
  ThePools().layers.Push(layer);
}

LayerPoolState Layer_LayerPoolState() {
  return StateOf(ThePools().layers);
}

LayerPoolState Layer_ElementPoolState(uint32_t kind) {
  Pools& p = ThePools();
  switch (kind) {
    case kElementBackground:
      return StateOf(p.backgrounds);
    case kElementInstance:
      return StateOf(p.instances);
    case kElementOldTilemap:
      return StateOf(p.oldTilemaps);
    case kElementSprite:
      return StateOf(p.sprites);
    case kElementTilemap:
      return StateOf(p.tilemaps);
    case kElementParticleSystem:
      return StateOf(p.particles);
    case kElementTile:
      return StateOf(p.tiles);
    case kElementSequence:
      return StateOf(p.sequences);
    default:
      return {0, 0};
  }
}

int32_t Layer_NextLayerId() {
  LayerGlobals& g = Layer_Globals();
  g.layerIdCounter = 1 + (g.layerIdCounter > g.dataLayerCeiling ? g.layerIdCounter : g.dataLayerCeiling);
  return g.layerIdCounter;
}

int32_t Layer_NextElementId() {
  return Layer_Globals().elementIdCounter++;
}

void Layer_SetMaxDataLayerID(int32_t value) {
  Layer_Globals().dataLayerCeiling = value;
}

CRoom* Layer_GetTargetRoom() {
  int32_t target = Layer_Globals().targetRoom;
  if (target == -1) return Room_GetCurrent();
  const std::vector<CRoom*>& running = Room_RunningCopies();
  if (target >= 0 && static_cast<size_t>(target) < running.size() && running[target] &&
      running[target]->settings.persistent)
    return running[target];
  CRoom* room = Room_Get(target);
  return room ? room : Room_GetCurrent();
}

void Layer_EnsureScriptInstance() {
  LayerGlobals& g = Layer_Globals();
  if (g.scriptInstance) return;
  g.scriptInstance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
  GC_EngineRootInstances()[0] = AsObject(g.scriptInstance);
}

void Layer_DestroyScriptInstance() {
  LayerGlobals& g = Layer_Globals();
  if (!g.scriptInstance) return;
  GC_EngineRootInstances()[0] = nullptr;
  Instance_LetGoHidden(g.scriptInstance);
  g.scriptInstance = nullptr;
}

int32_t Sprite_GetFrameCount(int32_t sprite) {
  SpriteInfo info;
  if (!Sprite_GetInfo(sprite, &info)) return 0;
  if (info.kind != SPRITE_KIND_SKELETON) return info.frameCount;
  const CSprite* s = Sprite_Get(sprite);
  if (!s || s->type != SPRITE_TYPE_SKELETON || !s->skeleton) return 1;
  const CSkeletonInstance probe(s->skeleton);
  return static_cast<int32_t>(probe.GetTrackFrameCount(Skeleton_RateOf(s), 0));
}
