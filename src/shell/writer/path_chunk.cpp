#include "shell/writer/path_chunk.h"

#include "shell/writer/slot_labels.h"

namespace datafile {

void WritePATH(DataWriter& w, Slots<PathDef> paths) {
  std::vector<DataWriter::Label> labels = SlotLabels(w, paths);
  w.BeginChunk("PATH");
  w.OffsetList(labels);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i]) continue;
    const PathDef& p = *paths[i];
    w.Bind(labels[i]);
    w.String(p.name);
    w.I32(p.kind);
    w.I32(p.closed ? 1 : 0);
    w.I32(p.precision);
    w.I32(static_cast<int32_t>(p.points.size()));
    for (const PathPoint& point : p.points) {
      w.F32(point.x);
      w.F32(point.y);
      w.F32(point.speed);
    }
  }
  w.EndChunk();
}

}  // namespace datafile
