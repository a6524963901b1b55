// The timeline stage and the time-source tick.
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/run/time_source.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

float MomentTime(const CTimeLine* t, int32_t moment) {
  return static_cast<float>(t->GetMomentTime(moment));
}

// The moments in [from, to) ascending, or (to, from] descending.
void RunAscending(CInstance* i, int32_t tl, int32_t from, int32_t to) {
  for (int32_t m = from; m < to; ++m) PerformTimelineMoment(i, i, tl, m);
}
// Backwards the moments with floor < time, from the last at or before p.
// A moment's code may delete the timeline: it is looked up again each time.
void RunDescending(CInstance* i, int32_t tl, int32_t from, float floor) {
  for (int32_t m = from; m >= 0; --m) {
    const CTimeLine* timeline = TimeLine_Find(tl);
    if (!timeline || MomentTime(timeline, m) <= floor) break;
    PerformTimelineMoment(i, i, tl, m);
  }
}

void StepTimeline(CInstance* i, int32_t tl, const CTimeLine* timeline) {
  PathTimelineRecord* t = i->pathTimeline;
  const int32_t count = timeline->GetMomentCount();
  float p = t->timeline_position, s = t->timeline_speed, q = t->timelinePrevious;
  auto after = [&](float time) { return timeline->FirstMomentAtOrAfter(time); };
  if (s > 0)
    RunAscending(i, tl, after(p), after(p + s));
  else if (s < 0)
    RunDescending(i, tl, timeline->LastMomentAtOrBefore(p), p + s);
  else
    RunAscending(i, tl, after(q), after(p));
  if (!i->pathTimeline) return;
  if (t->timeline_position == p) t->timeline_position = p + s;
  t->timelinePrevious = p;
  if (!i->Has(INSTANCE_TIMELINE_LOOP)) return;
  // The moments' code may have changed the table: the last time is read
  // again, at the count the step began with.
  const CTimeLine* now = TimeLine_Find(tl);
  float last = now ? MomentTime(now, count - 1) : 0;
  if (s >= 0 && t->timeline_position > last) t->timeline_position = 0;
  if (s < 0 && t->timeline_position < 0) t->timeline_position = last;
}

}  // namespace

void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
  if (Runner_Globals().Run_PendingRoom != ROOM_PENDING_NONE) return;
  const CTimeLine* t = TimeLine_Find(timeline);
  if (!t || moment < 0 || moment >= t->GetMomentCount()) return;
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
  Event_Current().number = t->GetMomentTime(moment);
  TimeLine_RunMoment(timeline, moment, self, other);
}

// The description of "moments run" is exactly the moments with p <= time <
// p + s (forward), p + s < time <= p (backward), or those skipped over from
// the previous position when the speed is 0.
void Run_TimelineStep() {
  int64_t pass = Event_BeginPass();
  for (CInstance* i = Room_FirstActive(Run_Room()); i;) {
    CInstance* next = i->roomNext;
    if (!Event_Skip(i) && i->creationPassStamp <= pass && i->Has(INSTANCE_TIMELINE_RUNNING) &&
        i->pathTimeline && i->pathTimeline->timeline_index >= 0) {
      const int32_t tl = i->pathTimeline->timeline_index;
      const CTimeLine* timeline = TimeLine_Find(tl);
      if (timeline && timeline->GetMomentCount() > 0) StepTimeline(i, tl, timeline);
    }
    i = next;
  }
}

void Run_TimeSourceTick() {
  TimeSource_Tick(Runner_Globals().deltaTime);
}
