#include "shell/writer/scene/path_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

void WritePATH(DataWriter& w, Slots<PathDef> paths) {
  WriteSlotChunk(w, "PATH", paths, [](DataWriter& w, const PathDef& p) {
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
  });
}

}  // namespace datafile
