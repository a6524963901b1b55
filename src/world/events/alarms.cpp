// The alarm stage. Only instances of objects that have Alarm a count alarm a
// down: the loop walks the objects listed for that alarm event. An alarm of
// n >= 1 becomes n - 1 and fires on reaching 0, so 1 fires on the next pass;
// 0 becomes -1 without firing; -1 stays.
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"

namespace {

void CountDown(CInstance* i, int32_t a) {
  int32_t value = i->GetAlarm(a);
  if (value >= 0) i->SetAlarm(a, value - 1);
  if (i->GetAlarm(a) == 0) Perform_Event(i, i, EV_ALARM, a);
}

}  // namespace

void Run_AlarmEvents() {
  int64_t pass = Event_BeginPass();
  for (int32_t a = 0; a < kAlarmCount; ++a) {
    // Read again for every object: an event may rebuild the lists.
    for (int32_t k = 0; k < Object_EventList(EV_ALARM, a).count; ++k) {
      CObjectTQ* object = Object_Get(Object_EventList(EV_ALARM, a).items[k]);
      if (!object) continue;
      for (auto* node = object->instances.first; node;) {
        auto* next = node->next;
        CInstance* i = node->item;
        if (!Event_Skip(i) && i->creationPassStamp <= pass) CountDown(i, a);
        node = next;
      }
    }
  }
}
