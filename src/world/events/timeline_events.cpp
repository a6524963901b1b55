// The timeline stage and the time-source tick.
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/variables/global_variables.h"
#include "world/instance.h"
#include "world/room_hooks.h"

namespace {

TimelineHooks g_timelines;

// The moments in [from, to) ascending, or (to, from] descending.
void RunAscending(CInstance* i, int32_t tl, int32_t from, int32_t to) {
  for (int32_t m = from; m < to; ++m) PerformTimelineMoment(i, i, tl, m);
}
// Backwards the moments with floor < time, from the last at or before p.
void RunDescending(CInstance* i, int32_t tl, int32_t from, float floor) {
  for (int32_t m = from; m >= 0 && g_timelines.momentTime(tl, m) > floor; --m)
    PerformTimelineMoment(i, i, tl, m);
}

void StepTimeline(CInstance* i, int32_t tl, int32_t count) {
  PathTimelineRecord* t = i->pathTimeline;
  float p = t->timeline_position, s = t->timeline_speed, q = t->timelinePrevious;
  auto after = [&](float time) { return g_timelines.findAtOrAfter(tl, time); };
  if (s > 0)
    RunAscending(i, tl, after(p), after(p + s));
  else if (s < 0)
    RunDescending(i, tl, g_timelines.findAtOrBefore(tl, p), p + s);
  else
    RunAscending(i, tl, after(q), after(p));
  if (!i->pathTimeline) return;
  if (t->timeline_position == p) t->timeline_position = p + s;
  t->timelinePrevious = p;
  if (!i->Has(INSTANCE_TIMELINE_LOOP)) return;
  float last = g_timelines.momentTime(tl, count - 1);
  if (s >= 0 && t->timeline_position > last) t->timeline_position = 0;
  if (s < 0 && t->timeline_position < 0) t->timeline_position = last;
}

}  // namespace

TimelineHooks& Timeline_Hooks() {
  return g_timelines;
}

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
  if (Runner_Globals().pendingRoom != ROOM_PENDING_NONE || !g_timelines.runMoment) return;
  if (moment < 0 || moment >= g_timelines.momentCount(timeline)) return;
  CurrentEventState saved = Event_Current();
  struct Restore {
    CurrentEventState saved;
    ~Restore() {
      CurrentEventState& now = Event_Current();
      now.type = saved.type;
      now.number = saved.number;
      now.object = saved.object;
    }
  } restore{saved};
  Event_Current().type = EV_TIMELINE_MOMENT;
  Event_Current().object = timeline;
  Event_Current().number = static_cast<int32_t>(g_timelines.momentTime(timeline, moment));
  g_timelines.runMoment(timeline, moment, self, other);
}

// The description of "moments run" is exactly the moments with p <= time <
// p + s (forward), p + s < time <= p (backward), or those skipped over from
// the previous position when the speed is 0.
void Run_TimelineStep() {
  if (!g_timelines.momentCount || !g_timelines.findAtOrAfter || !g_timelines.findAtOrBefore) return;
  int64_t pass = Event_BeginPass();
  for (CInstance* i = Room_FirstActive(Room_Current()); i;) {
    CInstance* next = i->roomNext;
    if (!Event_Skip(i) && i->creationPassStamp <= pass && i->Has(INSTANCE_TIMELINE_RUNNING) &&
        i->pathTimeline && i->pathTimeline->timeline_index >= 0) {
      int32_t tl = i->pathTimeline->timeline_index;
      int32_t count = g_timelines.momentCount(tl);
      if (count > 0) StepTimeline(i, tl, count);
    }
    i = next;
  }
}

void Run_TimeSourceTick() {
  if (auto tick = Dispatch_Hooks().timeSourceTick) tick();
}
