// Any bytes read as a data file's SEQN chunk (the first in a "FORM"
// container), or else as a SEQN chunk spanning the whole input; then as an
// embedded sequence at the start of a SPRT chunk, or else at offset 0. A
// ROOM chunk's words are a room's sequence list {count, indices}, handed
// over before the SEQN chunk is read. Whatever loads must put sequence i in
// slot i, every store it holds is searched, and the room's layer holds only
// elements of sequences that exist. A failed load must leave the table empty
// and the list unplaced. The collector takes everything made.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "form_chunk.h"
#include "sequence/sequence_load.h"
#include "sequence/sequence_room.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/sequence_link.h"

namespace {

void Search(CKeyFrameStore* s, float length) {
  if (!s) return;
  int32_t starts[2], ends[2];
  for (float head : {-1.0f, 0.0f, 0.5f * length, length, length + 1})
    (void)s->GetKeyframeIndexAt(head, length);
  for (int32_t mode = 0; mode < 3; ++mode)
    (void)s->GetKeyframeIndexRanges(mode, 1, length, 0.75f * length, 0.25f * length, 1, starts, ends, true,
                                    false);
  for (int32_t i = 0; i < s->GetKeyframeCount(); ++i) (void)s->GetKeyframeSpan(i, length);
}

void Walk(CSequenceBaseTrack* t, float length, int depth) {
  for (; t; t = t->next) {
    if (depth > 64) std::abort();
    Search(SequenceTrack_EffectiveStore(t), length);
    Walk(t->firstChild, length, depth + 1);
  }
}

void Exercise(CSequence* s) {
  Search(s->messageEventKeyframes, s->length);
  Search(s->momentKeyframes, s->length);
  Walk(s->tracks, s->length, 0);
}

// The list in the ROOM chunk's words, as many indices as the chunk holds.
std::vector<int32_t> RoomList(const uint8_t* data, size_t size) {
  size_t at = 0, length = 0;
  std::vector<int32_t> list;
  if (!FuzzFindChunk(data, size, "ROOM", &at, &length) || length < 4) return list;
  int32_t count = 0;
  std::memcpy(&count, data + at, 4);
  for (int32_t i = 0; i < count && 4 + 4 * static_cast<size_t>(i) + 4 <= length; ++i) {
    int32_t index = 0;
    std::memcpy(&index, data + at + 4 + 4 * static_cast<size_t>(i), 4);
    list.push_back(index);
  }
  return list;
}

// Elements on the room's "Sequence" layer; every one names a sequence.
size_t PlacedElements(CRoom& room) {
  CLayer* layer = room.FindLayerByName("Sequence");
  size_t n = 0;
  for (CLayerElement* e = layer ? layer->elements.first : nullptr; e; e = e->next, ++n)
    if (!CSequenceManager::Get().GetSequenceFromID(static_cast<CLayerSequenceElement*>(e)->sequence))
      std::abort();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (GC_Init(), ObjectContainer_Create(), Sequence_InstallHooks(), true);
  (void)ready;
  CRoom room;
  room.Construct();
  const std::vector<int32_t> list = RoomList(data, size);
  if (!list.empty()) Sequence_Link().roomList(&room, list);
  if (room.FindLayerByName("Sequence")) std::abort();  // no sequence is read yet
  const std::span<const uint8_t> image(data, size);
  std::string error;
  size_t offset = 0, length = size;
  if (!FuzzFindChunk(data, size, "SEQN", &offset, &length)) offset = 0, length = size;
  CSequenceManager& m = CSequenceManager::Get();
  if (Sequence_LoadChunk(image, offset, length, &error)) {
    for (int32_t id = 0; id < m.sequenceCapacity(); ++id) {
      CSequence* s = m.GetSequenceFromID(id);
      if (!s) continue;
      if (s->id != id || !s->fromDataFile) std::abort();
      Exercise(s);
    }
    Sequence_Prepare();
    (void)PlacedElements(room);
  } else if (error.empty() || m.sequenceCount != 0 || PlacedElements(room) != 0) {
    std::abort();
  }
  size_t sprite = 0, spriteSize = 0;
  if (!FuzzFindChunk(data, size, "SPRT", &sprite, &spriteSize)) sprite = 0;
  if (CSequence* embedded = Sequence_LoadEmbedded(image, sprite, &error)) Exercise(embedded);
  room.Destroy();
  Sequence_FreeAll();
  GC_CollectAll();
  return 0;
}
