#pragma once
// The object chunk (OBJT): count N, then N offsets of object entries (0 for
// an empty slot). An entry is nine 32-bit words {name, sprite, visible,
// managed, solid, depth, persistent, parent, mask}; from format version 6 a
// physics block follows (from version 9 with friction, awake and kinematic
// before the vertices); then the event list: a count T of event types and T
// offsets, each of a list {E, E offsets of event entries}. An event entry is
// {event number, action count, offsets of the actions}; the runner takes the
// event's code index from byte 32 of the first action.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct PhysicsDef {
  bool enabled = false;
  bool sensor = false;
  int32_t shape = 1;  // 0 circle, 1 box, 2 polygon
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t group = 0;
  float linear_damping = 0.1f;
  float angular_damping = 0.1f;
  float friction = 0.2f;   // format version 9 and later
  bool awake = true;       // format version 9 and later
  bool kinematic = false;  // format version 9 and later
  std::vector<std::pair<float, float>> vertices;
};

struct EventDef {
  int32_t number = 0;
  int32_t code_index = 0;
};

struct ObjectDef {
  std::string name;  // empty: no name (0)
  int32_t sprite = -1;
  bool visible = true;
  bool managed = false;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  PhysicsDef physics;
  std::vector<std::vector<EventDef>> events;  // by event type, in type order
};

void WriteOBJT(DataWriter& w, Slots<ObjectDef> objects, uint8_t format_version);

// One event entry here: {number, action count, action offsets} with one
// action whose code index stands at its byte 32, or none for a negative
// code index. Timeline moments point at entries of this layout too.
void WriteEventEntry(DataWriter& w, int32_t number, int32_t code_index);

}  // namespace datafile
