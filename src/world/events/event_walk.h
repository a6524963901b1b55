#pragma once
// The walk of an event pass over the instances of the objects that define
// the event: stage code of other modules (input, gestures) runs its own
// passes with it.
#include <cstdint>

#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"

// Each object's own list is walked reading the successor node first;
// destroyed instances stay in the lists, flagged, until the stage ends, and
// object changes move lists only then, so no node the walk holds is freed
// under it. Instances out of play or made after the pass began are passed
// over.
inline bool Event_Visitable(const CInstance* i, int64_t pass) {
  return !Event_Skip(i) && i->creationPassStamp <= pass;
}

template <typename Run>
inline void ForEachOwnInstance(CObjectTQ* object, int64_t pass, Run&& run) {
  for (auto* node = object->instances.first; node;) {
    auto* next = node->next;
    CInstance* i = node->item;
    if (Event_Visitable(i, pass)) run(i);
    node = next;
  }
}

// The per-event list is read again for every object, since an event may
// rebuild the lists (a parent change).
template <typename Run>
inline void ForEachListedInstance(int32_t type, int32_t number, int64_t pass, Run&& run) {
  for (int32_t k = 0; k < Object_EventList(type, number).count; ++k) {
    CObjectTQ* object = Object_Get(Object_EventList(type, number).items[k]);
    if (object) ForEachOwnInstance(object, pass, [&](CInstance* i) { run(object, i); });
  }
}
