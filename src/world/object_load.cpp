// The OBJT chunk: object entries with their physics blocks and event lists,
// then parent linking and the internal object.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/errors/console.h"
#include "core/values/counted_string.h"
#include "io/buffers/image_reader.h"
#include "platform/clock.h"
#include "world/object.h"

// The words of the event tables that have been read as offsets, over the
// whole chunk. Lists written for one object are read once; a table or list
// whose offset words were read before overlaps another (a damaged or hostile
// file pointing lists at each other), and reading it again would make the
// load grow with the square of the chunk, so the load stops there.
struct EventTableWords {
  std::unordered_set<size_t> read;
  bool shared = false;

  bool Claim(size_t at) {
    if (read.insert(at).second) return true;
    shared = true;
    return false;
  }
};

namespace {

// Bit 31 of a sprite index is a stray high bit unless bits 28..30 say the
// value is negative on purpose (-1 stays -1).
int32_t SpriteIndexFromData(int32_t raw) {
  if ((raw & 0x70000000) == 0) return raw & 0x7FFFFFFF;
  return raw;
}

// Returns the offset just past the physics block.
size_t ReadPhysics(ImageReader& r, CObjectTQ* o, size_t at, int32_t version) {
  o->physicsEnabled = r.I32(at) != 0;
  o->physicsSensor = r.I32(at + 4) != 0;
  o->physicsShape = r.I32(at + 8);
  o->physicsDensity = r.F32(at + 12);
  o->physicsRestitution = r.F32(at + 16);
  o->physicsGroup = r.I32(at + 20);
  o->physicsLinearDamping = r.F32(at + 24);
  o->physicsAngularDamping = r.F32(at + 28);
  int32_t vertices = r.I32(at + 32);
  size_t points = at + 36;
  if (version >= 9) {
    o->physicsFriction = r.F32(at + 36);
    o->physicsAwake = r.I32(at + 40) != 0;
    o->physicsKinematic = r.I32(at + 44) != 0;
    points = at + 48;
  } else {
    o->physicsFriction = 0.2f;
    o->physicsAwake = true;
    o->physicsKinematic = false;
  }
  // The physics layer would refuse each instance's body: the object is
  // said to be damaged once, here, and takes no part in physics.
  const float amounts[] = {o->physicsDensity, o->physicsRestitution, o->physicsFriction,
                           o->physicsLinearDamping, o->physicsAngularDamping};
  bool sound = o->physicsLinearDamping >= 0 && o->physicsAngularDamping >= 0;
  for (float v : amounts) sound = sound && std::fabs(v) <= 1e9f;
  if (o->physicsEnabled && !sound) {
    DebugConsole->Output("OBJT: object %d's physics properties are out of range; its physics is off\n",
                         o->index);
    o->physicsEnabled = false;
  }
  if (vertices <= 0) return points;
  size_t bytes = static_cast<size_t>(vertices) * 8;
  if (!r.Has(points, bytes)) return points;
  o->physicsPoints = static_cast<float*>(KK_MALLOC(bytes));
  if (!o->physicsPoints) return points + bytes;  // reported by the memory manager
  std::memcpy(o->physicsPoints, r.image.data() + points, bytes);
  o->vertexCount = vertices;
  return points + bytes;
}

// An event entry: its number, then its action list; the code index is the
// word at byte 32 of the first action.
void ReadEvent(ImageReader& r, CObjectTQ* o, int32_t type, size_t at) {
  int32_t number = r.I32(at);
  int32_t codeIndex = ImageReader_EventCodeIndex(r, at);
  if (r.failed) return;
  auto* event = new CEvent();
  event->owner = o->index;
  if (r.I32(at + 4) > 0) event->Load(codeIndex);
  int64_t key = Event_Key(type, number);
  if (CEvent** old = o->events->FindValue(key)) delete *old;  // a repeated key replaces the first
  o->events->Insert(key, event);
}

void ReadEventLists(ImageReader& r, CObjectTQ* o, size_t at, EventTableWords& words) {
  int32_t types = r.I32(at);
  for (int32_t t = 0; t < types && !r.failed; ++t) {
    const size_t slot = at + 4 + 4 * static_cast<size_t>(t);
    if (!words.Claim(slot)) return;
    size_t list = r.Offset(slot);
    int32_t count = r.I32(list);
    for (int32_t e = 0; e < count && !r.failed; ++e) {
      const size_t eventSlot = list + 4 + 4 * static_cast<size_t>(e);
      if (!words.Claim(eventSlot)) return;
      ReadEvent(r, o, t, r.Offset(eventSlot));
    }
  }
}

}  // namespace

void CObjectTQ::LoadFromData(ImageReader& r, size_t at, EventTableWords& words) {
  Clear();
  sprite = SpriteIndexFromData(r.I32(at + 4));
  if (r.I32(at + 8))
    flags |= OBJECT_VISIBLE;
  else
    flags &= ~OBJECT_VISIBLE;
  if (r.I32(at + 12)) {
    flags |= OBJECT_MANAGED;
    Object_SetManagedSeen();
  }
  if (r.I32(at + 16)) flags |= OBJECT_SOLID;
  depth = r.I32(at + 20);
  if (r.I32(at + 24)) flags |= OBJECT_PERSISTENT;
  parentIndex = r.I32(at + 28);
  mask = r.I32(at + 32);
  size_t next = at + 36;
  int32_t version = Object_GameData().formatVersion;
  if (version >= 6) next = ReadPhysics(r, this, next, version);
  ReadEventLists(r, this, next, words);
}

bool Object_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize) {
  if (!Object_Table()) Object_Init();
  ImageReader r{image};
  int32_t n = chunkSize >= 4 ? r.I32(chunkOffset) : 0;
  if (n < 0 || !r.Has(chunkOffset + 4, static_cast<size_t>(n) * 4)) n = 0;
  Object_SetCount(n);
  EventTableWords words;
  for (int32_t i = 0; i < n && !r.failed && !words.shared; ++i) {
    size_t at = r.Offset(chunkOffset + 4 + 4 * static_cast<size_t>(i));
    if (at == 0) continue;
    auto* object = new CObjectTQ(i);
    object->LoadFromData(r, at, words);
    object->SetName(r.Text(r.Offset(at)));
    Object_Table()->Insert(i, object);
    if (r.failed) DebugConsole->Output("OBJT: object %d runs past the end of the game data\n", i);
    if (words.shared) DebugConsole->Output("OBJT: object %d's event lists overlap lists read before\n", i);
  }
  Object_LinkParents();
  Object_SetInternalIndex(Object_AddInternal());
  return !r.failed && !words.shared;
}

namespace {

// Whether linking child under parent would close a loop of parent records.
bool WouldCycle(const CObjectTQ* child, const CObjectTQ* parent) {
  for (const CObjectTQ* p = parent; p; p = p->parent) {
    if (p == child) return true;
  }
  return false;
}

}  // namespace

// Invariant kept here: the parent records form no cycle. Game data that
// names a loop keeps the first links and loses the one that closes it.
void Object_LinkParents() {
  Object_ForEach([](CObjectTQ* o) {
    if (static_cast<uint32_t>(o->parentIndex) > 99999) return;
    CObjectTQ* parent = Object_Get(o->parentIndex);
    if (!parent) return;
    if (WouldCycle(o, parent)) {
      DebugConsole->Output("OBJT: object %d would be its own ancestor; its parent is dropped\n", o->index);
      o->parentIndex = -1;
      return;
    }
    o->parent = parent;
    parent->children->Insert(o->index, o);
  });
  int64_t start = platform::Clock_Microseconds();
  Object_ForEach([](CObjectTQ* o) { o->InheritEvents(); });
  Object_ForEach([](CObjectTQ* o) { o->PrepareCollisionEvents(); });
  long elapsed = static_cast<long>(platform::Clock_Microseconds() - start);
  OutputConsole->Output("Collision Event time(microsecs)=%ld\n", elapsed);
}
