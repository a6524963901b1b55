#include "shell/writer/scene/object_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

namespace {

// The runner reads only byte 32 of an action (its code index); the eight
// words before it are written as zeros.
constexpr size_t kActionCodeIndexAt = 32;

void WriteEntry(DataWriter& w, const ObjectDef& o) {
  w.StringOrNone(o.name);
  w.I32(o.sprite);
  w.I32(o.visible);
  w.I32(o.managed);
  w.I32(o.solid);
  w.I32(o.depth);
  w.I32(o.persistent);
  w.I32(o.parent);
  w.I32(o.mask);
}

void WritePhysics(DataWriter& w, const PhysicsDef& p, uint8_t format_version) {
  w.I32(p.enabled);
  w.I32(p.sensor);
  w.I32(p.shape);
  w.F32(p.density);
  w.F32(p.restitution);
  w.I32(p.group);
  w.F32(p.linear_damping);
  w.F32(p.angular_damping);
  w.I32(static_cast<int32_t>(p.vertices.size()));
  if (format_version >= kFormatPhysicsExtra) {
    w.F32(p.friction);
    w.I32(p.awake);
    w.I32(p.kinematic);
  }
  for (const auto& [x, y] : p.vertices) {
    w.F32(x);
    w.F32(y);
  }
}

void WriteEventLists(DataWriter& w, const std::vector<std::vector<EventDef>>& by_type) {
  std::vector<DataWriter::Label> types;
  for (size_t t = 0; t < by_type.size(); ++t) types.push_back(w.NewLabel());
  w.OffsetList(types);
  for (size_t t = 0; t < by_type.size(); ++t) {
    w.Bind(types[t]);
    std::vector<DataWriter::Label> events;
    for (size_t e = 0; e < by_type[t].size(); ++e) events.push_back(w.NewLabel());
    w.OffsetList(events);
    for (size_t e = 0; e < events.size(); ++e) {
      w.Bind(events[e]);
      WriteEventEntry(w, by_type[t][e].number, by_type[t][e].code_index);
    }
  }
}

}  // namespace

// The entry with a single action, then that action.
void WriteEventEntry(DataWriter& w, int32_t number, int32_t code_index) {
  w.I32(number);
  if (code_index < 0) {
    w.U32(0);
    return;
  }
  DataWriter::Label action = w.NewLabel();
  w.U32(1);
  w.OffsetOf(action);
  w.Bind(action);
  w.Zeros(kActionCodeIndexAt);
  w.I32(code_index);
}

void WriteOBJT(DataWriter& w, Slots<ObjectDef> objects, uint8_t format_version) {
  WriteSlotChunk(w, "OBJT", objects, [format_version](DataWriter& w, const ObjectDef& o) {
    WriteEntry(w, o);
    if (format_version >= kFormatPhysicsBlock) WritePhysics(w, o.physics, format_version);
    WriteEventLists(w, o.events);
  });
}

}  // namespace datafile
