#include "shell/writer/scene/timeline_chunks.h"

#include "shell/writer/code/slot_labels.h"
#include "shell/writer/scene/object_chunk.h"

namespace datafile {

void WriteTMLN(DataWriter& w, Slots<TimelineDef> timelines) {
  WriteSlotChunk(w, "TMLN", timelines, [](DataWriter& w, const TimelineDef& t) {
    w.StringOrNone(t.name);
    w.I32(static_cast<int32_t>(t.moments.size()));
    std::vector<DataWriter::Label> events;
    for (const TimelineMomentDef& m : t.moments) {
      events.push_back(w.NewLabel());
      w.I32(m.time);
      w.OffsetOf(events.back());
    }
    for (size_t k = 0; k < events.size(); ++k) {
      w.Bind(events[k]);
      WriteEventEntry(w, 0, t.moments[k].code_index);
    }
  });
}

void WriteCurveChannel(DataWriter& w, const CurveChannelDef& c) {
  w.StringOrNone(c.name);
  w.I32(c.type);
  w.I32(c.iterations);
  w.I32(static_cast<int32_t>(c.points.size()));
  for (const CurvePointDef& p : c.points)
    for (float v : {p.posx, p.value, p.in_x, p.in_y, p.out_x, p.out_y}) w.F32(v);
}

void WriteACRV(DataWriter& w, const std::vector<AnimCurveDef>& curves) {
  w.BeginChunk("ACRV");
  w.I32(1);
  RecordList(w, w.NewLabel(), curves, [](DataWriter& w, const AnimCurveDef& curve) {
    w.StringOrNone(curve.name);
    w.U32(0);
    w.I32(static_cast<int32_t>(curve.channels.size()));
    for (const CurveChannelDef& c : curve.channels) WriteCurveChannel(w, c);
  });
  w.EndChunk();
}

}  // namespace datafile
