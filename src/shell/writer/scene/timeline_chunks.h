#pragma once
// The timeline chunk (TMLN) and the animation-curve chunk (ACRV).
//
// TMLN: count N, N offsets of timeline records (0 for an empty slot). A
// record: name (0: none), moment count M, M pairs {time, offset of an event
// entry laid out as an object event of OBJT}; the event entries follow the
// record, each with one action whose code index stands at its byte 32 (no
// action for a moment without code).
//
// ACRV: an int32 (1), count N, N offsets of curve records. A curve record:
// name (0: none), a zero word, channel count C, then C channel records back
// to back: name (0: none), type, iterations, point count P, then P points
// of six floats (posx, value, in handle x and y, out handle x and y).
//
// A game's data file holds ACRV before any SEQN, so that the curves of the
// chunk take ids 0..N-1 before sequences embed curves of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct TimelineMomentDef {
  int32_t time = 0;
  int32_t code_index = -1;  // negative: a moment without code
};

struct TimelineDef {
  std::string name;                        // empty: no name (0)
  std::vector<TimelineMomentDef> moments;  // in ascending time order
};

void WriteTMLN(DataWriter& w, Slots<TimelineDef> timelines);

struct CurvePointDef {
  float posx = 0, value = 0;
  float in_x = 0, in_y = 0, out_x = 0, out_y = 0;
};

struct CurveChannelDef {
  std::string name;
  int32_t type = 0;  // 0 linear, 1 smooth, 2 Bezier
  int32_t iterations = 16;
  std::vector<CurvePointDef> points;
};

struct AnimCurveDef {
  std::string name;
  std::vector<CurveChannelDef> channels;
};

void WriteACRV(DataWriter& w, const std::vector<AnimCurveDef>& curves);
// One channel record (sequences embed curve data in the same layout).
void WriteCurveChannel(DataWriter& w, const CurveChannelDef& channel);

}  // namespace datafile
