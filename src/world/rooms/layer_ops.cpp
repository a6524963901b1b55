// Working with a room's layers: lookups, making and destroying layers,
// moving a layer to another depth (merging automatic layers), putting
// elements and instances on layers and taking them off.
#include <strings.h>

#include <cmath>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

bool HoldsActive(const CLayerElement* e) {
  if (e->kind != kElementInstance) return false;
  const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
  return i && !i->Has(INSTANCE_DEACTIVATED);
}

bool InDeactivatedList(const CLayerElement* e) {
  if (e->kind != kElementInstance) return false;
  const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
  return i && i->Has(INSTANCE_IN_DEACTIVATED_LIST);
}

int32_t TruncatedDepth(const CInstance* instance) {
  float d = instance->depth;
  if (!std::isfinite(d) || std::fabs(d) >= 2147483520.0f) return 0;
  return static_cast<int32_t>(d);
}

// Moves the run [from, to] of `source` (already unlinked as a whole) into
// `target` after `at` (null: at the front).
void SpliceRun(ElementList* target, CLayerElement* at, CLayerElement* from, CLayerElement* to, int32_t n) {
  CLayerElement* after = at ? at->next : target->first;
  from->prev = at;
  to->next = after;
  (at ? at->next : target->first) = from;
  (after ? after->prev : target->last) = to;
  target->count += n;
}

}  // namespace

bool Room_UsesLayers() {
  return Runner_Globals().majorVersion >= 2;
}

CLayer* CRoom::FindLayerByID(int32_t id) {
  return layerMap.Get(id);
}

CLayer* CRoom::FindLayerByName(const char* text) {
  if (!text) return nullptr;
  for (CLayer* l = layers.first; l; l = l->next)
    if (l->name && strcasecmp(l->name, text) == 0) return l;
  return nullptr;
}

CLayer* CRoom::FindLayerAtDepth(int32_t depth, bool automaticOnly) {
  for (CLayer* l = layers.first; l && l->depth <= depth; l = l->next)
    if (l->depth == depth && (!automaticOnly || l->automatic)) return l;
  return nullptr;
}

CLayerElement* CRoom::FindLayerElement(int32_t id, CLayer** outLayer) {
  CLayerElement* e = elementCache && elementCache->id == id ? elementCache : elementMap.Get(id);
  if (e) elementCache = e;
  if (outLayer) *outLayer = e ? e->layer : nullptr;
  return e;
}

int32_t CRoom::GetInstanceLayerID(int32_t instanceId) {
  CLayerInstanceElement* e = instanceMap.Get(instanceId);
  return e && e->layer ? e->layer->id : -1;
}

CLayer* CRoom::CreateLayer(int32_t depth, const char* layerName) {
  CLayer* l = Layer_AllocLayer();
  l->id = Layer_NextLayerId();
  l->depth = depth;
  l->automatic = false;
  if (layerName) l->name = MemoryManager_StrDup(layerName);
  layers.InsertSorted(l);
  layerMap.Insert(l->id, l);
  return l;
}

CLayer* CRoom::CreateDepthLayer(int32_t depth) {
  CLayer* l = CreateLayer(depth, nullptr);
  l->automatic = true;
  return l;
}

void CRoom::DestroyLayer(int32_t id) {
  CLayer* l = FindLayerByID(id);
  if (!l || l->destroying) return;
  l->destroying = true;
  while (l->elements.first) RemoveElement(l, l->elements.first, true);
  layers.Unlink(l);
  layerMap.Remove(l->id);
  Layer_FreeLayer(l);
}

void CRoom::SetLayerDepth(CLayer* layer, int32_t depth, bool mergeAllowed) {
  if (!layer || depth == layer->depth) return;
  bool merging = layer->automatic && mergeAllowed;
  int32_t old = layer->depth;
  layer->depth = depth;
  CLayer* target = nullptr;
  if (depth < old) {
    CLayer* walk = layer->prev;
    for (; walk; walk = walk->prev) {
      if (merging && walk->automatic && walk->depth == depth) {
        target = walk;
        break;
      }
      if (walk->depth < depth) break;
    }
    if (!target) {
      if (walk == layer->prev && walk) return;
      layers.Unlink(layer);
      layers.InsertAfter(walk, layer);
      return;
    }
  } else {
    CLayer* walk = layer->next;
    for (; walk; walk = walk->next) {
      if (merging && walk->automatic && walk->depth == depth) {
        target = walk;
        break;
      }
      if (walk->depth > depth) break;
    }
    if (!target) {
      if (walk == layer->next && walk) return;
      layers.Unlink(layer);
      layers.InsertBefore(walk, layer);
      return;
    }
  }
  // Merge: the three runs of the moved layer keep the element order in
  // the target.
  ElementList& from = layer->elements;
  for (CLayerElement* e = from.first; e; e = e->next) {
    e->layer = target;
    if (e->kind == kElementInstance) {
      CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
      if (i) i->layer = target->id;
    }
  }
  if (from.count > 0) {
    CLayerElement* frontEnd = nullptr;  // last element of the front run
    for (CLayerElement* e = from.first; e; e = e->next)
      if (e->kind == kElementInstance && static_cast<CLayerInstanceElement*>(e)->instance &&
          !InDeactivatedList(e))
        frontEnd = e;
    CLayerElement* backStart = nullptr;
    for (CLayerElement* e = from.first; e; e = e->next)
      if (InDeactivatedList(e)) {
        backStart = e;
        break;
      }
    ElementList& to = target->elements;
    auto countRun = [](CLayerElement* a, CLayerElement* b) {
      int32_t n = 0;
      for (CLayerElement* e = a; e; e = e->next) {
        ++n;
        if (e == b) break;
      }
      return n;
    };
    CLayerElement* front = frontEnd ? from.first : nullptr;
    CLayerElement* middleStart = frontEnd ? frontEnd->next : from.first;
    if (middleStart == backStart) middleStart = nullptr;
    CLayerElement* middleEnd = middleStart ? (backStart ? backStart->prev : from.last) : nullptr;
    if (front && frontEnd == from.last) {
      SpliceRun(&to, nullptr, front, frontEnd, countRun(front, frontEnd));
    } else {
      // Where the middle goes: after the target's last active instance
      // element before its first deactivated-list element.
      CLayerElement* targetBack = nullptr;
      CLayerElement* lastActive = nullptr;
      for (CLayerElement* e = to.first; e; e = e->next) {
        if (InDeactivatedList(e)) {
          targetBack = e;
          break;
        }
        if (e->kind == kElementInstance && static_cast<CLayerInstanceElement*>(e)->instance) lastActive = e;
      }
      if (front) SpliceRun(&to, nullptr, front, frontEnd, countRun(front, frontEnd));
      if (middleStart) {
        CLayerElement* at = lastActive ? lastActive : frontEnd;
        SpliceRun(&to, at, middleStart, middleEnd, countRun(middleStart, middleEnd));
      }
      if (backStart) {
        CLayerElement* at = targetBack ? targetBack->prev : to.last;
        SpliceRun(&to, at, backStart, from.last, countRun(backStart, from.last));
      }
    }
    from = ElementList();
  }
  layers.Unlink(layer);
  layerMap.Remove(layer->id);
  Layer_FreeLayer(layer);
}

void CRoom::InsertElement(CLayer* layer, CLayerElement* element, bool atEnd) {
  ElementList& list = layer->elements;
  if (atEnd) {
    list.PushBack(element);
  } else if (element->kind == kElementInstance) {
    list.PushFront(element);
  } else {
    CLayerElement* runEnd = nullptr;
    for (CLayerElement* e = list.first; e && HoldsActive(e); e = e->next) runEnd = e;
    list.InsertAfter(runEnd, element);
  }
  element->layer = layer;
  elementMap.Insert(element->id, element);
  if (element->kind == kElementInstance) {
    auto* ie = static_cast<CLayerInstanceElement*>(element);
    instanceMap.Insert(ie->instanceId, ie);
  }
}

int32_t CRoom::AddLayerElement(CLayer* layer, CLayerElement* element, bool prepare) {
  if (!layer || !element) return -1;
  element->id = Layer_NextElementId();
  InsertElement(layer, element, false);
  if (prepare) PrepareLayerElement(layer, element);
  return element->id;
}

int32_t CRoom::AddLayerElementAtDepth(int32_t depth, CLayerElement* element, bool prepare, bool automatic) {
  CLayer* layer = FindLayerAtDepth(depth, automatic);
  if (!layer) {
    if (!automatic) return -1;
    layer = CreateDepthLayer(depth);
  }
  return AddLayerElement(layer, element, prepare);
}

void CRoom::RemoveElement(CLayer* layer, CLayerElement* element, bool destroyInstance) {
  if (!layer || !element) return;
  elementMap.Remove(element->id);
  if (elementCache == element) elementCache = nullptr;
  ReleaseLayerElement(element);
  if (element->ownsName) MemoryManager_Free(const_cast<char*>(element->name));
  switch (element->kind) {
    case kElementBackground: {
      auto* b = static_cast<CLayerBackgroundElement*>(element);
      delete b->data;
      b->data = nullptr;
      break;
    }
    case kElementInstance: {
      auto* ie = static_cast<CLayerInstanceElement*>(element);
      if (instanceMap.Get(ie->instanceId) == ie) instanceMap.Remove(ie->instanceId);
      if (ie->instance) {
        ie->instance->SetFlag(INSTANCE_ON_LAYER, false);
        ie->instance->layer = -1;
      }
      if (destroyInstance && ie->instanceId != -14)
        Instance_Destroy(nullptr, nullptr, ie->instanceId, true, false);
      break;
    }
    case kElementOldTilemap: {
      auto* t = static_cast<CLayerOldTilemapElement*>(element);
      delete[] t->templateTiles;
      t->templateTiles = nullptr;
      for (OldTileBlock* b = t->firstBlock; b;) {
        OldTileBlock* next = b->next;
        Layer_FreeTileBlock(b);
        b = next;
      }
      t->firstBlock = t->lastBlock = nullptr;
      break;
    }
    case kElementTilemap: {
      auto* t = static_cast<CLayerTilemapElement*>(element);
      if (t->cells && !IsInGameData(t->cells)) delete[] t->cells;
      t->cells = nullptr;
      break;
    }
    default:
      break;
  }
  layer->elements.Unlink(element);
  Layer_ReleaseElement(element);
}

void CRoom::RemoveLayerElement(int32_t id, bool removeEmptyAutomatic, bool destroyInstance) {
  CLayer* layer = nullptr;
  CLayerElement* e = FindLayerElement(id, &layer);
  if (!e) return;
  RemoveElement(layer, e, destroyInstance);
  if (removeEmptyAutomatic && layer && layer->automatic && layer->elements.count == 0)
    DestroyLayer(layer->id);
}

void CRoom::AddInstanceToLayer(CLayer* layer, CInstance* instance) {
  if (!layer || !instance || instance->Has(INSTANCE_ON_LAYER)) return;
  CLayerInstanceElement* e = instanceMap.Get(instance->id);
  if (e && e->instance) {
    DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->id);
    return;
  }
  bool reused = e != nullptr;
  if (!e) {
    e = Layer_AllocInstanceElement();
    e->id = Layer_NextElementId();
    e->instanceId = instance->id;
  }
  e->instance = instance;
  e->prepared = true;
  instance->SetFlag(INSTANCE_ON_LAYER, true);
  instance->layer = layer->id;
  instance->depth = static_cast<float>(layer->depth);
  if (!reused) {
    InsertElement(layer, e, instance->Has(INSTANCE_IN_DEACTIVATED_LIST));
  } else if (instance->Has(INSTANCE_DEACTIVATED) && Room_UsesLayers()) {
    CLayer* named = FindLayerByID(instance->layer);
    if (named && e->layer) {
      e->layer->elements.Unlink(e);
      named->elements.PushBack(e);
      e->layer = named;
    }
  }
}

void CRoom::AddInstanceToDepthLayer(CInstance* instance) {
  if (!Room_UsesLayers() || !instance || instance->Has(INSTANCE_ON_LAYER)) return;
  CLayer* layer = instance->layer != -1 ? FindLayerByID(instance->layer) : nullptr;
  if (!layer) {
    int32_t d = TruncatedDepth(instance);
    layer = FindLayerAtDepth(d, true);
    if (!layer) layer = CreateDepthLayer(d);
  }
  AddInstanceToLayer(layer, instance);
}

void CRoom::RemoveInstanceFromLayer(CInstance* instance) {
  if (!instance || !instance->Has(INSTANCE_ON_LAYER)) return;
  CLayer* layer = FindLayerByID(instance->layer);
  if (layer) {
    RemoveInstanceElement(layer, instance);
  } else {
    instance->SetFlag(INSTANCE_ON_LAYER, false);
    instance->layer = -1;
  }
}

void CRoom::RemoveInstanceElement(CLayer* layer, CInstance* instance) {
  if (!layer || !instance || !instance->Has(INSTANCE_ON_LAYER)) return;
  CLayerInstanceElement* e = instanceMap.Get(instance->id);
  if (!e || !e->layer) return;
  if (e->layer != layer) {
    DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                         layer->id);
    return;
  }
  elementMap.Remove(e->id);
  instanceMap.Remove(e->instanceId);
  layer->elements.Unlink(e);
  if (elementCache == e) elementCache = nullptr;
  Layer_ReleaseElement(e);
  instance->SetFlag(INSTANCE_ON_LAYER, false);
  instance->layer = -1;
  if (layer->automatic && layer->elements.count == 0) DestroyLayer(layer->id);
}

void CRoom::ResortInstanceElement(CInstance* instance) {
  if (!Room_UsesLayers() || !instance || !instance->Has(INSTANCE_ON_LAYER)) return;
  CLayer* named = FindLayerByID(instance->layer);
  CLayerInstanceElement* e = instanceMap.Get(instance->id);
  if (!named || !e || !e->layer) return;
  named->elements.Unlink(e);
  if (instance->Has(INSTANCE_DEACTIVATED))
    named->elements.PushBack(e);
  else
    named->elements.PushFront(e);
}

void CRoom::UpdateInstanceDepth(CInstance* instance) {
  if (!instance || !instance->Has(INSTANCE_ON_LAYER)) return;
  CLayer* layer = FindLayerByID(instance->layer);
  if (!layer) return;
  int32_t d = TruncatedDepth(instance);
  if (d == layer->depth) return;
  if (std::fabs(instance->depth - static_cast<float>(layer->depth)) < 20.0f && layer->automatic &&
      layer->elements.count == 1) {
    CLayerElement* only = layer->elements.first;
    if (only->kind == kElementInstance && static_cast<CLayerInstanceElement*>(only)->instance == instance)
      SetLayerDepth(layer, d, true);
    return;
  }
  RemoveInstanceElement(layer, instance);
  instance->SetFlag(INSTANCE_ON_LAYER, false);
  instance->layer = -1;
  AddInstanceToDepthLayer(instance);
}
