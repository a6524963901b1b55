// Builtin instance variables: path and timeline. Getters of an instance
// without a path and timeline record report the defaults of their rows;
// every setter makes the record first.
#include "world/instance.h"
#include "world/variables/instance_variable_groups.h"

using namespace instvar;

namespace {

template <typename T, T PathTimelineRecord::*Field, int Default>
bool GetRecord(CInstance* i, int32_t, RValue* out) {
  Real(out, i->pathTimeline ? static_cast<double>(i->pathTimeline->*Field) : Default);
  return true;
}
template <float PathTimelineRecord::*Field>
bool SetRecord(CInstance* i, int32_t, RValue* v) {
  i->PathTimeline()->*Field = Single(v);
  return true;
}

bool GetPathIndex(CInstance* i, int32_t, RValue* out) {
  Ref(out, REF_PATH, i->pathTimeline ? i->pathTimeline->path_index : -1);
  return true;
}
bool SetPathPosition(CInstance* i, int32_t, RValue* v) {
  i->SetPathPosition(Single(v));
  return true;
}
bool SetPathPositionPrevious(CInstance* i, int32_t, RValue* v) {
  i->SetPathPositionPrevious(Single(v));
  return true;
}
bool SetPathEndAction(CInstance* i, int32_t, RValue* v) {
  i->SetPathEndAction(RoundedThroughSingle(v));
  return true;
}
// The index is kept whether or not it names a timeline.
bool SetTimelineIndex(CInstance* i, int32_t, RValue* v) {
  i->SetTimelineIndex(RoundedThroughSingle(v));
  return true;
}

using R = PathTimelineRecord;

}  // namespace

const InstanceVariableEntry kPathVariables[kPathVariableCount] = {
    {"path_index", GetPathIndex, nullptr},
    {"path_position", GetRecord<float, &R::path_position, 0>, SetPathPosition},
    {"path_positionprevious", GetRecord<float, &R::path_positionprevious, 0>, SetPathPositionPrevious},
    {"path_speed", GetRecord<float, &R::path_speed, 0>, SetRecord<&R::path_speed>},
    {"path_scale", GetRecord<float, &R::path_scale, 1>, SetRecord<&R::path_scale>},
    {"path_orientation", GetRecord<float, &R::path_orientation, 0>, SetRecord<&R::path_orientation>},
    {"path_endaction", GetRecord<int32_t, &R::path_endaction, 0>, SetPathEndAction},
};

const InstanceVariableEntry kTimelineVariables[kTimelineVariableCount] = {
    {"timeline_index", GetRecord<int32_t, &R::timeline_index, -1>, SetTimelineIndex},
    {"timeline_position", GetRecord<float, &R::timeline_position, -1>, SetRecord<&R::timeline_position>},
    {"timeline_speed", GetRecord<float, &R::timeline_speed, -1>, SetRecord<&R::timeline_speed>},
    {"timeline_running", GetBit<INSTANCE_TIMELINE_RUNNING>, SetBit<INSTANCE_TIMELINE_RUNNING, FlagAboveHalf>},
    {"timeline_loop", GetBit<INSTANCE_TIMELINE_LOOP>, SetBit<INSTANCE_TIMELINE_LOOP, FlagAboveHalf>},
};
