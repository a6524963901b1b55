#include "world/timelines/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code/script.h"
#include "core/errors/error_context.h"
#include "world/events/event_dispatch.h"

namespace {

// A name the table shows: borrowed from the data file, or owned.
struct TimelineName {
  const char* borrowed = nullptr;
  std::unique_ptr<std::string> owned;
  const char* Text() const { return owned ? owned->c_str() : borrowed; }
};

std::vector<std::unique_ptr<CTimeLine>>& TimeLineTable() {
  static std::vector<std::unique_ptr<CTimeLine>> table;
  return table;
}

// Parallel to the table.
std::vector<TimelineName>& TimeLineNames() {
  static std::vector<TimelineName> names;
  return names;
}

}  // namespace

// ---- CTimeLine ----

CTimeLine::~CTimeLine() {
  Clear();
}

void CTimeLine::Clear() {
  moments_.clear();
}

intptr_t CTimeLine::GetEvent(int32_t n) const {
  if (n < 0 || n >= GetMomentCount()) return 0;
  const Moment& m = moments_[static_cast<size_t>(n)];
  if (m.isScript) return static_cast<intptr_t>(m.scriptId) * 2 + 1;
  return reinterpret_cast<intptr_t>(m.event.get());
}

CEvent* CTimeLine::GetMomentEvent(int32_t n) const {
  if (n < 0 || n >= GetMomentCount()) return nullptr;
  return moments_[static_cast<size_t>(n)].event.get();
}

int32_t CTimeLine::GetMomentTime(int32_t n) const {
  if (n < 0 || n >= GetMomentCount()) return 0;
  return moments_[static_cast<size_t>(n)].time;
}

int32_t CTimeLine::FindMoment(int32_t time) const {
  for (size_t k = 0; k < moments_.size(); ++k)
    if (moments_[k].time == time) return static_cast<int32_t>(k);
  return -1;
}

int32_t CTimeLine::FirstMomentAtOrAfter(double position) const {
  auto at = std::find_if(moments_.begin(), moments_.end(),
                         [position](const Moment& m) { return static_cast<double>(m.time) >= position; });
  return static_cast<int32_t>(at - moments_.begin());
}

int32_t CTimeLine::LastMomentAtOrBefore(double position) const {
  for (size_t k = moments_.size(); k-- > 0;)
    if (static_cast<double>(moments_[k].time) <= position) return static_cast<int32_t>(k);
  return -1;
}

void CTimeLine::AddScriptMoment(int32_t time, int32_t scriptId) {
  const int32_t k = LastMomentAtOrBefore(time);
  if (k >= 0 && moments_[static_cast<size_t>(k)].time == time) return;
  Moment m;
  m.time = time;
  m.isScript = true;
  m.scriptId = scriptId;
  moments_.insert(moments_.begin() + (k + 1), std::move(m));
}

void CTimeLine::SetMomentScript(int32_t time, int32_t scriptId) {
  const int32_t k = FindMoment(time);
  if (k < 0) return;
  Moment& m = moments_[static_cast<size_t>(k)];
  m.event.reset();
  m.isScript = true;
  m.scriptId = scriptId;
}

// The moment count is kept as it always was: the last place keeps the last
// time and loses its code.
void CTimeLine::DeleteMoment(int32_t time) {
  if (moments_.empty()) return;
  size_t k = static_cast<size_t>(std::min(FirstMomentAtOrAfter(time), GetMomentCount() - 1));
  if (moments_[k].time != time) return;
  for (; k + 1 < moments_.size(); ++k) {
    moments_[k].time = moments_[k + 1].time;
    moments_[k].event = std::move(moments_[k + 1].event);
    moments_[k].isScript = moments_[k + 1].isScript;
    moments_[k].scriptId = moments_[k + 1].scriptId;
  }
  moments_.back().event.reset();
  moments_.back().isScript = false;
}

void CTimeLine::AppendMoment(int32_t time, std::unique_ptr<CEvent> event) {
  Moment m;
  m.time = time;
  m.event = std::move(event);
  moments_.push_back(std::move(m));
}

// Compiled code needs no preparation; the context is what a moment's code
// would see while it is prepared.
bool CTimeLine::Prepare(int32_t index) {
  CurrentEventState& now = Event_Current();
  now.object = index;
  now.type = EV_TIMELINE_MOMENT;
  for (const Moment& m : moments_) now.number = m.time;
  return true;
}

// ---- The table ----

void TimeLine_Init() {
  TimeLine_Free();
}

void TimeLine_Free() {
  TimeLineTable().clear();
  TimeLineNames().clear();
}

void TimeLine_FreeAll() {
  TimeLine_Free();
}

int32_t TimeLine_Count() {
  return static_cast<int32_t>(TimeLineTable().size());
}

int32_t TimeLine_CountExisting() {
  const auto& list = TimeLineTable();
  return static_cast<int32_t>(
      std::count_if(list.begin(), list.end(), [](const auto& t) { return t != nullptr; }));
}

CTimeLine* TimeLine_Find(int32_t index) {
  if (index < 0 || index >= TimeLine_Count()) return nullptr;
  return TimeLineTable()[static_cast<size_t>(index)].get();
}

bool TimeLine_Exists(int32_t index) {
  return TimeLine_Find(index) != nullptr;
}

const char* TimeLine_GetName(int32_t index) {
  if (!TimeLine_Exists(index)) return "<undefined>";
  return TimeLineNames()[static_cast<size_t>(index)].Text();
}

int32_t TimeLine_FindByName(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    if (!TimeLine_Exists(i)) continue;
    const char* own = TimeLineNames()[static_cast<size_t>(i)].Text();
    if (own && std::strcmp(own, name) == 0) return i;
  }
  return -1;
}

int32_t TimeLine_Add() {
  const int32_t n = TimeLine_Count();
  char text[32];
  std::snprintf(text, sizeof text, "__newtimeline%d", n);
  TimelineName name;
  name.owned = std::make_unique<std::string>(text);
  TimeLineNames().push_back(std::move(name));
  TimeLineTable().push_back(std::make_unique<CTimeLine>());
  return n;
}

// Each timeline keeps its name: both lists move down together.
bool TimeLine_Delete(int32_t index) {
  if (!TimeLine_Exists(index)) return false;
  const auto at = static_cast<size_t>(index);
  TimeLineTable().erase(TimeLineTable().begin() + static_cast<ptrdiff_t>(at));
  TimeLineTable().emplace_back();
  TimeLineNames().erase(TimeLineNames().begin() + static_cast<ptrdiff_t>(at));
  TimeLineNames().emplace_back();
  return true;
}

bool TimeLine_Prepare() {
  const CurrentEventState saved = Event_Current();
  bool ok = true;
  for (int32_t i = 0; ok && i < TimeLine_Count(); ++i) {
    if (CTimeLine* timeline = TimeLine_Find(i)) ok = timeline->Prepare(i);
  }
  Event_Current() = saved;
  return ok;
}

// ---- Loading: the tables a valid chunk makes, put in place at once ----

void TimeLine_Replace(std::vector<std::unique_ptr<CTimeLine>> timelines, std::vector<const char*> names) {
  TimeLineTable() = std::move(timelines);
  TimeLineNames().clear();
  TimeLineNames().resize(names.size());
  for (size_t k = 0; k < names.size(); ++k) TimeLineNames()[k].borrowed = names[k];
}

// ---- Running ----

// A moment runs as the timeline's event: type 100000, the timeline as the
// event object and the moment's time as the number (error texts and
// event_number read them); the context is put back on every exit.
namespace {
class MomentEventScope {
 public:
  MomentEventScope(int32_t timeline, int32_t time)
      : saved_(Event_Current()), savedName_(Error_Context().timelineName) {
    Event_Current().type = EVENT_TYPE_TIMELINE;
    Event_Current().number = time;
    Event_Current().object = timeline;
    // An error's time-line text names the time line by this.
    Error_Context().timelineName = TimeLine_GetName(timeline);
  }
  ~MomentEventScope() {
    Event_Current() = saved_;
    Error_Context().timelineName = savedName_;
  }
  MomentEventScope(const MomentEventScope&) = delete;
  MomentEventScope& operator=(const MomentEventScope&) = delete;

 private:
  CurrentEventState saved_;
  const char* savedName_;
};
}  // namespace

bool TimeLine_RunMoment(int32_t timeline, int32_t moment, CInstance* self, CInstance* other) {
  const CTimeLine* t = TimeLine_Find(timeline);
  if (!t) return false;
  const intptr_t entry = t->GetEvent(moment);
  if (entry == 0) return false;
  MomentEventScope scope(timeline, static_cast<int32_t>(t->GetMomentTime(moment)));
  if (entry & 1) {
    RValue result;
    Script_Run(static_cast<int32_t>(entry >> 1), self, other, 0, &result, nullptr);
    return true;
  }
  return t->GetMomentEvent(moment)->Execute(self, other);
}
