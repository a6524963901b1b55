#pragma once
// Set-up the instance benchmarks share: one object loaded from an OBJT chunk
// written by the data-file writer, and a real current room whose active list
// is a chain of instances. Each bench/*.cpp is its own executable,
// so everything here is inline.
#include <optional>
#include <vector>

#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/object_chunk.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace bench {

// A fresh object table holding one object with one event (type, number 0).
// The event lists are left to the caller, which first fits the event's code.
inline void LoadOneObject(const char* name, int32_t eventType) {
  ObjectContainer_Create();
  datafile::ObjectDef def;
  def.name = name;
  def.events.resize(static_cast<size_t>(eventType) + 1);
  def.events[eventType].push_back({0, 1});
  std::vector<std::optional<datafile::ObjectDef>> defs = {def};
  datafile::DataWriter w;
  datafile::WriteOBJT(w, defs, 17);
  std::vector<uint8_t> image = w.Finish();
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, "OBJT");
  Object_Init();
  Object_LoadAll(image, chunk ? chunk->data : 0, chunk ? chunk->size : 0);
}

// The benchmarks' room, made once.
inline CRoom* Room() {
  static CRoom* room = [] {
    auto* r = new CRoom();
    r->Construct();
    return r;
  }();
  return room;
}

// The room is the current one.
inline void InstallRoom() {
  Room_SetCurrent(Room());
}

// Chains the instances in order as the room's active list.
inline void LinkRoom(const std::vector<CInstance*>& instances) {
  for (size_t k = 1; k < instances.size(); ++k) {
    instances[k - 1]->roomNext = instances[k];
    instances[k]->roomPrev = instances[k - 1];
  }
  RoomInstanceList& active = Room()->active;
  active.head = instances.empty() ? nullptr : instances.front();
  active.tail = instances.empty() ? nullptr : instances.back();
  active.count = static_cast<int32_t>(instances.size());
}

}  // namespace bench
