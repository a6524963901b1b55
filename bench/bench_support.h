#pragma once
// Set-up the instance benchmarks share: one object loaded from an OBJT chunk
// written by the data-file writer, and a room whose active list is a chain of
// instances handed to the room hooks. Each bench/*.cpp is its own executable,
// so everything here is inline.
#include <optional>
#include <vector>

#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room_hooks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/object_chunk.h"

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

inline CRoom* const kRoom = reinterpret_cast<CRoom*>(0x1000);
inline CInstance* g_firstActive = nullptr;

// The room hooks answer with kRoom and the chain built by LinkRoom.
inline void InstallRoom() {
  Room_Hooks().current = [] { return kRoom; };
  Room_Hooks().firstActive = [](CRoom*) { return g_firstActive; };
}

// Chains the instances in order as the room's active list.
inline void LinkRoom(const std::vector<CInstance*>& instances) {
  for (size_t k = 1; k < instances.size(); ++k) instances[k - 1]->roomNext = instances[k];
  g_firstActive = instances.empty() ? nullptr : instances.front();
}

}  // namespace bench
