#pragma once
// Timelines: assets listing moments, each a step number and a piece of code
// (an event record of its own, or a script id). Instances run them in the
// update pass's timeline stage (world/events/timeline_events.cpp).
//
// The table: a timeline's index is its slot; slots are never removed (the
// count never falls), an empty slot holds no timeline. Names of data-file
// timelines point into the loaded data file and are borrowed; names made by
// TimeLine_Add are owned and are the only ones ever freed.
//
// The TMLN chunk: i32 count, count u32 record offsets (0: an empty slot).
// A record: u32 name offset (0: none), i32 moment count, then per moment
// i32 time and u32 offset of an event record laid out as an object event of
// OBJT ({number, action count, action offsets}; the code index is the i32 at
// byte 32 of the first action). Offsets count from the file's first byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "world/object.h"

class CTimeLine {
 public:
  CTimeLine() = default;
  virtual ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // No moments (their events deleted).
  void Clear();

  int32_t GetMomentCount() const { return static_cast<int32_t>(moments_.size()); }
  // The raw entry of moment n: its CEvent* (even; 0 without code) or a
  // script id as id * 2 + 1; 0 outside the moments.
  intptr_t GetEvent(int32_t n) const;
  CEvent* GetMomentEvent(int32_t n) const;
  // The moment's time; 0 outside the moments.
  int32_t GetMomentTime(int32_t n) const;

  // The first moment of exactly that time, else -1.
  int32_t FindMoment(int32_t time) const;
  // 0 without moments; the count past the last time; else the first moment
  // at or after position.
  int32_t FirstMomentAtOrAfter(double position) const;
  // -1 without moments or before the first; else the last at or before.
  int32_t LastMomentAtOrBefore(double position) const;

  // A new moment running script id, in time order; nothing when one with
  // that time exists.
  void AddScriptMoment(int32_t time, int32_t scriptId);
  // The moment at that time runs script id instead of its former code.
  void SetMomentScript(int32_t time, int32_t scriptId);
  // Removes the moment at that time: later moments move down one place and
  // the last place stays, with no code and the last time, so the moment
  // count does not fall.
  void DeleteMoment(int32_t time);
  // Appends a moment (loading); the caller keeps times ascending.
  void AppendMoment(int32_t time, std::unique_ptr<CEvent> event);

  // Prepares each moment's code with the event context of a moment; always
  // true for compiled code.
  bool Prepare(int32_t index);

 private:
  struct Moment {
    int32_t time = 0;
    std::unique_ptr<CEvent> event;  // null: no event (a script, or no code)
    bool isScript = false;          // runs script scriptId
    int32_t scriptId = 0;
  };
  std::vector<Moment> moments_;
};

// ---- The table ----

// Deletes every timeline and name, then makes both tables anew, empty.
void TimeLine_Init();
// Reads the TMLN chunk whose body is [offset, offset + size) of the file
// image. Every count, offset and text is checked against the file, moment
// times must ascend strictly and every code index must name a code entry;
// on damage false with the reason, and the tables are left as they were.
// The image must outlive the table (names are borrowed from it).
bool TimeLine_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
// The loader's last step: the chunk's timelines and borrowed names (null:
// none) become the tables.
void TimeLine_Replace(std::vector<std::unique_ptr<CTimeLine>> timelines, std::vector<const char*> names);
// Both tables go (game data released; game end).
void TimeLine_Free();
void TimeLine_FreeAll();

int32_t TimeLine_Count();
int32_t TimeLine_CountExisting();
// Null for a negative index, one past the table or an empty slot.
CTimeLine* TimeLine_Find(int32_t index);
bool TimeLine_Exists(int32_t index);
// The name of an existing timeline (null when it has none), else
// "<undefined>".
const char* TimeLine_GetName(int32_t index);
// The first slot holding a timeline of exactly that name, else -1.
int32_t TimeLine_FindByName(const char* name);
// Appends an empty timeline named "__newtimeline<index>"; its index.
int32_t TimeLine_Add();
// False when no timeline is there. Else the timeline goes, later timelines
// (and their names) move down one index, and the last slot is left empty.
bool TimeLine_Delete(int32_t index);
// Prepares every timeline before the game starts; false on a failure.
bool TimeLine_Prepare();

// Runs moment `moment` of the timeline: a script entry through Script_Run
// with no arguments, an event through CEvent::Execute. False when the
// moment has no code.
bool TimeLine_RunMoment(int32_t timeline, int32_t moment, CInstance* self, CInstance* other);

// The 10 timeline_ builtins, at their place in the resource group.
void TimeLine_RegisterBuiltins();
