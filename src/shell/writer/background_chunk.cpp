#include "shell/writer/background_chunk.h"

#include "shell/writer/slot_labels.h"

namespace datafile {

void WriteBGND(DataWriter& w, Slots<BackgroundDef> backgrounds, bool newerFormat) {
  WriteSlotChunk(w, "BGND", backgrounds, [newerFormat](DataWriter& w, const BackgroundDef& b) {
    w.String(b.name);
    w.U32(b.transparent ? 1 : 0);
    w.U32(b.smooth ? 1 : 0);
    w.U32(b.preload ? 1 : 0);
    w.OffsetOf(b.entry);
    if (!newerFormat) return;
    w.U32(b.tilesetVersion);
    if (b.tilesetVersion <= 1) return;
    for (int32_t v : {b.tileWidth, b.tileHeight, b.separatorX, b.separatorY, b.columns, b.framesPerTile,
                      b.tileCount, b.collisionSprite})
      w.I32(v);
    w.I64(b.frameLength);
    for (uint32_t id : b.frames) w.U32(id);
  });
}

}  // namespace datafile
