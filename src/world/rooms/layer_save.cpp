// A layer of a saved game read back: the layer's own values, then its
// background, tilemap, sprite and tile elements, each group after its count.
#include <algorithm>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "world/rooms/room_table.h"

namespace {

bool Flag(IBuffer* b) {
  return Buffer_GetS32(b) != 0;
}

// A count no larger than the records of `bytes` that could still follow.
int32_t Count(IBuffer* b, int64_t bytes) {
  int64_t n = Buffer_GetS32(b);
  return static_cast<int32_t>(std::clamp<int64_t>(n, 0, b->BytesLeft() / bytes));
}

void SplitBlend(IBuffer* b, uint32_t* blend, float* alpha) {
  *blend = Buffer_GetU32(b);
  *alpha = Buffer_GetF32(b);
}

}  // namespace

CLayer* CRoom::DeserialiseLayer(CRoom* room, IBuffer* b) {
  CLayer* l = Layer_AllocLayer();
  l->id = Buffer_GetS32(b);
  l->name = b->ReadString();
  l->depth = Buffer_GetS32(b);
  l->x = Buffer_GetF32(b);
  l->y = Buffer_GetF32(b);
  l->hspeed = Buffer_GetF32(b);
  l->vspeed = Buffer_GetF32(b);
  l->visible = Flag(b);
  l->automatic = Flag(b);
  RValue begin(static_cast<double>(Buffer_GetS32(b)));
  RValue end(static_cast<double>(Buffer_GetS32(b)));
  l->SetBeginScript(&begin);
  l->SetEndScript(&end);
  RValue effect;
  effect.i32 = Buffer_GetS32(b);
  effect.kind = VALUE_INT32;
  l->SetEffect(&effect);
  if (l->HasBeginScript() || l->HasEndScript()) Layer_EnsureScriptInstance();
  l->shader = Buffer_GetS32(b);
  if (room) {
    room->layers.InsertSorted(l);
    room->layerMap.Insert(l->id, l);
  }
  const bool prepare = room && room == Room_GetCurrent();
  auto add = [&](CLayerElement* e) {
    e->id = Layer_NextElementId();
    if (!room) return Layer_ReleaseElement(e);
    room->InsertElement(l, e, false);
    if (prepare) room->PrepareLayerElement(l, e);
  };
  for (int32_t n = Count(b, 13 * 4); n > 0; --n) {
    auto* e = Layer_AllocBackgroundElement();
    auto* d = e->data = new LayerBackgroundData();
    d->visible = Flag(b);
    d->foreground = Flag(b);
    d->sprite = Buffer_GetS32(b);
    d->htiled = Flag(b);
    d->vtiled = Flag(b);
    d->xscale = Buffer_GetF32(b);
    d->yscale = Buffer_GetF32(b);
    d->stretch = Flag(b);
    SplitBlend(b, &d->blend, &d->alpha);
    d->imageIndex = Buffer_GetF32(b);
    d->imageSpeed = Buffer_GetF32(b);
    d->speedType = Buffer_GetS32(b);
    if (!room) delete d;
    add(e);
  }
  for (int32_t n = Count(b, 8 * 4); n > 0; --n) {
    auto* e = Layer_AllocTilemapElement();
    e->tileset = Buffer_GetS32(b);
    e->name = b->ReadString();
    e->ownsName = true;
    e->x = Buffer_GetF32(b);
    e->y = Buffer_GetF32(b);
    e->width = Buffer_GetS32(b);
    e->height = Buffer_GetS32(b);
    e->frame = Buffer_GetF32(b);
    int64_t cells = e->width > 0 && e->height > 0 ? int64_t{e->width} * e->height : 0;
    if (cells > b->BytesLeft() / 4) {
      // A damaged record: the cells the buffer cannot hold are not read.
      cells = 0;
      e->width = e->height = 0;
    }
    if (cells > 0) e->cells = new uint32_t[cells];
    for (int64_t k = 0; k < cells; ++k) e->cells[k] = Buffer_GetU32(b);
    e->mask = Buffer_GetU32(b);
    if (!room) {
      delete[] e->cells;
      MemoryManager_Free(const_cast<char*>(e->name));
    }
    add(e);
  }
  for (int32_t n = Count(b, 10 * 4); n > 0; --n) {
    auto* e = Layer_AllocSpriteElement();
    e->sprite = Buffer_GetS32(b);
    e->imageSpeed = Buffer_GetF32(b);
    e->speedType = Buffer_GetS32(b);
    e->xscale = Buffer_GetF32(b);
    e->yscale = Buffer_GetF32(b);
    e->angle = Buffer_GetF32(b);
    SplitBlend(b, &e->blend, &e->alpha);
    e->x = Buffer_GetF32(b);
    e->y = Buffer_GetF32(b);
    add(e);
  }
  for (int32_t n = Count(b, 13 * 4); n > 0; --n) {
    auto* e = Layer_AllocTileElement();
    e->visible = Flag(b);
    e->sprite = Buffer_GetS32(b);
    e->x = Buffer_GetF32(b);
    e->y = Buffer_GetF32(b);
    e->width = Buffer_GetS32(b);
    e->height = Buffer_GetS32(b);
    e->xscale = Buffer_GetF32(b);
    e->yscale = Buffer_GetF32(b);
    e->spare = Buffer_GetF32(b);
    SplitBlend(b, &e->blend, &e->alpha);
    e->regionLeft = Buffer_GetS32(b);
    e->regionTop = Buffer_GetS32(b);
    add(e);
  }
  return l;
}
