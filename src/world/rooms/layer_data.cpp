// A room's layers from the game data, the running room's copy of its
// template's layers, the run-time part of elements made at a room's start
// and released at its end, and emptying a room of its layers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/conversions.h"
#include "effects/effects_manager.h"
#include "io/buffers/image_reader.h"
#include "particles/particle_assets.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/room_table.h"
#include "world/sequence_link.h"

namespace {

constexpr int32_t kLayerBackground = 1, kLayerInstances = 2, kLayerAssets = 3, kLayerTilemap = 4,
                  kLayerEffect = 6;
constexpr size_t kLayerHead = 48, kPropertySize = 12;
constexpr size_t kTileRecord = 48, kSpriteRecord = 44, kSequenceRecord = 44, kParticleRecord = 32;

bool Damaged(std::string* error, const char* why) {
  if (error->empty()) *error = why;
  return false;
}

void SplitColour(uint32_t colour, uint32_t* blend, float* alpha) {
  *blend = colour & 0xFFFFFF;
  *alpha = static_cast<float>(colour >> 24) / 255.0f;
}

// A checked list of record offsets: count, then count offsets, each record
// `size` bytes inside the image.
bool RecordList(ImageReader& r, size_t at, size_t size, std::vector<size_t>* out, std::string* error) {
  out->clear();
  if (at == 0) return true;
  if (!r.Has(at, 4)) return Damaged(error, "an asset list lies outside the file");
  uint32_t count = r.U32(at);
  if (count > (r.image.size() - at - 4) / 4) return Damaged(error, "an asset list runs past the file");
  for (uint32_t k = 0; k < count; ++k) {
    size_t record = r.Offset(at + 4 + 4 * size_t{k});
    if (record == 0 || !r.Has(record, size)) return Damaged(error, "an asset record lies outside the file");
    out->push_back(record);
  }
  return true;
}

template <typename T>
void AppendValue(LayerEffectParam* p, T value) {
  void* grown = KK_CALLOC(sizeof(T) * static_cast<size_t>(p->count + 1));
  if (p->values) std::memcpy(grown, p->values, sizeof(T) * static_cast<size_t>(p->count));
  MemoryManager_Free(p->values);
  p->values = grown;
  static_cast<T*>(p->values)[p->count++] = value;
}

// The effect properties: a new parameter starts at every change of name
// offset; values of .png and .jpg files are dropped.
LayerEffectInfo* ReadEffect(ImageReader& r, const char* typeName, size_t props, int32_t n) {
  auto* info = new LayerEffectInfo();
  info->name = MemoryManager_StrDup(typeName);
  std::vector<LayerEffectParam> params;
  uint32_t lastName = 0;
  bool any = false;
  for (int32_t k = 0; k < n; ++k) {
    size_t at = props + kPropertySize * static_cast<size_t>(k);
    int32_t type = r.I32(at);
    uint32_t nameAt = r.U32(at + 4);
    const char* value = r.Text(r.Offset(at + 8));
    if (!value || std::strstr(value, ".png") || std::strstr(value, ".jpg")) continue;
    if (!any || nameAt != lastName) {
      LayerEffectParam p;
      const char* name = r.Text(nameAt);
      p.name = MemoryManager_StrDup(name ? name : "");
      p.type = type == 2 ? kEffectValueText : kEffectValueFloat;
      params.push_back(p);
    }
    any = true;
    lastName = nameAt;
    LayerEffectParam* p = &params.back();
    if (type == 0) {
      bool failed = false;
      AppendValue(p, static_cast<float>(String_ToRealChecked(value, false, &failed)));
    } else if (type == 1) {
      if (value[0] != '#') continue;
      char digits[14] = {};
      std::strncpy(digits, value + 1, 13);
      uint64_t v = std::strtoull(digits, nullptr, 16);
      for (int shift = 0; shift < 32; shift += 8)
        AppendValue(p, static_cast<float>((v >> shift) & 0xFF) / 255.0f);
    } else if (type == 2) {
      AppendValue(p, MemoryManager_StrDup(value));
    }
  }
  info->paramCount = static_cast<int32_t>(params.size());
  info->params = params.empty() ? nullptr : new LayerEffectParam[params.size()];
  for (size_t k = 0; k < params.size(); ++k) info->params[k] = params[k];
  return info;
}

void ReadTile(ImageReader& r, size_t at, CLayerTileElement* t) {
  t->visible = true;
  t->x = static_cast<float>(r.I32(at));
  t->y = static_cast<float>(r.I32(at + 4));
  t->sprite = r.I32(at + 8);
  t->regionLeft = r.I32(at + 12);
  t->regionTop = r.I32(at + 16);
  t->width = r.I32(at + 20);
  t->height = r.I32(at + 24);
  t->xscale = r.F32(at + 36);
  t->yscale = r.F32(at + 40);
  SplitColour(r.U32(at + 44), &t->blend, &t->alpha);
}

// The part sprite and sequence records share: name, position, scales,
// colour and angle around their own asset and speed fields.
template <typename Element>
void ReadPlacement(ImageReader& r, size_t at, Element* e) {
  e->name = r.Text(r.Offset(at));
  e->x = static_cast<float>(r.I32(at + 8));
  e->y = static_cast<float>(r.I32(at + 12));
  e->xscale = r.F32(at + 16);
  e->yscale = r.F32(at + 20);
  SplitColour(r.U32(at + 24), &e->blend, &e->alpha);
  e->angle = r.F32(at + 40);
}

void ReadSprite(ImageReader& r, size_t at, CLayerSpriteElement* s) {
  ReadPlacement(r, at, s);
  s->sprite = r.I32(at + 4);
  s->imageSpeed = r.F32(at + 28);
  s->speedType = r.I32(at + 32);
  s->imageIndex = s->headPosition = r.F32(at + 36);
}

void ReadSequence(ImageReader& r, size_t at, CLayerSequenceElement* s) {
  ReadPlacement(r, at, s);
  s->sequence = r.I32(at + 4);
  s->speedScale = r.F32(at + 28);
  s->speedType = r.I32(at + 32);
  s->startHead = r.F32(at + 36);
}

void ReadParticle(ImageReader& r, size_t at, CLayerParticleElement* p) {
  p->name = r.Text(r.Offset(at));
  p->asset = r.I32(at + 4);
  p->systemIndex = -1;
  p->x = static_cast<float>(r.I32(at + 8));
  p->y = static_cast<float>(r.I32(at + 12));
  p->xscale = r.F32(at + 16);
  p->yscale = r.F32(at + 20);
  SplitColour(r.U32(at + 24), &p->blend, &p->alpha);
  p->angle = r.F32(at + 28);
}

// Copies a template value into a layer value slot with the proxy rule.
void CopyScript(CLayer* to, const RValue& from, bool begin) {
  if (begin)
    to->SetBeginScript(&from);
  else
    to->SetEndScript(&from);
}

CLayerElement* CopyElement(CLayerElement* from) {
  switch (from->kind) {
    case kElementBackground: {
      auto* f = static_cast<CLayerBackgroundElement*>(from);
      if (!f->data) return nullptr;
      auto* t = Layer_AllocBackgroundElement();
      t->data = new LayerBackgroundData(*f->data);
      return t;
    }
    case kElementInstance: {
      auto* t = Layer_AllocInstanceElement();
      t->instanceId = static_cast<CLayerInstanceElement*>(from)->instanceId;
      return t;
    }
    case kElementOldTilemap: {
      auto* f = static_cast<CLayerOldTilemapElement*>(from);
      if (!f->templateTiles && !f->firstBlock) return nullptr;
      auto* t = Layer_AllocOldTilemapElement();
      t->tileCount = f->tileCount;
      if (f->templateTiles) {
        t->templateTiles = new OldTileRecord[f->tileCount > 0 ? f->tileCount : 1];
        std::memcpy(static_cast<void*>(t->templateTiles), f->templateTiles,
                    sizeof(OldTileRecord) * static_cast<size_t>(f->tileCount));
      }
      for (OldTileBlock* b = f->firstBlock; b; b = b->next) {
        OldTileBlock* c = Layer_AllocTileBlock();
        std::memcpy(static_cast<void*>(c->tiles), b->tiles, sizeof b->tiles);
        c->used = b->used;
        c->prev = t->lastBlock;
        (t->lastBlock ? t->lastBlock->next : t->firstBlock) = c;
        t->lastBlock = c;
        ++t->blockCount;
      }
      t->prepared = t->firstBlock != nullptr;
      return t;
    }
    case kElementSprite: {
      auto* f = static_cast<CLayerSpriteElement*>(from);
      auto* t = Layer_AllocSpriteElement();
      t->sprite = f->sprite;
      t->imageIndex = f->imageIndex;
      t->imageSpeed = f->imageSpeed;
      t->speedType = f->speedType;
      t->xscale = f->xscale;
      t->yscale = f->yscale;
      t->angle = f->angle;
      t->blend = f->blend;
      t->alpha = f->alpha;
      t->x = f->x;
      t->y = f->y;
      t->headPosition = f->imageIndex;
      return t;
    }
    case kElementTilemap: {
      auto* f = static_cast<CLayerTilemapElement*>(from);
      auto* t = Layer_AllocTilemapElement();
      t->tileset = f->tileset;
      t->x = f->x;
      t->y = f->y;
      t->width = f->width;
      t->height = f->height;
      t->frame = f->frame;
      size_t cells = f->width > 0 && f->height > 0 ? static_cast<size_t>(f->width) * f->height : 0;
      if (cells > 0 && f->cells) {
        t->cells = new uint32_t[cells];
        std::memcpy(t->cells, f->cells, cells * 4);
      }
      return t;
    }
    case kElementParticleSystem: {
      auto* t = Layer_AllocParticleSystemElement();
      auto* f = static_cast<CLayerParticleElement*>(from);
      uint32_t kind = t->kind;
      *t = *f;
      t->kind = kind;
      return t;
    }
    case kElementTile: {
      auto* t = Layer_AllocTileElement();
      *t = *static_cast<CLayerTileElement*>(from);
      return t;
    }
    case kElementSequence: {
      auto* t = Layer_AllocSequenceElement();
      *t = *static_cast<CLayerSequenceElement*>(from);
      t->changeFlags = 0;
      return t;
    }
    default:
      return nullptr;
  }
}

}  // namespace

bool CRoom::LoadLayersFromData(std::span<uint8_t> image, size_t at, std::string* error) {
  if (!Layer_Globals().poolsMade) Layer_InitPools();
  if (at == 0) return true;
  ImageReader r{image};
  if (!r.Has(at, 4)) return Damaged(error, "a layer list lies outside the file");
  uint32_t count = r.U32(at);
  if (count > (image.size() - at - 4) / 4) return Damaged(error, "a layer list runs past the file");
  for (uint32_t k = 0; k < count; ++k) {
    size_t rec = r.Offset(at + 4 + 4 * size_t{k});
    if (rec == 0 || !r.Has(rec, kLayerHead)) return Damaged(error, "a layer record lies outside the file");
    int32_t n = r.I32(rec + 44);
    if (n < 0 || static_cast<size_t>(n) > (image.size() - rec - kLayerHead) / kPropertySize)
      return Damaged(error, "a layer's effect properties run past the file");
    size_t part = rec + kLayerHead + kPropertySize * static_cast<size_t>(n);
    int32_t type = r.I32(rec + 8);
    const char* layerName = r.Text(r.Offset(rec));
    const char* effectName = r.Text(r.Offset(rec + 40));
    for (int32_t k = 0; k < n; ++k) {
      size_t prop = rec + kLayerHead + kPropertySize * static_cast<size_t>(k);
      r.Text(r.Offset(prop + 4));
      r.Text(r.Offset(prop + 8));
    }
    if (r.failed) return Damaged(error, "a layer text lies outside the file");
    // Check the type's part before anything is made.
    std::vector<size_t> tiles, sprites, sequences, particles;
    int32_t cellsWide = 0, cellsHigh = 0;
    switch (type) {
      case kLayerBackground:
        if (!r.Has(part, 40)) return Damaged(error, "a background layer runs past the file");
        break;
      case kLayerInstances: {
        if (!r.Has(part, 4)) return Damaged(error, "an instance layer runs past the file");
        uint32_t ids = r.U32(part);
        if (ids > (image.size() - part - 4) / 4)
          return Damaged(error, "an instance layer runs past the file");
        break;
      }
      case kLayerAssets:
        if (!r.Has(part, 16)) return Damaged(error, "an asset layer runs past the file");
        if (!RecordList(r, r.Offset(part), kTileRecord, &tiles, error) ||
            !RecordList(r, r.Offset(part + 4), kSpriteRecord, &sprites, error) ||
            !RecordList(r, r.Offset(part + 8), kSequenceRecord, &sequences, error) ||
            !RecordList(r, r.Offset(part + 12), kParticleRecord, &particles, error))
          return false;
        for (const auto* list : {&sprites, &sequences, &particles})
          for (size_t s : *list)
            if (r.Offset(s) != 0 && !r.Text(r.Offset(s)))
              return Damaged(error, "an asset name lies outside the file");
        break;
      case kLayerTilemap:
        if (!r.Has(part, 12)) return Damaged(error, "a tilemap layer runs past the file");
        cellsWide = r.I32(part + 4);
        cellsHigh = r.I32(part + 8);
        if (r.I32(part) >= 0) {
          uint64_t cells = static_cast<uint64_t>(cellsWide < 0 ? 0 : cellsWide) *
                           static_cast<uint64_t>(cellsHigh < 0 ? 0 : cellsHigh);
          if (cellsWide < 0 || cellsHigh < 0 || cells > (image.size() - part - 12) / 4)
            return Damaged(error, "a tilemap's cells run past the file");
        }
        break;
      default:
        break;
    }

    CLayer* layer = Layer_AllocLayer();
    layer->name = layerName;
    layer->id = r.I32(rec + 4);
    layer->depth = r.I32(rec + 12);
    layer->x = r.F32(rec + 16);
    layer->y = r.F32(rec + 20);
    layer->hspeed = r.F32(rec + 24);
    layer->vspeed = r.F32(rec + 28);
    layer->visible = r.I32(rec + 32) != 0;
    layer->effectEnabled = layer->effectRequested = r.I32(rec + 36) != 0;
    if (effectName) layer->effectInfo = ReadEffect(r, effectName, rec + kLayerHead, n);
    auto add = [&](CLayerElement* e) {
      e->id = Layer_NextElementId();
      InsertElement(layer, e, false);
    };
    switch (type) {
      case kLayerBackground: {
        auto* b = Layer_AllocBackgroundElement();
        b->name = layerName;
        auto* d = new LayerBackgroundData();
        d->visible = r.I32(part) != 0;
        d->foreground = r.I32(part + 4) != 0;
        d->sprite = r.I32(part + 8);
        d->htiled = r.I32(part + 12) != 0;
        d->vtiled = r.I32(part + 16) != 0;
        d->stretch = r.I32(part + 20) != 0;
        SplitColour(r.U32(part + 24), &d->blend, &d->alpha);
        d->imageIndex = r.F32(part + 28);
        d->imageSpeed = r.F32(part + 32);
        d->speedType = r.I32(part + 36);
        b->data = d;
        add(b);
        break;
      }
      case kLayerInstances: {
        uint32_t ids = r.U32(part);
        for (uint32_t i = 0; i < ids; ++i) {
          auto* e = Layer_AllocInstanceElement();
          e->instanceId = r.I32(part + 4 + 4 * size_t{i});
          add(e);
        }
        break;
      }
      case kLayerAssets:
        for (size_t t : tiles) {
          auto* e = Layer_AllocTileElement();
          ReadTile(r, t, e);
          add(e);
        }
        for (size_t s : sprites) {
          auto* e = Layer_AllocSpriteElement();
          ReadSprite(r, s, e);
          add(e);
        }
        for (size_t s : sequences) {
          auto* e = Layer_AllocSequenceElement();
          ReadSequence(r, s, e);
          add(e);
        }
        for (size_t p : particles) {
          auto* e = Layer_AllocParticleSystemElement();
          ReadParticle(r, p, e);
          add(e);
        }
        break;
      case kLayerTilemap:
        if (r.I32(part) >= 0) {
          auto* t = Layer_AllocTilemapElement();
          t->name = layerName;
          t->tileset = r.I32(part);
          t->width = cellsWide;
          t->height = cellsHigh;
          t->cells = reinterpret_cast<uint32_t*>(image.data() + part + 12);
          add(t);
        }
        break;
      case kLayerEffect:
        if (layer->effectInfo) layer->effectInfo->singleLayer = false;
        break;
      default:
        break;
    }
    layers.InsertSorted(layer);
    layerMap.Insert(layer->id, layer);
    if (layer->id > Layer_Globals().dataLayerCeiling) Layer_Globals().dataLayerCeiling = layer->id;
  }
  return true;
}

void CRoom::BuildLayers(CRoom* source) {
  if (!source) return;
  ClearLayers();
  effectLayers.clear();
  for (CLayer* from = source->layers.first; from; from = from->next) {
    CLayer* l = Layer_AllocLayer();
    l->id = from->id;
    l->depth = from->depth;
    l->x = from->x;
    l->y = from->y;
    l->hspeed = from->hspeed;
    l->vspeed = from->vspeed;
    l->visible = from->visible;
    // Appended first, so a failing script check leaves nothing unlinked.
    layers.PushBack(l);
    layerMap.Insert(l->id, l);
    l->name = from->name && !IsInGameData(from->name) ? MemoryManager_StrDup(from->name) : from->name;
    CopyScript(l, from->beginScript, true);
    CopyScript(l, from->endScript, false);
    l->effectEnabled = from->effectEnabled;
    l->effectRequested = from->effectRequested;
    l->SetEffect(&from->effect);
    l->shader = from->shader;
    if (EffectsManager::IsEffectValue(&l->effect)) AddEffectLayer(l->id);
    if (from->effectInfo) {
      l->effectInfo = new LayerEffectInfo();
      l->effectInfo->Copy(*from->effectInfo);
    }
    if (l->HasBeginScript() || l->HasEndScript()) Layer_EnsureScriptInstance();
    for (CLayerElement* e = from->elements.first; e; e = e->next) {
      CLayerElement* c = CopyElement(e);
      if (!c) continue;
      c->id = e->id;
      c->name = e->name;
      InsertElement(l, c, false);
    }
  }
}

void CRoom::PrepareLayers() {
  if (!Room_UsesLayers()) return;
  for (CLayer* l = layers.first; l; l = l->next)
    for (CLayerElement* e = l->elements.first; e;) {
      CLayerElement* next = e->next;
      PrepareLayerElement(l, e);
      e = next;
    }
  std::vector<CInstance*> loose;
  Instance_IdTable().ForEach([&](int32_t, CInstance* i) {
    if (!i->Has(INSTANCE_ON_LAYER)) loose.push_back(i);
  });
  for (CInstance* i : loose) AddInstanceToDepthLayer(i);
  for (CLayer* l = layers.first; l; l = l->next) {
    CLayerElement* stop = l->elements.last;
    for (CLayerElement* e = stop; e;) {
      CLayerElement* prev = e->prev;
      if (e->kind == kElementInstance) {
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (i && i->Has(INSTANCE_DEACTIVATED) && e != l->elements.last) {
          l->elements.Unlink(e);
          l->elements.PushBack(e);
        }
      }
      e = prev;
    }
  }
}

void CRoom::BuildOldTilemap(CLayerOldTilemapElement* t) {
  int32_t blocks = (t->tileCount + 31) / 32;
  for (int32_t b = 0; b < blocks; ++b) {
    OldTileBlock* block = Layer_AllocTileBlock();
    block->prev = t->lastBlock;
    (t->lastBlock ? t->lastBlock->next : t->firstBlock) = block;
    t->lastBlock = block;
    ++t->blockCount;
  }
  OldTileBlock* block = t->firstBlock;
  for (int32_t k = 0; k < t->tileCount && block; ++k) {
    const OldTileRecord& rec = t->templateTiles[k];
    OldTile& tile = block->tiles[block->used++];
    for (int v = 0; v < 11; ++v) tile.values[v] = static_cast<float>(rec.values[v]);
    uint32_t colour = static_cast<uint32_t>(rec.values[11]);
    tile.blend = static_cast<float>(colour & 0xFFFFFF);
    tile.alpha = static_cast<float>(colour >> 24) / 255.0f;
    tile.visible = true;
    if (block->used == 32) block = block->next;
  }
  t->prepared = true;
}

void CRoom::PrepareLayerElement(CLayer* layer, CLayerElement* element) {
  if (!layer || !element || element->prepared) return;
  switch (element->kind) {
    case kElementBackground:
    case kElementSprite:
    case kElementTilemap:
    case kElementTile:
      element->prepared = true;
      return;
    case kElementInstance: {
      auto* e = static_cast<CLayerInstanceElement*>(element);
      CInstance* i = e->instanceId >= 0 ? Instance_Find(e->instanceId) : nullptr;
      if (!i) return;
      CLayerInstanceElement* other = instanceMap.Get(e->instanceId);
      if (i->Has(INSTANCE_ON_LAYER) && other && other != e && other->layer) {
        other->layer->elements.Unlink(other);
        elementMap.Remove(other->id);
        if (elementCache == other) elementCache = nullptr;
        Layer_ReleaseElement(other);
      }
      instanceMap.Insert(e->instanceId, e);
      e->instance = i;
      i->SetFlag(INSTANCE_ON_LAYER, true);
      i->layer = layer->id;
      e->prepared = true;
      return;
    }
    case kElementOldTilemap:
      BuildOldTilemap(static_cast<CLayerOldTilemapElement*>(element));
      return;
    case kElementParticleSystem: {
      auto* p = static_cast<CLayerParticleElement*>(element);
      // A room's own particle elements end with the room.
      if (p->asset != -1 && p->systemIndex == -1)
        p->systemIndex =
            ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(p->asset), layer->id, false, p);
      p->prepared = true;
      return;
    }
    case kElementSequence: {
      auto* s = static_cast<CLayerSequenceElement*>(element);
      auto make = Sequence_Link().createElementInstance;
      int32_t instance = make ? make(this, s) : -1;
      if (instance < 0) {
        DebugConsole->Output("Couldn't create new sequence instance for layer element\n");
        return;
      }
      AddSequenceElement(s->id);
      s->instanceId = instance;
      s->prepared = true;
      return;
    }
    default:
      return;
  }
}

void CRoom::ReleaseLayerElement(CLayerElement* element) {
  if (!element || !element->prepared) return;
  switch (element->kind) {
    case kElementInstance: {
      auto* e = static_cast<CLayerInstanceElement*>(element);
      CInstance* i = Instance_Find(e->instanceId);
      if (i) {
        i->SetFlag(INSTANCE_ON_LAYER, false);
        i->layer = -1;
      }
      e->instance = nullptr;
      break;
    }
    case kElementOldTilemap: {
      auto* t = static_cast<CLayerOldTilemapElement*>(element);
      for (OldTileBlock* b = t->firstBlock; b;) {
        OldTileBlock* next = b->next;
        Layer_FreeTileBlock(b);
        b = next;
      }
      t->firstBlock = t->lastBlock = nullptr;
      t->blockCount = 0;
      break;
    }
    case kElementSequence: {
      auto* s = static_cast<CLayerSequenceElement*>(element);
      RemoveSequenceElement(s->id);
      if (auto destroy = Sequence_Link().destroyElementInstance) destroy(s->instanceId);
      break;
    }
    default:
      break;
  }
  element->prepared = false;
}

void CRoom::ReleaseLayers() {
  for (CLayer* l = layers.first; l; l = l->next)
    for (CLayerElement* e = l->elements.first; e; e = e->next) ReleaseLayerElement(e);
  Layer_DestroyScriptInstance();
}

void CRoom::ClearLayers() {
  while (CLayer* l = layers.first) {
    while (l->elements.first) RemoveElement(l, l->elements.first, false);
    layers.Unlink(l);
    Layer_FreeLayer(l);
  }
  layerMap.Clear();
  elementMap.Clear();
  instanceMap.Clear();
  elementCache = nullptr;
}
