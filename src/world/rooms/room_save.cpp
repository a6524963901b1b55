// A room's record in a saved game: caption, size and settings, the eight
// legacy backgrounds and views, the legacy tiles, the layers with their
// background, tilemap, sprite and tile elements, then the active and the
// deactivated instances. Other element kinds are not written: instances come
// back through the instance lists, and the rest are rebuilt by their owners.
//
// Reading is for data from outside: every count is checked against the bytes
// left before it sizes anything, and a count that cannot fit fails the read.
#include <cmath>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/values/conversions.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

// The smallest bytes each record can take, for the count checks.
constexpr int64_t kTileRecordBytes = 14 * 4;
constexpr int64_t kLayerRecordMinBytes = 16 * 4 + 1;
constexpr int64_t kInstanceRecordMinBytes = 3 * 4;

void PutFlag(IBuffer* b, bool v) {
  Buffer_PutS32(b, v ? 1 : 0);
}
bool GetFlag(IBuffer* b) {
  return Buffer_GetS32(b) != 0;
}

// Truncation toward zero that stays defined for values no int32 holds.
int32_t Truncate(double v) {
  if (!(v > -2147483648.0)) return std::isnan(v) ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// A script or effect number; -1 for a method, a struct or no value.
int32_t SavedNumber(const RValue& v) {
  if (RValue_GetObject(&v) || v.IsUndefined() || v.IsUnset()) return -1;
  if (v.Kind() == VALUE_REF) return v.i32;
  return Truncate(RValue_AsReal(&v));
}

// A count read from the buffer, or -1 when it is negative or more records
// of the given least size than the bytes left could hold.
int32_t CheckedCount(IBuffer* b, int64_t recordBytes) {
  if (b->BytesLeft() < 4) return -1;
  int32_t n = Buffer_GetS32(b);
  if (n < 0 || n > b->BytesLeft() / recordBytes) return -1;
  return n;
}

void SerialiseBackgroundElement(const LayerBackgroundData* d, IBuffer* b) {
  LayerBackgroundData none;
  if (!d) d = &none;
  PutFlag(b, d->visible);
  PutFlag(b, d->foreground);
  Buffer_PutS32(b, d->sprite);
  PutFlag(b, d->htiled);
  PutFlag(b, d->vtiled);
  Buffer_PutF32(b, d->xscale);
  Buffer_PutF32(b, d->yscale);
  PutFlag(b, d->stretch);
  Buffer_PutU32(b, d->blend);
  Buffer_PutF32(b, d->alpha);
  Buffer_PutF32(b, d->imageIndex);
  Buffer_PutF32(b, d->imageSpeed);
  Buffer_PutS32(b, d->speedType);
}

void SerialiseTilemap(const CLayerTilemapElement* e, IBuffer* b) {
  Buffer_PutS32(b, e->tileset);
  b->WriteString(e->name);
  Buffer_PutF32(b, e->x);
  Buffer_PutF32(b, e->y);
  Buffer_PutS32(b, e->width);
  Buffer_PutS32(b, e->height);
  Buffer_PutF32(b, e->frame);
  int64_t cells = e->cells && e->width > 0 && e->height > 0 ? int64_t{e->width} * e->height : 0;
  for (int64_t k = 0; k < cells; ++k) Buffer_PutU32(b, e->cells[k]);
  // A tilemap without cell storage still writes its size's worth of empty cells.
  for (int64_t k = cells; k < int64_t{std::max(e->width, 0)} * std::max(e->height, 0); ++k)
    Buffer_PutU32(b, 0);
  Buffer_PutU32(b, e->mask);
}

void SerialiseSprite(const CLayerSpriteElement* e, IBuffer* b) {
  Buffer_PutS32(b, e->sprite);
  Buffer_PutF32(b, e->imageSpeed);
  Buffer_PutS32(b, e->speedType);
  Buffer_PutF32(b, e->xscale);
  Buffer_PutF32(b, e->yscale);
  Buffer_PutF32(b, e->angle);
  Buffer_PutU32(b, e->blend);
  Buffer_PutF32(b, e->alpha);
  Buffer_PutF32(b, e->x);
  Buffer_PutF32(b, e->y);
}

void SerialiseTileElement(const CLayerTileElement* e, IBuffer* b) {
  PutFlag(b, e->visible);
  Buffer_PutS32(b, e->sprite);
  Buffer_PutF32(b, e->x);
  Buffer_PutF32(b, e->y);
  Buffer_PutS32(b, e->width);
  Buffer_PutS32(b, e->height);
  Buffer_PutF32(b, e->xscale);
  Buffer_PutF32(b, e->yscale);
  Buffer_PutF32(b, e->spare);
  Buffer_PutU32(b, e->blend);
  Buffer_PutF32(b, e->alpha);
  Buffer_PutS32(b, e->regionLeft);
  Buffer_PutS32(b, e->regionTop);
}

// Each kind's elements in element order, after their count.
template <typename T, typename F>
void SerialiseKind(const CLayer* l, uint32_t kind, IBuffer* b, F write) {
  int32_t n = 0;
  for (CLayerElement* e = l->elements.first; e; e = e->next) n += e->kind == kind ? 1 : 0;
  Buffer_PutS32(b, n);
  for (CLayerElement* e = l->elements.first; e; e = e->next)
    if (e->kind == kind) write(static_cast<const T*>(e), b);
}

void SerialiseInstances(const RoomInstanceList& list, IBuffer* b) {
  Buffer_PutS32(b, list.count);
  for (CInstance* i = list.head; i; i = i->roomNext) i->WriteSaved(b);
}

}  // namespace

void CLayer::Serialise(IBuffer* b) const {
  Buffer_PutS32(b, id);
  b->WriteString(name);
  Buffer_PutS32(b, depth);
  Buffer_PutF32(b, x);
  Buffer_PutF32(b, y);
  Buffer_PutF32(b, hspeed);
  Buffer_PutF32(b, vspeed);
  PutFlag(b, visible);
  PutFlag(b, automatic);
  Buffer_PutS32(b, SavedNumber(beginScript));
  Buffer_PutS32(b, SavedNumber(endScript));
  Buffer_PutS32(b, SavedNumber(effect));
  Buffer_PutS32(b, shader);
  SerialiseKind<CLayerBackgroundElement>(
      this, kElementBackground, b,
      [](const CLayerBackgroundElement* e, IBuffer* o) { SerialiseBackgroundElement(e->data, o); });
  SerialiseKind<CLayerTilemapElement>(this, kElementTilemap, b, SerialiseTilemap);
  SerialiseKind<CLayerSpriteElement>(this, kElementSprite, b, SerialiseSprite);
  SerialiseKind<CLayerTileElement>(this, kElementTile, b, SerialiseTileElement);
}

void CRoom::SerialiseBackground(const RoomBackground& g, IBuffer* b) {
  PutFlag(b, g.visible);
  PutFlag(b, g.foreground);
  Buffer_PutS32(b, g.index);
  Buffer_PutF32(b, g.x);
  Buffer_PutF32(b, g.y);
  PutFlag(b, g.htiled);
  PutFlag(b, g.vtiled);
  Buffer_PutF32(b, g.hspeed);
  Buffer_PutF32(b, g.vspeed);
  Buffer_PutF32(b, g.xscale);
  Buffer_PutF32(b, g.yscale);
  Buffer_PutS32(b, g.blend);
  Buffer_PutF32(b, g.alpha);
}

void CRoom::SerialiseView(const RoomView& v, IBuffer* b) {
  PutFlag(b, v.visible);
  Buffer_PutS32(b, Truncate(v.xview));
  Buffer_PutS32(b, Truncate(v.yview));
  Buffer_PutS32(b, Truncate(v.wview));
  Buffer_PutS32(b, Truncate(v.hview));
  Buffer_PutS32(b, v.xport);
  Buffer_PutS32(b, v.yport);
  Buffer_PutS32(b, v.wport);
  Buffer_PutS32(b, v.hport);
  Buffer_PutF32(b, v.angle);
  Buffer_PutS32(b, v.hborder);
  Buffer_PutS32(b, v.vborder);
  Buffer_PutS32(b, v.hspeed);
  Buffer_PutS32(b, v.vspeed);
  Buffer_PutS32(b, v.object);
  Buffer_PutS32(b, v.surfaceId);
  Buffer_PutS32(b, v.cameraId);
}

void CRoom::SerialiseTile(const RoomTile& t, IBuffer* b) {
  Buffer_PutF32(b, t.x);
  Buffer_PutF32(b, t.y);
  Buffer_PutS32(b, t.background);
  Buffer_PutS32(b, t.sourceLeft);
  Buffer_PutS32(b, t.sourceTop);
  Buffer_PutS32(b, t.width);
  Buffer_PutS32(b, t.height);
  Buffer_PutF32(b, t.depth);
  Buffer_PutS32(b, t.id);
  Buffer_PutF32(b, t.xscale);
  Buffer_PutF32(b, t.yscale);
  Buffer_PutS32(b, static_cast<int32_t>(t.blend));
  Buffer_PutF32(b, t.alpha);
  PutFlag(b, t.visible);
}

void CRoom::Serialise(IBuffer* b) {
  if (physicsWorld) Error_Report("ERROR: game_save unavailable for rooms using physics");
  b->WriteString(settings.caption);
  Buffer_PutS32(b, settings.width);
  Buffer_PutS32(b, settings.height);
  Buffer_PutS32(b, settings.speed);
  PutFlag(b, settings.persistent);
  Buffer_PutU32(b, display.backgroundColour);
  PutFlag(b, display.showColour);
  b->WriteString(creationCodeText);
  for (const RoomBackground& g : display.backgrounds) SerialiseBackground(g, b);
  PutFlag(b, display.viewsEnabled);
  for (const RoomView& v : display.views) SerialiseView(v, b);
  Buffer_PutS32(b, tileCount);
  for (int32_t k = 0; k < tileCount; ++k) SerialiseTile(tiles[k], b);
  Buffer_PutS32(b, layers.count);
  for (CLayer* l = layers.first; l; l = l->next) l->Serialise(b);
  SerialiseInstances(active, b);
  SerialiseInstances(deactivated, b);
}

void CRoom::DeserialiseView(RoomView* v, IBuffer* b) {
  v->visible = GetFlag(b);
  v->xview = static_cast<float>(Buffer_GetS32(b));
  v->yview = static_cast<float>(Buffer_GetS32(b));
  v->wview = static_cast<float>(Buffer_GetS32(b));
  v->hview = static_cast<float>(Buffer_GetS32(b));
  v->xport = Buffer_GetS32(b);
  v->yport = Buffer_GetS32(b);
  v->wport = Buffer_GetS32(b);
  v->hport = Buffer_GetS32(b);
  v->angle = Buffer_GetF32(b);
  v->hborder = Buffer_GetS32(b);
  v->vborder = Buffer_GetS32(b);
  v->hspeed = Buffer_GetS32(b);
  v->vspeed = Buffer_GetS32(b);
  v->object = Buffer_GetS32(b);
  v->surfaceId = Buffer_GetS32(b);
  v->cameraId = Buffer_GetS32(b);
}

namespace {

void DeserialiseBackground(RoomBackground* g, IBuffer* b) {
  g->visible = GetFlag(b);
  g->foreground = GetFlag(b);
  g->index = Buffer_GetS32(b);
  g->x = Buffer_GetF32(b);
  g->y = Buffer_GetF32(b);
  g->htiled = GetFlag(b);
  g->vtiled = GetFlag(b);
  g->hspeed = Buffer_GetF32(b);
  g->vspeed = Buffer_GetF32(b);
  g->xscale = Buffer_GetF32(b);
  g->yscale = Buffer_GetF32(b);
  g->blend = Buffer_GetS32(b);
  g->alpha = Buffer_GetF32(b);
}

RoomTile DeserialiseTile(IBuffer* b) {
  RoomTile t;
  t.x = Buffer_GetF32(b);
  t.y = Buffer_GetF32(b);
  t.background = Buffer_GetS32(b);
  t.sourceLeft = Buffer_GetS32(b);
  t.sourceTop = Buffer_GetS32(b);
  t.width = Buffer_GetS32(b);
  t.height = Buffer_GetS32(b);
  t.depth = Buffer_GetF32(b);
  t.id = Buffer_GetS32(b);
  t.xscale = Buffer_GetF32(b);
  t.yscale = Buffer_GetF32(b);
  t.blend = static_cast<uint32_t>(Buffer_GetS32(b));
  t.alpha = Buffer_GetF32(b);
  t.visible = GetFlag(b);
  return t;
}

}  // namespace

bool CRoom::Deserialise(IBuffer* b, bool registerInstances) {
  MemoryManager_Free(settings.caption);
  settings.caption = b->ReadString();
  settings.width = Buffer_GetS32(b);
  settings.height = Buffer_GetS32(b);
  settings.speed = Buffer_GetS32(b);
  settings.persistent = GetFlag(b);
  display.backgroundColour = Buffer_GetU32(b);
  display.showColour = GetFlag(b);
  MemoryManager_Free(creationCodeText);
  creationCodeText = b->ReadString();
  for (RoomBackground& g : display.backgrounds) DeserialiseBackground(&g, b);
  display.viewsEnabled = GetFlag(b);
  for (RoomView& v : display.views) DeserialiseView(&v, b);

  int32_t n = CheckedCount(b, kTileRecordBytes);
  if (n < 0) return false;
  for (int32_t k = 0; k < n; ++k) {
    if (tileCount >= tileCapacity) {
      auto* grown = new RoomTile[tileCount + 10];
      std::copy(tiles, tiles + tileCount, grown);
      delete[] tiles;
      tiles = grown;
      tileCapacity = tileCount + 10;
    }
    tiles[tileCount] = DeserialiseTile(b);
    lastTile = tileCount++;
  }

  n = CheckedCount(b, kLayerRecordMinBytes);
  if (n < 0) return false;
  for (int32_t k = 0; k < n; ++k) DeserialiseLayer(this, b);

  for (bool deactivatedList : {false, true}) {
    n = CheckedCount(b, kInstanceRecordMinBytes);
    if (n < 0) return false;
    for (int32_t k = 0; k < n; ++k) ReadSavedInstance(b, deactivatedList, registerInstances);
  }
  return true;
}
