#include "shell/writer/assets/background_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

void WriteBGND(DataWriter& w, Slots<BackgroundDef> backgrounds, bool newerFormat) {
  std::vector<DataWriter::Label> labels = SlotLabels(w, backgrounds);
  w.BeginChunk("BGND");
  w.OffsetList(labels);
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    if (!backgrounds[i]) continue;
    const BackgroundDef& b = *backgrounds[i];
    // Entries start on 4-byte boundaries, so the frame tables can be read in
    // place as words.
    w.Align(4);
    w.Bind(labels[i]);
    w.String(b.name);
    w.U32(b.transparent ? 1 : 0);
    w.U32(b.smooth ? 1 : 0);
    w.U32(b.preload ? 1 : 0);
    w.OffsetOf(b.entry);
    if (!newerFormat) continue;
    w.U32(b.tilesetVersion);
    if (b.tilesetVersion <= 1) continue;
    for (int32_t v : {b.tileWidth, b.tileHeight, b.separatorX, b.separatorY, b.columns, b.framesPerTile,
                      b.tileCount, b.collisionSprite})
      w.I32(v);
    w.I64(b.frameLength);
    for (uint32_t id : b.frames) w.U32(id);
  }
  w.EndChunk();
}

}  // namespace datafile
