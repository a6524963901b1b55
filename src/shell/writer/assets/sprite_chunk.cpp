#include "shell/writer/assets/sprite_chunk.h"

#include "shell/writer/code/slot_labels.h"
#include "skeleton/scramble.h"

namespace datafile {

namespace {

std::vector<uint8_t> Scrambled(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  skeleton_scramble::Scramble(reinterpret_cast<const uint8_t*>(text.data()), out.data(), out.size());
  return out;
}

void WriteSkeletonBlock(DataWriter& w, const SpriteDef::SkeletonBlock& k) {
  const std::string rig = k.rig + '\0';
  w.I32(k.version);
  w.I32(0);
  w.I32(static_cast<int32_t>(rig.size()));
  w.I32(static_cast<int32_t>(k.atlas.size()));
  if (k.version < 2) {
    const std::array<int32_t, 2> page = k.pages.empty() ? std::array<int32_t, 2>{0, 0} : k.pages[0];
    for (int32_t v : {page[0], page[1], 0}) w.I32(v);
  } else {
    w.I32(static_cast<int32_t>(k.pages.size()));
  }
  w.Bytes(Scrambled(rig));
  w.Bytes(Scrambled(k.atlas));
  if (k.version >= 2) {
    for (const auto& page : k.pages) {
      for (int32_t v : {page[0], page[1], 0}) w.I32(v);
    }
  }
}

// The offset of a block written later, or 0 when there is none.
DataWriter::Label OffsetOrNone(DataWriter& w, bool present) {
  if (!present) {
    w.I32(0);
    return DataWriter::kNoLabel;
  }
  const DataWriter::Label label = w.NewLabel();
  w.OffsetOf(label);
  return label;
}

}  // namespace

void WriteSPRT(DataWriter& w, Slots<SpriteDef> sprites, bool newer) {
  WriteSlotChunk(w, "SPRT", sprites, [newer](DataWriter& w, const SpriteDef& s) {
    w.String(s.name);
    for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) w.I32(v);
    w.I32(s.transparent ? 1 : 0);
    w.I32(s.smooth ? 1 : 0);
    w.I32(s.preload ? 1 : 0);
    for (int32_t v : {s.bboxMode, s.collisionKind, s.originX, s.originY}) w.I32(v);
    const int32_t frames = static_cast<int32_t>(s.frames.size());
    DataWriter::Label nine = DataWriter::kNoLabel, sequence = DataWriter::kNoLabel;
    if (s.version == 0) {
      w.I32(frames);
      if (frames == 0 && newer) w.I32(0);
    } else {
      w.I32(-1);
      w.I32(s.version);
      w.I32(s.type);
      if (newer) {
        w.F32(s.speed);
        w.I32(s.speedType);
        if (s.version > 1) sequence = OffsetOrNone(w, s.sequence.has_value());
        if (s.version > 2) nine = OffsetOrNone(w, s.nineSlice.has_value());
        if (s.type != 1) w.I32(frames);
      }
    }
    if (s.version != 0 && s.type == 1) {
      w.I32(s.vectorFormat);
      if (s.vectorFormat > 7) w.OffsetList(s.frames);
      w.Bytes(s.vector);
    } else {
      // The older extended form has no frame count, so no frames.
      if (s.version == 0 || newer) {
        for (DataWriter::Label f : s.frames) w.OffsetOf(f);
      }
      if (s.type == 2 && s.skeleton) {
        WriteSkeletonBlock(w, *s.skeleton);
      } else {
        w.I32(static_cast<int32_t>(s.masks.size()));
        for (const auto& m : s.masks) w.Bytes(m);
      }
    }
    if (sequence != DataWriter::kNoLabel) {
      w.Align(4);
      w.Bind(sequence);
      WriteEmbeddedSequence(w, *s.sequence);
    }
    if (nine != DataWriter::kNoLabel) {
      w.Align(4);
      w.Bind(nine);
      const NineSliceDef& n = *s.nineSlice;
      for (int32_t v : {n.left, n.top, n.right, n.bottom, n.enabled ? 1 : 0}) w.I32(v);
      for (int32_t m : n.tileModes) w.I32(m);
    }
    w.Align(4);
  });
}

}  // namespace datafile
