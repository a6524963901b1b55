#pragma once
// Layers and their elements. A room keeps its layers in a list sorted by
// depth; each layer holds an ordered list of elements of eight kinds. Layers
// and elements come from free-list pools shared by every room and are found
// through three id maps per room.
//
// Element order inside a layer: first the elements of active instances,
// then every other element, last the elements of deactivated instances.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/objects/object_base.h"
#include "core/values/hash.h"
#include "core/values/operators.h"
#include "core/values/value.h"

class CInstance;
class IBuffer;
struct CLayer;
struct CRoom;

enum LayerElementKind : uint32_t {
  kElementBackground = 1,
  kElementInstance = 2,
  kElementOldTilemap = 3,
  kElementSprite = 4,
  kElementTilemap = 5,
  kElementParticleSystem = 6,
  kElementTile = 7,
  kElementSequence = 8,
};

struct CLayerElement {
  uint32_t kind = 0;
  int32_t id = -1;
  bool prepared = false;
  // A text of the game data or of the element's layer, or a memory-manager
  // copy of its own when ownsName is set.
  const char* name = nullptr;
  bool ownsName = false;
  CLayer* layer = nullptr;
  CLayerElement* next = nullptr;
  CLayerElement* prev = nullptr;
};

struct LayerBackgroundData {
  bool visible = false;
  bool foreground = false;
  int32_t sprite = 0;
  bool htiled = false, vtiled = false;
  float xscale = 1, yscale = 1;
  bool stretch = false;
  uint32_t blend = 0;
  float alpha = 0;
  float imageIndex = 0;
  float imageSpeed = 0;
  int32_t speedType = 0;
};

struct CLayerBackgroundElement : CLayerElement {
  CLayerBackgroundElement() { kind = kElementBackground; }
  LayerBackgroundData* data = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
  CLayerInstanceElement() { kind = kElementInstance; }
  int32_t instanceId = -1;
  CInstance* instance = nullptr;
};

// A legacy tile converted for drawing: the first eleven values of the
// record as floats, the blend colour as a float, alpha and visible.
struct OldTile {
  float values[11] = {};
  float blend = 0;
  float alpha = 0;
  bool visible = true;
};

struct OldTileBlock {
  OldTile tiles[32];
  int32_t used = 0;
  OldTileBlock* next = nullptr;
  OldTileBlock* prev = nullptr;
};

// The template tiles of an old tilemap: each record is twelve 32-bit values.
struct OldTileRecord {
  int32_t values[12] = {};
};

struct CLayerOldTilemapElement : CLayerElement {
  CLayerOldTilemapElement() { kind = kElementOldTilemap; }
  OldTileRecord* templateTiles = nullptr;  // owned, tileCount records
  int32_t tileCount = 0;
  OldTileBlock* firstBlock = nullptr;
  OldTileBlock* lastBlock = nullptr;
  int32_t blockCount = 0;
  int32_t listMode = 1;
};

struct CLayerSpriteElement : CLayerElement {
  CLayerSpriteElement() { kind = kElementSprite; }
  int32_t sprite = -1;
  float headPosition = 0;
  float headDirection = 1.0f;
  float imageIndex = 0;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  float x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElement {
  CLayerTilemapElement() { kind = kElementTilemap; }
  int32_t tileset = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float frame = 0;
  // width x height cell words, row after row; inside the game data (never
  // freed) for tilemaps read from it.
  uint32_t* cells = nullptr;
  uint32_t mask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElement {
  CLayerParticleElement() { kind = kElementParticleSystem; }
  int32_t systemIndex = -1;
  int32_t asset = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
  float x = 0, y = 0;
};

struct CLayerTileElement : CLayerElement {
  CLayerTileElement() { kind = kElementTile; }
  bool visible = false;
  int32_t sprite = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float spare = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  int32_t regionLeft = 0, regionTop = 0;
};

// Change flags of a sequence element.
constexpr uint32_t kSequenceChangedAngle = 0x100;
constexpr uint32_t kSequenceChangedPosition = 0x4000;
constexpr uint32_t kSequenceChangedScale = 0x8000;
constexpr uint32_t kSequenceChangedHead = 0x4000000;

struct CLayerSequenceElement : CLayerElement {
  CLayerSequenceElement() { kind = kElementSequence; }
  int32_t sequence = -1;
  int32_t instanceId = -1;
  float speedScale = 1.0f;
  int32_t speedType = 0;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1.0f;
  float x = 0, y = 0;
  float startHead = 0;
  uint32_t changeFlags = 0;
};

// Counts every link and unlink of any layer or element list, so that a walk
// that runs script code between two steps (the draw walk) can tell whether
// the lists it holds pointers into may have changed.
inline uint64_t g_LayerListEdits = 0;

// A doubly linked list threaded through its items' own prev and next
// pointers; the items are owned elsewhere (the pools).
template <typename T>
struct IntrusiveList {
  T* first = nullptr;
  T* last = nullptr;
  int32_t count = 0;

  void PushFront(T* e) {
    ++g_LayerListEdits;
    e->prev = nullptr;
    e->next = first;
    (first ? first->prev : last) = e;
    first = e;
    ++count;
  }
  void PushBack(T* e) {
    ++g_LayerListEdits;
    e->next = nullptr;
    e->prev = last;
    (last ? last->next : first) = e;
    last = e;
    ++count;
  }
  // After at, or first when at is null.
  void InsertAfter(T* at, T* e) {
    if (!at) return PushFront(e);
    ++g_LayerListEdits;
    e->prev = at;
    e->next = at->next;
    (at->next ? at->next->prev : last) = e;
    at->next = e;
    ++count;
  }
  // Before at, or last when at is null.
  void InsertBefore(T* at, T* e) {
    if (!at) return PushBack(e);
    InsertAfter(at->prev, e);
  }
  void Unlink(T* e) {
    ++g_LayerListEdits;
    (e->prev ? e->prev->next : first) = e->next;
    (e->next ? e->next->prev : last) = e->prev;
    e->next = e->prev = nullptr;
    --count;
  }
};

struct ElementList : IntrusiveList<CLayerElement> {};

// Parameter value types of an effect.
constexpr int32_t kEffectValueFloat = 1, kEffectValueWord = 2, kEffectValueByte = 3, kEffectValueText = 4;

struct LayerEffectParam {
  char* name = nullptr;
  int32_t type = 0;
  int32_t count = 0;
  void* values = nullptr;  // float, 32-bit, byte or char* values
};

struct LayerEffectInfo {
  char* name = nullptr;
  int32_t paramCount = 0;
  LayerEffectParam* params = nullptr;
  bool singleLayer = true;

  LayerEffectInfo() = default;
  ~LayerEffectInfo();
  LayerEffectInfo(const LayerEffectInfo&) = delete;
  LayerEffectInfo& operator=(const LayerEffectInfo&) = delete;
  // Deep copy of source into this (empty) record.
  void Copy(const LayerEffectInfo& source);
};

struct Layer_GCProxy;

struct CLayer {
  int32_t id = -1;
  int32_t depth = 0;
  float x = 0, y = 0;
  float hspeed = 0, vspeed = 0;
  bool visible = true;
  bool destroying = false;
  bool automatic = false;
  // Inside the game data, or an owned memory-manager copy; may be null.
  const char* name = nullptr;
  RValue beginScript;
  RValue endScript;
  bool effectEnabled = true;
  bool effectRequested = true;
  RValue effect;
  LayerEffectInfo* effectInfo = nullptr;
  int32_t shader = -1;
  // The particle system of the effects made on this layer; -1 for none.
  int32_t effectParticleSystem = -1;
  ElementList elements;
  CLayer* next = nullptr;
  CLayer* prev = nullptr;
  Layer_GCProxy* proxy = nullptr;

  CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // Both check the value as a script reference under "layer_script_begin"
  // and "layer_script_end" (the error unwinds before the value changes).
  void SetBeginScript(const RValue* value);
  void SetEndScript(const RValue* value);
  // Stores an effect value (no check).
  void SetEffect(const RValue* value);
  bool HasBeginScript() const;
  // The saved-game record: the layer's values, then its background,
  // tilemap, sprite and tile elements (methods are saved as -1).
  void Serialise(IBuffer* buffer) const;
  bool HasEndScript() const;
};

// Keeps a layer's object values (scripts, effect) alive for the collector;
// made the first time one of them receives an object value.
struct Layer_GCProxy : KKObjectBase {
  explicit Layer_GCProxy(CLayer* layer);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  // Forgets the layer and leaves the keep-alive container.
  void Detach();

  CLayer* layer;
};

struct LayerList : IntrusiveList<CLayer> {
  // Before the first layer of greater depth.
  void InsertSorted(CLayer* l);
};

// The id maps: (k x 0x1E3779B1 + 1) AND 0x7FFFFFFF; keys are compared.
struct LayerIdKeyTraits {
  static uint32_t Hash(int32_t key) { return static_cast<uint32_t>(key) * 0x1E3779B1u + 1u; }
  static bool Equal(int32_t a, int32_t b) { return a == b; }
};
template <typename T>
struct IdHashMap : RobinHoodMap<int32_t, T*, LayerIdKeyTraits> {
  static constexpr int32_t kInitialCapacity = 128;
  IdHashMap() : RobinHoodMap<int32_t, T*, LayerIdKeyTraits>(kInitialCapacity) {}
  T* Get(int32_t key) {
    T** v = this->FindValue(key);
    return v ? *v : nullptr;
  }
};

// Game-wide layer state, never reset.
struct LayerGlobals {
  int32_t layerIdCounter = 0;
  int32_t dataLayerCeiling = 0;
  int32_t elementIdCounter = 0;
  bool forceDrawDepth = false;
  float forcedDepth = 0;
  int32_t targetRoom = -1;
  CInstance* scriptInstance = nullptr;
  bool poolsMade = false;
};
LayerGlobals& Layer_Globals();

// Pools: initial counts 32 layers, 32 backgrounds, 256 instance elements,
// 32 old tilemaps, 64 sprites, 32 tilemaps, 32 particle systems, 1024
// tiles, 32 sequences, 32 tile blocks; an empty pool grows by its growth
// count, which then doubles. Released records are taken first.
void Layer_InitPools();
CLayer* Layer_AllocLayer();
CLayerBackgroundElement* Layer_AllocBackgroundElement();
CLayerInstanceElement* Layer_AllocInstanceElement();
CLayerOldTilemapElement* Layer_AllocOldTilemapElement();
CLayerSpriteElement* Layer_AllocSpriteElement();
CLayerTilemapElement* Layer_AllocTilemapElement();
CLayerParticleElement* Layer_AllocParticleSystemElement();
CLayerTileElement* Layer_AllocTileElement();
CLayerSequenceElement* Layer_AllocSequenceElement();
OldTileBlock* Layer_AllocTileBlock();
void Layer_FreeTileBlock(OldTileBlock* block);
// Frees the layer's owned data, resets it and returns it to its pool.
void Layer_FreeLayer(CLayer* layer);
// Resets the element to its kind's defaults and returns it to its pool
// (the kind's own data must have been freed).
void Layer_ReleaseElement(CLayerElement* element);
// A new element of that kind (1..8); null for another kind.
CLayerElement* Layer_AllocElement(uint32_t kind);

// What the pools hold: free records and the current growth count.
struct LayerPoolState {
  int32_t freeCount;
  int32_t growth;
};
LayerPoolState Layer_LayerPoolState();
LayerPoolState Layer_ElementPoolState(uint32_t kind);

// Ids: a run-time layer takes 1 + max(counter, data ceiling); elements
// count from 0.
int32_t Layer_NextLayerId();
int32_t Layer_NextElementId();
void Layer_SetMaxDataLayerID(int32_t value);

// The room the layer builtins act on: the current room, the running copy
// of a persistent room, or the template.
CRoom* Layer_GetTargetRoom();

// Makes the layer-script instance when there is none.
void Layer_EnsureScriptInstance();
void Layer_DestroyScriptInstance();

// 0 for a missing sprite; 1 for a skeleton sprite without skeleton data,
// else its default animation's length; otherwise the sprite's frame count.
int32_t Sprite_GetFrameCount(int32_t sprite);
